#include "Features/AssistantLink/AssistantLinkModule.hpp"

#include "Core/AppSettings.hpp"
#include "Platform/AppInfo.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"
#include "Tools/Protocol/RunningMark.hpp"
#include "Tools/Protocol/ToolSocketPath.hpp"
#include "Tools/Protocol/ToolTable.hpp"
#include "Tools/Read/ReadTools.hpp"

#include <unistd.h>

#include <algorithm>

#include <mutex>
#include <utility>
#include <vector>

namespace vellquin {

namespace {

const char* const quitting = "Vellquin is quitting.";

} // namespace

struct AssistantLinkModule::DueAnswers {
    std::mutex lock;
    std::vector<std::function<void()>> due;

    void add(std::function<void()> handOver) {
        std::lock_guard<std::mutex> held(lock);
        due.push_back(std::move(handOver));
    }
    // On the main thread.
    void run() {
        std::vector<std::function<void()>> taken;
        {
            std::lock_guard<std::mutex> held(lock);
            taken.swap(due);
        }
        for (std::function<void()>& handOver : taken) handOver();
    }
};

AssistantLinkModule::AssistantLinkModule(Executor& executor, AppSettings& settings, LibraryStore& store)
    : executor_(executor),
      settings_(settings),
      store_(store),
      toolService_(std::make_unique<ToolService>(store, [settings = &settings] { return settings->browsing(); })),
      toolWorker_(std::make_unique<SerialQueue>("tool calls")),
      proposalWorker_(std::make_unique<SerialQueue>("tool proposals")),
      answerWorker_(std::make_unique<SerialQueue>("tool answers")),
      answersDue_(std::make_shared<DueAnswers>()) {}

AssistantLinkModule::~AssistantLinkModule() {
    // The connections' threads go first: they reach the executor and the
    // lifetime below.
    toolSocket_.reset();
    life_.end();
    toolWorker_.reset();
    proposalWorker_.reset();
    answerWorker_.reset();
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
    markFolder_ = ToolSocketPath::folder(environment);
    if (std::optional<std::string> path = ToolSocketPath::path(environment)) {
        // Once the module is gone the socket is gone and calls nothing.
        // The socket calls it on a connection's thread, which must not hold
        // the module (its last owner would end it there).
        toolSocket_ = std::make_unique<ToolSocket>(
            *path,
            [link = Link{weak, &executor_, life_.token(), toolService_->appVersion}](
                std::string line, ToolSocket::Completion completion) {
                respond(link, std::move(line), std::move(completion));
            },
            executor_);
        toolSocket_->setOnLost([weak] {
            if (auto module = weak.lock()) module->socketLost();
        });
        // The trim walks every arena; the worker does it, off the main loop.
        heapRelease_ = std::make_unique<HeapTuning::ReleaseAfterWork>(executor_, [weak] {
            if (auto module = weak.lock()) module->toolWorker_->async(&HeapTuning::release);
        });
        // On the connection's thread, whose arena the line was read into.
        toolSocket_->setAfterLargeWork([release = heapRelease_.get()] {
            HeapTuning::release();
            release->soon();
        });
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
    // The one list of installed apps, which the desktop's tables keep.
    toolService_->installedApps = [] { return AppInfo::installed(); };
    toolService_->afterAppsRead = [weak](std::function<void()> then) {
        if (auto module = weak.lock()) AppInfo::afterScan(module->life_.token(), std::move(then));
    };
    // A write call's proposal is read and reviewed on the module's worker;
    // the rest of the call goes on on the main thread while the module lives.
    // Reads on one worker, proposals on another: a large proposal being
    // read and reviewed holds up no other assistant's read.
    // Once the link closes the loop takes no `then`: the work is not done.
    toolService_->offMain = [weak](std::function<void()> work, std::function<void()> then) {
        auto module = weak.lock();
        if (!module) return;
        module->toolWorker_->async([work = std::move(work), then = std::move(then), alive = module->life_.token(),
                                    executor = &module->executor_, closing = module->closing_]() mutable {
            if (closing->load()) return;
            work();
            executor->post(alive, std::move(then));
        });
    };
    toolService_->proposalsOffMain = [weak](std::function<void()> work, std::function<void()> then) {
        auto module = weak.lock();
        if (!module) return;
        module->proposalWorker_->async([work = std::move(work), then = std::move(then),
                                        alive = module->life_.token(), executor = &module->executor_,
                                        closing = module->closing_]() mutable {
            if (closing->load()) return;
            work();
            executor->post(alive, std::move(then));
        });
    };
    toolService_->answersOffMain = [weak](std::function<void()> work, std::function<void()> then) {
        auto module = weak.lock();
        if (!module) return;
        module->answerWorker_->async([work = std::move(work), then = std::move(then), due = module->answersDue_,
                                      alive = module->life_.token(), executor = &module->executor_]() mutable {
            work();
            due->add(std::move(then));
            executor->post(alive, [due] { due->run(); });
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

void AssistantLinkModule::respond(const Link& link, std::string line, ToolSocket::Completion completion) {
    // On the connection's thread: a line too large for its tool is refused
    // before it is read, and the rest is parsed here, so one assistant's
    // large line holds up no other. The tool itself runs on the main
    // thread.
    if (std::optional<ToolSocket::Reply> refused = ToolProtocol::refusedBySize(line, &ToolTable::requestCap)) {
        return completion(std::move(*refused));
    }
    // Answered with a failure when the main loop drops the call because the
    // module went, so the connection does not wait for ever.
    struct Pending {
        ToolProtocol::Done done;
        ~Pending() {
            if (done) done(ToolProtocol::ToolOutcome::failure(quitting));
        }
        ToolProtocol::Done take() { return std::exchange(done, nullptr); }
    };
    ToolProtocol::ToolRunner runner = [link](const std::string& name, const ToolProtocol::Arguments& arguments,
                                             ToolProtocol::Done done) {
        auto pending = std::make_shared<Pending>();
        pending->done = std::move(done);
        link.executor->post(link.alive, [weak = link.weak, name, arguments = ToolProtocol::Arguments(arguments),
                                         pending]() mutable {
            auto module = weak.lock();
            if (!module) return;
            // The reply line is written on the worker: an answer can run
            // to megabytes, escaped as it is written. A read's, once the
            // link closes, is not: the quit does not wait for it.
            const bool reads = std::find(ReadTools::names().begin(), ReadTools::names().end(), name) !=
                               ReadTools::names().end();
            ToolProtocol::Done replied = [weak, reads, done = pending->take()](ToolProtocol::ToolOutcome outcome) {
                auto module = weak.lock();
                if (!module) return done(std::move(outcome));
                module->toolWorker_->async(
                    [done, reads, closing = module->closing_, outcome = std::move(outcome)]() mutable {
                        if (reads && closing->load()) return done(ToolProtocol::ToolOutcome::failure(quitting));
                        done(std::move(outcome));
                    });
            };
            // A call is answered from the library as read: while a large
            // one is still being read, it waits.
            module->store_.whenLoaded([weak, name, arguments = std::move(arguments), replied]() mutable {
                auto module = weak.lock();
                if (!module) {
                    replied(ToolProtocol::ToolOutcome::failure(quitting));
                    return;
                }
                module->toolService_->call(name, std::move(arguments), "An assistant", std::move(replied));
            });
        });
    };
    ToolProtocol::respond(line, link.version, &ToolService::descriptions, runner, std::move(completion));
}

void AssistantLinkModule::start() {
    if (started_) return;
    started_ = true;
    std::weak_ptr<AssistantLinkModule> weak = weak_from_this();
    settings_.changed().connect([weak](AppSettings::Key key) {
        if (key != AppSettings::Key::assistantsEnabled) return;
        if (auto module = weak.lock()) module->followAssistants();
    });
    followAssistants();
}

void AssistantLinkModule::followAssistants() {
    followSwitch();
    holdRunningMark();
}

void AssistantLinkModule::holdRunningMark() {
    if (!markFolder_ || closing_->load()) return;
    // The folder may have been removed or replaced: the mark is taken again
    // where the socket is looked for.
    if (runningMark_ && !runningMark_->inPlace()) runningMark_.reset();
    if (!runningMark_) runningMark_ = RunningMark::Holder::take(*markFolder_, getuid());
    if (runningMark_) runningMark_->say(settings_.assistantsEnabled());
}

void AssistantLinkModule::followSwitch() {
    if (!toolSocket_) return;
    if (!settings_.assistantsEnabled()) {
        toolSocket_->stop();
        return;
    }
    if (toolSocket_->start()) {
        if (std::exchange(unreachable_, std::nullopt) && onReachable) onReachable();
        return;
    }
    // Said, not only logged: the person turned assistants on and none can
    // reach the app.
    unreachable_ = toolSocket_->refusal();
    if (unreachable_ && onUnreachable) onUnreachable(*unreachable_);
}

void AssistantLinkModule::socketLost() {
    if (!toolSocket_ || !settings_.assistantsEnabled()) return;
    toolSocket_->stop();
    followAssistants();
}

void AssistantLinkModule::close() {
    if (toolSocket_) toolSocket_->stop();
    // Quitting: a call from now on starts the app again.
    runningMark_.reset();
    closing_->store(true);
    // A call the person has not decided on is told the app quit and nothing
    // changed; closed unanswered, it read as an app that was never running.
    toolService_->answerUndecided();
    // A decided write call's answer being written, or written and waiting
    // for the main loop, which turns no more, is handed over here; then the
    // replies being written are handed to their connections, which send
    // them before the socket goes (ToolSocket::endConnections): a call
    // applied just before quit, its change already on disk, was closed
    // unanswered.
    answerWorker_->sync([] {});
    answersDue_->run();
    toolWorker_->sync([] {});
}

} // namespace vellquin
