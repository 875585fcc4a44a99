#pragma once
// Reading a tool call's arguments into the tool's argument record, the same
// way for every tool family. Absent or empty arguments read as "{}". Reading
// is strict: a required key that is missing or null, or a value of another
// JSON type than the record's (a number where text is wanted, a fraction or
// a Boolean where an integer is), fails the whole call with
// ToolError::badArguments carrying describe()'s sentence. Keys a record does
// not know are ignored; null counts as absent for optional keys.

#include "Support/DecodingError.hpp"
#include "Support/JSONReader.hpp"
#include "Tools/Common/ToolError.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include <exception>
#include <string>

namespace vellquin::ToolArguments {

// What a failure to read arguments says to the assistant (after "The
// arguments could not be read: "):
//   a missing key:                "“key” is missing." (the key alone, no path)
//   a wrong type or a null value: the coding path joined with "." + ": " +
//                                 the reader's explanation (the path may be
//                                 empty, leaving ": " + the explanation)
//   damaged data:                 the reader's explanation alone (the model's
//                                 own texts, "not a URL: x")
//   anything else:                the error's what()
std::string describe(const std::exception& error);

// The arguments parsed as JSON; absent or zero bytes read as "{}". Bytes
// that are not JSON throw ToolError::badArguments.
Json document(const ToolProtocol::Arguments& arguments);

// Throws ToolError::badArguments with describe(error).
[[noreturn]] void refuse(const std::exception& error);

// The record T read through its JSON coding (T::fromJSON) from the
// arguments; every failure becomes ToolError::badArguments.
template <class T>
T decode(const ToolProtocol::Arguments& arguments) {
    Json root = document(arguments);
    try {
        return JSONReader(root).as<T>();
    } catch (const ToolError&) {
        throw;
    } catch (const std::exception& error) {
        refuse(error);
    }
}

} // namespace vellquin::ToolArguments
