// The review of a decoded proposal against a small library
// (FuzzContext.hpp): whatever the document asks, the review ends, and
// carrying out every bar review that writes leaves a library with nothing
// to repair. The first byte says which bookmarks the document carries
// count as ours.
#include "FuzzContext.hpp"
#include "Proposal/Proposal.hpp"
#include "Proposal/ProposalReview.hpp"

#include <cstdint>
#include <cstdlib>

using namespace vellquin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool trustsBookmarks = data[0] & 1;
    std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    Proposal proposal;
    try {
        proposal = Proposal::decode(bytes);
    } catch (const DecodingError&) {
        return 0;
    }
    const ToolContext& context = fuzzing::context();
    const LibrarySnapshot& snapshot = context.snapshot;
    const ProposalReview review =
        proposal.review(snapshot, context.reach, [trustsBookmarks](const Bookmark&) { return trustsBookmarks; });
    std::unordered_set<ID<Session>> sessions;
    for (const Session& session : snapshot.sessions) sessions.insert(session.id);
    for (const SessionReview& session : review.sessions) sessions.insert(session.session.id);
    for (const BarReview& bar : review.bars) {
        if (bar.refusal && !bar.items.empty()) abort();
        if (!bar.writes()) continue;
        const Library* existing = bar.barID ? snapshot.library(*bar.barID) : nullptr;
        Library library = existing ? *existing : Library();
        bar.apply(library);
        if (!library.validate(sessions).empty()) abort();
    }
    return 0;
}
