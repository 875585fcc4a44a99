/*
 * Builds the browsing rows and keeps them in step with the view's draft in both directions. A pick
 * or an edit is written to the draft, whose changed signal runs refresh(), and refresh() loads the
 * draft's values back into the controls. While it loads, updating_ is set so that the text, switch
 * and size field handlers do not take the loaded values for edits. Optional settings travel
 * through the pickers as strings, with browsingDefault for an empty one, so the functions that
 * write such a string and those that read it must agree.
 */
#include "Features/Editor/BrowsingRows.hpp"

#include "Features/Editor/LinkSection.hpp"
#include "Features/Editor/ShortcutEditorView.hpp"
#include "Library/PageZoom.hpp"
#include "Library/SurfaceLimits.hpp"
#include "Support/RawValue.hpp"

#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/root.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vellquin {

namespace {

// Stands for an empty optional in every picker here. It must differ from the enums' raw values,
// the zoom titles and the size and ads values, or picking the default would store a setting
// instead of clearing it.
constexpr const char* browsingDefault = "__default__";

std::string browsingDefaultTitle(std::string_view inside) {
    // The default agent is itself called "Default": "Default (Default)" reads
    // as a stutter and a bare "Default" as that agent, so say where it comes from.
    std::string out = inside == "Default" ? "Default (app-wide: " : "Default (";
    out += inside;
    out += ")";
    return out;
}

// The default stands alone in the first section, so the menu separates it from the values. Each
// value entry carries its raw string, which browsingOptionOf turns back into the enum.
template <class E>
MenuSections browsingOptionEntries(E defaultValue) {
    std::vector<MenuEntry> values;
    for (const auto& [value, raw] : RawValueCases<E>::cases) values.push_back({std::string(title(value)), std::string(raw)});
    return {{{browsingDefaultTitle(title(defaultValue)), browsingDefault}}, values};
}

template <class E>
std::string browsingOptionValue(const std::optional<E>& stored) {
    if (!stored) return browsingDefault;
    for (const auto& [value, raw] : RawValueCases<E>::cases)
        if (value == *stored) return std::string(raw);
    // A stored value that the case table does not list reads as the default.
    return browsingDefault;
}

// The reverse of browsingOptionValue. browsingDefault equals no raw value and so gives nullopt,
// which the callers pass to the draft to clear the setting.
template <class E>
std::optional<E> browsingOptionOf(const std::string& chosen) {
    for (const auto& [value, raw] : RawValueCases<E>::cases)
        if (raw == chosen) return value;
    return std::nullopt;
}

// The prefix keeps preset values apart from "custom" and browsingDefault whatever the titles are.
// chooseSize finds a preset by building this string again, so two presets must not share a title.
std::string presetValue(SizePreset preset) {
    std::string value = "preset:";
    value += title(preset);
    return value;
}

constexpr SizePreset allPresets[] = {SizePreset::phone, SizePreset::tablet, SizePreset::desktop};

// An entry's focus is on its text child.
bool browsingFieldFocused(Gtk::Entry& field) {
    // An entry that is not yet in a window has no root and counts as unfocused, so refresh() may
    // fill it.
    Gtk::Root* root = field.get_root();
    Gtk::Widget* focus = root ? root->get_focus() : nullptr;
    return focus && (focus == &field || focus->is_ancestor(field));
}

Gtk::Switch& browsingSwitch(Gtk::Switch& control) {
    control.set_valign(Gtk::Align::CENTER);
    return control;
}

} // namespace

// Goes by the stored size alone: a typed size that equals a preset's is reported as that preset.
BrowsingRows::SizeChoice BrowsingRows::sizeChoice(const std::optional<ContentSize>& stored) {
    if (!stored) return {};
    if (auto preset = matchingPreset(*stored)) return {SizeChoice::Kind::preset, *preset};
    // The preset here is only a filler; comparison ignores it unless the kind is preset.
    return {SizeChoice::Kind::custom, SizePreset::phone};
}

