/*
 * Makes its edit through the store's mutate, as a pending change, when the variable is set and not
 * empty.
 */
#include "App/TestEditHook.hpp"

#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"

#include <cstdlib>
#include <string>

namespace vellquin {

void TestEditHook::apply(LibraryStore& store) {
    const char* text = std::getenv("VELLQUIN_TEST_PENDING_EDIT");
    if (!text || !*text) return;
    // The text is copied, so the edit does not rest on the environment's own buffer.
    store.mutate([name = std::string(text)](Library& library) {
        if (!library.shortcuts.empty()) library.shortcuts.front().name = name;
    });
    Log::app().notice("test edit pending");
}

} // namespace vellquin
