#include "game/gameplay/FlightBank.h"
#include "tests/game/GameTest.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "kits/locomotion/HeroCtrl.h"

#include <gtest/gtest.h>

namespace iw::game {
namespace {

// A robot turning at a steady rate with its model below it; the frames are the game clock's.
class Bank : public GameTest {
protected:
    Bank() {
        scene = &engine.loadSceneNow("bank");
        robot = scene->createObject("Robot");
        robot->setActive(false);
        hero = robot->addComponent<kits::HeroCtrl>();
        hero->setEnabled(false);
        model = scene->createObject("Model", robot);
        model->transform().setLocalRotation(glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0)));
        bank = robot->addComponent<FlightBank>();
        bank->model = model;
        robot->setActive(true);
    }
    // Turns the robot `degreesPerSecond` (positive: to its right) for `seconds`.
    void turn(float degreesPerSecond, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) {
            robot->transform().setRotation(glm::angleAxis(glm::radians(degreesPerSecond / 60.0f), glm::vec3(0, 1, 0)) *
                                           robot->transform().rotation());
            engine.frame(1.0 / 60.0);
        }
    }
    float roll() const {
        // The model's right side lifted (positive) or dipped, on top of its own tilt.
        const glm::quat own = glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0));
        const glm::vec3 right = glm::inverse(own) * model->transform().localRotation() * glm::vec3(1, 0, 0);
        return glm::degrees(std::asin(right.y));
    }
    GameObject* robot = nullptr;
    GameObject* model = nullptr;
    kits::HeroCtrl* hero = nullptr;
    FlightBank* bank = nullptr;
};

TEST_F(Bank, AFlyingTurnDipsTheInsideUpToTheLimitAndLevelsOutAfter) {
    hero->baseState = kits::BaseState::Fly;
    turn(60.0f, 2.0f); // right: 60 deg/s x 0.3 = 18 degrees
    EXPECT_NEAR(roll(), -18.0f, 1.0f);
    turn(-500.0f, 2.0f); // hard left: held at the limit
    EXPECT_NEAR(roll(), bank->maxBank, 1.0f);
    // It rolls about its middle, not its feet: the middle stays where it was.
    const glm::vec3 middle = model->transform().localPosition() +
                             model->transform().localRotation() * glm::vec3(0, bank->pivotHeight, 0);
    const glm::vec3 own = glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0)) * glm::vec3(0, bank->pivotHeight, 0);
    EXPECT_NEAR(glm::distance(middle, own), 0.0f, 1e-4f);
    turn(0.0f, 2.0f);
    EXPECT_NEAR(roll(), 0.0f, 0.5f);
    // Across the wrap of the heading (180 to -180 degrees) a steady turn stays a steady bank.
    turn(60.0f, 4.0f);
    EXPECT_NEAR(roll(), -18.0f, 1.0f);
}

TEST_F(Bank, OnFootTheModelStaysLevelHoweverItTurns) {
    hero->baseState = kits::BaseState::Base;
    turn(200.0f, 1.0f);
    EXPECT_NEAR(roll(), 0.0f, 1e-3f);
    const glm::quat own = glm::angleAxis(glm::radians(10.0f), glm::vec3(1, 0, 0));
    EXPECT_NEAR(glm::dot(model->transform().localRotation(), own), 1.0f, 1e-5f) << "its own tilt is kept";
}

} // namespace
} // namespace iw::game
