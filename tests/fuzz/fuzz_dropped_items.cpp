// Items dropped on or sent to the app over arbitrary bytes: what an
// argument or a handed-over address opens as, and the parts of a new
// shortcut that need no disk. A proposal document is always an absolute
// path with the document extension; the path of a file address is
// standard; a desktop id is never a path and keeps its entry's suffix.
#include "Library/Target.hpp"
#include "Links/DroppedItem.hpp"
#include "Links/OpenedItem.hpp"
#include "Links/WebAddress.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

namespace {

void checkOpened(const OpenedItem& item) {
    switch (item.kind) {
    case OpenedItem::Kind::managerAddress:
        if (!item.text.starts_with("vellquin:")) abort();
        break;
    case OpenedItem::Kind::proposalDocument:
        if (!item.text.starts_with('/') || !OpenedItem::isProposalDocument(item.text)) abort();
        break;
    case OpenedItem::Kind::dropItem: break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Arguments and addresses reach the app as C strings.
    if (text.find('\0') != std::string::npos) return 0;
    checkOpened(OpenedItem::fromArgument(text, "/work"));
    checkOpened(OpenedItem::fromURI(text));

    const std::optional<URL> url = URL::parse(text);
    if (!url) return 0;
    const std::optional<std::string> path = DroppedItem::filePath(*url);
    if (!path) {
        (void)WebAddress::suggestedName(*url);
        return 0;
    }
    if (!path->starts_with('/') || DroppedItem::standardized(*path) != *path) abort();
    if (path->size() > 1 && path->ends_with('/')) abort();
    for (Target::Kind kind : {Target::Kind::app, Target::Kind::file, Target::Kind::folder}) {
        (void)suggestedName(kind, *path);
    }
    if (const auto id = DroppedItem::idUnderDataFolders(*path, {"/usr/share/", "/home/me/.local/share"})) {
        if (id->find('/') != std::string::npos || id->empty()) abort();
        if (path->ends_with(".desktop") && !id->ends_with(".desktop")) abort();
    }
    return 0;
}
