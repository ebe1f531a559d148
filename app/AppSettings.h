#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace iw::app {

// `assets/settings.json`: which advert and analytics back ends run, and the addresses the
// advert service hands the menus. A bad field is reported (naming the file and the field) and
// keeps its default; the other fields still apply, and the file is never rewritten.
struct AppSettings {
    std::string ads = "demo";     // none | demo | recording
    std::string analytics = "log"; // log | file | recording
    std::string rateUsUrl = "https://play.google.com/store/apps/details?id=com.ironwing.game";
    std::string moreAppsUrl = "https://play.google.com/store/apps/developer?id=Ironwing+Studio";
    std::string supportEmail = "support@ironwing.example"; // a bare address; "mailto:" is taken off
    // Pages the menus open; empty opens nothing.
    std::string privacyPolicyUrl;
    std::string facebookUrl, youtubeUrl, googlePlusUrl, twitterUrl;

    std::vector<std::string> errors;

    static AppSettings parse(const std::string& text, const std::string& file);
    // A missing file gives the defaults and one error.
    static AppSettings load(const std::filesystem::path& file);
};

} // namespace iw::app
