/*
 * Rewrites the engine's context menu just before it shows. The address acted on is the link under
 * the pointer, or the page's own address when there is no usable link. The engine's new-window row
 * is taken out and the app's row put in its place, and further rows are appended after a
 * separator. Each row carries its own copies of the address and callbacks it needs, because it is
 * chosen after addRows has returned.
 */
#include "Features/Browser/PageContextMenu.hpp"

#include "Features/Opening/Workspace.hpp"
#include "Platform/GObjectPtr.hpp"

#include <gdk/gdk.h>

#include <string>

namespace vellquin {

namespace {

// A row whose action runs `then`, which lives as long as the action. Each
// row's action is named after its title.
WebKitContextMenuItem* menuRow(const char* name, const char* title, std::function<void()> then, bool enabled = true) {
    GObjectPtr<GSimpleAction> action(g_simple_action_new(name, nullptr));
    g_simple_action_set_enabled(action.get(), enabled);
    // The heap copy of `then` belongs to the signal connection: the destroy callback deletes it
    // when the action goes, whether or not the row was ever chosen.
    g_signal_connect_data(
        action.get(), "activate",
        G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }),
        new std::function<void()>(std::move(then)),
        +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags(0));
    return webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), title, nullptr);
}

bool isWebAddress(const URL& url) {
    std::optional<std::string> scheme = url.schemeLowercased();
    return scheme == "http" || scheme == "https";
}

} // namespace

void PageContextMenu::addRows(WebKitContextMenu* menu, WebKitHitTestResult* hit) {
    std::optional<URL> link;
    if (hit && webkit_hit_test_result_context_is_link(hit)) {
        const char* uri = webkit_hit_test_result_get_link_uri(hit);
        if (uri && *uri) link = URL::parse(uri);
    }
    // A link that does not parse counts as no link, so the rows fall back to the page. With
    // neither address the menu stays as the engine made it.
    std::optional<URL> target = link ? link : port_.url();
    if (!target) return;

    std::optional<unsigned> ownPlace;
    unsigned position = 0;
    // The place is noted before the row is removed, so the replacement can go exactly there. The
    // loop has to stop after the removal, since `entry` may no longer be valid.
    for (GList* entry = webkit_context_menu_get_items(menu); entry; entry = entry->next, ++position) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
        if (webkit_context_menu_item_get_stock_action(item) == WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW) {
            ownPlace = position;
            webkit_context_menu_remove(menu, item);
            break;
        }
    }

    bool opensTabs = port_.opensTabs();
    WebKitContextMenuItem* replacement = nullptr;
    // For a link outside http and https the engine's row is gone and none replaces it.
    if (link && isWebAddress(*link)) {
        replacement = menuRow(opensTabs ? "open-link-in-new-tab" : "open-link-in-new-window",
                              opensTabs ? "Open Link in New Tab" : "Open Link in New Window",
                              [openTab = port_.openTab, address = *link] { openTab(address); });
        if (ownPlace) webkit_context_menu_insert(menu, replacement, static_cast<gint>(*ownPlace));
    }
    webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    // Without an engine row there is no place to take over, so the app's row goes below the
    // separator.
    if (replacement && !ownPlace) webkit_context_menu_append(menu, replacement);

    std::shared_ptr<WorkspaceOpening> opener = port_.workspace();
    if (!opener) opener = Workspace::shared();
    webkit_context_menu_append(
        menu, menuRow(link ? "open-link-in-browser" : "open-page-in-browser",
                      link ? "Open Link in Browser" : "Open Page in Browser",
                      [opener, address = *target] {
                          // The same test greys the row out below; here it guards the action
                          // itself.
                          if (isWebAddress(address)) opener->open(address);
                      },
                      isWebAddress(*target)));
    // The text is taken now, so a page that navigates while the menu is open does not change what
    // is copied.
    webkit_context_menu_append(menu, menuRow(link ? "copy-link" : "copy-page-address", link ? "Copy Link" : "Copy Page Address",
                                             [address = target->text()] {
                                                 GdkDisplay* display = gdk_display_get_default();
                                                 if (display) {
                                                     gdk_clipboard_set_text(gdk_display_get_clipboard(display),
                                                                            address.c_str());
                                                 }
                                             }));
    webkit_context_menu_append(menu, menuRow("print", "Print…", [print = port_.print] { print(); }));
}

} // namespace vellquin
