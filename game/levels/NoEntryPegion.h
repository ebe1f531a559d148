#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// Rides on the flying pigeon: inside a zone tagged "BankRoofNoEntry" the held up/down
// movement stops, so the bird cannot sink onto the bank's roof.
class NoEntryPegion : public Component {
public:
    static constexpr const char* kZoneTag = "BankRoofNoEntry";

protected:
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
};

} // namespace iw::game
