#include "update/update.h"

#include <windows.h>
#include <bcrypt.h>
#include <shellapi.h>
#include <winhttp.h>

#include <cwctype>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"
#include "base/version.h"

#ifndef QV_UPDATE_HOST
#define QV_UPDATE_HOST "update.quorvane.invalid"
#endif

namespace {

void CloseInternet(HINTERNET h) { WinHttpCloseHandle(h); }
using InternetHandle = UniqueOwner<HINTERNET, &CloseInternet>;
void CloseAlgorithm(BCRYPT_ALG_HANDLE h) { BCryptCloseAlgorithmProvider(h, 0); }
using AlgorithmHandle = UniqueOwner<BCRYPT_ALG_HANDLE, &CloseAlgorithm>;
void DestroyHash(BCRYPT_HASH_HANDLE h) { BCryptDestroyHash(h); }
using HashHandle = UniqueOwner<BCRYPT_HASH_HANDLE, &DestroyHash>;

constexpr uint32_t kThisVersion[4] = {1, 0, 2612, 10};
constexpr const wchar_t* kManifestFile = L"quorvane-update.json";

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  size_t n = wcslen(prefix);
  return text.size() >= n && _wcsnicmp(text.c_str(), prefix, n) == 0;
}

std::wstring LowerHex(const std::wstring& text) {
  std::wstring out = text;
  for (wchar_t& c : out) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return out;
}

std::wstring DownloadFailed(const std::wstring& address) { return L"No se pudo descargar " + address; }

// A new folder of its own under root for one check or install; empty when
// none could be made.
std::wstring NewWorkFolder(const std::wstring& root) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    unsigned char bytes[8];
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof(bytes), BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return {};
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring folder = root + kUpdateFolderPrefix;
    for (unsigned char b : bytes) {
      folder += kDigits[b >> 4];
      folder += kDigits[b & 15];
    }
    if (CreateDirectoryW(folder.c_str(), nullptr)) return folder + L"\\";
    if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
  }
  return {};
}

// Deletes the work folder's files (only files are ever put there) and the folder.
void RemoveWorkFolder(const std::wstring& folder) {
  if (folder.empty()) return;
  WIN32_FIND_DATAW found;
  UniqueFindHandle find(FindFirstFileW((folder + L"*").c_str(), &found));
  if (find) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(find.get(), &found));
  }
  find.reset();
  RemoveDirectoryW(folder.substr(0, folder.size() - 1).c_str());
}

std::wstring TempRoot(const UpdateSeams& seams) {
  if (!seams.tempRoot.empty()) return seams.tempRoot;
  wchar_t buf[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH) return {};
  std::wstring root(buf, n);
  if (root.back() != L'\\') root += L'\\';
  return root;
}

bool Fetch(const UpdateSeams& seams, const std::wstring& source, const std::wstring& target, uint64_t limit,
           bool cutAtLimit, bool localAllowed, std::wstring& error) {
  if (seams.download) return seams.download(source, target, limit, cutAtLimit, localAllowed, error);
  return FetchUpdateFile(source, target, limit, cutAtLimit, localAllowed, error);
}

// The manifest's first bytes, read the way the updater reads it: blocks of
// 8192, stopping after the block that takes the total above 1 MiB.
bool ReadManifestFile(const std::wstring& path, std::string& out) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  out.clear();
  char block[UpdateManifest::kReadBlock];
  while (out.size() <= 1048576) {
    DWORD got = 0;
    if (!ReadFile(file.get(), block, sizeof(block), &got, nullptr)) return false;
    if (got == 0) break;
    out.append(block, got);
  }
  return true;
}

std::wstring Sha256OfOpenFile(HANDLE file) {
  AlgorithmHandle alg;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(alg.put(), BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return {};
  HashHandle hash;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(alg.get(), hash.put(), nullptr, 0, nullptr, 0, 0))) return {};
  std::vector<unsigned char> buffer(65536);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) return {};
    if (got == 0) break;
    if (!BCRYPT_SUCCESS(BCryptHashData(hash.get(), buffer.data(), got, 0))) return {};
  }
  unsigned char digest[32];
  if (!BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), digest, sizeof(digest), 0))) return {};
  static const wchar_t kDigits[] = L"0123456789abcdef";
  std::wstring hex;
  for (unsigned char b : digest) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

