// A library file read straight from the parser's events gives what the tree
// reader gives: the same library or the same failure.
#include "Library/Library.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace vellquin;

namespace {

// Holds either a library and an empty message, or no library and the error's text, so that two
// ways of reading can be compared field by field.
struct DecodeOutcome {
    std::optional<Library> library;
    std::string failure;
};

// The reference route: the whole text becomes a Json tree first, and the library is read from
// that. Only a DecodingError counts as an outcome; another exception fails the test.
DecodeOutcome throughTree(const std::string& text) {
    try {
        Json document = JSONReader::parse(text);
        return {JSONReader(document).as<Library>(), ""};
    } catch (const DecodingError& error) {
        return {std::nullopt, error.what()};
    }
}

// Decodes the text in one call. Its library and its failure text must equal those of throughTree
// for every case.
DecodeOutcome throughStore(const std::string& text) {
    try {
        return {JSONReader::decode<Library>(text), ""};
    } catch (const DecodingError& error) {
        return {std::nullopt, error.what()};
    }
}

// A library of these shortcuts, at the top level.
std::string topLevelOnly(const std::string& shortcut) {
    // The argument goes in unquoted, so several shortcuts can be passed as one string joined by
    // commas.
    return R"({"schemaVersion": 1, "shortcuts": [)" + shortcut + "]}";
}

const std::string plainWebTarget = R"({"kind": "url", "url": "https://a.example/"})";

// The target is raw JSON and is not quoted. Further members in more must begin with their own
// comma, as in , "isInMenuBar": null, because they are placed straight after the name.
std::string shortcutText(const std::string& id, const std::string& target, const std::string& more = "") {
    return R"({"id": ")" + id + R"(", "name": "A")" + more + R"(, "target": )" + target + "}";
}

const std::string firstDecodeID = "6BA7B810-9DAD-11D1-80B4-00C04FD430C8";
// Differs from the first in its eighth digit and is in lower case, so the cases that use it also
// read an identifier not written in capitals.
const std::string secondDecodeID = "6ba7b811-9dad-11d1-80b4-00c04fd430c8";

struct DecodeCase {
    const char* name;
    std::string text;
    // Whether the events reader takes the text itself rather than leave it
    // to the tree.
    bool takenFromEvents;
};

} // namespace

