// The review's rows: a change's checkbox, icon, name, verdict and detail
// lines, and what its buttons do.
#include "Features/Proposals/ProposalReviewView.hpp"

#include "Features/Icons/GlyphWidget.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Proposals/ProposalInbox.hpp"
#include "Features/Proposals/ReviewRules.hpp"
#include "Features/Proposals/ReviewWidgets.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/Dialogs.hpp"
#include "UI/DisplayText.hpp"
#include "UI/SessionBadge.hpp"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <giomm/file.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/native.h>
#include <gtkmm/tooltip.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vellquin {

namespace {

// Every case returns, so the last return only serves a value outside the enumerators. A colour
// added to the enum without a case here would be drawn as secondary.
const char* colourClass(ReviewRules::Colour colour) {
    switch (colour) {
    case ReviewRules::Colour::green: return "verdict-green";
    case ReviewRules::Colour::orange: return "verdict-orange";
    case ReviewRules::Colour::red: return "verdict-red";
    case ReviewRules::Colour::yellow: return "verdict-yellow";
    case ReviewRules::Colour::secondary: return "verdict-secondary";
    }
    return "verdict-secondary";
}

// A long text's tooltip: wrapped anywhere, never ellipsized by GTK (the
// clamp's "…" is its one ellipsis), and no wider or taller than most of the
// monitor, so it stays on the work area.
void wrappedTooltip(Gtk::Widget& widget, std::string text) {
    // GTK asks for a tooltip only on a widget that has this flag. The handler belongs to the
    // widget it captures by reference, so it isn't called after the widget is gone.
    widget.set_has_tooltip(true);
    widget.signal_query_tooltip().connect(
        [&widget, text = std::move(text)](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            // These hold when the widget isn't on a surface yet or its monitor can't be found: 80
            // by 24, so at most 1920 characters.
            int columns = 80;
            int rows = 24;
            if (auto native = widget.get_native(); native && native->get_surface()) {
                if (auto monitor = widget.get_display()->get_monitor_at_surface(native->get_surface())) {
                    Gdk::Rectangle area;
                    monitor->get_geometry(area);
                    // About 7 by 17 pixels a character of the tooltip's font.
                    columns = std::clamp(area.get_width() * 2 / 3 / 7, 20, 120);
                    // On a 1920 by 1080 monitor the height gives 720 / 17 = 42 rows, and the width
                    // gives 1280 / 7 = 182 columns, cut to 120. The text is then clamped to 120 *
                    // 42 = 5040.
                    rows = std::clamp(area.get_height() * 2 / 3 / 17, 3, 60);
                }
            }
            auto* label = Gtk::make_managed<Gtk::Label>();
            label->set_text(DisplayText::clamped(text, static_cast<std::size_t>(columns * rows)));
            label->set_wrap(true);
            label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
            label->set_max_width_chars(columns);
            label->set_xalign(0);
            tooltip->set_custom(*label);
            // True shows the label. With the false below, this handler runs before GTK's own, so
            // the plain tooltip text set on the same widget doesn't replace the wrapped one.
            return true;
        },
        false);
}

// What a shortcut points to: shortened in the middle to about what `width`
// pixels can show, whole on hover.
Gtk::Label* targetLine(const std::string& text, int width) {
    // A caption's characters are 4 pixels wide at the narrowest: more would
    // not show, yet each measure of the row shapes every one of them.
    const std::size_t shown =
        width > 0 ? std::clamp<std::size_t>(static_cast<std::size_t>(width) / 4, 60, DisplayText::lineLimit)
                  : DisplayText::lineLimit;
    // The limit follows the list's width: 800 pixels allow 200 characters, while 200 pixels would
    // allow 50 and are raised to 60. A width of 0, before anything is laid out, takes the full
    // lineLimit.
    Gtk::Label* label = ReviewWidgets::oneLine(std::string(), true, "caption");
    // Its end shows too: the middle goes, not the end.
    label->set_text(DisplayText::middleClamped(text, shown));
    // The character limit is only an estimate, so a text still too wide for its row loses its
    // middle here as well.
    label->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    // The whole text for screen readers; what shows is the wrapped one.
    AccessibleNames::tooltip(*label, DisplayText::clamped(text, DisplayText::tooltipLimit));
    // A UTF-8 character takes at most four bytes, so this many bytes hold at least tooltipLimit
    // characters, and the handler doesn't keep a copy of a very long text for as long as the row
    // lives.
    wrappedTooltip(*label, text.substr(0, DisplayText::tooltipLimit * 4));
    return label;
}

Gtk::Widget* verdictBadge(const Verdict& verdict) {
    auto* badge = Gtk::make_managed<Gtk::Label>(ReviewRules::verdictWord(verdict.kind()));
    badge->add_css_class("verdict-badge");
    badge->add_css_class(colourClass(ReviewRules::verdictColour(verdict.kind())));
    badge->set_valign(Gtk::Align::CENTER);
    return badge;
}

// It takes the spare width of a main line, so whatever is appended after it sits at the row's
// right end. At least 8 pixels stay between the two sides.
Gtk::Widget* flexibleSpace() {
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_hexpand(true);
    space->set_size_request(8, -1);
    return space;
}

// The frame every row shares: 2 above and below, half opacity when dimmed.
void frameRow(Gtk::Widget& row, bool dimmed) {
    row.set_margin_top(2);
    row.set_margin_bottom(2);
    row.set_opacity(dimmed ? 0.5 : 1);
}

// The frame every row but a bar's own shares: the checkbox, then the main
// line (icon and name) over any detail lines, so every row lines up.
struct RowParts {
    // None of these owns its widget: main sits in lines and lines in row, so all three live as
    // long as the row does.
    Gtk::Box* row;
    Gtk::Box* main;
    Gtk::Box* lines;
};
// The check is any widget, since an entry that writes nothing has an empty box in its place. The
// main line ends with the flexible space, so callers add badges, captions and buttons afterwards
// and these line up on the right.
RowParts rowParts(Gtk::Widget& check, Gtk::Widget& icon, const std::string& name) {
    auto* row = ReviewWidgets::hbox(8);
    row->set_valign(Gtk::Align::START);
    check.set_margin_top(3);
    check.set_valign(Gtk::Align::START);
    row->append(check);
    auto* lines = ReviewWidgets::vbox(3);
    lines->set_hexpand(true);
    auto* main = ReviewWidgets::hbox(8);
    main->append(icon);
    main->append(*ReviewWidgets::oneLine(name));
    main->append(*flexibleSpace());
    lines->append(*main);
    row->append(*lines);
    return {row, main, lines};
}

// The main line and the detail line under it (moves and bar removals).
Gtk::Widget* twoLineRow(Gtk::Widget& check, Gtk::Widget& icon, const std::string& name, const Verdict& verdict,
                        const std::string& detail) {
    RowParts parts = rowParts(check, icon, name);
    parts.main->append(*verdictBadge(verdict));
    Gtk::Label* line = ReviewWidgets::plainLabel(detail, true, "caption");
    line->set_wrap(true);
    line->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    // A glyph's 22 pixels and the 8 given to the main line's hbox make 30, which puts the detail
    // under the name rather than under the icon.
    line->set_margin_start(30);
    parts.lines->append(*line);
    return parts.row;
}

} // namespace

