/*
 * Follows the parser's events with a stack of open containers and fills an AccountMentions on the
 * way. key() notes the key just read, open() derives a container's role from that key and the
 * parent's role, and a web target adds its account when it closes. While the value of "sessions"
 * is open, events go to a tree builder instead and the stack rests. A callback that returns false
 * ends the parse, and read() then gives nothing.
 */
#include "Storage/AccountMentions.hpp"

#include "Library/SessionIndex.hpp"
#include "Support/JSONReader.hpp"
#include "Support/JSONTreeBuilder.hpp"
#include "Support/UUID.hpp"

#include <memory>
#include <string>

namespace vellquin {

namespace {

// What a container stands for in a library file.
enum class Role : unsigned char { root, shortcutList, shortcut, target, other };

// One open container outside the "sessions" list; the last frame on the stack is the one whose
// members are arriving.
struct Frame {
    Role role;
    bool isObject;
    // In a target: its kind and its last "sessionID" (a repeated key keeps
    // the last, as the tree would).
    bool isURL = false;
    std::optional<ID<Session>> sessionID;
    // In a shortcut or a target: how many ids were named before its
    // "target" or "members", so that a repeated key drops what the earlier
    // one named, as the tree keeps only the last.
    std::optional<std::size_t> mark;
};

class Scanner {
public:
    explicit Scanner(AccountMentions& out) : out_(out) {}

    bool null() { return sessions_ ? sessions_->null() : scalar(); }
    bool boolean(bool value) { return sessions_ ? sessions_->boolean(value) : scalar(); }
    bool number_integer(Json::number_integer_t value) {
        return sessions_ ? sessions_->number_integer(value) : scalar();
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        return sessions_ ? sessions_->number_unsigned(value) : scalar();
    }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        return sessions_ ? sessions_->number_float(value, text) : scalar();
    }
    bool binary(Json::binary_t& value) { return sessions_ ? sessions_->binary(value) : scalar(); }

    // A repeated "kind" or "sessionID" is judged afresh, so a later string that is no UUID clears
    // the account an earlier one gave.
    bool string(Json::string_t& value) {
        if (sessions_) return sessions_->string(value);
        if (!frames_.empty() && frames_.back().role == Role::target) {
            Frame& target = frames_.back();
            if (key_ == Key::kind) target.isURL = value == "url";
            if (key_ == Key::sessionID) {
                std::optional<UUID> id = UUID::parse(value);
                target.sessionID = id ? std::optional<ID<Session>>(ID<Session>(*id)) : std::nullopt;
            }
        }
        // The value has used up its key, so a later value cannot be taken for it.
        key_ = Key::other;
        return true;
    }

    bool key(Json::string_t& name) {
        if (sessions_) return sessions_->key(name);
        key_ = Key::other;
        if (frames_.empty()) return true;
        Frame& frame = frames_.back();
        switch (frame.role) {
        case Role::root:
            if (name == "sessions") {
                key_ = Key::sessions;
                // Dropped as soon as the key comes again: a list followed by "sessions": null ends
                // as absent.
                out_.sessions.reset();
            }
            if (name == "shortcuts") {
                key_ = Key::shortcuts;
                out_.named.clear();
            }
            break;
        case Role::shortcut:
            if (name == "target") {
                key_ = Key::target;
                restart(frame);
            }
            break;
        case Role::target:
            if (name == "kind") key_ = Key::kind;
            if (name == "sessionID") key_ = Key::sessionID;
            if (name == "members") {
                key_ = Key::members;
                restart(frame);
            }
            break;
        default: break;
        }
        return true;
    }

    bool start_object(std::size_t size) { return open(true, size); }
    bool start_array(std::size_t size) { return open(false, size); }

    bool end_object() {
        if (sessions_) return closeSessions(sessions_->end_object());
        --depth_;
        // Copied, because pop_back() would leave a reference dangling.
        const Frame frame = frames_.back();
        frames_.pop_back();
        // Judged only at the end, since members come in either order: a "sessionID" before its
        // "kind" of "url" counts too.
        if (frame.role == Role::target && frame.isURL && frame.sessionID) out_.named.push_back(*frame.sessionID);
        key_ = Key::other;
        return true;
    }

