/*
 * Draws the icon tabs over a ShortcutDraft and writes choices straight back to it. A press or
 * typed text becomes a Write through IconPickerRules and reaches the draft in write(); the draft's
 * changed signal runs refresh(), which moves the marks, the swatches and the fallback glyph.
 * Coming on screen runs restart(), which picks the tab from the current icon and fills fields and
 * grid. While the code itself sets a field or a segment it raises `updating_`, so that the
 * handlers do not take this for the person's input. Both search fields share one `search_`.
 */
#include "Features/Editor/IconPickerView.hpp"
#include "Features/Icons/GlyphWidget.hpp"

#include "Features/Editor/ColourSwatches.hpp"
#include "Library/IconCatalog.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/Footnote.hpp"
#include "UI/SymbolImage.hpp"
#include "UI/SymbolRegistry.hpp"

#include <gtkmm/eventcontrollerscroll.h>
#include <gtkmm/image.h>
#include <gtkmm/listitem.h>
#include <gtkmm/noselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringobject.h>

#include <algorithm>

namespace vellquin {

namespace {

constexpr int pickerWidth = 320;
constexpr int pickerInset = 14;
constexpr int tabHeight = 240;
// How long the typing in the Image tab pauses before the address is taken.
constexpr double addressPauseSeconds = 0.5;

// The text can be what a person typed, so markup and mnemonics are off: "<" and "_" show as they
// are. The label is managed, so the container it is put in owns it.
Gtk::Label& plainLabel(const std::string& text) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_use_underline(false);
    label->set_text(text);
    return *label;
}

Footnote& centredFootnote(const std::string& text) {
    auto* note = Gtk::make_managed<Footnote>(text);
    note->set_xalign(0.5);
    note->set_justify(Gtk::Justification::CENTER);
    return *note;
}

// A ready glyph in a frame `frame` points square: a picture scaled to fit,
// a text at 30 pt.
Gtk::Widget& pickerGlyph(IconRenderer& icons, const IconRenderer::Glyph& glyph, int frame) {
    if (const std::string* text = glyph.asText()) {
        Gtk::Label& letters = plainLabel(*text);
        letters.add_css_class("vellquin-glyph-text");
        letters.set_size_request(frame, frame);
        return letters;
    }
    (void)icons;
    Gtk::Widget* image = GlyphWidget::image(*glyph.asImage(), frame);
    // With no image to show, an empty label stands in, so that the caller has a widget to append
    // in either case.
    if (!image) return *Gtk::make_managed<Gtk::Label>();
    image->set_size_request(frame, frame);
    return *image;
}

Gtk::ScrolledWindow& pickerScroller(Gtk::Widget& child, int height) {
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::ALWAYS);
    // The grid fits its columns to the picker, whatever cells it made.
    scroller->set_propagate_natural_width(false);
    // 320 - 2 * 14 = 292, the same width the picker asks for itself in its constructor.
    scroller->set_min_content_width(pickerWidth - 2 * pickerInset);
    scroller->set_size_request(-1, height);
    AccessibleNames::scroller(*scroller, "Icons");
    scroller->set_child(child);
    return *scroller;
}

void replaceStrings(const Glib::RefPtr<Gtk::StringList>& model, const std::vector<std::string>& texts) {
    std::vector<Glib::ustring> items(texts.begin(), texts.end());
    // One splice swaps the whole list, so the grid hears of a single change instead of one for
    // each string.
    model->splice(0, model->get_n_items(), items);
}

std::string pageName(IconPickerRules::Tab tab) {
    return std::string(IconPickerRules::title(tab));
}

} // namespace

