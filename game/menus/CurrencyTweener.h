#pragma once
#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

#include <vector>

namespace iw::game {

// Coin fly-in: spawns coin images under its object and flies them one by one to the coin
// counter on screen.
class CurrencyTweener : public Component {
public:
    Ref<ui::RectTransform> targetTransform;
    Ref<GameObject> currencyTemplate;
    int32_t currencyAmount = 50;
    std::vector<Ref<GameObject>> currencyPool;

    void onEnable() override;
    void AddCurrency();

private:
    Routine flyCoins();
};

} // namespace iw::game
