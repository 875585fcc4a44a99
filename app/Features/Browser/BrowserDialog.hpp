#pragma once
// One question a page asks (a script's alert, confirm or prompt, a sign-in,
// an untrusted certificate, camera or microphone use), held in the page's
// `dialog` and answered by the chrome inside the page's own panel or window.
// The answer reaches `finish` at most once, whichever of accept() and
// cancel() comes first. Its texts are plain text, never markup. Main thread
// only.

#include "Support/UUID.hpp"

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace vellquin {

class BrowserDialog {
public:
    struct Prompt {
        // The text put in the field first (empty when the script gave none).
        std::string defaultText;
        friend bool operator==(const Prompt&, const Prompt&) = default;
    };
    struct Alert {
        friend bool operator==(const Alert&, const Alert&) = default;
    };
    // The app's own word about the page (nothing could open an address):
    // no page waits on it, so Escape puts it away as Return does.
    struct Notice {
        friend bool operator==(const Notice&, const Notice&) = default;
    };
    struct Confirm {
        friend bool operator==(const Confirm&, const Confirm&) = default;
    };
    struct Credentials {
        friend bool operator==(const Credentials&, const Credentials&) = default;
    };
    struct Certificate {
        friend bool operator==(const Certificate&, const Certificate&) = default;
    };
    struct Permission {
        friend bool operator==(const Permission&, const Permission&) = default;
    };
    using Kind = std::variant<Prompt, Alert, Notice, Confirm, Credentials, Certificate, Permission>;

    // accepted, then the first and second texts (for a sign-in: the user
    // name and the password; for a prompt: the typed text).
    using Finish = std::function<void(bool, std::optional<std::string>, std::optional<std::string>)>;

    BrowserDialog(Kind kind, std::string message, std::optional<std::string> detail, Finish finish);
    BrowserDialog(const BrowserDialog&) = delete;
    BrowserDialog& operator=(const BrowserDialog&) = delete;

    const UUID& id() const { return id_; }
    const Kind& kind() const { return kind_; }
    const std::string& message() const { return message_; }
    const std::optional<std::string>& detail() const { return detail_; }
    // Whether an answer can still reach the asker.
    bool isPending() const { return static_cast<bool>(finish_); }

    void accept(std::optional<std::string> text = std::nullopt, std::optional<std::string> secondary = std::nullopt);
    void cancel();

private:
    UUID id_;
    Kind kind_;
    std::string message_;
    std::optional<std::string> detail_;
    Finish finish_;
};

} // namespace vellquin
