/*
 * Shows one page at a time for the route's selection, beside the sidebar, with notices above the
 * page and a resizable drawer over its right side. A selection change closes the drawer and then
 * runs showPage, which asks the provider registered for that kind and falls back to a placeholder;
 * store changes refresh placeholders and the title. Drawer content belongs to its caller:
 * openDrawer attaches it, and emptyDrawer detaches it once the slide is over or the view goes.
 * Page, drawer and drag share drawerWidth_, so whatever changes the width or opens or closes the
 * drawer also works out the page's end margins again.
 */
#include "Features/Manager/ManagerView.hpp"

#include "Features/Manager/PlaceholderPage.hpp"
#include "Storage/LibraryStore.hpp"
#include "Storage/PreferencesFile.hpp"
#include "Support/PlainText.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/DisplayText.hpp"
#include "UI/KeyboardFocus.hpp"
#include "UI/Layout.hpp"
#include "UI/ReadableText.hpp"

#include <gtkmm/gesturedrag.h>

#include <algorithm>
#include <cmath>

namespace vellquin {

namespace DrawerWidth {

// A stored width outside the limits falls back to the standard one, not to the nearest limit. The
// finite test is needed for NaN, which would pass both comparisons as false and be returned.
double initial(std::optional<double> stored) {
    if (!stored || !std::isfinite(*stored) || *stored < minimum || *stored > maximum) return standard;
    return *stored;
}

// The drawer grows leftwards, so the translation is subtracted: from 300, a pointer 40 to the left
// (-40) gives 340, before the limits apply.
double dragged(double start, double translation) { return std::clamp(start - translation, minimum, maximum); }

} // namespace DrawerWidth

namespace {

constexpr int sidebarIdealWidth = 210;
constexpr int sidebarMaximumWidth = 280;

} // namespace

// Loads the layout once, so that the other constructor can bind all its widget references from the
// same builder in its initializer list.
ManagerView::ManagerView(ManagerRoute& route, LibraryStore& store, ProposalInbox* inbox,
                         PreferencesFile& preferences, Executor& executor)
    : ManagerView(Layout::load("manager-view.ui"), route, store, inbox, preferences, executor) {}

ManagerView::ManagerView(const Glib::RefPtr<Gtk::Builder>& layout, ManagerRoute& route, LibraryStore& store,
                         ProposalInbox* inbox, PreferencesFile& preferences, Executor& executor)
    : Gtk::Paned(Gtk::Orientation::HORIZONTAL), route_(route), store_(store), preferences_(preferences),
      sidebar_(route, store, inbox, executor), detail_(Layout::widget<Gtk::Overlay>(layout, "detail")),
      notice_(Layout::widget<Gtk::Label>(layout, "notice")),
      notices_(Layout::widget<Gtk::Box>(layout, "notices")),
      noticeArea_(Layout::widget<Gtk::Box>(layout, "middle")),
      pageHost_(Layout::widget<Gtk::Box>(layout, "page-host")),
      drawerSlide_(Layout::widget<Gtk::Revealer>(layout, "drawer-slide")), drawer_(Layout::widget<Gtk::Box>(layout, "drawer")),
      drawerContent_(Layout::widget<Gtk::Box>(layout, "drawer-content")),
      drawerWidth_(DrawerWidth::initial(preferences.real(DrawerWidth::key))) {
    // The divider takes the focus (F8 moves it): a screen reader names it.
    AccessibleNames::name(*this, "Sidebar and page");
    // Its handle is drawn, not read (unnamed, it read as "GtkPanedHandle").
    for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
        if (g_str_equal(G_OBJECT_TYPE_NAME(child->gobj()), "GtkPanedHandle")) AccessibleNames::decorative(*child);
    }
    set_start_child(sidebar_);
    // Extra window width goes to the page; the sidebar keeps its width and cannot be pushed below
    // its least one.
    set_resize_start_child(false);
    set_shrink_start_child(false);
    set_position(sidebarIdealWidth);
    property_position().signal_changed().connect([this] {
        // Setting the position emits this signal again, but at 280 the test is false, so a drag to
        // 300 is corrected once and the recursion ends.
        if (get_position() > sidebarMaximumWidth) set_position(sidebarMaximumWidth);
    });

