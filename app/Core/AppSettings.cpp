/*
 * Keeps the preferences as typed fields, read from the preferences file at construction and handed
 * back to it on every set. A setter changes its field, then the file, and last emits its key on
 * changed_ if the value differs. bindable() wraps the same getters, setters and signal, so a bound
 * control and a direct caller share one path. The first-start flags have no field and go to the
 * file each time.
 */
#include "Core/AppSettings.hpp"

#include "Library/SurfaceLimits.hpp"
#include "Support/JSONWriter.hpp"

#include <stdexcept>
#include <string>
#include <type_traits>

namespace vellquin {

namespace {

// A missing key and a text no enumerator has both give the fallback: an appearance of "sepia"
// reads as system.
template <RawValueEnum E>
E readRaw(const PreferencesFile& file, std::string_view key, E fallback) {
    std::optional<std::string> text = file.string(key);
    if (!text) return fallback;
    return fromRawValue<E>(*text).value_or(fallback);
}

bool readBool(const PreferencesFile& file, std::string_view key, bool fallback) {
    return file.boolean(key).value_or(fallback);
}

// The file's integers are signed and the mask is not: -1 would become a mask with all 64 bits set,
// so a negative number gives the fallback.
std::uint64_t readModifiers(const PreferencesFile& file, std::string_view key, std::uint64_t fallback) {
    std::optional<std::int64_t> value = file.integer(key);
    if (!value || *value < 0) return fallback;
    return static_cast<std::uint64_t>(*value);
}

// The stored form of an enum, which readRaw() turns back.
template <RawValueEnum E>
PreferenceValue raw(E value) {
    return std::string(rawValue(value));
}

} // namespace

// These are the keys in the file. Renaming one leaves the value stored under the old name unread,
// and the setting falls back to its default.
std::string_view AppSettings::name(Key key) {
    switch (key) {
    case Key::appearance: return "appearance";
    case Key::blocksAds: return "blocksAds";
    case Key::asksWhereToSaveDownloads: return "asksWhereToSaveDownloads";
    case Key::newWindowLinks: return "newWindowLinks";
    case Key::assistantsEnabled: return "assistantsEnabled";
    case Key::assistantWritesEnabled: return "assistantWritesEnabled";
    case Key::menuHotKey: return "menuHotKey";
    case Key::shortcutKeys: return "shortcutKeys";
    case Key::customShortcutModifiers: return "customShortcutModifiers";
    case Key::activeBarHotKey: return "activeBarHotKey";
    case Key::wheelSwitchesBars: return "wheelSwitchesBars";
    }
    return {};
}

// The same four settings that browsing() reads from the fields; one added there needs its key here
// too.
bool AppSettings::feedsBrowsing(Key key) {
    return key == Key::appearance || key == Key::blocksAds || key == Key::asksWhereToSaveDownloads ||
           key == Key::newWindowLinks;
}

// Fields are filled directly and not through the setters, so loading emits nothing and writes
// nothing back. The file must not be null.
AppSettings::AppSettings(std::unique_ptr<PreferencesFile> file) : file_(std::move(file)) {
    const BrowsingDefaults& standard = BrowsingDefaults::standard();
    const PreferencesFile& f = *file_;
    activeBarHotKey_ = readHotKey(f, name(Key::activeBarHotKey), defaultActiveBarHotKey);
    shortcutKeys_ = readRaw(f, name(Key::shortcutKeys), DigitKeys::controlCommand);
    customShortcutModifiers_ = readModifiers(f, name(Key::customShortcutModifiers), defaultCustomShortcutModifiers);
    menuHotKey_ = readHotKey(f, name(Key::menuHotKey), defaultMenuHotKey);
    appearance_ = readRaw(f, name(Key::appearance), AppAppearance::system);
    assistantsEnabled_ = readBool(f, name(Key::assistantsEnabled), false);
    assistantWritesEnabled_ = readBool(f, name(Key::assistantWritesEnabled), true);
    blocksAds_ = readBool(f, name(Key::blocksAds), standard.blocksAds);
    asksWhereToSaveDownloads_ = readBool(f, name(Key::asksWhereToSaveDownloads), standard.asksWhereToSaveDownloads);
    newWindowLinks_ = readRaw(f, name(Key::newWindowLinks), standard.newWindowLinks);
    wheelSwitchesBars_ = readBool(f, name(Key::wheelSwitchesBars), true);
}

std::unique_ptr<AppSettings> AppSettings::standard(Executor& executor) {
    return std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(PreferencesFile::standardPath(), executor));
}

