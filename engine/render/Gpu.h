#pragma once
#include <cstdint>

namespace iw::gpu {

// GL object names are only good for the context they were made in. The renderer opens a
// generation when it starts and closes it before its window goes; names from a closed
// generation are never used or deleted again (the context took them with it).
uint32_t generation();
uint32_t beginGeneration();
void endGeneration();
inline bool alive(uint32_t gen) { return gen != 0 && gen == generation(); }

} // namespace iw::gpu
