// Winsock before windows.h, which would bring the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "sources/google_signin.h"

#include <bcrypt.h>
#include <shellapi.h>

#include <cstring>
#include <thread>

#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"
#include "desktop/app_identity.h"
#include "base/ini_file.h"
#include "sources/google_worker.h"
#include "sources/online_endpoints.h"

namespace {

const char kGmailScope[] = "https://www.googleapis.com/auth/gmail.modify";
const char kTasksScope[] = "https://www.googleapis.com/auth/tasks";
const char kEventsScope[] = "https://www.googleapis.com/auth/calendar.events";
const char kCalendarListScope[] = "https://www.googleapis.com/auth/calendar.calendarlist.readonly";

std::wstring AuthorizationEndpoint() { return Endpoints().googleAuthorize; }
std::wstring TokenEndpoint() { return Endpoints().googleToken; }
std::wstring RevokeEndpoint() { return Endpoints().googleRevoke; }
std::wstring UserInfoEndpoint() { return Endpoints().googleUserInfo; }

bool RandomBytes(size_t count, std::string& out) {
  out.assign(count, '\0');
  return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()),
                                        static_cast<ULONG>(count),
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

std::string Trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

std::string Bearer(const std::string& access) { return "Authorization: Bearer " + access + "\r\n"; }

// Puts the text on the clipboard, owned by the notch's main window (without
// an owner SetClipboardData fails after EmptyClipboard). UI thread only.
void CopyToClipboard(const std::wstring& text) {
  HWND owner = NotchMainWindow();
  if (!OpenClipboardWithRetry(owner)) return;
  EmptyClipboard();
  size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  UniqueGlobal mem(GlobalAlloc(GMEM_MOVEABLE, bytes));
  if (void* p = mem ? GlobalLock(mem.get()) : nullptr) {
    memcpy(p, text.c_str(), bytes);
    GlobalUnlock(mem.get());
    // The clipboard owns the memory once SetClipboardData succeeds.
    if (SetClipboardData(CF_UNICODETEXT, mem.get())) mem.release();
  }
  CloseClipboard();
}

// Opens the address in the default browser on a detached thread (the shell
// may take its time), through the same launcher as every other launch.
void OpenInBrowser(const std::wstring& url) {
  std::thread([url] {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW sei{};
    sei.cbSize = sizeof(sei);
    sei.fMask = SEE_MASK_FLAG_NO_UI;
    sei.lpVerb = L"open";
    sei.lpFile = url.c_str();
    sei.nShow = SW_SHOWNORMAL;
    ShellExecuteForLaunch(&sei);
    Log(L"google: browser launch result %lld",
        static_cast<long long>(reinterpret_cast<INT_PTR>(sei.hInstApp)));
    if (SUCCEEDED(hr)) CoUninitialize();
  }).detach();
}

bool StopSet(HANDLE stopEvent) {
  return stopEvent && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0;
}

// Waits up to ms for the socket to become readable (a connection to accept
// or bytes to read). 1: ready, 0: not yet, -1: error.
int WaitReadable(SOCKET s, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  int n = select(0, &set, nullptr, nullptr, &tv);
  return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

struct SocketCloser {
  SOCKET s = INVALID_SOCKET;
  ~SocketCloser() {
    if (s != INVALID_SOCKET) closesocket(s);
  }
};

struct WinsockSession {
  bool ok = false;
  WinsockSession() {
    WSADATA data;
    ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockSession() {
    if (ok) WSACleanup();
  }
};

// What one browser connection sent: read in steps that watch the stop event,
// up to the end of the request line or 8191 bytes, for timing.readSteps steps
// at most. steps counts the wait steps used.
std::string ReadRequest(SOCKET client, HANDLE stopEvent, const GoogleTiming& timing) {
  std::string received;
  char buffer[8191];
  for (int step = 0; step < timing.readSteps; ++step) {
    if (StopSet(stopEvent)) break;
    int ready = WaitReadable(client, timing.readStepMs);
    if (ready < 0) break;
    if (ready == 0) continue;
    int room = static_cast<int>(sizeof(buffer) - received.size());
    int n = recv(client, buffer, room, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
    if (HasRequestLine(received) || received.size() >= sizeof(buffer)) break;
  }
  return received;
}

void SendAll(SOCKET s, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    int n = send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

SignInResult Fail(const std::wstring& text) {
  SignInResult r;
  r.error = text;
  return r;
}

}  // namespace

std::string PkceChallenge(const std::string& verifier) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return {};
  unsigned char digest[32] = {};
  NTSTATUS st = BCryptHash(alg, nullptr, 0,
                           reinterpret_cast<PUCHAR>(const_cast<char*>(verifier.data())),
                           static_cast<ULONG>(verifier.size()), digest, sizeof(digest));
  BCryptCloseAlgorithmProvider(alg, 0);
  if (!BCRYPT_SUCCESS(st)) return {};
  return Base64UrlEncode(std::string(reinterpret_cast<char*>(digest), sizeof(digest)));
}

std::string GoogleScopes(bool gmail) {
  std::string s = "openid email ";
  if (gmail) return s + kGmailScope;
  return s + kTasksScope + " " + kEventsScope + " " + kCalendarListScope;
}

std::wstring BuildAuthorizationUrl(const std::wstring& endpoint, const std::string& clientId,
                                   const std::string& redirectUri, const std::string& scopes,
                                   const std::string& challenge, const std::string& state) {
  std::string query = "?client_id=" + PercentEncode(clientId) +
                      "&redirect_uri=" + PercentEncode(redirectUri) +
                      "&response_type=code&scope=" + PercentEncode(scopes) +
                      "&code_challenge=" + challenge +
                      "&code_challenge_method=S256&state=" + state +
                      "&access_type=offline&prompt=consent%20select_account";
  return endpoint + Utf8ToWide(query);
}

std::wstring MaskSignInUrl(const std::wstring& url) {
  std::wstring out = url;
  for (const wchar_t* name : {L"state=", L"code_challenge="}) {
    size_t pos = 0;
    while ((pos = out.find(name, pos)) != std::wstring::npos) {
      // Only a whole parameter name: at the query's start or after '&'.
      if (pos == 0 || (out[pos - 1] != L'&' && out[pos - 1] != L'?')) {
        pos += 1;
        continue;
      }
      size_t start = pos + wcslen(name);
      size_t end = out.find(L'&', start);
      if (end == std::wstring::npos) end = out.size();
      out.replace(start, end - start, L"***");
      pos = start + 3;
    }
  }
  return out;
}

bool HasRequestLine(const std::string& received) { return received.find('\n') != std::string::npos; }

CallbackResult ParseCallback(const std::string& request, const std::string& state) {
  CallbackResult r;
  size_t first = request.find(' ');
  if (first == std::string::npos) return r;
  size_t second = request.find(' ', first + 1);
  std::string target = request.substr(first + 1, second == std::string::npos
                                                      ? std::string::npos
                                                      : second - first - 1);
  size_t q = target.find('?');
  if (q == std::string::npos) return r;
  std::string query = target.substr(q + 1);
  if (state.empty() || QueryParam(query, "state") != state) return r;
  r.code = QueryParam(query, "code");
  r.error = QueryParam(query, "error");
  return r;
}

std::string CallbackAnswer(bool gotCode) {
  std::string page =
      "<html><head><meta charset='utf-8'><title>Notch</title></head><body "
      "style=\"font-family:Segoe UI,sans-serif;background:#000;color:#fff;text-align:center;"
      "padding-top:20vh\">";
  page += gotCode ? "<h2>Notch est&aacute; conectado a Google</h2><p>Ya puedes cerrar esta "
                    "pesta&ntilde;a.</p>"
                  : "<h2>No se pudo conectar</h2><p>Vuelve a intentarlo desde Notch.</p>";
  page += "</body></html>";
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
}

uint64_t AccessExpiry(uint64_t tick, const JsonValue& answer) {
  const JsonValue* v = answer.Find("expires_in");
  double seconds = (v && v->type == kJsonNumber) ? v->number : 3600;
  int64_t ms = static_cast<int64_t>(seconds * 1000) - 60000;
  if (ms < 0 && tick < static_cast<uint64_t>(-ms)) return 0;
  return tick + ms;
}

bool CalendarScopeIncomplete(const std::string& scope) {
  return !scope.empty() && (scope.find("calendar.events") == std::string::npos ||
                            scope.find("calendar.calendarlist") == std::string::npos);
}

std::string GoogleIniTemplate() {
  static const char* const kLines[] = {
      "; Quorvane - credenciales propias de Google (solo hacen falta para Gmail)",
      ";",
      "; Google limita a 100 usuarios las aplicaciones que piden permiso para leer",
      "; Gmail, así que cada usuario conecta Gmail con un proyecto propio (gratis,",
      "; unos diez minutos). Calendar y Tareas no lo necesitan.",
      ";",
      "; 1. En la consola de Google Cloud crea un proyecto llamado Quorvane.",
      "; 2. En la biblioteca de API activa la API de Gmail.",
      "; 3. Configura la pantalla de consentimiento OAuth (\"Google Auth Platform\"):",
      ";    nombre Quorvane, correo de asistencia y de contacto, tipo de usuario",
      ";    \"Externo\"; publica la aplicación para que el permiso no caduque a los 7 días.",
      "; 4. En el acceso a datos añade el permiso de Gmail \"gmail.modify\".",
      "; 5. Crea un cliente de tipo \"aplicación de escritorio\".",
      "; 6. Pega el ID de cliente y el secreto detrás del \"=\" de abajo y guarda.",
      "; 7. Para usar el mismo proyecto con Calendar y Tareas, activa también la API",
      ";    de Google Calendar y la API de Google Tasks.",
      "; 8. En el programa elige Ajustes, Notch, \"Conectar Gmail\" y acepta el aviso de",
      ";    Google sobre una aplicación no verificada con su opción avanzada: el",
      ";    proyecto es tuyo.",
      "[Gmail]",
      "Id=",
      "Secret=",
  };
  std::string out = "\xEF\xBB\xBF";
  for (const char* line : kLines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

bool ReadGoogleCredentials(const std::wstring& iniPath, const std::wstring& section,
                           GoogleCredentials& out) {
  auto read = [&](const wchar_t* key) {
    std::wstring value = ReadIniString(iniPath, section, key, L"");
    if (value.size() > 511) value.resize(511);
    return Trimmed(WideToUtf8(value));
  };
  out.id = read(L"Id");
  out.secret = read(L"Secret");
  return !out.id.empty() && !out.secret.empty();
}

GoogleCredentials ChooseCredentials(bool forGmail, const GoogleCredentials& gmailSection,
                                    bool gmailComplete, const GoogleCredentials& clientSection,
                                    bool clientComplete) {
  const GoogleCredentials* first = forGmail ? &gmailSection : &clientSection;
  const GoogleCredentials* second = forGmail ? &clientSection : &gmailSection;
  bool firstOk = forGmail ? gmailComplete : clientComplete;
  bool secondOk = forGmail ? clientComplete : gmailComplete;
  if (firstOk) return *first;
  if (secondOk) return *second;
  return {};
}

namespace {
GoogleCredentials PairFor(bool forGmail, const std::wstring& iniPath) {
  GoogleCredentials g, c;
  bool gOk = ReadGoogleCredentials(iniPath, L"Gmail", g);
  bool cOk = ReadGoogleCredentials(iniPath, L"Client", c);
  return ChooseCredentials(forGmail, g, gOk, c, cOk);
}
}  // namespace

GoogleCredentials GmailCredentials(const std::wstring& iniPath) { return PairFor(true, iniPath); }
GoogleCredentials CalendarCredentials(const std::wstring& iniPath) {
  return PairFor(false, iniPath);
}

void EnsureGoogleIniAt(const std::wstring& iniPath) {
  // CREATE_NEW: the user edits this file; an existing one is never replaced.
  UniqueHandle file(CreateFileW(iniPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  std::string bytes = GoogleIniTemplate();
  DWORD written = 0;
  WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

SignInResult SignIn(bool gmail, const GoogleCredentials& pair, HANDLE stopEvent,
                    const GoogleTiming& timing) {
  if (pair.id.empty() || pair.secret.empty())
    return Fail(gmail ? L"Para Gmail hacen falta tus propias credenciales de Google: pega el ID y "
                        L"el secreto en google.ini, sección [Gmail]"
                      : L"Faltan tus credenciales de Google en google.ini (sección [Gmail]); "
                        L"sirven también para Calendar y Tareas");
  std::string verifierBytes, stateBytes;
  if (!RandomBytes(48, verifierBytes) || !RandomBytes(12, stateBytes))
    return Fail(L"No se pudo generar la clave de seguridad");
  std::string verifier = Base64UrlEncode(verifierBytes);
  std::string state = Base64UrlEncode(stateBytes);
  std::string challenge = PkceChallenge(verifier);
  // Without a challenge the proof would be off altogether.
  if (challenge.empty()) return Fail(L"No se pudo generar la clave de seguridad");

  std::string code, error;
  std::string redirect;
  {
    WinsockSession winsock;
    if (!winsock.ok) return Fail(L"No se pudo iniciar la red local");
    SocketCloser listener;
    listener.s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    int len = sizeof(addr);
    if (listener.s == INVALID_SOCKET ||
        bind(listener.s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(listener.s, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        listen(listener.s, 1) != 0)
      return Fail(L"No se pudo abrir el puerto local para el inicio de sesión");
    redirect = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

    std::wstring url = BuildAuthorizationUrl(AuthorizationEndpoint(), pair.id, redirect,
                                             GoogleScopes(gmail), challenge, state);
    GoogleLog(L"google: sign-in url %ls", MaskSignInUrl(url).c_str());
    OpenInBrowser(url);
    PostToUi([url] { CopyToClipboard(url); });

    for (int step = 0; step < timing.signInSteps; ++step) {
      if (StopSet(stopEvent)) break;
      int ready = WaitReadable(listener.s, timing.signInStepMs);
      if (ready < 0) break;
      if (ready == 0) continue;
      SocketCloser client;
      client.s = accept(listener.s, nullptr, nullptr);
      if (client.s == INVALID_SOCKET) continue;
      std::string request = ReadRequest(client.s, stopEvent, timing);
      // A connection that never sent anything (a browser's pre-connect)
      // decides nothing; the wait goes on.
      if (request.empty()) continue;
      CallbackResult r = ParseCallback(request, state);
      code = r.code;
      error = r.error;
      SendAll(client.s, CallbackAnswer(!code.empty()));
      shutdown(client.s, SD_SEND);
      break;
    }
  }
  GoogleLog(L"google: callback %ls (error=%hs)", code.empty() ? L"without code" : L"with code",
      error.c_str());
  if (code.empty()) {
    if (!error.empty())
      return Fail(L"Google canceló el inicio de sesión (" + Utf8ToWide(error) + L")");
    return Fail(L"No se completó el inicio de sesión");
  }

  std::string body = "code=" + PercentEncode(code) + "&client_id=" + PercentEncode(pair.id) +
                     "&client_secret=" + PercentEncode(pair.secret) +
                     "&redirect_uri=" + PercentEncode(redirect) +
                     "&grant_type=authorization_code&code_verifier=" + verifier;
  HttpResult exchange = GoogleHttp(L"POST", TokenEndpoint(), body, FormContentType);
  JsonValue answer;
  bool parsed = ParseJson(exchange.body, answer);
  std::string answerError = parsed ? answer.GetString("error") : std::string();
  GoogleLog(L"google: token exchange HTTP %d %hs", exchange.status, answerError.c_str());
  std::string refresh = parsed ? answer.GetString("refresh_token") : std::string();
  if (refresh.empty()) {
    GoogleLog(L"google: token exchange failed: HTTP %d error=%hs", exchange.status,
        answerError.c_str());
    std::wstring description = parsed ? Utf8ToWide(answer.GetString("error_description")) : L"";
    return Fail(L"Google no entregó el permiso: " +
                (description.empty() ? std::wstring(L"respuesta inesperada") : description));
  }
  SignInResult result;
  result.tokens.refresh = refresh;
  result.tokens.access = answer.GetString("access_token");
  result.tokens.expiry = AccessExpiry(GetTickCount64(), answer);

  HttpResult who = GoogleHttp(L"GET", UserInfoEndpoint(), {},
                              Utf8ToWide(Bearer(result.tokens.access)));
  JsonValue person;
  if (who.status == 200 && ParseJson(who.body, person))
    result.tokens.email = Utf8ToWide(person.GetString("email"));
  if (result.tokens.email.empty()) return Fail(L"Google no dijo qué cuenta es");

  if (!gmail) {
    std::string scope = answer.GetString("scope");
    GoogleLog(L"google: granted to %ls: %hs", result.tokens.email.c_str(), scope.c_str());
    if (CalendarScopeIncomplete(scope))
      result.warning = L"Google no dio todo el permiso de Calendar a " + result.tokens.email +
                       L": vuelve a conectarla y marca todas las casillas.";
  }
  result.ok = true;
  return result;
}

HttpResult AuthorizedRequest(GoogleAccount& account, GoogleService service,
                             const std::wstring& method, const std::wstring& url,
                             const std::string& body, bool json) {
  // Gmail calls go through the Gmail sign-in when the account has one; a
  // legacy Calendar and Tasks token then serves Gmail too.
  bool useGmail = service == GoogleService::Gmail && !account.gmail.refresh.empty();
  Tokens& set = useGmail ? account.gmail : account.main;
  bool& expired = useGmail ? account.gmailExpired : account.mainExpired;
  const std::string& id = useGmail ? account.gmailClientId : account.calendarClientId;
  const std::string& secret = useGmail ? account.gmailClientSecret : account.calendarClientSecret;
  if (set.refresh.empty()) return {};
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (set.access.empty() || GetTickCount64() >= set.expiry) {
      std::string form = "client_id=" + PercentEncode(id) + "&client_secret=" +
                         PercentEncode(secret) + "&refresh_token=" + PercentEncode(set.refresh) +
                         "&grant_type=refresh_token";
      HttpResult r = GoogleHttp(L"POST", TokenEndpoint(), form, FormContentType);
      JsonValue answer;
      if (!ParseJson(r.body, answer)) {
        GoogleLog(L"google: token refresh failed (status %d)", r.status);
        return {};
      }
      std::string access = answer.GetString("access_token");
      if (access.empty()) {
        std::string err = answer.GetString("error");
        GoogleLog(L"google: token refresh error %ls", Utf8ToWide(err).c_str());
        if (err == "invalid_grant") expired = true;
        return {};
      }
      set.access = access;
      set.expiry = AccessExpiry(GetTickCount64(), answer);
    }
    std::wstring headers = Utf8ToWide(Bearer(set.access));
    if (json) headers += JsonContentType;
    HttpResult r = GoogleHttp(method, url, body, headers);
    if (r.status == 401 && attempt == 0) {
      set.access.clear();
      continue;
    }
    return r;
  }
  return {};
}

void RevokeToken(const std::string& refresh) {
  GoogleHttp(L"POST", RevokeEndpoint(), "token=" + PercentEncode(refresh), FormContentType);
}
