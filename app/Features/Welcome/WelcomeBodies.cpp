// The bodies of the introduction's steps, side lists and finish.
#include "Features/Welcome/WelcomeView.hpp"

#include "Core/AppSettings.hpp"
#include "Features/Welcome/KeyCap.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/PlainText.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/AppIcon.hpp"
#include "UI/SymbolImage.hpp"

#include <gtkmm/drawingarea.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

namespace vellquin {

namespace {

// A label that wraps at the width it is given rather than asking for the
// width of its whole text, so the panel keeps its width.
Gtk::Label* welcomeWrapped(const std::string& text, std::initializer_list<const char*> classes) {
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_use_markup(false);
    label->set_use_underline(false);
    label->set_wrap(true);
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    // Caps the natural width at about 16 characters; expanding and filling then let the label take
    // whatever width its parent has to give.
    label->set_max_width_chars(16);
    // The label fills its width, so the text needs its own alignment to start at the left edge.
    label->set_xalign(0);
    label->set_halign(Gtk::Align::FILL);
    label->set_hexpand(true);
    for (const char* name : classes) label->add_css_class(name);
    return label;
}

Gtk::Box* welcomeColumn(int spacing) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing);
    box->set_halign(Gtk::Align::FILL);
    return box;
}

SymbolImage* welcomeSymbol(const std::string& name, double side, double frame,
                           std::initializer_list<const char*> classes) {
    auto* image = Gtk::make_managed<SymbolImage>(name, side, frame);
    for (const char* cls : classes) image->add_css_class(cls);
    return image;
}

} // namespace

// The visible inside of a row's button: the symbol, the title above the note, and a chevron. It
// carries no click handling or accessible name; kindRow() adds both to the button around it.
Gtk::Box* WelcomeView::kindLabel(const WelcomeContent::Row& row) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 9);
    box->append(*welcomeSymbol(row.symbol, 13, 18, {"dim-label"}));
    Gtk::Box* texts = welcomeColumn(1);
    texts->set_valign(Gtk::Align::CENTER);
    // App names, template titles and names are plain text, as names are
    // everywhere in the app.
    texts->append(*welcomeWrapped(PlainText::forDisplay(row.title), {}));
    texts->append(*welcomeWrapped(PlainText::forDisplay(row.note), {"caption", "dim-label"}));
    box->append(*texts);
    SymbolImage* chevron = welcomeSymbol("chevron.right", 10, 10, {"dim-label", "welcome-faint"});
    chevron->set_margin_start(4);
    box->append(*chevron);
    return box;
}

// A flat button that runs the action on each click. The button is managed, so the container it is
// put into decides how long it and the action live.
Gtk::Button* WelcomeView::kindRow(const WelcomeContent::Row& row, std::function<void()> action) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->add_css_class("flat");
    button->add_css_class("welcome-row");
    button->set_child(*kindLabel(row));
    // The button's child is a box rather than a text, so the title is set as its accessible name
    // and the note as its description.
    AccessibleNames::name(*button, PlainText::forDisplay(row.title));
    // The argument list is variadic and must end with -1. The temporary text lives until the call
    // returns.
    gtk_accessible_update_property(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   PlainText::forDisplay(row.note).c_str(), -1);
    button->signal_clicked().connect(std::move(action));
    return button;
}

// Puts both marks in the row and shows one of them. The pair handed back through marker, ticked
// first and open second, lets tickLessons() swap them later without building the page again;
// marker may be null when nobody needs that.
Gtk::Box* WelcomeView::lesson(bool done, const std::vector<std::string>& caps, const std::string& text,
                              std::pair<Gtk::Widget*, Gtk::Widget*>* marker) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    SymbolImage* ticked = welcomeSymbol("checkmark.circle.fill", 13, 13, {"welcome-tint"});
    SymbolImage* open = welcomeSymbol("circle", 13, 13, {"dim-label", "welcome-faint"});
    for (SymbolImage* mark : {ticked, open}) {
        mark->set_valign(Gtk::Align::START);
        mark->set_margin_top(2);
        row->append(*mark);
    }
    // Only the mark says whether the step is done.
    ticked->say("Done");
    open->say("Not done yet");
    ticked->set_visible(done);
    open->set_visible(!done);
    if (marker) *marker = {ticked, open};
    Gtk::Box* column = welcomeColumn(4);
    auto* capRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
    for (const std::string& cap : caps) capRow->append(*Gtk::make_managed<KeyCap>(cap));
    column->append(*capRow);
    column->append(*welcomeWrapped(text, {"dim-label"}));
    row->append(*column);
    return row;
}