    // The drawer's left edge resizes it. The handle moves with the edge, so
    // the pointer is followed in the pane's coordinates, not the handle's.
    auto* handle = &Layout::widget<Gtk::Box>(layout, "drawer-edge");
    handle->set_cursor("ew-resize");
    auto drag = Gtk::GestureDrag::create();
    // The gesture is captured as a plain pointer: these lambdas are stored in its own signals, and
    // a counted reference there would keep it alive for ever. The handle owns it through
    // add_controller. Unset means there is no current point or no way to translate it.
    auto pointerX = [this, handle, gesture = drag.get()]() -> std::optional<double> {
        GtkGesture* raw = GTK_GESTURE(gesture->gobj());
        double x = 0;
        double y = 0;
        if (!gtk_gesture_get_point(raw, gtk_gesture_get_last_updated_sequence(raw), &x, &y)) return std::nullopt;
        double paneX = 0;
        double paneY = 0;
        if (!handle->translate_coordinates(detail_, x, y, paneX, paneY)) return std::nullopt;
        return paneX;
    };
    // The offsets GTK passes are relative to the moving handle, so they are ignored. If no origin
    // could be read here, the updates that follow do nothing.
    drag->signal_drag_begin().connect([this, pointerX](double, double) { dragOrigin_ = pointerX(); });
    drag->signal_drag_update().connect([this, pointerX](double, double) {
        auto x = pointerX();
        if (dragOrigin_ && x) dragDrawerEdge(*x - *dragOrigin_);
    });
    drag->signal_drag_end().connect([this](double, double) {
        dragOrigin_.reset();
        endDrawerDrag();
    });
    handle->add_controller(drag);
    drawerFrame_.setWidth(static_cast<int>(drawerWidth_));
    drawerSlide_.set_child(drawerFrame_);
    // The drawer stands below the page's toolbar, which keeps its search
    // field and its buttons whole at any width of the drawer: laid over
    // it, the field ran under the drawer and Import was hidden. Asked at
    // each allocation, after the page's own, so it follows notices coming
    // and going above the toolbar.
    detail_.signal_get_child_position().connect(
        [this](Gtk::Widget* child, Gdk::Rectangle& allocation) {
            // False hands the child back to the overlay's own placement: for other overlay
            // children, and for the drawer while the page has no header to stand below.
            if (child != &drawerSlide_) return false;
            const int top = headerBottom();
            if (top <= 0) return false;
            int least = 0;
            int natural = 0;
            int ignored = 0;
            drawerSlide_.measure(Gtk::Orientation::HORIZONTAL, -1, least, natural, ignored, ignored);
            // As the overlay's own placement: at least its least width.
            const int width = std::max(least, std::min(natural, detail_.get_width()));
            // Flush right, from the header's bottom to the overlay's. In a 900 by 600 overlay with
            // the header ending at 50 and a drawer 320 wide, this is x 580, y 50, 320 by 550.
            allocation = Gdk::Rectangle(detail_.get_width() - width, top, width, std::max(0, detail_.get_height() - top));
            return true;
        },
        false);
    // Emptied once it has slid out.
    drawerSlide_.property_child_revealed().signal_changed().connect([this] {
        // The property also changes when a slide in ends, and the drawer may be opened again
        // during a slide out. Both tests together let content go only when the drawer is closed
        // and is meant to be.
        if (!drawerSlide_.get_reveal_child() && !drawerSlide_.get_child_revealed()) emptyDrawer();
    });
    set_end_child(detail_);
    set_resize_end_child(true);
    set_shrink_end_child(false);

