#pragma once
// The app's preferences, over the preferences file (PreferencesFile.hpp).
// Each value is read once, when the object is made; a setter stores the
// value, tells observers when it differs, and writes the file at once, also
// when it does not (so an unusable stored value is overwritten). Nothing is
// written until something is set: an absent key means its default.
//
//   key                       stored as   absent or unusable
//   appearance                string      system
//   blocksAds                 bool        true
//   asksWhereToSaveDownloads  bool        true
//   newWindowLinks            string      browser
//   assistantsEnabled         bool        false
//   assistantWritesEnabled    bool        true
//   menuHotKey                data        Ctrl+Super+G (key code 5, 0x140000)
//   shortcutKeys              string      controlCommand
//   customShortcutModifiers   int         control and option (0xC0000)
//   activeBarHotKey           data        Ctrl+Super+A (key code 0, 0x140000)
//   wheelSwitchesBars         bool        true
//
// A hot key is stored as the bytes of its JSON form; empty data means no hot
// key, and so does data that does not decode; only an absent key (or one
// that holds no data) gives the default. A negative modifier set can only
// come from outside and reads as the default.
//
// Two more flags, "loginItemOffered" and "welcomeShown", carry first-start
// decisions; other components keep keys of their own in the same file
// through file(). Main thread only.

#include "Core/AppAppearance.hpp"
#include "Keys/DigitKeys.hpp"
#include "Keys/HotKeyCombo.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Library/NewWindowLinks.hpp"
#include "Storage/PreferencesFile.hpp"
#include "Support/Bindable.hpp"

#include <sigc++/signal.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace vellquin {

class AppSettings {
public:
    enum class Key {
        appearance,
        blocksAds,
        asksWhereToSaveDownloads,
        newWindowLinks,
        assistantsEnabled,
        assistantWritesEnabled,
        menuHotKey,
        shortcutKeys,
        customShortcutModifiers,
        activeBarHotKey,
        wheelSwitchesBars,
    };
    // The stored key of a preference ("blocksAds").
    static std::string_view name(Key key);
    // Whether browsing() reads the preference.
    static bool feedsBrowsing(Key key);

    static constexpr std::string_view loginItemOfferedKey = "loginItemOffered";
    static constexpr std::string_view welcomeShownKey = "welcomeShown";
    static constexpr HotKeyCombo defaultMenuHotKey{5, ModifierFlags::control | ModifierFlags::command};
    static constexpr HotKeyCombo defaultActiveBarHotKey{0, ModifierFlags::control | ModifierFlags::command};
    static constexpr std::uint64_t defaultCustomShortcutModifiers = ModifierFlags::control | ModifierFlags::option;

    // Reads every preference from the file; writes nothing.
    explicit AppSettings(std::unique_ptr<PreferencesFile> file);
    // Over $XDG_CONFIG_HOME/Vellquin/settings.json.
    static std::unique_ptr<AppSettings> standard(Executor& executor);
    // What the person is told when the preferences file at `file` could not
    // be read at all, so it is not written this run: the failure, what it
    // means and what they can do. (A write that failed is told, with Try
    // Again, among the unsaved changes.)
    static std::string unsavedNotice(const std::filesystem::path& file, const std::string& error);
    // The notice for a settings file that read but held no settings, so
    // every setting started from its default.
    static std::string resetNotice(const std::filesystem::path& file, const std::optional<std::filesystem::path>& copy);

    AppAppearance appearance() const { return appearance_; }
    bool blocksAds() const { return blocksAds_; }
    bool asksWhereToSaveDownloads() const { return asksWhereToSaveDownloads_; }
    NewWindowLinks newWindowLinks() const { return newWindowLinks_; }
    bool assistantsEnabled() const { return assistantsEnabled_; }
    bool assistantWritesEnabled() const { return assistantWritesEnabled_; }
    const std::optional<HotKeyCombo>& menuHotKey() const { return menuHotKey_; }
    DigitKeys shortcutKeys() const { return shortcutKeys_; }
    std::uint64_t customShortcutModifiers() const { return customShortcutModifiers_; }
    const std::optional<HotKeyCombo>& activeBarHotKey() const { return activeBarHotKey_; }
    bool wheelSwitchesBars() const { return wheelSwitchesBars_; }

    void setAppearance(AppAppearance value);
    void setBlocksAds(bool value);
    void setAsksWhereToSaveDownloads(bool value);
    void setNewWindowLinks(NewWindowLinks value);
    void setAssistantsEnabled(bool value);
    void setAssistantWritesEnabled(bool value);
    void setMenuHotKey(std::optional<HotKeyCombo> value);
    void setShortcutKeys(DigitKeys value);
    void setCustomShortcutModifiers(std::uint64_t value);
    void setActiveBarHotKey(std::optional<HotKeyCombo> value);
    void setWheelSwitchesBars(bool value);

    // The app-wide browsing defaults: pages open in the panel, the system's
    // browser and agent, the page appearance from appearance(), blocksAds(),
    // the standard sizes, asksWhereToSaveDownloads(), newWindowLinks(),
    // zoom 1.
    BrowsingDefaults browsing() const;

    // True once, when "loginItemOffered" was false or absent, writing it
    // true.
    bool takeFirstLaunch();
    // "welcomeShown", false when absent.
    bool hasSeenWelcome() const;
    // True once, when "welcomeShown" was false or absent, writing it true.
    bool takeWelcome();
    // A first launch of a library (new or lost support folder): "welcomeShown"
    // written false, so the introduction shows on this start. The login
    // flag is left alone: it belongs to the person's account, not to the
    // library, so a new support folder never turns open at login back on
    // after the person turned it off.
    void resetFirstStartFlags();

    // Told after a preference changed to a different value.
    sigc::signal<void(Key)>& changed() { return changed_; }
    // The preference at the key, as a control binds to it, followed on its
    // own changes only. T is the preference's type: bool for the switches
    // (blocksAds, asksWhereToSaveDownloads, assistantsEnabled,
    // assistantWritesEnabled, wheelSwitchesBars), NewWindowLinks,
    // DigitKeys or AppAppearance for theirs; another pair is a programming error and throws
    // std::logic_error. This object must outlive the binding.
    template <class T>
    Bindable<T> bindable(Key key);

    // The file, for the keys other components keep there.
    PreferencesFile& file() { return *file_; }
    // Writes a pending change now (at quit).
    void flush() { file_->flush(); }

private:
    static std::optional<HotKeyCombo> readHotKey(const PreferencesFile& file, std::string_view key,
                                                 HotKeyCombo fallback);
    static void storeHotKey(PreferencesFile& file, Key key, const std::optional<HotKeyCombo>& combo);
    bool takeFlag(std::string_view key);
    template <class T>
    void assign(T& field, T value, Key key, PreferenceValue stored);

    std::unique_ptr<PreferencesFile> file_;
    AppAppearance appearance_;
    bool blocksAds_;
    bool asksWhereToSaveDownloads_;
    NewWindowLinks newWindowLinks_;
    bool assistantsEnabled_;
    bool assistantWritesEnabled_;
    std::optional<HotKeyCombo> menuHotKey_;
    DigitKeys shortcutKeys_;
    std::uint64_t customShortcutModifiers_;
    std::optional<HotKeyCombo> activeBarHotKey_;
    bool wheelSwitchesBars_;
    sigc::signal<void(Key)> changed_;
};

} // namespace vellquin
