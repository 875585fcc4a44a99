// GTK's list of windows stays true while spares come and go: a window
// destroyed leaves the list, and the windows after it stay.

#include "Platform/HiddenWindowPaths.hpp"

#include "Platform/GObjectPtr.hpp"
#include "app/Platform/PlatformTestSupport.hpp"

#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vellquin {
namespace {

using testing::gtkReady;
using testing::iterateUntil;

std::vector<GtkWindow*> listedWindows() {
    GListModel* windows = gtk_window_get_toplevels();
    std::vector<GtkWindow*> listed;
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
        GObjectPtr<GtkWindow> window(static_cast<GtkWindow*>(g_list_model_get_item(windows, i)));
        listed.push_back(window.get());
    }
    return listed;
}

bool isListed(GtkWindow* window) {
    const std::vector<GtkWindow*> listed = listedWindows();
    return std::find(listed.begin(), listed.end(), window) != listed.end();
}

void showAndWait(GtkWindow* window) {
    gtk_window_present(window);
    ASSERT_TRUE(iterateUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window)); }));
}

TEST(HiddenWindowPaths, AWindowDestroyedAfterAHiddenOneLeavesTheListAndNoOtherDoes) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    HiddenWindowPaths paths;

    // A window kept for reuse, shown and hidden: a spare follows it.
    GObjectPtr<GtkWindow> kept(GTK_WINDOW(g_object_ref(gtk_window_new())));
    showAndWait(kept.get());
    gtk_widget_set_visible(GTK_WIDGET(kept.get()), false);

    // Then a dialog after the spare, closed for good as a question is: its
    // unmapping, inside GTK's destroy, makes the next spare.
    GObjectPtr<GtkWindow> dialog(GTK_WINDOW(g_object_ref(gtk_window_new())));
    showAndWait(dialog.get());
    gtk_window_destroy(dialog.get());

    EXPECT_FALSE(isListed(dialog.get())) << "the destroyed window is still in GTK's list";
    EXPECT_TRUE(isListed(kept.get()));
    // The list ends with a window never shown (the spare), which is not the
    // hidden one.
    ASSERT_FALSE(listedWindows().empty());
    GtkWindow* last = listedWindows().back();
    EXPECT_NE(last, kept.get());
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(last)));

    // The spare let go earlier leaves the list once the loop turns.
    const std::size_t before = listedWindows().size();
    ASSERT_TRUE(iterateUntil([&] { return listedWindows().size() < before; }));
    EXPECT_TRUE(isListed(kept.get()));
    EXPECT_EQ(listedWindows().back(), last);
    gtk_window_destroy(kept.get());
}

TEST(HiddenWindowPaths, AWindowMadeIsReadAsAWindowAndAWindowNeverShownFollowsIt) {
    ASSERT_TRUE(gtkReady()) << "no X display: run under xvfb-run";
    HiddenWindowPaths paths;

    // Not shown yet, it has no path of its own: the list's end, which a
    // stale ask is answered with, is a spare made after it.
    GObjectPtr<GtkWindow> made(GTK_WINDOW(g_object_ref(gtk_window_new())));
    ASSERT_FALSE(listedWindows().empty());
    GtkWindow* last = listedWindows().back();
    EXPECT_NE(last, made.get());
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(last)));
    EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(made.get())), GTK_ACCESSIBLE_ROLE_WINDOW);

    // A second one gets a spare of its own; the first one's leaves.
    GObjectPtr<GtkWindow> second(GTK_WINDOW(g_object_ref(gtk_window_new())));
    EXPECT_NE(listedWindows().back(), second.get());
    EXPECT_NE(listedWindows().back(), last);
    ASSERT_TRUE(iterateUntil([&] { return !isListed(last); }));
    EXPECT_TRUE(isListed(made.get()));
    EXPECT_TRUE(isListed(second.get()));
    gtk_window_destroy(second.get());
    gtk_window_destroy(made.get());
}

} // namespace
} // namespace vellquin
