// The lighting presets in the viewer's own rendering context: the state they leave and the look
// they give a plain white panorama.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tests/viewer_input/shown_viewer.h"
#include "tests/harness/xharness.h"
#include "viewer/key_table.h"

namespace {

using viewer_test::Rgb;
using Colour = std::array<float, 4>;

// Shares the one viewer from viewer_test::shown_viewer across all tests. The GL queries read the
// current context, which these tests rely on being the viewer's.
class Lighting : public ::testing::Test {
  protected:
    void SetUp() override {
        form = &viewer_test::shown_viewer();
        // The form is shared and F8 switches state on for good, so every test starts from the
        // start lighting.
        viewer_test::restore_start_lighting();
        // Hidden, so that a key help shown by an earlier test does not carry over.
        form->Picture2.SetVisible(false);
    }
    // Goes through the form's key_isle rather than key_table alone, so that each preset's GL
    // changes actually take place.
    void press(std::int16_t key) { form->key_isle(key); }

    // Reads GL_LIGHT0 only; material() below reads the front face.
    static Colour light(GLenum name) {
        Colour c;
        glGetLightfv(GL_LIGHT0, name, c.data());
        return c;
    }
    static Colour material(GLenum name) {
        Colour c;
        glGetMaterialfv(GL_FRONT, name, c.data());
        return c;
    }
    static GLint integer(GLenum name) {
        GLint value = 0;
        glGetIntegerv(name, &value);
        return value;
    }

    Form1* form = nullptr;
};

// Each row holds the four components GL reports. Lighting, LIGHT0 and LIGHT1 are switched on
// together by every preset except F3, which leaves all three off.
TEST_F(Lighting, EachPresetLeavesItsLightColoursWithZerosPastTheArray) {
    struct Case {
        const char* name;
        std::int16_t key;
        bool lit;
        Colour ambient, diffuse, specular;
    };
    const Case cases[] = {
        {"F3", vk::F3, false, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"F4", vk::F4, true, {0, 11, 0, 0}, {0, 100, 0, 0}, {0, 0, 0, 0}},
        {"F5", vk::F5, true, {11, 0, 0, 0}, {100, 0, 0, 0}, {0, 0, 0, 0}},
        {"F6", vk::F6, true, {0, 0, 25, 5}, {0, 0, 100, 5}, {0, 0, 0, 5}},
        {"F7", vk::F7, true, {55, 255, 0, 0}, {1000, 1000, 0, 0}, {1000, 1000, 0, 0}},
        {"F8", vk::F8, true, {0, 0, 0, 0}, {0, 0, 0, 0}, {0.8f, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Another preset first: each one sets all three colours anew.
        press(c.key == vk::F7 ? vk::F6 : vk::F7);
        // The preset pressed just before differs from this one, so values left over from an
        // earlier press cannot pass for this preset's own.
        press(c.key);
        EXPECT_EQ(light(GL_AMBIENT), c.ambient) << c.name;
        EXPECT_EQ(light(GL_DIFFUSE), c.diffuse) << c.name;
        EXPECT_EQ(light(GL_SPECULAR), c.specular) << c.name;
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), c.lit) << c.name;
        EXPECT_EQ(glIsEnabled(GL_LIGHT0), c.lit) << c.name;
        EXPECT_EQ(glIsEnabled(GL_LIGHT1), c.lit) << c.name;
        // The presets must also leave no GL error behind.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.name;
    }
}

TEST_F(Lighting, F8SwitchesOnColourMaterialBlendingAndTheRestForGood) {
    // The state checked here stays on after later presets, as the F3 press below shows.
    press(vk::F8);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_EQ(integer(GL_COLOR_MATERIAL_FACE), GL_FRONT_AND_BACK);
    EXPECT_EQ(integer(GL_COLOR_MATERIAL_PARAMETER), GL_AMBIENT_AND_DIFFUSE);
    // The material ambient handed over is (2, 3) and the zeros after the array; colour material
    // replaces it with the current colour, at once or (Mesa) when it next draws.
    const Colour ambient = material(GL_AMBIENT);
    // Either colour material has already put the white current colour in place, or the value
    // handed over is still there.
    if (ambient != Colour{1, 1, 1, 1}) {
        EXPECT_EQ(ambient, (Colour{2, 3, 0, 0}));
    }
    GLfloat shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_EQ(shininess, 128.0f);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint polygon_mode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygon_mode);
    EXPECT_EQ(polygon_mode[0], GL_FILL);
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_FLAT);
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(integer(GL_LINE_SMOOTH_HINT), GL_DONT_CARE);
    GLfloat line_width = 0;
    glGetFloatv(GL_LINE_WIDTH, &line_width);
    EXPECT_EQ(line_width, 0.5f);

    // F3 turns the lights off and nothing else back.
    press(vk::F3);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_FLAT);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The expected colour of the white panorama under each sequence, within 3 per channel. F8's dim 51