    connections_.push_back(route_.selectionChanged().connect([this] {
        // Another selection closes the drawer.
        closeDrawer();
        // Must come after closeDrawer, which works out the margins of page_ while that is still
        // the outgoing page. The other way round, a kept page would be hidden with its drawer
        // margin still on.
        showPage();
    }));
    for (sigc::signal<void()>* changed : {&store_.barsChanged(), &store_.sessionsChanged()}) {
        connections_.push_back(changed->connect([this] {
            // The plain pages name what they stand for.
            if (dynamic_cast<PlaceholderPage*>(page_)) showPage();
            // A rename changes the title without changing the page or the selection, so listeners
            // are told here too.
            titleChanged_.emit();
        }));
    }
    // No provider can be registered yet, so the first page is a placeholder; setPageProvider
    // replaces it when its kind is the selected one.
    showPage();
}

ManagerView::~ManagerView() {
    // The route and the store can emit after this view is gone, and these handlers capture it.
    for (auto& connection : connections_) connection.disconnect();
    // The drawer's content is its owner's, not this view's.
    emptyDrawer();
}

// A type of its own, so that GTK calls its measure and allocation.
ManagerView::FixedWidth::FixedWidth(Gtk::Widget& child)
    : Glib::ObjectBase("VellquinFixedWidth"), child_(child) {
    AccessibleNames::layout(*this);
    child_.set_parent(*this);
}

// A child attached with set_parent has to be detached by hand before its parent is finalized.
ManagerView::FixedWidth::~FixedWidth() { child_.unparent(); }

void ManagerView::FixedWidth::setWidth(int width) {
    // Drag steps within one pixel, such as 320.2 and 320.9, both arrive as 320 and cause no new
    // layout.
    if (width == width_) return;
    width_ = width;
    queue_resize();
}

Gtk::SizeRequestMode ManagerView::FixedWidth::get_request_mode_vfunc() const {
    return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH;
}

// Asks for a set width whatever the child would like: with width_ 320, a child of least 260 and
// natural 500 gets 320 for both, while a child of least 350 gets 350. A height asked for with no
// width (-1) is measured at width_. Baselines of -1 mean there are none.
void ManagerView::FixedWidth::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                            int& minimumBaseline, int& naturalBaseline) const {
    minimumBaseline = -1;
    naturalBaseline = -1;
    if (orientation == Gtk::Orientation::HORIZONTAL) {
        int childMinimum = 0;
        int childNatural = 0;
        int ignored = 0;
        child_.measure(orientation, forSize, childMinimum, childNatural, ignored, ignored);
        minimum = std::max(childMinimum, width_);
        natural = minimum;
        return;
    }
    // The height for the width it will have.
    int ignored = 0;
    child_.measure(orientation, forSize < 0 ? width_ : forSize, minimum, natural, ignored, ignored);
}

void ManagerView::FixedWidth::size_allocate_vfunc(int width, int height, int baseline) {
    child_.size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
}

// A kept page is hidden instead of removed when another takes its place. A second call for the
// same page returns early, so one destroy handler is connected; it drops the pointer before it can
// dangle, and track_obj disconnects it if the view goes first.
void ManagerView::keepPage(Gtk::Widget& page) {
    if (!kept_.insert(&page).second) return;
    page.signal_destroy().connect(sigc::track_obj([this, &page] { kept_.erase(&page); }, *this));
}

// Replaces an earlier provider of the kind. An empty one is accepted and leads back to the
// placeholder. When the kind is selected now, the provider is called before this returns.
void ManagerView::setPageProvider(ManagerSelection::Kind kind, PageProvider provider) {
    providers_[kind] = std::move(provider);
    const auto& selection = route_.selection();
    if (selection && selection->kind == kind) showPage();
}

