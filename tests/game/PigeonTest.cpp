/*
 * Plays missions built mostly from trigger boxes at the origin, with hand-moved bodies entering
 * and leaving them, and checks what is shown, hidden, sounded or raised, and when. The fixture
 * owns the engine, physics, scene and a temporary store; its helpers make bodies parked 50 units
 * off, zones and hidden props. A typical test wires props to a component's public fields, lets a
 * couple of frames pass, notes the clock, triggers the action and then samples at rising times.
 * Physics reports an entry a little after the move, so entering and leaving each run a few frames.
 */
#include "game/core/GameConstants.h"
#include "game/gameplay/GamePlayManager.h"
#include "game/levels/NoEntryPegion.h"
#include "game/levels/Plant_Bomb.h"
#include "game/levels/RocketDamage_AreaHandler.h"
#include "game/levels/ShellRemover_Handler.h"
#include "game/levels/Spy_Enemies.h"
#include "game/levels/Spy_Office_Level.h"
#include "game/levels/capture_picture.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Image.h"
#include "game/ui/SoundManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Journal.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/KeyValueStore.h"
#include "kits/enemy/EnemyDamage.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace iw::game {
namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60;

// A scene with physics and the sound manager; the player is a kinematic box moved by hand into
// and out of trigger boxes at the origin.
class Pigeon : public ::testing::Test {
protected:
    // Resets the global clock, journal and game constants before anything is built, so nothing
    // carries over from an earlier test. The process id in the folder name keeps parallel runs
    // apart, and the folder is emptied before the store opens in it.
    Pigeon() {
        Time::reset();
        Journal::clear();
        GameConstants::resetForTests();
        dir = fs::temp_directory_path() / ("iw-pigeon-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        KeyValueStore::open(dir);
        engine.addSystem(&physics);
        scene = &engine.loadSceneNow("pigeon");
        scene->createObject("SoundManager")->addComponent<SoundManager>();
        player = mover("Player", "Player");
    }
    ~Pigeon() override {
        // The physics member is declared after the engine and so is destroyed before it; taking it
        // out here keeps the engine from holding a dead system.
        engine.removeSystem(&physics);
        GameConstants::resetForTests();
        fs::remove_all(dir);
    }

    // Starting at kAway keeps the new body out of the zones until enter() moves it. Being
    // kinematic, it stays where the test puts it.
    GameObject* mover(const char* name, const char* tag) {
        GameObject* o = scene->createObject(name);
        o->setTag(tag);
        o->transform().setPosition(kAway);
        o->addComponent<BoxCollider>()->size = {1, 1, 1};
        o->addComponent<Rigidbody>()->isKinematic = true;
        return o;
    }
    // A trigger box at the origin with a marker mesh, as the missions lay them out.
    template <class T>
    T* zone(const char* name, const char* tag = "Untagged") {
        // The collider and the mesh are added before T, so they are there when T arrives. The box
        // reaches 3 units each way and kAway is 50 units off, so a moved body is plainly in or
        // out.
        GameObject* o = scene->createObject(name);
        o->setTag(tag);
        auto* box = o->addComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {6, 6, 6};
        o->addComponent<MeshRenderer>();
        return o->addComponent<T>();
    }
    GameObject* hidden(const char* name) {
        GameObject* o = scene->createObject(name);
        o->setActive(false);
        return o;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    // Runs until the given game time (seconds since the fixture started).
    void until(double t) {
        while (Time::time() + kFrame / 2 < t) engine.frame(kFrame);
    }
    // Three frames give physics time to notice the overlap, so about 0.05 seconds pass inside the
    // call; timings taken before it include them.
    void enter(GameObject* who) {
        who->transform().setPosition({0, 0, 0});
        frames(3);
    }
    void leave(GameObject* who) {
        who->transform().setPosition(kAway);
        frames(3);
    }
    int cues(const std::string& name) const {
        int n = 0;
        for (auto& e : Journal::channel("sound")) n += e["cue"] == name;
        return n;
    }

    static constexpr glm::vec3 kAway{-50, 0, 0};
    fs::path dir;
    Engine engine;
    PhysicsWorld physics;
    Scene* scene = nullptr;
    GameObject* player = nullptr;
};

// Counts raises of a class-wide event and when each came.
template <class E>
struct Heard {
    explicit Heard(E& e) : event(e) {
        event.subscribe(this, [this] { at.push_back(Time::time()); });
    }
    ~Heard() { event.unsubscribe(this); }
    E& event;
    std::vector<double> at;
};

// --- photo point ----------------------------------------------------------------------------

struct PhotoRig {
    capture_picture* photo;
    GameObject *button, *controls, *pigeonCam, *spyCam, *scanning, *dot1, *dot2, *target, *snapshot, *viewfinder,
        *base, *dialog, *music;
};

class PhotoPoint : public Pigeon {
protected:
    PhotoRig rig() {
        PhotoRig r{};
        r.photo = zone<capture_picture>("BankPhoto");
        r.button = hidden("CaptureButton");
        r.controls = scene->createObject("JetControls");
        r.pigeonCam = scene->createObject("PigeonCam");
        r.spyCam = hidden("SpyCam");
        r.scanning = hidden("Scanning");
        r.dot1 = hidden("Dot1");
        r.dot2 = hidden("Dot2");
        r.target = hidden("Target");
        r.snapshot = hidden("Snapshot");
        r.viewfinder = scene->createObject("Viewfinder");
        r.base = hidden("OfficeGoal");
        r.dialog = hidden("Panel");
        GameObject* sounds = scene->createObject("Sounds");
        // The tests watch child 6 for its volume going to 0 during the sequence and back to 1 at
        // the end, so the order of these children matters.
        for (int i = 0; i < 8; ++i) {
            GameObject* c = scene->createObject(("Sound" + std::to_string(i)).c_str(), sounds);
            c->addComponent<AudioSource>();
            if (i == 6) r.music = c;
        }
        capture_picture& p = *r.photo;
        p.capture_button = r.button;
        p.object_to_off = r.controls;
        p.camera_to_off = r.pigeonCam;
        p.camera = r.spyCam;
        p.scanning = r.scanning;
        p.dot1 = r.dot1;
        p.dot2 = r.dot2;
        p.target = r.target;
        p.side_object = r.snapshot;
        p.side_object_off = r.viewfinder;
        // The photo point is its own bank_trigger, and its object is expected to be off once the
        // sequence ends.
        p.bank_trigger = &p.gameObject();
        p.base_trigger = r.base;
        p.sounds = sounds;
        p.ObjDialogSec = r.dialog;
        frames(2);
        return r;
    }
};

TEST_F(PhotoPoint, ButtonFollowsThePlayerInAndOutUntilThePhotoIsTaken) {
    PhotoRig r = rig();
    GameObject* stranger = mover("Gull", "Untagged");
    enter(stranger);
    EXPECT_FALSE(r.button->activeSelf());
    leave(stranger);

    for (const char* tag : {"Player", "Vehicle"}) {
        player->setTag(tag);
        enter(player);
        EXPECT_TRUE(r.button->activeSelf()) << tag;
        leave(player);
        EXPECT_FALSE(r.button->activeSelf()) << tag;
    }

    enter(player);
    r.photo->capture_button_pressed();
    EXPECT_FALSE(r.photo->once);
    EXPECT_FALSE(r.button->activeSelf());
    // The marker's collider goes off with the press; even switched back on, a fresh entry
    // brings no button.
    frames(2);
    r.photo->gameObject().getComponent<BoxCollider>()->setEnabled(true);
    leave(player);
    enter(player);
    EXPECT_FALSE(r.button->activeSelf());
}

TEST_F(PhotoPoint, SequenceRunsOnScheduleAndOpensTheWayHomeAfterTwelvePointNineSeconds) {
    PhotoRig r = rig();
    // No source set: the photo point uses the one it adds to its own object.
    ASSERT_NE(r.photo->audio.get(), nullptr);
    EXPECT_EQ(r.photo->audio.get(), r.photo->gameObject().getComponent<AudioSource>());

    // Taken just before the press, because building the rig has already moved the clock on; the
    // times below count from here.
    const double t0 = Time::time();
    r.photo->capture_button_pressed();
    frames(1);
    EXPECT_FALSE(r.photo->gameObject().getComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(r.photo->gameObject().getComponent<BoxCollider>()->enabled());
    EXPECT_FLOAT_EQ(r.music->getComponent<AudioSource>()->volume, 0.0f);

    struct Shown {
        double at;
        std::vector<GameObject*> on, off;
    };
    // Each row lists the objects worth checking at that moment, not the whole scene. An object
    // that is off in one row and on in the next changed in between: the snapshot is off at 8.95
    // and on at 9.95, and the goal's appearance is pinned between 12.85 and 12.95. Rows must stay
    // in rising time order, since until() does not go back.
    const std::vector<Shown> steps = {
        {0.1, {r.spyCam}, {r.controls, r.pigeonCam, r.scanning, r.base}},
        {7.05, {r.scanning}, {r.dot1}},
        {7.85, {r.scanning, r.dot1}, {r.dot2}},
        {7.95, {r.dot1, r.dot2}, {r.target}},
        {8.95, {r.target}, {r.scanning, r.dot1, r.dot2, r.snapshot}},
        {9.95, {r.snapshot, r.spyCam}, {r.target, r.viewfinder, r.base}},
        {12.85, {r.snapshot}, {r.base, r.dialog}},
        {12.95, {r.base, r.dialog, r.controls, r.pigeonCam}, {r.snapshot, r.spyCam}},
    };
    for (const Shown& s : steps) {
        until(t0 + s.at);
        for (GameObject* o : s.on) EXPECT_TRUE(o->activeSelf()) << o->name() << " at " << s.at;
        for (GameObject* o : s.off) EXPECT_FALSE(o->activeSelf()) << o->name() << " at " << s.at;
    }
    EXPECT_FALSE(r.photo->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(r.music->getComponent<AudioSource>()->volume, 1.0f);
}

// The snapshot shows the spy camera's view: a camera of its own at the spy camera's place, with
// its lens, draws into the picture's texture for the one frame of the shutter and then stops, so
// the picture keeps what it saw.
TEST_F(PhotoPoint, TheSnapshotShowsOneFrameOfTheSpyCamerasView) {
    PhotoRig r = rig();
    auto* lens = r.spyCam->addComponent<Camera>();
    lens->fieldOfView = 38;
    lens->farClipPlane = 1200;
    r.spyCam->transform().setPosition({120, 55, 72});
    auto* picture = scene->createObject("Picture", r.snapshot)->addComponent<ui::Image>();
    r.photo->picture = picture;
    const double t0 = Time::time();
    r.photo->capture_button_pressed();
    // This sample and the next are four frames apart, 594 and 598 after the press, and bracket the
    // shutter.
    until(t0 + 9.9);
    EXPECT_EQ(picture->sprite, nullptr) << "no photo before the shutter";
    until(t0 + 9.97);
    // The camera that takes the photo is expected as the spy camera's first child. Checking the
    // count first turns a missing child into a failed assertion instead of a bad index.
    GameObject* shot = r.spyCam->transform().childCount() ? &r.spyCam->transform().getChild(0).gameObject() : nullptr;
    ASSERT_NE(shot, nullptr);
    auto* camera = shot->getComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 38);
    EXPECT_FLOAT_EQ(camera->farClipPlane, 1200);
    EXPECT_EQ(glm::distance(shot->transform().position(), glm::vec3(120, 55, 72)), 0.0f);
    ASSERT_NE(picture->sprite, nullptr);
    EXPECT_EQ(picture->sprite, camera->target()->texture());
    EXPECT_FALSE(camera->enabled()) << "the photo camera draws one frame only";
    until(t0 + 13);
    EXPECT_EQ(picture->sprite, camera->target()->texture()) << "the picture keeps the photo";
}

TEST_F(PhotoPoint, SequenceStandsStillWhileTheGameIsPaused) {
    PhotoRig r = rig();
    r.photo->capture_button_pressed();
    Time::setTimeScale(0.0f);
    // Counts frames because until() would never return while the clock stands still. These 1200
    // frames equal 20 seconds of normal play, longer than the whole 12.9 second sequence.
    frames(60 * 20);
    EXPECT_FALSE(r.base->activeSelf());
    EXPECT_FALSE(r.scanning->activeSelf());
    Time::setTimeScale(1.0f);
    // This is 780 frames, or one fewer if the division lands just under; both pass the 12.9 second
    // end.
    frames(static_cast<int>(13.0 / kFrame));
    EXPECT_TRUE(r.base->activeSelf());
}

// --- spy point ------------------------------------------------------------------------------

TEST_F(Pigeon, SpyPointShowsTheEnemiesOnceThenHandsOverToTheRobot) {
    auto* spy = zone<Spy_Enemies>("SpyPoint");
    GameObject* pigeonCam = scene->createObject("PigeonCam");
    GameObject* pigeon = scene->createObject("Pigeon");
    GameObject* spyCam = hidden("SpyCam");
    GameObject* mainCam = hidden("MainCamera");
    GameObject* robot = hidden("Robot");
    GameObject* npcs = hidden("NpcManager");
    GameObject* robotControls = hidden("RobotControls");
    GameObject* jetControls = scene->createObject("JetControls");
    GameObject* dialog = hidden("Panel");
    spy->camera_to_off = pigeonCam;
    spy->object_to_off = pigeon;
    spy->camera = spyCam;
    spy->mainCam = mainCam;
    spy->robot = robot;
    spy->npcManager = npcs;
    spy->robotControls = robotControls;
    spy->jetControls = jetControls;
    spy->ObjDialogSec = dialog;
    frames(2);

    const double t0 = Time::time();
    enter(player);
    EXPECT_FALSE(spy->once);
    EXPECT_TRUE(spyCam->activeSelf());
    EXPECT_FALSE(pigeon->activeSelf());
    EXPECT_FALSE(pigeonCam->activeSelf());
    // Out and in again during the view starts nothing new.
    leave(player);
    enter(player);

    // The view lasts 7 seconds and the controls change hands at 8. The samples lie a tenth of a
    // second later to cover the few frames between the move and the trigger.
    until(t0 + 7.1);
    EXPECT_FALSE(spyCam->activeSelf());
    for (GameObject* o : {mainCam, robot, npcs, dialog}) EXPECT_TRUE(o->activeSelf()) << o->name();
    // For about a second the robot is already active while the jet's controls are still up, so the
    // controls are checked on both sides of the 8 second mark.
    EXPECT_FALSE(robotControls->activeSelf());
    EXPECT_TRUE(jetControls->activeSelf());
    EXPECT_FALSE(spy->gameObject().getComponent<MeshRenderer>()->enabled());
    EXPECT_FALSE(spy->gameObject().getComponent<BoxCollider>()->enabled());

    until(t0 + 8.1);
    EXPECT_TRUE(robotControls->activeSelf());
    EXPECT_FALSE(jetControls->activeSelf());

    // A second view would hide the robot's camera again.
    spy->gameObject().getComponent<BoxCollider>()->setEnabled(true);
    leave(player);
    enter(player);
    until(t0 + 17);
    EXPECT_TRUE(mainCam->activeSelf());
    EXPECT_FALSE(spyCam->activeSelf());
}

// --- office goal ----------------------------------------------------------------------------

TEST_F(Pigeon, GoalAsksForTheEndASecondAfterEachEntry) {
    zone<Spy_Office_Level>("OfficeGoal");
    Heard heard(Spy_Office_Level::LevelCompleteHandler);
    GameObject* stranger = mover("Gull", "Untagged");
    frames(2);
    enter(stranger);
    leave(stranger);

    // The first visit takes six frames, 0.1 seconds, so the second entry comes while the first
    // one's wait is still running. Two raises therefore show that leaving does not cancel a wait
    // and that a new entry does not replace it. The stranger's visit must add none.
    const double first = Time::time();
    enter(player);
    leave(player);
    const double second = Time::time();
    enter(player);
    until(second + 2);
    ASSERT_EQ(heard.at.size(), 2u);
    // The trigger sees the entry within a few frames of the move.
    EXPECT_NEAR(heard.at[0] - first, 1.0, 4 * kFrame);
    EXPECT_NEAR(heard.at[1] - second, 1.0, 4 * kFrame);
}

// --- no-entry zone --------------------------------------------------------------------------

TEST_F(Pigeon, RoofZoneStopsHeldMovementAndLeavingLiftsTheBlock) {
    GameObject* managerObject = scene->createObject("GamePlayManager");
    auto* manager = managerObject->addComponent<GamePlayManager>();
    // This component sits on the moving player rather than on the zone, and tells zones apart by
    // their tag.
    player->addComponent<NoEntryPegion>();
    GameObject* lamp = scene->createObject("Lamp");
    auto* box = lamp->addComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = {6, 6, 6};
    frames(2);
    ASSERT_EQ(GamePlayManager::instance.get(), manager);

    // Another trigger leaves the flag alone.
    manager->downCheck = true;
    enter(player);
    EXPECT_TRUE(manager->downCheck);
    leave(player);

    // The same box is used again with the tag added, so the tag alone explains the different
    // result. The flag is first set to true by hand, because an entry shows by clearing it.
    lamp->setTag(NoEntryPegion::kZoneTag);
    manager->downCheck = true;
    enter(player);
    EXPECT_FALSE(manager->downCheck);
    // Leaving sets it even though nothing is held.
    leave(player);
    EXPECT_TRUE(manager->downCheck);
    // The instance is static, so it is cleared by hand to leave nothing behind for a following
    // test.
    GamePlayManager::instance.reset();
}

// --- drop zone ------------------------------------------------------------------------------

TEST_F(Pigeon, DropZonePlacesTheChargeUnderThePlayerAndCompletesEightSecondsAfterThePress) {
    auto* drop = zone<Plant_Bomb>("DropZone");
    GameObject* button = hidden("DropButton");
    GameObject* bomb = hidden("Charge");
    // The start angle of 30 shows that a quarter turn is added to it: 30 + 90 gives the 120
    // checked below.
    bomb->transform().setEulerAngles({0, 30, 0});
    GameObject* fire = hidden("Fire");
    GameObject* blast = hidden("Blast");
    GameObject* blastCam = hidden("BlastCam");
    GameObject* mainCam = scene->createObject("MainCamera");
    GameObject* flier = scene->createObject("Flier");
    flier->transform().setPosition({10, 20, 30});
    drop->drop_bomb = button;
    drop->object_to_drop = bomb;
    drop->fire = fire;
    drop->explosion_particles = blast;
    drop->camera_to_on = blastCam;
    drop->camera_to_off = mainCam;
    // The flier is separate from the tagged body that enters the zone, so the test can tell that
    // the drop position comes from this field: (10, 20, 30) less one unit of height is (10, 19,
    // 30).
    drop->player = flier;
    Heard heard(Plant_Bomb::LevelCompleteHandler);
    GameObject* stranger = mover("Gull", "Untagged");
    frames(2);

    enter(stranger);
    EXPECT_FALSE(button->activeSelf());
    enter(player);
    EXPECT_TRUE(button->activeSelf());
    // Any leave hides it, whoever it is.
    leave(stranger);
    EXPECT_FALSE(button->activeSelf());
    leave(player);
    enter(player);
    ASSERT_TRUE(button->activeSelf());

    const double t0 = Time::time();
    drop->dropbomb();
    frames(1);
    EXPECT_FALSE(button->activeSelf());
    EXPECT_FALSE(drop->gameObject().getComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(drop->gameObject().getComponent<MeshRenderer>()->enabled());
    // A second press while it runs is not a second drop.
    drop->dropbomb();

    // The samples follow the steps counted from the press: the charge at about 0.5 seconds, fire,
    // blast and camera by 1.05, and completion at 8.
    until(t0 + 0.45);
    EXPECT_FALSE(bomb->activeSelf());
    until(t0 + 0.55);
    EXPECT_TRUE(bomb->activeSelf());
    const glm::vec3 p = bomb->transform().position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 19, 1e-4);
    EXPECT_NEAR(p.z, 30, 1e-4);
    EXPECT_NEAR(bomb->transform().eulerAngles().y, 120, 1e-3);
    EXPECT_FALSE(fire->activeSelf());

    until(t0 + 1.05);
    for (GameObject* o : {fire, blast, blastCam}) EXPECT_TRUE(o->activeSelf()) << o->name();
    EXPECT_FALSE(mainCam->activeSelf());

    until(t0 + 7.95);
    EXPECT_TRUE(heard.at.empty());
    EXPECT_FALSE(drop->packageDropped);
    until(t0 + 9);
    ASSERT_EQ(heard.at.size(), 1u);
    EXPECT_NEAR(heard.at[0] - t0, 8.0, 4 * kFrame);
    EXPECT_TRUE(drop->packageDropped);
}

// --- rocket areas ---------------------------------------------------------------------------

TEST_F(Pigeon, RocketIsBlownUpInAnyAreaAndHitsAnEnemyOnceFor200) {
    struct Case {
        bool isEnemy;
        float healthAfter;
    };
    // Both cases begin with 500 health; the hit takes 200 in the enemy area, leaving 300, and
    // nothing in the plain one, though the rocket blows up in both.
    for (const Case c : {Case{true, 300.0f}, Case{false, 500.0f}}) {
        SCOPED_TRACE(c.isEnemy ? "enemy area" : "plain area");
        GameObject* enemy = scene->createObject("Enemy");
        auto* damage = enemy->addComponent<kits::EnemyDamage>();
        damage->health = 500;
        damage->ragdoll = false;
        auto* area = zone<RocketDamage_AreaHandler>("Area");
        // Ties the area to the enemy whose health should drop. It also means that destroying the
        // enemy at the end of the pass takes the area away, so the next pass has the origin to
        // itself.
        area->transform().setParent(&enemy->transform());
        area->isEnemy = c.isEnemy;
        GameObject* rocket = mover("Rocket", "Rocket");
        rocket->addComponent<MeshRenderer>();
        GameObject* stranger = mover("Gull", "Untagged");
        Journal::clear();
        frames(2);

        enter(stranger);
        EXPECT_FLOAT_EQ(damage->health, 500.0f);
        EXPECT_EQ(cues("PlayBlastSound"), 0);

        const double t0 = Time::time();
        enter(rocket);
        EXPECT_FLOAT_EQ(damage->health, c.healthAfter);
        EXPECT_FALSE(rocket->getComponent<MeshRenderer>()->enabled());
        EXPECT_EQ(cues("PlayBlastSound"), 1);
        // Passing out and back in within its last second is still the one rocket.
        leave(rocket);
        enter(rocket);
        EXPECT_FLOAT_EQ(damage->health, c.healthAfter);

        // A raw pointer cannot be asked whether its object still exists, so a Ref is taken while
        // the rocket is alive; it reads null once the rocket is destroyed, about one second after
        // the hit.
        Ref<GameObject> rocketRef(rocket);
        until(t0 + 0.9);
        EXPECT_NE(rocketRef.get(), nullptr);
        until(t0 + 1.1);
        EXPECT_EQ(rocketRef.get(), nullptr);

        scene->destroy(enemy);
        scene->destroy(stranger);
        frames(2);
    }
}

// --- spent shells ---------------------------------------------------------------------------

TEST_F(Pigeon, SpentShellIsKickedForwardAndGoneAfterHalfASecond) {
    // The test bounds the push from below instead of fixing it, and five shells repeat the check.
    for (int i = 0; i < 5; ++i) {
        GameObject* shell = scene->createObject("Shell");
        shell->transform().setPosition({0, 50, 0});
        shell->transform().setEulerAngles({0, 90, 0});
        shell->addComponent<BoxCollider>()->size = {0.05f, 0.05f, 0.1f};
        auto* body = shell->addComponent<Rigidbody>();
        body->mass = 0.05f;
        // With gravity off, the shell's movement comes from the kick alone.
        body->useGravity = false;
        shell->addComponent<ShellRemover_Handler>();
        Ref<GameObject> ref(shell);
        const double t0 = Time::time();
        until(t0 + 0.2);
        ASSERT_NE(ref.get(), nullptr);
        // Pushed along its nose (+X after the quarter turn), at least 40 N on 50 g.
        EXPECT_GT(shell->transform().position().x, 1.0f);
        EXPECT_NEAR(shell->transform().position().z, 0.0f, 1e-3);
        // Two frames of slack cover the frame in which the half second runs out and the removal
        // itself.
        until(t0 + 0.5 + 2 * kFrame);
        EXPECT_EQ(ref.get(), nullptr);
    }
}

} // namespace
} // namespace iw::game
