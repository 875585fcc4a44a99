/*
 * Writes bundled symbols as SVG files on demand and answers with the icon name a tray host can
 * look up. iconName() remembers names whose file is known to be right, so later calls for them
 * skip both the registry's SVG and the disk.
 */
#include "Features/Icons/SymbolicIconFolder.hpp"

#include "UI/SymbolRegistry.hpp"
#include "Platform/Log.hpp"
#include "Storage/AtomicFile.hpp"
#include "Support/FileContents.hpp"

#include <glib.h>


namespace vellquin {

namespace {

// The registry's pictures are a few kilobytes.
constexpr std::size_t maxSymbolicIconSize = 1u << 20;

std::optional<std::string> contents(const std::filesystem::path& file) {
    FileContents::Result read = FileContents::read(file, maxSymbolicIconSize);
    if (!read.hasBytes()) return std::nullopt;
    return std::move(read.bytes);
}

} // namespace

std::filesystem::path SymbolicIconFolder::standardPath() {
    return std::filesystem::path(g_get_user_runtime_dir()) / "Vellquin" / "Icons";
}

std::optional<std::string> SymbolicIconFolder::iconName(std::string_view symbol) {
    const std::optional<std::string> picture = SymbolRegistry::pictureName(symbol);
    if (!picture) return std::nullopt;
    const std::string name = "vellquin-" + *picture + "-symbolic";
    if (written_.count(name)) return name;
    const std::optional<std::string> svg = SymbolRegistry::svg(symbol);
    if (!svg) return std::nullopt;
    const std::filesystem::path file = folder_ / (name + ".svg");
    // A file that yields no bytes compares as an empty optional, which differs from the SVG, so it
    // is written like an outdated one.
    if (contents(file) != svg) {
        std::error_code failed = AtomicFile::createDirectories(folder_);
        if (!failed) failed = AtomicFile::write(file, *svg);
        if (failed) {
            Log::statusItem().error("symbolic icons: cannot write " + file.string() + ": " + failed.message());
            return std::nullopt;
        }
    }
    // Reached only once the file matches, so a failed write is tried again on the next call.
    written_.insert(name);
    return name;
}

} // namespace vellquin
