/*
 * A thin wrapper over GIO's trash call, which blocks the caller until the move is done or refused.
 */
#include "Platform/Trash.hpp"

#include "Platform/GObjectPtr.hpp"
#include "Platform/Log.hpp"

#include <gio/gio.h>

namespace vellquin::Trash {

bool put(const std::string& path) {
    GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GError* raw = nullptr;
    // No cancellable is passed, so nothing here can stop it midway.
    const bool trashed = g_file_trash(file.get(), nullptr, &raw);
    GErrorPtr error(raw);
    if (!trashed) Log::app().error("could not put " + path + " in the trash: " + (error ? error->message : "unknown"));
    return trashed;
}

} // namespace vellquin::Trash
