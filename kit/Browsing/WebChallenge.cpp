/*
 * Sorts the engine's authentication schemes into three ways of answering, by a stateless switch.
 */
#include "Browsing/WebChallenge.hpp"

namespace vellquin {

WebChallenge webChallenge(AuthenticationScheme scheme) {
    switch (scheme) {
    case AuthenticationScheme::defaultScheme:
    case AuthenticationScheme::httpBasic:
    case AuthenticationScheme::httpDigest:
    case AuthenticationScheme::htmlForm:
    case AuthenticationScheme::ntlm: return WebChallenge::password;
    case AuthenticationScheme::serverTrustEvaluationRequested: return WebChallenge::serverTrust;
    case AuthenticationScheme::negotiate:
    case AuthenticationScheme::clientCertificateRequested:
    case AuthenticationScheme::clientCertificatePinRequested:
    case AuthenticationScheme::unknown: return WebChallenge::system;
    }
    // Reached only by a number that is no enumerator, such as 50 cast to the type; it is handled
    // like unknown.
    return WebChallenge::system;
}

} // namespace vellquin
