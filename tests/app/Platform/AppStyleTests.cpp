/*
 * Checks the application's stylesheet from two sides: a throwaway GTK provider collects what the
 * CSS parser reports about it, and a real window shows the padding a styled box ends up with. Both
 * tests need a display, so each stops at its first assertion when GTK cannot start.
 */
#include "Platform/AppStyle.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/csssection.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>

#include <functional>
#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// Every complaint GTK's parser makes about a sheet, with where it was.
std::vector<std::string> parseErrors(const std::function<void(Gtk::CssProvider&)>& load) {
    std::vector<std::string> errors;
    auto provider = Gtk::CssProvider::create();
    provider->signal_parsing_error().connect(
        [&errors](const Glib::RefPtr<const Gtk::CssSection>& section, const Glib::Error& error) {
            errors.push_back(section->to_string() + ": " + error.what());
        });
    // The handler holds errors by reference, which works because GTK reports parsing errors while
    // the load call is still running; the list is complete once it returns.
    load(*provider);
    return errors;
}

TEST(AppStyle, TheStylesheetReadsWithoutAnError) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    AppStyle::registerResources();
    EXPECT_EQ(parseErrors([](Gtk::CssProvider& provider) { provider.load_from_resource(AppStyle::stylesheetPath); }),
              std::vector<std::string>{});
    // The same reading catches a rule GTK cannot use.
    EXPECT_EQ(parseErrors([](Gtk::CssProvider& provider) { provider.load_from_data(".x { colour: red; }"); }).size(),
              1u);
}

TEST(AppStyle, LoadedOnceItStylesTheViewsOfTheDisplay) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    AppStyle::load();
    // A repeated load has to leave the padding measured below as a single one would.
    AppStyle::load();
    Gtk::Window window;
    Gtk::Box pane;
    pane.add_css_class("settings-pane");
    window.set_child(pane);
    const Gtk::Border padding = pane.get_style_context()->get_padding();
    EXPECT_EQ(padding.get_top(), 20);
    EXPECT_EQ(padding.get_left(), 24);
}

} // namespace
