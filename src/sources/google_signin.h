// Google sign-in (authorization code with PKCE, answered on a one-shot
// loopback port), the client credentials of google.ini, the authorised
// service call with its token refresh, and the revocation of a refresh token.
#pragma once
#include <cstdint>
#include <string>

#include "base/json.h"
#include "sources/google_services.h"

// --- Values the sign-in is built from (no system calls) ---

// The PKCE challenge of a verifier: BASE64URL(SHA-256(verifier)); empty when
// the hash provider cannot be used.
std::string PkceChallenge(const std::string& verifier);
// The space-separated scope list of a Gmail or a Calendar and Tasks sign-in.
std::string GoogleScopes(bool gmail);
// The browser's address for the sign-in.
std::wstring BuildAuthorizationUrl(const std::wstring& endpoint, const std::string& clientId,
                                   const std::string& redirectUri, const std::string& scopes,
                                   const std::string& challenge, const std::string& state);
// The address as the log may show it: the one-time state and the challenge
// replaced by "***".
std::wstring MaskSignInUrl(const std::wstring& url);
// What the browser's request brought: code and error, both empty unless the
// request's state equals the one sent.
struct CallbackResult {
  std::string code;
  std::string error;
};
CallbackResult ParseCallback(const std::string& request, const std::string& state);
// Whether what a connection sent so far holds a whole request line.
bool HasRequestLine(const std::string& received);
// The whole HTTP answer shown in the browser.
std::string CallbackAnswer(bool gotCode);
// The tick after which a fresh access token is renewed: tick + expires_in
// (3600 when missing) seconds, less one minute.
uint64_t AccessExpiry(uint64_t tick, const JsonValue& answer);
// Whether a granted scope text lacks part of the Calendar permission.
bool CalendarScopeIncomplete(const std::string& scope);
// The bytes EnsureGoogleIni writes.
std::string GoogleIniTemplate();

// --- google.ini ---

// One section's Id and Secret (at most 511 characters each, trimmed, UTF-8);
// true when both are present.
bool ReadGoogleCredentials(const std::wstring& iniPath, const std::wstring& section,
                           GoogleCredentials& out);
// The pair for Gmail ([Gmail] when complete, else [Client]) or for Calendar
// and Tasks ([Client] when complete, else [Gmail]); empty when none.
GoogleCredentials ChooseCredentials(bool forGmail, const GoogleCredentials& gmailSection,
                                    bool gmailComplete, const GoogleCredentials& clientSection,
                                    bool clientComplete);
GoogleCredentials GmailCredentials(const std::wstring& iniPath);
GoogleCredentials CalendarCredentials(const std::wstring& iniPath);
// Writes the template when the file does not exist; never overwrites.
void EnsureGoogleIniAt(const std::wstring& iniPath);

// --- Calls (worker thread only) ---

// One sign-in; waits for the browser up to timing.signInSteps steps, ends
// early when stopEvent is set.
SignInResult SignIn(bool gmail, const GoogleCredentials& pair, HANDLE stopEvent,
                    const GoogleTiming& timing);
HttpResult AuthorizedRequest(GoogleAccount& account, GoogleService service,
                             const std::wstring& method, const std::wstring& url,
                             const std::string& body, bool json);
void RevokeToken(const std::string& refresh);
