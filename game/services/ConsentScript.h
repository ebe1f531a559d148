#pragma once
#include "engine/core/Component.h"

#include <string>

namespace iw::game {

// The data-consent dialog: shown once, on the first launch; either answer is remembered and
// the advertising service is then initialised (with or without consent).
class ConsentScript : public Component {
public:
    std::string PrivacyPolicyLink;
    std::string TempPrivacyPolicyLink;
    std::string TermConditionsLink;
    Ref<GameObject> dilog;

    void start() override;
    void onDisable() override;

    void Yes();
    void No();
    void openPrivacyPolicy();
    void openTermPolicy();

private:
    void initialiseServices(bool consent);
    void OnInitialised();
    void hideDialog();
};

} // namespace iw::game
