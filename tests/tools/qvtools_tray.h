// qvtools tray modes: programs that put icons in the notification area, and
// Explorer's tray window for the tray host to forward to.
//   qvtools tray-icon LOGFILE RRGGBB ID VERSION [options]
//     a hidden window of class "QvTrayIconOwner" that adds one icon with the
//     real Shell_NotifyIconW: 16x16 filled with the colour, callback message
//     0x8123, NIM_SETVERSION when VERSION > 0. Logs "added ok=N", then one
//     line "callback wParam=0x.. lParam=0x.." per callback message; adds its
//     icon again on "TaskbarCreated" ("taskbarcreated ok=N"); deletes it and
//     ends on WM_CLOSE. WM_APP + 1 to its window changes the icon (NIM_MODIFY
//     with a new icon, the colour's lowest bit flipped each time) and
//     answers 1 when Shell_NotifyIconW took it.
//     --tip TEXT       the tip (default "qvtools tray")
//     --guid {GUID}    identifies the icon by GUID
//     --seconds S      ends after S seconds (default 60)
//     --add-after MS   pumps messages for MS between making its window and
//                      the first add (a program that shows its icon later)
//   qvtools tray-record LOGFILE STEP...
//     sends Windows-format records (the 0x34753423 signature and the 32-bit
//     NOTIFYICONDATAW) to the first "Shell_TrayWnd", with wParam and the
//     record's owner its own hidden window "QvTrayRecordOwner"; logs
//     "STEP answer=N ms=T" per step (answer -1 when the send failed). Steps:
//       add:ID:FLAGS[:SIZE]   NIM_ADD with the tip "rec ID", callback 0x8123
//                              (SIZE: the record's cbSize, default 956)
//       mod:ID:FLAGS[:SIZE]   NIM_MODIFY; del:ID NIM_DELETE
//       ver:ID:V[:SIZE]       NIM_SETVERSION
//       burst:N:ID            N modifies of ID back to back
//       short:N               a block of N bytes (dwData 1)
//       type:T                a full record as copy-data type T
//       user:N                message WM_USER + N (wParam 1, lParam 2)
//       wait:MS               pumps messages for MS
//     ends after the last step, its window with it.
//   qvtools tray-explorer CLASS LOGFILE ANSWER HANGMS [SECONDS]
//     Explorer's tray: a window of CLASS that logs each WM_COPYDATA like
//     record-copydata and each WM_USER + n message, sleeps HANGMS inside
//     every one of them, then answers ANSWER.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace qvtools_tray {

inline void Append(const std::wstring& path, const std::string& line) {
  FILE* f = _wfopen(path.c_str(), L"ab");
  if (!f) return;
  fwrite(line.data(), 1, line.size(), f);
  fwrite("\n", 1, 1, f);
  fclose(f);
}

inline std::vector<std::wstring> Split(const std::wstring& s, wchar_t sep) {
  std::vector<std::wstring> out;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    out.push_back(s.substr(start, at == std::wstring::npos ? std::wstring::npos : at - start));
    if (at == std::wstring::npos) break;
    start = at + 1;
  }
  return out;
}

inline std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 128 ? static_cast<char>(c) : '?';
  return s;
}

inline HWND MakeHidden(const wchar_t* cls, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  RegisterClassExW(&wc);
  return CreateWindowExW(WS_EX_TOOLWINDOW, cls, cls, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         wc.hInstance, nullptr);
}

// ---------------------------------------------------------------------------
// tray-icon

struct IconState {
  std::wstring log;
  NOTIFYICONDATAW nid{};
  UINT version = 0;
  UINT taskbarCreated = 0;
  COLORREF colour = 0;
};
inline IconState g_icon;

inline HICON SolidIcon(COLORREF rgb) {
  const int n = 16;
  BITMAPV5HEADER bi{};
  bi.bV5Size = sizeof(bi);
  bi.bV5Width = n;
  bi.bV5Height = -n;
  bi.bV5Planes = 1;
  bi.bV5BitCount = 32;
  bi.bV5Compression = BI_RGB;
  void* bits = nullptr;
  HDC dc = GetDC(nullptr);
  HBITMAP colour = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, &bits,
                                    nullptr, 0);
  ReleaseDC(nullptr, dc);
  if (!colour || !bits) return nullptr;
  auto* px = static_cast<uint32_t*>(bits);
  const uint32_t value = 0xFF000000u | (GetRValue(rgb) << 16) | (GetGValue(rgb) << 8) | GetBValue(rgb);
  for (int i = 0; i < n * n; ++i) px[i] = value;
  std::vector<uint8_t> maskBits(static_cast<size_t>(n) * 2, 0);  // all opaque
  HBITMAP mask = CreateBitmap(n, n, 1, 1, maskBits.data());
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmColor = colour;
  ii.hbmMask = mask;
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(colour);
  DeleteObject(mask);
  return icon;
}

inline bool AddIcon() {
  BOOL ok = Shell_NotifyIconW(NIM_ADD, &g_icon.nid);
  if (ok && g_icon.version) {
    NOTIFYICONDATAW v = g_icon.nid;
    v.uVersion = g_icon.version;
    Shell_NotifyIconW(NIM_SETVERSION, &v);
  }
  return ok != FALSE;
}

