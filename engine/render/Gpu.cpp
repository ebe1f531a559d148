/*
 * Keeps the open generation's number, 0 for none, apart from the counter so that closing doesn't
 * reset the numbering.
 */
#include "engine/render/Gpu.h"

namespace iw::gpu {
namespace {
uint32_t g_current = 0;
uint32_t g_counter = 0;
} // namespace

uint32_t generation() { return g_current; }
uint32_t beginGeneration() { return g_current = ++g_counter; }
void endGeneration() { g_current = 0; }

} // namespace iw::gpu