    bool end_array() {
        if (sessions_) return closeSessions(sessions_->end_array());
        --depth_;
        frames_.pop_back();
        key_ = Key::other;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

private:
    enum class Key : unsigned char { other, sessions, shortcuts, target, kind, sessionID, members };

    // A value other than a string: a target's kind or account given so
    // is none.
    bool scalar() {
        forgetTargetKey();
        key_ = Key::other;
        return true;
    }

    // Called for scalars and from open(), so a number, null, array or object given as the kind or
    // account undoes an earlier string.
    void forgetTargetKey() {
        if (frames_.empty() || frames_.back().role != Role::target) return;
        if (key_ == Key::kind) frames_.back().isURL = false;
        if (key_ == Key::sessionID) frames_.back().sessionID.reset();
    }

    // With 3 ids named at the first "target", mark is 3; if that target brings the count to 5, a
    // second "target" cuts it back to 3. Ids named inside a frame lie past its mark, so the resize
    // never grows the list.
    void restart(Frame& frame) {
        if (frame.mark) {
            out_.named.resize(*frame.mark);
        } else {
            frame.mark = out_.named.size();
        }
    }

    // Counts the containers inside "sessions" too, so the cap also bounds the tree being built;
    // both end callbacks take the count down again.
    bool deeper() { return ++depth_ <= JSONReader::defaultMaxDepth; }

    bool open(bool isObject, std::size_t size) {
        if (!deeper()) return false;
        if (sessions_) {
            ++sessionsDepth_;
            return isObject ? sessions_->start_object(size) : sessions_->start_array(size);
        }
        Role role = Role::other;
        if (frames_.empty()) {
            role = isObject ? Role::root : Role::other;
        } else {
            const Role parent = frames_.back().role;
            forgetTargetKey();
            // No frame is pushed for the list, so the root is the last frame again once it closes.
            // sessionsDepth_ starts at 1 for the list itself, and the end that brings it to 0 is
            // the list's own.
            if (parent == Role::root && key_ == Key::sessions) {
                sessionsTree_ = Json();
                sessions_ = std::make_unique<JSONTreeBuilder>(sessionsTree_);
                sessionsDepth_ = 1;
                return isObject ? sessions_->start_object(size) : sessions_->start_array(size);
            }
            // Only an array makes a list and only an object in it a shortcut. Any other shape
            // becomes "other", as does everything below it, so a "sessionID" there is not counted.
            if (!isObject && ((parent == Role::root && key_ == Key::shortcuts) ||
                              (parent == Role::target && key_ == Key::members))) {
                role = Role::shortcutList;
            } else if (isObject && parent == Role::shortcutList) {
                role = Role::shortcut;
            } else if (isObject && parent == Role::shortcut && key_ == Key::target) {
                role = Role::target;
            }
        }
        frames_.push_back(Frame{role, isObject, false, std::nullopt, std::nullopt});
        key_ = Key::other;
        return true;
    }

    // The caller has already passed the end event to the builder, which finishSessions() destroys.
    // For [{}] the depth goes 1, 2, 1, 0, and only the last step finishes.
    bool closeSessions(bool going) {
        --depth_;
        if (--sessionsDepth_ == 0) finishSessions();
        return going;
    }

    // The list is read as the older reader reads the whole file's "sessions".
    void finishSessions() {
        // With the builder gone, the events that follow reach the frames again.
        sessions_.reset();
        key_ = Key::other;
        // A list that does not read leaves sessions absent without stopping the scan, so the web
        // targets are still collected.
        try {
            Json document = Json::object();
            document["sessions"] = std::move(sessionsTree_);
            out_.sessions = JSONReader(document).as<SessionIndex::Legacy>().sessions;
        } catch (const std::exception&) {
            out_.sessions.reset();
        }
    }

    AccountMentions& out_;
    std::vector<Frame> frames_;
    // The awaited value's key where it matters to the current frame, otherwise "other".
    Key key_ = Key::other;
    int depth_ = 0;
    // Set exactly while the "sessions" value is open; the callbacks choose their path by it.
    std::unique_ptr<JSONTreeBuilder> sessions_;
    Json sessionsTree_;
    int sessionsDepth_ = 0;
};

} // namespace

std::optional<AccountMentions> AccountMentions::read(std::string_view bytes) {
    AccountMentions out;
    Scanner scanner(out);
    // Ids gathered before a failure are dropped with out, so a caller never gets a partial list.
    if (!Json::sax_parse(bytes.begin(), bytes.end(), &scanner)) return std::nullopt;
    return out;
}

} // namespace vellquin