std::string BrowsingRows::sizeValue(const SizeChoice& choice) {
    switch (choice.kind) {
    case SizeChoice::Kind::followDefault: return browsingDefault;
    case SizeChoice::Kind::preset: return presetValue(choice.preset);
    case SizeChoice::Kind::custom: return "custom";
    }
    return browsingDefault;
}

MenuSections BrowsingRows::sizeEntries(const ContentSize& defaultSize) {
    std::vector<MenuEntry> values;
    for (SizePreset preset : allPresets) values.push_back({label(preset), presetValue(preset)});
    values.push_back({"Custom…", "custom"});
    return {{{browsingDefaultTitle(labelOf(defaultSize)), browsingDefault}}, values};
}

std::string BrowsingRows::minimumText(const ContentSize& minimum) {
    std::string text = "In points. At least ";
    text += pixels(minimum);
    text += " on this surface.";
    return text;
}

// The title serves as both the label and the entry's value. The constructor's zoom handler finds
// the step by comparing titles, so two steps must not read the same.
MenuSections BrowsingRows::zoomEntries(double defaultZoom) {
    std::vector<MenuEntry> values;
    for (double step : PageZoom::steps) values.push_back({PageZoom::title(step), PageZoom::title(step)});
    return {{{browsingDefaultTitle(PageZoom::title(defaultZoom)), browsingDefault}}, values};
}

std::string BrowsingRows::zoomValue(const std::optional<double>& zoom) {
    if (!zoom) return browsingDefault;
    // Compared exactly, since a zoom picked here is stored as the step itself. One that lies
    // between two steps matches neither and is not rounded to the nearer.
    for (double step : PageZoom::steps)
        if (step == *zoom) return PageZoom::title(step);
    return "";
}

MenuSections BrowsingRows::adsEntries(bool blocksByDefault) {
    return {{{browsingDefaultTitle(blocksByDefault ? "Blocked" : "Not blocked"), browsingDefault}},
            {{"Blocked", "blocked"}, {"Not blocked", "notBlocked"}}};
}

std::string BrowsingRows::adsValue(const std::optional<bool>& blocks) {
    if (!blocks) return browsingDefault;
    return *blocks ? "blocked" : "notBlocked";
}

// Trims spaces and tabs at both ends, then needs strtod to use up all that is left: " 640 " gives
// 640, while "640px" stops at the p and gives nothing.
std::optional<double> BrowsingRows::parseNumber(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
    std::size_t start = trimmed.find_first_not_of(" \t");
    // Blank text has to stop here. strtod would read nothing, leave end at the start, which is
    // also the end of an empty string, and the check below would accept it as 0.
    if (start == std::string::npos) return std::nullopt;
    trimmed.erase(0, start);
    // strtod reads the decimal separator of the locale GTK set up.
    errno = 0;
    char* end = nullptr;
    double number = std::strtod(trimmed.c_str(), &end);
    // ERANGE rejects numbers too large or too small for a double. The finite check is still needed
    // because strtod accepts words such as "inf" and "nan" without an error.
    if (end != trimmed.c_str() + trimmed.size() || errno == ERANGE || !std::isfinite(number)) return std::nullopt;
    return number;
}

// Six significant digits without trailing zeros: 640 gives "640" and 640.5 gives "640.5". The
// decimal separator is the locale's, the same one parseNumber expects.
std::string BrowsingRows::numberText(double number) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", number);
    return buffer;
}

