#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace iw::game {

// The about dialog: the maker's pages, more apps, privacy policy, a problem report, and back to
// a fresh menu.
class AboutUsHandler : public Component {
public:
    Ref<ui::Text> reportStatus; // says where the report went, or why it could not be written

    void Fb();
    void Yt();
    void Gplus();
    void Tw();
    void MoreAppsButton();
    void PrivacyPolicy();
    // Writes the problem-report archive into the data folder and says where it is.
    void ReportProblem();
    void BackButtonClicked();
};

} // namespace iw::game
