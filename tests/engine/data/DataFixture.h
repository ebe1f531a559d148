#pragma once
#include "engine/core/Binding.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/data/Assets.h"
#include "engine/data/SceneError.h"
#include "engine/data/SceneLoader.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace iw::test {

// Remembers what its references held when it woke: the loader promises they are set by then.
class TestProbe : public Component {
public:
    float speed = 2.5f;
    int count = 7;
    bool flag = false;
    std::string label = "default";
    glm::vec3 offset{0.0f};
    Ref<GameObject> target;
    Ref<TestProbe> peer;
    std::vector<Ref<GameObject>> waypoints;
    Binding onFire;

    std::string targetAtAwake;
    std::string peerAtAwake;
    bool awoken = false;

    static inline int created = 0;
    static inline int awakes = 0;

    TestProbe() { ++created; }
    void awake() override;
};

// The receiving end of bindings.
class TestSwitch : public Component {
public:
    int clicks = 0;
    int level = -1;
    std::vector<std::string> heard;
    void Toggle() { ++clicks; }
    void SetLevel(int l) { level = l; }
    void Say(std::string word, int times) {
        for (int i = 0; i < times; ++i) heard.push_back(word);
    }
};

// A registered type that scenes cannot add.
class TestAbstract : public Component {
public:
    virtual void act() = 0;
};

// A fresh assets folder per test, named "assets" so messages read as they do in the game,
// and an engine whose scene builder is the loader.
class DataTest : public ::testing::Test {
protected:
    DataTest();
    ~DataTest() override;

    void write(const std::string& assetPath, const std::string& text);
    // The message of the SceneError that loading scenes/<name>.json throws, or "" if none.
    std::string errorOf(const std::string& name);
    Scene& load(const std::string& name) { return engine.loadSceneNow(name); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(1.0 / 60.0);
    }
    template <class T>
    T* componentAt(const std::string& path) {
        GameObject* o = engine.scene().find(path, true);
        return o ? o->getComponent<T>() : nullptr;
    }

    std::filesystem::path dir;
    std::filesystem::path previousRoot;
    Engine engine;
};

} // namespace iw::test
