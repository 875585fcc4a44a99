#pragma once
// Small trees of shortcuts for the tests of the tree edits, the outline and
// the repair. Shortcuts are told apart by their names in the checks.
#include "Library/Library.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vellquin::testing {

inline Shortcut appShortcut(const std::string& name) {
    return Shortcut(ID<Shortcut>::make(), name, Target::app(AppTarget("org.example." + name)));
}

inline Shortcut webShortcut(const std::string& name, std::optional<ID<Session>> session = std::nullopt,
                            bool isPrivate = false) {
    URLTarget web{.url = *URL::parse("https://" + name + ".example/"), .sessionID = session, .isPrivate = isPrivate};
    return Shortcut(ID<Shortcut>::make(), name, Target::url(web));
}

inline Shortcut groupShortcut(const std::string& name, std::vector<Shortcut> members) {
    return Shortcut(ID<Shortcut>::make(), name, Target::group(GroupTarget(std::move(members))));
}

// The same shortcut under another name, keeping its id: how an unrepaired
// file holds one id twice.
inline Shortcut sameID(const Shortcut& original, const std::string& name, Target target) {
    return Shortcut(original.id, name, std::move(target));
}

// The web target of the shortcut with the id; an empty one, and a failure,
// when there is none.
inline URLTarget webTarget(const Library& library, ID<Shortcut> id) {
    std::optional<Shortcut> shortcut = library.find(id);
    const URLTarget* web = shortcut ? shortcut->target.urlTarget() : nullptr;
    if (!web) {
        ADD_FAILURE() << "no web target";
        return URLTarget{};
    }
    return *web;
}

inline std::vector<std::string> names(const std::vector<Shortcut>& shortcuts) {
    std::vector<std::string> out;
    for (const Shortcut& shortcut : shortcuts) out.push_back(shortcut.name);
    return out;
}

// The tree as text, members in brackets: "A G[C H[D]] B".
inline std::string shape(const std::vector<Shortcut>& shortcuts) {
    std::string out;
    for (const Shortcut& shortcut : shortcuts) {
        if (!out.empty()) out += ' ';
        out += shortcut.name;
        if (const GroupTarget* group = shortcut.target.groupTarget()) {
            out += '[';
            out += shape(group->members);
            out += ']';
        }
    }
    return out;
}

// A top level [A, G, B], G holding [C, H], H holding [D]; D is a web page.
struct SampleTree : ::testing::Test {
    Shortcut a = appShortcut("A");
    Shortcut c = appShortcut("C");
    Shortcut d = webShortcut("D");
    Shortcut h = groupShortcut("H", {d});
    Shortcut g = groupShortcut("G", {c, h});
    Shortcut b = appShortcut("B");
    Library library{1, {a, g, b}};

    std::string tree() const { return shape(library.shortcuts); }
};

} // namespace vellquin::testing
