#include "Features/Welcome/WelcomeView.hpp"

#include "Core/AppSettings.hpp"
#include "Storage/LibraryStore.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/KeyboardFocus.hpp"

#include <gtkmm/root.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

namespace vellquin {

namespace {

constexpr int inset = 14;
constexpr int markSize = 5;
constexpr int markGap = 4;
// The quaternary foreground: the text colour, faint.
constexpr double faintMark = 0.22;

std::size_t pageIndex(WelcomeView::Page page) { return static_cast<std::size_t>(page); }

} // namespace

WelcomeView::WelcomeView(Welcome& welcome, AppSettings& settings, LibraryStore& store, Executor& executor)
    : welcome_(welcome), settings_(settings), store_(store), column_(Gtk::Orientation::VERTICAL, 12),
      header_(Gtk::Orientation::HORIZONTAL, 8), footer_(Gtk::Orientation::HORIZONTAL, 8), executor_(executor) {
    add_css_class("welcome");
    AccessibleNames::layout(*this);
    // Each time it shows, read from the button that goes on.
    signal_map().connect([this] { sayStep(page()); });
    column_.set_margin(inset);
    column_.set_size_request(width - 2 * inset, -1);

    title_.add_css_class("heading");
    title_.set_xalign(0);
    title_.set_wrap(true);
    title_.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    // A long app name wraps rather than widening the panel.
    title_.set_max_width_chars(24);
    title_.set_hexpand(true);
    title_.set_valign(Gtk::Align::BASELINE);
    marks_.set_content_width(3 * markSize + 2 * markGap);
    marks_.set_content_height(markSize);
    marks_.set_valign(Gtk::Align::CENTER);
    marks_.set_can_target(false);
    // The page is named as it shows; the marks only picture where it is.
    AccessibleNames::decorative(marks_);
    marks_.set_draw_func(sigc::mem_fun(*this, &WelcomeView::drawMarks));
    header_.append(title_);
    header_.append(marks_);

    pages_.set_orientation(Gtk::Orientation::VERTICAL);
    for (Page page : {Page::here, Page::kinds, Page::keys, Page::apps, Page::screens, Page::finish}) {
        Gtk::Box& box = bodies_[pageIndex(page)];
        box.set_orientation(Gtk::Orientation::VERTICAL);
        box.set_spacing(8);
        box.set_visible(false);
        pages_.append(box);
    }

    footer_.set_margin_top(2);
    skip_.set_label("Skip");
    skip_.add_css_class("flat");
    skip_.add_css_class("dim-label");
    again_.set_label("Start Again");
    spacer_.set_hexpand(true);
    back_.set_label("Back");
    on_.add_css_class("suggested-action");
    close_.set_label("Close");
    const std::pair<Gtk::Button*, const char*> identities[] = {
        {&skip_, "skip"}, {&back_, "back"}, {&on_, "on"}, {&again_, "again"}, {&close_, "close"}};
    for (auto [widget, name] : identities) widget->set_name(name);
    footer_.append(skip_);
    footer_.append(again_);
    footer_.append(spacer_);
    footer_.append(back_);
    footer_.append(on_);
    footer_.append(close_);

    skip_.signal_clicked().connect([this] { welcome_.skip(); });
    back_.signal_clicked().connect([this] { welcome_.back(); });
    on_.signal_clicked().connect([this] { welcome_.advance(); });
    again_.signal_clicked().connect([this] { welcome_.restart(); });
    close_.signal_clicked().connect([this] {
        if (onClose) onClose();
    });

    column_.append(header_);
    column_.append(pages_);
    column_.append(footer_);
    set_child(column_);
    confetti_.set_hexpand(true);
    confetti_.set_vexpand(true);
    add_overlay(confetti_);

    manage_.signal_clicked().connect([this] {
        if (onManage) onManage();
    });
    buildHere();
    buildKinds();
    buildFinish();

    auto follow = [this] { this->follow(); };
    for (sigc::signal<void()>* changed : {&welcome_.beat.changed(), &welcome_.finished.changed(),
                                          &welcome_.aside.changed()}) {
        connections_.push_back(changed->connect(follow));
    }
    connections_.push_back(welcome_.heldTier.changed().connect([this] { tickLessons(); }));
    connections_.push_back(welcome_.heldOnce.changed().connect([this] { tickLessons(); }));
    connections_.push_back(welcome_.pressedNumber.changed().connect([this] { tickLessons(); }));
    connections_.push_back(welcome_.madeGroup.changed().connect([this] {
        if (groupNote_) groupNote_->set_visible(*welcome_.madeGroup);
    }));
    // The tally follows the showing bar and the bars while the finish shows.
    auto count = [this] { tally_.set_text(tally()); };
    connections_.push_back(store_.realLibraryChanged().connect(count));
    connections_.push_back(store_.barsChanged().connect(count));
    connections_.push_back(settings_.changed().connect([this](AppSettings::Key key) {
        const bool numbering = key == AppSettings::Key::shortcutKeys || key == AppSettings::Key::customShortcutModifiers;
        if (numbering && shownPage_ == Page::keys) showKeys();
    }));
    this->follow();
}

WelcomeView::~WelcomeView() {
    for (sigc::connection& connection : connections_) connection.disconnect();
    for (Page page : {Page::here, Page::kinds, Page::keys, Page::apps, Page::screens, Page::finish}) {
        if (Content& content = contents_[pageIndex(page)]; content.box) body(page).remove(*content.box);
    }
}

std::optional<DeepLinkCatalog::App> WelcomeView::app(const std::string& bundleID) const {
    if (!catalogue) return std::nullopt;
    for (DeepLinkCatalog::App& candidate : catalogue()) {
        if (candidate.bundleID == bundleID) return std::move(candidate);
    }
    return std::nullopt;
}

std::string WelcomeView::title() const {
    if (*welcome_.finished) return "That is all of it";
    switch (*welcome_.beat) {
    case Welcome::Beat::here: return "You are in the panel now";
    case Welcome::Beat::kinds: {
        const std::optional<Welcome::Aside>& aside = *welcome_.aside;
        if (!aside) return "What can go in it";
        if (aside->kind == Welcome::Aside::Kind::apps) return "Into which app";
        // The app the screen list was made from, looked up once.
        if (screensFor_ == aside->bundleID) return screensApp_ ? screensApp_->name : "Into an app";
        if (std::optional<DeepLinkCatalog::App> found = app(aside->bundleID)) return found->name;
        return "Into an app";
    }
    case Welcome::Beat::keys: return "Reaching them from the keyboard";
    }
    return {};
}

WelcomeView::Page WelcomeView::page() const {
    if (*welcome_.finished) return Page::finish;
    switch (*welcome_.beat) {
    case Welcome::Beat::here: return Page::here;
    case Welcome::Beat::kinds:
        // An aside left set on another step does not show there.
        if (const std::optional<Welcome::Aside>& aside = *welcome_.aside) {
            return aside->kind == Welcome::Aside::Kind::apps ? Page::apps : Page::screens;
        }
        return Page::kinds;
    case Welcome::Beat::keys: return Page::keys;
    }
    return Page::here;
}

std::array<bool, 3> WelcomeView::marks() const {
    std::array<bool, 3> tinted{};
    for (Welcome::Beat beat : Welcome::allBeats) {
        tinted[static_cast<std::size_t>(beat)] =
            *welcome_.finished || static_cast<int>(*welcome_.beat) >= static_cast<int>(beat);
    }
    return tinted;
}

Gtk::Box& WelcomeView::body(Page page) { return bodies_[pageIndex(page)]; }

Gtk::Button& WelcomeView::button(const std::string& identity) {
    for (Gtk::Button* candidate : {&skip_, &back_, &on_, &again_, &close_}) {
        if (candidate->get_name().raw() == identity) return *candidate;
    }
    return on_;
}

void WelcomeView::follow() {
    const bool finished = *welcome_.finished;
    // A side list is made afresh each time it comes up, and for each app.
    const Page shown = page();
    const bool arrived = shownPage_ != shown;
    if (shown == Page::apps && arrived) showApps();
    if (shown == Page::screens && (arrived || screensFor_ != welcome_.aside.value()->bundleID)) {
        showScreens(welcome_.aside.value()->bundleID);
    }
    if (shown == Page::keys && arrived) showKeys();
    // The file row names the app folders open in, as the desktop has it now.
    if (shown == Page::kinds && arrived && folderApp && folderApp() != folderApp_) buildKinds();
    if (shown == Page::finish) tally_.set_text(tally());
    shownPage_ = shown;
    title_.set_text(title());
    for (Page page : {Page::here, Page::kinds, Page::keys, Page::apps, Page::screens, Page::finish}) {
        body(page).set_visible(page == shown);
    }
    // The step's heading and words are read as it shows: Continue, where
    // the focus stays, is explained by them.
    const Glib::ustring summary = AccessibleNames::shownText(body(shown));
    AccessibleNames::describe(on_, summary.empty() ? Glib::ustring(title()) : Glib::ustring(title()) + ". " + summary);
    marks_.queue_draw();

    skip_.set_visible(!finished);
    back_.set_visible(!finished && welcome_.canGoBack());
    on_.set_visible(!finished);
    on_.set_label(*welcome_.beat == Welcome::Beat::keys ? "Done" : "Continue");
    again_.set_visible(finished);
    close_.set_visible(finished);

    if (arrived) sayStep(shown);

    // A fresh burst each time the finish comes up.
    if (finished && !wasFinished_) {
        confetti_.play();
    } else if (!finished && wasFinished_) {
        confetti_.stop();
    }
    wasFinished_ = finished;
}

void WelcomeView::sayStep(Page shown) {
    // A screen reader reads where the focus is: a step that arrives is read
    // from the button that goes on (Continue, described by the step's
    // heading and words; on the finish, Manage Shortcuts). The focus moves
    // there from the footer's other buttons or from nowhere; on Continue
    // already, its new description is read. A control in the step keeps it.
    Gtk::Button& onward = *welcome_.finished ? manage_ : on_;
    if (!onward.get_visible()) return;
    Gtk::Root* root = get_root();
    Gtk::Widget* focus = root ? root->get_focus() : nullptr;
    if (focus && focus != &skip_ && focus != &back_ && focus != &on_ && focus->is_ancestor(body(shown))) return;
    onward.grab_focus();
}

bool WelcomeView::pressReturn() {
    // On the finish Return chooses "Manage Shortcuts".
    Gtk::Button& chosen = *welcome_.finished ? manage_ : on_;
    if (!chosen.get_visible()) return false;
    // A control with the keyboard that takes Return itself does what it
    // says ("A website", "Back"); Return goes forward from anywhere else.
    if (Gtk::Widget* focus = KeyboardFocus::current(*this);
        focus && focus != &chosen && !focus->is_ancestor(chosen) && KeyboardFocus::takesReturn(*focus)) {
        return false;
    }
    // At once: a button's own activation clicks only after its pressed look.
    g_signal_emit_by_name(chosen.gobj(), "clicked");
    return true;
}

bool WelcomeView::pressEscape() {
    for (Gtk::Button* cancel : {&back_, &close_}) {
        if (cancel->get_visible()) {
            g_signal_emit_by_name(cancel->gobj(), "clicked");
            return true;
        }
    }
    return false;
}

void WelcomeView::drawMarks(const Cairo::RefPtr<Cairo::Context>& cr, int, int height) {
    Glib::RefPtr<Gtk::StyleContext> style = marks_.get_style_context();
    Gdk::RGBA tint;
    // GTK 4.8's theme names its accent this way; it defines no accent colour.
    if (!style->lookup_color("theme_selected_bg_color", tint)) tint.set_rgba(0.21, 0.52, 0.89);
    Gdk::RGBA faint = style->get_color();
    faint.set_alpha(faint.get_alpha() * faintMark);
    const std::array<bool, 3> tinted = marks();
    for (std::size_t i = 0; i < tinted.size(); ++i) {
        const Gdk::RGBA& colour = tinted[i] ? tint : faint;
        cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
        const double centre = markSize / 2.0 + static_cast<double>(i) * (markSize + markGap);
        cr->arc(centre, height / 2.0, markSize / 2.0, 0, 2 * M_PI);
        cr->fill();
    }
}

} // namespace vellquin
