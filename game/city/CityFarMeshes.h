#pragma once

namespace iw::game {

struct CityPart;

// Whether a part of the city still reads from far off. The city's batches put these parts'
// triangles first and mark them as the batch's coarse version, which the renderer draws alone
// beyond the detail distance (the low preset): walls, roofs, roads, pavements, ground, water,
// hills, bridges and the landmarks' long members, lit windows and shop fronts. Trees, cars,
// street furniture, awnings, balconies and roof clutter are left to the near view.
bool seenFromFar(const CityPart& p);

// Whether a part still shows on the minimap (about 0.9 m a pixel, from 150 m up): what reads
// from far off, and anything at least two pixels by one across (tree crowns, cars, awnings,
// stalls). Lamp posts, benches, bollards, trunks and wheels are under a pixel. The batches put
// these parts next, after the coarse version, as their map part (Mesh::mapIndexCount).
bool seenOnMap(const CityPart& p);

} // namespace iw::game
