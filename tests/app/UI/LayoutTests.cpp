// The declared layouts (data/ui/*.ui in the program's resources): each one
// builds as GTK reads it, with no critical or warning on the way.
#include "Platform/AppStyle.hpp"
#include "UI/Layout.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "app/UI/LogWatch.hpp"

#include <giomm/resource.h>
#include <gtest/gtest.h>
#include <gtkmm/builder.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

std::vector<std::string> layoutFiles() {
    AppStyle::registerResources();
    std::vector<std::string> files;
    for (const std::string& name : Gio::Resource::enumerate_children_global(Layout::folder)) {
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".ui") == 0) files.push_back(name);
    }
    return files;
}

TEST(Layout, EveryDeclaredLayoutBuildsWithoutAComplaint) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    const std::vector<std::string> files = layoutFiles();
    // The Settings pages' layouts at least: an empty resource would pass.
    for (const char* page : {"general-pane.ui", "advanced-pane.ui", "about-pane.ui"}) {
        EXPECT_NE(std::find(files.begin(), files.end(), page), files.end()) << page;
    }
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        LogWatch watch;
        Glib::RefPtr<Gtk::Builder> layout;
        try {
            layout = Layout::load(file);
        } catch (const Glib::Error& error) {
            ADD_FAILURE() << error.what();
            continue;
        }
        // Everything it declares was made, the widgets with no parent as
        // ones the code takes in.
        EXPECT_FALSE(layout->get_objects().empty());
    }
}

} // namespace
