/*
 * Hands out one logger per area, each a function-local static built on its first call, so
 * subsystem() is not called here earlier.
 */
#include "Platform/Log.hpp"

namespace vellquin::Log {

const Logger& app() {
    static const Logger logger(subsystem(), "app");
    return logger;
}

const Logger& statusItem() {
    static const Logger logger(subsystem(), "statusItem");
    return logger;
}

const Logger& updates() {
    static const Logger logger(subsystem(), "updates");
    return logger;
}

const Logger& browser() {
    static const Logger logger(subsystem(), "browser");
    return logger;
}

} // namespace vellquin::Log
