#pragma once
// Sending links or files to the app from elsewhere (the other platform's
// Services entry). Linux form: `vellquin URL-or-FILE…` on the command line,
// also from a second launch that forwards its arguments to the running app,
// and "Open With Vellquin" in a file manager. The addresses take the drop
// road through `accept` (the opening module's acceptDrop): proposal
// documents open for review, the rest wait in the drop panel.
//
// What cannot be taken is told in one sentence, which the command line
// prints on the caller's standard error (exit status 1): nothing at all
// arrived, or nothing of what arrived could be read. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class ServicesProvider {
public:
    static constexpr const char* nothingSent = "Nothing Vellquin can open was sent.";
    static constexpr const char* couldNotRead = "Vellquin could not read what was sent.";

    using Accept = std::function<bool(const std::vector<std::string>& urls)>;

    explicit ServicesProvider(Accept accept) : accept_(std::move(accept)) {}

    // Brings the app to the front before the URLs are handed on; optional.
    std::function<void()> activate;

    // Hands the URLs (in the order sent) to `accept`; the sentence for the
    // sender when nothing was sent or nothing could be taken, else nothing.
    std::optional<std::string> addToVellquin(const std::vector<std::string>& urls) const;

private:
    Accept accept_;
};

} // namespace vellquin
