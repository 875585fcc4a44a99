// Tool arguments from an assistant against a small library: the first byte
// picks a read or action tool, the rest are its arguments. Every call must
// answer JSON or refuse with a ToolError; nothing else may escape.
#include "Support/JSONReader.hpp"
#include "Tools/Action/ActionTools.hpp"
#include "Tools/Read/ReadTools.hpp"
#include "Tools/Common/ToolError.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

namespace {

Shortcut page(const char* id, const char* name, const char* address) {
    return Shortcut(ID<Shortcut>(*UUID::parse(id)), name, Target::url(URLTarget{.url = *URL::parse(address)}));
}

const ToolContext& context() {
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
                           {{"star", "Shapes"}, {"arrow.up", "Arrows"}}, "0.1.0",
                           [](const std::string&) -> std::optional<Bookmark> { return std::nullopt; });
    }();
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::vector<std::string>& read = ReadTools::names();
    const std::vector<std::string>& actions = ActionTools::names();
    const std::size_t pick = data[0] % (read.size() + actions.size() + 1);
    ToolProtocol::Arguments arguments;
    if (size > 1 || data[0] >= 128) arguments = std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        if (pick < read.size()) {
            std::string answer = ReadTools::call(read[pick], arguments, context());
            if (!JSONReader::parse(answer).is_object()) abort();
        } else if (pick < read.size() + actions.size()) {
            ActionTools::parse(actions[pick - read.size()], arguments, context());
        } else {
            ReadTools::call("no_such_tool", arguments, context());
            abort();
        }
    } catch (const ToolError&) {
    }
    return 0;
}
