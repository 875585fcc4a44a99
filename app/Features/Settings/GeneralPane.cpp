/*
 * Builds the General settings page from its layout and keeps it in step with the preferences, the
 * login item and the optional hot-key and blocker observables. Construction finds the widgets,
 * build() binds rows to settings and places the recorders, and then the signals are connected.
 * Edits travel from a control through its binding or setter to the settings, whose change signal
 * leads back to refresh(). That one method redraws the warnings, error rows and notes as a whole,
 * whatever changed.
 */
#include "Features/Settings/GeneralPane.hpp"

#include "Core/AppSettings.hpp"
#include "Features/Settings/GeneralPaneTexts.hpp"
#include "Features/Settings/UpdateController.hpp"
#include "Keys/HotKeyIDs.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/Layout.hpp"

#include <gtkmm/stringlist.h>

namespace vellquin {

namespace {

Glib::RefPtr<Gtk::StringList> paneItems(const std::vector<Glib::ustring>& items) {
    return Gtk::StringList::create(items);
}

} // namespace

// Loads the layout once and delegates, because the reference members can only be bound to its
// widgets in an initializer list.
GeneralPane::GeneralPane(Inputs inputs) : GeneralPane(std::move(inputs), Layout::load("general-pane.ui")) {}

// Each recorder gets a getter and a setter over the settings, not a value. The lambdas reach the
// settings through in_, which is declared first in the class and so is ready before the recorders
// are made.
GeneralPane::GeneralPane(Inputs inputs, const Glib::RefPtr<Gtk::Builder>& layout)
    : in_(std::move(inputs)),
      menuRecorder_([this] { return in_.settings.menuHotKey(); },
                    [this](std::optional<HotKeyCombo> combo) { in_.settings.setMenuHotKey(combo); }),
      activeBarRecorder_([this] { return in_.settings.activeBarHotKey(); },
                         [this](std::optional<HotKeyCombo> combo) { in_.settings.setActiveBarHotKey(combo); }),
      modifierRecorder_([this] { return in_.settings.customShortcutModifiers(); },
                        [this](std::uint64_t flags) { in_.settings.setCustomShortcutModifiers(flags); }),
      loginSwitch_(Layout::widget<Gtk::Switch>(layout, "login_switch")),
      loginError_(Layout::widget<Gtk::Label>(layout, "login_error")),
      menuTaken_(Layout::widget<Gtk::Label>(layout, "menu_taken")),
      activeBarTaken_(Layout::widget<Gtk::Label>(layout, "active_bar_taken")),
      numbersTaken_(Layout::widget<Gtk::Label>(layout, "numbers_taken")),
      unavailable_{&Layout::widget<Gtk::Label>(layout, "menu_unavailable"),
                   &Layout::widget<Gtk::Label>(layout, "active_bar_unavailable"),
                   &Layout::widget<Gtk::Label>(layout, "numbers_unavailable")},
      digitPicker_(Layout::widget<Gtk::DropDown>(layout, "digit_picker")),
      wheelSwitch_(Layout::widget<Gtk::Switch>(layout, "wheel_switch")),
      blockingSwitch_(Layout::widget<Gtk::Switch>(layout, "blocking_switch")),
      blockingError_(Layout::widget<Gtk::Label>(layout, "blocking_error")),
      linksPicker_(Layout::widget<Gtk::DropDown>(layout, "links_picker")),
      downloadsSwitch_(Layout::widget<Gtk::Switch>(layout, "downloads_switch")),
      updatesLine_(Layout::widget<Gtk::Label>(layout, "updates_line")),
      versionLine_(Layout::widget<Gtk::Label>(layout, "version_line")),
      showAgain_(Layout::widget<Gtk::Button>(layout, "show_again")),
      loginErrorRow_(Layout::widget<Gtk::ListBoxRow>(layout, "login_error_row")),
      blockingErrorRow_(Layout::widget<Gtk::ListBoxRow>(layout, "blocking_error_row")) {
    // Must come before anything that can call refresh(): menuRow_, activeBarRow_ and numbersRow_
    // are null until build() sets them, and refresh() dereferences them without a test.
    build(layout);
    auto follow = [this] { refresh(); };
    // The key is ignored, since the parts depend on each other: the numbers note, for example,
    // needs both the chosen pair and the custom modifiers.
    connections_.push_back(in_.settings.changed().connect([this](AppSettings::Key) { refresh(); }));
    connections_.push_back(in_.loginItem.status().changed().connect(follow));
    connections_.push_back(in_.loginItem.lastError().changed().connect(follow));
    if (in_.blockerError) connections_.push_back(in_.blockerError->changed().connect(follow));
    if (in_.failedHotKeys) connections_.push_back(in_.failedHotKeys->changed().connect(follow));
    if (in_.portalHotKeys) connections_.push_back(in_.portalHotKeys->changed().connect(follow));
    for (sigc::signal<void(bool)>* recording : {&menuRecorder_.recordingChanged(),
                                                 &activeBarRecorder_.recordingChanged(),
                                                 &modifierRecorder_.recordingChanged()}) {
        // The recorders share one callback, which learns that recording started or stopped but not
        // in which field.
        connections_.push_back(recording->connect([this](bool on) {
            if (in_.recording) in_.recording(on);
        }));
    }
    // An autostart entry changed behind the app shows when the page does.
    signal_map().connect([this] { in_.loginItem.refresh(); });
    // Reads the login item before the first drawing, so the page does not open on an old status or
    // error.
    in_.loginItem.refresh();
    refresh();
}

GeneralPane::~GeneralPane() {
    // The settings and observables outlive the page and the handlers capture this, so a connection
    // left behind would call into a destroyed object.
    for (auto& connection : connections_) connection.disconnect();
}

void GeneralPane::build(const Glib::RefPtr<Gtk::Builder>& layout) {
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    AccessibleNames::scroller(*this, "Settings");
    set_child(Layout::widget<Gtk::Box>(layout, "content"));
    // The order here gives visibleRows() its section numbers: launch is 0, keys 1, pages 2 and
    // help 3. Reordering the names changes what a caller's number means.
    for (const char* list : {"launch_list", "keys_list", "pages_list", "help_list"}) {
        sections_.push_back(&Layout::widget<Gtk::ListBox>(layout, list));
    }
    AppSettings& settings = in_.settings;
    using Key = AppSettings::Key;

    // Launch and appearance.
    Layout::derived<SettingRow>(layout, "login_row").bind(in_.loginItem.enabled());
    auto& segments = Layout::widget<Gtk::Box>(layout, "theme_buttons");
    std::size_t index = 0;
    for (AppAppearance appearance : allCases<AppAppearance>()) {
        // themeButtons_ holds three buttons and the index is not checked, so AppAppearance may
        // have at most three cases; a fourth needs a larger array in the header too.
        Gtk::ToggleButton& button = themeButtons_[index];
        button.set_label(std::string(displayName(appearance)));
        button.set_use_underline(false);
        // Joining the first button's group lets only one theme be active at a time. The first
        // button is skipped because it is the group's anchor.
        if (index > 0) button.set_group(themeButtons_[0]);
        segments.append(button);
        AccessibleNames::choice(button);
        ++index;
    }
    AccessibleNames::choices(segments, "Theme");
    Layout::derived<SettingRow>(layout, "theme_row").bind(settings.bindable<AppAppearance>(Key::appearance));

    // Keys and gestures: each recorder above the lines that say another app
    // holds its keys, or that hot keys cannot be had on this desktop.
    menuRecorder_.setTitle("Open the menu");
    activeBarRecorder_.setTitle("Open this bar's shortcuts");
    modifierRecorder_.setTitle("Number keys, held with");
    Layout::widget<Gtk::Box>(layout, "menu_keys").prepend(menuRecorder_);
    Layout::widget<Gtk::Box>(layout, "active_bar_keys").prepend(activeBarRecorder_);
    Layout::widget<Gtk::Box>(layout, "numbers_control").prepend(modifierRecorder_);
    menuRow_ = &Layout::derived<SettingRow>(layout, "menu_row");
    // Keeps the layout's wording before refresh() adds to it. Each refresh starts again from this
    // copy; reading the label back instead would pile up one warning after another.
    menuDescription_ = menuRow_->descriptionLabel().get_text();
    activeBarRow_ = &Layout::derived<SettingRow>(layout, "active_bar_row");
    activeBarDescription_ = activeBarRow_->descriptionLabel().get_text();

    std::vector<Glib::ustring> digitTitles;
    // The picker's items follow the order of allCases, and their wording comes from
    // GeneralPaneTexts.
    for (DigitKeys each : allCases<DigitKeys>()) digitTitles.emplace_back(std::string(GeneralPaneTexts::title(each)));
    digitPicker_.set_model(paneItems(digitTitles));
    numbersRow_ = &Layout::derived<SettingRow>(layout, "numbers_row");
    numbersRow_->bind(settings.bindable<DigitKeys>(Key::shortcutKeys));
    Layout::derived<SettingRow>(layout, "wheel_row").bind(settings.bindable<bool>(Key::wheelSwitchesBars));

    // Pages opened in Vellquin.
    Layout::derived<SettingRow>(layout, "blocking_row").bind(settings.bindable<bool>(Key::blocksAds));
    std::vector<Glib::ustring> linkTitles;
    // Here title() is not the GeneralPaneTexts one used for the digit keys, but an overload for
    // NewWindowLinks.
    for (NewWindowLinks each : allCases<NewWindowLinks>()) linkTitles.emplace_back(std::string(title(each)));
    linksPicker_.set_model(paneItems(linkTitles));
    Layout::derived<SettingRow>(layout, "links_row").bind(settings.bindable<NewWindowLinks>(Key::newWindowLinks));
    Layout::derived<SettingRow>(layout, "downloads_row")
        .bind(settings.bindable<bool>(Key::asksWhereToSaveDownloads));

    // Updates and help.
    updatesLine_.set_text(GeneralPaneTexts::updatesLine(in_.builtFrom));
    versionLine_.set_text(GeneralPaneTexts::versionLine(UpdateController::currentVersion()));
    // The words beside it say what it shows again.
    AccessibleNames::describe(showAgain_, "The introduction: shows it again from its first step.");
    showAgain_.signal_clicked().connect([this] {
        if (in_.showWelcome) in_.showWelcome();
    });
}

void GeneralPane::refresh() {
    updating_ = true;
    AppSettings& settings = in_.settings;

    const std::optional<std::string>& loginError = *in_.loginItem.lastError();
    loginError_.set_text(loginError.value_or(""));
    loginErrorRow_.set_visible(loginError.has_value());

    // The empty set stands in when no observable was given, so the checks below need no null test
    // and simply find no failed key.
    const std::set<int> none;
    const std::set<int>& failed = in_.failedHotKeys ? **in_.failedHotKeys : none;
    std::string menu = menuDescription_;
    menu += GeneralPaneTexts::warning(settings.menuHotKey());
    menuRow_->descriptionLabel().set_text(menu);
    std::string activeBar = activeBarDescription_;
    activeBar += GeneralPaneTexts::warning(settings.activeBarHotKey());
    activeBarRow_->descriptionLabel().set_text(activeBar);
    menuRecorder_.refresh();
    activeBarRecorder_.refresh();
    // A failed id counts only while a combination is set, so a cleared hot key shows no line about
    // another app even if its id is still in the set.
    menuTaken_.set_visible(settings.menuHotKey() && failed.count(HotKeyIDs::menu));
    activeBarTaken_.set_visible(settings.activeBarHotKey() && failed.count(HotKeyIDs::activeBar));
    bool numbersTaken = false;
    // One refused number key is enough to show the line; it does not say which one.
    for (int id : failed) numbersTaken = numbersTaken || HotKeyIDs::isNumbersKey(id);
    numbersTaken_.set_visible(numbersTaken);
    // The portal binds the menu keys only; the numbered keys stay X11's.
    const bool menuKeysBound = in_.hotKeysAvailable || (in_.portalHotKeys && **in_.portalHotKeys);
    // Without desktop-wide grabs but with the portal binding keys, the first two lines hide and
    // the third still shows. With neither, all three show; with grabs available, none do.
    unavailable_[0]->set_visible(!menuKeysBound);
    unavailable_[1]->set_visible(!menuKeysBound);
    unavailable_[2]->set_visible(!in_.hotKeysAvailable);

    numbersRow_->descriptionLabel().set_text(
        GeneralPaneTexts::numbersNote(settings.shortcutKeys(), settings.customShortcutModifiers()));
    // The field for custom modifiers has a use only when Custom is chosen, so it hides for the
    // fixed pairs and for Off.
    modifierRecorder_.set_visible(settings.shortcutKeys() == DigitKeys::custom);
    modifierRecorder_.refresh();

    const std::optional<std::string> blockerError =
        in_.blockerError ? **in_.blockerError : std::optional<std::string>();
    blockingError_.set_text(blockerError ? GeneralPaneTexts::blockingLine(*blockerError) : "");
    // Needs both blocking switched on and an error. With blocking off, the text above may still
    // hold an error, but the row stays hidden.
    blockingErrorRow_.set_visible(settings.blocksAds() && blockerError.has_value());
    updating_ = false;
}

// Counts by each row's own visible flag, so the answer holds even while the page itself is not on
// screen. A section out of range gives 0.
int GeneralPane::visibleRows(int section) const {
    if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
    int count = 0;
    for (Gtk::Widget* row = sections_[static_cast<std::size_t>(section)]->get_first_child(); row;
         row = row->get_next_sibling()) {
        if (row->get_visible()) ++count;
    }
    return count;
}

} // namespace vellquin
