// qvtools modes for the clipboard history's tests:
//   qvtools clip-hold READYFILE MS      opens the clipboard, writes "ready" to
//                                       READYFILE, keeps it open MS ms
//   qvtools clip-copy TEXT [excluded]   puts TEXT on the clipboard, marked with
//                                       "ExcludeClipboardContentFromMonitorProcessing"
//                                       when asked
#pragma once
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace qvtools_clip {

inline int Hold(const std::wstring& ready, int ms) {
  if (!OpenClipboard(nullptr)) return 3;
  FILE* f = _wfopen(ready.c_str(), L"wb");
  if (f) {
    fputs("ready", f);
    fclose(f);
  }
  Sleep(static_cast<DWORD>(ms));
  CloseClipboard();
  return 0;
}

inline HGLOBAL Block(const void* p, size_t n) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, n ? n : 1);
  if (g && n) {
    memcpy(GlobalLock(g), p, n);
    GlobalUnlock(g);
  }
  return g;
}

inline int Copy(const std::wstring& text, bool excluded) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  bool open = false;
  for (int i = 0; i < 50 && !open; ++i) {
    open = OpenClipboard(owner) != FALSE;
    if (!open) Sleep(20);
  }
  if (!open) return 3;
  EmptyClipboard();
  if (excluded) {
    char one = 0;
    SetClipboardData(RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing"), Block(&one, 1));
  }
  bool ok = SetClipboardData(CF_UNICODETEXT, Block(text.c_str(), (text.size() + 1) * sizeof(wchar_t))) != nullptr;
  CloseClipboard();
  DestroyWindow(owner);
  return ok ? 0 : 3;
}

}  // namespace qvtools_clip