bool LaunchInstaller(const std::wstring& path, const std::wstring& parameters) {
  SHELLEXECUTEINFOW sei{};
  sei.cbSize = sizeof(sei);
  // Our own text reports a failure; the shell's error box would block this thread.
  sei.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  sei.lpVerb = L"open";
  sei.lpFile = path.c_str();
  sei.lpParameters = parameters.c_str();
  sei.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&sei) == TRUE;
}

// The address the last redirect led to, kept by the status callback (which
// runs on the requesting thread: the session is synchronous).
struct RedirectTrail {
  std::wstring last;
};

void CALLBACK OnRedirect(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  if (status != WINHTTP_CALLBACK_STATUS_REDIRECT || !context || !info) return;
  const wchar_t* url = static_cast<const wchar_t*>(info);
  reinterpret_cast<RedirectTrail*>(context)->last.assign(url, wcsnlen(url, length ? length : 4096));
}

// One https GET into target through an own WinHTTP session.
bool HttpsDownload(const std::wstring& source, const std::wstring& target, uint64_t limit, bool cutAtLimit,
                   std::wstring& error) {
  error = DownloadFailed(source);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(source.c_str(), static_cast<DWORD>(source.size()), 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTPS || !parts.lpszHostName || parts.dwHostNameLength == 0) return false;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path = parts.lpszUrlPath ? std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) : L"";
  if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  InternetHandle session(WinHttpOpen(L"Quorvane-Update/1.0", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return false;
  WinHttpSetTimeouts(session.get(), 10000, 10000, 15000, 30000);
  InternetHandle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return false;
  InternetHandle request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE | WINHTTP_FLAG_REFRESH));
  if (!request) return false;
  // WinHTTP's default redirect policy follows https to https and refuses a
  // downgrade to http; set it explicitly so no default elsewhere changes it.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
  RedirectTrail redirects;
  redirects.last = source;
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&redirects);
  WinHttpSetOption(request.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context));
  WinHttpSetStatusCallback(request.get(), &OnRedirect, WINHTTP_CALLBACK_FLAG_REDIRECT, 0);
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
    return false;
  if (!WinHttpReceiveResponse(request.get(), nullptr)) return false;

  DWORD status = 0, size = sizeof(status);
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) ||
      status != 200)
    return false;
  // Where the redirects ended: still https. Wine cannot tell a request's
  // URL (WINHTTP_OPTION_URL), so the redirect callback's last address stands
  // in there.
  std::wstring finalUrl(2048, L'\0');
  DWORD urlBytes = static_cast<DWORD>(finalUrl.size() * sizeof(wchar_t));
  if (WinHttpQueryOption(request.get(), WINHTTP_OPTION_URL, finalUrl.data(), &urlBytes))
    finalUrl.resize(wcsnlen(finalUrl.c_str(), finalUrl.size()));
  else
    finalUrl = redirects.last;
  if (!StartsWithNoCase(finalUrl, L"https://")) return false;
  // A declared length above the limit fails before anything is read.
  if (!cutAtLimit) {
    wchar_t lengthText[32] = {};
    DWORD lengthBytes = sizeof(lengthText);
    if (WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, lengthText,
                            &lengthBytes, WINHTTP_NO_HEADER_INDEX)) {
      wchar_t* end = nullptr;
      unsigned long long declared = wcstoull(lengthText, &end, 10);
      if (end == lengthText || declared > limit) return false;
    }
  }

  UniqueHandle file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
  if (!file) return false;
  bool ok = true;
  uint64_t total = 0;
  std::vector<char> buffer(65536);
  for (;;) {
    DWORD got = 0;
    if (!WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    DWORD keep = got;
    bool stop = false;
    if (total + got > limit) {
      if (!cutAtLimit) {
        ok = false;
        break;
      }
      keep = static_cast<DWORD>(limit - total);
      stop = true;
    }
    DWORD written = 0;
    if (keep && (!WriteFile(file.get(), buffer.data(), keep, &written, nullptr) || written != keep)) {
      ok = false;
      break;
    }
    total += keep;
    if (stop) break;
  }
  file.reset();
  if (!ok) {
    DeleteFileW(target.c_str());
    return false;
  }
  error.clear();
  return true;
}

}  // namespace

