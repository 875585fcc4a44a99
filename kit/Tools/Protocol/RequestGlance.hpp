#pragma once
// A quick look at a JSON-RPC request line without reading it: the top-level
// "id" (as written), "method" and the "name" and "arguments" inside
// "params", found by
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
    // params.arguments as written, whatever its kind, when params is an
    // object that has it; of a key given twice, the last, as the parser
    // takes it.
    std::optional<std::string_view> arguments;
};

// The views point into the line.
std::optional<Glance> glance(std::string_view line);

} // namespace vellquin::RequestGlance
