#include "App/AppDelegate.hpp"

#include "App/AppDependencies.hpp"
#include "App/BrowserLoader.hpp"
#include "App/MainMenu.hpp"
#include "Links/OpenedItem.hpp"
#include "Features/Opening/ServicesEntry.hpp"
#include "Platform/AppInfo.hpp"
#include "Platform/AppStyle.hpp"
#include "Platform/HiddenWindowPaths.hpp"
#include "Platform/X11HeldPressGuard.hpp"
#include "Platform/X11ConnectionLoss.hpp"
#include "Platform/X11DestroyedFromOutside.hpp"
#include "Platform/X11PointerTarget.hpp"
#include "Storage/JSONStoreCore.hpp"
#include "Platform/Log.hpp"
#include "Platform/MainLoopExecutor.hpp"
#include "Platform/QuitSignals.hpp"
#include "Platform/Rendering.hpp"
#include "Support/BuildVersion.hpp"
#include "Support/Unicode.hpp"

#include <giomm/applicationcommandline.h>
#include <gtkmm/application.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vellquin {

AppDelegate::Request AppDelegate::request(int argc, const char* const* argv) {
    Request found = Request::run;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") return Request::help;
        if (argument == "--version") found = Request::version;
    }
    return found;
}

std::string AppDelegate::usage() {
    return "Usage: vellquin [ADDRESS-OR-FILE...]\n"
           "\n"
           "Starts Vellquin in the tray, or hands what is named to the Vellquin\n"
           "already running: a vellquin: address shows the Manager, a .vellquin\n"
           "document opens for review, and web addresses and other files go to\n"
           "the drop panel. Without arguments a running Vellquin shows the Manager.\n"
           "\n"
           "  -h, --help     print this text and exit\n"
           "      --version  print the version and exit\n";
}

namespace {

// Before the process ends at once (a forced quit, a display gone): the
// stores' pending values written by their own workers, whatever the main
// loop is stuck in, and said only once done, and only what is so.
void lastWrites() {
    const std::vector<std::string> unwritten = JSONStoreCore::writeEveryPending(std::chrono::seconds(5));
    if (unwritten.empty()) {
        Log::store().notice("every pending change was written before the app ended");
        return;
    }
    for (const std::string& change : unwritten) Log::store().error("not written before the app ended: " + change);
}

} // namespace

