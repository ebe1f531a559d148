#include "game/services/AdsUtility.h"
#include "game/services/ConsentScript.h"
#include "game/services/CustomAnalytics.h"
#include "tests/game/GameTest.h"

#include "engine/core/Engine.h"
#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/OpenUrl.h"
#include "engine/core/Time.h"
#include "engine/store/KeyValueStore.h"
#include "kits/ads/RecordingAdService.h"
#include "kits/analytics/AnalyticsSink.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace iw::game {
namespace {

namespace fs = std::filesystem;

class Services : public GameTest {
protected:
    Services() {
        AdsUtility::ad_Counter = 0;
        AdsUtility::resetConsentGate(true);
        ads = &useRecordingAds();
        useRecordingAnalytics();
        // Replaces the real opener, so a link is only noted in opened and nothing is launched.
        setUrlOpener([this](const std::string& u) { opened.push_back(u); return true; });
    }
    // Values come back as JSON text, so a number reads 5 while a string keeps its own quotes, as
    // the toast check below expects.
    std::vector<std::string> calls(const std::string& name, const char* key) {
        std::vector<std::string> out;
        for (auto& e : Journal::channel("ads"))
            if (e["call"] == name) out.push_back(e[key].dump());
        return out;
    }
    kits::RecordingAdService* ads = nullptr;
    std::vector<std::string> opened;
};

TEST_F(Services, EveryThirdInterstitialIsPlacementZero) {
    // The counter starts at zero, so the third and sixth requests become placement 0 and the
    // others keep the 5 that was asked for.
    for (int i = 0; i < 7; ++i) AdsUtility::showAd(5);
    EXPECT_EQ(calls("showInterstitial", "placement"), (std::vector<std::string>{"5", "5", "0", "5", "5", "0", "5"}));
}

TEST_F(Services, WithoutNativeBridgeRequestsAreSkippedButCounted) {
    // With no service set, the two showAd calls still raise the counter to 2, while the banner and
    // rewarded requests leave it alone.
    kits::AdService::setCurrent(nullptr);
    AdsUtility::showAd(1);
    AdsUtility::showAd(1);
    AdsUtility::showBanner(0);
    AdsUtility::showRewardedVideo();
    EXPECT_TRUE(Journal::channel("ads").empty());
    EXPECT_EQ(AdsUtility::ad_Counter, 2);
}

// Before the consent answer nothing reaches the advert service; the routing's last banner
// request and its first interstitial are made right after the service starts, in that order.
TEST_F(Services, RequestsWaitForTheConsentAnswer) {
    AdsUtility::resetConsentGate(false);
    // Of the two interstitials the first, 5, is kept and 7 is dropped. For the banner the latest
    // request counts, so position 0 replaces 1 and the hide between them. The rewarded request is
    // not kept at all: it does not even ask whether a video is available.
    AdsUtility::showBanner(1);
    AdsUtility::showAd(5);
    AdsUtility::showAd(7);
    AdsUtility::hideBanner();
    AdsUtility::showBanner(0);
    AdsUtility::showRewardedVideo();
    for (auto& e : Journal::channel("ads")) EXPECT_NE(e["call"], "showInterstitial") << e.dump();
    EXPECT_TRUE(calls("showBanner", "position").empty());
    EXPECT_TRUE(calls("isRewardedVideoAvailable", "placement").empty());
    EXPECT_FALSE(AdsUtility::servicesStarted());

    AdsUtility::startServices(false);
    std::vector<std::string> seq;
    // Toasts are left out because only the order of service calls is compared here.
    for (auto& e : Journal::channel("ads"))
        if (e.contains("call") && e["call"] != "showToast") seq.push_back(e["call"]);
    EXPECT_EQ(seq, (std::vector<std::string>{"initialize", "showInterstitial", "showBanner"}));
    EXPECT_EQ(calls("showInterstitial", "placement"), (std::vector<std::string>{"5"}));
    EXPECT_EQ(calls("showBanner", "position"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(calls("initialize", "consent"), (std::vector<std::string>{"false"}));
    AdsUtility::showAd(5);
    EXPECT_EQ(calls("showInterstitial", "placement").size(), 2u) << "after the start requests go straight through";
}

TEST_F(Services, RewardedVideoAvailableOrToast) {
    // The first request finds a video, shows it and loads the next. The second finds none, so it
    // starts a load and tells the player with a toast.
    AdsUtility::showRewardedVideo();
    ads->rewardedAvailable = false;
    AdsUtility::showRewardedVideo();
    std::vector<std::string> seq;
    for (auto& e : Journal::channel("ads")) seq.push_back(e["call"]);
    EXPECT_EQ(seq, (std::vector<std::string>{"isRewardedVideoAvailable", "showRewardedVideo", "loadRewardedVideo",
                                             "isRewardedVideoAvailable", "loadRewardedVideo", "showToast"}));
    EXPECT_EQ(calls("showToast", "text"), (std::vector<std::string>{"\"No Video is Availble, Please Try Later.\""}));
}

TEST_F(Services, AnalyticsNamesAndCaughtFailures) {
    CustomAnalytics::logDesignEvent(" Back To Level Selection Screen.");
    CustomAnalytics::logLevelCompleted("LevelCompleted", "4");
    CustomAnalytics::logLevelFailed("Level Failed", "10");
    EXPECT_EQ(entries("analytics", "event"), (std::vector<std::string>{"_Back_To_Level_Selection_Screen.", "level_completed_LevelCompleted_4",
                                                  "level_failed_Level_Failed_10"}));
    // A sink that fails on each send. The game must carry on when analytics is down, so the error
    // may not leave logDesignEvent and ends up as a line in the log.
    struct Broken : kits::AnalyticsSink {
        std::string backendName() const override { return "broken"; }
        void send(const std::string&) override { throw std::runtime_error("service down"); }
    };
    kits::AnalyticsSink::setCurrent(std::make_unique<Broken>());
    EXPECT_NO_THROW(CustomAnalytics::logDesignEvent("DailyRewardClaimed"));
    bool logged = false;
    for (auto& l : log::lines()) logged |= l == "Analytics: Error in Analytics: service down";
    EXPECT_TRUE(logged);
}

TEST_F(Services, ConsentValueReadsTheStoreUntilCached) {
    // The cached value is static, so it is zeroed here and again at the end to keep it from other
    // tests. Below 2 the store is read each time: 0 first, then 3. That 3 is cached, so the later
    // 1 in the store is not seen.
    CustomAnalytics::ConsentValue = 0;
    EXPECT_EQ(CustomAnalytics::getConsentValue(), 0);
    KeyValueStore::global().setInt("ConsentValue", 3);
    EXPECT_EQ(CustomAnalytics::getConsentValue(), 3);
    KeyValueStore::global().setInt("ConsentValue", 1);
    EXPECT_EQ(CustomAnalytics::getConsentValue(), 3) << "cached once 2 or more";
    CustomAnalytics::ConsentValue = 0;
}

TEST_F(Services, FeedbackMailIsEscapedAndOpenedWithoutAShell) {
    EXPECT_EQ(AdsUtility::feedbackMailto("help@ironwing.example", "Ironwing", "Linux"),
              "mailto:help@ironwing.example?subject=Issues%20With%3A%20Ironwing%20Platform%3A%20Linux"
              "&body=Please%20Type%20Your%20Feedback%20Below");
    AdsUtility::sendFeedbackEmail("help@ironwing.example");
    ASSERT_EQ(opened.size(), 1u);
    struct Case {
        const char* url;
        bool ok;
    };
    // Only http, https and mailto addresses with something after the scheme pass. Blanks and line
    // breaks are refused even under an accepted scheme, as in the two x.example rows.
    for (const Case& c : std::vector<Case>{{"https://ironwing.example/rate", true}, {"http://x.example", true},
                                           {"mailto:a@b.example", true}, {"file:///etc/passwd", false},
                                           {"javascript:alert(1)", false}, {"https://x.example/a b", false},
                                           {"https://x.example/\n--new", false}, {"https://", false}, {"", false},
                                           {"; rm -rf ~", false}})
        EXPECT_EQ(openUrl(c.url), c.ok) << c.url;
}

class Consent : public Services {
protected:
    Consent() { scene = &engine.loadSceneNow("consent"); }
    // Builds the dialog's object with its first child as the dialog, as the scene does.
    ConsentScript* make() {
        GameObject* root = scene->createObject("Consent");
        scene->createObject("Dialog", root)->setActive(false);
        return root->addComponent<ConsentScript>();
    }
    // A load replaces the scene, so the pointer must be renewed. The key-value store is untouched,
    // which makes this act like a second launch.
    void restart() { scene = &engine.loadSceneNow("again"); }
};

TEST_F(Consent, ShownOnceThenEitherAnswerIsRemembered) {
    for (bool yes : {true, false}) {
        // Wipes the saved answer and reopens the store on the empty folder, so the pass for No
        // also begins as a first launch.
        fs::remove_all(dir);
        KeyValueStore::open(dir);
        Journal::clear();
        restart();
        ConsentScript* c = make();
        c->TempPrivacyPolicyLink = "https://ironwing.example/privacy";
        engine.frame(1.0 / 60);
        GameObject* dialog = scene->find("Consent/Dialog", true);
        EXPECT_TRUE(dialog->activeSelf()) << "first launch asks";
        EXPECT_EQ(c->PrivacyPolicyLink, "https://ironwing.example/privacy");
        EXPECT_TRUE(calls("initialize", "consent").empty()) << "nothing starts before the answer";
        // Both answers close the dialog, store ConsentAccepted as 1 and start the adverts with a
        // banner at position 0. That key therefore means answered, not agreed; the answer itself
        // shows in the consent value passed to initialize.
        if (yes) c->Yes();
        else c->No();
        EXPECT_FALSE(dialog->activeSelf());
        EXPECT_EQ(KeyValueStore::global().getInt("ConsentAccepted", 0), 1);
        EXPECT_EQ(calls("initialize", "consent"), (std::vector<std::string>{yes ? "true" : "false"}));
        EXPECT_EQ(calls("showBanner", "position"), (std::vector<std::string>{"0"}));

        // The second launch keeps the store but clears the journal, so the initialize entry below
        // can only come from the remembered answer.
        Journal::clear();
        restart();
        make();
        engine.frame(1.0 / 60);
        EXPECT_FALSE(scene->find("Consent/Dialog", true)->activeSelf()) << "never asked again";
        EXPECT_EQ(calls("initialize", "consent"), (std::vector<std::string>{yes ? "true" : "false"})) << "answer kept";
    }
}

} // namespace
} // namespace iw::game
