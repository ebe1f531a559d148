/*
 * Draws house adverts, a toast and an exit question as UI objects in the current scene and
 * journals the game's requests. Requests change plain state, such as card_, banner_ and toast_,
 * and then call sync(), which builds missing views and copies the state into them. pollInput() and
 * lateFrame() repeat sync(), so countdown and fades move on. While a card or the exit question is
 * up, updateTimeHold() keeps the time scale at zero, which is why the timers read unscaled time.
 * The state outlives a scene: sceneWillUnload() drops views and sceneLoaded() draws them again.
 */
#include "kits/ads/DemoAdService.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

#include <cmath>
#include <iterator>

namespace iw::kits {

namespace {

using ui::FontStyle;
using ui::TextAnchor;

constexpr Color kCardColor{0.07f, 0.08f, 0.11f, 0.97f};
constexpr Color kDim{0.0f, 0.0f, 0.0f, 0.72f};
constexpr Color kInk{0.06f, 0.06f, 0.08f, 1.0f};
constexpr Color kWhite{0.94f, 0.95f, 0.97f, 1.0f};
constexpr Color kGrey{0.70f, 0.72f, 0.78f, 1.0f};

// With equal anchors `size` is the size itself; with anchors apart it is added to the stretched
// span. fill(24) therefore asks for -48 on both axes, which leaves 24 units free on each side.
struct Place {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, size{0.0f}, pos{0.0f}, pivot{0.5f};
};

// Stretches over the parent, `inset` canvas units in from each side.
Place fill(float inset = 0.0f) { return {{0, 0}, {1, 1}, {-2 * inset, -2 * inset}, {0, 0}, {0.5f, 0.5f}}; }
// A region given as fractions of the parent.
Place region(glm::vec2 min, glm::vec2 max) { return {min, max, {0, 0}, {0, 0}, {0.5f, 0.5f}}; }
// A fixed size, placed by its pivot at `pos` from the anchor point.
Place at(glm::vec2 anchor, glm::vec2 pivot, glm::vec2 pos, glm::vec2 size) { return {anchor, anchor, size, pos, pivot}; }

GameObject* node(Scene& s, const std::string& name, GameObject* parent, const Place& p) {
    GameObject* o = s.createObject(name, parent);
    auto* rt = o->addComponent<ui::RectTransform>();
    rt->anchorMin = p.anchorMin;
    rt->anchorMax = p.anchorMax;
    rt->sizeDelta = p.size;
    rt->anchoredPosition = p.pos;
    rt->pivot = p.pivot;
    return o;
}

// Returns the image so that callers can keep it and recolour it later, as showPromo() does with
// frames and buttons.
ui::Image* panel(GameObject* o, Color c, float radius, float border = 0.0f, Color borderColor = Color::clear()) {
    auto* img = o->addComponent<ui::Image>();
    img->color = c;
    img->cornerRadius = radius;
    img->borderWidth = border;
    img->borderColor = borderColor;
    return img;
}

ui::Text* label(Scene& s, GameObject* parent, const char* name, const std::string& text, float size, FontStyle style,
                TextAnchor align, Color c, const Place& p) {
    auto* t = node(s, name, parent, p)->addComponent<ui::Text>();
    t->text = text;
    t->fontSize = size;
    t->fontStyle = style;
    t->alignment = align;
    t->color = c;
    return t;
}

// The close mark, painted once: two diagonal strokes with soft edges, white so the image's
// colour tints it. A letter "X" would change with the font; the game's icons are images.
std::shared_ptr<Texture> closeCross() {
    // The lambda runs on the first call only; later close buttons share the same texture.
    static std::shared_ptr<Texture> tex = [] {
        constexpr int kSize = 64;
        constexpr float kHalfStroke = 4.0f, kInset = 19.0f;
        // Every byte starts at 255, so the loop has only the alpha byte of each pixel to write.
        std::vector<uint8_t> rgba(kSize * kSize * 4, 255);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                // Distances are taken from the pixel's centre, which keeps the cross symmetrical.
                glm::vec2 p{x + 0.5f, y + 0.5f};
                float d = 1e9f;
                for (glm::vec2 dir : {glm::vec2(1, 1), glm::vec2(1, -1)}) {
                    // The half length is 32 - 19 = 13 on each axis, so the first stroke runs from
                    // (19, 19) to (45, 45) and the second from (19, 45) to (45, 19).
                    glm::vec2 a = glm::vec2(kSize * 0.5f) - dir * (kSize * 0.5f - kInset);
                    glm::vec2 b = glm::vec2(kSize * 0.5f) + dir * (kSize * 0.5f - kInset);
                    // The nearest point's place along the stroke, 0 to 1. The clamp stops it at
                    // the ends, which gives them round caps.
                    float t = glm::clamp(glm::dot(p - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
                    d = std::min(d, glm::length(p - (a + t * (b - a))));
                }
                // Opaque up to 3.5 pixels from the stroke's middle line, clear from 4.5 on, with a
                // ramp between: a distance of 4 gives 127.
                rgba[(y * kSize + x) * 4 + 3] = static_cast<uint8_t>(255.0f * glm::clamp(kHalfStroke + 0.5f - d, 0.0f, 1.0f));
            }
        auto t = std::make_shared<Texture>(kSize, kSize, std::move(rgba));
        t->name = "ads_close_cross";
        t->repeat = false;
        return t;
    }();
    return tex;
}

// The result serves as anchor and pivot alike, so y = 1 puts the banner's top edge on the top edge
// of the area. Position 6 has no case of its own and takes the centre from the default.
glm::vec2 bannerAnchor(int position) {
    switch (position) {
    case 0: return {0.5f, 1.0f};
    case 1: return {0.5f, 0.0f};
    case 2: return {0.0f, 1.0f};
    case 3: return {1.0f, 1.0f};
    case 4: return {0.0f, 0.0f};
    case 5: return {1.0f, 0.0f};
    default: return {0.5f, 0.5f};
    }
}

const char* cardName(DemoAdService::Card c) {
    return c == DemoAdService::Card::Interstitial ? "interstitial" : c == DemoAdService::Card::Rewarded ? "rewarded" : "none";
}

// The house promotions, shown in turn (never at random: a seeded run stays the same).
const DemoAdService::Promo kPromos[] = {
    {"IRONWING", "Fly, ride and fight across the city.", {1.00f, 0.55f, 0.12f, 1.0f}},
    {"TWO MORE ROBOTS", "Earn coins and unlock them both.", {0.25f, 0.62f, 1.00f, 1.0f}},
    {"TAKE THE JET", "Fly the jet high above the towers.", {0.30f, 0.85f, 0.45f, 1.0f}},
    {"DAILY REWARD", "Come back every day for free coins.", {1.00f, 0.80f, 0.20f, 1.0f}},
    {"SPY PIGEON", "Photograph the bank from the sky.", {0.75f, 0.45f, 1.00f, 1.0f}},
};
constexpr int kPromoCount = static_cast<int>(std::size(kPromos));

} // namespace

DemoAdService::DemoAdService() = default;

// Undoes what the service left outside itself: the held time scale, the reserved banner strip, the
// button listeners and the scene objects.
DemoAdService::~DemoAdService() {
    // Only a scale that is still zero is put back; a different value was set by someone else and
    // stays.
    if (holding_ && Time::timeScale() == 0.0f) Time::setTimeScale(resumeScale_);
    if (banner_.shown)
        if (ui::UiSystem* u = ui::UiSystem::instance()) u->reserveAdvertBanner(ui::UiSystem::BannerEdge::None);
    // Views may outlive the service in a scene: their buttons must not call back into it.
    if (!sceneUsable()) return;
    for (CardView* v : {&bannerView_, &interstitialView_, &rewardedView_, &exitView_, &nativeView_})
        if (GameObject* o = v->root.get())
            for (ui::Button* b : o->getComponentsInChildren<ui::Button>(true)) b->onClick.removeListener(this);
    // The native panel hangs under the game's anchor and not under the overlay, so it needs a
    // destroy of its own.
    if (GameObject* o = nativeView_.root.get()) o->scene().destroy(o);
    if (GameObject* o = overlay_.get()) o->scene().destroy(o);
}

// Counts on for as long as the service lives and wraps by remainder: with five promotions a
// counter of 7 gives index 2, and the next call gives 3.
int DemoAdService::nextPromo() { return promoCounter_++ % kPromoCount; }

void DemoAdService::initialize(bool withConsent) {
    journalCall("initialize", {{"consent", withConsent}});
    // Both fields are set before the event is raised, so a listener that looks at the service
    // finds it ready.
    initialized = true;
    consent = withConsent;
    log::info("demo adverts ready ({})", withConsent ? "with consent" : "without consent");
    InitializationSucceeded.raise();
}

void DemoAdService::showInterstitial(int placement) {
    // Journalled before the check below, so a request that is then skipped still leaves its entry.
    journalCall("showInterstitial", {{"placement", placement}});
    if (card_.kind != Card::None) {
        log::info("demo adverts: interstitial {} skipped, a full-screen advert is showing", placement);
        return;
    }
    // The start time is unscaled because the next line stops scaled time. The last field says that
    // no reward has been given yet.
    card_ = {Card::Interstitial, placement, nextPromo(), Time::unscaledTime(), false};
    updateTimeHold();
    sync();
}

void DemoAdService::showBanner(int position) {
    journalCall("showBanner", {{"position", position}});
    if (position < 0 || position > 6) {
        log::warn("demo adverts: no banner position {} (0 top, 1 bottom, 2..5 corners, 6 centre)", position);
        return;
    }
    // A promotion is taken only when the banner goes from hidden to shown. Asking again while it
    // is up moves it and keeps the same promotion.
    if (!banner_.shown) banner_.promo = nextPromo();
    banner_.shown = true;
    banner_.position = position;
    sync();
}

void DemoAdService::hideBanner() {
    journalCall("hideBanner");
    banner_.shown = false;
    sync();
}

bool DemoAdService::isRewardedVideoAvailable(int placement) {
    journalCall("isRewardedVideoAvailable", {{"placement", placement}, {"available", rewardedAvailable}});
    return rewardedAvailable;
}

void DemoAdService::showRewardedVideo(int placement) {
    journalCall("showRewardedVideo", {{"placement", placement}});
    // The answer comes from the rewardedAvailable field alone, the same one
    // isRewardedVideoAvailable() reports, so the two cannot disagree.
    if (!rewardedAvailable) {
        log::info("demo adverts: no rewarded video is loaded");
        return;
    }
    if (card_.kind != Card::None) {
        log::info("demo adverts: rewarded video skipped, a full-screen advert is showing");
        return;
    }
    card_ = {Card::Rewarded, placement, nextPromo(), Time::unscaledTime(), false};
    updateTimeHold();
    sync();
}

// There is nothing to fetch: the request is journalled and rewardedAvailable stays as it is.
void DemoAdService::loadRewardedVideo(int placement) { journalCall("loadRewardedVideo", {{"placement", placement}}); }

void DemoAdService::showNativeAd(GameObject* anchor) {
    journalCall("showNativeAd", {{"anchor", anchor ? anchor->path() : std::string()}});
    if (!anchor) {
        log::warn("demo adverts: showNativeAd without an anchor");
        return;
    }
    if (!anchor->getComponent<ui::RectTransform>()) {
        log::warn("demo adverts: the native advert anchor {} has no RectTransform", anchor->path());
        return;
    }
    // Repeating the call for the anchor in use keeps the promotion and the panel. A new anchor
    // takes the next promotion, and syncNative() then builds a panel there.
    if (nativeAnchor_.get() != anchor) nativePromo_ = nextPromo();
    nativeAnchor_ = anchor;
    sync();
}

void DemoAdService::hideNativeAd() {
    journalCall("hideNativeAd");
    // With the anchor cleared, sync() removes the panel if the scene is usable.
    nativeAnchor_ = nullptr;
    sync();
}

void DemoAdService::showToast(const std::string& text) {
    journalCall("showToast", {{"text", text}});
    // A new toast replaces the one on screen and starts its time afresh; there is no queue.
    toast_ = {true, text, Time::unscaledTime()};
    sync();
}

void DemoAdService::showExitDialog() {
    journalCall("showExitDialog");
    // Independent of card_: the question may open over an advert, and time is then held until both
    // are gone.
    exitShown_ = true;
    updateTimeHold();
    sync();
}

// Zero when no rewarded card is open and also once the reward is given, so the progress bar reads
// as full in that last state.
double DemoAdService::rewardedSecondsLeft() const {
    if (card_.kind != Card::Rewarded || card_.rewarded) return 0.0;
    return std::max(0.0, card_.startedAt + kRewardedSeconds - Time::unscaledTime());
}

void DemoAdService::closeCard() {
    if (card_.kind == Card::None) return;
    // Collected before the kind is reset below, since the card's name is derived from it.
    nlohmann::json detail = {{"card", cardName(card_.kind)}, {"placement", card_.placement}};
    if (card_.kind == Card::Rewarded) {
        detail["rewarded"] = card_.rewarded;
        if (!card_.rewarded) log::info("demo adverts: rewarded video closed early, no reward");
    }
    journalEvent("closed", std::move(detail));
    card_.kind = Card::None;
    // Lets time run again, unless the exit question is still open.
    updateTimeHold();
    sync();
}

// Gives the reward of the open card once: true for the call that gave it, false with no rewarded
// card or after the reward. The card stays up until closeCard().
bool DemoAdService::completeRewardedVideo() {
    if (card_.kind != Card::Rewarded || card_.rewarded) return false;
    // Set before the event is raised, so a listener that ends up here again is turned away and the
    // reward is not given twice.
    card_.rewarded = true;
    journalEvent("rewardedVideoCompleted", {{"placement", card_.placement}});
    RewardedVideoCompleted.raise();
    sync();
    return true;
}

void DemoAdService::answerExit(bool yes) {
    if (!exitShown_) return;
    // Cleared first, so a second tap on either button finds no open question and does nothing.
    exitShown_ = false;
    journalEvent(yes ? "exitConfirmed" : "exitCancelled");
    // Time is released before quitting as well, so the game does not shut down with its scale held
    // at zero by this service.
    updateTimeHold();
    sync();
    if (!yes) return;
    // A quitApp callback takes the place of the engine's own quit request; the two are not both
    // run.
    if (quitApp) quitApp();
    else if (Engine* e = Engine::instance()) e->requestQuit();
}

void DemoAdService::clicked(const char* what) {
    // The tap is recorded whether or not a page can be opened; the result of opening it is not
    // used.
    journalEvent("clicked", {{"card", what}});
    openMoreAppsPage();
}

// Takes or releases the hold to match the state, so it may be called at any time and more than
// once. Say the game runs at 0.5 when a card opens: 0.5 is remembered and the scale becomes 0. If
// the game then sets 1, the next call remembers 1 and holds again, and closing the card brings
// back 1.
void DemoAdService::updateTimeHold() {
    bool want = card_.kind != Card::None || exitShown_;
    if (want) {
        if (!holding_) {
            holding_ = true;
            resumeScale_ = Time::timeScale();
        } else if (Time::timeScale() != 0.0f) {
            resumeScale_ = Time::timeScale(); // the game changed its mind meanwhile
        }
        Time::setTimeScale(0.0f);
    } else if (holding_) {
        holding_ = false;
        // A scale that is no longer zero was chosen by the game after the last hold, so it wins
        // over the remembered one.
        if (Time::timeScale() == 0.0f) Time::setTimeScale(resumeScale_);
    }
}

void DemoAdService::pollInput() {
    // The small allowance counts a frame that lands a rounding error short of the due time as
    // having reached it.
    double now = Time::unscaledTime() + 1e-9;
    if (card_.kind == Card::Rewarded && !card_.rewarded && now >= card_.startedAt + kRewardedSeconds) completeRewardedVideo();
    // A toast ends after its full showing and its fade together, by which time its alpha has come
    // down to 0.
    if (toast_.shown && now >= toast_.startedAt + kToastSeconds + kToastFadeSeconds) toast_.shown = false;
    sync();
}

void DemoAdService::lateFrame() {
    // After the game's updates and routines, so a time scale it set this frame is held at once.
    if (holding_) updateTimeHold();
    // Runs even with no hold, so changes made during the frame's updates are on screen in that
    // frame.
    sync();
}

void DemoAdService::sceneWillUnload(Scene&) {
    // The views go with the scene; a scene being torn down must not get new objects.
    unloading_ = true;
    // With the reference gone, the next sync() that wants an overlay builds one in the new scene.
    overlay_ = nullptr;
    nativeView_ = {};
}

void DemoAdService::sceneLoaded(Scene&) {
    // Requests made during the unload changed the state but drew nothing. The sync() below catches
    // up, and a banner that was up before is shown again.
    unloading_ = false;
    sync();
}

// Guards every creation and removal of views: there must be a current scene that is neither being
// unloaded nor waiting with its activation suspended.
bool DemoAdService::sceneUsable() const {
    Scene* s = Scene::current();
    return !unloading_ && s && !s->activationSuspended();
}

// Parts that a view lacks are skipped. In the rewarded view `cta` is the progress bar, so the
// accent colours the bar there.
void DemoAdService::showPromo(CardView& v, const Promo& p) const {
    if (ui::Text* t = v.title.get()) t->text = p.title;
    if (ui::Text* t = v.line.get()) t->text = p.line;
    if (ui::Image* f = v.frame.get()) f->borderColor = p.accent;
    if (ui::Image* c = v.cta.get()) c->color = p.accent;
    if (ui::Text* t = v.title.get()) t->color = p.accent;
}

// Brings the views in line with the state. It is safe to repeat: views are built only when
// missing, and the rest is setting values again. In an unusable scene it leaves everything, and
// the state waits for a later call.
void DemoAdService::sync() {
    if (!sceneUsable()) return;
    Scene& scene = *Scene::current();
    // The native advert is left out because it is drawn under its own anchor and needs no overlay.
    bool wanted = banner_.shown || card_.kind != Card::None || toast_.shown || exitShown_;
    GameObject* root = overlay_.get();
    // An overlay left in another scene counts as missing, so a new one is built in the current
    // scene if something is to be shown.
    if (root && &root->scene() != &scene) root = nullptr;
    if (!root && wanted) {
        buildOverlay(scene);
        root = overlay_.get();
    }
    const Promo* all = kPromos;
    // Once built, the overlay stays even when nothing is wanted, and this block is then what hides
    // its views.
    if (root) {
        if (GameObject* b = bannerView_.root.get()) {
            b->setActive(banner_.shown);
            if (banner_.shown) {
                auto* rt = b->getComponent<ui::RectTransform>();
                glm::vec2 a = bannerAnchor(banner_.position);
                // Position 3 gives (1, 1) for all three, which pins the banner's top-right corner
                // to the area's top-right corner.
                rt->anchorMin = rt->anchorMax = rt->pivot = a;
                // Flush with the safe area's edge, as network banners sit, in the strip the
                // game's canvases keep free for it.
                rt->anchoredPosition = {0.0f, 0.0f};
                if (ui::UiSystem* u = ui::UiSystem::instance()) {
                    auto* canvas = root->getComponent<ui::Canvas>();
                    float unit = canvas->scaleFactorFor(u->screenSize(), u->pixelsPerPoint());
                    // The banner's size comes in screen pixels and the rect wants canvas units:
                    // 100 pixels at a unit of 0.5 become 200. The lower limit keeps a zero unit
                    // from dividing.
                    rt->sizeDelta = u->bannerPixels() / std::max(unit, 1e-3f);
                }
                showPromo(bannerView_, all[banner_.promo]);
            }
        }
        if (GameObject* c = interstitialView_.root.get()) {
            c->setActive(card_.kind == Card::Interstitial);
            if (card_.kind == Card::Interstitial) showPromo(interstitialView_, all[card_.promo]);
        }
        if (GameObject* c = rewardedView_.root.get()) {
            c->setActive(card_.kind == Card::Rewarded);
            if (card_.kind == Card::Rewarded) {
                showPromo(rewardedView_, all[card_.promo]);
                double left = rewardedSecondsLeft();
                // Whole seconds are rounded up, so 2.3 left reads as 3 and the text does not show
                // 0 while time remains. Taking off 1e-9 keeps an exact 3 with a rounding error
                // from reading as 4.
                if (ui::Text* t = rewardedView_.countdown.get())
                    t->text = card_.rewarded ? "Reward earned! Close to continue."
                                             : "Reward in " + std::to_string(static_cast<int>(std::ceil(left - 1e-9))) +
                                                   " s  -  closing now gives no reward";
                // Fills as time passes: with a quarter of the time left the bar stands at 0.75.
                if (ui::Image* bar = rewardedView_.progress.get())
                    bar->setFillAmount(static_cast<float>(1.0 - left / kRewardedSeconds));
            }
        }
        if (GameObject* e = exitView_.root.get()) e->setActive(exitShown_);
        if (GameObject* t = toastView_.get()) {
            t->setActive(toast_.shown);
            if (toast_.shown) {
                // Negative or zero while the toast is fully visible, then the seconds spent
                // fading. Halfway through the fade the alpha is 0.5.
                double past = Time::unscaledTime() - toast_.startedAt - kToastSeconds;
                float alpha = past <= 0 ? 1.0f : static_cast<float>(std::max(0.0, 1.0 - past / kToastFadeSeconds));
                if (ui::Text* text = toastText_.get()) {
                    text->text = toast_.text;
                    text->opacity = alpha;
                }
                if (ui::Image* back = toastBack_.get()) back->opacity = alpha;
            }
        }
    }
    // Outside the overlay block, since a native advert may be wanted when there is no overlay at
    // all.
    syncNative();
    reserveStrip();
}

void DemoAdService::reserveStrip() {
    ui::UiSystem* u = ui::UiSystem::instance();
    if (!u) return;
    using Edge = ui::UiSystem::BannerEdge;
    Edge edge = Edge::None;
    // Anchors with y = 1 take the top strip and those with y = 0 the bottom one, so position 2
    // reserves the top and 5 the bottom. A centred banner touches no edge and reserves nothing.
    if (banner_.shown && banner_.position != 6) edge = bannerAnchor(banner_.position).y > 0.5f ? Edge::Top : Edge::Bottom;
    // Sent on each sync, None included, which is how hiding the banner gives the strip back.
    u->reserveAdvertBanner(edge);
}

// Builds all overlay views at once, each switched off; sync() turns on what the state asks for and
// fills in the promotion. The button callbacks capture `this`, so the destructor has to unhook
// them before the service goes.
void DemoAdService::buildOverlay(Scene& s) {
    GameObject* root = s.createObject(kOverlayName);
    auto* canvas = root->addComponent<ui::Canvas>();
    canvas->sortOrder = kSortOrder;
    canvas->referenceResolution = {1920.0f, 1080.0f};
    canvas->matchWidthOrHeight = 0.5f;
    canvas->scaleWithSmallerSide = true;
    canvas->avoidAdverts = false; // the adverts are what the strip is kept for
    overlay_ = root;

    auto hookButton = [this](GameObject* o, Color c, float radius, std::function<void()> onClick) {
        ui::Image* img = panel(o, c, radius);
        auto* b = o->addComponent<ui::Button>();
        // Registered with `this` as the owner, which is the key the destructor passes to
        // removeListener().
        b->onClick.addListener(this, [fn = std::move(onClick)](const json&) { fn(); });
        return img;
    };
    // The inset is measured from the parent's top-left corner; y is negated because it grows
    // upwards. A badge of size 30 gets a box 42 high.
    auto badge = [&](GameObject* parent, float size, glm::vec2 inset) {
        label(s, parent, "Badge", "AD", size, FontStyle::Bold, TextAnchor::UpperLeft, kGrey,
              at({0, 1}, {0, 1}, {inset.x, -inset.y}, {120, size * 1.4f}));
    };

    // Banner: a network's standard banner for the screen, sized in sync(); its contents are
    // laid out in fractions of it, text at a readable size.
    {
        CardView& v = bannerView_;
        // The size given here lasts until sync() replaces it with the one the UI system reports.
        GameObject* b = node(s, "Banner", root, at({0.5f, 1}, {0.5f, 1}, {0, 0}, {960, 150}));
        v.root = b;
        v.frame = panel(b, kCardColor, 12, 3);
        badge(b, 30, {12, 6});
        v.title = label(s, b, "Title", "", 42, FontStyle::Bold, TextAnchor::MiddleLeft, kWhite, region({0.1f, 0.5f}, {0.74f, 0.95f}));
        v.line = label(s, b, "Line", "", 30, FontStyle::Regular, TextAnchor::MiddleLeft, kWhite, region({0.03f, 0.05f}, {0.74f, 0.5f}));
        GameObject* cta = node(s, "Cta", b, region({0.77f, 0.18f}, {0.97f, 0.82f}));
        // White is only a start; showPromo() puts the promotion's accent over it.
        v.cta = hookButton(cta, Color::white(), 12, [this] { clicked("banner"); });
        label(s, cta, "Label", "OPEN", 34, FontStyle::Bold, TextAnchor::MiddleCenter, kInk, fill());
        b->setActive(false);
    }

    // Full-screen cards: a dimmed backdrop that takes every touch, the card, and a close
    // button at the card's top-right corner.
    auto fullScreen = [&](CardView& v, const char* name, glm::vec2 size) {
        GameObject* o = node(s, name, root, fill());
        o->getComponent<ui::RectTransform>()->bleed = true; // dims the notch strips as well
        panel(o, kDim, 0);
        GameObject* card = node(s, "Card", o, at({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size));
        // The root is the backdrop, so switching it hides the card and the buttons together, while
        // `frame` is the card, whose border takes the accent.
        v.root = o;
        v.frame = panel(card, kCardColor, 28, 5);
        return card;
    };
    auto closeButton = [&](GameObject* o, glm::vec2 cardSize) {
        // For a card of 1120 x 660 this is (542, 312) from the centre. With its pivot at (1, 1)
        // the button's top-right corner lies there, 18 units inside the card's corner.
        GameObject* close = node(s, "Close", o, at({0.5f, 0.5f}, {1, 1}, cardSize * 0.5f - glm::vec2(18), {88, 88}));
        // A radius of 44 on an 88-unit square makes it a circle.
        hookButton(close, {1, 1, 1, 0.16f}, 44, [this] { closeCard(); });
        ui::Image* cross = panel(node(s, "Cross", close, fill()), kWhite, 0);
        cross->sprite = closeCross();
        cross->raycastTarget = false; // the tap belongs to the button under it
    };

    {
        CardView& v = interstitialView_;
        glm::vec2 size{1120, 660};
        GameObject* card = fullScreen(v, "Interstitial", size);
        badge(card, 30, {34, 26});
        v.title = label(s, card, "Title", "", 84, FontStyle::Bold, TextAnchor::MiddleCenter, kWhite, region({0.05f, 0.58f}, {0.95f, 0.86f}));
        v.line = label(s, card, "Line", "", 42, FontStyle::Regular, TextAnchor::MiddleCenter, kWhite, region({0.08f, 0.32f}, {0.92f, 0.58f}));
        GameObject* cta = node(s, "Cta", card, at({0.5f, 0}, {0.5f, 0}, {0, 56}, {460, 104}));
        v.cta = hookButton(cta, Color::white(), 52, [this] { clicked("interstitial"); });
        label(s, cta, "Label", "LEARN MORE", 40, FontStyle::Bold, TextAnchor::MiddleCenter, kInk, fill());
        closeButton(v.root.get(), size);
        v.root->setActive(false);
    }

    {
        CardView& v = rewardedView_;
        glm::vec2 size{1120, 660};
        GameObject* card = fullScreen(v, "Rewarded", size);
        badge(card, 30, {34, 26});
        v.title = label(s, card, "Title", "", 84, FontStyle::Bold, TextAnchor::MiddleCenter, kWhite, region({0.05f, 0.6f}, {0.95f, 0.86f}));
        v.line = label(s, card, "Line", "", 42, FontStyle::Regular, TextAnchor::MiddleCenter, kWhite, region({0.08f, 0.4f}, {0.92f, 0.6f}));
        GameObject* track = node(s, "Progress", card, at({0.5f, 0}, {0.5f, 0}, {0, 170}, {880, 22}));
        panel(track, {1, 1, 1, 0.14f}, 11);
        GameObject* bar = node(s, "Fill", track, fill());
        v.progress = panel(bar, Color::white(), 11);
        v.progress->fillMethod = ui::FillMethod::Horizontal;
        // Starts empty; sync() sets the amount from the time left while the card is open.
        v.progress->setFillAmount(0.0f);
        v.cta = v.progress.get(); // the bar takes the promotion's colour
        v.countdown = label(s, card, "Countdown", "", 36, FontStyle::Bold, TextAnchor::MiddleCenter, kWhite,
                            at({0.5f, 0}, {0.5f, 0}, {0, 60}, {1040, 80}));
        closeButton(v.root.get(), size);
        v.root->setActive(false);
    }

    {
        // The exit dialog is the game's own question, so it wears the game's dialog style: a
        // navy panel with an orange rim, the display face for the question, pill buttons.
        CardView& v = exitView_;
        glm::vec2 size{940, 520};
        GameObject* card = fullScreen(v, "ExitDialog", size);
        // These colours stay, because the exit view is not passed to showPromo(). It has no close
        // button either: YES and NO are the ways it offers out of the question.
        v.frame->color = {0.07f, 0.12f, 0.22f, 0.98f};
        v.frame->borderColor = kPromos[0].accent;
        label(s, card, "Question", "Do you want to exit?", 84, FontStyle::Display, TextAnchor::MiddleCenter,
              kPromos[0].accent, region({0.05f, 0.6f}, {0.95f, 0.9f}));
        label(s, card, "Line", "Your progress is saved. See you soon!", 36, FontStyle::Regular, TextAnchor::MiddleCenter,
              kWhite, region({0.05f, 0.42f}, {0.95f, 0.6f}));
        // Placed from the screen's centre under the backdrop. YES spans x from -370 to -30 and NO
        // from 30 to 370, which leaves 60 units between them.
        GameObject* yes = node(s, "Yes", v.root.get(), at({0.5f, 0.5f}, {0.5f, 0.5f}, {-200, -140}, {340, 110}));
        ui::Image* yesImg = hookButton(yes, {0.24f, 0.32f, 0.45f, 1.0f}, 55, [this] { answerExit(true); });
        yesImg->borderWidth = 4;
        yesImg->borderColor = {1, 1, 1, 0.6f};
        label(s, yes, "Label", "YES", 44, FontStyle::Bold, TextAnchor::MiddleCenter, kWhite, fill());
        GameObject* no = node(s, "No", v.root.get(), at({0.5f, 0.5f}, {0.5f, 0.5f}, {200, -140}, {340, 110}));
        ui::Image* noImg = hookButton(no, kPromos[0].accent, 55, [this] { answerExit(false); });
        noImg->borderWidth = 4;
        noImg->borderColor = {1, 1, 1, 0.6f};
        label(s, no, "Label", "NO, STAY", 44, FontStyle::Bold, TextAnchor::MiddleCenter, kWhite, fill());
        v.root->setActive(false);
    }

    {
        GameObject* t = node(s, "Toast", root, at({0.5f, 0}, {0.5f, 0}, {0, 130}, {1100, 92})); // above a bottom banner
        toastBack_ = panel(t, {0.12f, 0.12f, 0.14f, 0.92f}, 46);
        toastBack_->raycastTarget = false; // a toast never blocks the game under it
        toastText_ = label(s, t, "Text", "", 34, FontStyle::Regular, TextAnchor::MiddleCenter, kWhite, fill(24));
        toastView_ = t;
        t->setActive(false);
    }
}

// Keeps at most one native panel, under the current anchor. A panel whose anchor was cleared, lost
// or changed is removed first, and then one is built if an anchor is set and has none.
void DemoAdService::syncNative() {
    GameObject* anchor = nativeAnchor_.get();
    GameObject* view = nativeView_.root.get();
    if (view && (!anchor || builtFor_.get() != anchor)) {
        // Renamed, so a new panel made in the same frame is the one found by path.
        view->setName(std::string(kNativeName) + " (closed)");
        view->setActive(false);
        view->scene().destroy(view);
        // Forgotten at once, so a later sync does not take the closed panel for the live one.
        nativeView_ = {};
        view = nullptr;
    }
    if (!anchor || view) return;
    // The panel is made in the anchor's own scene and fills the anchor, so it moves and hides with
    // the game's screen.
    Scene& s = anchor->scene();
    CardView& v = nativeView_;
    GameObject* o = node(s, kNativeName, anchor, fill());
    v.root = o;
    builtFor_ = anchor;
    v.frame = panel(o, kCardColor, 16, 3);
    label(s, o, "Badge", "AD", 30, FontStyle::Bold, TextAnchor::UpperLeft, kGrey, at({0, 1}, {0, 1}, {14, -8}, {100, 42}));
    v.title = label(s, o, "Title", "", 44, FontStyle::Bold, TextAnchor::MiddleCenter, kWhite, region({0.05f, 0.56f}, {0.95f, 0.92f}));
    v.line = label(s, o, "Line", "", 30, FontStyle::Regular, TextAnchor::MiddleCenter, kWhite, region({0.05f, 0.32f}, {0.95f, 0.56f}));
    GameObject* cta = node(s, "Cta", o, region({0.28f, 0.06f}, {0.72f, 0.28f}));
    v.cta = panel(cta, Color::white(), 14);
    // Same owner key as the overlay's buttons, so the destructor's loop reaches this one too.
    cta->addComponent<ui::Button>()->onClick.addListener(this, [this](const json&) { clicked("native"); });
    label(s, cta, "Label", "LEARN MORE", 30, FontStyle::Bold, TextAnchor::MiddleCenter, kInk, fill());
    // Filled in once at building time, because later syncs return early while the panel stands.
    showPromo(v, kPromos[nativePromo_]);
}

} // namespace iw::kits
