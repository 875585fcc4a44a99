#pragma once
// The small library the tool and review fuzzers work against: two bars,
// the shown one with a web page, a group of a page and a divider, and a
// folder; one account; two installed apps. Paths under /home/me are within
// reach.
#include "Tools/Common/ToolContext.hpp"

namespace vellquin::fuzzing {

inline Shortcut page(const char* id, const char* name, const char* address) {
    return Shortcut(ID<Shortcut>(*UUID::parse(id)), name, Target::url(URLTarget{.url = *URL::parse(address)}));
}

inline std::optional<Bookmark> reach(const std::string& path) {
    if (!path.starts_with("/home/me")) return std::nullopt;
    return Bookmark({2}, path);
}

inline const ToolContext& context() {
    static const ToolContext c = [] {
        Bar work(ID<Bar>(*UUID::parse("00000000-0000-4000-8000-000000000001")), "Work", "library.json");
        Bar home(ID<Bar>(*UUID::parse("00000000-0000-4000-8000-000000000002")), "Home", "library-0000beef.json");
        Shortcut group(ID<Shortcut>(*UUID::parse("00000000-0000-4000-8000-000000000011")), "Clients",
                       Target::group(GroupTarget({page("00000000-0000-4000-8000-000000000012", "Acme", "https://acme.example/"),
                                                  Shortcut::divider("")})));
        Library library(1, {page("00000000-0000-4000-8000-000000000010", "Mail", "https://mail.example.org/"), group,
                            Shortcut(ID<Shortcut>(*UUID::parse("00000000-0000-4000-8000-000000000013")), "Files",
                                     Target::folder(FileTarget(Bookmark({1}, "/home/me"))))});
        LibrarySnapshot snapshot({work, home}, work.id, {{work.id, library}}, {Session(ID<Session>(), "Personal", 2)});
        return ToolContext(std::move(snapshot), BrowsingDefaults::standard(),
                           {{"Calculator", "org.gnome.Calculator"}, {"Slack", "com.slack.Slack"}},
                           {{"star", "Shapes"}, {"arrow.up", "Arrows"}}, "0.1.0", reach);
    }();
    return c;
}

} // namespace vellquin::fuzzing
