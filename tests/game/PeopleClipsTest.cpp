/*
 * Loads two people prefabs from the asset folder and checks that the clips they carry fit the
 * objects they move. One test looks at presence, track count and wrap mode, one compares
 * first-frame rotations and a position with fixed values, and one drives the animator through a
 * stumble and looks at the resulting body pose. The asset root and the scene builder are both set
 * before the scene is loaded, because loading needs them.
 */
#include "tests/game/GameTest.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ClipPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneLoader.h"
#include "engine/model/ModelClips.h"

#include <gtest/gtest.h>

namespace iw::game {
namespace {

// The people's clips come from the Blender rig (person_clips.glb): every clip the animator sets
// and the opening scenes play is there, and a pose reads back as authored in the engine's own
// angles, so a mistake in the rig's axes or the mirroring shows here.
class PeopleClips : public GameTest {
protected:
    PeopleClips() {
        Assets::setRoot(IRONWING_ASSET_DIR);
        engine.setSceneBuilder([](Scene& s, const std::string&) {
            SceneLoader::loadText(s, R"({"objects": [{"prefab": "prefabs/person.json", "name": "Person"},
                                                     {"prefab": "prefabs/scene_person.json", "name": "Extra", "position": [5, 0, 0]}]})",
                                  "people-test.json");
        });
        scene = &engine.loadSceneNow("people");
        person = scene->find("/Person");
        extra = scene->find("/Extra");
    }
    GameObject* person = nullptr;
    GameObject* extra = nullptr;
};

// Each track path is looked up from the person's own transform, so a track naming a limb that the
// prefab lacks fails here.
TEST_F(PeopleClips, EveryClipThePeoplePlayComesFromTheRig) {
    ASSERT_TRUE(person && extra);
    for (GameObject* o : {person, extra}) {
        auto* player = o->getComponent<ClipPlayer>();
        ASSERT_NE(player, nullptr);
        for (const char* name : {"stand", "walk", "stumble", "fallen", "lie", "idle", "run", "GotShot"}) {
            const AnimationClip* c = player->clip(name);
            ASSERT_NE(c, nullptr) << name;
            EXPECT_EQ(c->tracks.size(), 6u) << name << ": the body's turn and place, and four limbs";
            for (const ClipTrack& t : c->tracks) EXPECT_NE(o->transform().find(t.path), nullptr) << name << " " << t.path;
        }
        EXPECT_EQ(player->clip("walk")->wrap, WrapMode::Loop);
        EXPECT_EQ(player->clip("GotShot")->wrap, WrapMode::Once);
    }
}

struct PoseCase {
    const char* clip;
    const char* path;
    glm::vec3 euler; // as authored, engine degrees
};

TEST_F(PeopleClips, PosesReadBackInTheEnginesAngles) {
    ASSERT_NE(person, nullptr);
    auto* player = person->getComponent<ClipPlayer>();
    for (const PoseCase& c : {PoseCase{"fallen", "Body", {-90, 0, 0}}, PoseCase{"fallen", "Body/LegR", {-25, 0, 6}},
                              PoseCase{"fallen", "Body/ArmL", {-20, 0, -35}}, PoseCase{"lie", "Body/ArmR", {-60, 0, 20}},
                              PoseCase{"run", "Body/LegL", {45, 0, 0}}}) {
        const AnimationClip* clip = player->clip(c.clip);
        ASSERT_NE(clip, nullptr) << c.clip;
        const ClipTrack* track = nullptr;
        // Body has both a rotation and a position track, so the path alone does not pick one out.
        for (const ClipTrack& t : clip->tracks)
            if (t.path == c.path && t.property == TrackProperty::Rotation) track = &t;
        ASSERT_NE(track, nullptr) << c.clip << " " << c.path;
        const glm::quat got = track->sampleQuat(0.0f), want = Transform::quatFromEuler(c.euler);
        // A quaternion and its negative are the same rotation, hence the absolute value. A dot
        // product of 0.9999 allows an error of about 1.6 degrees.
        EXPECT_GT(std::abs(glm::dot(got, want)), 0.9999f) << c.clip << " " << c.path;
    }
    const AnimationClip* fallen = player->clip("fallen");
    for (const ClipTrack& t : fallen->tracks)
        if (t.path == "Body" && t.property == TrackProperty::Position) {
            const glm::vec3 at = t.sampleVec(0.0f);
            EXPECT_NEAR(at.y, 0.13f, 1e-3f);
            EXPECT_NEAR(at.z, -1.0f, 1e-3f) << "down on the back, a metre behind where it stood";
            EXPECT_NEAR(at.x, 0.0f, 1e-3f);
        }
}

// The passer-by's animator blends the rig's clips: a walk that stumbles ends lying.
TEST_F(PeopleClips, TheAnimatorWalksStumblesAndLiesOnTheRigsClips) {
    ASSERT_NE(person, nullptr);
    auto* animator = person->getComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    animator->setActiveSet("walking");
    seconds(0.6);
    Transform* leg = person->transform().find("Body/LegL");
    ASSERT_NE(leg, nullptr);
    EXPECT_EQ(animator->currentState(), "walk");
    // Set once walking has been confirmed; 1.5 seconds must then carry the animator through the
    // stumble into its lying state.
    animator->setBool("Stumble", true);
    seconds(1.5);
    EXPECT_EQ(animator->currentState(), "down");
    Transform* body = person->transform().find("Body");
    // Turns the body's up axis and reads its height: 1 when upright, 0 after the -90 degree turn
    // of the fallen pose. Staying under 0.2 means a tilt of more than about 78 degrees.
    EXPECT_LT((body->localRotation() * glm::vec3(0, 1, 0)).y, 0.2f) << "lying, not standing";
}

} // namespace
} // namespace iw::game