IconPickerView::IconPickerView(ShortcutDraft& draft, IconRenderer& icons, Executor& executor)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10), draft_(draft), icons_(icons),
      symbolModel_(Gtk::StringList::create({})), emojiModel_(Gtk::StringList::create({})), executor_(executor) {
    add_css_class("vellquin-icon-picker");
    set_margin(pickerInset);
    // Exactly as wide as the tab strip, never narrower than 320 with the inset.
    set_size_request(pickerWidth - 2 * pickerInset, -1);
    set_halign(Gtk::Align::CENTER);

    buildTabs();
    pages_.set_transition_type(Gtk::StackTransitionType::NONE);
    pages_.set_vhomogeneous(false);
    // Not homogeneous: measuring a hidden grid would make its cells.
    pages_.set_hhomogeneous(false);
    pages_.add(buildDefaultTab(), pageName(Tab::none));
    pages_.add(buildSymbolTab(), pageName(Tab::symbol));
    pages_.add(buildEmojiTab(), pageName(Tab::emoji));
    pages_.add(buildLetterTab(), pageName(Tab::letter));
    pages_.add(buildImageTab(), pageName(Tab::image));
    // Each page is read by its tab's title.
    for (Gtk::Widget* child = pages_.get_first_child(); child; child = child->get_next_sibling()) {
        AccessibleNames::page(pages_, *child, pages_.get_page(*child)->get_name());
    }
    append(pages_);
    buildTintRow();

    // Connected after the pages and the tint row are built, because refresh() calls into colours_
    // and plain_, which buildTintRow() makes.
    draftChanged_ = draft_.changed().connect([this] { refresh(); });
    // Filled when it comes on screen: a form whose popover never opens
    // pays for no grid.
    signal_map().connect([this] { restart(); });
}

IconPickerView::~IconPickerView() {
    // The delayed address write is posted under life_, which ends first. The draft's handler
    // captures a bare `this`, which sigc cannot track, so it has to be disconnected by hand.
    life_.end();
    draftChanged_.disconnect();
}

void IconPickerView::buildTabs() {
    strip_.add_css_class("linked");
    strip_.set_halign(Gtk::Align::CENTER);
    for (Tab tab : IconPickerRules::allTabs) {
        auto* segment = Gtk::make_managed<Gtk::ToggleButton>();
        segment->set_child(plainLabel(pageName(tab)));
        AccessibleNames::name(*segment, pageName(tab));
        // Joining the first segment's group makes GTK keep no more than one of them pressed.
        if (!segments_.empty()) segment->set_group(*segments_.front());
        segment->signal_toggled().connect([this, segment, tab] {
            // A change of tab toggles two segments, the one going off and the one going on;
            // get_active() lets only the second through. The `updating_` test keeps out the
            // toggles setTab() makes itself.
            if (!updating_ && segment->get_active()) showTab(tab);
        });
        strip_.append(*segment);
        segments_.push_back(segment);
        AccessibleNames::choice(*segment);
    }
    AccessibleNames::choices(strip_, "Kind of icon");
    append(strip_);
}

Gtk::Widget& IconPickerView::buildDefaultTab() {
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    page->set_margin_top(8);
    page->set_margin_bottom(8);
    fallback_.set_halign(Gtk::Align::CENTER);
    fallback_.set_size_request(44, 44);
    page->append(fallback_);
    page->append(centredFootnote("The icon this shortcut has anyway: an app's own, a file's kind, or the site's."));
    useIt_.set_halign(Gtk::Align::CENTER);
    useIt_.signal_clicked().connect([this] { write(IconPickerRules::noIcon()); });
    page->append(useIt_);
    return *page;
}