// Each picker callback turns the chosen string back into a setting and writes it to the draft. The
// box shows the rows in the order they are appended. Only the rows that refresh() later retitles,
// describes or hides are kept in members.
BrowsingRows::BrowsingRows(ShortcutEditorView& view)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 8), view_(view),
      appearance_([this](const std::string& v) { view_.draft().setPageAppearance(browsingOptionOf<PageAppearance>(v)); }),
      zoom_([this](const std::string& v) {
          // Stays empty when no step has that title, as with the default entry, and so clears the
          // stored zoom.
          std::optional<double> zoom;
          for (double step : PageZoom::steps)
              if (PageZoom::title(step) == v) zoom = step;
          view_.draft().setPageZoom(zoom);
      }),
      links_([this](const std::string& v) { view_.draft().setNewWindowLinks(browsingOptionOf<NewWindowLinks>(v)); }),
      agent_([this](const std::string& v) { view_.draft().setUserAgent(browsingOptionOf<BrowserAgent>(v)); }),
      size_([this](const std::string& v) { chooseSize(v); }),
      ads_([this](const std::string& v) {
          // Three states: the two named values store true or false, and anything else, the default
          // entry included, clears the setting.
          view_.draft().setBlocksAds(v == "blocked" ? std::optional<bool>(true)
                                     : v == "notBlocked" ? std::optional<bool>(false)
                                                         : std::nullopt);
      }) {
    append(*Gtk::make_managed<SettingRow>(
        "Page appearance", "Light or dark for the page itself. It follows this app's theme unless you say otherwise here.",
        appearance_));
    append(*Gtk::make_managed<SettingRow>(
        "Page zoom", "How large the page is drawn. Ctrl+ and Ctrl- change it while you are on the page, and it is kept here.",
        zoom_));
    append(*Gtk::make_managed<SettingRow>("Links that open a new window",
                                          "Where a link that opens a new window goes when you click it. A window the "
                                          "page opens to sign you in always stays in Vellquin.",
                                          links_));
    append(*Gtk::make_managed<SettingRow>(
        "Browser agent", "Some sites send a different layout depending on which browser you say you are.", agent_));

    agentLabel_.set_use_underline(false);
    agentText_.set_placeholder_text("Mozilla/5.0 …");
    agentText_.add_css_class("monospace");
    agentText_.set_hexpand(true);
    agentRow_.append(agentLabel_);
    agentRow_.append(agentText_);
    append(agentRow_);
    agentText_.signal_changed().connect([this] {
        if (!updating_) view_.draft().setCustomUserAgentText(agentText_.get_text().raw());
    });

    sizeRow_ = Gtk::make_managed<SettingRow>(
        "Panel size", "The size it opens at. Drag an edge and the new size is remembered.", size_);
    append(*sizeRow_);
    // Both fields commit on Enter or when focus leaves, not at each keystroke. Otherwise typing
    // 640 would first commit 6, and that would be raised to the minimum.
    for (Gtk::Entry* field : {&width_, &height_}) {
        field->set_width_chars(6);
        field->set_max_width_chars(6);
        field->set_alignment(1.0);
        const bool isWidth = field == &width_;
        field->signal_activate().connect([this, field, isWidth] { commitNumber(*field, isWidth); });
        auto focus = Gtk::EventControllerFocus::create();
        focus->signal_leave().connect([this, field, isWidth] { commitNumber(*field, isWidth); });
        field->add_controller(focus);
    }
    times_.add_css_class("dim-label");
    sizeFields_.append(width_);
    sizeFields_.append(times_);
    sizeFields_.append(height_);
    // The description starts empty because it depends on the surface; refresh() fills in the
    // minimum.
    fieldsRow_ = Gtk::make_managed<SettingRow>("Width and height", "", sizeFields_);
    append(*fieldsRow_);

    onTopRow_ = Gtk::make_managed<SettingRow>(
        "Always on top", "The window stays above other windows, even the one you are working in.", browsingSwitch(onTop_));
    append(*onTopRow_);
    append(*Gtk::make_managed<SettingRow>("Keep playing when closed",
                                          "Sound carries on after the panel or window is closed, and the page is kept "
                                          "for as long as it does. For a radio, or anything else you started rather "
                                          "than looked at.",
                                          browsingSwitch(playing_)));
    append(*Gtk::make_managed<SettingRow>("Reload every open",
                                          "Opens at this link's own address each time and fetches it again, rather "
                                          "than showing the page as you left it.",
                                          browsingSwitch(reload_)));
    append(*Gtk::make_managed<SettingRow>("Ads and trackers",
                                          "Using lists that ship with the app. Ads inside a video player still play, "
                                          "and a few sites need blocking off to work.",
                                          ads_));
    // The active property reports changes made by code as well as by a click, so each switch
    // handler checks updating_ before it writes.
    onTop_.property_active().signal_changed().connect([this] {
        if (!updating_) view_.draft().setStaysOnTop(onTop_.get_active());
    });
    playing_.property_active().signal_changed().connect([this] {
        if (!updating_) view_.draft().setKeepsPlaying(playing_.get_active());
    });
    reload_.property_active().signal_changed().connect([this] {
        if (!updating_) view_.draft().setReloadsOnOpen(reload_.get_active());
    });
    changed_ = view_.draft().changed().connect([this] { refresh(); });
    refresh();
}

