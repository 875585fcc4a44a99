// A library file read straight from the parser's events into the model, with
// no document tree in between. This reader takes only what the tree reader
// would take: at anything else (not JSON, a missing or repeated key, a value
// of another type, an unknown kind, an address that is no URL, a newer
// schema) it gives up and the text is read again through the tree, so the
// value and every failure stay the tree reader's. Members met rarely (icons,
// app and file targets, the web options) are gathered as small documents and
// read by their own fromJSON.
#include "Library/Library.hpp"

#include "Support/JSONTreeBuilder.hpp"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vellquin {

namespace {

// Whether the parser's text is the name, told by length first and then byte
// by byte: a call to memcmp per key costs more than the few bytes, and much
// more where the lexer's buffer lies close to the end of a page.
bool isDecodedName(const std::string& text, std::string_view name) {
    if (text.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (text[i] != name[i]) return false;
    }
    return true;
}

// fromRawValue, compared as above.
std::optional<Target::Kind> decodedKind(const std::string& text) {
    for (const auto& [kind, raw] : RawValueCases<Target::Kind>::cases) {
        if (isDecodedName(text, raw)) return kind;
    }
    return std::nullopt;
}

class LibraryEventDecoder {
public:
    explicit LibraryEventDecoder(int maxDepth) : maxDepth_(maxDepth) {}

    std::optional<Library>& result() { return result_; }

    bool null() {
        if (capture_) return capture_->null();
        Frame* frame = current();
        if (!frame) return false;
        switch (take(*frame)) {
        case Slot::other: return keep(*frame, Json(nullptr));
        case Slot::shortcutInMenuBar: return true;
        default: return false;
        }
    }

    bool boolean(bool value) {
        if (capture_) return capture_->boolean(value);
        Frame* frame = current();
        if (!frame) return false;
        switch (take(*frame)) {
        case Slot::other: return keep(*frame, Json(value));
        case Slot::shortcutInMenuBar: frame->inMenuBar = value; return true;
        default: return false;
        }
    }

    bool number_integer(Json::number_integer_t value) {
        if (capture_) return capture_->number_integer(value);
        return number(Json(value));
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        if (capture_) return capture_->number_unsigned(value);
        return number(Json(value));
    }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        if (capture_) return capture_->number_float(value, text);
        return number(Json(value));
    }

    bool string(Json::string_t& value) {
        if (capture_) return capture_->string(value);
        Frame* frame = current();
        if (!frame) return false;
        switch (take(*frame)) {
        // Copied, not moved: the lexer keeps its buffer for the next string.
        case Slot::other: return keep(*frame, Json(value));
        case Slot::shortcutID:
            frame->id = UUID::parse(value);
            return frame->id.has_value();
        case Slot::shortcutName: frame->name = value; return true;
        case Slot::targetKind:
            frame->targetKind = decodedKind(value);
            return frame->targetKind.has_value();
        case Slot::targetURL:
            frame->url = URL::parse(value);
            return frame->url.has_value();
        default: return false;
        }
    }

    bool binary(Json::binary_t&) { return false; }

    bool start_object(std::size_t size) {
        if (++depth_ > maxDepth_) return false;
        if (capture_) {
            ++captureDepth_;
            return capture_->start_object(size);
        }
        Frame* frame = current();
        if (!frame) {
            if (started_) return false;
            started_ = true;
            push(Frame::Kind::library);
            return true;
        }
        switch (take(*frame)) {
        case Slot::element: push(Frame::Kind::shortcut); return true;
        case Slot::shortcutTarget: push(Frame::Kind::target); return true;
        case Slot::other: return startCapture(*frame, [&](auto& builder) { return builder.start_object(size); });
        default: return false;
        }
    }

    bool start_array(std::size_t size) {
        if (++depth_ > maxDepth_) return false;
        if (capture_) {
            ++captureDepth_;
            return capture_->start_array(size);
        }
        Frame* frame = current();
        if (!frame) return false;
        switch (take(*frame)) {
        case Slot::libraryShortcuts:
        case Slot::targetMembers: push(Frame::Kind::list); return true;
        case Slot::other: return startCapture(*frame, [&](auto& builder) { return builder.start_array(size); });
        default: return false;
        }
    }

