#include "Features/Proposals/ProposalReviewView.hpp"
#include "Features/Icons/GlyphWidget.hpp"

#include "Features/Icons/IconRenderer.hpp"
#include "Features/Proposals/ProposalFiles.hpp"
#include "Features/Proposals/ProposalInbox.hpp"
#include "Features/Proposals/ReviewRules.hpp"
#include "Platform/AppStyle.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/PlainText.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/Dialogs.hpp"
#include "UI/SessionBadge.hpp"
#include "UI/SymbolImage.hpp"

#include <gdkmm/texture.h>
#include <giomm/file.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include <gdk/gdkkeysyms.h>

#include <system_error>

namespace vellquin {

namespace {

void installReviewStyle() {
    AppStyle::add(".verdict-badge { font-size: smaller; font-weight: 500; padding: 2px 7px; border-radius: 999px; }"
                  ".verdict-green { color: #2ec27e; background-color: alpha(#2ec27e, 0.18); }"
                  ".verdict-orange { color: #ff7800; background-color: alpha(#ff7800, 0.18); }"
                  ".verdict-red { color: #e01b24; background-color: alpha(#e01b24, 0.18); }"
                  ".verdict-yellow { color: #c88800; background-color: alpha(#e5a50a, 0.18); }"
                  ".verdict-secondary { color: alpha(currentColor, 0.55); background-color: alpha(currentColor, 0.1); }"
                  "row.review-editing { background-color: alpha(@accent_bg_color, 0.12); }"
                  ".review-bar { padding: 12px 16px; }");
}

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

// Text from a document or an assistant: never markup, no mnemonic, no
// direction overrides.
Gtk::Label* plainLabel(const std::string& text, bool secondary = false, const char* style = nullptr) {
    auto* label = Gtk::make_managed<Gtk::Label>(PlainText::forDisplay(text));
    label->set_use_markup(false);
    label->set_use_underline(false);
    label->set_xalign(0);
    if (secondary) label->add_css_class("dim-label");
    if (style) label->add_css_class(style);
    return label;
}

Gtk::Label* oneLine(const std::string& text, bool secondary = false, const char* style = nullptr) {
    Gtk::Label* label = plainLabel(text, secondary, style);
    label->set_ellipsize(Pango::EllipsizeMode::END);
    label->set_single_line_mode(true);
    return label;
}

Gtk::Widget* verdictBadge(const Verdict& verdict) {
    auto* badge = Gtk::make_managed<Gtk::Label>(ReviewRules::verdictWord(verdict.kind()));
    badge->add_css_class("verdict-badge");
    badge->add_css_class(colourClass(ReviewRules::verdictColour(verdict.kind())));
    badge->set_valign(Gtk::Align::CENTER);
    return badge;
}

Gtk::Widget* symbol(const std::string& name) {
    auto* image = Gtk::make_managed<SymbolImage>(name, 15, 22);
    image->set_size_request(22, 22);
    image->add_css_class("dim-label");
    return image;
}

Gtk::Widget* flexibleSpace() {
    auto* space = Gtk::make_managed<Gtk::Box>();
    space->set_hexpand(true);
    space->set_size_request(8, -1);
    return space;
}

Gtk::Box* hbox(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, spacing); }
Gtk::Box* vbox(int spacing) { return Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing); }

// The frame every row shares: 2 above and below, half opacity when dimmed.
void frameRow(Gtk::Widget& row, bool dimmed) {
    row.set_margin_top(2);
    row.set_margin_bottom(2);
    row.set_opacity(dimmed ? 0.5 : 1);
}