// An entry that writes nothing can't be left out, so it gets a blank of a checkbox's size and its
// name stays in line with the others. fillCell then finds no checkbox in the line and lets the
// list's row take the focus.
Gtk::Widget* ProposalReviewView::checkbox(const ProposalEntry& entry, bool writes, bool shadowed) {
    if (!writes) {
        auto* space = Gtk::make_managed<Gtk::Box>();
        space->set_size_request(16, 16);
        space->set_valign(Gtk::Align::START);
        return space;
    }
    auto* check = Gtk::make_managed<Gtk::CheckButton>();
    AccessibleNames::tooltip(*check, "Unchecked, it is left out when you apply");
    // Under a group that is left out, a member shows unchecked and can't be toggled, whatever its
    // own choice is. That choice stays in the inbox and shows again once the shadow is gone.
    check->set_sensitive(!shadowed);
    // Set before the handler is connected: setting it emits toggled, and drawing a row would
    // otherwise count as the user's own change.
    check->set_active(!shadowed && !inbox_.isLeftOut(entry));
    check->set_valign(Gtk::Align::START);
    // building_ is copied now, while lineWidget has it at this row's line; by the time of a click
    // it names whichever line was made last. The line is recorded and toggling_ raised before
    // setLeftOut, so both are in place for anything that runs inside the call.
    check->signal_toggled().connect([this, entry, check, line = building_] {
        toggled_.push_back(line);
        toggling_ = true;
        setLeftOut(entry, !check->get_active());
        toggling_ = false;
    });
    return check;
}

