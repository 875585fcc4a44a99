#pragma once
// The app's end of the assistant link in process: a temporary runtime and
// support folder, the app's store, tool service and socket on a thread of
// their own, for the real vellquin-mcp to forward calls to.
#include "Features/AssistantLink/ToolService.hpp"
#include "Features/AssistantLink/ToolSocket.hpp"
#include "Storage/LibraryStore.hpp"
#include "support/ThreadExecutor.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"

#include "LargeLibrary.hpp"

#include <stdlib.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace vellquin::bench {

// Runs the task on the executor's thread and waits for it.
template <class F>
auto onMain(Executor& executor, F task) {
    std::packaged_task<decltype(task())()> packaged(std::move(task));
    auto result = packaged.get_future();
    executor.post([&packaged] { packaged(); });
    return result.get();
}

struct ToolLinkApp {
    std::string folder;
    ThreadExecutor main;
    std::unique_ptr<LibraryStore> store;
    std::unique_ptr<ToolService> service;
    std::unique_ptr<ToolSocket> socket;

    ToolLinkApp(int bars, int shortcutsPerBar) {
        char pattern[] = "/tmp/vellquin-bench-link-XXXXXX";
        folder = mkdtemp(pattern);
        const std::filesystem::path support = std::filesystem::path(folder) / "Vellquin";
        writeBars(support, bars, shortcutsPerBar);

        onMain(main, [&] {
            store = LibraryStore::standard(SupportDirectory(support, false), main);
            service = std::make_unique<ToolService>(*store, [] { return BrowsingDefaults::standard(); });
            service->timer = [this](Duration delay, std::function<void()> task) { main.postAfter(delay, task); };
            socket = std::make_unique<ToolSocket>(
                socketPath(),
                // Parsed on the connection's thread, the tool run on main's.
                [this](std::string line, ToolSocket::Completion completion) {
                    ToolProtocol::ToolRunner runner = [this](const std::string& name,
                                                            const ToolProtocol::Arguments& arguments,
                                                            ToolProtocol::Done done) {
                        main.post([this, name, arguments, done = std::move(done)] {
                            service->call(name, arguments, "An assistant", done);
                        });
                    };
                    ToolProtocol::respond(line, "bench", &ToolService::descriptions, runner, std::move(completion));
                },
                main);
            socket->start();
            return 0;
        });
    }
    ~ToolLinkApp() {
        onMain(main, [&] {
            socket.reset();
            service.reset();
            store.reset();
            return 0;
        });
        std::filesystem::remove_all(folder);
    }
    ToolLinkApp(const ToolLinkApp&) = delete;
    ToolLinkApp& operator=(const ToolLinkApp&) = delete;

    std::string socketPath() const { return folder + "/vellquin/vellquin.sock"; }
    std::vector<std::string> environment() const { return {"PATH=/usr/bin:/bin", "XDG_RUNTIME_DIR=" + folder}; }
};

} // namespace vellquin::bench
