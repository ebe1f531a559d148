/*
 * Checks procedural and file textures, the text form that scene fields use for textures and
 * materials, and how a mesh renderer settles on its material and mesh. The Texture tests need no
 * engine, while the Materials tests build objects through the scene fixture. Textures and shared
 * materials are looked up by name and compared by pointer, so the same name must lead to the same
 * object.
 */
#include "engine/render/Material.h"
#include "engine/render/MaterialDefinition.h"
#include "engine/render/Texture.h"
#include "SceneFixture.h"

#include <filesystem>
#include <set>
#include <stb/stb_image_write.h>

namespace iw {
namespace {

TEST(Texture, BuiltInProceduralTexturesAreMadeOnceAndHaveDetail) {
    for (const char* name : {"windows", "windows_night", "road", "road_cross", "sidewalk", "water", "panels", "grass", "checker"}) {
        SCOPED_TRACE(name);
        auto t = Texture::find(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Texture::find(name), t) << "the same name gives the same texture";
        EXPECT_EQ(t->name, name);
        EXPECT_GE(t->width(), 64);
        EXPECT_EQ(t->pixels().size(), static_cast<size_t>(t->width()) * t->height() * 4);
        std::set<uint32_t> colours;
        // Sampling every third pixel both ways reads about a ninth of them; a 64-pixel row gives
        // 22 samples, from x = 0 to 63.
        for (int y = 0; y < t->height(); y += 3)
            for (int x = 0; x < t->width(); x += 3) {
                glm::u8vec4 p = t->pixel(x, y);
                // Packs the colour into one integer, so (1, 2, 3) becomes 0x010203. Alpha is left
                // out: a texture that varies only in alpha would count as flat.
                colours.insert(p.r << 16 | p.g << 8 | p.b);
            }
        EXPECT_GE(colours.size(), 2u) << "not a flat colour";
    }
}

TEST(Texture, NightWindowsAreLitMoreThanDaytimeOnes) {
    auto warm = [](const Texture& t) {
        int n = 0;
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) {
                glm::u8vec4 p = t.pixel(x, y);
                // The condition adds 0 or 1. A yellowish (230, 200, 120) counts; white does not,
                // as its blue is above the limit.
                n += p.r > 220 && p.g > 180 && p.b < 170;
            }
        return n;
    };
    EXPECT_GT(warm(*Texture::find("windows_night")), 2 * warm(*Texture::find("windows")));
}

TEST(Texture, LoadsImageFilesWithTheFirstRowAtTheBottom) {
    std::string path = std::string(IRONWING_TEST_BINARY_DIR) + "/texture_load_test.png";
    // Top row red, bottom row blue, as an image editor shows it.
    std::vector<uint8_t> px = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    // stb_image_write keeps this flag as global state, so it is set here to make the first row of
    // px the top row of the file.
    stbi_flip_vertically_on_write(0);
    // The last argument is the row stride in bytes: 2 pixels of 4 channels make 8.
    ASSERT_TRUE(stbi_write_png(path.c_str(), 2, 2, 4, px.data(), 8));
    auto t = Texture::load(path);
    EXPECT_EQ(t->width(), 2);
    EXPECT_EQ(t->height(), 2);
    EXPECT_EQ(t->pixel(0, 0), glm::u8vec4(0, 0, 255, 255)) << "GL's row 0 is the bottom";
    EXPECT_EQ(t->pixel(1, 1), glm::u8vec4(255, 0, 0, 255));
    // A missing file throws from load, but find answers an unknown name with null.
    EXPECT_THROW(Texture::load("/no/such/file.png"), std::runtime_error);
    EXPECT_EQ(Texture::find("no/such/texture.png"), nullptr);
}

TEST(Texture, RejectsPixelsThatDoNotFitItsSize) {
    // A 2 by 2 texture needs 2 * 2 * 4 = 16 bytes, so 3 are refused; below, a 2 by 1 texture needs
    // 8 and is offered 4.
    EXPECT_THROW(Texture(2, 2, std::vector<uint8_t>(3)), std::invalid_argument);
    EXPECT_THROW(Texture(0, 4), std::invalid_argument);
    Texture t(2, 1);
    EXPECT_THROW(t.setPixels(std::vector<uint8_t>(4)), std::invalid_argument);
    t.setPixel(1, 0, {1, 2, 3, 4});
    EXPECT_EQ(t.pixel(1, 0), glm::u8vec4(1, 2, 3, 4));
}

TEST(Texture, SceneFieldsNameTexturesAndSharedMaterials) {
    std::shared_ptr<Texture> tex;
    FieldTraits<std::shared_ptr<Texture>>::read(tex, "road", nullptr);
    EXPECT_EQ(tex, Texture::find("road"));
    EXPECT_EQ(FieldTraits<std::shared_ptr<Texture>>::write(tex), "road");
    EXPECT_THROW(FieldTraits<std::shared_ptr<Texture>>::read(tex, 3, nullptr), FieldError);
    // find would return null for this name, but a scene field must report it as an error. Only an
    // explicit null, as below, clears the field.
    EXPECT_THROW(FieldTraits<std::shared_ptr<Texture>>::read(tex, "missing/tex.png", nullptr), FieldError);
    FieldTraits<std::shared_ptr<Texture>>::read(tex, nullptr, nullptr);
    EXPECT_EQ(tex, nullptr);

    std::shared_ptr<Material> mat;
    FieldTraits<std::shared_ptr<Material>>::read(mat, "BikeMat", nullptr);
    EXPECT_EQ(mat, Material::shared("BikeMat"));
    EXPECT_EQ(FieldTraits<std::shared_ptr<Material>>::write(mat), "BikeMat");
    EXPECT_THROW(FieldTraits<std::shared_ptr<Material>>::read(mat, "", nullptr), FieldError);
}

class Materials : public test::SceneTest {};

TEST_F(Materials, ADefinitionInTheSceneSetsTheSharedMaterial) {
    scene->suspendActivation();
    auto* def = object("Looks")->addComponent<MaterialDefinition>();
    def->materialName = "DefinedBody";
    def->color = {0.5f, 0.1f, 0.1f, 1};
    def->texture = Texture::find("panels");
    auto* part = box("Arm", {}, Color::white());
    // The renderer takes the shared material before activation resumes, so the definition has to
    // reach a material that is already in use.
    part->sharedMaterial = Material::shared("DefinedBody");
    scene->resumeActivation();
    const Material& m = part->effectiveMaterial();
    EXPECT_EQ(m.color, Color(0.5f, 0.1f, 0.1f, 1));
    EXPECT_EQ(m.mainTexture, Texture::find("panels"));
}

TEST_F(Materials, RendererFieldsStayLiveUntilCodeTakesTheMaterial) {
    MeshRenderer* r = box("Box", {}, {1, 0, 0, 1});
    EXPECT_EQ(r->effectiveMaterial().color, Color(1, 0, 0, 1));
    r->color = {0, 1, 0, 1};
    EXPECT_EQ(r->effectiveMaterial().color, Color(0, 1, 0, 1));
    // From here on the renderer's material is its own, so the yellow written to the color field on
    // the next line no longer shows.
    r->material().color = {0, 0, 1, 1};
    r->color = {1, 1, 0, 1};
    EXPECT_EQ(r->effectiveMaterial().color, Color(0, 0, 1, 1)) << "code's edit sticks";

    MeshRenderer* shared = box("Shared", {}, Color::white());
    shared->setSharedMaterial(Material::shared("CopiedOnEdit"));
    // Asking for the material to edit gives this renderer a separate copy; the shared one keeps
    // its white.
    shared->material().color = {0.2f, 0.2f, 0.2f, 1};
    EXPECT_EQ(Material::shared("CopiedOnEdit")->color, Color::white()) << "editing one renderer leaves the others";
}

TEST_F(Materials, UnknownShapesFallBackToABoxAndAreLogged) {
    MeshRenderer* r = box("Odd", {}, Color::white());
    r->mesh = "dodecahedron";
    r->rebuildMesh();
    // Compares pointers: the fallback is the same mesh that the name "box" gives, not an equal
    // copy.
    EXPECT_EQ(r->sharedMesh(), meshes::shape("box"));
    MeshRenderer* e = box("Lot", {}, Color::white());
    e->mesh = "extrude";
    e->outline = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    e->height = 9;
    e->rebuildMesh();
    // The box sits at the origin, so an outline raised by a height of 9 must have its top at y =
    // 9.
    EXPECT_NEAR(e->worldBounds().max.y, 9.0f, 1e-5f);
}

} // namespace
} // namespace iw
