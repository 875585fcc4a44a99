/*
 * Lists Apple Shortcuts as a JSON answer, and reads and builds what is needed to create one. For a
 * list, the printed text is cut into names, an optional query filters them, and each name kept is
 * paired with its run address. For a creation, the record that createArguments has checked is what
 * shortcutFile turns into the file's bytes. The two sides treat bad input differently: a list call
 * whose arguments do not decode runs unfiltered, while a create call is refused with
 * ToolError::badArguments.
 */
#include "Tools/Server/ServerTools.hpp"

#include "Support/JSONReader.hpp"
#include "Support/JSONWriter.hpp"
#include "Support/PercentEncoding.hpp"
#include "Support/Unicode.hpp"
#include "Tools/Common/ToolError.hpp"
#include "Tools/Server/ShortcutPlist.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace vellquin::ServerTools {

namespace {

// Cuts the text into trimmed names in their printed order; blank lines give no name, duplicates
// stay. For "Mail\r\n\r\nNotes" the four line ends each call finish(), three of them with an empty
// piece, so the result is just Mail and Notes.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> names;
    std::u32string piece;
    auto finish = [&] {
        std::string name = Unicode::trimWhitespace(Unicode::fromCodePoints(piece));
        if (!name.empty()) names.push_back(std::move(name));
        piece.clear();
    };
    // The text is repaired to valid UTF-8 first, since it is walked by code point: three of the
    // separators below take several bytes in UTF-8.
    for (char32_t c : Unicode::codePoints(UTF8::makeValid(text))) {
        switch (c) {
        case U'\n':
        case U'\r':
        case U'\v':
        case U'\f':
        case U'\u0085':
        case U'\u2028':
        case U'\u2029': finish(); break;
        default: piece.push_back(c);
        }
    }
    // The last line may have no line end after it, so its piece is still pending here.
    finish();
    return names;
}

// Gives nullopt, meaning no filter, for absent arguments, a DecodingError, a missing query and one
// that is only whitespace.
std::optional<std::string> decodeQuery(const ToolProtocol::Arguments& arguments) {
    if (!arguments || arguments->empty()) return std::nullopt;
    QueryArguments decoded;
    try {
        Json root = JSONReader::parse(*arguments);
        decoded.query = JSONReader(root).getIfPresent<std::string>("query");
    } catch (const DecodingError&) {
        return std::nullopt;
    }
    if (!decoded.query) return std::nullopt;
    std::string query = Unicode::trimWhitespace(*decoded.query);
    if (query.empty()) return std::nullopt;
    return query;
}

} // namespace

std::string runAddress(std::string_view name) {
    // An & is not among the characters kept, so a name cannot start a second parameter: "Q&A 1"
    // ends the address as Q%26A%201.
    return "shortcuts://run-shortcut?name=" + PercentEncoding::encodeASCII(name, "@-._~!$'()*,;:/");
}

Json AppleShortcut::toJSON() const {
    return {{"name", name}, {"address", address}};
}

Json AppleShortcutsAnswer::toJSON() const {
    Json list = Json::array();
    for (const AppleShortcut& shortcut : shortcuts) list.push_back(shortcut.toJSON());
    return {{"shortcuts", std::move(list)}, {"total", total}, {"note", note}};
}

bool containsIgnoringASCIICase(std::string_view name, std::string_view query) {
    // Shifts only A to Z, without regard to the locale, so the bytes of a multi-byte UTF-8
    // character pass through unchanged.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto found = std::search(name.begin(), name.end(), query.begin(), query.end(),
                             [&](char a, char b) { return lower(a) == lower(b); });
    // An empty query is found at begin(), which for an empty name equals end(); the second test
    // makes that case match too.
    return found != name.end() || query.empty();
}

std::string appleShortcuts(std::string_view listed, const ToolProtocol::Arguments& arguments, NameMatch matches) {
    const std::optional<std::string> query = decodeQuery(arguments);
    const std::vector<std::string> names = splitLines(listed);
    AppleShortcutsAnswer answer;
    for (const std::string& name : names) {
        if (query && !matches(name, *query)) continue;
        answer.shortcuts.push_back({name, runAddress(name)});
    }
    // Counts the names left after the filter, not all those listed.
    answer.total = static_cast<std::int64_t>(answer.shortcuts.size());
    // The note depends on the unfiltered names: a query that matches nothing gives total 0 but
    // still the listed note.
    answer.note = std::string(names.empty() ? emptyNote : listedNote);
    return JSONWriter::pretty(answer.toJSON());
}

std::string CreatedAnswer::encoded() const {
    return JSONWriter::pretty({{"name", name}, {"address", address}, {"opened", opened}, {"message", message}});
}

CreateArguments createArguments(const ToolProtocol::Arguments& arguments) {
    if (!arguments || arguments->empty()) throw ToolError::badArguments("\u201Cname\u201D is missing.");
    CreateArguments out;
    try {
        Json root = JSONReader::parse(*arguments);
        JSONReader reader(root);
        out.name = reader.get<std::string>("name");
        out.shell = reader.getIfPresent<std::string>("shell");
        out.plist = reader.getIfPresent<std::string>("plist");
    } catch (const DecodingError& error) {
        throw ToolError::badArguments(error.what());
    }
    // Only the check trims; out.name keeps the spaces it was sent with.
    if (Unicode::trimWhitespace(out.name).empty()) throw ToolError::badArguments("A Shortcut needs a name.");
    return out;
}

std::string shortcutFile(const CreateArguments& arguments) {
    // A non-empty plist wins over shell, and an empty one counts as absent. A plist that fails the
    // check is refused even when shell was given as well.
    if (arguments.plist && !arguments.plist->empty()) {
        if (!ShortcutPlist::isShortcut(*arguments.plist)) {
            throw ToolError::badArguments(
                "plist is not a Shortcut: it needs a WFWorkflowActions array with at least one action.");
        }
        return *arguments.plist;
    }
    // Trimming comes before the emptiness test, so a script of blank lines is refused like a
    // missing one.
    const std::string script = arguments.shell ? Unicode::trimWhitespaceAndNewlines(*arguments.shell) : std::string();
    if (script.empty()) {
        throw ToolError::badArguments("Give shell (the commands to run) or plist (a whole Shortcut).");
    }
    return ShortcutPlist::shellShortcut(script);
}

} // namespace vellquin::ServerTools
