#pragma once

// The app's stylesheet (data/ui/vellquin.css, built into the program),
// added for the default display at application priority. Main thread only.

namespace vellquin::AppStyle {

// Where the stylesheet is among the program's resources.
inline constexpr const char* stylesheetPath = "/com/tessaloven/Vellquin/ui/vellquin.css";

// Registers the program's interface resources (data/ui/: the stylesheet,
// and the declared layouts beside it); once, whatever the number of calls.
void registerResources();

// Adds the stylesheet once; nothing without a display (it is tried again at
// the next call). The program calls it at start-up, before any window.
void load();

} // namespace vellquin::AppStyle
