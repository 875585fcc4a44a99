#pragma once
// The link's section of the shortcut editor: where a web link opens ("Opens
// in"), which browser takes it ("Browser", while it opens in a browser) and
// which browsing account its pages use ("Session", while it opens here),
// with the address footnote under them. A link into an app gets only the
// footnote. Every choice is written to the draft at once; every change of
// the draft redraws the rows. The browsers are asked of the system once,
// when the section is made. Main thread only.

#include "Features/Editor/ChoicePicker.hpp"
#include "Features/Opening/OpenWithCatalog.hpp"
#include "Features/Opening/WorkspaceApps.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Library/Session.hpp"
#include "Support/Lifetime.hpp"
#include "UI/Footnote.hpp"
#include "UI/SettingRow.hpp"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class ShortcutEditorView;

// Lets the person choose another app over the window asked from; nothing
// when they cancel.
using AppPick = std::function<void(Gtk::Window* parent, std::function<void(std::optional<OpenWithCatalog::Candidate>)>)>;

// What the section shows, as pure functions of the draft's values.
namespace LinkSectionRows {
// Picker values of the special entries.
inline constexpr const char* defaultValue = "__default__";
inline constexpr const char* otherValue = "__other__";

MenuSections openModeEntries(const BrowsingDefaults& defaults);
std::string openModeValue(std::optional<OpenMode> mode);
std::optional<OpenMode> openModeOf(const std::string& value);
std::string openModeDescription(OpenMode resolved);

// The editor's session choice, as a picker value: "default", "private",
// "new" or "session:" and the account's id.
std::string sessionValue(bool isPrivate, const std::optional<ID<Session>>& session);
// A stored account that is not among the sessions keeps an entry of its
// own, named by its short id, so it never reads as "Default".
MenuSections sessionEntries(const std::vector<Session>& sessions, const std::optional<ID<Session>>& stored);
std::string sessionDescription(bool isPrivate);

std::string defaultBrowserTitle(const BrowsingDefaults& defaults, WorkspaceApps& apps);
std::string systemDefaultTitle(const std::optional<OpenWithCatalog::Candidate>& systemDefault);
MenuSections browserEntries(const std::string& defaultTitle,
                            const std::optional<OpenWithCatalog::Candidate>& systemDefault,
                            const std::vector<OpenWithCatalog::Candidate>& candidates);
// The candidates, and the chosen browser last when it is installed but not
// among them.
std::vector<OpenWithCatalog::Candidate> browserCandidates(const std::optional<std::string>& chosen,
                                                          WorkspaceApps& apps);
} // namespace LinkSectionRows

// The browser picker over the catalogue: the caller's default, the system's
// default browser, the installed browsers and "Other…", bound to an optional
// desktop id (absent: the caller's default).
class BrowserPicker : public ChoicePicker {
public:
    BrowserPicker(std::function<std::optional<std::string>()> read,
                  std::function<void(std::optional<std::string>)> write, WorkspaceApps& apps, AppPick pickOther);
    void setDefaultTitle(const std::string& title);
    void refresh();
    const std::vector<OpenWithCatalog::Candidate>& candidates() const { return candidates_; }

private:
    void picked(const std::string& value);

    std::function<std::optional<std::string>()> read_;
    std::function<void(std::optional<std::string>)> write_;
    AppPick pickOther_;
    std::optional<OpenWithCatalog::Candidate> systemDefault_;
    std::vector<OpenWithCatalog::Candidate> candidates_;
    std::string defaultTitle_;
    Lifetime alive_;
};

class LinkSection : public Gtk::Box {
public:
    LinkSection(ShortcutEditorView& view, WorkspaceApps& apps, AppPick pickBrowser);
    ~LinkSection() override;

    void refresh();

    ChoicePicker& opensIn() { return opensIn_; }
    BrowserPicker& browser() { return browser_; }
    ChoicePicker& session() { return session_; }
    SettingRow& opensInRow() { return *opensInRow_; }
    SettingRow& browserRow() { return *browserRow_; }
    SettingRow& sessionRow() { return *sessionRow_; }
    Footnote& footnote() { return footnote_; }

private:
    void chooseSession(const std::string& value);

    ShortcutEditorView& view_;
    WorkspaceApps& apps_;
    ChoicePicker opensIn_;
    BrowserPicker browser_;
    ChoicePicker session_;
    SettingRow* opensInRow_ = nullptr;
    SettingRow* browserRow_ = nullptr;
    SettingRow* sessionRow_ = nullptr;
    Footnote footnote_{""};
    // The app-wide browser the default entry was named for.
    std::optional<std::optional<std::string>> defaultTitleFor_;
    Lifetime alive_;
    sigc::connection changed_;
};

} // namespace vellquin