inline LRESULT CALLBACK IconProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == 0x8123) {
    char line[128];
    snprintf(line, sizeof line, "callback wParam=0x%llX lParam=0x%llX",
             static_cast<unsigned long long>(wParam), static_cast<unsigned long long>(lParam));
    Append(g_icon.log, line);
    return 0;
  }
  if (g_icon.taskbarCreated && msg == g_icon.taskbarCreated) {
    Append(g_icon.log, "taskbarcreated ok=" + std::to_string(AddIcon() ? 1 : 0));
    return 0;
  }
  if (msg == WM_APP + 1) {
    g_icon.colour ^= 0x000001;
    HICON old = g_icon.nid.hIcon;
    NOTIFYICONDATAW m = g_icon.nid;
    m.uFlags = NIF_ICON;
    m.hIcon = SolidIcon(g_icon.colour);
    const BOOL ok = Shell_NotifyIconW(NIM_MODIFY, &m);
    g_icon.nid.hIcon = m.hIcon;
    if (old) DestroyIcon(old);
    return ok ? 1 : 0;
  }
  if (msg == WM_CLOSE) {
    Shell_NotifyIconW(NIM_DELETE, &g_icon.nid);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline int TrayIcon(const std::vector<std::wstring>& args) {
  if (args.size() < 6) return 2;
  g_icon.log = args[2];
  const unsigned long rgb = wcstoul(args[3].c_str(), nullptr, 16);
  const UINT id = static_cast<UINT>(_wtoi(args[4].c_str()));
  g_icon.version = static_cast<UINT>(_wtoi(args[5].c_str()));
  std::wstring tip = L"qvtools tray";
  std::wstring guid;
  DWORD seconds = 60;
  DWORD addAfter = 0;
  for (size_t i = 6; i + 1 < args.size(); i += 2) {
    if (args[i] == L"--add-after") addAfter = _wtoi(args[i + 1].c_str());
    if (args[i] == L"--tip") tip = args[i + 1];
    if (args[i] == L"--guid") guid = args[i + 1];
    if (args[i] == L"--seconds") seconds = _wtoi(args[i + 1].c_str());
  }
  g_icon.taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  HWND hwnd = MakeHidden(L"QvTrayIconOwner", IconProc);
  if (!hwnd) return 3;
  ChangeWindowMessageFilterEx(hwnd, g_icon.taskbarCreated, MSGFLT_ALLOW, nullptr);
  NOTIFYICONDATAW& nid = g_icon.nid;
  nid.cbSize = sizeof nid;
  nid.hWnd = hwnd;
  nid.uID = id;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = 0x8123;
  g_icon.colour = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  nid.hIcon = SolidIcon(g_icon.colour);
  wcsncpy(nid.szTip, tip.c_str(), 127);
  if (!guid.empty() && SUCCEEDED(CLSIDFromString(guid.c_str(), &nid.guidItem))) nid.uFlags |= NIF_GUID;
  for (const ULONGLONG end = GetTickCount64() + addAfter; GetTickCount64() < end;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
  Append(g_icon.log, "added ok=" + std::to_string(AddIcon() ? 1 : 0));
  SetTimer(nullptr, 0, seconds * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) {
      Shell_NotifyIconW(NIM_DELETE, &nid);
      break;
    }
    DispatchMessageW(&msg);
  }
  DestroyWindow(hwnd);
  return 0;
}

// ---------------------------------------------------------------------------
// tray-record

// A Windows record: signature, message, then the 32-bit NOTIFYICONDATAW from
// offset 8 (cbSize first), in a block as long as the record needs.
inline std::vector<uint8_t> WindowsRecord(uint32_t message, HWND owner, uint32_t id, uint32_t flags,
                                          uint32_t cbSize, uint32_t version = 0) {
  std::vector<uint8_t> b(std::max<size_t>(8 + static_cast<size_t>(cbSize), 32), 0);
  auto put = [&](size_t at, uint32_t v) {
    if (at + 4 <= b.size()) std::memcpy(b.data() + at, &v, 4);
  };
  put(0, 0x34753423);
  put(4, message);
  put(8, cbSize);
  put(12, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner)));
  put(16, id);
  put(20, flags);
  put(24, 0x8123);
  const std::wstring tip = L"rec " + std::to_wstring(id);
  if (32 + tip.size() * 2 <= b.size()) std::memcpy(b.data() + 32, tip.data(), tip.size() * 2);
  put(808, version);
  return b;
}

