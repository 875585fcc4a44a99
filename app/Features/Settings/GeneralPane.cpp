#include "Features/Settings/GeneralPane.hpp"

#include "Core/AppSettings.hpp"
#include "Features/Settings/GeneralPaneTexts.hpp"
#include "UI/PaneParts.hpp"

#include <gtkmm/frame.h>
#include <gtkmm/stringlist.h>

namespace vellquin {

namespace {

constexpr int menuHotKeyID = 100;
constexpr int activeBarHotKeyID = 101;
// The number keys' ids: 201 to 218 for the digits, 300 and 301 the arrows.
constexpr int digitHotKeyBase = 200;
constexpr int lastArrowHotKeyID = 301;

const char* const menuDescription =
    "The app's own menu, from wherever you are: which bar is showing, and where to go next.";
const char* const activeBarDescription =
    "Just what is in the panel right now, as a menu: the arrow keys walk it, a letter jumps, Return opens.";

void styleRedLine(Gtk::Label& label) {
    label.set_use_markup(false);
    label.set_use_underline(false);
    label.set_xalign(0);
    label.set_wrap(true);
    label.add_css_class("error");
}

Glib::RefPtr<Gtk::StringList> paneItems(const std::vector<Glib::ustring>& items) {
    return Gtk::StringList::create(items);
}

// A labelled row: the text on the leading side, the content (if any) on
// the trailing side.
Gtk::Box* paneLabelledRow(const Glib::ustring& text, Gtk::Widget* content, bool dim) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    Gtk::Label* label = PaneParts::text(text);
    label->set_hexpand(true);
    if (dim) label->add_css_class("dim-label");
    box->append(*label);
    if (content) {
        content->set_valign(Gtk::Align::CENTER);
        box->append(*content);
    }
    return box;
}

template <class E>
guint panePositionOf(E value) {
    guint index = 0;
    for (E each : allCases<E>()) {
        if (each == value) return index;
        ++index;
    }
    return 0;
}

} // namespace

GeneralPane::GeneralPane(Inputs inputs)
    : in_(std::move(inputs)), content_(Gtk::Orientation::VERTICAL, 6),
      menuRecorder_([this] { return in_.settings.menuHotKey(); },
                    [this](std::optional<HotKeyCombo> combo) { in_.settings.setMenuHotKey(combo); }),
      activeBarRecorder_([this] { return in_.settings.activeBarHotKey(); },
                         [this](std::optional<HotKeyCombo> combo) { in_.settings.setActiveBarHotKey(combo); }),
      modifierRecorder_([this] { return in_.settings.customShortcutModifiers(); },
                        [this](std::uint64_t flags) { in_.settings.setCustomShortcutModifiers(flags); }) {
    build();
    auto follow = [this] { refresh(); };
    connections_.push_back(in_.settings.changed().connect([this](AppSettings::Key) { refresh(); }));
    connections_.push_back(in_.loginItem.status().changed().connect(follow));
    connections_.push_back(in_.loginItem.lastError().changed().connect(follow));
    connections_.push_back(in_.updates.isStarted().changed().connect(follow));
    connections_.push_back(in_.updates.canCheckForUpdates().changed().connect(follow));
    if (in_.blockerError) connections_.push_back(in_.blockerError->changed().connect(follow));
    if (in_.failedHotKeys) connections_.push_back(in_.failedHotKeys->changed().connect(follow));
    if (in_.portalHotKeys) connections_.push_back(in_.portalHotKeys->changed().connect(follow));
    for (sigc::signal<void(bool)>* recording : {&menuRecorder_.recordingChanged(),
                                                 &activeBarRecorder_.recordingChanged(),
                                                 &modifierRecorder_.recordingChanged()}) {
        connections_.push_back(recording->connect([this](bool on) {
            if (in_.recording) in_.recording(on);
        }));
    }
    // An autostart entry changed behind the app shows when the page does.
    signal_map().connect([this] { in_.loginItem.refresh(); });
    in_.loginItem.refresh();
    refresh();
}

