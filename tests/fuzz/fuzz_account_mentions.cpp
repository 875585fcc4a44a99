// The scan of a library file for the accounts it names, over arbitrary
// bytes, against the tree: the scan reads exactly the documents the tree
// reader parses; the older accounts list is what SessionIndex::Legacy reads
// from the tree; and where the tree decodes as a library, the web targets'
// accounts are the ones its pre-order walk finds.
#include "Library/Library.hpp"
#include "Library/LibraryWalk.hpp"
#include "Library/SessionIndex.hpp"
#include "Storage/AccountMentions.hpp"
#include "Support/JSONReader.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<AccountMentions> scanned = AccountMentions::read(bytes);
    Json document;
    try {
        document = JSONReader::parse(bytes);
    } catch (const DecodingError&) {
        if (scanned) abort();
        return 0;
    }
    if (!scanned) abort();
    std::optional<std::vector<Session>> legacy;
    try {
        legacy = JSONReader(document).as<SessionIndex::Legacy>().sessions;
    } catch (const std::exception&) {
    }
    if (scanned->sessions != legacy) abort();
    try {
        const Library library = JSONReader(document).as<Library>();
        std::vector<ID<Session>> named;
        visitPreOrder(library.shortcuts, [&](const Shortcut& shortcut) {
            const URLTarget* page = shortcut.target.urlTarget();
            if (page != nullptr && page->sessionID) named.push_back(*page->sessionID);
            return true;
        });
        if (scanned->named != named) abort();
    } catch (const std::exception&) {
    }
    return 0;
}