void ProposalReviewView::setLeftOut(const ProposalEntry& entry, bool leave) {
    // The inbox reviews again; the screen redraws on the next idle turn.
    inbox_.setLeftOut(entry, leave, store_);
}

// The proposal's own shortcut comes first, then the one the library has under that id. A bar
// without a barID has no library to look in. The result is a copy, so it doesn't depend on how
// long findIn's pointer lasts.
std::optional<Shortcut> ProposalReviewView::resolved(const ItemReview& item, const BarReview& bar) {
    if (item.shortcut) return item.shortcut;
    if (!bar.barID) return std::nullopt;
    if (const Shortcut* found = findIn(*bar.barID, item.id)) return *found;
    return std::nullopt;
}

// The pointer holds only while finding_ keeps this bar's library: a later call that sees another
// library, or none, lets it go. Both callers copy the shortcut at once.
const Shortcut* ProposalReviewView::findIn(ID<Bar> bar, ID<Shortcut> id) {
    // Shared, not copied: each removal's row is filled as it scrolls in.
    std::shared_ptr<const Library> library = store_.sharedLibrary(bar);
    // With no library for the bar, its entry goes too, or finding_ would keep the old library in
    // memory.
    if (!library) {
        finding_.erase(bar);
        return nullptr;
    }
    // The first call for a bar creates an empty entry here. Its null library differs from the one
    // just fetched, so it is filled by the same branch that replaces an outdated one.
    Finding& finding = finding_[bar];
    // A changed bar is a new value: its index starts over.
    if (finding.library != library) {
        // The pointers are compared, not the contents. The old library and its index are handed to
        // the inbox instead of being destroyed here, in the middle of filling a row.
        inbox_.discard(std::make_shared<Finding>(std::move(finding)));
        finding = {std::move(library), {}};
    }
    return finding.finder.find(finding.library->shortcuts, id);
}

// The shortcut is looked up in the bar it leaves. With no such bar, or no such shortcut on it,
// glyph gets nothing and draws the symbol of the kind.
Gtk::Widget* ProposalReviewView::moveGlyph(const MoveReview& move) {
    std::optional<Shortcut> shortcut;
    if (move.fromBar)
        if (const Shortcut* found = findIn(*move.fromBar, move.id)) shortcut = *found;
    return glyph(move.kind, shortcut);
}

