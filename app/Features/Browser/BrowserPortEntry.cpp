// The browser module's one entry point (see BrowserPort.hpp).
#include "Features/Browser/BrowserModule.hpp"

extern "C" __attribute__((visibility("default"))) void
vellquin_browser_port(vellquin::Executor& executor, const vellquin::SupportDirectory& supportDirectory,
                      std::shared_ptr<vellquin::BrowserPort>& made) {
    made = vellquin::BrowserModule::make(executor, supportDirectory);
}

namespace {
// The entry's type is the one the loader calls it through.
[[maybe_unused]] constexpr vellquin::BrowserPortEntry entry = &vellquin_browser_port;
} // namespace
