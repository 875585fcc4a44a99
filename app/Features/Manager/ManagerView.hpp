#pragma once
// The Manager window's content: a split view with the sidebar on the left
// and, on the right, the middle pane for the route's selection with the
// editor drawer laid over its right edge, above a page's footer. Notices can stand at the top of
// the middle pane: one line when no tray shows the app's icons, and the
// app's notices (Core/Notices), one label each.
//
// The middle pane's page comes from the provider given for the selection's
// kind; a kind without one, and no selection, show a plain page. The
// drawer host holds whatever the editor puts into it; its width is the
// person's, whatever the content asks (long texts wrap or are ellipsized,
// a form wider still is clipped): kept in the preferences under
// "managerDrawerWidth", 400 at first, and a drag of its left edge keeps it
// between 320 and 720. It slides in from the right edge and out to it in
// 0.22 s; a drag of its edge resizes it at once. Main thread only.

#include "Core/Notices.hpp"
#include "Features/Manager/ManagerRoute.hpp"
#include "Features/Manager/ManagerSidebar.hpp"
#include "UI/NoticeArea.hpp"

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/paned.h>
#include <gtkmm/revealer.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>

namespace vellquin {

class LibraryStore;
class PreferencesFile;
class ProposalInbox;

namespace DrawerWidth {
inline constexpr double standard = 400;
inline constexpr double minimum = 320;
inline constexpr double maximum = 720;
inline constexpr const char* key = "managerDrawerWidth";
// The stored width when it is finite and within the drag's range, else 400.
double initial(std::optional<double> stored);
// The width a drag gives: the start width less the pointer's move to the
// right, kept within the range.
double dragged(double start, double translation);
} // namespace DrawerWidth

class ManagerView : public Gtk::Paned {
public:
    // The page for a selection, asked for each time the selection changes:
    // a new page, or the page showing, which then stays; null shows the
    // plain page.
    using PageProvider = std::function<Gtk::Widget*(const ManagerSelection&)>;

    // Everything given must outlive the view; the inbox may be null.
    ManagerView(ManagerRoute& route, LibraryStore& store, ProposalInbox* inbox, PreferencesFile& preferences,
                Executor& executor);
    ~ManagerView() override;

    void setPageProvider(ManagerSelection::Kind kind, PageProvider provider);
    // A page its provider keeps while others show: hidden in its place
    // rather than taken out, so its rows stay made for its return.
    void keepPage(Gtk::Widget& page);
    // The window's title for the selection (names without direction controls).
    std::string title() const;
    sigc::signal<void()>& titleChanged() { return titleChanged_; }

    // The one-line notice at the top of the middle pane.
    void setNoticeShown(bool shown);
    bool isNoticeShown() const { return notice_.get_visible(); }
    // Shows the notices: those not shown yet are added below the others,
    // so a label once shown stays (its text changed in place when its
    // notice was replaced), and those gone are taken out.
    void showNotices(const std::vector<Notices::Notice>& notices);
    const std::vector<Gtk::Label*>& noticeLabels() const { return noticeLabels_; }
    // The box the notices' rows stand in.
    Gtk::Box& notices() { return notices_; }
    // A notice's button was pressed: told its key.
    void setNoticeAction(std::function<void(const std::string& key)> act) { noticeActed_ = std::move(act); }

    // The drawer: shown with the content until closed.
    void openDrawer(Gtk::Widget& content);
    void closeDrawer();
    // The height of the page's footer (a widget of the style class
    // "manager-page-footer"), which the drawer leaves uncovered; 0 for none.
    static int footerHeight(Gtk::Widget* page);
    // Where the page's toolbar (a widget of the style class
    // "manager-page-header") ends, in the detail's coordinates; the drawer
    // stands below it. 0 for none.
    int headerBottom();
    bool isDrawerOpen() const { return drawerSlide_.get_reveal_child(); }
    // What slides the drawer in and out.
    Gtk::Revealer& drawerSlide() { return drawerSlide_; }
    double drawerWidth() const { return drawerWidth_; }
    // A drag of the drawer's edge, as the pointer reports it.
    void dragDrawerEdge(double translation);
    // The end of the drag: the width is written to the preferences.
    void endDrawerDrag();

    ManagerSidebar& sidebar() { return sidebar_; }
    // The middle pane's page now showing.
    Gtk::Widget* page() const { return page_; }

private:
    // Holds one child exactly as wide as it is told, whatever the child
    // asks beyond its minimum.
    class FixedWidth : public Gtk::Widget {
    public:
        explicit FixedWidth(Gtk::Widget& child);
        ~FixedWidth() override;
        void setWidth(int width);

    protected:
        Gtk::SizeRequestMode get_request_mode_vfunc() const override;
        void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                           int& minimumBaseline, int& naturalBaseline) const override;
        void size_allocate_vfunc(int width, int height, int baseline) override;

    private:
        Gtk::Widget& child_;
        int width_ = 0;
    };

    void showPage();
    void emptyDrawer();
    // The part of a page that must be read beside the drawer (the review's
    // list, with its marks at the rows' ends) keeps clear of it while it is
    // open.
    void keepPageBesideDrawer();
    Gtk::Widget* placeholderFor(const std::optional<ManagerSelection>& selection) const;

    ManagerView(const Glib::RefPtr<Gtk::Builder>& layout, ManagerRoute& route, LibraryStore& store,
                ProposalInbox* inbox, PreferencesFile& preferences, Executor& executor);

    ManagerRoute& route_;
    LibraryStore& store_;
    PreferencesFile& preferences_;
    ManagerSidebar sidebar_;
    // From the declared layout (data/ui/manager-view.ui).
    Gtk::Overlay& detail_;
    Gtk::Label& notice_;
    Gtk::Box& notices_;
    std::vector<Gtk::Label*> noticeLabels_;
    // Each shown notice's row, in noticeLabels_' order, by its key.
    struct NoticeRow {
        std::string key;
        Gtk::Box* row = nullptr;
        Gtk::Button* button = nullptr;
    };
    std::vector<NoticeRow> noticeRows_;
    std::function<void(const std::string&)> noticeActed_;
    // Each notice above the page is read as it appears.
    NoticeArea noticeArea_;
    Gtk::Box& pageHost_;
    std::unordered_set<Gtk::Widget*> kept_;
    Gtk::Widget* page_ = nullptr;
    Gtk::Revealer& drawerSlide_;
    Gtk::Box& drawer_;
    FixedWidth drawerFrame_{drawer_};
    Gtk::Box& drawerContent_;
    double drawerWidth_;
    std::optional<double> dragStartWidth_;
    // Where the pointer began a drag of the drawer's edge, in the pane.
    std::optional<double> dragOrigin_;
    std::map<ManagerSelection::Kind, PageProvider> providers_;
    sigc::signal<void()> titleChanged_;
    std::vector<sigc::connection> connections_;
};

} // namespace vellquin