inline LRESULT CALLBACK RecordOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline int TrayRecord(const std::vector<std::wstring>& args) {
  if (args.size() < 3) return 2;
  const std::wstring log = args[2];
  HWND owner = MakeHidden(L"QvTrayRecordOwner", RecordOwnerProc);
  if (!owner) return 3;
  auto send = [&](ULONG_PTR type, const std::vector<uint8_t>& block) -> long long {
    COPYDATASTRUCT cds{type, static_cast<DWORD>(block.size()), const_cast<uint8_t*>(block.data())};
    DWORD_PTR answer = 0;
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    if (!tray || !SendMessageTimeoutW(tray, WM_COPYDATA, reinterpret_cast<WPARAM>(owner),
                                      reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 10000, &answer))
      return -1;
    return static_cast<long long>(answer);
  };
  for (size_t i = 3; i < args.size(); ++i) {
    std::vector<std::wstring> p = Split(args[i], L':');
    auto num = [&](size_t k, unsigned long fallback) {
      return k < p.size() && !p[k].empty() ? wcstoul(p[k].c_str(), nullptr, 0) : fallback;
    };
    const ULONGLONG start = GetTickCount64();
    long long answer = -1;
    const std::wstring& kind = p[0];
    if (kind == L"add" || kind == L"mod") {
      answer = send(1, WindowsRecord(kind == L"add" ? 0 : 1, owner, num(1, 1), num(2, 0), num(3, 956)));
    } else if (kind == L"del") {
      answer = send(1, WindowsRecord(2, owner, num(1, 1), 0, 956));
    } else if (kind == L"ver") {
      answer = send(1, WindowsRecord(4, owner, num(1, 1), 0, num(3, 956), num(2, 4)));
    } else if (kind == L"burst") {
      for (unsigned long n = 0; n < num(1, 10); ++n)
        answer = send(1, WindowsRecord(1, owner, num(2, 1), 0x4, 956));
    } else if (kind == L"short") {
      std::vector<uint8_t> b = WindowsRecord(2, owner, 1, 0, 956);
      b.resize(num(1, 31));
      answer = send(1, b);
    } else if (kind == L"type") {
      answer = send(num(1, 2), WindowsRecord(0, owner, 1, 0, 956));
    } else if (kind == L"user") {
      DWORD_PTR r = 0;
      HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
      answer = tray && SendMessageTimeoutW(tray, WM_USER + num(1, 0), 1, 2, SMTO_NORMAL, 10000, &r)
                   ? static_cast<long long>(r)
                   : -1;
    } else if (kind == L"wait") {
      const ULONGLONG end = GetTickCount64() + num(1, 100);
      while (GetTickCount64() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(5);
      }
      answer = 0;
    }
    char line[256];
    snprintf(line, sizeof line, "%s answer=%lld ms=%llu", Narrow(args[i]).c_str(), answer,
             static_cast<unsigned long long>(GetTickCount64() - start));
    Append(log, line);
  }
  DestroyWindow(owner);
  return 0;
}

// ---------------------------------------------------------------------------
// tray-explorer

struct ExplorerState {
  std::wstring log;
  LRESULT answer = 0;
  DWORD hangMs = 0;
};
inline ExplorerState g_explorer;

inline LRESULT CALLBACK ExplorerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA && lParam) {
    auto* cds = reinterpret_cast<COPYDATASTRUCT*>(lParam);
    std::string line = "copydata data=" + std::to_string(cds->dwData) +
                       " bytes=" + std::to_string(cds->cbData) + " hex=";
    const auto* p = static_cast<const unsigned char*>(cds->lpData);
    char hex[4];
    for (DWORD i = 0; p && i < cds->cbData; ++i) {
      snprintf(hex, sizeof hex, "%02X", p[i]);
      line += hex;
    }
    Append(g_explorer.log, line);
    if (g_explorer.hangMs) Sleep(g_explorer.hangMs);
    return g_explorer.answer;
  }
  if (msg >= WM_USER && msg <= 0x7FFF) {
    char line[128];
    snprintf(line, sizeof line, "msg=0x%X wParam=0x%llX lParam=0x%llX", msg,
             static_cast<unsigned long long>(wParam), static_cast<unsigned long long>(lParam));
    Append(g_explorer.log, line);
    if (g_explorer.hangMs) Sleep(g_explorer.hangMs);
    return g_explorer.answer;
  }
  if (msg == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

inline int TrayExplorer(const std::vector<std::wstring>& args) {
  if (args.size() < 6) return 2;
  g_explorer.log = args[3];
  g_explorer.answer = _wtoi(args[4].c_str());
  g_explorer.hangMs = static_cast<DWORD>(_wtoi(args[5].c_str()));
  const DWORD seconds = args.size() > 6 ? _wtoi(args[6].c_str()) : 60;
  HWND hwnd = MakeHidden(args[2].c_str(), ExplorerProc);
  if (!hwnd) return 3;
  ChangeWindowMessageFilterEx(hwnd, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
  Append(g_explorer.log, "ready");
  SetTimer(nullptr, 0, seconds * 1000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && !msg.hwnd) break;
    DispatchMessageW(&msg);
  }
  DestroyWindow(hwnd);
  return 0;
}

}  // namespace qvtools_tray

namespace qvtools_tray {
inline int Run(const std::vector<std::wstring>& args) {
  if (args[1] == L"tray-icon") return TrayIcon(args);
  if (args[1] == L"tray-record") return TrayRecord(args);
  if (args[1] == L"tray-explorer") return TrayExplorer(args);
  return 2;
}
}  // namespace qvtools_tray
