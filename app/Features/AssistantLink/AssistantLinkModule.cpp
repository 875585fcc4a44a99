#include "Features/AssistantLink/AssistantLinkModule.hpp"

#include "Core/AppSettings.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"

#include <thread>

namespace vellquin {

AssistantLinkModule::AssistantLinkModule(Executor& executor, AppSettings& settings, LibraryStore& store)
    : executor_(executor),
      settings_(settings),
      store_(store),
      toolService_(std::make_unique<ToolService>(store, [settings = &settings] { return settings->browsing(); })),
      toolWorker_(std::make_unique<SerialQueue>("tool calls")) {}

AssistantLinkModule::~AssistantLinkModule() {
    {
        std::lock_guard<std::mutex> held(handback_->lock);
        handback_->closed = true;
    }
    life_.end();
    toolWorker_.reset();
}

std::string AssistantLinkModule::unreachableSentence(const std::string& folder) {
    std::string text = "Assistants can\u2019t reach Vellquin: the folder ";
    text += folder;
    text += ", where they would connect, belongs to another user or is open to others, so Vellquin does not use it. "
            "To let assistants in, remove that folder if it is yours, or start Vellquin in a session that gives it "
            "a runtime folder of its own (XDG_RUNTIME_DIR), then open Vellquin again.";
    return text;
}

std::shared_ptr<AssistantLinkModule> AssistantLinkModule::make(Executor& executor, AppSettings& settings,
                                                               LibraryStore& store) {
    std::shared_ptr<AssistantLinkModule> module(new AssistantLinkModule(executor, settings, store));
    module->wire();
    return module;
}

void AssistantLinkModule::wire() {
    std::weak_ptr<AssistantLinkModule> weak = weak_from_this();
    const ToolSocketPath::Environment environment = ToolSocketPath::Environment::current();
    if (std::optional<std::string> path = ToolSocketPath::path(environment)) {
        // Once the module is gone the socket is gone and calls nothing.
        toolSocket_ = std::make_unique<ToolSocket>(
            *path,
            [weak](std::string_view line, ToolSocket::Completion completion) {
                if (auto module = weak.lock()) module->respond(line, std::move(completion));
            },
            executor_);
        // The trim walks every arena; the worker does it, off the main loop.
        heapRelease_ = std::make_unique<HeapTuning::ReleaseAfterWork>(executor_, [weak] {
            if (auto module = weak.lock()) module->toolWorker_->async(&HeapTuning::release);
        });
        toolSocket_->setAfterLargeWork([release = heapRelease_.get()] { release->soon(); });
    } else {
        Log::app().error("tool socket: no private runtime folder; assistants cannot reach the app");
        unreachable_ = unreachableSentence(ToolSocketPath::fallbackFolder(environment));
    }
    toolService_->reach = [weak](const std::string& path) -> std::optional<Bookmark> {
        auto module = weak.lock();
        return module && module->reach ? module->reach(path) : std::nullopt;
    };
    toolService_->appName = [weak](const std::string& id) -> std::optional<std::string> {
        auto module = weak.lock();
        return module && module->appName ? module->appName(id) : std::nullopt;
    };
    toolService_->scanApps = [handback = handback_, alive = life_.token(),
                              executor = &executor_](std::function<void(InstalledApps::Scan)> then) {
        std::thread([handback, alive, executor, then = std::move(then)]() mutable {
            InstalledApps::Scan scan = InstalledApps::scan();
            std::lock_guard<std::mutex> held(handback->lock);
            if (handback->closed) return;
            executor->post(alive, [then = std::move(then), scan = std::move(scan)]() mutable { then(std::move(scan)); });
        }).detach();
    };
    // A write call's proposal is read and reviewed on the module's worker;
    // the rest of the call goes on on the main thread while the module lives.
    toolService_->offMain = [weak](std::function<void()> work, std::function<void()> then) {
        auto module = weak.lock();
        if (!module) return;
        module->toolWorker_->async([work = std::move(work), then = std::move(then), alive = module->life_.token(),
                                    executor = &module->executor_]() mutable {
            work();
            executor->post(alive, std::move(then));
        });
    };
    toolService_->allowsWrites = [weak] {
        auto module = weak.lock();
        return module && module->settings_.assistantWritesEnabled();
    };
    toolService_->onProposal = [weak](ProposalInbox::Reviewed reviewed, ToolService::Decide decide) {
        auto module = weak.lock();
        if (module && module->onProposal) module->onProposal(std::move(reviewed), std::move(decide));
    };
    // A failure is the opener's to show.
    toolService_->openShortcut = [weak](const Shortcut& shortcut, ID<Bar>) {
        auto module = weak.lock();
        if (!module || !module->openShortcut) return std::optional<std::string>("");
        return module->openShortcut(shortcut);
    };
}

void AssistantLinkModule::respond(std::string_view line, ToolSocket::Completion completion) {
    // The line is read on the worker: a large call's line would hold the
    // main loop while it is parsed. The tool itself runs on the main
    // thread. A line the worker never got to (the module went) is answered
    // with nothing, so its connection does not wait for ever.
    struct Answer {
        ToolSocket::Completion completion;
        ~Answer() {
            if (completion) completion(std::nullopt);
        }
        void operator()(ToolSocket::Reply reply) {
            ToolSocket::Completion once = std::move(completion);
            completion = nullptr;
            if (once) once(std::move(reply));
        }
    };
    auto answer = std::make_shared<Answer>();
    answer->completion = std::move(completion);
    std::weak_ptr<AssistantLinkModule> weak = weak_from_this();
    ToolProtocol::ToolRunner runner = [weak, alive = life_.token(), executor = &executor_](
                                          const std::string& name, const ToolProtocol::Arguments& arguments,
                                          ToolProtocol::Done done) {
        // The reply line is written on the worker too: an answer can run
        // to megabytes, escaped as it is written.
        ToolProtocol::Done replied = [weak, done](ToolProtocol::ToolOutcome outcome) {
            auto module = weak.lock();
            if (!module) return done(std::move(outcome));
            module->toolWorker_->async(
                [done, outcome = std::move(outcome)]() mutable { done(std::move(outcome)); });
        };
        executor->post(alive, [weak, name, arguments = ToolProtocol::Arguments(arguments), replied]() mutable {
            auto module = weak.lock();
            if (!module) {
                replied(ToolProtocol::ToolOutcome::failure("Vellquin is quitting."));
                return;
            }
            // A call is answered from the library as read: while a large
            // one is still being read, it waits.
            module->store_.whenLoaded([weak, name, arguments = std::move(arguments), replied]() mutable {
                auto module = weak.lock();
                if (!module) {
                    replied(ToolProtocol::ToolOutcome::failure("Vellquin is quitting."));
                    return;
                }
                module->toolService_->call(name, std::move(arguments), "An assistant", std::move(replied));
            });
        });
    };
    toolWorker_->async([line, version = toolService_->appVersion, runner = std::move(runner), answer] {
        ToolProtocol::respond(line, version, &ToolService::descriptions, runner,
                              [answer](ToolSocket::Reply reply) { (*answer)(std::move(reply)); });
    });
}

void AssistantLinkModule::start() {
    if (started_) return;
    started_ = true;
    // Ready by the first call, read off the main loop.
    toolService_->prepareApps();
    std::weak_ptr<AssistantLinkModule> weak = weak_from_this();
    settings_.changed().connect([weak](AppSettings::Key key) {
        if (key != AppSettings::Key::assistantsEnabled) return;
        if (auto module = weak.lock()) module->followAssistants();
    });
    followAssistants();
}

void AssistantLinkModule::followAssistants() {
    if (!toolSocket_) return;
    if (settings_.assistantsEnabled()) {
        toolSocket_->start();
    } else {
        toolSocket_->stop();
    }
}

void AssistantLinkModule::close() {
    if (toolSocket_) toolSocket_->stop();
}

} // namespace vellquin
