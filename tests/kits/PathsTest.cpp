/*
 * Moves a car along a route of waypoints and checks where it is, when it gets there and which
 * events it raises. The fixture builds an L of two 10 m legs from child objects, and its listeners
 * record waypoint indices, arrival times and path ends. At 5 m a second, expected positions and
 * times follow from simple arithmetic. Changes to a path's points, closing or smoothing are
 * followed by rebuild() before the path is used again.
 */
#include "kits/paths/PathFollower.h"
#include "tests/engine/core/Fixture.h"

namespace iw::test {
namespace {

class PathsTest : public EngineTest {
protected:
    PathsTest() {
        route = scene->createObject("Route");
        for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(10, 0, 0), glm::vec3(10, 0, 10)}) {
            GameObject* point = scene->createObject("P", route);
            point->transform().setLocalPosition(p);
        }
        path = route->addComponent<WaypointPath>();
        car = scene->createObject("Car");
        follower = car->addComponent<PathFollower>();
        follower->path.reset(path);
        follower->speed = 5;
        follower->onWaypointReached.addListener(this, [this](const json& i) {
            reached.push_back(i.get<int>());
            reachedAt.push_back(Time::time());
        });
        follower->onPathEnd.addListener(this, [this](const json&) { ++ends; });
    }
    glm::vec3 pos() const { return car->transform().position(); }

    GameObject* route;
    WaypointPath* path;
    GameObject* car;
    PathFollower* follower;
    std::vector<int> reached;
    std::vector<double> reachedAt;
    int ends = 0;
};

TEST_F(PathsTest, ChildPointsMakeThePathInOrder) {
    EXPECT_EQ(path->waypointCount(), 3u);
    EXPECT_FLOAT_EQ(path->length(), 20.0f);
    EXPECT_FLOAT_EQ(path->waypointDistance(2), 20.0f);
    route->transform().setLocalPosition({0, 5, 0}); // moving the path object moves the route
    EXPECT_FLOAT_EQ(path->waypoint(1).y, 5.0f);
}

TEST_F(PathsTest, FollowerReachesEachWaypointOnTimeAndStopsAtTheEnd) {
    follower->startMove();
    // No frame has run yet: startMove itself reports the start point.
    EXPECT_EQ(reached, (std::vector<int>{0}));
    seconds(1.0);
    EXPECT_NEAR(pos().x, 5.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(car->transform().forward(), glm::vec3(1, 0, 0)), 1.0f, 1e-4f);
    seconds(3.5);
    EXPECT_EQ(reached, (std::vector<int>{0, 1, 2}));
    // 10 m at 5 m a second is 2 s. Arrival is noticed on a frame, so it may be off by one frame's
    // length.
    EXPECT_NEAR(reachedAt[1], 2.0, 1.0 / 60.0 + 1e-6);
    EXPECT_NEAR(reachedAt[2], 4.0, 1.0 / 60.0 + 1e-6);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(follower->isMoving());
    EXPECT_EQ(pos(), glm::vec3(10, 0, 10));
    EXPECT_NEAR(glm::dot(car->transform().forward(), glm::vec3(0, 0, 1)), 1.0f, 1e-4f);
}

TEST_F(PathsTest, PausedFollowerHoldsStillAndResumesWhereItWas) {
    follower->startMove();
    seconds(1.0);
    follower->pause();
    const glm::vec3 held = pos();
    seconds(1.0);
    EXPECT_EQ(pos(), held);
    EXPECT_TRUE(follower->isPaused());
    follower->resume();
    seconds(0.5);
    EXPECT_NEAR(pos().x, 7.5f, 1e-3f);
    seconds(0.6);
    ASSERT_EQ(reached.size(), 2u);
    // 2 s of driving plus the 1 s pause; the paused time must not count as travel.
    EXPECT_NEAR(reachedAt[1], 3.0, 1.0 / 60.0 + 1e-6);
}

TEST_F(PathsTest, PauseWithADelayStopsLater) {
    follower->startMove();
    follower->pause(0.5f);
    seconds(1.0);
    // Half a second at 5 m a second is 2.5 m; one frame covers 0.083 m, so 0.1 allows the pause to
    // land a frame off.
    EXPECT_NEAR(pos().x, 2.5f, 0.1f);
    EXPECT_TRUE(follower->isPaused());
}

struct LoopCase {
    const char* name;
    PathLoopMode mode;
    bool closed;
    double after;
    std::vector<int> reached;
    int ends;
    // Where the car should be, except on the closed route: there it is the start, from which the
    // distance is measured.
    glm::vec3 at;
};

TEST_F(PathsTest, LoopModesDecideWhatHappensAtTheEnd) {
    // After 5 s the car has gone 25 m: the open loop uses 20 m, jumps to the start and stands 5 m
    // along. After 7 s it has gone 35 m: ping-pong uses 20 m out and 15 m back, which is again 5 m
    // from the start.
    const std::vector<LoopCase> cases = {
        {"open loop jumps back", PathLoopMode::Loop, false, 5.0, {0, 1, 2, 0}, 1, {5, 0, 0}},
        {"ping-pong turns back", PathLoopMode::PingPong, false, 7.0, {0, 1, 2, 1}, 1, {5, 0, 0}},
        {"closed path goes round", PathLoopMode::Loop, true, 7.0, {0, 1, 2, 0}, 1, {0, 0, 0}},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        reached.clear();
        ends = 0;
        // The cases share one car and path, so the previous run has to end before the path changes
        // under it.
        follower->stop();
        path->closed = c.closed;
        path->rebuild();
        follower->loopMode = c.mode;
        follower->startMove();
        seconds(c.after);
        // The closed route is 20 + 14.14 m long: at 35 m it is 0.86 m past the start.
        if (c.closed) {
            EXPECT_NEAR(glm::distance(pos(), c.at), 0.86f, 0.1f);
        } else {
            EXPECT_LT(glm::distance(pos(), c.at), 0.1f);
        }
        EXPECT_EQ(reached, c.reached);
        EXPECT_EQ(ends, c.ends);
        EXPECT_TRUE(follower->isMoving());
    }
}

TEST_F(PathsTest, StopThenStartBeginsAgainAtTheStartPoint) {
    follower->startMove();
    seconds(1.0);
    follower->stop();
    seconds(0.5);
    EXPECT_NEAR(pos().x, 5.0f, 1e-3f);
    follower->startPoint = 1;
    follower->startMove();
    // startMove puts the car on the start point at once, without driving there from x = 5 where
    // stop() left it.
    EXPECT_EQ(pos(), glm::vec3(10, 0, 0));
    EXPECT_EQ(reached.back(), 1);
}

TEST_F(PathsTest, SmoothPathPassesThroughItsPoints) {
    path->points = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    path->smooth = true;
    path->rebuild();
    // Four, not three: the points given here take the place of the child objects.
    EXPECT_EQ(path->waypointCount(), 4u);
    EXPECT_EQ(path->waypoint(2), glm::vec3(10, 0, 10));
    // Straight legs between these points add up to 30 m, so a longer path shows that the curve is
    // in use.
    EXPECT_GT(path->length(), 30.0f);
    // The curve bulges past the corner instead of cutting through it.
    EXPECT_GT(path->pointAt(path->waypointDistance(1) + 0.5f).x, 10.0f);
}

TEST_F(PathsTest, FollowerWithoutAPathDoesNothing) {
    follower->path.reset();
    follower->startMove();
    frames(5);
    EXPECT_FALSE(follower->isMoving());
    // Even the start point, normally reported by startMove, must not be raised without a path.
    EXPECT_TRUE(reached.empty());
}

} // namespace
} // namespace iw::test
