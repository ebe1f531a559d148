#pragma once

namespace iw::game {

struct CityPart;

// Whether a part of the city still reads from far off. The city's batches put these parts'
// triangles first and mark them as the batch's coarse version, which the renderer draws alone
// beyond the detail distance (the low preset): walls, roofs, roads, pavements, ground, water,
// hills, bridges and the landmarks' long members, lit windows and shop fronts. Trees, cars,
// street furniture, awnings, balconies and roof clutter are left to the near view.
bool seenFromFar(const CityPart& p);

} // namespace iw::game
