/*
 * Registers the fog settings and keeps enabled fogs in a shared live list; current() returns its
 * first entry, or null when the list is empty.
 */
#include "engine/render/Fog.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Live.h"

namespace iw {

static const auto reg = registerComponent<Fog>("Fog", [](TypeBuilder<Fog>& t) {
    t.field("color", &Fog::color).field("start", &Fog::start).field("end", &Fog::end);
});

void Fog::onEnable() { Live<Fog>::add(this); }
void Fog::onDisable() { Live<Fog>::remove(this); }
Fog* Fog::current() { return Live<Fog>::all().empty() ? nullptr : Live<Fog>::all().front(); }

} // namespace iw
