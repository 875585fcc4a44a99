/*
 * Makes the store before the renderer, which is built on a reference to it.
 */
#include "Features/Icons/IconsModule.hpp"

namespace vellquin {

IconsModule::IconsModule(Executor& executor)
    : remoteIcons_(std::make_unique<RemoteIconStore>(std::nullopt, executor)),
      renderer_(std::make_unique<IconRenderer>(*remoteIcons_)) {}

} // namespace vellquin
