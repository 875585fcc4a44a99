#pragma once
// The single entry point of an assistant's tool call in the app. The
// responder hands it a tool's name and argument bytes on the main thread:
//   - read tools are answered from a fresh context, and never refused;
//     list_shortcuts' answer, and its text as the reply writes it, are
//     kept while the bar's library value and summary stay the same;
//   - with assistant changes off (allowsWrites false) every other call is
//     refused with ToolError::writesOff, before its name is even looked at;
//   - the action tools act at once (showing a bar, opening a shortcut);
//   - a write tool's proposal without work is answered at once ("nothing");
//     one with work goes to onProposal with a decide callback and the call
//     waits for the person: "applied", "declined" or "replaced", or
//     "waiting" once decisionTimeout has passed on the boot clock (time
//     asleep counts). Whichever comes first answers; the rest is dropped,
//     so every call is answered exactly once.
// The tools that read the installed apps (find_apps, list_deep_links) wait
// for their first reading, at most appsWait, then answer with what is known
// and say the list is still being read; no other call waits for it.
// Every tool's arguments are read through offMain, when set: on a worker,
// over a context made on the main thread (a long query, a large listing or
// proposal would hold the main loop for as long); a read tool's answer is
// written there and a write tool's proposal reviewed there too. The call
// goes on on the main thread; unset, all of it runs at once. A write
// tool's review, and the library picture it was made against, go to the
// inbox with the proposal, moved: reviewed once, held once; the call keeps
// its title and first answer. Once the person decides (or the
// time-out passes) the answer is written on the worker, where what the call
// kept for it is let go, and handed over on the main thread.
//
// The hooks are the assistant link's to fill, once. Main thread only.

#include "Features/Proposals/ProposalInbox.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Platform/InstalledApps.hpp"
#include "Support/Executor.hpp"
#include "Support/Lifetime.hpp"
#include "Tools/Action/ActionTools.hpp"
#include "Tools/Common/IconEntry.hpp"
#include "Tools/Common/ToolContext.hpp"
#include "Tools/Common/ToolDescription.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"
#include "Tools/Write/WriteTools.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class LibraryStore;

class ToolService {
public:
    using Completion = std::function<void(ToolProtocol::ToolOutcome)>;
    using Decide = std::function<void(ProposalInbox::Decision)>;
    // Runs the task once the delay has passed; never cancelled.
    using Timer = std::function<void(Duration delay, std::function<void()> task)>;

    // Before the 60 s common clients give a request by default: a later
    // "waiting" reached nobody, and the client gave up not knowing.
    static constexpr Duration standardDecisionTimeout = std::chrono::seconds(50);
    static constexpr Duration standardAppsWait = std::chrono::seconds(2);

    ToolService(LibraryStore& store, std::function<BrowsingDefaults()> browsing);
    ToolService(const ToolService&) = delete;
    ToolService& operator=(const ToolService&) = delete;