// The main line and the detail line under it (moves and bar removals).
Gtk::Widget* twoLineRow(Gtk::Widget& check, const std::string& symbolName, const std::string& name,
                        const Verdict& verdict, const std::string& detail) {
    auto* row = hbox(8);
    row->set_valign(Gtk::Align::START);
    check.set_margin_top(3);
    row->append(check);
    auto* lines = vbox(3);
    lines->set_hexpand(true);
    auto* main = hbox(8);
    main->append(*symbol(symbolName));
    main->append(*oneLine(name));
    main->append(*flexibleSpace());
    main->append(*verdictBadge(verdict));
    lines->append(*main);
    Gtk::Label* line = plainLabel(detail, true, "caption");
    line->set_wrap(true);
    line->set_margin_start(30);
    lines->append(*line);
    row->append(*lines);
    return row;
}

} // namespace

ProposalReviewView::ProposalReviewView(ProposalInbox& inbox, LibraryStore& store, Executor& executor,
                                       IconRenderer* icons)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), inbox_(inbox), store_(store), icons_(icons), executor_(executor) {
    installReviewStyle();
    set_hexpand(true);
    set_vexpand(true);
    for (sigc::signal<void()>* changed :
         {&inbox_.reviewChanged(), &inbox_.applyingChanged(), &inbox_.leftOutChanged(), &inbox_.proposalChanged(),
          &inbox_.fileNameChanged(), &inbox_.presentationChanged()}) {
        connections_.push_back(changed->connect([this] { scheduleRedraw(); }));
    }
    // The reviews must describe the present library.
    for (sigc::signal<void()>* changed : {&store_.libraryChanged(), &store_.barsChanged(), &store_.sessionsChanged()}) {
        connections_.push_back(changed->connect([this] {
            if (!applying_) inbox_.refresh(store_);
        }));
    }
    auto keys = Gtk::EventControllerKey::create();
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key == GDK_KEY_Escape && cancelButton_) {
                cancelButton_->activate();
                return true;
            }
            if ((key == GDK_KEY_Return || key == GDK_KEY_KP_Enter) && applyButton_ && applyButton_->get_sensitive()) {
                applyButton_->activate();
                return true;
            }
            return false;
        },
        false);
    add_controller(keys);
    inbox_.refresh(store_);
    redraw();
}

ProposalReviewView::~ProposalReviewView() {
    life_.end();
    for (auto& connection : connections_) connection.disconnect();
}

void ProposalReviewView::setEditing(std::optional<ID<Shortcut>> id) {
    if (editing_ == id) return;
    editing_ = id;
    scheduleRedraw();
}

void ProposalReviewView::scheduleRedraw() {
    if (redrawPending_) return;
    redrawPending_ = true;
    pending_ = executor_.post(life_, [this] { redraw(); });
}

void ProposalReviewView::redraw() {
    pending_.cancel();
    redrawPending_ = false;
    if (face_) remove(*face_);
    face_ = nullptr;
    list_ = nullptr;
    applyButton_ = nullptr;
    cancelButton_ = nullptr;
    sections_.clear();
    rowSections_.clear();
    shown_ = inbox_.presentation();
    if (inbox_.review()) {
        drawContent(*inbox_.review());
    } else {
        drawEmpty();
    }
}

void ProposalReviewView::drawEmpty() {
    auto* box = vbox(12);
    box->set_valign(Gtk::Align::CENTER);
    box->set_halign(Gtk::Align::CENTER);
    box->set_vexpand(true);
    auto* tray = Gtk::make_managed<SymbolImage>("tray", 48, 48);
    tray->add_css_class("dim-label");
    box->append(*tray);
    auto* title = Gtk::make_managed<Gtk::Label>("Nothing to review");
    title->add_css_class("title-2");
    box->append(*title);
    auto* description = Gtk::make_managed<Gtk::Label>(
        "A Vellquin document opened from the file manager, or a change an assistant proposes, shows up here before anything "
        "happens to your bar.");
    description->set_wrap(true);
    description->set_max_width_chars(48);
    description->set_justify(Gtk::Justification::CENTER);
    description->add_css_class("dim-label");
    box->append(*description);
    auto* import = Gtk::make_managed<Gtk::Button>("Import\u2026");
    import->set_halign(Gtk::Align::CENTER);
    import->signal_clicked().connect([this] {
        if (openDocument) ProposalFiles::chooseAndOpen(documentPanels, openDocument);
    });
    box->append(*import);
    face_ = box;
    append(*box);
}

