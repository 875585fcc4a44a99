// Every symbol name the system uses has a bundled picture.
#include "Library/IconCatalog.hpp"
#include "Links/DeepLinkTemplates.hpp"
#include "Links/StarterBar.hpp"
#include "UI/SymbolRegistry.hpp"

#include <gtest/gtest.h>

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <functional>
#include <set>

using namespace vellquin;

namespace {

// Walks shortcuts depth first and puts the symbol names of their own icon overrides into a set the
// caller owns, so repeated calls add to it and a name met twice is kept once. A shortcut without
// an override, or with one of another kind, adds nothing.
void collect(const std::vector<Shortcut>& shortcuts, std::set<std::string>& names) {
    for (const Shortcut& s : shortcuts) {
        if (s.icon && s.icon->kind() == IconOverride::Kind::symbol) names.insert(s.icon->text());
        // A group's own icon has been taken by now. Its members may be groups too, hence the
        // recursion.
        if (const GroupTarget* group = s.target.groupTarget()) collect(group->members, names);
    }
}

// Where each name comes from, so a failure says who uses it.
std::vector<std::pair<std::string, std::string>> everyUsedName() {
    std::vector<std::pair<std::string, std::string>> used;
    for (const auto& group : IconCatalog::groups()) {
        used.emplace_back("symbol group chip", group.symbol);
        for (const auto& name : group.names) used.emplace_back("symbol group " + group.name, name);
    }
    for (const auto& group : IconCatalog::fallbackGroups()) {
        used.emplace_back("fallback chip", group.symbol);
        for (const auto& name : group.names) used.emplace_back("fallback " + group.name, name);
    }
    for (const auto& group : IconCatalog::emojiGroups()) used.emplace_back("emoji group chip", group.symbol);
    for (const auto& pane : DeepLinkTemplates::systemSettingsPanes()) used.emplace_back("settings pane", pane.symbol);
    // Both bars go into one set, so a symbol they share is listed once.
    std::set<std::string> starter;
    collect(StarterBar::work(), starter);
    collect(StarterBar::personal(), starter);
    for (const auto& name : starter) used.emplace_back("starter bar", name);
    // The renderer's generic symbols and its fallbacks for files.
    for (const char* name : {"app.dashed", "link", "globe", "square.grid.2x2", "folder", "doc"})
        used.emplace_back("renderer", name);
    // The app's own views: browser chrome, editor, Manager, review, drops.
    for (const char* name :
         {"apple.logo", "arrow.clockwise", "arrow.down.circle", "arrow.down.circle.dotted", "arrow.down.circle.fill",
          "arrow.turn.down.right", "checkmark", "checkmark.circle", "checkmark.circle.fill", "chevron.down",
          "chevron.left", "chevron.right", "chevron.up", "circle", "circle.dashed", "ellipsis",
          "exclamationmark.circle", "exclamationmark.triangle", "exclamationmark.triangle.fill", "eyeglasses",
          "gearshape", "house", "macwindow", "magnifyingglass", "menubar.arrow.down.rectangle", "menubar.rectangle",
          "plus", "plus.rectangle.on.rectangle", "rectangle.stack", "sidebar.left", "slash.circle",
          "slider.horizontal.3", "slider.horizontal.below.rectangle", "square.and.arrow.down", "star.fill",
          "switch.2", "trash", "tray", "tray.and.arrow.down", "video.badge.checkmark", "xmark", "xmark.circle",
          "xmark.circle.fill"})
        used.emplace_back("app views", name);
    // Names may still repeat across sources. The test that reads the list skips those.
    return used;
}

} // namespace

TEST(SymbolRegistry, everyNameUsedAnywhereDraws) {
    auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 32, 32);
    std::set<std::string> checked;
    for (const auto& [user, name] : everyUsedName()) {
        // A name used in several places is drawn once, and a failure's trace names the first user
        // in the list.
        if (!checked.insert(name).second) continue;
        SCOPED_TRACE(user + ": " + name);
        // A failed ASSERT ends the whole test, so names after the first one missing are not
        // reached.
        ASSERT_TRUE(SymbolRegistry::contains(name));
        auto cr = Cairo::Context::create(surface);
        // The surface is shared by all names. Without clearing, ink left by the previous symbol
        // would let a blank picture pass.
        cr->set_operator(Cairo::Context::Operator::CLEAR);
        cr->paint();
        // Back to normal drawing, as CLEAR would erase where the symbol should paint.
        cr->set_operator(Cairo::Context::Operator::OVER);
        ASSERT_TRUE(SymbolRegistry::draw(cr, name, 0, 0, 32));
        // Cairo must finish pending drawing before the pixels are read directly.
        surface->flush();
        int inked = 0;
        for (int y = 0; y < 32; ++y) {
            // The stride counts bytes, so the row offset is added before the cast to 32-bit
            // pixels.
            const auto* row = reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
            for (int x = 0; x < 32; ++x) {
                // Alpha is the top byte: 0x80000000 gives 128 and counts as one inked pixel, 0
                // counts as none.
                inked += (row[x] >> 24) > 0;
                // Colours are premultiplied, so black is zero in the low 24 bits at any alpha,
                // while half-transparent white, 0x80808080, fails.
                ASSERT_EQ(row[x] & 0xffffff, 0u) << "black and alpha only";
            }
        }
        EXPECT_GT(inked, 0);
    }
    // Guards against catalogues that come back nearly empty, which would let the loop pass having
    // checked little.
    EXPECT_GT(checked.size(), 200u);
}

TEST(SymbolRegistry, unknownNames) {
    auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, 8, 8);
    auto cr = Cairo::Context::create(surface);
    // Lookup is exact: a change of case or a trailing space makes a known name unknown.
    for (const char* name : {"", "no.such.symbol", "Star.Fill", "star.fill "}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SymbolRegistry::contains(name));
        EXPECT_FALSE(SymbolRegistry::resourcePath(name));
        EXPECT_FALSE(SymbolRegistry::draw(cr, name, 0, 0, 8));
    }
    EXPECT_EQ(SymbolRegistry::resourcePath("star.fill"), "/com/tessaloven/Vellquin/symbols/starred.svg");
    const auto& names = SymbolRegistry::names();
    // The set drops repeats, so the sizes match only if there are none.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "each name mapped once";
}

// A symbol button is read by words, never by the other platform's raw name.
TEST(SymbolRegistry, wordsASymbolIsReadBy) {
    // Parts are reworded as well as split at the dots: "doc.text.fill" gives "document text
    // filled".
    const std::pair<const char*, const char*> cases[] = {
        {"star.fill", "star filled"},       {"macwindow", "window"}, {"menubar.rectangle", "panel rectangle"},
        {"safari", "compass"},              {"globe", "globe"},      {"doc.text.fill", "document text filled"},
        {"trash", "trash"},                 {"", ""},
    };
    for (const auto& [name, words] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(SymbolRegistry::words(name), words);
    }
    // No name in the table is read with its dots.
    for (const std::string& name : SymbolRegistry::names()) {
        EXPECT_EQ(SymbolRegistry::words(name).find('.'), std::string::npos) << name;
    }
}