// The handler captures this, so a change to the draft after destruction would call into a dead
// object if the connection stayed.
BrowsingRows::~BrowsingRows() { changed_.disconnect(); }

// Asks the view each time, since the mode can change while the rows exist. Any mode but window
// uses the panel's size, defaults and minimum.
bool BrowsingRows::isWindow() const { return view_.resolvedMode() == OpenMode::window; }

// Reads the slot that storeSize writes. Panel and window sizes are stored apart, so switching the
// mode brings up the other size and leaves the first as it was.
std::optional<ContentSize> BrowsingRows::storedSize() const {
    return isWindow() ? view_.draft().windowSize() : view_.draft().popoverSize();
}

void BrowsingRows::storeSize(std::optional<ContentSize> size) {
    if (isWindow()) {
        view_.draft().setWindowSize(size);
    } else {
        view_.draft().setPopoverSize(size);
    }
}

// Without a stored size there is nothing to edit, so the fields stay hidden. With one, they show
// when the size matches no preset, or when "Custom…" was picked while the size still equals a
// preset's.
bool BrowsingRows::showsSizeFields() const {
    std::optional<ContentSize> stored = storedSize();
    return stored && (showsCustomSize_ || !matchingPreset(*stored));
}

void BrowsingRows::chooseSize(const std::string& value) {
    const BrowsingDefaults defaults = view_.browsing();
    // Set before the size is stored, because a change to the draft can run refresh(), which reads
    // this flag to show or hide the fields.
    showsCustomSize_ = value == "custom";
    if (value == "custom") {
        // An existing size is kept as the starting point. With none, the app-wide default is
        // stored so that the fields have numbers to show.
        if (!storedSize()) storeSize(isWindow() ? defaults.windowSize : defaults.popoverSize);
    } else if (value == browsingDefault) {
        storeSize(std::nullopt);
    } else {
        // A value that names no preset stores nothing.
        for (SizePreset preset : allPresets)
            if (presetValue(preset) == value) storeSize(vellquin::size(preset));
    }
    // Needed even though the draft signals its changes: picking "Custom…" with a size already
    // stored writes nothing, and the fields would not appear.
    refresh();
}

void BrowsingRows::commitNumber(Gtk::Entry& field, bool isWidth) {
    // Hiding a row in refresh() can take the focus from a field and fire its leave handler, which
    // must not commit then.
    if (updating_) return;
    std::optional<ContentSize> stored = storedSize();
    std::optional<double> number = parseNumber(field.get_text().raw());
    // Text that is no number leaves the draft alone; refresh() then puts the stored number back,
    // unless the field still has the focus.
    if (!stored || !number) {
        refresh();
        return;
    }
    // Only the edited side is raised to its minimum, and the other is kept as stored. With a
    // minimum width of 300, a typed 120 is stored as 300 and a typed 500 stays 500. No upper limit
    // is applied here.
    const ContentSize minimum = isWindow() ? SurfaceLimits::windowMinimum : SurfaceLimits::popoverMinimum;
    ContentSize size = *stored;
    if (isWidth) {
        size.width = std::max(*number, minimum.width);
    } else {
        size.height = std::max(*number, minimum.height);
    }
    storeSize(size);
    refresh();
}

