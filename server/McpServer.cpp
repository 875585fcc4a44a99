/*
 * Serves JSON-RPC messages line by line between two descriptors, answering some itself and passing
 * app tool calls on. One loop in run() polls the input and an eventfd; handle() sorts each
 * message, and forward() gives an app call a thread of its own that waits on the connection. A
 * finished thread puts its Call on done_ under doneMutex_ and wakes the loop, which joins it and
 * writes the reply. The threads never write output or touch calls_, so neither needs a lock.
 * Replies can therefore leave in another order than their requests came.
 */
#include "McpServer.hpp"

#include "LineReader.hpp"
#include "Support/Unicode.hpp"
#include "Tools/Server/ServerTools.hpp"
#include "Tools/Common/ToolError.hpp"
#include "Tools/Protocol/ToolProtocol.hpp"
#include "Tools/Write/WriteTools.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace vellquin {

namespace {

// Wakes whoever polls fd (an eventfd).
void wakeUp(int fd) {
    // An eventfd adds up what is written, so several wakes may be seen as one; finishCalls()
    // therefore takes the whole done_ list each time.
    const std::uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// A name that long is no tool's; it is not echoed.
std::string unknownToolMessage(const std::string& name) {
    // A name of 64 bytes is still echoed, one of 65 is not.
    if (name.size() > 64) return std::string(ToolProtocol::unknownToolPrefix) + "no tool has a name that long";
    return std::string(ToolProtocol::unknownToolPrefix) + name;
}

} // namespace

// One forwarded call, owned by calls_ while its thread holds a plain pointer to it, so it must not
// move; the unique_ptr keeps its address fixed. It must be joined before it is destroyed, because
// destroying a joinable std::thread ends the process.
struct McpServer::Call {
    nlohmann::json id;
    std::string idText;
    // Reads once the call is to end; closed only after the thread is joined.
    int cancel = -1;
    // The loop's alone: the call was cancelled and gets no answer.
    bool cancelled = false;
    // The loop's alone: the client's token for progress, and what it is told.
    std::optional<nlohmann::json> progressToken;
    std::string_view progressMessage;
    int progressSent = 0;
    std::chrono::steady_clock::time_point nextProgress;
    // Written by the thread before it hands the call back.
    AppConnection::Outcome outcome{AppConnection::Status::unreachable, {}};
    std::thread thread;

    ~Call() {
        if (cancel >= 0) close(cancel);
    }
};

McpServer::McpServer(std::string version, ToolProtocol::ToolList tools, ServerToolRunner& serverTools,
                     const AppConnection& app, int input, int output, std::chrono::milliseconds progressInterval)
    : version_(std::move(version)), makeTools_(std::move(tools)), serverToolNames_(ServerTools::names()),
      serverTools_(serverTools), app_(app), input_(input), output_(output), progressInterval_(progressInterval),
      wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wake_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

McpServer::~McpServer() {
    // The threads write to wake_, so they are joined before it is closed.
    endCalls();
    close(wake_);
}

void McpServer::run() {
    LineReader reader(input_, ToolProtocol::maxRequestBytes);
    bool reading = true;
    while (reading && !outputGone_) {
        pollfd fds[2] = {{wake_, POLLIN, 0}, {input_, POLLIN, 0}};
        // sendProgress() sends what is due and returns how long poll may sleep; a timeout just
        // goes round the loop to send again.
        const int ready = poll(fds, 2, sendProgress());
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) continue;
        // Finished calls go first, so the places they free count for the requests read below.
        if (fds[0].revents != 0) finishCalls();
        if (fds[1].revents == 0) continue;
        reading = reader.read();
        // One read can bring several lines, and poll knows nothing of bytes already in the reader,
        // so every whole line is taken before the next poll. This also runs after the read that
        // found the end, for a last line without a newline.
        while (std::optional<LineReader::Line> line = reader.take()) {
            if (outputGone_) break;
            if (line->tooLong) {
                // The id is null because the line was dropped before its id could be read.
                write(ToolProtocol::error(nullptr, ToolProtocol::parseErrorCode, ToolProtocol::tooLongMessage));
            } else {
                handle(std::move(line->bytes));
            }
        }
    }
    endCalls();
}