    bool key(Json::string_t& name) {
        if (capture_) return capture_->key(name);
        Frame& frame = frames_[count_ - 1];
        switch (frame.kind) {
        case Frame::Kind::library:
            if (isDecodedName(name, "shortcuts")) return expect(frame, Slot::libraryShortcuts, 1);
            break;
        case Frame::Kind::shortcut:
            if (isDecodedName(name, "id")) return expect(frame, Slot::shortcutID, 1);
            if (isDecodedName(name, "name")) return expect(frame, Slot::shortcutName, 2);
            if (isDecodedName(name, "target")) return expect(frame, Slot::shortcutTarget, 4);
            if (isDecodedName(name, "isInMenuBar")) return expect(frame, Slot::shortcutInMenuBar, 8);
            break;
        case Frame::Kind::target:
            if (isDecodedName(name, "kind")) return expect(frame, Slot::targetKind, 1);
            if (isDecodedName(name, "url")) return expect(frame, Slot::targetURL, 2);
            if (isDecodedName(name, "members")) return expect(frame, Slot::targetMembers, 4);
            break;
        case Frame::Kind::list: return false;
        }
        frame.slot = Slot::other;
        frame.otherKey = name;
        return true;
    }

    bool end_object() {
        --depth_;
        if (capture_) return endCapture(capture_->end_object());
        Frame& frame = frames_[count_ - 1];
        switch (frame.kind) {
        case Frame::Kind::library: return finishLibrary(frame);
        case Frame::Kind::shortcut: return finishShortcut(frame);
        case Frame::Kind::target: return finishTarget(frame);
        case Frame::Kind::list: return false;
        }
        return false;
    }