// Builds the buttons and records each one in content.rows in the same order, which is what rows()
// reports later. It expects a Content whose rows are still empty, because it takes an earlier
// entry there as the sign that a divider is needed.
Gtk::Widget* WelcomeView::list(Content& content,
                               std::vector<std::pair<WelcomeContent::Row, std::function<void()>>> rows, bool scrolls) {
    Gtk::Box* stack = welcomeColumn(0);
    for (auto& [row, action] : rows) {
        // The first row finds nothing recorded and gets no divider, so three rows are parted by
        // two.
        const bool dividerAbove = !content.rows.empty();
        if (dividerAbove) stack->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
        // Only the action is moved out; the row itself is still needed for the record below.
        Gtk::Button* button = kindRow(row, std::move(action));
        stack->append(*button);
        content.rows.push_back({row, dividerAbove, button});
    }
    content.scrolls = scrolls;
    if (!scrolls) {
        stack->add_css_class("welcome-box");
        stack->set_overflow(Gtk::Overflow::HIDDEN);
        return stack;
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // Never sideways: the labels wrap instead, and only the height can overflow.
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    // Indicators that stay, as a list that scrolls should show.
    scroller->set_overlay_scrolling(false);
    AccessibleNames::scroller(*scroller, "Kinds");
    // The same minimum and maximum fix the height, however many rows the list holds.
    scroller->set_min_content_height(WelcomeContent::scrollHeight);
    scroller->set_max_content_height(WelcomeContent::scrollHeight);
    scroller->set_propagate_natural_width(true);
    scroller->add_css_class("welcome-box");
    scroller->set_overflow(Gtk::Overflow::HIDDEN);
    scroller->set_child(*stack);
    return scroller;
}

// Swaps a page's body for a new one. The old box leaves the page at once but is kept in retired_
// until a posted task clears it, so a click handler still running in one of its buttons does not
// lose the button, or the values it captured, under its feet.
void WelcomeView::place(Page page, Content content) {
    const std::size_t index = static_cast<std::size_t>(page);
    if (contents_[index].box) {
        body(page).remove(*contents_[index].box);
        retired_.push_back(std::move(contents_[index].box));
        executor_.post(alive_, [this] { retired_.clear(); });
    }
    body(page).append(*content.box);
    // Rows, markers and the scrolling flag are replaced together with the box, so none of them
    // points into the body that was taken out.
    contents_[index] = std::move(content);
}

void WelcomeView::buildHere() {
    Content content;
    // Owned by the Content rather than managed, so that place() decides when it is destroyed. The
    // managed widgets inside go with it.
    content.box = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    const std::string lead = "Vellquin has no window of its own. The mark it just put in the panel is the whole "
                             "app: click it for your bars, your shortcuts and Settings.";
    content.box->append(*welcomeWrapped(lead, {"dim-label"}));
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    box->add_css_class("welcome-box");
    Gtk::DrawingArea* icon = AppIcon::area(18);
    icon->set_margin_start(10);
    box->append(*icon);
    Gtk::Label* where = welcomeWrapped("This one, among the tray icons.", {"dim-label"});
    where->set_margin_top(8);
    where->set_margin_bottom(8);
    where->set_margin_end(10);
    box->append(*where);
    content.box->append(*box);
    place(Page::here, std::move(content));
}

void WelcomeView::buildKinds() {
    Content content;
    content.box = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    content.box->append(*welcomeWrapped(
        "Any of these becomes one icon in the panel. Nothing is added until you choose it.", {"dim-label"}));
    std::vector<std::pair<WelcomeContent::Row, std::function<void()>>> rows;
    // Kept beside the rows built from it, so the view knows which answer they show. An unset
    // callback counts as no app.
    folderApp_ = folderApp ? folderApp() : std::nullopt;
    for (const WelcomeContent::KindRow& kind : WelcomeContent::kinds(folderApp_)) {
        // The kind is copied into the handler, which outlives the loop variable.
        rows.emplace_back(kind.row, [this, which = kind.kind] { chose(which); });
    }
    // This list is shown at its full height, whatever its length.
    content.box->append(*list(content, std::move(rows), false));
    Gtk::Label* note = welcomeWrapped(
        "Your group is empty. In the list behind this, drag a shortcut onto it and it moves inside.",
        {"caption", "dim-label", "welcome-faint"});
    // Hidden rather than left out: groupNote_ keeps the label within reach, so it can be shown
    // later without building the page again.
    note->set_visible(*welcome_.madeGroup);
    groupNote_ = note;
    content.box->append(*note);
    place(Page::kinds, std::move(content));
}

// Carries out a click on the kinds page. A website or a group goes straight to make(), an app or a
// file goes through the picker first, and the last kind adds nothing itself: it only opens the app
// list through the observable aside.
void WelcomeView::chose(WelcomeContent::Kind kind) {
    switch (kind) {
    case WelcomeContent::Kind::website:
        // Without a blank link to start from, the click does nothing.
        if (std::optional<Target> link = WelcomeContent::blankLink()) make(std::move(*link), "", EditorOpening::plain);
        return;
    case WelcomeContent::Kind::app: pick(Pick::apps); return;
    case WelcomeContent::Kind::fileOrFolder: pick(Pick::filesOrFolders); return;
    case WelcomeContent::Kind::group:
        welcome_.madeGroup.set(true);
        make(Target::group(GroupTarget()), "", EditorOpening::plain);
        return;
    case WelcomeContent::Kind::intoApp: welcome_.aside.set(Welcome::Aside::apps()); return;
    }
}

// Builds the app list from the catalogue's answer; an unset catalogue gives an empty list. A click
// on a row only names the app in aside and adds no shortcut.
void WelcomeView::showApps() {
    // Asked once for this showing of the list.
    const std::vector<DeepLinkCatalog::App> apps = catalogue ? catalogue() : std::vector<DeepLinkCatalog::App>{};
    Content content;
    content.box = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    content.box->append(*welcomeWrapped(
        "The app decides what its links can point at, so this asks which app first.", {"dim-label"}));
    std::vector<std::pair<WelcomeContent::Row, std::function<void()>>> rows;
    for (const DeepLinkCatalog::App& app : apps) {
        // The id is copied, because the app list is local and gone before any click.
        rows.emplace_back(WelcomeContent::appRow(app), [this, bundleID = app.bundleID] {
            welcome_.aside.set(Welcome::Aside::screens(bundleID));
        });
    }
    // From scrollingRows apps upwards the list scrolls at a fixed height; one fewer and it is as
    // tall as its rows.
    content.box->append(*list(content, std::move(rows), apps.size() >= WelcomeContent::scrollingRows));
    place(Page::apps, std::move(content));
}

// Remembers which app was asked for and what app() found for it. When nothing is found, an empty
// box is still placed, so the screens of the app shown before do not stay on the page.
void WelcomeView::showScreens(const std::string& bundleID) {
    screensFor_ = bundleID;
    screensApp_ = app(bundleID);
    Content content;
    content.box = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    if (screensApp_) {
        content.box->append(*welcomeWrapped(
            "Which screen. What it needs to know is asked by name in the editor, never as an address to paste.",
            {"dim-label"}));
        std::vector<std::pair<WelcomeContent::Row, std::function<void()>>> rows;
        for (WelcomeContent::Screen& screen : WelcomeContent::screens(*screensApp_)) {
            // The handler owns a copy of the screen and passes copies on to make(), so a second
            // click works just like the first.
            rows.emplace_back(screen.row, [this, screen] { make(screen.target, screen.name, screen.opening); });
        }
        // Only the offered screens count, not the rows above them.
        const bool scrolls = screensApp_->offered().size() >= WelcomeContent::scrollingRows;
        // An empty list would still draw its frame, so it is left out.
        if (!rows.empty()) content.box->append(*list(content, std::move(rows), scrolls));
    }
    place(Page::screens, std::move(content));
}

// Shows one of three things: that number keys are off, that held keys cannot be read, or the two
// lessons. An unset heldKeysReadable counts as readable. Only the lessons fill the markers, and an
// empty set of markers tells tickLessons() that there is nothing to tick.
void WelcomeView::showKeys() {
    Content content;
    content.box = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    auto text = [&](const std::string& line, std::initializer_list<const char*> classes) {
        content.box->append(*welcomeWrapped(line, classes));
    };
    text(WelcomeContent::keysIntro, {"dim-label"});
    const WelcomeContent::Lessons lessons = WelcomeContent::lessons(
        NumberKeys::resolved(settings_.shortcutKeys(), settings_.customShortcutModifiers()));
    if (lessons.off) {
        text(*lessons.off, {"dim-label"});
    } else if (heldKeysReadable && !heldKeysReadable()) {
        text(WelcomeContent::keysUnavailable, {"dim-label"});
    } else {
        // Sized before the lessons are built: each writes through a pointer into this vector, and
        // growing it afterwards could leave that pointer dangling.
        content.markers.resize(2);
        // Both lessons are built as not done; the call to tickLessons() below puts in their real
        // state.
        content.box->append(*lesson(false, {lessons.heldCap}, lessons.heldText, &content.markers[0]));
        content.box->append(*lesson(false, {"1", "2", "3"}, lessons.pressText, &content.markers[1]));
        if (lessons.extraNote) text(*lessons.extraNote, {"caption", "dim-label", "welcome-faint"});
    }
    place(Page::keys, std::move(content));
    // Must follow place(), because the markers are read from contents_, where place() has just
    // moved them.
    tickLessons();
}

// Changes only which marks are visible, so it can run whenever the lessons' state changes without
// disturbing the rest of the page.
void WelcomeView::tickLessons() {
    const std::vector<std::pair<Gtk::Widget*, Gtk::Widget*>>& markers = contents_[static_cast<std::size_t>(Page::keys)].markers;
    if (markers.empty()) return;
    // Each ticked once done, and left ticked: the second lesson is done
    // with the keys let go again.
    const bool done[] = {*welcome_.heldOnce || welcome_.heldTier->has_value(), *welcome_.pressedNumber};
    // The order is that of showKeys(): the held modifiers first, the pressed number second. The
    // bound of 2 matches the done array.
    for (std::size_t i = 0; i < markers.size() && i < 2; ++i) {
        markers[i].first->set_visible(done[i]);
        markers[i].second->set_visible(!done[i]);
    }
}

// Meant to run once for a view: tally_ and manage_ are members, not managed widgets, and a widget
// can have only one parent, so a second build would append them while they still sit in the first
// box. The text of tally_ is not set here; tally() composes it.
void WelcomeView::buildFinish() {
    Content content;
    content.box = std::make_unique<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    SymbolImage* check = welcomeSymbol("checkmark.circle.fill", 14, 14, {"welcome-tint"});
    line->append(*check);
    tally_.set_xalign(0);
    tally_.set_wrap(true);
    tally_.set_max_width_chars(16);
    tally_.set_hexpand(true);
    line->append(tally_);
    content.box->append(*line);
    content.box->append(*welcomeWrapped(
        "Vellquin stays in the panel. Click its icon for your bars, your shortcuts and Settings, where this is "
        "waiting under “The introduction” if you want it again.",
        {"dim-label"}));
    auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    label->set_halign(Gtk::Align::CENTER);
    label->append(*welcomeSymbol("slider.horizontal.below.rectangle", 14, 14, {}));
    label->append(*Gtk::make_managed<Gtk::Label>("Manage Shortcuts"));
    manage_.set_child(*label);
    // As with the rows, the button holds a box, so its name has to be given separately.
    AccessibleNames::name(manage_, "Manage Shortcuts");
    manage_.set_name("manage");
    manage_.add_css_class("suggested-action");
    manage_.set_hexpand(true);
    manage_.set_margin_top(6);
    content.box->append(manage_);
    place(Page::finish, std::move(content));
}

std::string WelcomeView::tally() const {
    return WelcomeContent::tally(store_.realLibrary(), store_.bars().size());
}

// Adds one shortcut and then asks for the editor on it. While a damaged bar is held, nothing is
// added and no editor opens.
void WelcomeView::make(Target target, std::string name, const EditorOpening& opening) {
    if (showsHeldBar()) return;
    Shortcut shortcut = WelcomeContent::made(std::move(target), std::move(name), opening);
    // Copied before the shortcut is moved into the library, since the editor is opened by id.
    const ID<Shortcut> id = shortcut.id;
    // The showing bar's own library: a preview's would be lost with it.
    store_.mutateReal([&](Library& library) { library.add(std::move(shortcut)); });
    // Comes after the change, so the id is already in the library when the editor is asked for it.
    if (onEdit) onEdit(id, opening);
}

// True tells the caller to stop. This is more than a query, as it also brings up the Manager, so
// it belongs only where the person has just chosen something.
bool WelcomeView::showsHeldBar() {
    // A bar held after a damaged file keeps nothing added to it: the Manager
    // says what happened to it instead.
    if (!store_.isHeldAfterCorruption()) return false;
    if (onManage) onManage();
    return true;
}

void WelcomeView::pick(Pick choice) {
    // The picker is checked first, so that without one the Manager does not open either.
    if (!pickItems || showsHeldBar()) return;
    pickItems(choice, [this, alive = alive_.token()](std::vector<TargetFactory::Draft> drafts) {
        // The answer can come after the view is gone, so the token is checked before any member is
        // touched. An empty choice changes nothing.
        if (!alive || drafts.empty()) return;
        std::optional<ID<Shortcut>> last;
        std::vector<Shortcut> made;
        for (TargetFactory::Draft& draft : drafts) {
            made.push_back(WelcomeContent::made(std::move(draft.target), std::move(draft.suggestedName),
                                                EditorOpening::plain));
            // Read before the shortcuts are moved away below. Each round overwrites it, so three
            // chosen files add three shortcuts but open the editor only on the third.
            last = made.back().id;
        }
        // One change, so observers see every chosen item at once.
        store_.mutateReal([&](Library& library) {
            for (Shortcut& shortcut : made) library.add(std::move(shortcut));
        });
        if (last && onEdit) onEdit(*last, EditorOpening::plain);
    });
}

// The rows of the body placed last on that page. The reference follows contents_, so buttons taken
// from it must not be kept past the next place().
const std::vector<WelcomeView::ShownRow>& WelcomeView::rows(Page page) const {
    return contents_[static_cast<std::size_t>(page)].rows;
}

bool WelcomeView::scrolls(Page page) const { return contents_[static_cast<std::size_t>(page)].scrolls; }

// One entry for each lesson, in page order, and empty when the keys page shows a sentence instead.
// It reads the marks themselves rather than welcome_, so it reports what the page was last told to
// show.
std::vector<bool> WelcomeView::lessonMarks() const {
    std::vector<bool> marks;
    for (const auto& [ticked, open] : contents_[static_cast<std::size_t>(Page::keys)].markers) {
        marks.push_back(ticked->get_visible());
    }
    return marks;
}

} // namespace vellquin
