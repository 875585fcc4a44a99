// A page's context menu without a view: a page with no address yet and no
// link under the pointer leaves the engine's menu as it is.
#include "Features/Browser/PageContextMenu.hpp"

#include "BrowserTesting.hpp"

#include <gtest/gtest.h>

using namespace vellquin;

TEST(PageContextMenuTest, NothingIsAddedWithoutAnAddressToActOn) {
    vellquin::testing::startWebViews();
    int opened = 0;
    PageContextMenu rows({.opensTabs = [] { return true; },
                          .url = [] { return std::optional<URL>(); },
                          .workspace = [] { return std::shared_ptr<WorkspaceOpening>(); },
                          .openTab = [&](const URL &) { ++opened; },
                          .print = [&] { ++opened; }});
    WebKitContextMenu *menu = webkit_context_menu_new();
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(WEBKIT_CONTEXT_MENU_ACTION_RELOAD));
    rows.addRows(menu, nullptr);
    auto *document = WEBKIT_HIT_TEST_RESULT(
        g_object_new(WEBKIT_TYPE_HIT_TEST_RESULT, "context", WEBKIT_HIT_TEST_RESULT_CONTEXT_DOCUMENT, nullptr));
    rows.addRows(menu, document);
    EXPECT_EQ(webkit_context_menu_get_n_items(menu), 1u);
    EXPECT_EQ(opened, 0);
    g_object_unref(document);
    g_object_unref(menu);
}