bool ParseUpdateVersion(std::wstring_view text, uint32_t parts[4]) {
  size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= text.size() || text[at] != L'.') return false;
      ++at;
    }
    uint32_t value = 0;
    size_t digits = 0;
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') {
      if (++digits > 9) return false;
      value = value * 10 + static_cast<uint32_t>(text[at] - L'0');
      ++at;
    }
    if (digits == 0) return false;
    parts[part] = value;
  }
  return true;
}

bool IsNewerVersion(const UpdateInfo& info) {
  uint32_t parts[4];
  if (!ParseUpdateVersion(info.version, parts)) return false;
  for (int i = 0; i < 4; ++i) {
    if (parts[i] != kThisVersion[i]) return parts[i] > kThisVersion[i];
  }
  return false;
}

std::wstring UpdateInstallerName(const std::wstring& version) {
  std::wstring name = L"Quorvane-Setup-";
  for (wchar_t c : version) {
    if ((c >= L'0' && c <= L'9') || c == L'.') name += c;
  }
  return name + L".exe";
}

bool UpdateManifest::Parse(std::string_view bytes, UpdateInfo& out, std::wstring& error) {
  out = UpdateInfo{};
  JsonValue root;
  if (!ParseJson(bytes, root) || root.type != kJsonObject) {
    error = L"El archivo de actualizaciones no es v\u00e1lido";
    return false;
  }
  out.version = Utf8ToWide(root.GetString("version"));
  out.url = Utf8ToWide(root.GetString("url"));
  out.sha256 = Utf8ToWide(root.GetString("sha256"));
  out.notes = Utf8ToWide(root.GetString("notes"));
  uint32_t parts[4];
  if (!ParseUpdateVersion(out.version, parts)) {
    error = L"El archivo de actualizaciones no trae una versi\u00f3n";
    return false;
  }
  error.clear();
  return true;
}

UpdateAddressKind ClassifyUpdateAddress(const std::wstring& address, bool localAllowed) {
  if (StartsWithNoCase(address, L"https://")) return UpdateAddressKind::kHttps;
  const bool drivePath = address.size() >= 3 && iswalpha(address[0]) && address[0] < 128 && address[1] == L':' &&
                         (address[2] == L'\\' || address[2] == L'/');
  if (localAllowed && drivePath) return UpdateAddressKind::kLocalFile;
  return UpdateAddressKind::kRefused;
}

std::wstring BuiltInUpdateAddress() {
  return L"https://" + Utf8ToWide(QV_UPDATE_HOST) + L"/update/latest.json";
}

std::wstring UpdateManifestAddress() {
  wchar_t buf[1024];
  DWORD n = GetEnvironmentVariableW(L"QUORVANE_UPDATE_URL", buf, 1024);
  if (n > 0 && n < 1024) return std::wstring(buf, n);
  return BuiltInUpdateAddress();
}

bool UpdateLocalMode(const std::wstring& manifestAddress) {
  return manifestAddress != BuiltInUpdateAddress() &&
         ClassifyUpdateAddress(manifestAddress, true) == UpdateAddressKind::kLocalFile;
}

bool FetchUpdateFile(const std::wstring& source, const std::wstring& target, uint64_t limit, bool cutAtLimit,
                     bool localAllowed, std::wstring& error) {
  switch (ClassifyUpdateAddress(source, localAllowed)) {
    case UpdateAddressKind::kHttps:
      return HttpsDownload(source, target, limit, cutAtLimit, error);
    case UpdateAddressKind::kLocalFile:
      if (!CopyFileW(source.c_str(), target.c_str(), FALSE)) {
        error = L"No se encontr\u00f3 " + source;
        return false;
      }
      error.clear();
      return true;
    case UpdateAddressKind::kRefused:
      break;
  }
  error = L"Solo se aceptan direcciones https";
  return false;
}