void ManagerView::showPage() {
    Gtk::Widget* next = nullptr;
    const std::optional<ManagerSelection>& selection = route_.selection();
    if (selection) {
        if (auto provider = providers_.find(selection->kind); provider != providers_.end() && provider->second) {
            next = provider->second(*selection);
        }
    }
    // Reached with no selection, with no provider for the kind, or when the provider returned
    // null.
    if (!next) next = placeholderFor(selection);
    // A provider may hand back the page showing, which stays.
    if (next != page_) {
        if (page_) {
            // Focus is released while the page is still in place, before it is hidden or removed.
            KeyboardFocus::release(*page_);
            // A kept page stays a child of the host. Another page loses the host's reference here,
            // and a managed one with no other owner is destroyed, so page_ must not be used again
            // until it is reassigned.
            if (kept_.count(page_)) page_->set_visible(false);
            else pageHost_.remove(*page_);
        }
        page_ = next;
        page_->set_vexpand(true);
        page_->set_hexpand(true);
        if (page_->get_parent() == &pageHost_) {
            page_->set_visible(true);
        } else {
            // A kept page of an earlier window's view.
            if (auto* host = dynamic_cast<Gtk::Box*>(page_->get_parent())) host->remove(*page_);
            pageHost_.append(*page_);
        }
    }
    // Emitted even when the page stayed, since one page may serve two selections with different
    // titles.
    titleChanged_.emit();
}

// Makes a new widget at each call, so showPage sees it as a different page and swaps it in; that
// is how a renamed bar's placeholder gets its new name. The host owns it once it is appended.
Gtk::Widget* ManagerView::placeholderFor(const std::optional<ManagerSelection>& selection) const {
    if (!selection) return Gtk::make_managed<PlaceholderPage>("sidebar.left", "Nothing selected");
    switch (selection->kind) {
    case ManagerSelection::Kind::bar:
        for (const Bar& bar : store_.bars()) {
            // The kind decides which id is set, so barID is dereferenced only in the bar case.
            if (bar.id == *selection->barID()) return Gtk::make_managed<PlaceholderPage>("menubar.rectangle", bar.name);
        }
        return Gtk::make_managed<PlaceholderPage>("menubar.rectangle", "Nothing selected");
    // Going through title() gives the clamped name, or "Session" when the store no longer has the
    // account.
    case ManagerSelection::Kind::session: return Gtk::make_managed<PlaceholderPage>("person.crop.circle", title());
    case ManagerSelection::Kind::settings: return Gtk::make_managed<PlaceholderPage>("gearshape", "Settings");
    case ManagerSelection::Kind::advanced:
        return Gtk::make_managed<PlaceholderPage>("slider.horizontal.3", "Advanced");
    case ManagerSelection::Kind::about: return Gtk::make_managed<PlaceholderPage>("info.circle", "About");
    case ManagerSelection::Kind::proposal:
        return Gtk::make_managed<PlaceholderPage>("tray.and.arrow.down", "Review");
    }
    return Gtk::make_managed<PlaceholderPage>("sidebar.left", "Nothing selected");
}

// Names are looked up in the store at each call, so a rename shows without any cached copy. A
// selected bar or account that is gone yields the general word instead.
std::string ManagerView::title() const {
    const std::optional<ManagerSelection>& selection = route_.selection();
    if (!selection) return "Vellquin";
    switch (selection->kind) {
    case ManagerSelection::Kind::bar:
        for (const Bar& bar : store_.bars()) {
            if (bar.id == *selection->barID()) return DisplayText::clamped(bar.name);
        }
        return "Bar";
    case ManagerSelection::Kind::session:
        for (const Session& session : store_.sessions()) {
            if (session.id == *selection->sessionID()) return DisplayText::clamped(session.name);
        }
        return "Session";
    case ManagerSelection::Kind::settings: return "Settings";
    case ManagerSelection::Kind::about: return "About";
    case ManagerSelection::Kind::advanced: return "Advanced";
    case ManagerSelection::Kind::proposal: return "Review";
    }
    return "Vellquin";
}

void ManagerView::setNoticeShown(bool shown) { notice_.set_visible(shown); }

