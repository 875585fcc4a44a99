#pragma once
// A small library for the tool tests, the context around it, and helpers to
// compare whole answers and refusals.
//
// Bars: Work (showing, 7 shortcuts), Home (3), Archive (its file did not
// load). Work holds Mail, the group Clients (Acme client and an unnamed
// group holding the file Report), a divider and the app Calculator. Home
// holds News (with a panel size and a last page, which answers leave out),
// the folder Music and the app Café. Accounts: Personal (colour 3), Spare,
// Unused (colour 0). Ids are fixed: "@12" in an expected text is the id
// testing::uuid(12).
#include "Support/JSONReader.hpp"
#include "Support/JSONWriter.hpp"
#include "Tools/Common/ToolContext.hpp"
#include "Tools/Common/ToolError.hpp"
#include "kit/Proposal/ProposalFixtures.hpp"

#include <cctype>
#include <functional>
#include <string>
#include <string_view>

namespace vellquin::testing {

inline Shortcut withSession(Shortcut shortcut, int session) {
    shortcut.target.urlTarget()->sessionID = id<Session>(session);
    return shortcut;
}

inline Library workLibrary() {
    return Library(1, {withSession(web(10, "Mail", "https://mail.example.org/inbox"), 1),
                       group(11, "Clients",
                             {withSession(web(12, "Acme client", "https://acme.example/"), 2),
                              group(13, "", {file(14, "Report", "/home/me/report.pdf")})}),
                       Shortcut(id(15), "", Target::divider()), app(16, "Calculator", "org.gnome.Calculator")});
}

inline Library homeLibrary() {
    URLTarget news = page("https://news.example.org/");
    news.sessionID = id<Session>(1);
    news.popoverSize = ContentSize(500, 700);
    news.lastVisitedURL = URL::parse("https://news.example.org/story-xyz");
    return Library(1, {Shortcut(id(20), "News", Target::url(news)),
                       Shortcut(id(21), "Music", Target::folder(FileTarget(bookmark("/home/me/Music")))),
                       app(22, "Caf\u00E9", "org.example.Bistro")});
}

inline LibrarySnapshot officeSnapshot() {
    return LibrarySnapshot({bar(1, "Work"), bar(2, "Home"), bar(3, "Archive")}, id<Bar>(1),
                           {{id<Bar>(1), workLibrary()}, {id<Bar>(2), homeLibrary()}},
                           {Session(id<Session>(1), "Personal", 3), Session(id<Session>(2), "Spare"),
                            Session(id<Session>(3), "Unused", 0)});
}

inline ToolContext toolContext(LibrarySnapshot snapshot, std::vector<InstalledApp> apps = {},
                               std::vector<IconEntry> icons = {}) {
    return ToolContext(std::move(snapshot), BrowsingDefaults::standard(), std::move(apps), std::move(icons), "1.4.2",
                       [](const std::string&) -> std::optional<Bookmark> { return std::nullopt; });
}

inline ToolContext officeContext() {
    return toolContext(officeSnapshot());
}

// The text with every "@<digits>" replaced by that fixed id's text.
inline std::string withIDs(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '@' || i + 1 == text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
            out += text[i];
            continue;
        }
        int n = 0;
        while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) n = n * 10 + (text[++i] - '0');
        out += uuid(n).text();
    }
    return out;
}

// An expected answer written as compact JSON (ids as "@n"), in the bytes
// the tools write.
inline std::string answer(std::string_view json) {
    return JSONWriter::pretty(JSONReader::parse(withIDs(json)));
}

// The sentence of the ToolError the body throws, or "(no error)".
inline std::string refusal(const std::function<void()>& body) {
    try {
        body();
    } catch (const ToolError& error) {
        return error.what();
    }
    return "(no error)";
}

} // namespace vellquin::testing
