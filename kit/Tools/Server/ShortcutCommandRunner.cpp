/*
 * Supplies the runner for systems without the Shortcuts commands: it reports itself unavailable,
 * and run() throws whatever the program or arguments.
 */
#include "Tools/Server/ShortcutCommandRunner.hpp"

#include <stdexcept>

namespace vellquin {

namespace {

class UnavailableRunner final : public ShortcutCommandRunner {
public:
    bool available() const override { return false; }
    Result run(const std::string&, const std::vector<std::string>&, std::optional<Stream>) override {
        throw std::runtime_error("Apple Shortcuts are not available on this computer.");
    }
};

} // namespace

ShortcutCommandRunner& ShortcutCommandRunner::unavailable() {
    // One instance serves all callers; it has no fields, so they share no state through it.
    static UnavailableRunner runner;
    return runner;
}

} // namespace vellquin
