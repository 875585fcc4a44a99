/*
 * Turns raw tool arguments into JSON and any failure on the way into one plain sentence for the
 * assistant. The decode template calls document() to parse, then reads the record; errors from
 * either step go through refuse(), which words them with describe() and throws the ToolError. The
 * small helpers translate the reader's type names and quote what was given.
 */
#include "Tools/Common/ToolArguments.hpp"

#include <string_view>

namespace vellquin::ToolArguments {

namespace {

// The reader's type names are the other platform's; an assistant is told
// in plain words.
std::string plainExpected(const std::string& type) {
    // A type not listed passes through under its own name, and an empty one becomes "a value", so
    // the sentence stays whole.
    if (type == "String") return "text";
    if (type == "Int" || type == "Int32") return "a whole number";
    if (type == "Double") return "a number";
    if (type == "Bool") return "true or false";
    if (type == "Array<Any>") return "a list";
    if (type == "Dictionary<String, Any>") return "an object";
    return type.empty() ? std::string("a value") : type;
}

std::string plainFound(const std::string& found) {
    if (found == "a string") return "text";
    if (found == "a dictionary") return "an object";
    if (found == "an array") return "a list";
    if (found == "bool") return "a Boolean";
    if (found == "number") return "a number";
    return found;
}

// An empty path means the top-level value itself is at fault, so the sentence needs a subject of
// its own.
std::string subject(const CodingPath& path) {
    return path.empty() ? std::string("The arguments") : codingPathText(path);
}

// A given text is quoted back, cut when long: it may be anything.
std::string givenText(std::string_view text) {
    constexpr std::size_t shown = 64;
    if (text.size() <= shown) return "\u201C" + std::string(text) + "\u201D";
    // The limit counts bytes, so the cut may have to move back to a lead byte. If "é" fills bytes
    // 63 and 64, text[64] is a continuation byte, end drops to 63 and the whole letter is left
    // out.
    std::size_t end = shown;
    // Not inside a UTF-8 sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return "\u201C" + std::string(text.substr(0, end)) + "\u2026\u201D";
}

} // namespace

// Takes any exception, since decode passes on whatever a record's fromJSON throws; one that is no
// DecodingError keeps its own text.
std::string describe(const std::exception& error) {
    const auto* decoding = dynamic_cast<const DecodingError*>(&error);
    if (!decoding) return error.what();
    switch (decoding->kind()) {
    case DecodingError::Kind::keyNotFound: return "\u201C" + decoding->key() + "\u201D is missing.";
    case DecodingError::Kind::valueNotFound:
        // A required key says no type of its own.
        if (decoding->expectedType().empty()) return subject(decoding->codingPath()) + " must not be null.";
        // A null where the type is known reads like a mismatch. For a mismatch with expected "Int"
        // and found "a string", the sentence ends in "must be a whole number, not text."
        [[fallthrough]];
    case DecodingError::Kind::typeMismatch:
        return subject(decoding->codingPath()) + " must be " + plainExpected(decoding->expectedType()) + ", not " +
               plainFound(decoding->found()) + ".";
    case DecodingError::Kind::dataCorrupted:
        // The order of these checks matters: a list of allowed values gives the most helpful
        // sentence, then an expected type, and the bare detail is left for errors carrying
        // neither.
        if (!decoding->allowed().empty()) {
            std::string allowed;
            for (const std::string& value : decoding->allowed()) {
                if (!allowed.empty()) allowed += ", ";
                allowed += value;
            }
            return subject(decoding->codingPath()) + " must be one of " + allowed + ", not " +
                   givenText(decoding->given()) + ".";
        }
        if (!decoding->expectedType().empty()) {
            // A number, as written.
            return subject(decoding->codingPath()) + " must be " + plainExpected(decoding->expectedType()) + ", not " +
                   decoding->given() + ".";
        }
        return decoding->detail();
    }
    return error.what();
}

Json document(const ToolProtocol::Arguments& arguments) {
    // Tested before parsing, because zero bytes are not valid JSON and would otherwise be refused,
    // although a tool without required keys can be called that way.
    if (!arguments || arguments->empty()) return Json::object();
    try {
        return JSONReader::parse(*arguments);
    } catch (const DecodingError& error) {
        // refuse() never returns, so this path needs no return value.
        refuse(error);
    }
}

void refuse(const std::exception& error) {
    throw ToolError::badArguments(describe(error));
}

} // namespace vellquin::ToolArguments
