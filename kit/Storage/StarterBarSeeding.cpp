// Applying the starter bars to the library store; the content and the
// decision live with StarterBar in the library model.
#include "Links/StarterBar.hpp"

#include "Storage/LibraryStore.hpp"

namespace vellquin {

bool StarterBar::seed(LibraryStore& store) {
    auto plan = seed(store.isFirstLaunch(), store.isPreviewing(), store.library(), store.bars(), store.activeBarID());
    if (!plan) return false;
    store.mutate([&](Library& library) { library.shortcuts = plan->work; });
    if (plan->barToRename) store.renameBar(*plan->barToRename, std::string(workName));
    if (auto personalBar = store.addBar(std::string(personalName))) {
        store.mutate(*personalBar, [&](Library& library) { library.shortcuts = plan->personal; });
    }
    return true;
}

} // namespace vellquin