void ProposalReviewView::drawContent(const ProposalReview& review) {
    auto* content = vbox(0);
    content->append(*header(review));
    content->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

    list_ = Gtk::make_managed<Gtk::ListBox>();
    list_->set_selection_mode(Gtk::SelectionMode::NONE);
    list_->add_css_class("rich-list");
    list_->set_header_func([this](Gtk::ListBoxRow* row, Gtk::ListBoxRow* before) {
        const auto index = static_cast<std::size_t>(row->get_index());
        if (index >= rowSections_.size()) return;
        const std::size_t section = rowSections_[index];
        if (before && static_cast<std::size_t>(before->get_index()) < rowSections_.size() &&
            rowSections_[static_cast<std::size_t>(before->get_index())] == section) {
            row->unset_header();
            return;
        }
        auto* caption = hbox(6);
        caption->set_margin_top(index == 0 ? 6 : 14);
        caption->set_margin_bottom(4);
        caption->set_margin_start(8);
        if (!sections_[section].symbol.empty()) caption->append(*symbol(sections_[section].symbol));
        caption->append(*oneLine(sections_[section].caption, true, "heading"));
        row->set_header(*caption);
    });

    for (const BarReview& bar : review.bars) barSection(bar);
    if (!review.moves.empty()) {
        std::size_t section = beginSection({"Between bars", {}});
        for (const MoveReview& move : review.moves) addRow(*moveRow(move), section);
    }
    if (!review.barRenames.empty()) {
        std::size_t section = beginSection({"Bars renamed", {}});
        for (const BarRenameReview& rename : review.barRenames) addRow(*renameRow(rename), section);
    }
    if (!review.barRemovals.empty()) {
        std::size_t section = beginSection({"Bars to remove", {}});
        for (const BarRemovalReview& removal : review.barRemovals) addRow(*barRemovalRow(removal), section);
    }
    if (!review.sessions.empty()) {
        std::size_t section = beginSection({"Accounts", {}});
        for (const SessionReview& account : review.sessions) addRow(*sessionRow(account), section);
    }

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_vexpand(true);
    scroller->set_child(*list_);
    content->append(*scroller);
    content->append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));
    content->append(*footer(review));
    face_ = content;
    append(*content);
}

Gtk::Widget* ProposalReviewView::header(const ProposalReview& review) {
    auto* box = vbox(4);
    box->set_margin_start(16);
    box->set_margin_end(16);
    box->set_margin_top(14);
    box->set_margin_bottom(14);
    Gtk::Label* title = oneLine(inbox_.title(), false, "title-3");
    box->append(*title);
    if (inbox_.proposal() && inbox_.proposal()->source && !inbox_.proposal()->source->empty()) {
        box->append(*oneLine("From " + *inbox_.proposal()->source, true));
    }
    const ProposalReview& applying = inbox_.applying() ? *inbox_.applying() : review;
    Gtk::Label* summary = plainLabel(ReviewRules::summary(applying, inbox_.leftOut()), true);
    summary->set_wrap(true);
    box->append(*summary);
    return box;
}

