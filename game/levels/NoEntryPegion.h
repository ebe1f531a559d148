#pragma once
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace iw::game {

// Rides on the flying pigeon: inside a zone tagged "BankRoofNoEntry" the held up/down
// movement stops, so the bird cannot sink onto the bank's roof.
class NoEntryPegion : public Component {
public:
    static constexpr const char* kZoneTag = "BankRoofNoEntry";
    // Entering a zone stops the held up/down movement (false); leaving lifts the block (true).
    // The gameplay manager listens.
    static inline Event<bool> SetAltitudeHeld;

protected:
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
};

} // namespace iw::game
