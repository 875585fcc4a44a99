#pragma once
// The texts the stores give for a file they could not read.
#include <string>

namespace vellquin::testing {

inline const std::string formatError =
    "The data couldn\u2019t be read because it isn\u2019t in the correct format.";

} // namespace vellquin::testing
