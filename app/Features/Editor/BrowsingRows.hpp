#pragma once
// The browsing rows of a web link that opens in the app's own panel or
// window: page appearance, zoom, new-window links, browser agent (and the
// custom agent's text), the surface's size, always on top, keep playing,
// reload every open and ads. Each option picker offers "Default (…)" for
// the app-wide default, a separator and the values; the size picker offers
// the default, the presets and "Custom…", with width and height fields for
// a size of its own. Every choice is written to the draft at once. Main
// thread only.

#include "Features/Editor/ChoicePicker.hpp"
#include "UI/SettingRow.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Library/ContentSize.hpp"
#include "Library/SizePreset.hpp"

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>

#include <optional>
#include <string>

namespace vellquin {

class ShortcutEditorView;

class BrowsingRows : public Gtk::Box {
public:
    struct SizeChoice {
        enum class Kind { followDefault, preset, custom };
        Kind kind = Kind::followDefault;
        SizePreset preset = SizePreset::phone;
        friend bool operator==(const SizeChoice& a, const SizeChoice& b) {
            return a.kind == b.kind && (a.kind != Kind::preset || a.preset == b.preset);
        }
    };

    // Pure parts, for the tables.
    static SizeChoice sizeChoice(const std::optional<ContentSize>& stored);
    static std::string sizeValue(const SizeChoice& choice);
    static MenuSections sizeEntries(const ContentSize& defaultSize);
    static std::string minimumText(const ContentSize& minimum);
    static MenuSections zoomEntries(double defaultZoom);
    // The entry value of a stored zoom; a zoom that is no step has none.
    static std::string zoomValue(const std::optional<double>& zoom);
    static MenuSections adsEntries(bool blocksByDefault);
    static std::string adsValue(const std::optional<bool>& blocks);
    // A decimal number in the locale's form; nothing for text that is not
    // one whole number, or not finite.
    static std::optional<double> parseNumber(const std::string& text);
    static std::string numberText(double number);

    explicit BrowsingRows(ShortcutEditorView& view);
    ~BrowsingRows() override;

    void refresh();

    ChoicePicker& appearance() { return appearance_; }
    ChoicePicker& zoom() { return zoom_; }
    ChoicePicker& newWindowLinks() { return links_; }
    ChoicePicker& agent() { return agent_; }
    Gtk::Entry& agentText() { return agentText_; }
    ChoicePicker& size() { return size_; }
    Gtk::Entry& widthField() { return width_; }
    Gtk::Entry& heightField() { return height_; }
    ChoicePicker& ads() { return ads_; }
    Gtk::Switch& onTop() { return onTop_; }
    bool showsCustomSize() const { return showsCustomSize_; }
    bool showsSizeFields() const;

private:
    std::optional<ContentSize> storedSize() const;
    void storeSize(std::optional<ContentSize> size);
    void chooseSize(const std::string& value);
    void commitNumber(Gtk::Entry& field, bool isWidth);
    bool isWindow() const;

    ShortcutEditorView& view_;
    bool updating_ = false;
    bool showsCustomSize_ = false;
    bool wasShown_ = false;
    ChoicePicker appearance_;
    ChoicePicker zoom_;
    ChoicePicker links_;
    ChoicePicker agent_;
    Gtk::Box agentRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label agentLabel_{"User agent"};
    Gtk::Entry agentText_;
    ChoicePicker size_;
    SettingRow* sizeRow_ = nullptr;
    Gtk::Box sizeFields_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Entry width_;
    Gtk::Label times_{"×"};
    Gtk::Entry height_;
    SettingRow* fieldsRow_ = nullptr;
    Gtk::Switch onTop_;
    SettingRow* onTopRow_ = nullptr;
    Gtk::Switch playing_;
    Gtk::Switch reload_;
    ChoicePicker ads_;
    sigc::connection changed_;
};

} // namespace vellquin
