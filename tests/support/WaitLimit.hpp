#pragma once
// The one bound the tests' waits share, for programs with a main loop and
// without one.

#include <chrono>

namespace vellquin::testing {

// How long a wait gives a working case before it fails the case instead of
// hanging it: the one bound the waits share, as long as the engine's page
// loads are given. A wait ends on its event, so a working case is never
// slower for it; bounds of a few seconds ran out on a loaded runner (four
// cores carrying two busy loops each). A wait passes a shorter one only
// where the condition is meant not to come.
inline constexpr std::chrono::milliseconds waitLimit = std::chrono::seconds(30);

} // namespace vellquin::testing