// The kind's symbol stands in when there is no shortcut, no renderer or no picture. Letters and
// pictures are drawn at 15 in a box of 22, so names start at the same place after either.
Gtk::Widget* ProposalReviewView::glyph(Target::Kind kind, const std::optional<Shortcut>& shortcut) {
    if (!shortcut || !icons_) return ReviewWidgets::symbol(ReviewRules::kindSymbol(kind));
    IconRenderer::Glyph drawn = icons_->glyph(*shortcut, 15);
    if (const std::string* text = drawn.asText()) {
        auto* letters = Gtk::make_managed<Gtk::Label>(*text);
        letters->set_size_request(22, 22);
        return letters;
    }
    // A glyph that isn't text is taken to be an image: asImage is dereferenced without a test, so
    // a third sort of glyph would need its own branch before this.
    Gtk::Widget* picture = GlyphWidget::image(*drawn.asImage(), 15);
    if (!picture) return ReviewWidgets::symbol(ReviewRules::kindSymbol(kind));
    picture->set_size_request(22, 22);
    return picture;
}

// What changes in a row between two drawings has to show in lineState as well: left out is 1,
// shadowed 2, being edited 4. redrawStates makes a line again only when that number differs, so a
// new state drawn only here would stay stale.
Gtk::Widget* ProposalReviewView::itemRow(const ItemReview& item, const BarReview& bar, bool shadowed) {
    const ProposalEntry entry = ProposalEntry::shortcut(item.id);
    const bool dimmed = shadowed || inbox_.isLeftOut(entry);
    const std::optional<Shortcut> shortcut = resolved(item, bar);

    RowParts parts = rowParts(*checkbox(entry, item.verdict.writes(), shadowed), *glyph(item.kind, shortcut),
                              ReviewRules::entryName(item.name, item.kind));
    Gtk::Box* row = parts.row;
    Gtk::Box* main = parts.main;
    Gtk::Box* lines = parts.lines;
    if (item.kind == Target::Kind::group) main->append(*ReviewWidgets::oneLine(ReviewRules::groupCaption(shortcut), true, "caption"));
    // An added entry goes without a badge; every other verdict has one, unchanged included.
    if (item.verdict.kind() != Verdict::Kind::added) main->append(*verdictBadge(item.verdict));
    // A dimmed row has no edit button, so unchecking a line takes the button away and checking it
    // brings it back when the line is made again.
    if (shortcut && !dimmed && onEdit) {
        auto* edit = Gtk::make_managed<Gtk::Button>();
        edit->set_child(*ReviewWidgets::symbol("gearshape"));
        edit->add_css_class("flat");
        // focusEntry finds the button by this name to give the focus back to it. Renamed only
        // here, the focus would go to the line's first control instead.
        edit->set_name("review-edit");
        AccessibleNames::tooltip(*edit, "See what it is, and change it before applying");
        AccessibleNames::name(*edit, "Edit " + ReviewRules::entryName(item.name, item.kind));
        // The shortcut is copied, since the review this row was drawn from may have been replaced
        // by the time of the click. onEdit is tested again then for the same reason.
        edit->signal_clicked().connect([this, edited = *shortcut, member = item.depth > 0] {
            if (onEdit) onEdit(edited, member);
        });
        main->append(*edit);
    }

    // Made only for a row with lines: a managed widget never added would
    // never be freed.
    Gtk::Box* details = nullptr;
    // Detail lines are appended through this, so details stays null until the first one, and a row
    // without any gets no empty box.
    auto line = [&details]() -> Gtk::Box& {
        if (!details) {
            details = ReviewWidgets::vbox(1);
            details->set_margin_start(30);
        }
        return *details;
    };
    const bool writesTarget = item.verdict.kind() == Verdict::Kind::added || item.verdict.kind() == Verdict::Kind::changed;
    // The proposal's own shortcut is meant here, not the resolved one, which may be the library's
    // and would show the target as it was.
    if (writesTarget && item.shortcut) {
        if (std::optional<std::string> target = ReviewRules::targetDetail(item.shortcut->target, appName)) {
            line().append(*targetLine(*target, listWidth()));
            const URLTarget* link = item.shortcut->target.urlTarget();
            // The condition reads as (link && refusal) ? refusal(link->url) : nullopt, so only a
            // web target is asked about, and only when the view was given a refusal function.
            if (std::optional<std::string> refused = link && refusal ? refusal(link->url) : std::nullopt) {
                auto* mark = ReviewWidgets::hbox(4);
                mark->append(*ReviewWidgets::symbol("exclamationmark.triangle"));
                Gtk::Label* why = ReviewWidgets::plainLabel(*refused, false, "caption");
                why->add_css_class("verdict-red");
                why->set_wrap(true);
                why->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
                mark->append(*why);
                line().append(*mark);
            }
        }
    }
    switch (item.verdict.kind()) {
    case Verdict::Kind::changed:
    case Verdict::Kind::moved:
        for (const FieldChange& change : item.changes) {
            // On a changed entry these come below its target; a moved one has only these.
            line().append(*ReviewWidgets::oneLine(ReviewRules::changeLine(change, appName), true, "caption"));
        }
        break;
    case Verdict::Kind::removed:
        if (item.note) line().append(*ReviewWidgets::plainLabel(*item.note, true, "caption"));
        break;
    case Verdict::Kind::needsAccess: {
        // Copied, because the button's handler uses it long after this call has returned.
        const std::string path = item.verdict.path();
        auto* access = ReviewWidgets::hbox(8);
        Gtk::Label* text = ReviewWidgets::plainLabel(ReviewRules::accessLine(path), true, "caption");
        text->set_wrap(true);
        text->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
        AccessibleNames::tooltip(*text, DisplayText::clamped(path, DisplayText::tooltipLimit));
        wrappedTooltip(*text, path.substr(0, DisplayText::tooltipLimit * 4));
        text->set_hexpand(true);
        access->append(*text);
        auto* choose = Gtk::make_managed<Gtk::Button>("Choose\u2026");
        AccessibleNames::tooltip(*choose, ReviewRules::chooseTooltip(item.kind));
        choose->set_valign(Gtk::Align::BASELINE);
        // The local button hides the method of the same name, hence this->. The item is captured
        // whole, as the review it belongs to can be replaced while the row is still on screen.
        choose->signal_clicked().connect([this, item, path] { this->choose(item, path); });
        access->append(*choose);
        line().append(*access);
        break;
    }
    case Verdict::Kind::refused:
        if (item.verdict.refusal()) {
            line().append(*ReviewWidgets::plainLabel(std::string(description(*item.verdict.refusal())), true, "caption"));
        }
        break;
    case Verdict::Kind::added:
    case Verdict::Kind::unchanged: break;
    }
    if (details) lines->append(*details);

    frameRow(*row, dimmed);
    // A member two groups deep starts at 36 pixels. The same depth tells redrawStates which lines
    // under a group belong to it.
    row->set_margin_start(item.depth * 18);
    // The class is a message to fillCell, which takes it off this widget and puts it on the list's
    // own row, so the whole line is marked.
    if (editing_ && *editing_ == item.id) row->add_css_class("review-editing");
    return row;
}