// Fills the category row of either searching tab. The tab picks which members are used, so the two
// rows keep separate chips and separate chosen groups.
Gtk::Box& IconPickerView::chipRow(Tab tab) {
    const bool symbols = tab == Tab::symbol;
    Gtk::Box& row = symbols ? symbolChips_ : emojiChips_;
    auto& buttons = symbols ? symbolChipButtons_ : emojiChipButtons_;
    row.set_margin_start(1);
    row.set_margin_end(1);
    row.set_valign(Gtk::Align::CENTER);
    auto addChip = [&](std::optional<std::string> group, const std::string& title, const std::string& symbol) {
        auto* chip = Gtk::make_managed<Gtk::Button>();
        chip->set_has_frame(false);
        chip->add_css_class("vellquin-chip");
        AccessibleNames::tooltip(*chip, title);
        auto* face = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 4);
        face->append(*Gtk::make_managed<SymbolImage>(symbol, 11, 12));
        Gtk::Label& name = plainLabel(title);
        name.add_css_class("caption");
        face->append(name);
        chip->set_child(*face);
        AccessibleNames::name(*chip, title);
        AccessibleNames::choice(*chip, group == (symbols ? symbolCategory_ : emojiCategory_));
        chip->signal_clicked().connect([this, symbols, group] {
            (symbols ? symbolCategory_ : emojiCategory_) = group;
            // The search text stays as it is. On Symbol the group and the search narrow the list
            // together; on Emoji typed text still wins in refreshEmoji(), and the new group shows
            // once the search is emptied.
            if (symbols) refreshSymbols();
            else refreshEmoji();
            refreshChips();
        });
        row.append(*chip);
        // The click handler above has copied the group already, so it can be moved into the list
        // that refreshChips() walks.
        buttons.emplace_back(std::move(group), chip);
    };
    AccessibleNames::choices(row, "Category");
    // No group stands for all of them, which is also what restart() resets both categories to.
    addChip(std::nullopt, "All", "square.grid.2x2");
    for (const IconCatalog::Group& group : symbols ? IconCatalog::groups() : IconCatalog::emojiGroups()) {
        addChip(group.name, group.name, group.symbol);
    }
    return row;
}

// Sets up the cells of one grid. GTK reuses them: setup makes a button once, and bind runs each
// time that button is given another string. What a cell stands for now is therefore kept in
// cells_, which clicks, marks and markedCells() all read, and both grids share that one map.
void IconPickerView::setupGrid(Gtk::GridView& grid, bool symbols) {
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([this, symbols](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* cell = Gtk::make_managed<Gtk::Button>();
        cell->set_has_frame(false);
        cell->add_css_class("vellquin-icon-cell");
        if (symbols) {
            cell->set_child(*Gtk::make_managed<SymbolImage>("", 15, 30));
            ++symbolCellsMade_;
        } else {
            Gtk::Label& face = plainLabel("");
            face.add_css_class("vellquin-emoji-cell");
            cell->set_child(face);
            ++emojiCellsMade_;
        }
        // The text is looked up at the press, not captured here, because the cell has no string
        // yet at setup and may be bound to several in turn. The copy leaves the map's own text in
        // place while write() runs.
        cell->signal_clicked().connect([this, cell, symbols] {
            auto found = cells_.find(cell);
            if (found == cells_.end()) return;
            std::string text = found->second;
            write(symbols ? IconPickerRules::symbolWrite(std::move(text)) : IconPickerRules::emojiWrite(std::move(text)));
        });
        item->set_child(*cell);
        cells_[cell] = "";
        // However the grid lets go of a cell, it is forgotten here.
        cell->signal_destroy().connect([this, cell] { cells_.erase(cell); });
    });
    factory->signal_bind().connect([this, symbols](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* cell = dynamic_cast<Gtk::Button*>(item->get_child());
        auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
        if (!cell || !text) return;
        std::string value = text->get_string();
        if (symbols) {
            if (auto* image = dynamic_cast<SymbolImage*>(cell->get_child())) image->setName(value);
            // In words, not the symbol's identifier ("bookmark.fill"), and
            // said once: GTK 4.8 gives the tooltip as the description too.
            AccessibleNames::tooltip(*cell, SymbolRegistry::words(value));
            AccessibleNames::describe(*cell, "");
        } else if (auto* face = dynamic_cast<Gtk::Label*>(cell->get_child())) {
            face->set_text(value);
        }
        AccessibleNames::name(*cell, symbols ? SymbolRegistry::words(value) : value);
        // GTK 4.8's grid reads its cell by type ("GtkListItemWidget"): the
        // cell holding the button is named as the button.
        if (Gtk::Widget* holder = cell->get_parent()) {
            AccessibleNames::name(*holder, symbols ? SymbolRegistry::words(value) : value);
        }
        // A reused cell may still carry the mark of its former string, so the class is taken off
        // as well as put on.
        if (value == draft_.iconText()) cell->add_css_class("vellquin-chosen");
        else cell->remove_css_class("vellquin-chosen");
        // Moved last, since the name and the mark above still read the value.
        cells_[cell] = std::move(value);
    });
    // The grid holds no selection of its own: the choice lives in the draft and shows only as the
    // "vellquin-chosen" class.
    grid.set_model(Gtk::NoSelection::create(symbols ? symbolModel_ : emojiModel_));
    grid.set_factory(factory);
    AccessibleNames::name(grid, symbols ? "Symbols" : "Emoji");
    grid.set_min_columns(1);
    grid.set_max_columns(9);
    grid.set_halign(Gtk::Align::CENTER);
}

