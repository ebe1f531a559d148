/*
 * Checks how objects are found, placed, cloned and sent messages, and how moved transforms are
 * queued. Two small component types are registered under text names, so that lookups and messages
 * by text can reach them. Most tests build a small tree in the fixture's scene, change it step by
 * step and compare the result with values worked out by hand. Destruction completes only at the
 * end of a frame, so tests that depend on it run a frame before they look again.
 */
#include "Fixture.h"

#include "engine/core/TypeRegistry.h"

#include <algorithm>
#include <functional>
#include <glm/gtc/epsilon.hpp>

namespace iw::test {
namespace {

// Holds one reference to an object and one to a component, so that the clone test can check both
// kinds.
class Health : public Component {
public:
    float hp = 100;
    Ref<GameObject> target;
    Ref<Health> buddy;
    std::vector<std::string> heard;
    void Hit(float amount) { hp -= amount; heard.push_back("Hit"); }
    void Reset() { hp = 100; heard.push_back("Reset"); }
};
// Adds nothing of its own. It lets the tests check that a query or message for the base type also
// reaches a derived one.
class Armour : public Health {};

// Runs while static data is initialised, before any test starts. The text names given here are
// what getComponent("TestHealth") and sendMessage("Hit") go by.
const auto regHealth = registerComponent<Health>("TestHealth", [](TypeBuilder<Health>& t) {
    t.field("hp", &Health::hp).field("target", &Health::target).field("buddy", &Health::buddy);
    t.op("Hit", &Health::Hit).op("Reset", &Health::Reset);
});
// Must stay below the registration of the base: objects in one source file are initialised from
// top to bottom, so "TestHealth" is already known when it is named here.
const auto regArmour = registerComponent<Armour>("TestArmour", [](TypeBuilder<Armour>& t) { t.base("TestHealth"); });

// Each axis must agree within 1e-4 on its own. Exact comparison would fail after a turn, since the
// sine and cosine of 90 degrees carry rounding errors in float.
bool near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

class Objects : public EngineTest {};

TEST_F(Objects, FindByNamePathAndTag) {
    auto* city = scene->createObject("City");
    auto* bank = scene->createObject("Bank", city);
    auto* door = scene->createObject("Door", bank);
    door->setTag("Enemy");
    auto* hidden = scene->createObject("Hidden", city);
    hidden->setTag("Enemy");
    hidden->setActive(false);
    struct Case {
        const char* query;
        GameObject* expected;
    };
    // A bare name is found at any depth, while a path starts at a root, with or without the
    // leading slash, and ".." steps back to the parent. An inactive object gives null even when
    // its full path is right.
    for (const Case& c : std::vector<Case>{{"Door", door}, {"City/Bank/Door", door}, {"/City/Bank", bank},
                                           {"Hidden", nullptr}, {"City/Hidden", nullptr}, {"Nope", nullptr},
                                           {"City/Bank/../Bank/Door", door}})
        EXPECT_EQ(scene->find(c.query), c.expected) << c.query;
    // With true as the second argument the search includes inactive objects.
    EXPECT_EQ(scene->find("City/Hidden", true), hidden);
    EXPECT_EQ(GameObject::findWithTag("Enemy"), door);
    // Two objects carry the tag, but the inactive one is left out, so the count is 1.
    EXPECT_EQ(GameObject::findGameObjectsWithTag("Enemy").size(), 1u);
    EXPECT_EQ(door->path(), "City/Bank/Door");
    // Children are numbered from 0 in the order they were created, and inactive ones count too:
    // Bank is 0 and Hidden is 1. An index past the end throws instead of giving null.
    EXPECT_EQ(&city->transform().getChild(1).gameObject(), hidden);
    EXPECT_THROW(city->transform().getChild(2), std::out_of_range);
}

// Tag lookups are kept between frames; each change to the hierarchy must show in the next
// lookup, in the same depth-first order a walk of the scene gives.
TEST_F(Objects, TagLookupsSeeEveryChangeOfTheHierarchy) {
    auto* city = scene->createObject("City");
    auto* a = scene->createObject("A", city);
    auto* b = scene->createObject("B", city);
    auto* other = scene->createObject("Other");
    a->setTag("Enemy");
    b->setTag("Enemy");
    // Each name is followed by a space, so the expected strings end in one, and an empty string
    // means that nothing was found.
    auto names = [&] {
        std::string out;
        for (GameObject* o : scene->findObjectsWithTag("Enemy")) out += o->name() + " ";
        return out;
    };
    GameObject* made = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* expected;
    };
    // Each step starts from what the step before left behind, so steps can't be reordered or
    // removed alone. Moving B under Other turns "B A Other" into "A Other B", and making A a root
    // puts it behind Other: "Other B A". The clone of B becomes the last root and brings its own
    // copy of New. An object leaves the lookup as soon as destroy() is called, although it still
    // exists until the frame ends.
    const std::vector<Step> steps{
        {"as built", [] {}, "A B "},
        {"deactivated", [&] { a->setActive(false); }, "B "},
        {"activated again", [&] { a->setActive(true); }, "A B "},
        {"parent deactivated", [&] { city->setActive(false); }, ""},
        {"parent back", [&] { city->setActive(true); }, "A B "},
        {"re-tagged away", [&] { b->setTag("Friend"); }, "A "},
        {"tagged", [&] { other->setTag("Enemy"); b->setTag("Enemy"); }, "A B Other "},
        {"sibling order", [&] { b->transform().setSiblingIndex(0); }, "B A Other "},
        {"re-parented", [&] { b->transform().setParent(&other->transform()); }, "A Other B "},
        {"made root", [&] { a->transform().setParent(nullptr); }, "Other B A "},
        {"created", [&] { made = scene->createObject("New", b); made->setTag("Enemy"); }, "Other B New A "},
        {"instantiated", [&] { scene->instantiate(*b)->setActive(true); }, "Other B New A B(Clone) New "},
        {"destroy asked", [&] { scene->destroy(made); }, "Other B A B(Clone) New "},
        {"destroyed", [&] { frames(1); }, "Other B A B(Clone) New "},
        {"subtree destroyed", [&] { scene->destroy(other); frames(1); }, "A B(Clone) New "},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(names(), step.expected) << step.what;
        // Asking again with no change in between checks that a kept answer equals the one just
        // built.
        EXPECT_EQ(names(), step.expected) << step.what << ", asked again";
    }
}

TEST_F(Objects, TagLookupsBelongToTheirScene) {
    scene->createObject("Here")->setTag("Enemy");
    EXPECT_EQ(GameObject::findGameObjectsWithTag("Enemy").size(), 1u);
    // From here on the test uses the scene returned by the load. The static lookups on GameObject
    // must follow it and find nothing of the scene before.
    Scene& next = engine.loadSceneNow("next");
    EXPECT_TRUE(GameObject::findGameObjectsWithTag("Enemy").empty());
    next.createObject("There")->setTag("Enemy");
    ASSERT_EQ(GameObject::findGameObjectsWithTag("Enemy").size(), 1u);
    EXPECT_EQ(GameObject::findWithTag("Enemy")->name(), "There");
}

TEST_F(Objects, GetComponentOnChildrenAndParents) {
    auto* root = scene->createObject("Root");
    auto* mid = scene->createObject("Mid", root);
    auto* leaf = scene->createObject("Leaf", mid);
    auto* hp = mid->addComponent<Health>();
    auto* armour = leaf->addComponent<Armour>();
    EXPECT_EQ(root->getComponentInChildren<Health>(), hp);
    // The search upward begins at the object itself, and an Armour counts as a Health, so the
    // leaf's own component wins over the one on Mid.
    EXPECT_EQ(leaf->getComponentInParent<Health>(), armour) << "itself first";
    EXPECT_EQ(leaf->getComponentInParent<Armour>(), armour);
    EXPECT_EQ(root->getComponentsInChildren<Health>().size(), 2u);
    EXPECT_EQ(root->getComponent<Health>(), nullptr);
    // Switching Mid off also makes Leaf inactive in the hierarchy. Both components then drop out
    // of the plain search, and only the search that includes inactive objects finds the one on
    // Mid.
    mid->setActive(false);
    EXPECT_EQ(root->getComponentInChildren<Health>(), nullptr);
    EXPECT_EQ(root->getComponentInChildren<Health>(true), hp);
    EXPECT_EQ(leaf->getComponent("TestHealth"), armour) << "by registered name, base included";
}

TEST_F(Objects, TransformWorldLocalAndParentingKeepsOrResetsPose) {
    auto* p = scene->createObject("P");
    p->transform().setPosition({10, 0, 0});
    p->transform().setEulerAngles({0, 90, 0});
    p->transform().setLocalScale(glm::vec3(2));
    auto* c = scene->createObject("C", p);
    c->transform().setLocalPosition({0, 0, 1});
    // The child's local (0,0,1) is scaled by 2 to (0,0,2), turned 90 degrees about Y to (2,0,0),
    // and moved by the parent's (10,0,0) to (12,0,0).
    EXPECT_TRUE(near(c->transform().position(), {12, 0, 0})) << "forward of a parent turned 90 is +X";
    EXPECT_TRUE(near(p->transform().forward(), {1, 0, 0}));

    auto* d = scene->createObject("D");
    d->transform().setPosition({1, 2, 3});
    // Keeping the world pose means the local values must change: under a parent scaled by 2, a
    // world scale of 1 needs a local scale of 0.5.
    d->transform().setParent(&p->transform(), true);
    EXPECT_TRUE(near(d->transform().position(), {1, 2, 3}));
    EXPECT_TRUE(near(d->transform().lossyScale(), {1, 1, 1}));
    // With false the local values are kept and the world pose may jump. Without a parent, world
    // and local position must then be the same.
    d->transform().setParent(nullptr, false);
    EXPECT_TRUE(near(d->transform().position(), d->transform().localPosition()));
}

TEST_F(Objects, EulerRoundTripAndLookAt) {
    const std::vector<glm::vec3> angles = {{0, 0, 0}, {30, 45, 60}, {350, 10, 180}, {89, 0, 0}, {0, 270, 15}};
    for (auto e : angles) {
        glm::quat q = Transform::quatFromEuler(e);
        // Rotations are compared rather than angles, because different sets of Euler angles can
        // describe the same turn. A quaternion and its negative are also the same rotation, so the
        // dot product may be 1 or -1, and its absolute value is tested.
        glm::quat back = Transform::quatFromEuler(Transform::eulerFromQuat(q));
        EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-4f) << e.x << "," << e.y << "," << e.z;
    }
    auto* o = scene->createObject("O");
    // Forward without a turn is +Z, so looking from the origin towards +X takes a turn of 90
    // degrees about Y.
    o->transform().lookAt({5, 0, 0});
    EXPECT_TRUE(near(o->transform().forward(), {1, 0, 0}));
    EXPECT_TRUE(near(o->transform().up(), {0, 1, 0}));
    EXPECT_NEAR(o->transform().eulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(Objects, InstantiateClonesFieldsAndRemapsInnerReferences) {
    auto* enemy = scene->createObject("Enemy");
    enemy->setTag("Enemy");
    auto* gun = scene->createObject("Gun", enemy);
    auto* outside = scene->createObject("Outside");
    auto* h = enemy->addComponent<Health>();
    h->hp = 42;
    h->target = gun;            // inside: must point at the clone's gun
    auto* gh = gun->addComponent<Health>();
    gh->buddy = h;              // inside: the clone's health
    gh->target = outside;       // outside: stays
    // The clone must copy this flag too. It is also why the gun's component is later fetched with
    // true, which includes inactive objects.
    gun->setActive(false);

    GameObject* clone = scene->instantiate(*enemy, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(clone->name(), "Enemy(Clone)");
    EXPECT_EQ(clone->tag(), "Enemy");
    EXPECT_TRUE(near(clone->transform().position(), {5, 0, 0}));
    auto* ch = clone->getComponent<Health>();
    ASSERT_NE(ch, nullptr);
    EXPECT_FLOAT_EQ(ch->hp, 42);
    // The check for null comes before the dereference, so a missing gun fails the assertion below
    // instead of crashing the test.
    GameObject* cloneGun = clone->transform().find("Gun") ? &clone->transform().find("Gun")->gameObject() : nullptr;
    ASSERT_NE(cloneGun, nullptr);
    EXPECT_FALSE(cloneGun->activeSelf());
    EXPECT_EQ(ch->target.get(), cloneGun);
    auto* cgh = cloneGun->getComponentInChildren<Health>(true);
    EXPECT_EQ(cgh->buddy.get(), ch);
    EXPECT_EQ(cgh->target.get(), outside);
    EXPECT_TRUE(ch->isActiveAndEnabled());
}

TEST_F(Objects, SendMessageCallsEveryReceiverWithItsArgument) {
    auto* o = scene->createObject("O");
    auto* a = o->addComponent<Health>();
    auto* b = o->addComponent<Armour>();
    // One call reaches both components, the Armour through its registered base, and each goes from
    // 100 to 90.
    EXPECT_TRUE(o->sendMessage("Hit", 10.0f));
    EXPECT_FLOAT_EQ(a->hp, 90);
    EXPECT_FLOAT_EQ(b->hp, 90);
    EXPECT_TRUE(o->sendMessage("Reset"));
    EXPECT_FALSE(o->sendMessage("Heal")) << "no receiver is reported";
    EXPECT_FALSE(o->sendMessage("Hit", "ten")) << "a wrong argument is logged, not thrown";
    // Still 100 after the reset, so the call with the wrong argument changed nothing.
    EXPECT_FLOAT_EQ(a->hp, 100);
}

TEST_F(Objects, ReparentingUnderOwnChildIsRefused) {
    auto* a = scene->createObject("A");
    auto* b = scene->createObject("B", a);
    // Accepting this would make A and B each other's parent, and a walk up the tree would never
    // reach a root.
    EXPECT_THROW(a->transform().setParent(&b->transform()), std::invalid_argument);
}

// The cached world pose follows every kind of change, of the transform or of any parent, and
// the change counter moves exactly when the pose may have.
TEST_F(Objects, CachedWorldPoseFollowsEveryChangeAndTheCounterMarksIt) {
    // The field leafAt is the leaf's expected world position after the change, and counts says
    // whether the leaf's change counter must have moved.
    struct Case {
        const char* what;
        std::function<void(Transform& root, Transform& mid, Transform& leaf, Transform& other)> change;
        glm::vec3 leafAt;
        bool counts;
    };
    // Each case begins with the leaf at (1,1,0) + (0,0,1) = (1,1,1). Turning the middle by 90
    // degrees swings the leaf's offset to (1,0,0), which gives (2,1,0), and scaling the root by 2
    // doubles everything to (2,2,2). Under the other parent the kept local pose gives (10,0,0) +
    // (0,0,1) = (10,0,1). Changing parent with the world pose kept still counts, although the
    // position ends where it was.
    const Case cases[] = {
        {"nothing changes", [](Transform&, Transform&, Transform&, Transform&) {}, {1, 1, 1}, false},
        {"the root moves", [](Transform& r, Transform&, Transform&, Transform&) { r.setLocalPosition({5, 0, 0}); }, {6, 1, 1}, true},
        {"the middle turns", [](Transform&, Transform& m, Transform&, Transform&) { m.setLocalEulerAngles({0, 90, 0}); }, {2, 1, 0}, true},
        {"the root scales", [](Transform& r, Transform&, Transform&, Transform&) { r.setLocalScale({2, 2, 2}); }, {2, 2, 2}, true},
        {"the leaf moves itself in world space", [](Transform&, Transform&, Transform& l, Transform&) { l.setPosition({3, 3, 3}); }, {3, 3, 3}, true},
        {"the leaf is moved under another parent, keeping its local pose",
         [](Transform&, Transform&, Transform& l, Transform& o) { l.setParent(&o, false); }, {10, 0, 1}, true},
        {"the leaf is moved under another parent, keeping its world pose",
         [](Transform&, Transform&, Transform& l, Transform& o) { l.setParent(&o, true); }, {1, 1, 1}, true},
        {"a sibling moves", [](Transform&, Transform&, Transform&, Transform& o) { o.setLocalPosition({-4, 0, 0}); }, {1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* root = scene->createObject("Root");
        GameObject* mid = scene->createObject("Mid", root);
        GameObject* leaf = scene->createObject("Leaf", mid);
        GameObject* other = scene->createObject("Other");
        mid->transform().setLocalPosition({1, 1, 0});
        leaf->transform().setLocalPosition({0, 0, 1});
        other->transform().setLocalPosition({10, 0, 0});
        // Besides checking the start, this read brings the cached pose up to date, so that the
        // change made below counts.
        ASSERT_TRUE(near(leaf->transform().position(), {1, 1, 1}));
        const uint32_t before = leaf->transform().changeCount();
        c.change(root->transform(), mid->transform(), leaf->transform(), other->transform());
        EXPECT_TRUE(near(leaf->transform().position(), c.leafAt)) << leaf->transform().position().x << " "
                                                                 << leaf->transform().position().y << " "
                                                                 << leaf->transform().position().z;
        // Only whether the counter moved is checked, not by how much, so one change may raise it
        // more than once.
        EXPECT_EQ(leaf->transform().changeCount() != before, c.counts);
        // The matrix and the rotation agree with the position.
        EXPECT_TRUE(near(glm::vec3(leaf->transform().localToWorldMatrix()[3]), c.leafAt));
        // Destroying the two roots takes Mid and Leaf along, whichever root the leaf ended under.
        // The frame completes this before the next case builds objects with the same names.
        for (GameObject* o : {root, other}) scene->destroy(o);
        frames(1);
    }
}

TEST_F(Objects, WatchedTransformsThatMoveAreQueuedOnceUntilDrained) {
    GameObject* root = scene->createObject("Root");
    GameObject* a = scene->createObject("A", root);
    GameObject* b = scene->createObject("B", root);
    // Watched like the others but never moved, so it must not appear in any list.
    GameObject* quiet = scene->createObject("Quiet");
    for (GameObject* o : {a, b, quiet}) {
        o->transform().watch();
        o->transform().position(); // up to date, so that the next change counts
    }
    auto drained = [] {
        std::vector<std::string> names;
        // Returning true takes the transform off the queue, while returning false leaves it for a
        // later drain.
        Transform::drainChanged([&](Transform& t) {
            names.push_back(t.gameObject().name());
            return true;
        });
        // Sorted so that the test depends only on which transforms are queued, not on the order of
        // the queue.
        std::sort(names.begin(), names.end());
        return names;
    };
    drained();
    // A has three reasons to be queued, two moves of its parent and one of its own, and must still
    // be listed once. Root itself moves but isn't watched, so it doesn't appear.
    root->transform().setLocalPosition({1, 0, 0});
    root->transform().setLocalPosition({2, 0, 0});
    a->transform().setLocalPosition({0, 1, 0});
    EXPECT_EQ(drained(), (std::vector<std::string>{"A", "B"})) << "children of a moved parent, each once";
    EXPECT_TRUE(drained().empty());
    // A transform read in between and changed again is still listed once.
    a->transform().setLocalPosition({0, 2, 0});
    a->transform().position();
    a->transform().setLocalPosition({0, 3, 0});
    EXPECT_EQ(drained(), (std::vector<std::string>{"A"}));
    // One left queued for another system stays; a destroyed one is gone.
    b->transform().position();
    b->transform().setLocalPosition({0, 0, 1});
    Transform::drainChanged([](Transform&) { return false; });
    EXPECT_EQ(drained(), (std::vector<std::string>{"B"}));
    b->transform().position();
    b->transform().setLocalPosition({0, 0, 2});
    // B is destroyed while it waits in the queue. If its entry stayed, the next drain would hand a
    // destroyed transform to the callback, which asks it for its object.
    scene->destroy(b);
    frames(1);
    EXPECT_TRUE(drained().empty());
    for (GameObject* o : {a, quiet}) o->transform().unwatch();
}

} // namespace
} // namespace iw::test
