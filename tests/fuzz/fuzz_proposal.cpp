// A proposal document over arbitrary bytes: it either fails with a
// DecodingError, or reads to a proposal that is written and reads back to
// an equal value.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Proposal proposal;
    try {
        proposal = Proposal::decode(bytes);
    } catch (const DecodingError&) {
        return 0;
    }
    // Written without an EncodingError, whatever was read.
    Proposal back = Proposal::decode(proposal.encoded());
    for (ProposedBar& bar : proposal.bars) forgetPrivateAddresses(bar.shortcuts);
    if (!(back == proposal)) abort();
    return 0;
}