void McpServer::handle(std::string raw) {
    // Read as it came: bytes that are not UTF-8 make it no JSON, refused as
    // the app's socket refuses them. Replaced, they reached a review as
    // characters the assistant never sent.
    std::string line = std::move(raw);
    if (Unicode::trimWhitespace(line).empty()) return;

    ToolProtocol::Message message = ToolProtocol::read(line);
    switch (message.kind) {
    case ToolProtocol::Message::Kind::invalid: return write(message.error);
    case ToolProtocol::Message::Kind::response: return;
    case ToolProtocol::Message::Kind::notification:
        if (message.method == "notifications/cancelled") {
            if (auto id = message.params.find("requestId"); id != message.params.end()) cancel(*id);
        }
        return;
    case ToolProtocol::Message::Kind::request: break;
    }
    // Until the handshake only a ping is answered.
    if (message.method == "initialize") {
        // A refused handshake is no handshake.
        if (ToolProtocol::acceptsInitialize(message.params)) initialized_ = true;
    } else if (!initialized_ && message.method != "ping") {
        return write(ToolProtocol::errorReply(message.idText, ToolProtocol::invalidRequestCode,
                                              ToolProtocol::notInitializedMessage));
    }

    ToolProtocol::ToolList list = [this] { return tools(); };
    if (message.method == "tools/call") {
        auto name = message.params.find("name");
        if (name != message.params.end() && name->is_string()) {
            const std::string& tool = name->get_ref<const std::string&>();
            // The server's own tools run right here on the loop, so no other message is read or
            // answered until they return.
            if (isOwnTool(tool)) {
                ToolProtocol::SyncToolRunner runner = [this](const std::string& called,
                                                             const ToolProtocol::Arguments& arguments) {
                    return serverTools_.call(called, arguments);
                };
                return write(ToolProtocol::respond(line, version_, list, runner).value_or(""));
            }
            if (isAppTool(tool)) return forward(message, std::move(line));
            return write(ToolProtocol::errorReply(message.idText, ToolProtocol::invalidParamsCode,
                                                  unknownToolMessage(tool)));
        }
    }
    // What gets here is another method, or a tools/call without a string name; no tool may run for
    // it, so the runner only throws.
    ToolProtocol::SyncToolRunner never = [](const std::string& name, const ToolProtocol::Arguments&) -> std::string {
        throw ToolError::unknownTool(name);
    };
    write(ToolProtocol::respond(line, version_, list, never).value_or(""));
}

void McpServer::forward(const ToolProtocol::Message& message, std::string line) {
    auto refuse = [&] { write(ToolProtocol::toolReply(message.idText, ToolProtocol::ToolOutcome::failure(
                                                                           std::string(busySentence)))); };
    // A cancelled call keeps its place until its thread has been joined, so it still counts
    // towards the limit.
    if (calls_.size() >= maxCallsInFlight) return refuse();
    auto call = std::make_unique<Call>();
    call->id = message.id;
    call->idText = message.idText;
    call->cancel = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (call->cancel < 0) return refuse();
    if (auto meta = message.params.find("_meta"); meta != message.params.end() && meta->is_object()) {
        auto token = meta->find("progressToken");
        if (token != meta->end() && (token->is_string() || token->is_number_integer())) {
            call->progressToken = *token;
            // at() finds the name because handle() forwards only calls whose name is a string.
            const std::string& tool = message.params.at("name").get_ref<const std::string&>();
            const std::vector<std::string>& writes = WriteTools::names();
            call->progressMessage = std::find(writes.begin(), writes.end(), tool) != writes.end()
                                        ? reviewProgressMessage
                                        : workingProgressMessage;
            call->nextProgress = std::chrono::steady_clock::now() + progressInterval_;
        }
    }
    Call* running = call.get();
    try {
        call->thread = std::thread([this, running, line = std::move(line)]() mutable {
            AppConnection::Outcome outcome{AppConnection::Status::unreachable, {}};
            try {
                outcome = app_.forward(line, running->cancel);
            } catch (...) {
                // Out of memory for a reply: as if it never came.
            }
            // The request can be large, and its memory goes back now instead of waiting for the
            // loop to collect the call.
            std::string().swap(line);
            running->outcome = std::move(outcome);
            {
                std::lock_guard lock(doneMutex_);
                done_.push_back(running);
            }
            wakeUp(wake_);
        });
    } catch (const std::system_error&) {
        // The call is not in calls_ yet and no thread runs, so leaving here destroys it and closes
        // its cancel descriptor.
        return refuse();
    }
    // The thread may already be done by now. That is harmless, since finishCalls() runs on this
    // same thread and cannot look before the call is listed.
    calls_.push_back(std::move(call));
}

void McpServer::cancel(const nlohmann::json& requestID) {
    for (const std::unique_ptr<Call>& call : calls_) {
        // Ids are compared as JSON values, so the string "7" does not cancel the number 7. An
        // unknown id does nothing.
        if (call->cancelled || call->id != requestID) continue;
        call->cancelled = true;
        // Nothing reads this eventfd back, so it stays readable and every later wait of the call
        // sees it too.
        wakeUp(call->cancel);
    }
}

