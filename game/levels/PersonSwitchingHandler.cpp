/*
 * Looks up the current level's person label in a fixed table and swaps the objects that the
 * matching row points to. The rows hold pointers to members, so one constant table serves each
 * instance, and the objects are resolved through this at the time of the call. SwitchPersons
 * refreshes the level number and takes the label from the level rules; HidePersonInHand works on
 * its own without table or level.
 */
#include "game/levels/PersonSwitchingHandler.h"
#include "game/core/GameConstants.h"
#include "game/core/LevelRules.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

#include <array>

namespace iw::game {
namespace {
using P = PersonSwitchingHandler;
using Slot = Ref<GameObject> P::*;

// The designers' labelled persons; which label a level swaps is its rule (personSlot).
struct Swap {
    // Compared with the level's personSlot. Labels 7, 10, 11 and 12 have no row, so a level that
    // asks for one of them swaps nobody.
    int slot;
    std::array<Slot, 2> lying; // the second may be empty
    // Must be set in a row that can match, since SwitchPersons uses it without a null test.
    Slot inHand;
};
// With personSlot 14, for example, both level14LyingPerson1 and level14LyingPerson2 go off and
// level14PersonInHand comes on. Keep the array size equal to the number of rows: a spare row would
// be zero-filled.
constexpr std::array<Swap, 12> kSwaps{{
    {1, {&P::level1LyingPerson, nullptr}, &P::level1PersonInHand},
    {2, {&P::level2LyingPerson, nullptr}, &P::level2PersonInHand},
    {3, {&P::level3LyingPerson, nullptr}, &P::level3PersonInHand},
    {4, {&P::level4LyingPerson, nullptr}, &P::level4PersonInHand},
    {5, {&P::level5LyingPerson, nullptr}, &P::level5PersonInHand},
    {6, {&P::level6LyingPerson, nullptr}, &P::level6PersonInHand},
    {8, {&P::level8LyingPerson, nullptr}, &P::level8PersonInHand},
    {9, {&P::level9LyingPerson, nullptr}, &P::level9PersonInHand},
    {13, {&P::level13LyingPerson, nullptr}, &P::level13PersonInHand},
    {14, {&P::level14LyingPerson1, &P::level14LyingPerson2}, &P::level14PersonInHand},
    {15, {&P::level15LyingPerson1, &P::level15LyingPerson2}, &P::level15PersonInHand},
    {16, {&P::level16LyingPerson1, &P::level16LyingPerson2}, &P::level16PersonInHand},
}};
} // namespace

static const auto reg = registerComponent<PersonSwitchingHandler>("PersonSwitchingHandler", [](TypeBuilder<P>& t) {
    t.field("level1LyingPerson", &P::level1LyingPerson)
        .field("level1PersonInHand", &P::level1PersonInHand)
        .field("level2LyingPerson", &P::level2LyingPerson)
        .field("level2PersonInHand", &P::level2PersonInHand)
        .field("level3LyingPerson", &P::level3LyingPerson)
        .field("level3PersonInHand", &P::level3PersonInHand)
        .field("level4LyingPerson", &P::level4LyingPerson)
        .field("level4PersonInHand", &P::level4PersonInHand)
        .field("level5LyingPerson", &P::level5LyingPerson)
        .field("level5PersonInHand", &P::level5PersonInHand)
        .field("level6LyingPerson", &P::level6LyingPerson)
        .field("level6PersonInHand", &P::level6PersonInHand)
        .field("level8LyingPerson", &P::level8LyingPerson)
        .field("level8PersonInHand", &P::level8PersonInHand)
        .field("level9LyingPerson", &P::level9LyingPerson)
        .field("level9PersonInHand", &P::level9PersonInHand)
        .field("level13LyingPerson", &P::level13LyingPerson)
        .field("level13PersonInHand", &P::level13PersonInHand)
        .field("level14LyingPerson1", &P::level14LyingPerson1)
        .field("level14LyingPerson2", &P::level14LyingPerson2)
        .field("level14PersonInHand", &P::level14PersonInHand)
        .field("level15LyingPerson1", &P::level15LyingPerson1)
        .field("level15LyingPerson2", &P::level15LyingPerson2)
        .field("level15PersonInHand", &P::level15PersonInHand)
        .field("level16LyingPerson1", &P::level16LyingPerson1)
        .field("level16LyingPerson2", &P::level16LyingPerson2)
        .field("level16PersonInHand", &P::level16PersonInHand)
        .field("currentLevel", &P::currentLevel);
    t.op("SwitchPersons", &P::SwitchPersons).op("HidePersonInHand", &P::HidePersonInHand);
});

void PersonSwitchingHandler::SwitchPersons() {
    // Read again on each call, so a value stored in the field earlier has no effect on the swap.
    currentLevel = GameConstants::currentLevel;
    const int slot = LevelRules::of(currentLevel).personSlot;
    for (const Swap& s : kSwaps) {
        // Label 0 means that the level has nobody to swap.
        if (slot == 0 || s.slot != slot) continue;
        // The member pointer itself is tested first, because applying a null one to this is
        // undefined behaviour.
        for (Slot lying : s.lying)
            if (lying) setActive(this->*lying, false);
        setActive(this->*s.inHand, true);
        // Labels are unique in the table, so no later row could match.
        return;
    }
}

// Acts on labels 14 and 15 whatever the level is, and leaves the lying persons as they are.
void PersonSwitchingHandler::HidePersonInHand() {
    setActive(level14PersonInHand, false);
    setActive(level15PersonInHand, false);
}

} // namespace iw::game