// The error comes first, as a sentence of its own. For /a/b/prefs the advice names /a/b as the
// folder and prefs as the file.
std::string AppSettings::unsavedNotice(const std::filesystem::path& file, const std::string& error) {
    std::string text = error;
    text += " Vellquin can\u2019t keep its settings, so a change to them lasts only until it quits. To keep them, "
            "make sure ";
    text += file.parent_path().string();
    text += " is a folder you can write in and ";
    text += file.filename().string();
    text += " in it a file you can read and write (move anything else out of the way), then quit Vellquin and "
            "open it again.";
    return text;
}

std::string AppSettings::resetNotice(const std::filesystem::path& file, const std::optional<std::filesystem::path>& copy) {
    std::string text = "Vellquin\u2019s settings file ";
    text += file.string();
    text += " could not be read, so every setting is back to its default. ";
    if (copy) {
        text += "The file as it was is kept as ";
        text += copy->string();
        text += ".";
    } else {
        text += "The file as it was could not be copied aside.";
    }
    text += " Choose the settings you want again in Settings.";
    return text;
}

// Keeps three cases apart: no entry gives the fallback, an empty entry is a key the person cleared
// and gives none, and other bytes are parsed. Were empty taken as missing, a cleared key would
// come back as the default at the next start.
std::optional<HotKeyCombo> AppSettings::readHotKey(const PreferencesFile& file, std::string_view key,
                                                   HotKeyCombo fallback) {
    std::optional<Bytes> data = file.data(key);
    if (!data) return fallback;
    if (data->empty()) return std::nullopt;
    return HotKeyCombo::fromData(*data);
}

// None is stored as empty bytes, which readHotKey() reads as cleared; a combo is stored as the
// bytes of its JSON line.
void AppSettings::storeHotKey(PreferencesFile& file, Key key, const std::optional<HotKeyCombo>& combo) {
    Bytes bytes;
    if (combo) {
        std::string text = JSONWriter::line(combo->toJSON());
        bytes.assign(text.begin(), text.end());
    }
    file.set(std::string(name(key)), std::move(bytes));
}

// The comparison must come before the move, which overwrites the old value. The file is set even
// when nothing differs, so choosing the default puts it in the file explicitly.
template <class T>
void AppSettings::assign(T& field, T value, Key key, PreferenceValue stored) {
    const bool differs = !(field == value);
    field = std::move(value);
    file_->set(std::string(name(key)), std::move(stored));
    // Last, so a listener that reads the setting back finds the new value in place.
    if (differs) changed_.emit(key);
}

void AppSettings::setAppearance(AppAppearance value) {
    assign(appearance_, value, Key::appearance, raw(value));
}
void AppSettings::setBlocksAds(bool value) {
    assign(blocksAds_, value, Key::blocksAds, value);
}
void AppSettings::setAsksWhereToSaveDownloads(bool value) {
    assign(asksWhereToSaveDownloads_, value, Key::asksWhereToSaveDownloads, value);
}
void AppSettings::setNewWindowLinks(NewWindowLinks value) {
    assign(newWindowLinks_, value, Key::newWindowLinks, raw(value));
}
void AppSettings::setAssistantsEnabled(bool value) {
    assign(assistantsEnabled_, value, Key::assistantsEnabled, value);
}
void AppSettings::setAssistantWritesEnabled(bool value) {
    assign(assistantWritesEnabled_, value, Key::assistantWritesEnabled, value);
}
void AppSettings::setShortcutKeys(DigitKeys value) {
    assign(shortcutKeys_, value, Key::shortcutKeys, raw(value));
}
void AppSettings::setCustomShortcutModifiers(std::uint64_t value) {
    // Masks must stay below 2^63: a larger one turns negative here, and readModifiers() does not
    // take a negative number.
    assign(customShortcutModifiers_, value, Key::customShortcutModifiers, static_cast<std::int64_t>(value));
}
void AppSettings::setWheelSwitchesBars(bool value) {
    assign(wheelSwitchesBars_, value, Key::wheelSwitchesBars, value);
}

