/*
 * Remembers what was settled for a site: accepted certificates, sign-in credentials and answers
 * about media. Each entry is filed under the account's key together with the host or sign-in
 * place, so a lookup has to name the same account and place as the call that stored it.
 */
#include "Features/Browser/SiteTrust.hpp"

namespace vellquin {

std::string SiteTrust::accountKey(const Account& account) { return account ? account->uuid.text() : std::string(); }

// The result is the certificate's whole DER encoding, not a digest, so two certificates match only
// when they are identical byte for byte. It is empty when there is no certificate or no encoding.
std::string SiteTrust::fingerprint(GTlsCertificate* certificate) {
    if (!certificate) return {};
    g_autoptr(GByteArray) der = nullptr;
    g_object_get(certificate, "certificate", &der, nullptr);
    if (!der) return {};
    return std::string(reinterpret_cast<const char*>(der->data), der->len);
}

void SiteTrust::trust(const Account& account, GTlsCertificate* certificate, const std::string& host) {
    std::string bytes = fingerprint(certificate);
    // Certificates without an encoding all give the same empty result, so storing one would make
    // it match the others; isTrusted() refuses them as well.
    if (bytes.empty()) return;
    certificates_.emplace(accountKey(account), host, std::move(bytes));
}

bool SiteTrust::isTrusted(const Account& account, GTlsCertificate* certificate, const std::string& host) const {
    std::string bytes = fingerprint(certificate);
    return !bytes.empty() && certificates_.contains({accountKey(account), host, bytes});
}

void SiteTrust::remember(const Account& account, const SignIn& place, const WebKitCredential* credential) {
    if (!credential) return;
    // Stores a copy of its own, replacing an earlier one for the same place; the caller's
    // credential stays the caller's.
    credentials_[{accountKey(account), place}].reset(webkit_credential_copy(const_cast<WebKitCredential*>(credential)));
}

// The pointer is borrowed: remember() or forget() for the same account and place ends its life, so
// copy it to keep it longer.
const WebKitCredential* SiteTrust::credential(const Account& account, const SignIn& place) const {
    auto found = credentials_.find({accountKey(account), place});
    return found == credentials_.end() ? nullptr : found->second.get();
}

void SiteTrust::forget(const Account& account, const SignIn& place) { credentials_.erase({accountKey(account), place}); }

void SiteTrust::rememberMedia(const Account& account, const std::string& host, MediaPermission asked, bool answer) {
    auto& answers = media_[{accountKey(account), host}];
    // A request for several permissions is stored part by part, so a later request for one of them
    // finds its answer.
    for (MediaPermission part : parts(asked)) answers[part] = answer;
}

std::optional<bool> SiteTrust::mediaAnswer(const Account& account, const std::string& host,
                                           MediaPermission asked) const {
    auto found = media_.find({accountKey(account), host});
    return settled(asked, found == media_.end() ? std::map<MediaPermission, bool>{} : found->second);
}

} // namespace vellquin
