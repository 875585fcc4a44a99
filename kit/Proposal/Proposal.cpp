/*
 * Turns a proposal into document bytes and back, and flattens its shortcuts into one list. Reading
 * goes from raw bytes through the size and nesting checks to a parsed tree, then an optional check
 * of the top-level keys, and only then into fields. Writing builds a tree from the fields and
 * pretty-prints it. Lists that are left out when empty read back as empty, so both directions
 * agree on them.
 */
#include "Proposal/Proposal.hpp"

#include "Library/TextBounds.hpp"

#include "Support/JSONWriter.hpp"

#include <algorithm>
#include <iterator>

namespace vellquin {

namespace {

template <class T>
std::vector<T> listIfPresent(const JSONReader& reader, std::string_view key) {
    // A missing key and an empty array both come out as an empty vector, so callers cannot tell
    // them apart.
    return reader.getIfPresent<std::vector<T>>(key).value_or(std::vector<T>{});
}

template <class T>
void writeIfNotEmpty(Json& out, const char* key, const std::vector<T>& values) {
    if (!values.empty()) out[key] = vellquin::toJSON(values);
}

} // namespace

std::string Proposal::encoded() const {
    return JSONWriter::pretty(toJSON());
}

Proposal Proposal::decode(std::string_view bytes, bool onlyKnownKeys) {
    // The cheapest test comes first, so an oversized document is not even scanned for nesting.
    // Exactly 33,554,432 bytes still passes; one more is refused, and the message says 32 MB.
    if (bytes.size() > maxDocumentSize) {
        throw DecodingError::dataCorrupted({}, "The document is larger than " +
                                                   std::to_string(maxDocumentSize / (1024 * 1024)) +
                                                   " MB, too large to be a proposal.");
    }
    if (JSONReader::nestsDeeperThan(bytes, maxNestingDepth)) {
        throw DecodingError::dataCorrupted({}, "The document nests more than " + std::to_string(maxNestingDepth) +
                                                   " levels deep, too deep to be a proposal.");
    }
    Json document = JSONReader::parse(bytes, maxNestingDepth);
    // Only the top level is checked, so unknown keys inside a bar or a session still pass. A
    // document that is not an object skips this check and goes straight to the reader below.
    if (onlyKnownKeys && document.is_object()) {
        static const char* const known[] = {"formatVersion", "source",         "title", "sessions",
                                            "bars",          "removeBars",     "renameBars",
                                            "removeSessions", "moves"};
        for (const auto& [key, value] : document.items()) {
            if (std::find(std::begin(known), std::end(known), key) != std::end(known)) continue;
            // Named as sent, up to a few dozen bytes, never cut inside a character.
            std::string named = key;
            if (named.size() > 64) {
                // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to
                // a byte that starts one. If a three-byte character fills bytes 63 to 65, end goes
                // from 64 to 63 and the whole character is dropped.
                std::size_t end = 64;
                while (end > 0 && (static_cast<unsigned char>(named[end]) & 0xC0) == 0x80) --end;
                named.resize(end);
                named += "\u2026";
            }
            throw DecodingError::dataCorrupted(
                {}, "\u201C" + named +
                        "\u201D is not part of a proposal; it takes title, sessions, bars, removeBars, renameBars, "
                        "removeSessions and moves.");
        }
    }
    return JSONReader(document).as<Proposal>();
}

std::vector<ProposedShortcut> Proposal::allShortcuts() const {
    std::vector<ProposedShortcut> out;
    for (const ProposedBar& bar : bars) {
        for (const ProposedShortcut& entry : bar.shortcuts) {
            auto flat = ProposedShortcut::flatten(entry);
            // The flattened list is a temporary of this loop, so its entries are moved out rather
            // than copied.
            out.insert(out.end(), std::make_move_iterator(flat.begin()), std::make_move_iterator(flat.end()));
        }
    }
    return out;
}

Proposal Proposal::fromJSON(const JSONReader& reader) {
    Proposal p;
    // A newer document is refused whatever else it holds, before anything
    // else is read.
    p.formatVersion = reader.getIfPresent<std::int64_t>("formatVersion").value_or(1);
    // A document without a version counts as format 1 and passes; format 2 is refused here.
    if (p.formatVersion > currentFormatVersion) {
        reader.failAt("formatVersion", "written by a newer Vellquin (format " + std::to_string(p.formatVersion) +
                                           ", this build reads up to " + std::to_string(currentFormatVersion) + ")");
    }
    TextBounds::checkMember(reader, "source", TextBounds::name);
    TextBounds::checkMember(reader, "title", TextBounds::name);
    // An account is read as the library reads its own, unbounded: the
    // bound is the document's.
    TextBounds::checkEach(reader, "sessions", "name", TextBounds::name);
    p.source = reader.getIfPresent<std::string>("source");
    p.title = reader.getIfPresent<std::string>("title");
    p.sessions = listIfPresent<Session>(reader, "sessions");
    p.bars = listIfPresent<ProposedBar>(reader, "bars");
    p.removeBars = listIfPresent<ID<Bar>>(reader, "removeBars");
    p.renameBars = listIfPresent<BarRename>(reader, "renameBars");
    p.removeSessions = listIfPresent<ID<Session>>(reader, "removeSessions");
    p.moves = listIfPresent<ShortcutMove>(reader, "moves");
    return p;
}

Json Proposal::toJSON() const {
    // Sessions and bars are written even when empty. The namespace qualifier is needed because
    // plain toJSON in here would find this member, which takes no arguments.
    Json out{{"formatVersion", formatVersion},
             {"sessions", vellquin::toJSON(sessions)},
             {"bars", vellquin::toJSON(bars)}};
    if (source) out["source"] = *source;
    if (title) out["title"] = *title;
    writeIfNotEmpty(out, "removeBars", removeBars);
    writeIfNotEmpty(out, "renameBars", renameBars);
    writeIfNotEmpty(out, "removeSessions", removeSessions);
    writeIfNotEmpty(out, "moves", moves);
    return out;
}

} // namespace vellquin
