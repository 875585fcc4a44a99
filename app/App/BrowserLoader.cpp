#include "App/BrowserLoader.hpp"

#include "App/BuildTree.hpp"
#include "Platform/Log.hpp"
#include "Support/HeapTuning.hpp"

#include <gmodule.h>

#include <cstdio>
#include <string>
#include <system_error>

namespace vellquin::BrowserLoader {

namespace fs = std::filesystem;

std::vector<fs::path> candidates(const fs::path& program) {
    std::vector<fs::path> found{program.parent_path() / moduleName};
    found.push_back(BuildTree::holds(program) ? fs::path(VELLQUIN_BUILD_MODULE_DIR) / moduleName
                                : (program.parent_path() / VELLQUIN_MODULE_DIR_FROM_PROGRAM / moduleName).lexically_normal());
    return found;
}

namespace {

// The entry `name` of the first module that loads and has it, with the
// module kept; null with what failed in `failures`.
gpointer entry(const char* name, std::string& failures, fs::path& loaded) {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    for (const fs::path& path : candidates(program)) {
        if (!fs::exists(path, error)) continue;
        // Its own symbols stay its own; what it shares with the program
        // (the kit, the platform, the shared widgets) is the program's.
        // Functions are bound on first call, as for the program's own
        // libraries: binding every one of WebKit's libraries' functions at
        // once cost the first page some 10 ms, and the module is always
        // this build's (candidates()).
        GModule* module =
            g_module_open(path.c_str(), static_cast<GModuleFlags>(G_MODULE_BIND_LOCAL | G_MODULE_BIND_LAZY));
        if (!module) {
            failures += std::string(" ") + g_module_error();
            continue;
        }
        gpointer symbol = nullptr;
        if (!g_module_symbol(module, name, &symbol) || !symbol) {
            failures += " " + path.string() + " has no entry";
            g_module_close(module);
            continue;
        }
        g_module_make_resident(module);
        loaded = path;
        return symbol;
    }
    if (failures.empty()) failures = " not found";
    return nullptr;
}

} // namespace

std::shared_ptr<BrowserPort> load(Executor& executor, const SupportDirectory& supportDirectory) {
    std::string failures;
    fs::path path;
    gpointer symbol = entry(browserPortEntryName, failures, path);
    if (!symbol) {
        Log::app().error("cannot load the browser (" + std::string(moduleName) + "):" + failures);
        return nullptr;
    }
    std::shared_ptr<BrowserPort> browser;
    reinterpret_cast<BrowserPortEntry>(symbol)(executor, supportDirectory, browser);
    Log::app().notice("loaded the browser from " + path.string());
    return browser;
}

int compileBlockingRules(const char* storeFolder, const char* identifier) {
    // The engine's own allocator hands freed pages back as the compile
    // churns and faults them in again, most of the compile's system time.
    // The system's allocator, keeping what is freed for the child's short
    // life, compiles in about two thirds of the time. Set before the
    // engine loads, which reads it once.
    g_setenv("Malloc", "1", TRUE);
    HeapTuning::applyForOneJob();
    std::string failures;
    fs::path path;
    gpointer symbol = entry(blockingRulesCompilerEntryName, failures, path);
    if (!symbol) {
        std::fprintf(stderr, "cannot load the browser (%s):%s\n", moduleName, failures.c_str());
        return 2;
    }
    return reinterpret_cast<BlockingRulesCompilerEntry>(symbol)(storeFolder, identifier);
}

} // namespace vellquin::BrowserLoader