GeneralPane::~GeneralPane() {
    for (auto& connection : connections_) connection.disconnect();
}

Gtk::ListBox& GeneralPane::section(const char* header) {
    auto* title = PaneParts::text(header);
    title->add_css_class("heading");
    title->set_margin_top(sections_.empty() ? 0 : 14);
    content_.append(*title);
    Gtk::ListBox& list = PaneParts::list(content_, *title);
    sections_.push_back(&list);
    return list;
}

Gtk::ListBoxRow& GeneralPane::addRow(Gtk::ListBox& list, Gtk::Widget& content) {
    return PaneParts::row(list, content);
}

void GeneralPane::build() {
    content_.add_css_class("settings-pane");
    content_.set_size_request(460, -1);
    set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    set_child(content_);

    // Launch and appearance.
    Gtk::ListBox& launch = section("Launch and appearance");
    loginSwitch_.property_active().signal_changed().connect([this] {
        if (updating_) return;
        in_.loginItem.setEnabled(loginSwitch_.get_active());
        refresh();
    });
    addRow(launch, *Gtk::make_managed<SettingRow>(
                       "Launch at login", "Vellquin is there the moment you log in, so its icon is where you left it.",
                       loginSwitch_));
    styleRedLine(loginError_);
    loginErrorRow_ = &addRow(launch, loginError_);

    auto* segments = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    segments->add_css_class("linked");
    std::size_t index = 0;
    for (AppAppearance appearance : allCases<AppAppearance>()) {
        Gtk::ToggleButton& button = themeButtons_[index];
        button.set_label(std::string(displayName(appearance)));
        button.set_use_underline(false);
        if (index > 0) button.set_group(themeButtons_[0]);
        button.signal_toggled().connect([this, &button, appearance] {
            if (updating_ || !button.get_active()) return;
            in_.settings.setAppearance(appearance);
        });
        segments->append(button);
        ++index;
    }
    addRow(launch, *Gtk::make_managed<SettingRow>(
                       "Theme",
                       "For this window and for pages opened in Vellquin, which follow it unless a link says "
                       "otherwise. The panel icons follow the panel.",
                       *segments));

    // Keys and gestures.
    Gtk::ListBox& keys = section("Keys and gestures");
    // Under each recorder: that another app holds its keys, or that hot
    // keys cannot be had on this desktop at all.
    auto recorderBox = [this](Gtk::Widget& field, Gtk::Label& taken, Gtk::Label& unavailable) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
        box->append(field);
        for (auto [line, text] : {std::pair{&taken, GeneralPaneTexts::takenLine},
                                  std::pair{&unavailable, GeneralPaneTexts::unavailableLine}}) {
            styleRedLine(*line);
            line->set_text(std::string(text));
            line->set_xalign(1);
            line->set_max_width_chars(24);
            box->append(*line);
        }
        return box;
    };
    menuRecorder_.setTitle("Open the menu");
    activeBarRecorder_.setTitle("Open this bar's shortcuts");
    modifierRecorder_.setTitle("Number keys, held with");
    menuRow_ = Gtk::make_managed<SettingRow>("Open the menu", menuDescription,
                                             *recorderBox(menuRecorder_, menuTaken_, unavailable_[0]));
    addRow(keys, *menuRow_);
    activeBarRow_ = Gtk::make_managed<SettingRow>("Open this bar's shortcuts", activeBarDescription,
                                                  *recorderBox(activeBarRecorder_, activeBarTaken_, unavailable_[1]));
    addRow(keys, *activeBarRow_);

    std::vector<Glib::ustring> digitTitles;
    for (DigitKeys each : allCases<DigitKeys>()) digitTitles.emplace_back(std::string(GeneralPaneTexts::title(each)));
    digitPicker_.set_model(paneItems(digitTitles));
    // GTK's list draws the chosen item's check mark against its label.
    digitPicker_.add_css_class("vellquin-digit-picker");
    digitPicker_.property_selected().signal_changed().connect([this] {
        if (updating_) return;
        const auto& cases = allCases<DigitKeys>();
        const guint selected = digitPicker_.get_selected();
        if (selected < cases.size()) in_.settings.setShortcutKeys(cases[selected]);
    });
    auto* numbersControl = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    numbersControl->append(modifierRecorder_);
    numbersControl->append(digitPicker_);
    numbersRow_ = Gtk::make_managed<SettingRow>("Number keys", "",
                                                *recorderBox(*numbersControl, numbersTaken_, unavailable_[2]));
    addRow(keys, *numbersRow_);

    wheelSwitch_.property_active().signal_changed().connect([this] {
        if (!updating_) in_.settings.setWheelSwitchesBars(wheelSwitch_.get_active());
    });
    addRow(keys, *Gtk::make_managed<SettingRow>(
                     "Scroll to switch bars",
                     "Roll the wheel or swipe over any icon in the panel, Vellquin's own included, and the bar "
                     "before or after takes its place. Down or right is the bar after.",
                     wheelSwitch_));

    // Pages opened in Vellquin.
    Gtk::ListBox& pages = section("Pages opened in Vellquin");
    blockingSwitch_.property_active().signal_changed().connect([this] {
        if (!updating_) in_.settings.setBlocksAds(blockingSwitch_.get_active());
    });
    addRow(pages, *Gtk::make_managed<SettingRow>(
                      "Block ads and trackers",
                      "For pages opened in Vellquin, from the EasyList and EasyPrivacy lists (CC BY-SA 3.0), bundled "
                      "with the app. A link can say otherwise in its own settings; a link that opens in your browser "
                      "is your browser's business.",
                      blockingSwitch_));
    styleRedLine(blockingError_);
    blockingErrorRow_ = &addRow(pages, blockingError_);

    std::vector<Glib::ustring> linkTitles;
    for (NewWindowLinks each : allCases<NewWindowLinks>()) linkTitles.emplace_back(std::string(title(each)));
    linksPicker_.set_model(paneItems(linkTitles));
    linksPicker_.property_selected().signal_changed().connect([this] {
        if (updating_) return;
        const auto& cases = allCases<NewWindowLinks>();
        const guint selected = linksPicker_.get_selected();
        if (selected < cases.size()) in_.settings.setNewWindowLinks(cases[selected]);
    });
    addRow(pages, *Gtk::make_managed<SettingRow>(
                      "Links that open a new window",
                      "Where a link that opens a new window goes when you click it in a page opened in Vellquin. A "
                      "window a page opens to sign you in always stays in Vellquin, and a right click on a link opens "
                      "it in a new tab whatever this says. A link can say otherwise in its own settings.",
                      linksPicker_));
    downloadsSwitch_.property_active().signal_changed().connect([this] {
        if (!updating_) in_.settings.setAsksWhereToSaveDownloads(downloadsSwitch_.get_active());
    });
    addRow(pages, *Gtk::make_managed<SettingRow>(
                      "Ask where to save downloads",
                      "A save panel for every file a page in Vellquin downloads. Off, files go straight to your "
                      "Downloads folder.",
                      downloadsSwitch_));

    // Updates and help.
    Gtk::ListBox& help = section("Updates and help");
    automaticSwitch_.property_active().signal_changed().connect([this] {
        if (!updating_) in_.updates.setAutomaticallyChecksForUpdates(automaticSwitch_.get_active());
    });
    automaticRow_ =
        &addRow(help, *Gtk::make_managed<SettingRow>("Check for updates automatically",
                                                     GeneralPaneTexts::versionLine(UpdateController::currentVersion()),
                                                     automaticSwitch_));
    // The updater here never offers a check, so the row is its label alone.
    checkRow_ = &addRow(help, *paneLabelledRow("Check now", nullptr, false));
    updatesOff_.set_text("Updates are off in this build");
    updatesOff_.set_xalign(0);
    updatesOff_.add_css_class("dim-label");
    updatesOffRow_ = &addRow(help, updatesOff_);
    showAgain_.set_label("Show Again");
    showAgain_.set_use_underline(false);
    showAgain_.add_css_class("small-button");
    showAgain_.signal_clicked().connect([this] {
        if (in_.showWelcome) in_.showWelcome();
    });
    addRow(help, *paneLabelledRow("The introduction", &showAgain_, false));
}

