#pragma once
// Open at login, as an XDG autostart entry: <folder>/com.tessaloven.Vellquin.desktop,
// the folder being $XDG_CONFIG_HOME/autostart (~/.config/autostart). Desktop
// sessions start each entry there unless it says Hidden=true; GNOME's
// settings switch an entry off with X-GNOME-Autostart-enabled=false, which
// counts as off here too.
//
// The entry starts the program by its absolute path, quoted as desktop
// entries require, so a path with spaces or quotes starts the right
// program and nothing else. It is written atomically (AtomicFile).

#include <filesystem>
#include <string>
#include <system_error>

namespace vellquin {

class Autostart {
public:
    static constexpr const char* fileName = "com.tessaloven.Vellquin.desktop";

    // The folder and the program are injectable for tests.
    explicit Autostart(std::filesystem::path folder = defaultFolder(), std::string program = currentProgram());

    // $XDG_CONFIG_HOME/autostart, else ~/.config/autostart.
    static std::filesystem::path defaultFolder();
    // The running program's path (/proc/self/exe), else "vellquin".
    static std::string currentProgram();

    std::filesystem::path file() const { return folder_ / fileName; }
    bool isEnabled() const;
    // Writes the entry (its folder made when missing).
    std::error_code enable();
    // Removes the entry; no entry is fine.
    std::error_code disable();

    // The entry's text for a program.
    static std::string entry(const std::string& program);

private:
    std::filesystem::path folder_;
    std::string program_;
};

} // namespace vellquin
