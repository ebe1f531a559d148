#include "game/core/LevelRules.h"
#include "game/core/GameConstants.h"

namespace iw::game {
namespace {
constexpr LevelKind Reg = LevelKind::Regular;
constexpr LevelKind Spc = LevelKind::Special;
constexpr StartGroup Fli = StartGroup::Flight;
constexpr StartGroup Bik = StartGroup::Bike;
constexpr StartGroup Rob = StartGroup::Robot;
using B = Body;
using R = BikeRule;
using H = HudProfile;

// One row a level. Level 9 flies in as the flying bike in its opening and is played on foot;
// 18 (the tutorial: walking, looking, flying) and 19 (driven by the fork-lift) offer no bike.
// conv: seconds to the later conversion buttons; obj: seconds to the objective (10 where an
// opening scene plays first); zones: landing zones; skip: no robot selection; ch3: the opening
// on the character root's child 3; bars: robot health and stamina bars; heal: health a cleared
// self-announcing wave restores; slot: PersonSwitchingHandler's label for the swapped persons.
const std::array<LevelRule, LevelRules::kLevelCount> kRules{{
    //  kind group body                 armed  bike           hud        conv  obj   zones  skip   ch3    bars   wrecks heal  slot
    /* 0*/ {Reg, Rob, B::Robot,             false, R::OnRequest,  H::Robot,  12.f, 10.f, false, false, false, true,  false, 20.f, 0},
    /* 1*/ {Reg, Rob, B::Robot,             false, R::OnRequest,  H::Robot,  12.f, 10.f, true,  false, false, true,  false, 20.f, 2},
    /* 2*/ {Reg, Fli, B::Pigeon,            false, R::Never,      H::Pigeon, 12.f, 2.f,  false, true,  false, false, false, 20.f, 5},
    /* 3*/ {Reg, Rob, B::Robot,             false, R::OnRequest,  H::Robot,  12.f, 10.f, false, false, false, true,  false, 20.f, 0},
    /* 4*/ {Reg, Fli, B::Pigeon,            false, R::Never,      H::Pigeon, 12.f, 2.f,  true,  true,  false, false, false, 20.f, 3},
    /* 5*/ {Reg, Rob, B::Robot,             false, R::OnRequest,  H::Robot,  12.f, 10.f, false, false, false, true,  false, 20.f, 0},
    /* 6*/ {Reg, Fli, B::Jet,               true,  R::Never,      H::Jet,    12.f, 2.f,  true,  true,  false, false, true,  20.f, 4},
    /* 7*/ {Reg, Rob, B::Robot,             false, R::OnRequest,  H::Robot,  12.f, 10.f, true,  false, false, true,  false, 20.f, 6},
    /* 8*/ {Reg, Rob, B::Robot,             false, R::OnRequest,  H::Robot,  12.f, 10.f, false, false, false, true,  false, 20.f, 0},
    /* 9*/ {Reg, Fli, B::FlyingBikeArrival, false, R::OnRequest,  H::Robot,  12.f, 2.f,  true,  false, true,  true,  false, 20.f, 1},
    /*10*/ {Spc, Rob, B::Robot,             false, R::OwnButtons, H::Bike,   12.f, 2.f,  true,  false, false, true,  false, 20.f, 0},
    /*11*/ {Spc, Bik, B::Bike,              false, R::AtOnce,     H::Bike,   12.f, 2.f,  true,  false, false, true,  false, 20.f, 8},
    /*12*/ {Spc, Bik, B::Bike,              false, R::After11s,   H::Bike,   2.f,  2.f,  false, false, false, true,  false, 20.f, 9},
    /*13*/ {Spc, Bik, B::Bike,              false, R::After11s,   H::Bike,   12.f, 2.f,  false, false, false, true,  false, 20.f, 13},
    /*14*/ {Spc, Rob, B::Robot,             false, R::OwnButtons, H::Bike,   12.f, 2.f,  false, false, false, true,  false, 20.f, 14},
    /*15*/ {Spc, Rob, B::Robot,             false, R::OnRequest,  H::Robot,  12.f, 2.f,  false, false, false, true,  false, 20.f, 15},
    /*16*/ {Spc, Rob, B::Robot,             false, R::OnRequest,  H::Robot,  12.f, 2.f,  false, false, false, true,  false, 20.f, 16},
    /*17*/ {Spc, Rob, B::Robot,             false, R::OnRequest,  H::Robot,  12.f, 2.f,  false, false, false, true,  false, 10.f, 0},
    /*18*/ {Spc, Rob, B::Robot,             false, R::Never,      H::Robot,  12.f, 2.f,  false, false, false, true,  false, 20.f, 0},
    /*19*/ {Spc, Rob, B::Robot,             false, R::Never,      H::Robot,  12.f, 2.f,  false, false, false, true,  false, 20.f, 0},
}};

const LevelRule kNoLevel{};
} // namespace

const LevelRule& LevelRules::of(int level) {
    if (level < 0 || level >= kLevelCount) return kNoLevel;
    return kRules[static_cast<size_t>(level)];
}

const LevelRule& LevelRules::current() { return of(GameConstants::currentLevel); }

const std::array<LevelRule, LevelRules::kLevelCount>& LevelRules::all() { return kRules; }

} // namespace iw::game
