#pragma once
// Loads the browser module (vellquin-browser.so, with WebKit under it) and
// makes the browser behind its port. The module is looked for beside the
// program, then, for a program in the build tree, in the build tree's app
// folder, else in the library folder an install puts beside the program's
// (../lib/<arch>/vellquin from bin/), so a program never loads a module of
// another build. Once loaded it stays.
// Main thread only.

#include "Features/Browser/BrowserPort.hpp"

#include <filesystem>
#include <memory>
#include <vector>

namespace vellquin {

class SupportDirectory;

namespace BrowserLoader {

// The module's file name.
inline constexpr const char* moduleName = "vellquin-browser.so";

// Where the module is looked for, in order, for the program at `program`.
std::vector<std::filesystem::path> candidates(const std::filesystem::path& program);

// The browser, or null (logged) when no module loads or its entry is missing.
std::shared_ptr<BrowserPort> load(Executor& executor, const SupportDirectory& supportDirectory);

// The program run as the blocker's compiler (BrowserPort.hpp's
// blockingRulesCompilerEntry): the entry's answer, 2 when no module has it.
int compileBlockingRules(const char* storeFolder, const char* identifier);

} // namespace BrowserLoader
} // namespace vellquin
