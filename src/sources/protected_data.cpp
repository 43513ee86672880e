/*
 * Wraps the caller's bytes in a DATA_BLOB view, passes it to CryptProtectData or
 * CryptUnprotectData, and copies the system's answer into a std::string. Both directions share the
 * size check, the borrowed input view and the owner that frees the output.
 */
#include "sources/protected_data.h"

#include <windows.h>
#include <dpapi.h>

#include <limits>

namespace {

// The system allocates an output blob with LocalAlloc; it is wiped (it may
// hold a secret) and freed once, on every path.
struct SystemBlob {
  DATA_BLOB blob{};
  bool wipe = false;
  ~SystemBlob() {
    if (!blob.pbData) return;
    if (wipe) SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
  }
  std::string Bytes() const {
    return std::string(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
  }
};

DATA_BLOB InputBlob(const std::string& bytes) {
  DATA_BLOB in{};
  // The cast would cut off a size above 4294967295, so both callers test FitsBlob first.
  in.cbData = static_cast<DWORD>(bytes.size());
  // The blob borrows the string's memory, so the string must outlive it.
  in.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
  return in;
}

bool FitsBlob(const std::string& bytes) {
  return bytes.size() <= std::numeric_limits<DWORD>::max();
}

}  // namespace

std::optional<std::string> ProtectForUser(const std::string& plain,
                                          const std::wstring& description) {
  if (!FitsBlob(plain)) return std::nullopt;
  DATA_BLOB in = InputBlob(plain);
  SystemBlob out;
  if (!CryptProtectData(&in, description.c_str(), nullptr, nullptr, nullptr,
                        CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
    return std::nullopt;
  return out.Bytes();
}

std::optional<std::string> UnprotectForUser(const std::string& protectedBytes) {
  if (protectedBytes.empty() || !FitsBlob(protectedBytes)) return std::nullopt;
  DATA_BLOB in = InputBlob(protectedBytes);
  SystemBlob out;
  // Set before the call, so the copy returned below is the only plain text left once out is
  // destroyed.
  out.wipe = true;
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out.blob))
    return std::nullopt;
  return out.Bytes();
}
