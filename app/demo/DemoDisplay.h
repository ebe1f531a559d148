#pragma once
#include "engine/core/Component.h"

#include <string>

namespace iw::demo {

// Mirrors the counter: listens to DemoCounter::Counted while enabled and shows the lamp object
// once the count reaches `lampAt`.
class DemoDisplay : public Component {
public:
    std::string text = "0";
    int lampAt = 3;
    Ref<GameObject> lamp;

    void onEnable() override;
    void onDisable() override;

private:
    void OnCounted(int count);
};

} // namespace iw::demo
