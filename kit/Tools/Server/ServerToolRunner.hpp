#pragma once
// vellquin-mcp's runner for its own two tools. It lists the Shortcuts the
// Shortcuts command knows, and makes a Shortcut file, has it signed and
// opened. The commands go through a ShortcutCommandRunner; on Linux that is
// ShortcutCommandRunner::unavailable(), so listing answers that there are
// none and creating fails after its argument checks, before anything is
// written.
//
// Shortcut files are made in vellquin-mcp-shortcuts inside the per-user
// private folder Vellquin-<uid> of the temporary folder (both 0700, both
// checked with lstat), never under a name shared with other users.

#include "Tools/Server/ServerTools.hpp"
#include "Tools/Server/ShortcutCommandRunner.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include <sys/types.h>

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace vellquin {

class ServerToolRunner {
public:
    using LogLine = std::function<void(std::string_view)>;

    // The signing command failed or made no file.
    class SigningFailed : public std::exception {
    public:
        explicit SigningFailed(std::string said);
        const std::string& said() const { return said_; }
        const char* what() const noexcept override { return description_.c_str(); }

    private:
        std::string said_;
        std::string description_;
    };

    static constexpr std::string_view shortcutsProgram = "/usr/bin/shortcuts";
    static constexpr std::string_view openProgram = "/usr/bin/open";
    static constexpr std::string_view unavailableSentence =
        "Apple Shortcuts are not available on this computer, so the Shortcut could not be made.";

    ServerToolRunner(ShortcutCommandRunner& commands, LogLine log, std::string temporaryDirectory, uid_t uid,
                     ServerTools::NameMatch matches = Unicode::localizedContainsIgnoringCase);

    // Runs list_apple_shortcuts or create_apple_shortcut; returns the answer's
    // bytes or throws the failure the assistant reads.
    std::string call(const std::string& name, const ToolProtocol::Arguments& arguments);

    // What `shortcuts list` printed; the empty text when it cannot run.
    std::string appleShortcutNames();
    std::string createAppleShortcut(const ToolProtocol::Arguments& arguments);

    // The folder Shortcut files are made in.
    std::string workingFolder() const;

private:
    ShortcutCommandRunner& commands_;
    LogLine log_;
    std::string temporaryDirectory_;
    uid_t uid_;
    ServerTools::NameMatch matches_;
};

} // namespace vellquin
