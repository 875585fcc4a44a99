// A proposal document over arbitrary bytes: it either fails with a
// DecodingError, or reads to a proposal that is written and reads back to
// an equal value. Read taking only known keys, it fails or reads the same
// (an entry sent without an id gets a fresh one on every read, so ids are
// set alike before the two are compared).
#include "Proposal/Proposal.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

namespace {

// A private page keeps no last address once written.
void forgetPrivateAddresses(std::vector<ProposedShortcut>& shortcuts) {
    for (ProposedShortcut& shortcut : shortcuts) {
        if (URLTarget* web = shortcut.target.urlTarget(); web && web->isPrivate) web->lastVisitedURL.reset();
        if (auto* members = shortcut.target.groupMembers()) forgetPrivateAddresses(*members);
    }
}

// Gives the entries of `to` the ids of the same entries of `from`; false
// when the two differ in shape.
bool takeIDs(const std::vector<ProposedShortcut>& from, std::vector<ProposedShortcut>& to) {
    if (from.size() != to.size()) return false;
    for (std::size_t i = 0; i < from.size(); ++i) {
        to[i].id = from[i].id;
        if (from[i].target.kind() != to[i].target.kind()) return false;
        if (auto* members = to[i].target.groupMembers(); members && !takeIDs(from[i].target.members(), *members)) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Proposal proposal;
    try {
        proposal = Proposal::decode(bytes);
    } catch (const DecodingError&) {
        return 0;
    }
    try {
        Proposal strict = Proposal::decode(bytes, true);
        if (strict.bars.size() != proposal.bars.size()) abort();
        for (std::size_t i = 0; i < strict.bars.size(); ++i) {
            if (!takeIDs(proposal.bars[i].shortcuts, strict.bars[i].shortcuts)) abort();
        }
        if (!(strict == proposal)) abort();
    } catch (const DecodingError&) {
    }
    // Written without an EncodingError, whatever was read.
    Proposal back = Proposal::decode(proposal.encoded());
    for (ProposedBar& bar : proposal.bars) forgetPrivateAddresses(bar.shortcuts);
    if (!(back == proposal)) abort();
    return 0;
}
