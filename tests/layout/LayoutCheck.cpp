// Reads state dumps and checks the screen a player saw in each: every control and label the
// player can reach lies inside the safe area, no two controls overlap, nothing of the game sits
// under an advert, and every label is at least a readable size. Exit code 1 lists the faults.
//
//   layout_check DUMP.json [DUMP.json...]
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

constexpr float kReadablePoints = 10.0f;
constexpr float kSlack = 1.0f; // pixels of rounding allowed at edges and between neighbours

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    float right() const { return x + w; }
    float bottom() const { return y + h; }
    bool containsPoint(float px, float py) const { return px >= x && px < right() && py >= y && py < bottom(); }
    // Overlap deeper than the slack along both axes.
    bool overlaps(const Box& o) const {
        return std::min(right(), o.right()) - std::max(x, o.x) > kSlack &&
               std::min(bottom(), o.bottom()) - std::max(y, o.y) > kSlack;
    }
    bool inside(const Box& o) const {
        return x >= o.x - kSlack && y >= o.y - kSlack && right() <= o.right() + kSlack && bottom() <= o.bottom() + kSlack;
    }
};

std::string str(const Box& b) {
    char s[96];
    std::snprintf(s, sizeof s, "[%.0f %.0f %.0f %.0f]", b.x, b.y, b.w, b.h);
    return s;
}

Box boxOf(const json& a) { return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>(), a[3].get<float>()}; }

struct Element {
    std::string path;
    Box rect;
    int drawOrder = -1;
    bool control = false;
    bool text = false;
    bool touchBlocker = false; // a visible or invisible graphic that takes touches
    bool cover = false;        // an image dense enough to hide what is under it
    bool advert = false;       // a banner or native advert panel (its own root)
    bool inAdvert = false;
    float textPixels = 0;
    bool live = true;
    bool inControl = false; // a control or a part of one
    std::vector<std::string> ancestors;
};

bool isAncestor(const Element& a, const Element& of) {
    return std::find(of.ancestors.begin(), of.ancestors.end(), a.path) != of.ancestors.end();
}

void collect(const json& o, const std::string& parent, std::vector<std::string> ancestors, bool inAdvert,
             std::vector<Element>& out) {
    if (!o.value("active", false)) return;
    std::string path = parent + "/" + o.value("name", std::string());
    bool advertRoot = path == "/DemoAds/Banner" || o.value("name", std::string()) == "DemoNativeAd";
    inAdvert = inAdvert || advertRoot || path.rfind("/DemoAds/", 0) == 0;
    if (o.contains("screenRect")) {
        Element e;
        e.path = path;
        e.rect = boxOf(o["screenRect"]);
        e.drawOrder = o.value("drawOrder", -1);
        e.advert = advertRoot;
        e.inAdvert = inAdvert;
        e.ancestors = ancestors;
        e.textPixels = o.value("textPixels", 0.0f);
        for (const json& c : o.value("components", json::array())) {
            if (!c.value("enabled", true)) continue;
            std::string type = c.value("type", std::string());
            if (type == "Button" || type == "Slider" || type == "Joystick") e.control = true;
            if (type == "Image" && c.value("raycastTarget", false)) e.touchBlocker = true;
            if (type == "Image" && c["color"][3].get<float>() * c.value("opacity", 1.0f) >= 0.35f) e.cover = true;
            if (type == "Text") {
                std::string t = c.value("text", std::string());
                float alpha = c["color"][3].get<float>() * c.value("opacity", 1.0f);
                if (t.find_first_not_of(" \t\n") != std::string::npos && alpha > 0.02f) e.text = true;
            }
        }
        if (e.drawOrder < 0) e.touchBlocker = e.cover = false;
        out.push_back(e);
    }
    ancestors.push_back(path);
    for (const json& c : o.value("children", json::array())) collect(c, path, ancestors, inAdvert, out);
}

int check(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        std::cerr << file << ": cannot read\n";
        return 1;
    }
    json d;
    try {
        d = json::parse(in);
    } catch (const std::exception& e) {
        std::cerr << file << ": " << e.what() << "\n";
        return 1;
    }
    if (!d.contains("safeArea") || !d.contains("screen")) {
        std::cerr << file << ": no safeArea or screen in the dump\n";
        return 1;
    }
    Box safe = boxOf(d["safeArea"]);
    float ppp = d["screen"].value("pixelsPerPoint", 1.0f);
    std::vector<Element> all;
    for (const json& r : d["scene"]["objects"]) collect(r, "", {}, false, all);

    for (Element& e : all) {
        e.inControl = e.control;
        for (const Element& a : all)
            if (a.control && isAncestor(a, e)) e.inControl = true;
    }
    // What a finger on a control's centre reaches: something drawn later that takes touches
    // there (a dialog's backdrop, a card) hides it from the player; another control over it is
    // an overlap, reported below, not a cover. A label is hidden only by
    // something drawn over it that can be seen, not by a clear touch area.
    for (Element& e : all) {
        if (!e.control && !e.text) continue;
        float cx = e.rect.x + e.rect.w * 0.5f, cy = e.rect.y + e.rect.h * 0.5f;
        int order = e.drawOrder;
        if (order < 0) // no graphic of its own: take its last drawn child's order
            for (const Element& c : all)
                if (isAncestor(e, c)) order = std::max(order, c.drawOrder);
        for (const Element& o : all) {
            bool hides = e.control ? o.touchBlocker && !o.inControl : o.cover;
            if (!hides || o.drawOrder <= order || &o == &e) continue;
            if (isAncestor(e, o) || isAncestor(o, e)) continue;
            if (o.rect.containsPoint(cx, cy)) {
                e.live = false;
                break;
            }
        }
    }

    std::vector<std::string> faults;
    std::vector<const Element*> controls, adverts;
    for (const Element& e : all) {
        if (e.advert) adverts.push_back(&e);
        if (!e.live || (!e.control && !e.text)) continue;
        if (e.control) controls.push_back(&e);
        if (!e.rect.inside(safe)) faults.push_back(e.path + " " + str(e.rect) + " is outside the safe area " + str(safe));
        if (e.text && e.textPixels / ppp < kReadablePoints - 0.01f) {
            char s[128];
            std::snprintf(s, sizeof s, " text is %.1f px (%.1f pt), below %.0f pt", e.textPixels, e.textPixels / ppp,
                          kReadablePoints);
            faults.push_back(e.path + s);
        }
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Element &a = *controls[i], &b = *controls[j];
            if (isAncestor(a, b) || isAncestor(b, a)) continue;
            if (a.rect.overlaps(b.rect))
                faults.push_back(a.path + " " + str(a.rect) + " overlaps " + b.path + " " + str(b.rect));
        }
    for (const Element* ad : adverts)
        for (const Element& e : all) {
            if (!e.live || e.inAdvert || (!e.control && !e.text) || isAncestor(e, *ad)) continue;
            if (e.rect.overlaps(ad->rect))
                faults.push_back(e.path + " " + str(e.rect) + " is under the advert " + ad->path + " " + str(ad->rect));
        }
    for (const std::string& f : faults) std::cerr << file << ": " << f << "\n";
    size_t live = 0;
    for (const Element& e : all) live += e.live && (e.control || e.text);
    std::cout << file << ": " << live << " controls and labels, " << faults.size() << " faults\n";
    if (live == 0) {
        std::cerr << file << ": nothing on the screen to check\n";
        return 1;
    }
    return faults.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: layout_check DUMP.json [DUMP.json...]\n";
        return 2;
    }
    int rc = 0;
    for (int i = 1; i < argc; ++i) rc |= check(argv[i]);
    return rc;
}