Gtk::Widget* ProposalReviewView::footer(const ProposalReview& review) {
    auto* box = hbox(12);
    box->add_css_class("review-bar");
    box->set_valign(Gtk::Align::CENTER);
    Gtk::Label* hint = plainLabel(ReviewRules::hint(review, inbox_.applying()), true);
    hint->set_wrap(true);
    hint->set_hexpand(true);
    box->append(*hint);
    cancelButton_ = Gtk::make_managed<Gtk::Button>("Cancel");
    // Deciding redraws the screen on a later turn, never inside the click.
    cancelButton_->signal_clicked().connect([this] { inbox_.dismiss(shown_); });
    box->append(*cancelButton_);
    const ProposalReview& applying = inbox_.applying() ? *inbox_.applying() : review;
    applyButton_ = Gtk::make_managed<Gtk::Button>(ReviewRules::applyTitle(applying));
    applyButton_->add_css_class("suggested-action");
    applyButton_->set_sensitive(ReviewRules::applyEnabled(inbox_.applying()));
    applyButton_->signal_clicked().connect([this] {
        applying_ = true;
        inbox_.apply(shown_, store_);
        applying_ = false;
    });
    box->append(*applyButton_);
    return box;
}

std::size_t ProposalReviewView::beginSection(Section section) {
    sections_.push_back(std::move(section));
    return sections_.size() - 1;
}

void ProposalReviewView::addRow(Gtk::Widget& content, std::size_t section) {
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->set_activatable(false);
    row->set_child(content);
    // The row does nothing of its own: the focus goes to its checkbox,
    // which is named by the row's first line.
    row->set_focusable(false);
    Gtk::CheckButton* check = nullptr;
    Gtk::Label* name = nullptr;
    std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& at) {
        if (!check) check = dynamic_cast<Gtk::CheckButton*>(&at);
        if (auto* label = dynamic_cast<Gtk::Label*>(&at); label && !name && !label->get_text().empty()) name = label;
        for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) find(*child);
    };
    find(content);
    if (check && name) AccessibleNames::labelledBy(*check, *name);
    if (content.has_css_class("review-editing")) {
        content.remove_css_class("review-editing");
        row->add_css_class("review-editing");
    }
    // The header function reads the row's section as the row is added.
    rowSections_.push_back(section);
    list_->append(*row);
}

void ProposalReviewView::barSection(const BarReview& bar) {
    std::size_t section = beginSection({ReviewRules::barCaption(bar), ReviewRules::barSymbol(bar)});
    if (bar.refusal) {
        auto* line = hbox(8);
        line->set_margin_start(24);
        line->append(*symbol("exclamationmark.triangle"));
        line->append(*plainLabel(std::string(description(*bar.refusal)), true));
        addRow(*line, section);
        return;
    }
    if (bar.items.empty()) {
        Gtk::Label* nothing = plainLabel("Nothing on it yet.", true);
        nothing->set_margin_start(24);
        addRow(*nothing, section);
        return;
    }
    const std::unordered_set<ID<Shortcut>> shadowed = ReviewRules::shadowed(bar, inbox_.leftOut());
    for (const ItemReview& item : bar.items) addRow(*itemRow(item, bar, shadowed.contains(item.id)), section);
}

std::optional<Shortcut> ProposalReviewView::resolved(const ItemReview& item, const BarReview& bar) {
    if (item.shortcut) return item.shortcut;
    if (!bar.barID) return std::nullopt;
    std::optional<Library> library = store_.library(*bar.barID);
    if (!library) return std::nullopt;
    return library->find(item.id);
}

Gtk::Widget* ProposalReviewView::glyph(const ItemReview& item, const std::optional<Shortcut>& shortcut) {
    if (!shortcut || !icons_) return symbol(ReviewRules::kindSymbol(item.kind));
    IconRenderer::Glyph drawn = icons_->glyph(*shortcut, 15);
    if (const std::string* text = drawn.asText()) {
        auto* letters = Gtk::make_managed<Gtk::Label>(*text);
        letters->set_size_request(22, 22);
        return letters;
    }
    Gtk::Widget* picture = GlyphWidget::image(*drawn.asImage(), 15);
    if (!picture) return symbol(ReviewRules::kindSymbol(item.kind));
    picture->set_size_request(22, 22);
    return picture;
}

