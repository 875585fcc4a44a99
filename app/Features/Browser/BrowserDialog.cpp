#include "Features/Browser/BrowserDialog.hpp"

#include <utility>

namespace vellquin {

BrowserDialog::BrowserDialog(Kind kind, std::string message, std::optional<std::string> detail, Finish finish)
    : id_(UUID::random()),
      kind_(std::move(kind)),
      message_(std::move(message)),
      detail_(std::move(detail)),
      finish_(std::move(finish)) {}

void BrowserDialog::accept(std::optional<std::string> text, std::optional<std::string> secondary) {
    // Taken out first, so an answer given from inside the callback finds none.
    Finish finish = std::exchange(finish_, nullptr);
    if (finish) finish(true, std::move(text), std::move(secondary));
}

void BrowserDialog::cancel() {
    Finish finish = std::exchange(finish_, nullptr);
    if (finish) finish(false, std::nullopt, std::nullopt);
}

} // namespace vellquin