    // Hands a proposal with work to the person, with its review and the
    // picture of the library it was made against; the call waits on decide.
    std::function<void(ProposalInbox::Reviewed, Decide)> onProposal = [](ProposalInbox::Reviewed, Decide) {};
    Proposal::Reach reach = [](const std::string&) { return std::optional<Bookmark>(); };
    // The name of the app a stored app id opens here, for the answers' texts
    // meant for people (unset: ids as stored). Called from any thread.
    ShortcutDifference::AppName appName;
    std::function<bool()> allowsWrites = [] { return true; };
    // Opens a shortcut as a click on its icon would: nothing when it
    // opened, else why not in a sentence (empty: no reason known).
    std::function<std::optional<std::string>(const Shortcut&, ID<Bar>)> openShortcut =
        [](const Shortcut&, ID<Bar>) { return std::optional<std::string>(""); };
    // Runs work off the main thread, then then on it; dropping then when
    // the service is gone. Unset: both at once.
    std::function<void(std::function<void()> work, std::function<void()> then)> offMain;
    // The same for a write call's proposal, so a large one holds up no
    // read. Unset: through offMain.
    std::function<void(std::function<void()> work, std::function<void()> then)> proposalsOffMain;
    // The same for a decided write call's answer; its `then` only hands
    // the reply over, so the owner may run it as it closes. Unset: through
    // proposalsOffMain.
    std::function<void(std::function<void()> work, std::function<void()> then)> answersOffMain;
    // How long a write call waits for the person, and the clock it waits
    // on. Only tests change them.
    Duration decisionTimeout = standardDecisionTimeout;
    Timer timer;
    // The app's version as the tools report it.
    std::string appVersion;
    // The installed apps as last read; none while the first reading goes
    // on. Unset: no apps, and nothing waits.
    std::function<std::shared_ptr<const InstalledApps>()> installedApps;
    // Runs `then` on the main thread once the installed apps are read.
    // Unset: only appsWait ends a wait.
    std::function<void(std::function<void()> then)> afterAppsRead;
    // How long a tool that reads the installed apps waits for them, on
    // `timer`.
    Duration appsWait = standardAppsWait;

    // Serves one call; the completion runs exactly once, on the main thread.
    void call(const std::string& name, ToolProtocol::Arguments arguments, const std::string& source,
              Completion completion);

    // Answers every write call the person has not decided on yet, its
    // proposal being read or under review, with ToolError::quitUndecided,
    // once: for the app's quit, whose loop turns no more. Decided calls are
    // answered as ever.
    void answerUndecided();

    // The tool table for "tools/list": read, write, action, then the
    // server's own tools; the same rows vellquin-mcp lists.
    static std::vector<ToolDescription> descriptions();

    // What a tool may read at this moment.
    ToolContext context();
    // The symbol catalogue as tool entries; built once.
    const std::vector<IconEntry>& icons();
    // Carries out an action tool.
    ActionTools::Answer perform(const ActionTools::Action& action);

private:
    // The call once it need not wait for the installed apps.
    void serve(const std::string& name, ToolProtocol::Arguments arguments, const std::string& source,
               Completion completion);
    // Runs `run` once the installed apps are read, or appsWait has passed.
    void waitForApps(std::function<void()> run);
    // Reads the call's arguments with `read` off the main loop, over a
    // context made here (on the proposals' worker for a proposal), then goes
    // on with `then` on the main thread; a failure to read answers the call.
    template <typename Result>
    void readOffMain(const std::string& name, ToolProtocol::Arguments arguments, bool proposal,
                     std::function<Result(const std::string&, const ToolProtocol::Arguments&, const ToolContext&)> read,
                     std::function<void(Result, const ToolContext&, Completion)> then, Completion completion);
    void runOffMain(std::function<void()> work, std::function<void()> then);
    // Through proposalsOffMain, else as runOffMain.
    void runProposalOffMain(std::function<void()> work, std::function<void()> then);
    // A write call from its start until it is answered.
    struct WriteCall;
    // The write call once its proposal is reviewed against `against`.
    void reviewed(WriteTools::Called called, const LibrarySnapshot& against, std::shared_ptr<WriteCall> call,
                  Completion completion);

    LibraryStore& store_;
    std::function<BrowsingDefaults()> browsing_;
    std::optional<std::vector<IconEntry>> iconEntries_;
    // Calls waiting for the installed apps, in order, and which wait is on
    // (a wait's time-out ends only its own).
    std::vector<std::function<void()>> awaitingApps_;
    int appsWaits_ = 0;
    // Long read answers kept across calls while the library is unchanged.
    std::shared_ptr<AnswerCache> answers_ = std::make_shared<AnswerCache>();
    // The write calls not yet answered, for answerUndecided.
    std::shared_ptr<std::vector<std::shared_ptr<WriteCall>>> writeCalls_ =
        std::make_shared<std::vector<std::shared_ptr<WriteCall>>>();
    Lifetime life_;
};

} // namespace vellquin
