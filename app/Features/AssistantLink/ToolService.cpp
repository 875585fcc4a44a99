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
#include <memory>

namespace vellquin {

namespace {

bool isOneOf(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string quotedName(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

} // namespace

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
    std::vector<InstalledApp> apps = installed_.all();
    ToolContext made(std::move(snapshot), std::move(browsing), std::move(apps), icons(), appVersion,
                     [box](const std::string& path) { return (*box)(path); }, installed_.defaultHandlers());
    made.answers = answers_;
    made.appName = appName;
    return made;
}

ActionTools::Answer ToolService::perform(const ActionTools::Action& action) {
    switch (action.kind()) {
    case ActionTools::Action::Kind::switchBar:
        store_.activate(action.bar().id);
        return {true, "The panel is showing " + quotedName(action.bar().name) + "."};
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

void ToolService::prepareApps() {
    if (!scanApps || installed_.isScanned() || scanningApps_) return;
    scanningApps_ = true;
    scanApps([this](InstalledApps::Scan scan) {
        scanningApps_ = false;
        installed_.adopt(std::move(scan));
        std::vector<std::function<void()>> waiting = std::move(awaitingApps_);
        awaitingApps_.clear();
        for (std::function<void()>& run : waiting) run();
    });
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
    if (scanApps && !installed_.isScanned()) {
        awaitingApps_.push_back([this, name, arguments = std::move(arguments), source,
                                 completion = std::move(completion)]() mutable {
            call(name, std::move(arguments), source, std::move(completion));
        });
        prepareApps();
        return;
    }
    if (isOneOf(ReadTools::names(), name)) {
        // Read and answered off the main loop over the context made here: a
        // long query or a large bar's listing would hold it for as long.
        struct Work {
            std::string name;
            ToolProtocol::Arguments arguments;
            ToolContext context;
            ToolProtocol::ToolOutcome outcome;
        };
        auto work = std::make_shared<Work>(Work{name, std::move(arguments), context(), {}});
        runOffMain(
            [work] {
                try {
                    auto answer = ReadTools::answer(work->name, work->arguments, work->context);
                    // The text and its escaped form, which the reply writes,
                    // are made here too.
                    work->outcome = ToolProtocol::ToolOutcome::success(answer->text());
                    work->outcome.written = std::shared_ptr<const std::string>(answer, &answer->written());
                } catch (...) {
                    work->outcome = ToolProtocol::ToolOutcome::failure(std::current_exception());
                }
                // What the call brought is let go here, not on the main loop.
                work->arguments.reset();
            },
            [work, completion = std::move(completion)] { completion(std::move(work->outcome)); });
        return;
    }
    if (!allowsWrites()) {
        completion(ToolProtocol::ToolOutcome::failure(ToolError::writesOff().description()));
        return;
    }
    if (isOneOf(ActionTools::names(), name)) {
        // Its arguments are read off the main loop; it acts on it.
        struct Work {
            std::string name;
            ToolProtocol::Arguments arguments;
            ToolContext context;
            std::optional<ActionTools::Action> action;
            std::exception_ptr failure;
        };
        auto work = std::make_shared<Work>(Work{name, std::move(arguments), context(), std::nullopt, nullptr});
        runOffMain(
            [work] {
                try {
                    work->action.emplace(ActionTools::parse(work->name, work->arguments, work->context));
                } catch (...) {
                    work->failure = std::current_exception();
                }
                work->arguments.reset();
            },
            [this, work, completion = std::move(completion)] {
                if (work->failure) return completion(ToolProtocol::ToolOutcome::failure(work->failure));
                try {
                    completion(ToolProtocol::ToolOutcome::success(perform(*work->action).encoded()));
                } catch (...) {
                    completion(ToolProtocol::ToolOutcome::failure(std::current_exception()));
                }
            });
        return;
    }
    callWrite(name, std::move(arguments), source, std::move(completion));
}

void ToolService::callWrite(const std::string& name, ToolProtocol::Arguments arguments, const std::string& source,
                            Completion completion) {
    struct Work {
        std::string name;
        ToolProtocol::Arguments arguments;
        ToolContext context;
        std::string source;
        std::optional<WriteTools::Called> called;
        std::exception_ptr failure;
    };
    auto work = std::make_shared<Work>(Work{name, std::move(arguments), context(), source, std::nullopt, nullptr});
    runProposalOffMain(
        [work] {
            try {
                work->called = WriteTools::call(work->name, work->arguments, work->context, work->source);
            } catch (...) {
                work->failure = std::current_exception();
            }
            work->arguments.reset();
        },
        [this, work, completion = std::move(completion)]() mutable {
            if (work->failure) {
                completion(ToolProtocol::ToolOutcome::failure(work->failure));
                return;
            }
            reviewed(std::move(*work->called), work->context.snapshot, std::move(completion));
        });
}

void ToolService::reviewed(WriteTools::Called called, const LibrarySnapshot& against, Completion completion) {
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
    auto letGo = proposalsOffMain ? proposalsOffMain : offMain;
    // `review` none: the one the call was made with.
    auto answer = [waiting, letGo, appName = appName](WriteTools::Outcome outcome,
                                                      std::optional<ProposalReview> review,
                                                      std::vector<std::string> leftOut,
                                                      std::vector<ID<Shortcut>> notWritten,
                                                      WriteTools::NotSaved unsaved = {}) {
        if (waiting->answered) return;
        waiting->answered = true;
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