// Reads each text three ways. The tree route gives the expected outcome, the one-call decode must
// match it in full, and Library::fromEvents is called directly to see whether it took the text or
// left it.
TEST(LibraryDecoding, EventsAndTreeGiveTheSameLibraryOrFailure) {
    // "AQID" is Base64 for the bytes 1, 2 and 3.
    const std::string bookmark = R"({"data": "AQID", "displayPath": "/home/a/notes.txt"})";
    // The member carries secondDecodeID, and so does the divider placed beside this group below.
    // Reading does not refuse a repeated identifier at another depth.
    const std::string group = R"({"kind": "group", "members": [)" + shortcutText(secondDecodeID, plainWebTarget) + "]}";
    const DecodeCase cases[] = {
        // Read from the events.
        {"empty object", "{}", true},
        {"no shortcuts", R"({"schemaVersion": 1, "shortcuts": []})", true},
        {"older schema, written as a float", R"({"schemaVersion": 0.0, "shortcuts": []})", true},
        {"one plainWebTarget page", topLevelOnly(shortcutText(firstDecodeID, plainWebTarget)), true},
        {"a group with a member and a divider",
         topLevelOnly(shortcutText(firstDecodeID, group) + "," + shortcutText(secondDecodeID, R"({"kind": "divider", "x": [1]})")), true},
        {"keys in any order, escaped",
         topLevelOnly(R"({"target": {"url": "https://a.example/", "kin\u0064": "url"}, "name": "B", "\u0069d": ")" +
                     firstDecodeID + R"("})"),
         true},
        {"menu bar flag null and false",
         topLevelOnly(shortcutText(firstDecodeID, plainWebTarget, R"(, "isInMenuBar": null)") + "," +
                     shortcutText(secondDecodeID, plainWebTarget, R"(, "isInMenuBar": false)")),
         true},
        {"icon choices, one of them unreadable",
         topLevelOnly(shortcutText(firstDecodeID, plainWebTarget,
                              R"(, "icon": {"kind": "emoji", "value": "A"}, "iconTint": {"kind": "rocket"},
                                 "iconOpacity": 7)")),
         true},
        {"plainWebTarget options, clamped and trimmed",
         topLevelOnly(shortcutText(firstDecodeID, R"({"kind": "url", "url": "https://a.example/", "pageZoom": 10,
                                      "customUserAgent": "  agent ", "openMode": "later", "sessionID": ")" +
                                       secondDecodeID + R"(", "popoverSize": {"width": 400, "height": 300},
                                      "lastVisitedURL": "nope nope", "isPrivate": true})")),
         true},
        {"app and folder",
         topLevelOnly(shortcutText(firstDecodeID, R"({"kind": "app", "bundleID": "org.a", "bookmark": )" + bookmark + "}") + "," +
                     shortcutText(secondDecodeID, R"({"kind": "folder", "bookmark": )" + bookmark + R"(, "openWith": null})")),
         true},
        {"unknown keys at every depth",
         R"({"extra": {"a": [1, {"b": null}]}, "shortcuts": [)" +
             shortcutText(firstDecodeID, R"({"kind": "url", "url": "https://a.example/", "more": [[]]})",
                      R"(, "later": {"x": 1.5})") + "," +
             shortcutText(secondDecodeID, R"({"kind": "group", "folded": true, "members": []})", R"(, "icon": 3)") +
             "]}",
         true},
        {"a repeated id, left for repair", topLevelOnly(shortcutText(firstDecodeID, plainWebTarget) + "," + shortcutText(firstDecodeID, plainWebTarget)), true},
        // Left to the tree, which reads or refuses them in its own words.
        {"not JSON", "{", false},
        {"empty text", "", false},
        {"text after the document", "{} {}", false},
        {"an array", "[]", false},
        {"null", "null", false},
        {"not UTF-8", "{\"shortcuts\": [], \"x\": \"\xff\"}", false},
        {"a newer schema", R"({"schemaVersion": 2, "shortcuts": []})", false},
        {"schema as text", R"({"schemaVersion": "1"})", false},
        {"shortcuts null", R"({"shortcuts": null})", false},
        {"shortcuts an object", R"({"shortcuts": {}})", false},
        {"a shortcut that is no object", R"({"shortcuts": [1]})", false},
        {"no id", topLevelOnly(R"({"name": "A", "target": {"kind": "divider"}})"), false},
        {"an id that is no UUID", topLevelOnly(shortcutText("6BA7B810-9DAD-11D1-80B4-00C04FD430CG", plainWebTarget)), false},
        {"an id that is a number", topLevelOnly(R"({"id": 5, "name": "A", "target": {"kind": "divider"}})"), false},
        {"a null name", topLevelOnly(R"({"id": ")" + firstDecodeID + R"(", "name": null, "target": {"kind": "divider"}})"),
         false},
        {"no target", topLevelOnly(R"({"id": ")" + firstDecodeID + R"(", "name": "A"})"), false},
        {"a target that is text", topLevelOnly(shortcutText(firstDecodeID, R"("url")")), false},
        {"an unknown kind", topLevelOnly(shortcutText(firstDecodeID, R"({"kind": "Bookmark"})")), false},
        {"no kind", topLevelOnly(shortcutText(firstDecodeID, R"({"url": "https://a.example/"})")), false},
        {"an empty address", topLevelOnly(shortcutText(firstDecodeID, R"({"kind": "url", "url": ""})")), false},
        {"no address", topLevelOnly(shortcutText(firstDecodeID, R"({"kind": "url"})")), false},
        {"a group without members", topLevelOnly(shortcutText(firstDecodeID, R"({"kind": "group"})")), false},
        {"members null", topLevelOnly(shortcutText(firstDecodeID, R"({"kind": "group", "members": null})")), false},
        {"a file without its bookmark", topLevelOnly(shortcutText(firstDecodeID, R"({"kind": "file"})")), false},
        {"a menu bar flag as text", topLevelOnly(shortcutText(firstDecodeID, plainWebTarget, R"(, "isInMenuBar": "yes")")), false},
        {"a plainWebTarget option of another type",
         topLevelOnly(shortcutText(firstDecodeID, R"({"kind": "url", "url": "https://a.example/", "isPrivate": 1})")), false},
        {"a repeated key, the last one read",
         topLevelOnly(R"({"id": "x", "id": ")" + firstDecodeID + R"(", "name": "A", "target": {"kind": "divider"}})"), false},
        {"another kind's members, kept as written",
         topLevelOnly(shortcutText(firstDecodeID, R"({"kind": "divider", "members": [{"id": 1}]})")), false},
        {"another kind's address, kept as written",
         topLevelOnly(shortcutText(firstDecodeID, R"({"kind": "group", "members": [], "url": "https://a.example/"})")),
         false},
        {"nested too deeply", R"({"x": )" + std::string(600, '[') + std::string(600, ']') + "}", false},
    };
    // A new case needs only a row above; its name in the trace tells which text failed.
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeOutcome tree = throughTree(c.text);
        const DecodeOutcome store = throughStore(c.text);
        EXPECT_EQ(store.library, tree.library);
        // Messages are compared word for word, so a caller cannot tell from an error which route
        // read the file. When both succeed, both are empty.
        EXPECT_EQ(store.failure, tree.failure);
        // Called outside any try: for a text it does not take, fromEvents has to return nothing
        // rather than throw.
        const std::optional<Library> events = Library::fromEvents(c.text);
        // Without this check, an events reader that declined every text would still pass the
        // comparisons above, because the tree would do all the work. It also catches the reverse,
        // a text taken that should have been left.
        EXPECT_EQ(events.has_value(), c.takenFromEvents);
        if (events) {
            // If the tree refused the text, its library is empty and this fails, so the events
            // reader may not accept more than the tree does.
            EXPECT_EQ(events, tree.library);
        }
    }
}
