#pragma once
// What the person told the browser about sites, for as long as the app
// runs; nothing is written to disk. Every answer belongs to one browsing
// account (none stands for the default account):
//
// - a sign-in is kept for the exact scheme, host, port and realm it was
//   typed for, so an https sign-in never goes to http or to another port;
// - an accepted certificate counts for that certificate on that host only,
//   never for the host with any other certificate;
// - camera and microphone answers are kept per host, per single permission.
//
// Private pages neither read nor add anything here: what they are told
// lives in their own ephemeral session and ends with it. Passwords are held
// only inside the engine's credential object, never as text of ours, and
// never logged. Main thread only.

#include "Library/ID.hpp"
#include "Browsing/MediaPermission.hpp"
#include "Library/Session.hpp"

#include <webkit/webkit.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>

namespace vellquin {

class SiteTrust {
public:
    using Account = std::optional<ID<Session>>;

    // Where a sign-in was typed.
    struct SignIn {
        std::string scheme;
        std::string host;
        unsigned port = 0;
        std::string realm;
        friend bool operator==(const SignIn&, const SignIn&) = default;
        friend auto operator<=>(const SignIn&, const SignIn&) = default;
    };

    SiteTrust() = default;
    SiteTrust(const SiteTrust&) = delete;
    SiteTrust& operator=(const SiteTrust&) = delete;

    void trust(const Account& account, GTlsCertificate* certificate, const std::string& host);
    bool isTrusted(const Account& account, GTlsCertificate* certificate, const std::string& host) const;

    // Keeps a copy of the credential, replacing any.
    void remember(const Account& account, const SignIn& place, const WebKitCredential* credential);
    // The kept credential (owned here), or nullptr.
    const WebKitCredential* credential(const Account& account, const SignIn& place) const;
    void forget(const Account& account, const SignIn& place);

    // Stores the answer for each single permission of `asked`, keeping the
    // host's answers for the others.
    void rememberMedia(const Account& account, const std::string& host, MediaPermission asked, bool answer);
    // True when every part of `asked` was allowed, false when any was
    // denied, none while a part has no answer.
    std::optional<bool> mediaAnswer(const Account& account, const std::string& host, MediaPermission asked) const;

    // The certificate's DER bytes; empty when it has none.
    static std::string fingerprint(GTlsCertificate* certificate);

private:
    struct CredentialFree {
        void operator()(WebKitCredential* credential) const { webkit_credential_free(credential); }
    };
    static std::string accountKey(const Account& account);

    std::set<std::tuple<std::string, std::string, std::string>> certificates_;
    std::map<std::pair<std::string, SignIn>, std::unique_ptr<WebKitCredential, CredentialFree>> credentials_;
    std::map<std::pair<std::string, std::string>, std::map<MediaPermission, bool>> media_;
};

} // namespace vellquin