Gtk::Box& IconPickerView::searchPage(Tab tab) {
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    Gtk::SearchEntry& search = tab == Tab::symbol ? symbolSearch_ : emojiSearch_;
    search.set_property("placeholder-text", Glib::ustring("Search"));
    AccessibleNames::name(search, tab == Tab::symbol ? "Search symbols" : "Search emoji");
    // Capturing the field by reference is sound because it is a member of this picker, not a local
    // of this method.
    search.signal_changed().connect([this, &search, tab] {
        if (!updating_) setSearch(search.get_text().raw(), tab);
    });
    page->append(search);
    Gtk::ScrolledWindow* chips = &(tab == Tab::symbol ? symbolChipScroller_ : emojiChipScroller_);
    // The row runs past the picker's width: its scroll bar shows that
    // there is more, and the plain wheel moves it along as well.
    chips->set_policy(Gtk::PolicyType::AUTOMATIC, Gtk::PolicyType::NEVER);
    AccessibleNames::scroller(*chips, "Category");
    chips->set_child(chipRow(tab));
    auto wheel = Gtk::EventControllerScroll::create();
    wheel->set_flags(Gtk::EventControllerScroll::Flags::VERTICAL);
    wheel->signal_scroll().connect(
        [chips](double, double dy) {
            auto along = chips->get_hadjustment();
            // One notch moves a third of the visible width, but no less than 30: a row 292 wide
            // moves about 97, one 60 wide moves 30 and not 20.
            const double step = std::max(along->get_page_size() / 3, 30.0);
            // The furthest value is the upper end less one page, where the last chip meets the
            // right edge; the clamp keeps the row from running past either end.
            along->set_value(std::clamp(along->get_value() + dy * step, along->get_lower(),
                                        along->get_upper() - along->get_page_size()));
            // Reports the wheel as handled, so that nothing around the row scrolls along with it.
            return true;
        },
        false);
    chips->add_controller(wheel);
    page->append(*chips);
    return *page;
}

Gtk::Widget& IconPickerView::buildSymbolTab() {
    Gtk::Box* page = &searchPage(Tab::symbol);

    noSymbol_.add_css_class("dim-label");
    noSymbol_.add_css_class("caption");
    noSymbol_.set_margin_top(20);
    noSymbol_.set_margin_bottom(20);
    noSymbol_.set_valign(Gtk::Align::START);
    setupGrid(symbolGrid_, true);
    symbolResult_.add(pickerScroller(symbolGrid_, tabHeight), "grid");
    symbolResult_.add(noSymbol_, "none");
    // The stack asks for the grid's height whichever page shows, so the picker does not shrink
    // when a search finds nothing.
    symbolResult_.set_size_request(-1, tabHeight);
    // The grid says its own name.
    AccessibleNames::page(symbolResult_, *symbolResult_.get_child_by_name("grid"), "");
    AccessibleNames::page(symbolResult_, noSymbol_, noSymbol_.get_text());
    page->append(symbolResult_);
    return *page;
}

