#include "Platform/Autostart.hpp"

#include "Platform/Log.hpp"
#include "Storage/AtomicFile.hpp"
#include "Support/FileContents.hpp"

#include <glib.h>

#include <memory>

namespace vellquin {

namespace {

// An entry is a few lines; one far larger is not ours to read.
constexpr std::size_t maxAutostartEntrySize = 1u << 20;

// One argument of an Exec line: quoted when it holds a reserved character,
// with ", `, $ and \ escaped inside the quotes; then the string escapes of
// the file format (\ as \\) and the field-code escape (% as %%).
std::string execArgument(const std::string& argument) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string quoted;
    if (argument.find_first_of(reserved) == std::string::npos && !argument.empty()) {
        quoted = argument;
    } else {
        quoted = "\"";
        for (char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += "\"";
    }
    std::string out;
    for (char c : quoted) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '%': out += "%%"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

Autostart::Autostart(std::filesystem::path folder, std::string program)
    : folder_(std::move(folder)), program_(std::move(program)) {}

std::filesystem::path Autostart::defaultFolder() { return std::filesystem::path(g_get_user_config_dir()) / "autostart"; }

std::string Autostart::currentProgram() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error || self.empty() ? "vellquin" : self.string();
}

std::string Autostart::entry(const std::string& program) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Vellquin\n"
           "Exec=" +
           execArgument(program) +
           "\n"
           "Icon=com.tessaloven.Vellquin\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool Autostart::isEnabled() const {
    // Read here rather than by GLib, which would wait on a named pipe for ever.
    FileContents::Result read = FileContents::read(file(), maxAutostartEntrySize);
    if (read.kind == FileContents::Result::Kind::failed) {
        Log::app().error("the autostart entry " + file().string() + " could not be read: " + read.error.message());
    }
    if (!read.hasBytes()) return false;
    std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> keys(g_key_file_new(), g_key_file_free);
    if (!g_key_file_load_from_data(keys.get(), read.bytes.data(), read.bytes.size(), G_KEY_FILE_NONE, nullptr)) {
        return false;
    }
    const char* group = G_KEY_FILE_DESKTOP_GROUP;
    if (!g_key_file_has_group(keys.get(), group)) return false;
    GError* error = nullptr;
    if (g_key_file_get_boolean(keys.get(), group, G_KEY_FILE_DESKTOP_KEY_HIDDEN, &error)) return false;
    g_clear_error(&error);
    const gboolean enabled = g_key_file_get_boolean(keys.get(), group, "X-GNOME-Autostart-enabled", &error);
    // Absent (or unreadable) means on, as sessions read it.
    if (error) {
        g_error_free(error);
        return true;
    }
    return enabled;
}

std::error_code Autostart::enable() { return AtomicFile::write(file(), entry(program_)); }

std::error_code Autostart::disable() {
    std::error_code error;
    std::filesystem::remove(file(), error);
    return error;
}

} // namespace vellquin
