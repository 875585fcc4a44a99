// A window kept hidden for reuse is in the application each time it shows
// again, so the application's shortcuts reach it.

#include "Platform/ApplicationWindows.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtkmm/application.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

namespace vellquin {
namespace {

using testing::gtkReady;
using testing::iterateUntil;

TEST(ApplicationWindows, AWindowKeptForReuseIsInTheApplicationEachTimeItShows) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    auto application = Gtk::Application::create("com.tessaloven.Vellquin.ApplicationWindowsTest",
                                                Gio::Application::Flags::NON_UNIQUE);
    ASSERT_TRUE(application->register_application());
    g_application_set_default(G_APPLICATION(application->gobj()));

    Gtk::Window window;
    window.set_hide_on_close(true);
    ApplicationWindows::join(window);
    EXPECT_EQ(window.get_application(), application);
    for (int round = 1; round <= 3; ++round) {
        // Shown as the Manager is, and closed as a person does.
        window.present();
        ASSERT_TRUE(iterateUntil([&] { return window.get_mapped(); }));
        EXPECT_EQ(window.get_application(), application) << "shown, round " << round;
        window.close();
        ASSERT_TRUE(iterateUntil([&] { return !window.get_visible(); }));
    }
    window.destroy();
    g_application_set_default(nullptr);
}

} // namespace
} // namespace vellquin
