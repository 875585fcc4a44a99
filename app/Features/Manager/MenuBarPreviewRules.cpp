#include "Features/Manager/MenuBarPreviewRules.hpp"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vellquin::MenuBarPreviewRules {

double rounded(double value) { return std::round(value); }

// Whole hundredths, so 24 × 1.35 and 50 × 0.45 meet no binary fraction on
// the way to their halves.
double slotWidth(double thickness) { return rounded(thickness * 135.0 / 100.0); }

double dividerWidth(double slotWidth) { return rounded(slotWidth * 45.0 / 100.0); }

bool warns(std::size_t shownCount) { return shownCount >= warningCount; }

Layout layout(double width, double thickness, const std::vector<bool>& isDivider, double appNameWidth,
              double emptyTextWidth, double clockWidth) {
    const double slot = slotWidth(thickness);
    const double divider = dividerWidth(slot);
    Layout result;
    // From the right edge leftwards: the clock, the two system icons, the
    // own icon, the shortcuts, the empty text.
    double right = width - clockTrailing;
    result.clock = {right - clockWidth, clockWidth};
    right = result.clock.x;
    result.controls = {right - slot, slot};
    right -= slot;
    result.search = {right - slot, slot};
    right -= slot;
    result.ownIcon = {right - slot, slot};
    right -= slot;
    double total = 0;
    for (bool each : isDivider) total += each ? divider : slot;
    double x = right - total;
    for (bool each : isDivider) {
        const double w = each ? divider : slot;
        result.shortcuts.push_back({x, w});
        x += w;
    }
    right -= total;
    if (isDivider.empty()) {
        result.emptyText = Span{right - emptyTrailing - emptyTextWidth, emptyTextWidth};
        right = result.emptyText->x;
    }
    // The application name gives up its width first.
    result.appName = {0, std::clamp(right, 0.0, appNameWidth)};
    return result;
}

std::optional<std::size_t> shortcutAt(const Layout& layout, double x) {
    for (std::size_t i = 0; i < layout.shortcuts.size(); ++i) {
        if (layout.shortcuts[i].contains(x)) return i;
    }
    return std::nullopt;
}

std::optional<ID<Shortcut>> movingShortcut(std::string_view dropped) {
    std::size_t start = 0;
    while (start <= dropped.size()) {
        std::size_t end = dropped.find('\n', start);
        if (end == std::string_view::npos) end = dropped.size();
        std::string_view line = dropped.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (std::optional<UUID> uuid = UUID::parse(line)) return ID<Shortcut>(*uuid);
        start = end + 1;
    }
    return std::nullopt;
}

std::string dragText(ID<Shortcut> id) { return id.uuid.text(); }

std::vector<Shortcut> shown(const std::vector<Shortcut>& topLevel) {
    std::vector<Shortcut> result;
    for (const Shortcut& shortcut : topLevel) {
        if (shortcut.isInMenuBar) result.push_back(shortcut);
    }
    return result;
}

std::string clockText(std::time_t at, const std::string& locale, const std::string& zone) {
    // Making the pattern generator costs more than a whole redraw; the
    // format is kept until the locale or the zone asked for changes.
    struct Kept {
        std::string locale;
        std::string zone;
        std::unique_ptr<icu::SimpleDateFormat> format;
    };
    static thread_local Kept kept;
    if (!kept.format || kept.locale != locale || kept.zone != zone) {
        kept.format.reset();
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(where, status));
        if (U_FAILURE(status)) return {};
        icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("jmm"), status);
        if (U_FAILURE(status)) return {};
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, where, status);
        if (U_FAILURE(status)) return {};
        if (!zone.empty()) format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
        kept = {locale, zone, std::move(format)};
    }
    icu::UnicodeString text;
    kept.format->format(static_cast<UDate>(at) * 1000.0, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace vellquin::MenuBarPreviewRules
