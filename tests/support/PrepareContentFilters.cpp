// Compiles the build's blocking rules into the store the whole-program runs
// share (SharedContentFilters.hpp), so that no run of a test compiles them,
// nor is stopped halfway through a compile. A store that holds them already
// only loads them.
#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/ContentBlocker.hpp"
#include "Blocking/ContentBlockerRules.hpp"
#include "Platform/MainLoopExecutor.hpp"

#include <cstdio>

int main(int argc, char** argv) {
    using namespace vellquin;
    if (argc != 2) {
        std::fprintf(stderr, "usage: prepare_content_filters <store folder>\n");
        return 2;
    }
    MainLoopExecutor executor;
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(argv[1]);
    ContentBlocker blocker(store, ContentBlockerRules::dataFolder(), BrowserModule::blockerBundleID, executor);
    g_object_unref(store);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    auto quit = [loop] { g_main_loop_quit(loop); };
    blocker.isReady().changed().connect(quit);
    blocker.lastError().changed().connect(quit);
    blocker.prepare();
    if (!*blocker.isReady() && !blocker.lastError()->has_value()) g_main_loop_run(loop);
    g_main_loop_unref(loop);
    if (!*blocker.isReady()) {
        std::fprintf(stderr, "%s\n", blocker.lastError()->value_or("no blocking rules").c_str());
        return 1;
    }
    return 0;
}
