// The browser module's entry points (see BrowserPort.hpp).
#include "Features/Browser/BrowserModule.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

extern "C" __attribute__((visibility("default"))) void
vellquin_browser_port(vellquin::Executor& executor, const vellquin::SupportDirectory& supportDirectory,
                      std::shared_ptr<vellquin::BrowserPort>& made) {
    // The caller's pointer is filled last, once the module knows which program to run for its
    // compiles.
    auto module = vellquin::BrowserModule::make(executor, supportDirectory);
    // Only programs that start through AppDelegate::run load the module, so
    // their own file runs the compiles.
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // If the link cannot be read, the module is still handed over, just without a program for
    // separate compiles.
    if (!error) module->compileRulesApart(program);
    made = std::move(module);
}

extern "C" __attribute__((visibility("default"))) int vellquin_compile_blocking_rules(const char* storeFolder,
                                                                                      const char* identifier) {
    using vellquin::ContentBlocker;
    std::string rules;
    char chunk[1 << 16];
    for (;;) {
        // A read may return less than a full chunk, so only 0, the end of the input, ends the
        // loop.
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            // A signal interrupted the read before any byte arrived, so trying again loses
            // nothing.
            if (errno == EINTR) continue;
            std::fprintf(stderr, "the rules could not be read: %s\n", std::generic_category().message(errno).c_str());
            return 2;
        }
        // Checked before the append, so the string never grows past the limit; rules of exactly
        // the limit still pass.
        if (rules.size() + static_cast<std::size_t>(got) > ContentBlocker::maxRulesSize) {
            std::fprintf(stderr, "the rules are too large\n");
            return 2;
        }
        rules.append(chunk, static_cast<std::size_t>(got));
    }
    // A returned string is the engine's message; no value means the list was compiled.
    if (std::optional<std::string> failure = ContentBlocker::compileHere(storeFolder, identifier, std::move(rules))) {
        std::fprintf(stderr, "%s\n", failure->c_str());
        return 1;
    }
    return 0;
}

namespace {
// The entries' types are those the program calls them through.
[[maybe_unused]] constexpr vellquin::BrowserPortEntry entry = &vellquin_browser_port;
// A signature that drifts from its alias fails the build here, which a lookup by name could not
// notice.
[[maybe_unused]] constexpr vellquin::BlockingRulesCompilerEntry compilerEntry = &vellquin_compile_blocking_rules;
} // namespace
