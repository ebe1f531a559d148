#pragma once
#include "engine/ui/Graphic.h"
#include "engine/ui/NamedEnum.h"

#include <memory>
#include <vector>

namespace iw {
class Texture;
}

namespace iw::ui {

enum class FillMethod { None = 0, Horizontal = 1, Vertical = 2, Radial = 3 };

// A coloured, optionally textured rect: panels with rounded corners and a border, bars and
// cool-down overlays drawn with a partial fill.
//   fillOrigin: horizontal 0 left, 1 right; vertical 0 bottom, 1 top;
//               radial 0 bottom, 1 right, 2 top, 3 left (where the sweep begins).
class Image : public Graphic {
public:
    std::shared_ptr<Texture> sprite; // none: a solid colour
    float cornerRadius = 0.0f;       // canvas units; half the short side or more makes a pill
    float borderWidth = 0.0f;        // canvas units, drawn inside the rect
    Color borderColor = Color::clear();
    FillMethod fillMethod = FillMethod::None;
    int fillOrigin = 0;
    bool fillClockwise = true;

    // Clamped to 0..1 when set (and when read, for numbers a scene file gave), so repeated
    // additions end exactly at a full bar.
    float fillAmount() const { return fillAmount_ < 0.0f ? 0.0f : fillAmount_ > 1.0f ? 1.0f : fillAmount_; }
    void setFillAmount(float amount);

    void buildMesh(UiMesh& mesh) const override;
    // The polygon the fill leaves of `r` (empty when nothing shows).
    std::vector<glm::vec2> fillPolygon(const Rect& r) const;

private:
    friend struct ImageRegistration;
    float fillAmount_ = 1.0f;
};

} // namespace iw::ui

namespace iw {
template <>
struct FieldTraits<ui::FillMethod> {
    static constexpr const char* name = "fillMethod";
    static void read(ui::FillMethod& v, const json& j, FieldContext*);
    static json write(const ui::FillMethod& v);
};
} // namespace iw
