// The app's symbols in its windows follow the theme's text colour: drawn
// light on the dark theme, dark on the light one, and redrawn when the
// theme changes while the window shows.
#include "Features/Icons/GlyphWidget.hpp"
#include "UI/SymbolImage.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "kit/Library/TreeHelpers.hpp"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// The mean brightness (0 to 255) of the widget's well-covered pixels as
// its window's renderer draws it, and how many there were.
struct Ink {
    double brightness = 0;
    int pixels = 0;
};

Ink inkOf(Gtk::Widget& widget) {
    const int width = widget.get_width();
    const int height = widget.get_height();
    GdkPaintable* paintable = gtk_widget_paintable_new(widget.gobj());
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, GDK_SNAPSHOT(snapshot), width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    Ink ink;
    if (node) {
        GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(widget.gobj()));
        graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width), static_cast<float>(height));
        GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
        const int textureWidth = gdk_texture_get_width(texture);
        const int textureHeight = gdk_texture_get_height(texture);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(textureWidth * textureHeight * 4));
        gdk_texture_download(texture, pixels.data(), static_cast<gsize>(textureWidth * 4));
        double sum = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            // Premultiplied BGRA; only well-covered pixels count.
            const int alpha = pixels[i + 3];
            if (alpha < 200) continue;
            sum += (pixels[i] + pixels[i + 1] + pixels[i + 2]) * 255.0 / (3.0 * alpha);
            ++ink.pixels;
        }
        if (ink.pixels) ink.brightness = sum / ink.pixels;
        g_object_unref(texture);
        gsk_render_node_unref(node);
    }
    g_object_unref(paintable);
    return ink;
}

class ThemedSymbolTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
        settings = Gtk::Settings::get_default();
        wasDark = settings->property_gtk_application_prefer_dark_theme().get_value();
    }
    void TearDown() override { settings->property_gtk_application_prefer_dark_theme() = wasDark; }
    // The theme changes at once; the window's next frame restyles and draws.
    void setDark(bool dark, Gtk::Window& window) {
        settings->property_gtk_application_prefer_dark_theme() = dark;
        ASSERT_TRUE(nextFrame(GTK_WIDGET(window.gobj())));
    }
    Glib::RefPtr<Gtk::Settings> settings;
    bool wasDark = false;
};

} // namespace

TEST_F(ThemedSymbolTest, SymbolsFollowTheThemeAsItChangesInAShowingWindow) {
    IconRenderer icons;
    // A group's glyph is one of the app's symbols: a template image.
    IconRenderer::Glyph glyph = icons.glyph(groupShortcut("Trips", {}), 15);
    ASSERT_TRUE(glyph.asImage() && glyph.asImage()->isTemplate);
    Gtk::Window window;
    Gtk::Box box(Gtk::Orientation::HORIZONTAL);
    Gtk::Widget* outlineGlyph = GlyphWidget::make(icons, glyph, 22, 15);
    auto* symbol = Gtk::make_managed<SymbolImage>("folder", 16, 16);
    box.append(*outlineGlyph);
    box.append(*symbol);
    window.set_child(box);
    window.present();
    ASSERT_TRUE(iterateUntil([&] { return symbol->get_mapped() && outlineGlyph->get_width() > 0; }));

    struct Case {
        const char* name;
        bool dark;
    };
    for (const Case& c : {Case{"dark", true}, Case{"light", false}, Case{"dark again", true}}) {
        SCOPED_TRACE(c.name);
        setDark(c.dark, window);
        for (Gtk::Widget* drawn : {outlineGlyph, static_cast<Gtk::Widget*>(symbol)}) {
            const Ink ink = inkOf(*drawn);
            ASSERT_GT(ink.pixels, 0);
            if (c.dark) {
                EXPECT_GT(ink.brightness, 180) << G_OBJECT_TYPE_NAME(drawn->gobj());
            } else {
                EXPECT_LT(ink.brightness, 90) << G_OBJECT_TYPE_NAME(drawn->gobj());
            }
        }
    }
    window.destroy();
}