// Brings the rows in line with the notices by key, so a row whose notice remains keeps its
// widgets. noticeRows_ and noticeLabels_ run in parallel: index i in both is the same row, and
// both must be changed together.
void ManagerView::showNotices(const std::vector<Notices::Notice>& notices) {
    auto shown = [&](const std::string& key) -> const Notices::Notice* {
        for (const Notices::Notice& notice : notices) {
            if (notice.key == key) return &notice;
        }
        return nullptr;
    };
    // Gone ones out; the others' words and buttons as their notice says now.
    for (std::size_t i = noticeRows_.size(); i-- > 0;) {
        const Notices::Notice* notice = shown(noticeRows_[i].key);
        if (!notice) {
            // The area lets go of the label first, because removing the row may destroy it.
            noticeArea_.forget(*noticeLabels_[i]);
            notices_.remove(*noticeRows_[i].row);
            noticeRows_.erase(noticeRows_.begin() + static_cast<std::ptrdiff_t>(i));
            noticeLabels_.erase(noticeLabels_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const Glib::ustring text = PlainText::forDisplay(notice->text);
        if (noticeLabels_[i]->get_label().raw() != text.raw()) noticeLabels_[i]->set_label(text);
        if (Gtk::Button* button = noticeRows_[i].button) {
            button->set_visible(!notice->actionLabel.empty());
            if (!notice->actionLabel.empty()) button->set_label(notice->actionLabel);
        }
    }
    for (const Notices::Notice& notice : notices) {
        // New rows go to the end, so the order on screen is that of arrival. Rows added in this
        // loop count too: a second notice with the same key in one call is skipped.
        if (std::any_of(noticeRows_.begin(), noticeRows_.end(), [&](const NoticeRow& r) { return r.key == notice.key; })) {
            continue;
        }
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        auto* label = Gtk::make_managed<ReadableText>();
        label->set_text(PlainText::forDisplay(notice.text));
        label->set_wrap(true);
        label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
        label->set_xalign(0);
        label->set_hexpand(true);
        label->add_css_class("warning");
        label->add_css_class("manager-notice");
        row->append(*label);
        Gtk::Button* button = nullptr;
        if (!notice.actionLabel.empty()) {
            button = Gtk::make_managed<Gtk::Button>(notice.actionLabel);
            button->set_valign(Gtk::Align::CENTER);
            AccessibleNames::name(*button, notice.actionLabel);
            AccessibleNames::describedBy(*button, *label);
            // Found by its key when pressed: the notice may have been
            // replaced since the button was made.
            button->signal_clicked().connect([this, key = notice.key] {
                if (noticeActed_) noticeActed_(key);
            });
            row->append(*button);
        }
        notices_.append(*row);
        noticeRows_.push_back({notice.key, row, button});
        noticeLabels_.push_back(label);
        noticeArea_.adopt(*label);
    }
    notices_.set_visible(!noticeLabels_.empty());
}

void ManagerView::openDrawer(Gtk::Widget& content) {
    // Opening with the content already inside leaves it attached, even halfway through a slide
    // out; other content is detached first, so the drawer holds one widget.
    if (drawerContent_.get_first_child() != &content) {
        emptyDrawer();
        drawerContent_.append(content);
    }
    // A page's footer (the review's Cancel and Apply) stays clear of it.
    drawerSlide_.set_margin_bottom(footerHeight(page_));
    // closeDrawer turns this off so that a drawer sliding away takes no clicks.
    drawerSlide_.set_can_target(true);
    drawerSlide_.set_reveal_child(true);
    keepPageBesideDrawer();
}

void ManagerView::keepPageBesideDrawer() {
    // Each part so marked ends at the drawer's edge, so what it draws at
    // its end, and the end of its text, stays in sight: as far as its own
    // least width leaves room in the page, so the window never grows for
    // it.
    const int room = pageHost_.get_width();
    // The walk stops at a marked widget, so marks nested inside it add no second margin.
    std::function<void(Gtk::Widget*)> keep = [&](Gtk::Widget* at) {
        if (!at) return;
        if (!at->has_css_class("manager-page-beside-drawer")) {
            for (Gtk::Widget* child = at->get_first_child(); child; child = child->get_next_sibling()) keep(child);
            return;
        }
        int margin = 0;
        if (isDrawerOpen()) {
            int least = 0;
            int natural = 0;
            int ignored = 0;
            // GTK counts margins in a measurement, so the old one is cleared first or it would
            // inflate the least width.
            at->set_margin_end(0);
            at->measure(Gtk::Orientation::HORIZONTAL, -1, least, natural, ignored, ignored);
            margin = static_cast<int>(drawerWidth_);
            // With 700 of room and a drawer of 320, a part of least 450 gets 250, one of least 300
            // gets the full 320, and one of least 800 gets 0. Before the first allocation room is
            // 0 and the drawer's full width is used.
            if (room > 0) margin = std::clamp(room - least, 0, margin);
        }
        at->set_margin_end(margin);
    };
    keep(page_);
}

// Finds the first visible header, depth first, skipping hidden branches, and returns where it
// ends, bottom margin included, in the overlay's coordinates. 0 means no header, one without a
// height yet, or no translation, and the caller then leaves placement to the overlay.
int ManagerView::headerBottom() {
    std::function<Gtk::Widget*(Gtk::Widget*)> find = [&](Gtk::Widget* at) -> Gtk::Widget* {
        if (!at || !at->get_visible()) return nullptr;
        if (at->has_css_class("manager-page-header")) return at;
        for (Gtk::Widget* child = at->get_first_child(); child; child = child->get_next_sibling()) {
            if (Gtk::Widget* found = find(child)) return found;
        }
        return nullptr;
    };
    Gtk::Widget* header = find(page_);
    double x = 0;
    double y = 0;
    if (!header || header->get_height() <= 0 ||
        !header->translate_coordinates(detail_, 0, header->get_height() + header->get_margin_bottom(), x, y)) {
        return 0;
    }
    return static_cast<int>(std::lround(y));
}

// The height of the first footer that has one. A hidden footer counts as 0, and the search goes on
// to its siblings.
int ManagerView::footerHeight(Gtk::Widget* page) {
    if (!page) return 0;
    if (page->has_css_class("manager-page-footer")) return page->get_visible() ? page->get_height() : 0;
    for (Gtk::Widget* child = page->get_first_child(); child; child = child->get_next_sibling()) {
        if (const int height = footerHeight(child)) return height;
    }
    return 0;
}

void ManagerView::closeDrawer() {
    // Set before the margins are worked out and before the revealed state is read, as both depend
    // on whether the drawer is open.
    drawerSlide_.set_reveal_child(false);
    drawerSlide_.set_can_target(false);
    keepPageBesideDrawer();
    // Unmapped, it does not slide: nothing to wait for.
    if (!drawerSlide_.get_child_revealed()) emptyDrawer();
    // A later drag then takes its start from the current width, not from the one this drag began
    // with.
    dragStartWidth_.reset();
}

void ManagerView::emptyDrawer() {
    while (Gtk::Widget* child = drawerContent_.get_first_child()) {
        // Focus inside the content is released before the content leaves the window.
        KeyboardFocus::release(*child);
        drawerContent_.remove(*child);
    }
}

void ManagerView::dragDrawerEdge(double translation) {
    // Translations count from the start of the drag, so the width is fixed once as their base:
    // from 320, steps of -10 and then -25 give 330 and 345, not 355. Coming back from beyond a
    // limit also picks the edge up where the pointer is.
    if (!dragStartWidth_) dragStartWidth_ = drawerWidth_;
    drawerWidth_ = DrawerWidth::dragged(*dragStartWidth_, translation);
    drawerFrame_.setWidth(static_cast<int>(drawerWidth_));
    keepPageBesideDrawer();
}

void ManagerView::endDrawerDrag() {
    // A press without movement never set a start width, so nothing is stored. Otherwise the
    // preference is written once, at the end, and not at each step.
    if (!dragStartWidth_) return;
    dragStartWidth_.reset();
    preferences_.set(DrawerWidth::key, drawerWidth_);
}

} // namespace vellquin
