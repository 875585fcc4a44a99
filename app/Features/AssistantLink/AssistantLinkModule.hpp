#pragma once
// The assistant link: the tool service over the library and the local
// socket assistants reach it through (none when the socket's folder cannot
// be found). The socket follows the assistants preference from start() on
// and closes at close(); writes follow the "changes from assistants"
// preference. The proposals inbox is not here: a write call's proposal goes
// out through onProposal with its review, and the call waits on decide.
//
// Ports in (assigned once by the root, holding their owner weakly): reach
// (the granted folders), appName (the desktop's apps), openShortcut (as a
// click would) and onProposal.
// Out: the tool service and the socket. Main thread only.

#include "Features/AssistantLink/ToolService.hpp"
#include "Features/AssistantLink/ToolSocket.hpp"
#include "Support/Executor.hpp"
#include "Support/HeapTuning.hpp"
#include "Support/Lifetime.hpp"
#include "Support/SerialQueue.hpp"
#include "Tools/Protocol/RunningMark.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

class AppSettings;
class LibraryStore;

class AssistantLinkModule : public std::enable_shared_from_this<AssistantLinkModule> {
public:
    // Made and wired; the stores must outlive it.
    static std::shared_ptr<AssistantLinkModule> make(Executor& executor, AppSettings& settings, LibraryStore& store);
    ~AssistantLinkModule();
    AssistantLinkModule(const AssistantLinkModule&) = delete;
    AssistantLinkModule& operator=(const AssistantLinkModule&) = delete;

    // A granted folder's bookmark for a path (unset: none).
    Proposal::Reach reach;
    // The name of the app a stored app id opens here, for what the answers
    // tell people (unset: ids as stored). Called from any thread.
    ShortcutDifference::AppName appName;
    // Opens a shortcut as a click on its icon would: nothing when it
    // opened, else why not (empty: no reason known).
    std::function<std::optional<std::string>(const Shortcut&)> openShortcut;
    // Hands a write call's proposal to the person, with the review made
    // against the library's picture; unset, the call waits until it times out.
    std::function<void(ProposalInbox::Reviewed, ToolService::Decide)> onProposal;
    // Told why, when assistants are on and the socket cannot listen.
    std::function<void(const std::string&)> onUnreachable;
    // Told when the socket listens again after onUnreachable.
    std::function<void()> onReachable;

    // The socket follows the assistants preference from now on.
    void start();
    // At quit: the socket takes no more connections, and the replies being
    // written are handed to theirs (sent before the socket goes).
    void close();

    ToolService& toolService() { return *toolService_; }
    // None when the socket's folder cannot be found.
    ToolSocket* toolSocket() { return toolSocket_.get(); }
    // Why assistants cannot reach the app, for the person, when the
    // socket's folder was refused or the socket could not listen; nothing
    // otherwise.
    const std::optional<std::string>& unreachable() const { return unreachable_; }
    // The sentence for a refused fallback runtime folder.
    static std::string unreachableSentence(const std::string& folder);

private:
    AssistantLinkModule(Executor& executor, AppSettings& settings, LibraryStore& store);
    void wire();
    // What a connection's thread answers a line with; holds no module.
    struct Link {
        std::weak_ptr<AssistantLinkModule> weak;
        Executor* executor;
        Lifetime::Token alive;
        std::string version;
    };
    // One request line from the socket, answered through the responder on
    // the connection's thread.
    static void respond(const Link& link, std::string line, ToolSocket::Completion completion);
    void followAssistants();
    void followSwitch();
    // Holds the mark that tells vellquin-mcp the app runs, and whether
    // assistants are on, also while nothing listens.
    void holdRunningMark();
    // The socket's file was removed or replaced: made again where it can
    // be, else said why.
    void socketLost();

    Executor& executor_;
    AppSettings& settings_;
    LibraryStore& store_;
    std::unique_ptr<ToolService> toolService_;
    // Gives back what a large request left in the allocator's keeping;
    // outlives the socket that asks for it.
    std::unique_ptr<HeapTuning::ReleaseAfterWork> heapRelease_;
    std::unique_ptr<ToolSocket> toolSocket_;
    std::optional<std::string> unreachable_;
    bool started_ = false;
    std::optional<std::string> markFolder_;
    std::optional<RunningMark::Holder> runningMark_;
    // Reads read tools' arguments and writes reply lines; goes first,
    // waiting for the task it runs.
    std::unique_ptr<SerialQueue> toolWorker_;
    // Reads and reviews write calls' proposals, likewise.
    std::unique_ptr<SerialQueue> proposalWorker_;
    // Writes decided write calls' answers, likewise; each answer's hand-over
    // then waits in answersDue_ for the main thread, which close() empties
    // too: the main loop turns no more by then.
    std::unique_ptr<SerialQueue> answerWorker_;
    struct DueAnswers;
    std::shared_ptr<DueAnswers> answersDue_;
    // Set by close(): a read still waiting for a worker then is not worked
    // out, and its reply is "Vellquin is quitting.", so a backlog of large
    // reads holds no quit; a change's answer is written as ever.
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
    Lifetime life_;
};

} // namespace vellquin
