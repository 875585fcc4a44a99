#pragma once
// The address of the feedback web form with the app's and the system's
// versions filled in, opened from the About pane.

#include "Support/URL.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace vellquin::FeedbackForm {

// The form's own address; it has no query.
inline constexpr std::string_view address =
    "https://docs.google.com/forms/d/e/1FAIpQLSfVellquinFeedbackForm/viewform";

// The address with "usp", "entry.1770075866" (the app's version) and
// "entry.1625293163" (the system's version) as its query. The values are
// escaped, "&", "=", "+" and "#" included, so no value can add an item.
URL url(std::string_view appVersion, std::string_view systemVersion);

// 14.5.0 gives "14.5", 15.1.1 gives "15.1.1".
std::string macOSVersion(std::int64_t major, std::int64_t minor, std::int64_t patch);

// This system's version from an os-release file: VERSION_ID, else
// PRETTY_NAME, else the empty text (also when the file does not read).
std::string systemVersion(const std::string& osReleasePath = "/etc/os-release");

} // namespace vellquin::FeedbackForm