// The search field here filters nothing: what is typed is itself offered as the icon. The result
// stack therefore has the grid for an empty search and the "typed" page for any other.
Gtk::Widget& IconPickerView::buildEmojiTab() {
    Gtk::Box* page = &searchPage(Tab::emoji);

    setupGrid(emojiGrid_, false);
    emojiResult_.add(pickerScroller(emojiGrid_, tabHeight), "grid");
    auto* typedPage = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    typedPage->set_margin_top(16);
    typedPage->set_margin_bottom(16);
    typedPage->set_valign(Gtk::Align::START);
    Gtk::Label& offer = plainLabel("Use what you typed");
    offer.add_css_class("dim-label");
    offer.add_css_class("caption");
    typedPage->append(offer);
    typed_.set_has_frame(false);
    typed_.set_halign(Gtk::Align::CENTER);
    Gtk::Label& typedFace = plainLabel("");
    typedFace.add_css_class("vellquin-typed-emoji");
    typed_.set_child(typedFace);
    AccessibleNames::name(typed_, "Use what you typed");
    typed_.signal_clicked().connect([this] {
        // Works from search_ at the moment of the press and cuts it by the same rule as the face
        // refreshEmoji() draws, so the icon written is the one shown.
        if (auto typed = IconPickerRules::typedEmoji(search_)) write(IconPickerRules::emojiWrite(*typed));
    });
    typedPage->append(typed_);
    emojiResult_.add(*typedPage, "typed");
    emojiResult_.set_size_request(-1, tabHeight);
    AccessibleNames::page(emojiResult_, *emojiResult_.get_child_by_name("grid"), "");
    AccessibleNames::page(emojiResult_, *typedPage, "Use what you typed");
    page->append(emojiResult_);
    return *page;
}

Gtk::Widget& IconPickerView::buildLetterTab() {
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    page->set_size_request(-1, tabHeight);
    page->append(*Gtk::make_managed<Footnote>("Up to three characters, drawn as text."));
    letters_.set_placeholder_text("AB");
    AccessibleNames::name(letters_, "Letters");
    letters_.add_css_class("vellquin-letters");
    letters_.set_alignment(0.5);
    letters_.set_size_request(150, -1);
    letters_.set_width_chars(4);
    letters_.set_halign(Gtk::Align::CENTER);
    letters_.signal_changed().connect([this] {
        if (updating_) return;
        const std::string typed = letters_.get_text().raw();
        std::string kept = IconPickerRules::letters(typed);
        // Typing "ABCD" gives "ABC", which is put back into the field. Raising `updating_` makes
        // the change signal from set_text() return early, so the letters are written once, below.
        // Position -1 puts the cursor after the last character.
        if (kept != typed) {
            // Characters beyond the third are dropped at once.
            updating_ = true;
            letters_.set_text(kept);
            letters_.set_position(-1);
            updating_ = false;
        }
        // An emptied field is written too, as no icon.
        write(IconPickerRules::lettersWrite(kept));
    });
    page->append(letters_);
    return *page;
}

