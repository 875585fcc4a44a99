#pragma once
// The Settings page of the Manager window: one grouped form of four
// sections, "Launch and appearance", "Keys and gestures", "Pages opened in
// Vellquin" and "Updates and help". Every control writes through at once
// to the preferences or the login item; the page keeps
// no state of its own and shows again whatever changes, whoever changed it.
// It reads the login item's status again each time it is made or mapped.
//
// A hot key that another app has grabbed (BarHotKeys' failed ids) says so
// under its recorder, the number keys (a digit or an arrow) under theirs. While a recorder records, `recording` is told, so
// the app lets go of its own grabs. There is no updater to switch on:
// the page says that the system's packages update Vellquin, and which
// version this is. Main thread only.

#include "Features/Settings/LoginItemController.hpp"
#include "Features/Settings/RecorderFields.hpp"
#include "Support/Observable.hpp"
#include "UI/SettingRow.hpp"

#include <gtkmm/builder.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vellquin {

class AppSettings;

class GeneralPane : public Gtk::ScrolledWindow {
public:
    struct Inputs {
        AppSettings& settings;
        LoginItemController& loginItem;
        // The content blocker's error; may be null.
        Observable<std::optional<std::string>>* blockerError = nullptr;
        // The hot-key ids another app holds; may be null.
        Observable<std::set<int>>* failedHotKeys = nullptr;
        // "Show Again".
        std::function<void()> showWelcome = {};
        // A recorder starts (true) or stops (false) recording.
        std::function<void(bool)> recording = {};
        // Desktop-wide keys can be grabbed here (X11); off on Wayland,
        // where each recorder says that they are not available.
        bool hotKeysAvailable = true;
        // On Wayland: whether the desktop's portal binds the menu key and
        // the active-bar key, whose recorders then say nothing of it; may
        // be null.
        Observable<bool>* portalHotKeys = nullptr;
        // The source folder of a build run from its build tree (./run's),
        // which no package updates; nothing for an installed program.
        std::optional<std::string> builtFrom = std::nullopt;
    };

    // Everything given must outlive the page.
    explicit GeneralPane(Inputs inputs);
    ~GeneralPane() override;

    // The parts a test looks at.
    Gtk::Switch& loginSwitch() { return loginSwitch_; }
    Gtk::Label& loginError() { return loginError_; }
    std::array<Gtk::ToggleButton, 3>& themeButtons() { return themeButtons_; }
    SettingRow& menuRow() { return *menuRow_; }
    SettingRow& activeBarRow() { return *activeBarRow_; }
    HotKeyRecorderField& menuRecorder() { return menuRecorder_; }
    HotKeyRecorderField& activeBarRecorder() { return activeBarRecorder_; }
    Gtk::Label& menuTaken() { return menuTaken_; }
    Gtk::Label& activeBarTaken() { return activeBarTaken_; }
    Gtk::Label& numbersTaken() { return numbersTaken_; }
    // The line under the recorders where hot keys are not available.
    const std::array<Gtk::Label*, 3>& unavailableLines() const { return unavailable_; }
    SettingRow& numbersRow() { return *numbersRow_; }
    ModifierRecorderField& modifierRecorder() { return modifierRecorder_; }
    Gtk::DropDown& digitPicker() { return digitPicker_; }
    Gtk::Switch& wheelSwitch() { return wheelSwitch_; }
    Gtk::Switch& blockingSwitch() { return blockingSwitch_; }
    Gtk::Label& blockingError() { return blockingError_; }
    Gtk::DropDown& linksPicker() { return linksPicker_; }
    Gtk::Switch& downloadsSwitch() { return downloadsSwitch_; }
    // How Vellquin is updated, and the version this is.
    Gtk::Label& updatesLine() { return updatesLine_; }
    Gtk::Label& versionLine() { return versionLine_; }
    Gtk::Button& showAgain() { return showAgain_; }
    // The rows of a section (0 to 3) that show now.
    int visibleRows(int section) const;

private:
    GeneralPane(Inputs inputs, const Glib::RefPtr<Gtk::Builder>& layout);
    void build(const Glib::RefPtr<Gtk::Builder>& layout);
    void refresh();

    Inputs in_;
    std::vector<Gtk::ListBox*> sections_;
    std::array<Gtk::ToggleButton, 3> themeButtons_;
    HotKeyRecorderField menuRecorder_;
    HotKeyRecorderField activeBarRecorder_;
    ModifierRecorderField modifierRecorder_;
    // The declared layout's parts (general-pane.ui).
    Gtk::Switch& loginSwitch_;
    Gtk::Label& loginError_;
    Gtk::Label& menuTaken_;
    Gtk::Label& activeBarTaken_;
    Gtk::Label& numbersTaken_;
    std::array<Gtk::Label*, 3> unavailable_;
    Gtk::DropDown& digitPicker_;
    Gtk::Switch& wheelSwitch_;
    Gtk::Switch& blockingSwitch_;
    Gtk::Label& blockingError_;
    Gtk::DropDown& linksPicker_;
    Gtk::Switch& downloadsSwitch_;
    Gtk::Label& updatesLine_;
    Gtk::Label& versionLine_;
    Gtk::Button& showAgain_;
    Gtk::ListBoxRow& loginErrorRow_;
    Gtk::ListBoxRow& blockingErrorRow_;
    SettingRow* menuRow_ = nullptr;
    SettingRow* activeBarRow_ = nullptr;
    SettingRow* numbersRow_ = nullptr;
    // The hot keys' descriptions before any warning, as the layout has them.
    Glib::ustring menuDescription_;
    Glib::ustring activeBarDescription_;
    bool updating_ = false;
    std::vector<sigc::connection> connections_;
};

} // namespace vellquin
