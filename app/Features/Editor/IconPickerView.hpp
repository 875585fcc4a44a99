#pragma once
// The icon picker the editor shows under its icon button: five tabs
// (Default, Symbol, Emoji, Letter, Image), the tint row under all but Emoji,
// and every choice written into the draft at once (its icon text, the kind
// the tab stands for, its tint). There is no confirm step; closing keeps
// what was written.
//
// Each time it comes on screen it starts afresh: the tab that shows the
// current icon, the fields filled from it, the search empty, every group.
// A change of tab empties the search and fills the fields again. It reads
// the draft under observation, so a change from anywhere marks the chosen
// cell and swatch anew. The symbol and emoji grids are Gtk::GridViews over
// list models: only the cells in view are made. What it shows and writes
// is worked out by IconPickerRules. The Image tab writes its address once
// the typing pauses for half a second and the address is complete (its
// host has a dot inside), so a picture is fetched for the address typed,
// not for each of its beginnings; a picture that fails to
// load says so under the field. Main thread only.

#include "Features/Editor/IconPickerRules.hpp"
#include "Features/Editor/ShortcutDraft.hpp"
#include "Support/Executor.hpp"
#include "Features/Icons/IconRenderer.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/gridview.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/togglebutton.h>

#include <optional>
#include <map>
#include <string>
#include <vector>

namespace vellquin {

class ColourSwatches;

class IconPickerView : public Gtk::Box {
public:
    using Tab = IconPickerRules::Tab;

    IconPickerView(ShortcutDraft& draft, IconRenderer& icons, Executor& executor);
    ~IconPickerView() override;

    // Starts afresh: the tab of the current icon, the fields filled from
    // it, no search, every group. Done whenever the picker is mapped.
    void restart();

    Tab tab() const { return tab_; }
    // Shows another tab (as a click on its segment does).
    void showTab(Tab tab);
    const std::string& search() const { return search_; }
    const std::optional<std::string>& symbolCategory() const { return symbolCategory_; }
    const std::optional<std::string>& emojiCategory() const { return emojiCategory_; }

    // For tests and screenshots: the parts on show.
    Gtk::ToggleButton& segment(Tab tab) { return *segments_.at(static_cast<std::size_t>(tab)); }
    Gtk::Button& useItButton() { return useIt_; }
    Gtk::Entry& lettersField() { return letters_; }
    Gtk::Entry& addressField() { return address_; }
    Gtk::ScrolledWindow& symbolChipScroller() { return symbolChipScroller_; }
    const Gtk::Label& addressNote() const { return addressNote_; }
    Gtk::SearchEntry& symbolSearch() { return symbolSearch_; }
    Gtk::SearchEntry& emojiSearch() { return emojiSearch_; }
    // The chips of a tab: "All", then one per group.
    std::vector<Gtk::Button*> chips(Tab tab);
    Gtk::GridView& symbolGrid() { return symbolGrid_; }
    Gtk::GridView& emojiGrid() { return emojiGrid_; }
    // The names or emoji the grids offer now.
    std::vector<std::string> symbolCells() const;
    std::vector<std::string> emojiCells() const;
    // The cells made so far: the grids make only those in view.
    std::size_t symbolCellsMade() const { return symbolCellsMade_; }
    std::size_t emojiCellsMade() const { return emojiCellsMade_; }
    // The cells on show now whose text is the icon text.
    std::vector<std::string> markedCells() const;
    Gtk::Label& noSymbolLabel() { return noSymbol_; }
    Gtk::Button& typedButton() { return typed_; }
    bool showsTypedChoice() const;
    bool showsTintRow() const;
    bool showsColours() const;
    // The tint row's two forms: colours, or "As it comes" and "Monochrome".
    ColourSwatches& colourSwatches() { return *colours_; }
    ColourSwatches& plainSwatches() { return *plain_; }

private:
    void buildTabs();
    Gtk::Widget& buildDefaultTab();
    Gtk::Widget& buildSymbolTab();
    Gtk::Widget& buildEmojiTab();
    Gtk::Widget& buildLetterTab();
    Gtk::Widget& buildImageTab();
    void buildTintRow();
    Gtk::Box& chipRow(Tab tab);
    // The search field and the chip row that head the Symbol and Emoji tabs.
    Gtk::Box& searchPage(Tab tab);
    void setupGrid(Gtk::GridView& grid, bool symbols);

    // Shows the tab's page and segment and its tint row.
    void setTab(Tab tab);
    void seedFields();
    void write(const IconPickerRules::Write& write);
    void setSearch(const std::string& text, Tab from);
    void refreshSymbols();
    void refreshEmoji();
    void refreshChips();
    void refresh();
    void refreshFallback();
    void writeAddress();
    void refreshAddressNote();
    // The icon as the draft reads it now (the tab's kind included).
    std::optional<IconOverride> currentIcon() const;

    ShortcutDraft& draft_;
    IconRenderer& icons_;
    Tab tab_ = Tab::symbol;
    std::string search_;
    std::optional<std::string> symbolCategory_;
    std::optional<std::string> emojiCategory_;
    bool updating_ = false;
    // The grid cells that exist, with the text each shows now; declared
    // before the grids, whose teardown of cells reads it.
    std::map<Gtk::Button*, std::string> cells_;
    std::vector<std::string> symbolNames_;
    std::vector<std::string> emojiNames_;

    Gtk::Box strip_{Gtk::Orientation::HORIZONTAL, 0};
    std::vector<Gtk::ToggleButton*> segments_;
    Gtk::Stack pages_;

    // Default.
    Gtk::Box fallback_{Gtk::Orientation::HORIZONTAL, 0};
    std::optional<Shortcut> fallbackFor_;
    Gtk::Button useIt_{"Use It"};

    // Symbol and Emoji.
    Gtk::SearchEntry symbolSearch_;
    Gtk::SearchEntry emojiSearch_;
    Gtk::ScrolledWindow symbolChipScroller_;
    Gtk::ScrolledWindow emojiChipScroller_;
    Gtk::Box symbolChips_{Gtk::Orientation::HORIZONTAL, 4};
    Gtk::Box emojiChips_{Gtk::Orientation::HORIZONTAL, 4};
    std::vector<std::pair<std::optional<std::string>, Gtk::Button*>> symbolChipButtons_;
    std::vector<std::pair<std::optional<std::string>, Gtk::Button*>> emojiChipButtons_;
    Gtk::Stack symbolResult_;
    Gtk::Label noSymbol_{"No symbol by that name"};
    Glib::RefPtr<Gtk::StringList> symbolModel_;
    Gtk::GridView symbolGrid_;
    Gtk::Stack emojiResult_;
    Glib::RefPtr<Gtk::StringList> emojiModel_;
    Gtk::GridView emojiGrid_;
    Gtk::Button typed_;
    std::size_t symbolCellsMade_ = 0;
    std::size_t emojiCellsMade_ = 0;

    // Letter and Image.
    Gtk::Entry letters_;
    Gtk::Entry address_;
    // Under the address: the picture there could not be loaded.
    Gtk::Label addressNote_;

    // Tint.
    Gtk::Separator tintDivider_;
    Gtk::Stack tintRow_;
    ColourSwatches* colours_ = nullptr;
    ColourSwatches* plain_ = nullptr;

    sigc::connection draftChanged_;
    Executor& executor_;
    // The address is written once the typing pauses.
    Scheduled addressTyped_;
    bool addressPending_ = false;
    Lifetime life_;
};

} // namespace vellquin