Gtk::Widget& IconPickerView::buildImageTab() {
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    page->set_size_request(-1, tabHeight);
    page->append(centredFootnote("The address of a picture: a PNG, a JPEG or an SVG. It is fetched once and kept."));
    address_.set_placeholder_text("https://example.com/icon.png");
    AccessibleNames::name(address_, "Picture address");
    address_.signal_changed().connect([this] {
        if (updating_) return;
        // Each keystroke drops the wait before it and starts a new half second, so only a pause in
        // the typing leads to a write. Until then `addressPending_` marks text the draft does not
        // have yet, and the note about the former address is hidden.
        addressTyped_.cancel();
        addressPending_ = true;
        addressNote_.set_visible(false);
        addressTyped_ = executor_.postAfter(life_, seconds(addressPauseSeconds), [this] { writeAddress(); });
    });
    page->append(address_);
    addressNote_.set_text("The picture at this address could not be loaded.");
    addressNote_.set_wrap(true);
    addressNote_.set_xalign(0);
    addressNote_.add_css_class("caption");
    addressNote_.add_css_class("error");
    addressNote_.set_visible(false);
    page->append(addressNote_);
    // track_obj ties the handler to this picker, so the connection ends with it even when the
    // renderer lives on.
    icons_.picturesArrived().connect(sigc::track_obj([this] { refreshAddressNote(); }, *this));
    return *page;
}

// Runs when the typing pauses, or earlier from seedFields(). An address that addressWrite()
// refuses leaves the draft's icon as it was. The pending flag is cleared first because
// refreshAddressNote() keeps the note hidden while it is set.
void IconPickerView::writeAddress() {
    addressPending_ = false;
    if (std::optional<IconPickerRules::Write> written = IconPickerRules::addressWrite(address_.get_text().raw())) {
        write(*written);
    }
    refreshAddressNote();
}

void IconPickerView::refreshAddressNote() {
    // Goes by the draft's icon and not by the field: after a half-typed address the note still
    // speaks of the picture last written.
    std::optional<IconOverride> icon = currentIcon();
    const std::optional<URL> address = icon ? icon->imageURL() : std::nullopt;
    addressNote_.set_visible(!addressPending_ && address && icons_.pictureFailed(*address));
}

// Makes three pages for one row: the palette, the monochrome choice and an empty one. Both swatch
// rows read and write the draft's single tint through the same two functions, so they need no
// syncing with each other, only a refresh().
void IconPickerView::buildTintRow() {
    append(tintDivider_);
    auto get = [this] { return draft_.iconTint(); };
    auto set = [this](ColourSwatches::Tint tint) { draft_.setIconTint(std::move(tint)); };
    colours_ = Gtk::make_managed<ColourSwatches>(get, set, "As it comes");
    plain_ = Gtk::make_managed<ColourSwatches>(get, set, "As it comes", ColourSwatches::Offer::monochrome);
    // One width for every tab: the Emoji tab shows the stack's empty page.
    tintRow_.set_hhomogeneous(true);
    tintRow_.set_vhomogeneous(false);
    tintRow_.add(*colours_, "colours");
    tintRow_.add(*plain_, "plain");
    auto* noTint = Gtk::make_managed<Gtk::Box>();
    tintRow_.add(*noTint, "none");
    AccessibleNames::page(tintRow_, *colours_, "Colour");
    // One of its swatches is "Monochrome".
    AccessibleNames::page(tintRow_, *plain_, "Colour");
    AccessibleNames::page(tintRow_, *noTint, "No colour");
    append(tintRow_);
}

// Starts the picker over each time it is mapped: searches and groups are cleared, then the tab and
// the fields are taken from the draft's icon. The fields are cleared under `updating_`, so that
// setSearch() does not run halfway through.
void IconPickerView::restart() {
    updating_ = true;
    search_.clear();
    symbolSearch_.set_text("");
    emojiSearch_.set_text("");
    symbolCategory_.reset();
    emojiCategory_.reset();
    updating_ = false;
    // The tab has to be set before the grids are refreshed, because refreshSymbols() and
    // refreshEmoji() return at once unless their own tab is current.
    setTab(IconPickerRules::startingTab(currentIcon()));
    seedFields();
    refreshSymbols();
    refreshEmoji();
    refreshChips();
    refresh();
}