Gtk::Widget* ProposalReviewView::moveRow(const MoveReview& move) {
    const ProposalEntry entry = ProposalEntry::move(move.id);
    // Only items can be shadowed by a group, so moves, renames, bar removals and sessions pass
    // false and dim only when they are left out themselves.
    Gtk::Widget* row = twoLineRow(*checkbox(entry, move.verdict.writes(), false), *moveGlyph(move),
                                  move.name.empty() ? std::string("A shortcut") : move.name, move.verdict,
                                  ReviewRules::moveDetail(move));
    frameRow(*row, inbox_.isLeftOut(entry));
    return row;
}

Gtk::Widget* ProposalReviewView::renameRow(const BarRenameReview& rename) {
    const ProposalEntry entry = ProposalEntry::barRename(rename.id);
    RowParts parts = rowParts(*checkbox(entry, rename.verdict.writes(), false), *ReviewWidgets::symbol("menubar.rectangle"),
                              ReviewRules::renameText(rename));
    parts.main->append(*verdictBadge(rename.verdict));
    frameRow(*parts.row, inbox_.isLeftOut(entry));
    return parts.row;
}

Gtk::Widget* ProposalReviewView::barRemovalRow(const BarRemovalReview& removal) {
    const ProposalEntry entry = ProposalEntry::barRemoval(removal.id);
    Gtk::Widget* row = twoLineRow(*checkbox(entry, removal.verdict.writes(), false), *ReviewWidgets::symbol("menubar.rectangle"),
                                  removal.name.empty() ? std::string("A bar") : removal.name, removal.verdict,
                                  ReviewRules::barRemovalDetail(removal));
    frameRow(*row, inbox_.isLeftOut(entry));
    return row;
}