Gtk::Widget* ProposalReviewView::checkbox(const ProposalEntry& entry, bool writes, bool shadowed) {
    if (!writes) {
        auto* space = Gtk::make_managed<Gtk::Box>();
        space->set_size_request(16, 16);
        space->set_valign(Gtk::Align::START);
        return space;
    }
    auto* check = Gtk::make_managed<Gtk::CheckButton>();
    check->set_tooltip_text("Unchecked, it is left out when you apply");
    check->set_sensitive(!shadowed);
    check->set_active(!shadowed && !inbox_.isLeftOut(entry));
    check->set_valign(Gtk::Align::START);
    check->signal_toggled().connect([this, entry, check] { setLeftOut(entry, !check->get_active()); });
    return check;
}

void ProposalReviewView::setLeftOut(const ProposalEntry& entry, bool leave) {
    // The inbox reviews again; the screen redraws on the next idle turn.
    inbox_.setLeftOut(entry, leave, store_);
}

Gtk::Widget* ProposalReviewView::itemRow(const ItemReview& item, const BarReview& bar, bool shadowed) {
    const ProposalEntry entry = ProposalEntry::shortcut(item.id);
    const bool dimmed = shadowed || inbox_.isLeftOut(entry);
    const std::optional<Shortcut> shortcut = resolved(item, bar);

    auto* row = hbox(8);
    row->set_valign(Gtk::Align::START);
    Gtk::Widget* check = checkbox(entry, item.verdict.writes(), shadowed);
    check->set_margin_top(3);
    row->append(*check);
    auto* lines = vbox(3);
    lines->set_hexpand(true);
    auto* main = hbox(8);
    main->append(*glyph(item, shortcut));
    main->append(*oneLine(ReviewRules::entryName(item.name, item.kind)));
    main->append(*flexibleSpace());
    if (item.kind == Target::Kind::group) main->append(*oneLine(ReviewRules::groupCaption(shortcut), true, "caption"));
    if (item.verdict.kind() != Verdict::Kind::added) main->append(*verdictBadge(item.verdict));
    if (shortcut && !dimmed && onEdit) {
        auto* edit = Gtk::make_managed<Gtk::Button>();
        edit->set_child(*symbol("gearshape"));
        edit->add_css_class("flat");
        edit->set_tooltip_text("See what it is, and change it before applying");
        edit->signal_clicked().connect([this, edited = *shortcut, member = item.depth > 0] {
            if (onEdit) onEdit(edited, member);
        });
        main->append(*edit);
    }
    lines->append(*main);

    // Made only for a row with lines: a managed widget never added would
    // never be freed.
    Gtk::Box* details = nullptr;
    auto line = [&details]() -> Gtk::Box& {
        if (!details) {
            details = vbox(1);
            details->set_margin_start(30);
        }
        return *details;
    };
    switch (item.verdict.kind()) {
    case Verdict::Kind::changed:
    case Verdict::Kind::moved:
        for (const FieldChange& change : item.changes) {
            std::string text = change.field;
            text += ": ";
            text += change.from;
            text += " \u2192 ";
            text += change.to;
            line().append(*oneLine(text, true, "caption"));
        }
        break;
    case Verdict::Kind::removed:
        if (item.note) line().append(*plainLabel(*item.note, true, "caption"));
        break;
    case Verdict::Kind::needsAccess: {
        const std::string path = item.verdict.path();
        auto* access = hbox(8);
        Gtk::Label* text = plainLabel(ReviewRules::accessLine(path), true, "caption");
        text->set_wrap(true);
        text->set_hexpand(true);
        access->append(*text);
        auto* choose = Gtk::make_managed<Gtk::Button>("Choose\u2026");
        choose->set_tooltip_text(ReviewRules::chooseTooltip(item.kind));
        choose->set_valign(Gtk::Align::BASELINE);
        choose->signal_clicked().connect([this, item, path] { this->choose(item, path); });
        access->append(*choose);
        line().append(*access);
        break;
    }
    case Verdict::Kind::refused:
        if (item.verdict.refusal()) {
            line().append(*plainLabel(std::string(description(*item.verdict.refusal())), true, "caption"));
        }
        break;
    case Verdict::Kind::added:
    case Verdict::Kind::unchanged: break;
    }
    if (details) lines->append(*details);
    row->append(*lines);

    frameRow(*row, dimmed);
    row->set_margin_start(item.depth * 18);
    if (editing_ && *editing_ == item.id) row->add_css_class("review-editing");
    return row;
}