namespace {

// A preference's getter and setter, by its key; null for a key of another type.
template <class T>
struct Accessors {
    // The two are filled together or not at all, so bindable() tests get alone.
    T (AppSettings::*get)() const = nullptr;
    void (AppSettings::*set)(T) = nullptr;
};

// The type is chosen at compile time, so each branch names only accessors of that type; the key is
// matched at run time. A new preference needs its entry here before it can be bound.
template <class T>
Accessors<T> accessorsOf(AppSettings::Key key) {
    using K = AppSettings::Key;
    using S = AppSettings;
    if constexpr (std::is_same_v<T, bool>) {
        switch (key) {
        case K::blocksAds: return {&S::blocksAds, &S::setBlocksAds};
        case K::asksWhereToSaveDownloads: return {&S::asksWhereToSaveDownloads, &S::setAsksWhereToSaveDownloads};
        case K::assistantsEnabled: return {&S::assistantsEnabled, &S::setAssistantsEnabled};
        case K::assistantWritesEnabled: return {&S::assistantWritesEnabled, &S::setAssistantWritesEnabled};
        case K::wheelSwitchesBars: return {&S::wheelSwitchesBars, &S::setWheelSwitchesBars};
        default: return {};
        }
    } else if constexpr (std::is_same_v<T, NewWindowLinks>) {
        if (key == K::newWindowLinks) return {&S::newWindowLinks, &S::setNewWindowLinks};
        return {};
    } else if constexpr (std::is_same_v<T, DigitKeys>) {
        if (key == K::shortcutKeys) return {&S::shortcutKeys, &S::setShortcutKeys};
        return {};
    } else if constexpr (std::is_same_v<T, AppAppearance>) {
        if (key == K::appearance) return {&S::appearance, &S::setAppearance};
        return {};
    } else {
        return {};
    }
}

} // namespace

// A write through the binding stores and emits just as a direct call does. The callbacks hold a
// plain this, so the settings must outlive every binding made from them.
template <class T>
Bindable<T> AppSettings::bindable(Key key) {
    const Accessors<T> accessors = accessorsOf<T>(key);
    // Thrown when the binding is made, not at its first read: bindable<bool>(Key::appearance) ends
    // here.
    if (!accessors.get) throw std::logic_error("the preference " + std::string(name(key)) + " is of another type");
    Bindable<T> out;
    out.read = [this, get = accessors.get] { return (this->*get)(); };
    out.write = [this, set = accessors.set](T value) { (this->*set)(value); };
    out.follow = [this, key](std::function<void()> changed) {
        // One signal carries every key, so each follower filters for its own.
        return changed_.connect([key, changed = std::move(changed)](Key which) {
            if (which == key) changed();
        });
    };
    return out;
}

// The template's body is in this source file, so other files can link only to the types listed
// here.
template Bindable<bool> AppSettings::bindable<bool>(Key);
template Bindable<NewWindowLinks> AppSettings::bindable<NewWindowLinks>(Key);
template Bindable<DigitKeys> AppSettings::bindable<DigitKeys>(Key);
template Bindable<AppAppearance> AppSettings::bindable<AppAppearance>(Key);

// The same steps as assign(), with storeHotKey() doing the storing because none needs a stored
// form too.
void AppSettings::setMenuHotKey(std::optional<HotKeyCombo> value) {
    const bool differs = menuHotKey_ != value;
    menuHotKey_ = value;
    storeHotKey(*file_, Key::menuHotKey, value);
    if (differs) changed_.emit(Key::menuHotKey);
}

void AppSettings::setActiveBarHotKey(std::optional<HotKeyCombo> value) {
    const bool differs = activeBarHotKey_ != value;
    activeBarHotKey_ = value;
    storeHotKey(*file_, Key::activeBarHotKey, value);
    if (differs) changed_.emit(Key::activeBarHotKey);
}

BrowsingDefaults AppSettings::browsing() const {
    PageAppearance page = PageAppearance::system;
    switch (appearance_) {
    case AppAppearance::system: page = PageAppearance::system; break;
    case AppAppearance::light: page = PageAppearance::light; break;
    case AppAppearance::dark: page = PageAppearance::dark; break;
    }
    // Only the page appearance and the three settings passed here vary; the other arguments are
    // the same at each call.
    return BrowsingDefaults(OpenMode::popover, std::nullopt, BrowserAgent::defaultSafari, std::nullopt, page,
                            blocksAds_, SurfaceLimits::popoverDefault, SurfaceLimits::windowDefault,
                            asksWhereToSaveDownloads_, newWindowLinks_, 1.0);
}

// Tests and sets in one step: the first call gives true, later ones false while the flag stays
// set. It is set before the caller acts, so a caller that then fails gets no second turn.
bool AppSettings::takeFlag(std::string_view key) {
    if (file_->boolean(key).value_or(false)) return false;
    file_->set(std::string(key), true);
    return true;
}

bool AppSettings::takeFirstLaunch() {
    return takeFlag(loginItemOfferedKey);
}

// Only looks; takeWelcome() is what sets the flag.
bool AppSettings::hasSeenWelcome() const {
    return file_->boolean(welcomeShownKey).value_or(false);
}

bool AppSettings::takeWelcome() {
    return takeFlag(welcomeShownKey);
}

// Clears the welcome flag alone, so takeWelcome() gives true once more while takeFirstLaunch()
// answers as before.
void AppSettings::resetFirstStartFlags() { file_->set(std::string(welcomeShownKey), false); }

} // namespace vellquin
