#pragma once
// How a page's authentication challenge is answered.

#include <cstdint>

namespace vellquin {

// The web engine's authentication schemes, with the engine's own numbers
// (WebKitAuthenticationScheme), so the kit needs no engine header. The app
// converts the engine's value case by case.
enum class AuthenticationScheme {
    defaultScheme = 1,
    httpBasic = 2,
    httpDigest = 3,
    htmlForm = 4,
    ntlm = 5,
    negotiate = 6,
    clientCertificateRequested = 7,
    serverTrustEvaluationRequested = 8,
    clientCertificatePinRequested = 9,
    unknown = 100,
};

enum class WebChallenge {
    password,    // ask the person for a name and password
    serverTrust, // judge the server's certificate
    system,      // the engine's default handling
};

// Password answers tried for one challenge before it is cancelled.
inline constexpr std::int64_t webChallengePasswordAttempts = 3;

WebChallenge webChallenge(AuthenticationScheme scheme);

} // namespace vellquin