Gtk::Widget* ProposalReviewView::moveRow(const MoveReview& move) {
    const ProposalEntry entry = ProposalEntry::move(move.id);
    Gtk::Widget* row = twoLineRow(*checkbox(entry, move.verdict.writes(), false), ReviewRules::kindSymbol(move.kind),
                                  move.name.empty() ? std::string("A shortcut") : move.name, move.verdict,
                                  ReviewRules::moveDetail(move));
    frameRow(*row, inbox_.isLeftOut(entry));
    return row;
}

Gtk::Widget* ProposalReviewView::renameRow(const BarRenameReview& rename) {
    const ProposalEntry entry = ProposalEntry::barRename(rename.id);
    auto* row = hbox(8);
    row->append(*checkbox(entry, rename.verdict.writes(), false));
    row->append(*symbol("menubar.rectangle"));
    row->append(*oneLine(ReviewRules::renameText(rename)));
    row->append(*flexibleSpace());
    row->append(*verdictBadge(rename.verdict));
    frameRow(*row, inbox_.isLeftOut(entry));
    return row;
}

Gtk::Widget* ProposalReviewView::barRemovalRow(const BarRemovalReview& removal) {
    const ProposalEntry entry = ProposalEntry::barRemoval(removal.id);
    Gtk::Widget* row = twoLineRow(*checkbox(entry, removal.verdict.writes(), false), "menubar.rectangle",
                                  removal.name.empty() ? std::string("A bar") : removal.name, removal.verdict,
                                  ReviewRules::barRemovalDetail(removal));
    frameRow(*row, inbox_.isLeftOut(entry));
    return row;
}

Gtk::Widget* ProposalReviewView::sessionRow(const SessionReview& account) {
    const ProposalEntry entry = ProposalEntry::session(account.id);
    auto* row = hbox(8);
    row->append(*checkbox(entry, account.verdict.writes(), false));
    auto* mark = Gtk::make_managed<SessionBadge>(account.session, 15);
    mark->set_valign(Gtk::Align::CENTER);
    row->append(*mark);
    row->append(*oneLine(account.session.name));
    row->append(*flexibleSpace());
    if (std::string text = ReviewRules::sessionText(account.verdict); !text.empty()) {
        row->append(*oneLine(text, true, "caption"));
    }
    if (std::optional<Verdict> badge = ReviewRules::sessionBadge(account.verdict)) row->append(*verdictBadge(*badge));
    frameRow(*row, inbox_.isLeftOut(entry));
    return row;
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
    if (std::filesystem::exists(shown, error)) {
        if (folder) request.startFolder = path;
        else request.selected = path;
    } else if (shown.has_parent_path()) {
        request.startFolder = shown.parent_path().string();
    }
    Dialogs::chooseFiles(dynamic_cast<Gtk::Window*>(get_root()), request,
                         [this, alive = life_.token(), id = item.id](std::vector<Glib::RefPtr<Gio::File>> files) {
                             if (!alive || files.empty()) return;
                             const std::string picked = files.front()->get_path();
                             if (picked.empty() || !mint) return;
                             try {
                                 // The bookmark is of the item picked: the path shown becomes its path.
                                 inbox_.reach(id, mint(picked), store_);
                             } catch (const std::exception& failure) {
                                 Log::app().error("cannot bookmark " + std::filesystem::path(picked).filename().string() +
                                                  ": " + failure.what());
                             }
                         });
}

} // namespace vellquin
