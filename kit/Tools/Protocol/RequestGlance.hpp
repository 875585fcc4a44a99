#pragma once
// A quick look at a JSON-RPC request line without reading it: the top-level
// "id" (as written), "method" and the "name" inside "params", found by
// walking the line once and stepping over every other value unread. A line
// tens of megabytes long is looked over in milliseconds, with nothing
// allocated for what it steps over, so a request can be refused by its size
// before it is parsed.
//
// It only looks: a line it cannot follow (not an object, a key or string it
// would have to unescape, bytes past the object) gives nothing, and the
// full parser says what is wrong with it. Never fails.

#include <optional>
#include <string>
#include <string_view>

namespace vellquin::RequestGlance {

struct Glance {
    // The id's JSON text as written (a string with its quotes, a number,
    // null, or anything else); none when there is no id.
    std::optional<std::string_view> id;
    std::optional<std::string_view> method;
    // params.name, when params is an object that has a plain string name.
    std::optional<std::string_view> tool;
};

// The views point into the line.
std::optional<Glance> glance(std::string_view line);

} // namespace vellquin::RequestGlance
