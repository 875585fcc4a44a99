#pragma once
// Between GApplication's life cycle and the composition root. The app is
// one instance per session: `vellquin` with the application id
// com.tessaloven.Vellquin on the session bus; a second launch hands its
// arguments to the running instance and exits.
//
//   (before GTK)  GTK's GL is turned off unless the person chose otherwise
//                 (Platform/Rendering.hpp)
//   startup       the root is made and started; the app holds itself, so it
//                 runs with no window; SIGTERM and SIGINT quit it cleanly,
//                 or end it at once when the quit cannot (QuitSignals)
//   command-line  arguments (URLs, files) are routed as OpenedItem says; a
//                 second launch without arguments reopens the app. What
//                 cannot be taken ("Nothing Vellquin can open was sent.",
//                 "Vellquin could not read what was sent.") is printed on
//                 the launching process's standard error; a second launch
//                 then exits with status 1
//   open          what the desktop hands over (D-Bus activation, "Open With")
//   activate      a reopen: the Manager window
//   shutdown      the stores write what they hold
//
// `vellquin --gapplication-service` is how D-Bus activation starts it.
// `--help` (`-h`) and `--version` are answered on standard output before
// anything else: no instance is started or told.

#include <functional>
#include <memory>
#include <string>

namespace vellquin {

class AppDependencies;

struct AppDelegate {
    static constexpr const char* applicationID = "com.tessaloven.Vellquin";

    // What the command line asks of this process: help or the version
    // wins over anything else on it.
    enum class Request { run, help, version };
    static Request request(int argc, const char* const* argv);
    static std::string usage();

    // Called once the root is made and started, with the root.
    using Started = std::function<void(const std::shared_ptr<AppDependencies>&)>;
    // Runs the app; the process's exit status.
    static int run(int argc, char** argv, Started started = {});
};

} // namespace vellquin