void GeneralPane::refresh() {
    updating_ = true;
    AppSettings& settings = in_.settings;

    loginSwitch_.set_active(in_.loginItem.isEnabled());
    const std::optional<std::string>& loginError = *in_.loginItem.lastError();
    loginError_.set_text(loginError.value_or(""));
    loginErrorRow_->set_visible(loginError.has_value());
    std::size_t index = 0;
    for (AppAppearance appearance : allCases<AppAppearance>()) {
        themeButtons_[index++].set_active(appearance == settings.appearance());
    }

    const std::set<int> none;
    const std::set<int>& failed = in_.failedHotKeys ? **in_.failedHotKeys : none;
    std::string menu = menuDescription;
    menu += GeneralPaneTexts::warning(settings.menuHotKey());
    menuRow_->descriptionLabel().set_text(menu);
    std::string activeBar = activeBarDescription;
    activeBar += GeneralPaneTexts::warning(settings.activeBarHotKey());
    activeBarRow_->descriptionLabel().set_text(activeBar);
    menuRecorder_.refresh();
    activeBarRecorder_.refresh();
    menuTaken_.set_visible(settings.menuHotKey() && failed.count(menuHotKeyID));
    activeBarTaken_.set_visible(settings.activeBarHotKey() && failed.count(activeBarHotKeyID));
    bool numbersTaken = false;
    for (int id : failed) numbersTaken = numbersTaken || (id > digitHotKeyBase && id <= lastArrowHotKeyID);
    numbersTaken_.set_visible(numbersTaken);
    // The portal binds the menu keys only; the numbered keys stay X11's.
    const bool menuKeysBound = in_.hotKeysAvailable || (in_.portalHotKeys && **in_.portalHotKeys);
    unavailable_[0].set_visible(!menuKeysBound);
    unavailable_[1].set_visible(!menuKeysBound);
    unavailable_[2].set_visible(!in_.hotKeysAvailable);

    numbersRow_->descriptionLabel().set_text(
        GeneralPaneTexts::numbersNote(settings.shortcutKeys(), settings.customShortcutModifiers()));
    modifierRecorder_.set_visible(settings.shortcutKeys() == DigitKeys::custom);
    modifierRecorder_.refresh();
    digitPicker_.set_selected(panePositionOf(settings.shortcutKeys()));
    wheelSwitch_.set_active(settings.wheelSwitchesBars());

    blockingSwitch_.set_active(settings.blocksAds());
    const std::optional<std::string> blockerError =
        in_.blockerError ? **in_.blockerError : std::optional<std::string>();
    blockingError_.set_text(blockerError ? GeneralPaneTexts::blockingLine(*blockerError) : "");
    blockingErrorRow_->set_visible(settings.blocksAds() && blockerError.has_value());
    linksPicker_.set_selected(panePositionOf(settings.newWindowLinks()));
    downloadsSwitch_.set_active(settings.asksWhereToSaveDownloads());

    const bool started = *in_.updates.isStarted();
    automaticRow_->set_visible(started);
    automaticSwitch_.set_active(in_.updates.automaticallyChecksForUpdates());
    checkRow_->set_visible(started);
    updatesOffRow_->set_visible(!started);
    updating_ = false;
}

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