int AppDelegate::run(int argc, char** argv, Started started) {
    // The browser's blocker runs the program as a child to compile its
    // rules: nothing of the app starts.
    if (argc == 4 && std::string_view(argv[1]) == blockingRulesCompilerArgument) {
        return BrowserLoader::compileBlockingRules(argv[2], argv[3]);
    }
    switch (request(argc, argv)) {
    case Request::help: std::fputs(usage().c_str(), stdout); return 0;
    case Request::version: std::fputs(("Vellquin " + BuildVersion::text() + "\n").c_str(), stdout); return 0;
    case Request::run: break;
    }
    g_set_application_name("Vellquin");
    const bool withoutGL = Rendering::prepare();
    auto application = Gtk::Application::create(
        applicationID, Gio::Application::Flags::HANDLES_COMMAND_LINE | Gio::Application::Flags::HANDLES_OPEN);
    // Kept for the whole run and ended after the root: the signal watcher
    // and the installed apps' tables, each with its thread.
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<AppInfo::Tables> appTables;
    std::unique_ptr<MainLoopExecutor> executor;
    std::unique_ptr<HiddenWindowPaths> windowPaths;
    std::unique_ptr<X11PointerTarget> pointerTarget;
    std::unique_ptr<X11HeldPressGuard> heldPresses;
    std::unique_ptr<X11DestroyedFromOutside> destroyedFromOutside;
    std::unique_ptr<X11ConnectionLoss> connectionLoss;
    // The one composition root, from startup to shutdown.
    std::shared_ptr<AppDependencies> root;

    // Only the first instance starts up; later launches only forward.
    application->signal_startup().connect([&] {
        // First, so a signal that comes while the app starts still quits it
        // cleanly once the main loop runs.
        // A forced end still writes what the stores hold: their workers
        // have the values, whatever the main loop is stuck in.
        quitSignals = std::make_unique<QuitSignals>(
            [app = application->gobj()] { g_application_quit(G_APPLICATION(app)); }, lastWrites);
        // The main loop reads the desktop's apps and defaults from these;
        // what waits for a scan is run through the executor.
        executor = std::make_unique<MainLoopExecutor>();
        appTables = std::make_unique<AppInfo::Tables>(executor.get());
        if (withoutGL) Rendering::finish();
        application->hold();
        AppStyle::load();
        // Before any window, so a screen reader never finds one without a path.
        windowPaths = std::make_unique<HiddenWindowPaths>();
        pointerTarget = std::make_unique<X11PointerTarget>();
        heldPresses = std::make_unique<X11HeldPressGuard>();
        // A display that goes away ends the process at once, in GDK: what
        // the stores hold is written first, as a forced end writes it.
        connectionLoss = std::make_unique<X11ConnectionLoss>(lastWrites);
        destroyedFromOutside = std::make_unique<X11DestroyedFromOutside>();
        root = AppDependencies::make(*executor);
        root->onQuit = [app = application.get()] { app->quit(); };

        // Asks first while a change is not on disk.
        application->add_action("quit", [&root, app = application.get()] {
            if (root) {
                root->requestQuit();
            } else {
                app->quit();
            }
        });
        application->add_action("show-settings", [&root] {
            if (root) root->showManager("settings");
        });
        application->add_action("show-about", [&root] {
            if (root) root->showManager("about");
        });
        application->add_action("show-main", [&root] {
            if (root) root->showManager("");
        });
        MainMenu::install(*application);

        root->start();
        if (started) started(root);
    });

    application->signal_command_line().connect(
        [&](const Glib::RefPtr<Gio::ApplicationCommandLine>& commandLine) {
            if (!root) return 1;
            int count = 0;
            g_auto(GStrv) arguments = commandLine->get_arguments(count);
            std::vector<OpenedItem> items;
            const std::filesystem::path directory = commandLine->get_cwd();
            for (int i = 1; i < count; ++i) {
                // A blank argument names nothing (not the current folder).
                if (Unicode::trimWhitespaceAndNewlines(arguments[i]).empty()) continue;
                items.push_back(OpenedItem::fromArgument(arguments[i], directory));
            }
            std::optional<std::string> refusal;
            if (!items.empty()) {
                refusal = root->open(items);
            } else if (count > 1) {
                refusal = ServicesProvider::nothingSent;
            } else if (commandLine->is_remote()) {
                // Launching the running app again is a reopen.
                root->showManager("");
            }
            if (!refusal) return 0;
            // Told on the standard error of the launch that sent it: the
            // second launch when it was forwarded.
            commandLine->printerr(*refusal + "\n");
            Log::app().notice("not taken from the command line: " + *refusal);
            return commandLine->is_remote() ? 1 : 0;
        },
        false);

    application->signal_open().connect([&](const Gio::Application::type_vec_files& files, const Glib::ustring&) {
        if (!root) return;
        std::vector<OpenedItem> items;
        for (const auto& file : files) items.push_back(OpenedItem::fromURI(file->get_uri()));
        if (auto refusal = root->open(items)) Log::app().notice("not taken from the desktop: " + *refusal);
    });

    application->signal_activate().connect([&root] {
        if (root) root->showManager("");
    });

    application->signal_shutdown().connect(
        [&] {
            if (root) {
                root->willTerminate();
                root.reset();
            }
            // The tables post to the executor until they end.
            appTables.reset();
            executor.reset();
        },
        false);

    const int status = application->run(argc, argv);
    quitSignals.reset();
    return status;
}

} // namespace vellquin
