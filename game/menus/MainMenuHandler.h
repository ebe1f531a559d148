#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// The main menu: menu music, the rate prompt every third showing, its buttons, and the back key
// asking to exit.
class MainMenuHandler : public Component {
public:
    Ref<GameObject> aboutUsDialogue;
    Ref<GameObject> settingsDialogue;
    Ref<GameObject> levelSelection;
    Ref<GameObject> rateUsDialogue;
    Ref<GameObject> dummyEnvironment;

    void start() override;
    void update() override;

    void PlayButtonClicked();
    void BackFromLeveSelection();
    void SettingsClicked();
    void BackFromSettings();
    void AboutUsClicked();
    void MoreAppsButton();
    void PrivacyPolicy();

    // Run once per start: offers the prompt on every third showing until rated or disliked.
    static bool rateUsRule();
};

} // namespace iw::game