void McpServer::finishCalls() {
    // The counter is emptied before done_ is taken. The other way round, a call handed over in
    // between would lose its wake and sit unanswered until another came. wake_ is non-blocking, so
    // an empty counter does not hold up endCalls().
    std::uint64_t count = 0;
    while (::read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
    }
    std::vector<Call*> finished;
    {
        std::lock_guard lock(doneMutex_);
        finished.swap(done_);
    }
    for (Call* call : finished) {
        // The thread has already handed the call over, so the join is short; only after it may the
        // call be removed and destroyed.
        call->thread.join();
        if (!call->cancelled && !outputGone_) write(replyFor(*call));
        calls_.remove_if([call](const std::unique_ptr<Call>& each) { return each.get() == call; });
    }
}

int McpServer::sendProgress() {
    const auto now = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> next;
    for (const std::unique_ptr<Call>& call : calls_) {
        if (!call->progressToken || call->cancelled || outputGone_) continue;
        if (call->nextProgress <= now) {
            nlohmann::json params = {{"progressToken", *call->progressToken},
                                     {"progress", ++call->progressSent},
                                     {"message", std::string(call->progressMessage)}};
            write(ToolProtocol::line(
                {{"jsonrpc", "2.0"}, {"method", "notifications/progress"}, {"params", std::move(params)}}));
            // Counted from now, not from the missed time: with a 5 s interval, a message due at 10
            // s but sent at 13 s is followed at 18 s, without a burst to catch up.
            call->nextProgress = now + progressInterval_;
        }
        if (!next || call->nextProgress < *next) next = call->nextProgress;
    }
    if (!next) return -1;
    // Rounded up, since 0.4 ms cut down to 0 would make poll return at once, again and again,
    // until the time came. With no progress to send, -1 lets poll sleep until something happens.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now).count();
    return static_cast<int>(std::clamp<long long>(wait, 0, 60'000));
}

void McpServer::endCalls() {
    // What is complete goes out; what still waits is ended unanswered.
    finishCalls();
    // All calls are told to end before the first join, so their endings overlap instead of adding
    // up.
    for (const std::unique_ptr<Call>& call : calls_) {
        call->cancelled = true;
        wakeUp(call->cancel);
    }
    for (const std::unique_ptr<Call>& call : calls_) call->thread.join();
    calls_.clear();
    std::lock_guard lock(doneMutex_);
    // The threads ended above have still listed their calls, which are now destroyed; these
    // pointers must not reach finishCalls().
    done_.clear();
}

// Moves the app's reply out of the call, so it can be asked only once for each. Every other status
// but cancelled becomes a failed tool result under the request's own id.
std::string McpServer::replyFor(Call& call) const {
    auto failure = [&call](std::string_view sentence) {
        return ToolProtocol::toolReply(call.idText, ToolProtocol::ToolOutcome::failure(std::string(sentence)));
    };
    switch (call.outcome.status) {
    case AppConnection::Status::replied: return std::move(call.outcome.reply);
    case AppConnection::Status::unreachable:
        if (call.outcome.why.empty()) return failure(notRunningSentence);
        return failure(std::string(notRunningSentence) + " " + call.outcome.why);
    case AppConnection::Status::assistantsOff: return failure(assistantsOffSentence);
    case AppConnection::Status::notListening: return failure(notListeningSentence);
    case AppConnection::Status::closedBeforeAnswer: return failure(closedSentence);
    case AppConnection::Status::busy: return failure(busySentence);
    case AppConnection::Status::tooLarge: return failure(tooLargeSentence);
    case AppConnection::Status::cancelled: break;
    }
    return {};
}

// The list is made on first need and then kept; the same step fills appToolNames_ with the names
// the server does not answer itself.
const std::vector<ToolDescription>& McpServer::tools() {
    if (!tools_) {
        tools_ = makeTools_();
        for (const ToolDescription& row : *tools_) {
            if (!isOwnTool(row.name)) appToolNames_.push_back(row.name);
        }
    }
    return *tools_;
}

bool McpServer::isAppTool(const std::string& name) {
    // Called for its effect: before the first tools() call appToolNames_ is empty and every app
    // tool would look unknown.
    tools();
    return std::find(appToolNames_.begin(), appToolNames_.end(), name) != appToolNames_.end();
}

bool McpServer::isOwnTool(const std::string& name) const {
    return std::find(serverToolNames_.begin(), serverToolNames_.end(), name) != serverToolNames_.end();
}

// Blocks the loop until all bytes are out, going on after partial writes. Once outputGone_ is set
// it stays set, later writes do nothing and run() ends. Empty bytes, as from a message that needs
// no answer, write nothing.
void McpServer::write(const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size() && !outputGone_) {
        ssize_t n = ::write(output_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd out{output_, POLLOUT, 0};
            (void)poll(&out, 1, -1);
            continue;
        }
        // The reader is gone: nothing more can be answered.
        if (n <= 0) outputGone_ = true;
        else written += static_cast<std::size_t>(n);
    }
}

} // namespace vellquin