void IconPickerView::showTab(Tab tab) {
    if (tab == tab_) return;
    setTab(tab);
    // Also fills the grid of the tab now on show.
    setSearch("", tab);
    // The icon may have changed on the tab just left, so the fields are read anew: after a symbol
    // was picked there, the Letter field opens empty.
    seedFields();
    refresh();
}

void IconPickerView::setTab(Tab tab) {
    tab_ = tab;
    updating_ = true;
    // set_active() emits toggled as a press does; without `updating_` each of these calls could
    // lead back into showTab().
    for (Tab each : IconPickerRules::allTabs) segment(each).set_active(each == tab);
    updating_ = false;
    pages_.set_visible_child(pageName(tab));
    const bool tint = IconPickerRules::offersTint(tab);
    tintDivider_.set_visible(tint);
    // Emoji gets the empty page, Symbol and Letter the palette, Default and Image the monochrome
    // choice. The row itself stays in place on Emoji; only the divider is hidden.
    tintRow_.set_visible_child(!tint ? "none" : IconPickerRules::offersColour(tab) ? "colours" : "plain");
}

void IconPickerView::seedFields() {
    // An address typed just before is kept, not lost to the new tab.
    if (addressPending_) {
        // The wait is cancelled so that the same address is not written a second time when it
        // would have run out.
        addressTyped_.cancel();
        writeAddress();
    }
    // Read only after the pending write, or the address field would be set back to the icon from
    // before it.
    std::optional<IconOverride> icon = currentIcon();
    updating_ = true;
    letters_.set_text(IconPickerRules::letters(IconPickerRules::seededLetters(icon)));
    address_.set_text(IconPickerRules::seededAddress(icon));
    updating_ = false;
}

// Text and kind are both set each time, so that a kind left by one tab does not stay with text
// from another; for noIcon() both are emptied.
void IconPickerView::write(const IconPickerRules::Write& write) {
    draft_.setIconKind(write.kind);
    draft_.setIconText(write.text);
}

void IconPickerView::setSearch(const std::string& text, Tab from) {
    const bool changed = text != search_;
    search_ = text;
    updating_ = true;
    // The field being typed in already holds this text and is left alone, so its cursor does not
    // move; the other tab's field is brought into line.
    if (symbolSearch_.get_text().raw() != text) symbolSearch_.set_text(text);
    if (emojiSearch_.get_text().raw() != text) emojiSearch_.set_text(text);
    updating_ = false;
    // Typing a symbol's name searches every group.
    if (changed && from == Tab::symbol && !text.empty()) symbolCategory_.reset();
    refreshSymbols();
    refreshEmoji();
    refreshChips();
}

void IconPickerView::refreshSymbols() {
    // A grid makes cells as soon as its model fills, so only the grid on
    // show is filled.
    if (tab_ != Tab::symbol) return;
    std::vector<std::string> names = IconPickerRules::symbols(symbolCategory_, search_);
    // A splice replaces every item, so an unchanged list is left alone and its cells are not bound
    // again for nothing.
    if (names != symbolNames_) {
        symbolNames_ = names;
        replaceStrings(symbolModel_, symbolNames_);
    }
    symbolResult_.set_visible_child(symbolNames_.empty() ? "none" : "grid");
}

void IconPickerView::refreshEmoji() {
    if (tab_ != Tab::emoji) return;
    std::optional<std::string> typed = IconPickerRules::typedEmoji(search_);
    // The model and emojiNames_ are not touched while typed text shows, so going back to the same
    // group needs no refill.
    if (typed) {
        if (auto* face = dynamic_cast<Gtk::Label*>(typed_.get_child())) face->set_text(*typed);
        emojiResult_.set_visible_child("typed");
        return;
    }
    std::vector<std::string> emoji = IconCatalog::emoji(emojiCategory_);
    if (emoji != emojiNames_) {
        emojiNames_ = emoji;
        replaceStrings(emojiModel_, emojiNames_);
    }
    emojiResult_.set_visible_child("grid");
}

