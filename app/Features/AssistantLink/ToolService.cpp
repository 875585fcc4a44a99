#include "Features/AssistantLink/ToolService.hpp"

#include "Features/AssistantLink/BootTimer.hpp"
#include "Library/IconCatalog.hpp"
#include "Storage/LibraryStore.hpp"
#include "Support/HeapTuning.hpp"
#include "Tools/Common/ToolError.hpp"
#include "Tools/Protocol/ToolTable.hpp"
#include "Tools/Read/ReadTools.hpp"
#include "Tools/Write/WriteTools.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

namespace vellquin {

namespace {

bool isOneOf(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string quotedName(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

} // namespace

struct ToolService::WriteCall {
    Completion completion;
    // The person's decision, or the time-out, came: its answer is on its way.
    bool decided = false;
    bool answered = false;
};

ToolService::ToolService(LibraryStore& store, std::function<BrowsingDefaults()> browsing)
    : timer([](Duration delay, std::function<void()> task) { BootTimer::after(delay, std::move(task)); }),
      appVersion(VELLQUIN_VERSION), store_(store), browsing_(std::move(browsing)) {}

std::vector<ToolDescription> ToolService::descriptions() {
    return ToolTable::allTools();
}

const std::vector<IconEntry>& ToolService::icons() {
    if (!iconEntries_) {
        // Each symbol of each catalogue group, under the group's name; a
        // name in two groups is listed twice.
        iconEntries_.emplace();
        for (const IconCatalog::Group& group : IconCatalog::groups()) {
            for (const std::string& name : group.names) iconEntries_->emplace_back(name, group.name);
        }
    }
    return *iconEntries_;
}

ToolContext ToolService::context() {
    // The context keeps the hook as it is now.
    auto box = std::make_shared<Proposal::Reach>(reach);
    LibrarySnapshot snapshot = ProposalInbox::snapshot(store_);
    BrowsingDefaults browsing = browsing_();
    const std::shared_ptr<const InstalledApps> installed = installedApps ? installedApps() : nullptr;
    ToolContext made(std::move(snapshot), std::move(browsing),
                     installed ? installed->apps : std::vector<InstalledApp>{}, icons(), appVersion,
                     [box](const std::string& path) { return (*box)(path); },
                     installed ? installed->defaultHandlers : std::vector<AppAliases::DefaultHandler>{});
    made.appsBeingRead = installedApps && !installed;
    made.answers = answers_;
    made.appName = appName;
    return made;
}

ActionTools::Answer ToolService::perform(const ActionTools::Action& action) {
    switch (action.kind()) {
    case ActionTools::Action::Kind::switchBar: {
        store_.activate(action.bar().id);
        const std::string shown = "The panel is showing " + quotedName(action.bar().name) + ".";
        // The choice is kept in the list of bars: said when it is not on disk.
        if (std::optional<std::string> failure = store_.flushIndexes()) {
            return {true, shown + " Vellquin could not save this choice: " + *failure +
                              " It keeps trying; if Vellquin quits first, it starts with the bar shown before."};
        }
        return {true, shown};
    }
    case ActionTools::Action::Kind::open: {
        const Shortcut& shortcut = *action.shortcut();
        const std::optional<std::string> failure = openShortcut(shortcut, action.bar().id);
        if (!failure) return {true, "Opened " + quotedName(shortcut.name) + "."};
        // The opener's own sentence says what the person must do (a file to
        // choose again under a replaced key, an app no longer installed).
        if (!failure->empty()) return {false, *failure};
        return {false, quotedName(shortcut.name) + " could not be opened; what it points at may be missing."};
    }
    }
    return {false, {}};
}

void ToolService::runOffMain(std::function<void()> work, std::function<void()> then) {
    if (offMain) return offMain(std::move(work), std::move(then));
    work();
    then();
}

void ToolService::runProposalOffMain(std::function<void()> work, std::function<void()> then) {
    if (proposalsOffMain) return proposalsOffMain(std::move(work), std::move(then));
    runOffMain(std::move(work), std::move(then));
}

void ToolService::call(const std::string& name, ToolProtocol::Arguments arguments, const std::string& source,
                       Completion completion) {
    if (ReadTools::readsInstalledApps(name) && installedApps && !installedApps()) {
        return waitForApps([this, name, arguments = std::move(arguments), source,
                            completion = std::move(completion)]() mutable {
            serve(name, std::move(arguments), source, std::move(completion));
        });
    }
    serve(name, std::move(arguments), source, std::move(completion));
}

void ToolService::waitForApps(std::function<void()> run) {
    awaitingApps_.push_back(std::move(run));
    if (awaitingApps_.size() > 1) return;
    const int wait = ++appsWaits_;
    auto release = [this, alive = life_.token()](std::optional<int> only) {
        if (!alive || (only && *only != appsWaits_)) return;
        std::vector<std::function<void()>> waiting = std::move(awaitingApps_);
        awaitingApps_.clear();
        for (std::function<void()>& call : waiting) call();
    };
    // The apps read end every wait; a time-out only the wait it was set for.
    if (afterAppsRead) afterAppsRead([release] { release(std::nullopt); });
    timer(appsWait, [release, wait] { release(wait); });
}

template <typename Result>
void ToolService::readOffMain(
    const std::string& name, ToolProtocol::Arguments arguments, bool proposal,
    std::function<Result(const std::string&, const ToolProtocol::Arguments&, const ToolContext&)> read,
    std::function<void(Result, const ToolContext&, Completion)> then, Completion completion) {
    struct Work {
        std::string name;
        ToolProtocol::Arguments arguments;
        ToolContext context;
        std::optional<Result> result;
        std::exception_ptr failure;
    };
    auto work = std::make_shared<Work>(Work{name, std::move(arguments), context(), std::nullopt, nullptr});
    std::function<void()> offMain = [work, read = std::move(read)] {
        try {
            work->result.emplace(read(work->name, work->arguments, work->context));
        } catch (...) {
            work->failure = std::current_exception();
        }
        // What the call brought is let go here, not on the main loop.
        work->arguments.reset();
    };
    std::function<void()> onMain = [work, then = std::move(then), completion = std::move(completion)] {
        if (work->failure) return completion(ToolProtocol::ToolOutcome::failure(work->failure));
        then(std::move(*work->result), work->context, completion);
    };
    if (proposal) return runProposalOffMain(std::move(offMain), std::move(onMain));
    runOffMain(std::move(offMain), std::move(onMain));
}

void ToolService::serve(const std::string& name, ToolProtocol::Arguments arguments, const std::string& source,
                        Completion completion) {
    using Arguments = ToolProtocol::Arguments;
    using Outcome = ToolProtocol::ToolOutcome;
    if (isOneOf(ReadTools::names(), name)) {
        // Answered off the main loop: a long query or a large bar's listing
        // would hold it for as long. The text and its escaped form, which the
        // reply writes, are made there too.
        return readOffMain<Outcome>(
            name, std::move(arguments), false,
            [](const std::string& tool, const Arguments& given, const ToolContext& context) {
                auto answer = ReadTools::answer(tool, given, context);
                Outcome outcome = Outcome::success(answer->text());
                outcome.written = std::shared_ptr<const std::string>(answer, &answer->written());
                return outcome;
            },
            [](Outcome outcome, const ToolContext&, Completion done) { done(std::move(outcome)); },
            std::move(completion));
    }
    if (!allowsWrites()) {
        completion(Outcome::failure(ToolError::writesOff().description()));
        return;
    }
    if (isOneOf(ActionTools::names(), name)) {
        // Its arguments are read off the main loop; it acts on it.
        return readOffMain<ActionTools::Action>(
            name, std::move(arguments), false, &ActionTools::parse,
            [this](ActionTools::Action action, const ToolContext&, Completion done) {
                try {
                    done(Outcome::success(perform(action).encoded()));
                } catch (...) {
                    done(Outcome::failure(std::current_exception()));
                }
            },
            std::move(completion));
    }
    // Kept until answered, so a quit before the person decides still
    // answers it (answerUndecided).
    auto call = std::make_shared<WriteCall>();
    call->completion = std::move(completion);
    writeCalls_->push_back(call);
    Completion finish = [calls = std::weak_ptr(writeCalls_), call](Outcome outcome) {
        if (call->answered) return;
        call->answered = true;
        if (auto open = calls.lock()) std::erase(*open, call);
        Completion done = std::move(call->completion);
        done(std::move(outcome));
    };
    readOffMain<WriteTools::Called>(
        name, std::move(arguments), true,
        [source](const std::string& tool, const Arguments& given, const ToolContext& context) {
            return WriteTools::call(tool, given, context, source);
        },
        [this, call](WriteTools::Called called, const ToolContext& context, Completion done) {
            reviewed(std::move(called), context.snapshot, call, std::move(done));
        },
        std::move(finish));
}

void ToolService::answerUndecided() {
    const std::vector<std::shared_ptr<WriteCall>> open = *writeCalls_;
    for (const std::shared_ptr<WriteCall>& call : open) {
        if (call->decided || call->answered) continue;
        call->decided = true;
        call->answered = true;
        std::erase(*writeCalls_, call);
        Completion done = std::move(call->completion);
        done(ToolProtocol::ToolOutcome::failure(ToolError::quitUndecided().description()));
    }
}

void ToolService::reviewed(WriteTools::Called called, const LibrarySnapshot& against, std::shared_ptr<WriteCall> call,
                           Completion completion) {
    if (!called.review.hasWork()) {
        try {
            completion(ToolProtocol::ToolOutcome::success(called.answer.encoded()));
        } catch (...) {
            completion(ToolProtocol::ToolOutcome::failure(std::current_exception()));
        }
        return;
    }

    // The first of the person's decision and the time-out answers; the
    // other finds the flag set and does nothing. The proposal and its
    // review go to the inbox whole; the call keeps only what its answer
    // reads: the title, and its first answer, which says every outcome
    // answered with the call's own review once its status is changed.
    struct Waiting {
        std::optional<std::string> title;
        WriteTools::Answer first;
        Completion completion;
        bool answered = false;
    };
    auto waiting = std::make_shared<Waiting>(
        Waiting{called.proposal.title, std::move(called.answer), std::move(completion)});
    ProposalInbox::Reviewed presented{std::move(called.proposal), std::move(called.review), against};
    auto letGo = answersOffMain ? answersOffMain : proposalsOffMain ? proposalsOffMain : offMain;
    // `review` none: the one the call was made with.
    auto answer = [waiting, letGo, call, appName = appName](WriteTools::Outcome outcome,
                                                            std::optional<ProposalReview> review,
                                                            std::vector<std::string> leftOut,
                                                            std::vector<ID<Shortcut>> notWritten,
                                                            WriteTools::NotSaved unsaved = {}) {
        // Answered already by the quit (answerUndecided).
        if (waiting->answered || call->answered) return;
        waiting->answered = true;
        call->decided = true;
        // The answer is written, and what the call kept let go, off the main
        // loop when there is somewhere else: both grow with the proposal. The
        // time-out's timer holds `waiting` for minutes, so it keeps nothing.
        struct Answer {
            std::optional<std::string> title;
            WriteTools::Answer first;
            std::optional<ProposalReview> review;
            std::vector<std::string> leftOut;
            std::vector<ID<Shortcut>> notWritten;
            WriteTools::NotSaved unsaved;
        };
        auto kept = std::make_shared<Answer>(Answer{std::move(waiting->title), std::move(waiting->first),
                                                    std::move(review), std::move(leftOut), std::move(notWritten),
                                                    std::move(unsaved)});
        waiting->first = WriteTools::Answer();
        auto result = std::make_shared<ToolProtocol::ToolOutcome>();
        std::function<void()> write = [kept, result, outcome, appName] {
            try {
                const WriteTools::Answer said =
                    kept->review ? WriteTools::answer(kept->title, *kept->review, outcome, kept->leftOut,
                                                      kept->notWritten, appName, kept->unsaved)
                                 : WriteTools::restated(std::move(kept->first), outcome);
                *result = ToolProtocol::ToolOutcome::success(said.encoded());
            } catch (...) {
                *result = ToolProtocol::ToolOutcome::failure(std::current_exception());
            }
        };
        Completion done = std::move(waiting->completion);
        if (!letGo) {
            write();
            return done(std::move(*result));
        }
        letGo(
            [kept = std::move(kept), write = std::move(write)]() mutable {
                write();
                write = nullptr;
                kept.reset();
                HeapTuning::release();
            },
            [done = std::move(done), result] { done(std::move(*result)); });
    };
    Decide decide = [answer](ProposalInbox::Decision decision) {
        switch (decision.kind) {
        case ProposalInbox::Decision::Kind::applied:
            // A write that failed is said as that: never "applied".
            answer(decision.notSaved ? WriteTools::Outcome::notSaved : WriteTools::Outcome::applied,
                   std::move(decision.review), std::move(decision.leftOut), std::move(decision.notWritten),
                   WriteTools::NotSaved{decision.notSaved.value_or(std::string()), std::move(decision.notSavedItems)});
            break;
        case ProposalInbox::Decision::Kind::declined:
            answer(WriteTools::Outcome::declined,
                   decision.reviewed ? std::optional<ProposalReview>(std::move(decision.review)) : std::nullopt, {},
                   {});
            break;
        case ProposalInbox::Decision::Kind::replaced:
            answer(WriteTools::Outcome::replaced, std::nullopt, {}, {});
            break;
        }
    };
    onProposal(std::move(presented), decide);
    timer(decisionTimeout, [answer] { answer(WriteTools::Outcome::waiting, std::nullopt, {}, {}); });
}

} // namespace vellquin
