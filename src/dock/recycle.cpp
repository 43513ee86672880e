#include "dock/recycle.h"

#include <shellapi.h>

#include "base/log.h"

namespace Recycle {

std::wstring DoubleNulList(const std::vector<std::wstring>& paths) {
  std::wstring list;
  size_t taken = 0;
  for (const std::wstring& p : paths) {
    if (taken == kMaxFiles) break;
    if (p.empty() || p.find(L'\0') != std::wstring::npos) continue;
    list += p;
    list.push_back(L'\0');
    ++taken;
  }
  if (list.empty()) return list;
  list.push_back(L'\0');
  return list;
}

bool RecycleFiles(const std::vector<std::wstring>& paths) {
  std::wstring list = DoubleNulList(paths);
  if (list.empty()) return false;
  SHFILEOPSTRUCTW op = {};
  op.hwnd = nullptr;
  op.wFunc = FO_DELETE;
  op.pFrom = list.c_str();
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING;
  int rc = SHFileOperationW(&op);
  if (rc != 0 || op.fAnyOperationsAborted) {
    if (LogEnabled()) Log(L"dock: recycling dropped files failed (%d)", rc);
    return false;
  }
  return true;
}

bool QueryBinFull(bool& full) {
  SHQUERYRBINFO info = {};
  info.cbSize = sizeof(info);
  if (FAILED(SHQueryRecycleBinW(nullptr, &info))) return false;
  full = info.i64NumItems > 0;
  return true;
}

namespace {
EmptyBinFn& Emptier() {
  static EmptyBinFn fn;
  return fn;
}
}  // namespace

EmptyBinFn SetEmptyBin(EmptyBinFn fn) {
  EmptyBinFn old = std::move(Emptier());
  Emptier() = std::move(fn);
  return old;
}

void EmptyBin() {
  if (Emptier()) {
    Emptier()();
    return;
  }
  SHEmptyRecycleBinW(nullptr, nullptr, 0);
}

}  // namespace Recycle