void IconPickerView::refreshChips() {
    auto mark = [](const auto& buttons, const std::optional<std::string>& chosen) {
        // With no category chosen the "All" chip matches, as its group is empty too. The class
        // shows the choice to the eye, and choice() passes the same state to assistive technology.
        for (const auto& [group, chip] : buttons) {
            if (group == chosen) chip->add_css_class("vellquin-on");
            else chip->remove_css_class("vellquin-on");
            AccessibleNames::choice(*chip, group == chosen);
        }
    };
    mark(symbolChipButtons_, symbolCategory_);
    mark(emojiChipButtons_, emojiCategory_);
}

void IconPickerView::refresh() {
    // Off screen it is drawn afresh when it comes back.
    if (!get_mapped()) return;
    // The button clears the shortcut's own icon, so it can be pressed only while the draft has
    // icon text.
    useIt_.set_sensitive(!draft_.iconText().empty());
    // A change of the draft binds no cell again, so the marks bind once set are moved here, over
    // the cells of both grids.
    for (auto& [cell, text] : cells_) {
        if (text == draft_.iconText()) cell->add_css_class("vellquin-chosen");
        else cell->remove_css_class("vellquin-chosen");
    }
    colours_->refresh();
    plain_->refresh();
    refreshFallback();
}

// Shows what the shortcut would look like without an icon of its own. Icon and name are blanked
// before the comparison, so typing a name or picking icons draws nothing anew; a change to another
// part of the shortcut does.
void IconPickerView::refreshFallback() {
    Shortcut own = draft_.previewed();
    own.icon.reset();
    own.name.clear();
    if (fallbackFor_ == own) return;
    fallbackFor_ = own;
    while (Gtk::Widget* child = fallback_.get_first_child()) fallback_.remove(*child);
    fallback_.append(pickerGlyph(icons_, icons_.glyph(own, 30), 44));
}

std::optional<IconOverride> IconPickerView::currentIcon() const {
    // Taken from the finished shortcut as an IconOverride, which the tab and the fields need; the
    // cells' marks compare the draft's plain iconText() instead.
    return draft_.finished().icon;
}

std::vector<Gtk::Button*> IconPickerView::chips(Tab tab) {
    std::vector<Gtk::Button*> out;
    for (const auto& [group, chip] : tab == Tab::symbol ? symbolChipButtons_ : emojiChipButtons_) out.push_back(chip);
    return out;
}

std::vector<std::string> IconPickerView::symbolCells() const {
    return symbolResult_.get_visible_child_name() == "grid" ? symbolNames_ : std::vector<std::string>{};
}

// emojiNames_ keeps the last list even behind the "typed" page, so the visible page decides
// whether those cells count as shown.
std::vector<std::string> IconPickerView::emojiCells() const {
    return emojiResult_.get_visible_child_name() == "grid" ? emojiNames_ : std::vector<std::string>{};
}

std::vector<std::string> IconPickerView::markedCells() const {
    std::vector<std::string> out;
    for (const auto& [cell, text] : cells_) {
        // cells_ holds the cells of both grids, and those of a hidden tab can still carry the
        // mark; the mapped test leaves them out. Sorting makes the result independent of the map's
        // order.
        if (cell->has_css_class("vellquin-chosen") && cell->get_mapped()) out.push_back(text);
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool IconPickerView::showsTypedChoice() const {
    return emojiResult_.get_visible_child_name() == "typed";
}

bool IconPickerView::showsTintRow() const {
    // The page's name is asked because tintRow_ stays visible on the Emoji tab, where it shows its
    // empty page.
    return tintRow_.get_visible_child_name() != "none";
}

bool IconPickerView::showsColours() const {
    // False on the monochrome page as well, although showsTintRow() is true there.
    return tintRow_.get_visible_child_name() == "colours";
}

} // namespace vellquin
