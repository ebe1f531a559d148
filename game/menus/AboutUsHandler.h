#pragma once
#include "engine/core/Component.h"

namespace iw::game {

// The about dialog: the maker's pages, more apps, privacy policy, and back to a fresh menu.
class AboutUsHandler : public Component {
public:
    void Fb();
    void Yt();
    void Gplus();
    void Tw();
    void MoreAppsButton();
    void PrivacyPolicy();
    void BackButtonClicked();
};

} // namespace iw::game
