#pragma once
// The system commands behind the Apple Shortcut tools: the Shortcuts command
// (list, sign) and the command that opens a signed file. Linux has neither,
// so vellquin-mcp runs them through unavailable(), which reports them missing;
// tests give a stand-in that records the calls.

#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class ShortcutCommandRunner {
public:
    enum class Stream { standardOutput, standardError };
    struct Result {
        int status = 0;
        // What the program wrote on the stream that was asked for.
        std::string text;
    };

    virtual ~ShortcutCommandRunner() = default;

    // Whether the commands exist here at all.
    virtual bool available() const = 0;
    // Runs program with its arguments, never through a shell, and waits for
    // it; reads the stream asked for to its end first. Throws an exception
    // whose what() is the reason when the program cannot start.
    virtual Result run(const std::string& program, const std::vector<std::string>& arguments,
                       std::optional<Stream> read) = 0;

    // The runner of a system without the commands.
    static ShortcutCommandRunner& unavailable();
};

} // namespace vellquin
