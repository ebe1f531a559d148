#pragma once
#include "engine/ui/NamedEnum.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

#include <string>

namespace iw::ui {

// A label. `fontSize` is in canvas units, so text keeps its size relative to the HUD on every
// screen. Wraps at spaces to the rect's width (a word longer than the rect breaks between
// letters); lines that do not fit the rect's height still draw. An outline keeps labels
// readable over the city.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    std::string text;
    FontStyle fontStyle = FontStyle::Regular;
    float fontSize = 32.0f;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.0f;
    float outlineWidth = 0.0f; // canvas units; 0 draws none
    Color outlineColor = Color::black();

    void setText(std::string t) { text = std::move(t); }
    // The layout for the current rect (cached until text, size or rect change).
    const TextLayout& layout() const;

    void buildMesh(UiMesh& mesh) const override;

private:
    struct Key {
        std::string text;
        FontStyle style;
        Rect box;
        TextStyle ts;
        bool operator==(const Key& o) const {
            return text == o.text && style == o.style && box == o.box && ts.pixelSize == o.ts.pixelSize &&
                   ts.alignment == o.ts.alignment && ts.wrap == o.ts.wrap && ts.lineSpacing == o.ts.lineSpacing;
        }
    };
    mutable Key cachedKey_;
    mutable TextLayout cached_;
    mutable bool hasCache_ = false;
    mutable Font* cachedFont_ = nullptr;
};

} // namespace iw::ui

namespace iw {
template <>
struct FieldTraits<ui::TextAnchor> {
    static constexpr const char* name = "alignment";
    static void read(ui::TextAnchor& v, const json& j, FieldContext*);
    static json write(const ui::TextAnchor& v);
};
template <>
struct FieldTraits<ui::FontStyle> {
    static constexpr const char* name = "fontStyle";
    static void read(ui::FontStyle& v, const json& j, FieldContext*);
    static json write(const ui::FontStyle& v);
};
} // namespace iw