// carries into a later F4, where red and blue read 51 instead of 10, while F3 brings back white.
TEST_F(Lighting, EachSequenceOfPresetsGivesItsLook) {
    const Rgb white{255, 255, 255}, green{10, 255, 10}, red{255, 10, 10}, blue{10, 10, 255},
        yellow{255, 255, 10}, dim{51, 51, 51}, green_after_f8{51, 255, 51};
    struct Case {
        const char* name;
        std::vector<std::int16_t> keys;
        Rgb look;
    };
    const std::vector<Case> cases = {
        {"nothing pressed", {}, white},
        {"F3", {vk::F3}, white},
        {"F4", {vk::F4}, green},
        {"F4 twice", {vk::F4, vk::F4}, green},
        {"F5", {vk::F5}, red},
        {"F4 then F5", {vk::F4, vk::F5}, red},
        {"F6", {vk::F6}, blue},
        {"F7 then F6", {vk::F7, vk::F6}, blue},
        {"F7", {vk::F7}, yellow},
        {"F8", {vk::F8}, dim},
        {"F8 twice", {vk::F8, vk::F8}, dim},
        {"F8 then F4", {vk::F8, vk::F4}, green_after_f8},
        {"F8 then F3", {vk::F8, vk::F3}, white},
    };
    for (const Case& c : cases) {
        // Resets and redraws, so each case starts from the unlit white picture whatever the
        // previous case left.
        viewer_test::restore_start_lighting();
        form->redraw_from_list();
        for (std::int16_t key : c.keys) {
            press(key);
        }
        // The frame arrives later, so this waits for the colour and returns the colour it last
        // saw; the checks below use that.
        const Rgb seen = viewer_test::wait_for_colour(c.look);
        EXPECT_NEAR(seen.r, c.look.r, 3) << c.name << ": " << viewer_test::to_string(seen);
        EXPECT_NEAR(seen.g, c.look.g, 3) << c.name << ": " << viewer_test::to_string(seen);
        EXPECT_NEAR(seen.b, c.look.b, 3) << c.name << ": " << viewer_test::to_string(seen);
    }
}

// Moves the view off its start values and shows the key help first, so that values left unchanged
// show the presets did not touch them.
TEST_F(Lighting, APresetLeavesTheViewAndAShownKeyHelpPictureAlone) {
    press(vk::F1);
    press(vk::Right);
    press(vk::PageUp);
    press(vk::Home);
    const view_state before = form->vs;
    const float left = form->Picture2.Left(), top = form->Picture2.Top();
    for (std::int16_t key : {vk::F3, vk::F4, vk::F5, vk::F6, vk::F7, vk::F8}) {
        press(key);
        EXPECT_EQ(form->vs.angle_x, before.angle_x);
        EXPECT_EQ(form->vs.angle_y, before.angle_y);
        EXPECT_EQ(form->vs.view_angle, before.view_angle);
        EXPECT_EQ(form->vs.sphere_scale, before.sphere_scale);
        EXPECT_TRUE(form->Picture2.Visible());
        EXPECT_EQ(form->Picture2.Left(), left);
        EXPECT_EQ(form->Picture2.Top(), top);
    }
    // The legend stays on screen in front of the new look.
    const Rgb seen = viewer_test::wait_for_colour({51, 51, 51});
    EXPECT_NEAR(seen.g, 51, 3);
    // Flushes the toolkit's requests, so that X reports Picture2's current map state.
    tk::sync();
    EXPECT_TRUE(xh::geometry(viewer_test::server().display(), form->Picture2.hWnd()).viewable);
}

}  // namespace