    bool end_array() {
        --depth_;
        if (capture_) return endCapture(capture_->end_array());
        Frame& list = frames_[count_ - 1];
        if (list.kind != Frame::Kind::list) return false;
        // Handed on at its exact size, as the tree reader makes it: a bar
        // stays decoded, and a shortcut is large.
        std::vector<Shortcut> exact;
        exact.reserve(list.list.size());
        for (Shortcut& shortcut : list.list) exact.push_back(std::move(shortcut));
        list.list.clear();
        --count_;
        Frame& owner = frames_[count_ - 1];
        if (owner.kind == Frame::Kind::library) {
            owner.shortcuts = std::move(exact);
        } else {
            owner.members = std::move(exact);
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const Json::exception&) { return false; }

private:
    // What the next value fills.
    enum class Slot {
        none,
        element,
        libraryShortcuts,
        shortcutID,
        shortcutName,
        shortcutTarget,
        shortcutInMenuBar,
        targetKind,
        targetURL,
        targetMembers,
        // A member read later from the frame's small document.
        other,
    };

    // One open object or array; frames are kept and reused, so their
    // buffers serve the next object at the same depth.
    struct Frame {
        enum class Kind { library, list, shortcut, target };
        Kind kind = Kind::library;
        Slot slot = Slot::none;
        unsigned seen = 0;
        std::string otherKey;
        // The members read later, as an object; null while there are none.
        Json others;
        // list: gathered where no element moves while it grows, since
        // the parser does not tell an array's length.
        std::deque<Shortcut> list;
        // library
        std::optional<std::vector<Shortcut>> shortcuts;
        // shortcut
        std::optional<UUID> id;
        std::optional<std::string> name;
        std::optional<Target> target;
        bool inMenuBar = true;
        // target
        std::optional<Target::Kind> targetKind;
        std::optional<URL> url;
        std::optional<std::vector<Shortcut>> members;
    };

    Frame* current() { return count_ == 0 ? nullptr : &frames_[count_ - 1]; }

    // The gathered members but the named ones, as the tree reader keeps
    // them: null when none is left.
    static Json without(Json others, std::initializer_list<std::string_view> read) {
        if (!others.is_object()) return nullptr;
        for (std::string_view key : read) others.erase(std::string(key));
        if (others.empty()) return nullptr;
        return others;
    }

    static Slot take(Frame& frame) {
        if (frame.kind == Frame::Kind::list) return Slot::element;
        return std::exchange(frame.slot, Slot::none);
    }

    // A key the tree would read once; a repeat is left to the tree.
    static bool expect(Frame& frame, Slot slot, unsigned bit) {
        if (frame.seen & bit) return false;
        frame.seen |= bit;
        frame.slot = slot;
        return true;
    }

    static bool keep(Frame& frame, Json value) {
        frame.others[frame.otherKey] = std::move(value);
        return true;
    }

    bool number(Json value) {
        Frame* frame = current();
        if (!frame || take(*frame) != Slot::other) return false;
        return keep(*frame, std::move(value));
    }

    template <class Start>
    bool startCapture(Frame& frame, Start&& start) {
        capture_.emplace(frame.others[frame.otherKey]);
        captureDepth_ = 1;
        return start(*capture_);
    }

    bool endCapture(bool ok) {
        if (--captureDepth_ == 0) capture_.reset();
        return ok;
    }

    void push(Frame::Kind kind) {
        if (count_ == frames_.size()) frames_.emplace_back();
        Frame& frame = frames_[count_++];
        frame.kind = kind;
        frame.slot = Slot::none;
        frame.seen = 0;
        frame.others = nullptr;
        switch (kind) {
        case Frame::Kind::library: frame.shortcuts.reset(); break;
        case Frame::Kind::list: frame.list.clear(); break;
        case Frame::Kind::shortcut:
            frame.id.reset();
            frame.name.reset();
            frame.target.reset();
            frame.inMenuBar = true;
            break;
        case Frame::Kind::target:
            frame.targetKind.reset();
            frame.url.reset();
            frame.members.reset();
            break;
        }
    }

    bool finishLibrary(Frame& frame) {
        std::int64_t schemaVersion = 1;
        if (!frame.others.is_null()) {
            schemaVersion = JSONReader(frame.others).getIfPresent<std::int64_t>("schemaVersion").value_or(1);
        }
        if (schemaVersion > Library::currentSchemaVersion) return false;
        --count_;
        result_.emplace(schemaVersion, std::move(frame.shortcuts).value_or(std::vector<Shortcut>{}));
        result_->unknownKeys = without(std::move(frame.others), {"schemaVersion", "sessions"});
        return true;
    }

    bool finishShortcut(Frame& frame) {
        if (!frame.id || !frame.name || !frame.target) return false;
        std::optional<IconOverride> icon;
        std::optional<IconTint> tint;
        std::optional<double> opacity;
        Json unknown;
        if (!frame.others.is_null()) {
            const JSONReader others(frame.others);
            icon = others.getLenient<IconOverride>("icon");
            tint = others.getLenient<IconTint>("iconTint");
            opacity = others.getLenient<double>("iconOpacity");
            unknown = without(std::move(frame.others), {"icon", "iconTint", "iconOpacity"});
        }
        --count_;
        Shortcut& shortcut = frames_[count_ - 1].list.emplace_back(ID<Shortcut>(*frame.id), std::move(*frame.name),
                                                                   std::move(*frame.target), std::move(icon),
                                                                   std::move(tint), opacity, frame.inMenuBar);
        shortcut.unknownKeys = std::move(unknown);
        return true;
    }

    // The target goes straight into its shortcut's frame: a web target is
    // large, and every move of it counts in a file of thousands.
    bool finishTarget(Frame& frame) {
        if (!frame.targetKind) return false;
        // A key another kind reads is this kind's unknown key, kept as
        // written: left to the tree, which keeps it so.
        if (frame.url && (*frame.targetKind == Target::Kind::group || *frame.targetKind == Target::Kind::divider)) {
            return false;
        }
        if (frame.members && *frame.targetKind != Target::Kind::group) return false;
        std::optional<Target>& target = frames_[count_ - 2].target;
        switch (*frame.targetKind) {
        case Target::Kind::divider:
            target.emplace(Target::divider());
            target->keepUnknownKeys(std::move(frame.others));
            break;
        case Target::Kind::group:
            if (!frame.members) return false;
            target.emplace(Target::group(GroupTarget(std::move(*frame.members))));
            target->keepUnknownKeys(std::move(frame.others));
            break;
        case Target::Kind::url:
            if (frame.others.is_null()) {
                if (!frame.url) return false;
                URLTarget web;
                web.url = std::move(*frame.url);
                target.emplace(Target::url(std::move(web)));
                break;
            }
            [[fallthrough]];
        case Target::Kind::app:
        case Target::Kind::file:
        case Target::Kind::folder: {
            // The whole object but its members, read as the tree reads it.
            Json object = std::move(frame.others);
            if (!object.is_object()) object = Json::object();
            object["kind"] = std::string(rawValue(*frame.targetKind));
            if (frame.url) object["url"] = frame.url->text();
            target.emplace(Target::fromJSON(JSONReader(object)));
            break;
        }
        }
        --count_;
        return true;
    }

    int maxDepth_;
    int depth_ = 0;
    bool started_ = false;
    std::vector<Frame> frames_;
    std::size_t count_ = 0;
    // The builder of a member read later, while its value is an open object
    // or array.
    std::optional<JSONTreeBuilder> capture_;
    int captureDepth_ = 0;
    std::optional<Library> result_;
};

} // namespace

std::optional<Library> Library::fromEvents(std::string_view bytes) {
    try {
        LibraryEventDecoder decoder(JSONReader::defaultMaxDepth);
        if (Json::sax_parse(bytes.begin(), bytes.end(), &decoder)) return std::move(decoder.result());
    } catch (const std::exception&) {
        // Left to the tree reader, which fails in its own words.
    }
    return std::nullopt;
}

Library Library::fromBytes(std::string_view bytes) {
    if (std::optional<Library> library = fromEvents(bytes)) return std::move(*library);
    Json document = JSONReader::parse(bytes);
    return JSONReader(document).as<Library>();
}

} // namespace vellquin