Gtk::Widget* ProposalReviewView::sessionRow(const SessionReview& account) {
    const ProposalEntry entry = ProposalEntry::session(account.id);
    auto* mark = Gtk::make_managed<SessionBadge>(account.session, 15);
    mark->set_valign(Gtk::Align::CENTER);
    // The badge gets the same 22 pixels as a glyph, so account names line up with the other rows.
    mark->set_size_request(22, 22);
    RowParts parts = rowParts(*checkbox(entry, account.verdict.writes(), false), *mark, account.session.name);
    // An empty text adds no label. The text and the badge are decided separately, so a row can
    // have either, both or neither.
    if (std::string text = ReviewRules::sessionText(account.verdict); !text.empty()) {
        parts.main->append(*ReviewWidgets::oneLine(text, true, "caption"));
    }
    if (std::optional<Verdict> badge = ReviewRules::sessionBadge(account.verdict)) parts.main->append(*verdictBadge(*badge));
    frameRow(*parts.row, inbox_.isLeftOut(entry));
    return parts.row;
}

void ProposalReviewView::choose(const ItemReview& item, const std::string& path) {
    const bool folder = item.kind == Target::Kind::folder;
    Dialogs::Choose request;
    request.kind = folder ? Dialogs::Choose::Kind::folders : Dialogs::Choose::Kind::files;
    request.title = folder ? "Choose a Folder" : "Choose a File";
    request.message = ReviewRules::chooseMessage(item.kind, item.name, path);
    request.acceptLabel = "Choose";
    std::error_code error;
    const std::filesystem::path shown(path);
    // With an error code, exists doesn't throw, and a path that can't be looked at counts as
    // missing. An existing folder is opened and an existing file selected; for a missing
    // /a/b/c.txt the dialog starts in /a/b, and a bare name sets neither.
    if (std::filesystem::exists(shown, error)) {
        if (folder) request.startFolder = path;
        else request.selected = path;
    } else if (shown.has_parent_path()) {
        request.startFolder = shown.parent_path().string();
    }
    Dialogs::chooseFiles(dynamic_cast<Gtk::Window*>(get_root()), request,
                         [this, alive = life_.token(), id = item.id](std::vector<Glib::RefPtr<Gio::File>> files) {
                             // The dialog can outlast the view, so the token is tested before any
                             // member is touched. No files means nothing was chosen, and the
                             // review stays as it is.
                             if (!alive || files.empty()) return;
                             const std::string picked = files.front()->get_path();
                             // A file without a local path, such as one on a remote location,
                             // gives an empty string here and is passed over.
                             if (picked.empty() || !mint) return;
                             // mint runs as an argument of reach, so when it throws, the inbox
                             // hasn't been told anything and the entry still needs access.
                             try {
                                 // The bookmark is of the item picked: the path shown becomes its path.
                                 inbox_.reach(id, mint(picked), store_);
                             } catch (const std::exception& failure) {
                                 // The log gets the file's name only, not the folders it is in.
                                 Log::app().error("cannot bookmark " + std::filesystem::path(picked).filename().string() +
                                                  ": " + failure.what());
                             }
                         });
}

} // namespace vellquin
