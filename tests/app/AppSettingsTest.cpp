/*
 * Feeds settings JSON to AppSettings::load, which takes a path, and AppSettings::parse, which
 * takes the text and a name for it, then checks the values and messages that come back. Problems
 * land in the errors list of the returned object, and the fields hold usable values either way. A
 * default-constructed AppSettings is the yardstick in tests that expect a field to be left alone.
 * The tests share no state and can run in any order.
 */
#include "app/AppSettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace iw::app {
namespace {

// Ties the shipped file to the defaults in code: changing one of these five values in only one of
// the two places fails here.
TEST(AppSettings, ShippedFileIsCleanAndMatchesTheDefaults) {
    AppSettings s = AppSettings::load(std::string(IRONWING_ASSET_DIR) + "/settings.json");
    // The message after << is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(s.errors.empty()) << s.errors.front();
    AppSettings d;
    EXPECT_EQ(s.ads, d.ads);
    EXPECT_EQ(s.analytics, d.analytics);
    EXPECT_EQ(s.rateUsUrl, d.rateUsUrl);
    EXPECT_EQ(s.moreAppsUrl, d.moreAppsUrl);
    EXPECT_EQ(s.supportEmail, d.supportEmail);
    // The menus' own pages have no built-in address: the shipped file gives each one.
    for (const std::string* page : {&s.privacyPolicyUrl, &s.facebookUrl, &s.youtubeUrl, &s.googlePlusUrl, &s.twitterUrl})
        EXPECT_EQ(page->rfind("https://", 0), 0u) << *page;
}

TEST(AppSettings, ValuesAreReadAndMailtoIsTakenOff) {
    AppSettings s = AppSettings::parse(R"({"ads": "recording", "analytics": "file", "rateUsUrl": "https://a.example/rate",
        "moreAppsUrl": "http://a.example/more", "supportEmail": "mailto:help@a.example"})", "settings.json");
    EXPECT_TRUE(s.errors.empty());
    EXPECT_EQ(s.ads, "recording");
    EXPECT_EQ(s.analytics, "file");
    EXPECT_EQ(s.rateUsUrl, "https://a.example/rate");
    EXPECT_EQ(s.moreAppsUrl, "http://a.example/more");
    EXPECT_EQ(s.supportEmail, "help@a.example");
}

// Each bad field is named with the file, keeps its default, and the good fields still apply.
TEST(AppSettings, BadFieldsAreNamedAndLoseNothingElse) {
    struct Case {
        std::string field;
        // Raw JSON text, so a string value brings its own quotes, while true and 1e300 go in as a
        // boolean and a number.
        std::string value; // JSON
        std::string message;
    };
    const std::vector<Case> cases = {
        {"ads", R"("fancy")", "s.json: field 'ads': unknown back end 'fancy' (expected none, demo or recording); keeping 'demo'"},
        {"analytics", R"("cloud")", "s.json: field 'analytics': unknown back end 'cloud' (expected log, file or recording)"},
        {"ads", "true", "s.json: field 'ads': expects a string, got true"},
        {"ads", "1e300", "s.json: field 'ads': expects a string, got 1e+300"},
        {"rateUsUrl", R"("file:///etc/passwd")", "s.json: field 'rateUsUrl': 'file:///etc/passwd' is not an http or https address"},
        {"moreAppsUrl", R"("mailto:a@b.example")", "s.json: field 'moreAppsUrl': 'mailto:a@b.example' is not an http"},
        {"rateUsUrl", R"("https://a.example/x y")", "field 'rateUsUrl'"},
        {"supportEmail", R"("help")", "s.json: field 'supportEmail': 'help' is not an e-mail address"},
        {"supportEmail", R"("a@b.example?cc=x@y.example")", "field 'supportEmail'"},
        {"supportEmail", R"("a@@b.example")", "field 'supportEmail'"},
        {"adz", R"("demo")", "s.json: unknown field 'adz' (known: "},
    };
    const AppSettings d;
    for (const Case& c : cases) {
        // Both good values differ from the defaults, demo and log, so a field that was read can be
        // told from one that fell back.
        nlohmann::json j = {{"ads", "none"}, {"analytics", "recording"}};
        // Replaces one of the two good fields or adds another, leaving exactly one bad field per
        // case.
        j[c.field] = nlohmann::json::parse(c.value);
        AppSettings s = AppSettings::parse(j.dump(), "s.json");
        ASSERT_EQ(s.errors.size(), 1u) << j.dump();
        EXPECT_NE(s.errors[0].find(c.message), std::string::npos) << s.errors[0];
        EXPECT_EQ(s.ads, c.field == "ads" ? d.ads : "none") << j.dump();
        EXPECT_EQ(s.analytics, c.field == "analytics" ? d.analytics : "recording") << j.dump();
        EXPECT_EQ(s.rateUsUrl, d.rateUsUrl);
        EXPECT_EQ(s.moreAppsUrl, d.moreAppsUrl);
        EXPECT_EQ(s.supportEmail, d.supportEmail);
    }
}

TEST(AppSettings, BrokenOrMissingFileGivesTheDefaults) {
    struct Case {
        std::string text;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{{"{\"ads\": \"none\",", "s.json:1:16: bad JSON"},
                                           {"[\"demo\"]", "s.json: expected a JSON object"},
                                           {"", "s.json:1:1: bad JSON"},
                                           {"{\n\"ads\": 1e999}", "s.json:2:8: bad JSON: number overflow parsing '1e999'"},
                                           {std::string(100000, '['), "s.json:1:17: nested deeper than 16 levels"}}) {
        AppSettings s = AppSettings::parse(c.text, "s.json");
        ASSERT_EQ(s.errors.size(), 1u);
        EXPECT_EQ(s.errors[0].rfind(c.message, 0), 0u) << s.errors[0];
        EXPECT_EQ(s.ads, "demo");
    }
    AppSettings missing = AppSettings::load("/nonexistent/settings.json");
    ASSERT_EQ(missing.errors.size(), 1u);
    EXPECT_EQ(missing.errors[0], "/nonexistent/settings.json: cannot read the settings file; using the defaults");
    EXPECT_EQ(missing.analytics, "log");
}

} // namespace
} // namespace iw::app