void BrowsingRows::refresh() {
    ShortcutDraft& draft = view_.draft();
    // The rows apply only to a web link that opens in the app itself. Otherwise the controls are
    // left untouched and are loaded again once the rows come back.
    const bool shown = draft.isWebLink() && view_.resolvedMode() != OpenMode::system;
    if (!shown) {
        // Rows that leave the form come back as new.
        wasShown_ = false;
        showsCustomSize_ = false;
        return;
    }
    if (!wasShown_) {
        wasShown_ = true;
        // Runs once per appearance. With the flag set, the fields stay open even if an edit brings
        // the size to exactly a preset's.
        if (auto stored = storedSize(); stored && !matchingPreset(*stored)) showsCustomSize_ = true;
    }
    // Every path from here must reach the reset at the end; a return in between would leave the
    // handlers ignoring the person's edits.
    updating_ = true;
    const BrowsingDefaults defaults = view_.browsing();
    const bool window = isWindow();
    // Entries go in before the chosen value, which the picker looks up among them. They are
    // offered on each refresh because the default entry's title names the app-wide default, and an
    // unchanged list does not rebuild the menu.
    appearance_.setEntries(browsingOptionEntries(defaults.pageAppearance));
    appearance_.setChosen(browsingOptionValue(draft.pageAppearance()));
    zoom_.setEntries(zoomEntries(defaults.pageZoom));
    // A zoom that is no step is named on the button but chooses no entry.
    zoom_.setChosen(zoomValue(draft.pageZoom()), draft.pageZoom() ? PageZoom::title(*draft.pageZoom()) : "");
    links_.setEntries(browsingOptionEntries(defaults.newWindowLinks));
    links_.setChosen(browsingOptionValue(draft.newWindowLinks()));
    agent_.setEntries(browsingOptionEntries(defaults.userAgent));
    agent_.setChosen(browsingOptionValue(draft.userAgent()));
    // Goes by the agent in effect: the text row also shows when the draft follows a default that
    // is itself custom.
    agentRow_.set_visible(draft.userAgent().value_or(defaults.userAgent) == BrowserAgent::custom);
    // Text being typed is left alone, since replacing it would disturb the cursor.
    if (agentRow_.get_visible() && !browsingFieldFocused(agentText_) &&
        agentText_.get_text().raw() != draft.customUserAgentText())
        agentText_.set_text(draft.customUserAgentText());

    sizeRow_->titleLabel().set_text(window ? "Window size" : "Panel size");
    size_.setEntries(sizeEntries(window ? defaults.windowSize : defaults.popoverSize));
    std::optional<ContentSize> stored = storedSize();
    size_.setChosen(sizeValue(sizeChoice(stored)));
    fieldsRow_->set_visible(showsSizeFields());
    const std::string minimum = minimumText(window ? SurfaceLimits::windowMinimum : SurfaceLimits::popoverMinimum);
    if (fieldsRow_->descriptionLabel().get_text().raw() != minimum) fieldsRow_->descriptionLabel().set_text(minimum);
    // With no stored size the fields keep their old text, which is not seen because
    // showsSizeFields() has hidden them.
    if (stored) {
        // A focused field keeps what is being typed until it is committed, while the other one
        // follows the draft.
        if (!browsingFieldFocused(width_)) width_.set_text(numberText(stored->width));
        if (!browsingFieldFocused(height_)) height_.set_text(numberText(stored->height));
    }
    onTopRow_->set_visible(window);
    if (onTop_.get_active() != draft.staysOnTop()) onTop_.set_active(draft.staysOnTop());
    if (playing_.get_active() != draft.keepsPlaying()) playing_.set_active(draft.keepsPlaying());
    if (reload_.get_active() != draft.reloadsOnOpen()) reload_.set_active(draft.reloadsOnOpen());
    ads_.setEntries(adsEntries(defaults.blocksAds));
    ads_.setChosen(adsValue(draft.blocksAds()));
    updating_ = false;
}

} // namespace vellquin