bool DownloadFile(const std::wstring& source, const std::wstring& target, std::wstring& error) {
  return FetchUpdateFile(source, target, kUpdateInstallerLimit, false, UpdateLocalMode(UpdateManifestAddress()),
                         error);
}

bool CheckForUpdateWith(const UpdateSeams& seams, UpdateInfo& info, bool& newer, std::wstring& error) {
  newer = false;
  info = UpdateInfo{};
  const std::wstring address = seams.manifestAddress.empty() ? UpdateManifestAddress() : seams.manifestAddress;
  const bool local = UpdateLocalMode(address);
  // Refused addresses never reach the downloader.
  if (ClassifyUpdateAddress(address, local) == UpdateAddressKind::kRefused) {
    error = L"Solo se aceptan direcciones https";
    return false;
  }
  const std::wstring folder = NewWorkFolder(TempRoot(seams));
  if (folder.empty()) {
    error = DownloadFailed(address);
    return false;
  }
  const std::wstring file = folder + kManifestFile;
  std::string bytes;
  if (!Fetch(seams, address, file, UpdateManifest::kReadLimit, true, local, error)) {
    RemoveWorkFolder(folder);
    return false;
  }
  const bool read = ReadManifestFile(file, bytes);
  RemoveWorkFolder(folder);
  if (!read) {
    error = DownloadFailed(address);
    return false;
  }
  if (!UpdateManifest::Parse(bytes, info, error)) return false;
  newer = IsNewerVersion(info);
  Log(L"update: manifest %ls (this is %ls) newer=%d", info.version.c_str(), kVersionText, newer ? 1 : 0);
  return true;
}

bool CheckForUpdate(UpdateInfo& info, bool& newer, std::wstring& error) {
  return CheckForUpdateWith(UpdateSeams{}, info, newer, error);
}

bool InstallUpdateFromWith(const UpdateSeams& seams, const UpdateInfo& info, std::wstring& error) {
  if (info.url.empty() || info.sha256.size() != 64) {
    error = L"El archivo de actualizaciones est\u00e1 incompleto";
    return false;
  }
  const std::wstring manifest = seams.manifestAddress.empty() ? UpdateManifestAddress() : seams.manifestAddress;
  const bool local = UpdateLocalMode(manifest);
  if (ClassifyUpdateAddress(info.url, local) == UpdateAddressKind::kRefused) {
    error = L"Solo se aceptan direcciones https";
    return false;
  }
  const std::wstring folder = NewWorkFolder(TempRoot(seams));
  if (folder.empty()) {
    error = DownloadFailed(info.url);
    return false;
  }
  const std::wstring path = folder + UpdateInstallerName(info.version);
  if (!Fetch(seams, info.url, path, kUpdateInstallerLimit, false, local, error)) {
    RemoveWorkFolder(folder);
    return false;
  }
  // One handle, read sharing only, from the hash until the start: nobody can
  // change or swap the file between the check and the run.
  UniqueHandle hold(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  const std::wstring got = hold ? Sha256OfOpenFile(hold.get()) : std::wstring();
  const std::wstring want = LowerHex(info.sha256);
  if (got.empty() || got != want) {
    hold.reset();
    RemoveWorkFolder(folder);
    error = L"La descarga est\u00e1 da\u00f1ada (no coincide la suma de verificaci\u00f3n)";
    Log(L"update: sha256 mismatch got=%ls want=%ls", got.c_str(), want.c_str());
    return false;
  }
  Log(L"update: running %ls", path.c_str());
  const bool started =
      seams.launch ? seams.launch(path, kUpdateInstallerParameters) : LaunchInstaller(path, kUpdateInstallerParameters);
  hold.reset();
  if (!started) {
    RemoveWorkFolder(folder);
    error = L"No se pudo iniciar el instalador";
    return false;
  }
  error.clear();
  return true;
}

bool InstallUpdateFrom(const UpdateInfo& info, std::wstring& error) {
  return InstallUpdateFromWith(UpdateSeams{}, info, error);
}
