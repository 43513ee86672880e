// Shared by the updater's tests: the SHA-256 of a file computed here, the
// environment set for one test, the work folders under a temporary root, and
// the updater's log read back.
#pragma once
#include <windows.h>
#include <bcrypt.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "support/test_support.h"
#include "update/update.h"

namespace updtest {

inline std::string Sha256Hex(const std::string& bytes) {
  std::string hex;
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return hex;
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32];
  if (BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0))) {
    if (BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                      static_cast<ULONG>(bytes.size()), 0)) &&
        BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof(digest), 0))) {
      static const char kDigits[] = "0123456789abcdef";
      for (unsigned char b : digest) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
      }
    }
    BCryptDestroyHash(hash);
  }
  BCryptCloseAlgorithmProvider(alg, 0);
  return hex;
}

inline std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// An environment variable set for the object's life, then put back.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t buf[4096];
    DWORD n = GetEnvironmentVariableW(name, buf, 4096);
    had_ = n > 0 && n < 4096;
    if (had_) old_.assign(buf, n);
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedEnv() { SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const wchar_t* name_;
  bool had_ = false;
  std::wstring old_;
};

// The names in root (ending in '\') that match pattern.
inline std::vector<std::wstring> Names(const std::wstring& root, const std::wstring& pattern) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((root + pattern).c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") out.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return out;
}

inline std::vector<std::wstring> WorkFolders(const std::wstring& root) {
  return Names(root, std::wstring(kUpdateFolderPrefix) + L"*");
}

// The system's temporary folder, ending in '\'.
inline std::wstring SystemTemp() {
  wchar_t buf[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, buf);
  std::wstring root = buf;
  if (!root.empty() && root.back() != L'\\') root += L'\\';
  return root;
}

// A JSON string of a Windows path (backslashes doubled).
inline std::string JsonPath(const std::wstring& path) {
  std::string out;
  for (wchar_t c : path) {
    if (c == L'\\') out += "\\\\";
    else out += static_cast<char>(c);
  }
  return out;
}

inline std::string Manifest(const std::string& version, const std::string& url, const std::string& sha,
                            const std::string& notes = "Arreglos") {
  return "{\"version\":\"" + version + "\",\"url\":\"" + url + "\",\"sha256\":\"" + sha + "\",\"notes\":\"" +
         notes + "\"}";
}

// The log, turned on for this process.
inline std::string LogText() { return qvtest::ReadFileBytes(LogPath()); }
inline void StartLog() {
  LogInit(L"shell");
  SetLogging(true);
}

}  // namespace updtest
