#include "desktop/window_tracker.h"

#include <dwmapi.h>

#include <algorithm>
#include <cwchar>

#include "base/log.h"
#include "base/util.h"

namespace {

// The one place the tracker's location hook (a plain handle, see the header)
// is freed.
void DropLocationHook(HWINEVENTHOOK& hook) {
  if (hook) UnhookWinEvent(hook);
  hook = nullptr;
}
WindowTracker* g_tracker = nullptr;

void CALLBACK WinEventProc(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG idObject, LONG idChild,
                           DWORD, DWORD) {
  if (g_tracker) g_tracker->OnHookEvent(event, hwnd, idObject, idChild);
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool IsTaskbarClass(const std::wstring& cls) {
  return cls == L"Shell_TrayWnd" || cls == L"Shell_SecondaryTrayWnd";
}

bool IsTopLevel(HWND hwnd) { return GetAncestor(hwnd, GA_PARENT) == GetDesktopWindow(); }

bool IsFrameHostPath(const std::wstring& path) {
  if (path.size() <= 23) return false;
  std::wstring lower = path;
  CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
  return lower.find(L"applicationframehost.exe") != std::wstring::npos;
}

// One line per window that joined or left the list: what the dock and the
// menu bar are given, for reading a session back.
void LogListChanges(const std::vector<WindowInfo>& before, const std::vector<WindowInfo>& after) {
  auto has = [](const std::vector<WindowInfo>& list, HWND w) {
    return std::any_of(list.begin(), list.end(), [&](const WindowInfo& r) { return r.hwnd == w; });
  };
  for (const WindowInfo& r : before)
    if (!has(after, r.hwnd))
      Log(L"windows: gone %p %ls \"%ls\"", static_cast<void*>(r.hwnd), r.identity.key.c_str(),
          ShortTitle(r.title).c_str());
  for (const WindowInfo& r : after)
    if (!has(before, r.hwnd))
      Log(L"windows: new %p %ls \"%ls\"", static_cast<void*>(r.hwnd), r.identity.key.c_str(),
          ShortTitle(r.title).c_str());
}

ScannedWindow ReadWindow(HWND hwnd) {
  ScannedWindow s;
  s.hwnd = hwnd;
  s.title = WindowTitle(hwnd);
  s.minimized = IsIconic(hwnd) != FALSE;
  s.monitor = WindowMonitor(hwnd);
  return s;
}
}  // namespace

bool IsAppWindowFacts(const AppWindowFacts& f) {
  if (!f.visible || f.ownProcess) return false;
  if (!(f.exStyle & WS_EX_APPWINDOW)) {
    if (f.hasOwner || (f.exStyle & WS_EX_TOOLWINDOW) || (f.exStyle & WS_EX_NOACTIVATE)) return false;
  }
  if (f.cloaked) return false;
  static const wchar_t* const kShellClasses[] = {L"Progman", L"WorkerW", L"Shell_TrayWnd",
                                                 L"Shell_SecondaryTrayWnd",
                                                 L"Windows.UI.Core.CoreWindow"};
  for (const wchar_t* c : kShellClasses)
    if (f.className == c) return false;
  return (f.exStyle & WS_EX_APPWINDOW) || f.hasTitle;
}

bool IsToolPopupStyles(DWORD style, DWORD exStyle) {
  return (exStyle & WS_EX_TOOLWINDOW) && !(exStyle & WS_EX_APPWINDOW) &&
         (style & WS_CAPTION) == 0;
}

bool IsOwnWindow(HWND hwnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  return pid == GetCurrentProcessId();
}

bool IsToolPopup(HWND hwnd) {
  return IsToolPopupStyles(static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)),
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
}

bool IsCloaked(HWND hwnd) {
  DWORD cloaked = 0;
  // Where DWM cannot tell (older systems, Wine) the window counts as shown.
  if (FAILED(DwmGetWindowAttribute(hwnd, DWMWA_CLOAKED, &cloaked, sizeof(cloaked)))) return false;
  return cloaked != 0;
}

std::wstring WindowTitle(HWND hwnd) {
  wchar_t buf[512] = {};
  if (hwnd) GetWindowTextW(hwnd, buf, 512);
  return buf;
}

std::wstring WindowClass(HWND hwnd) {
  wchar_t buf[256] = {};
  if (hwnd) GetClassNameW(hwnd, buf, 256);
  return buf;
}

HMONITOR WindowMonitor(HWND hwnd) {
  if (IsIconic(hwnd)) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (GetWindowPlacement(hwnd, &wp))
      return MonitorFromRect(&wp.rcNormalPosition, MONITOR_DEFAULTTONEAREST);
  }
  return MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
}

bool WindowFrameRect(HWND hwnd, RECT* rect, RECT* frame) {
  RECT r{};
  if (!GetWindowRect(hwnd, &r)) return false;
  if (r.right - r.left < 9 || r.bottom - r.top < 9) return false;
  RECT f{};
  if (FAILED(DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &f, sizeof(f))) ||
      IsEmptyRect(f))
    f = r;
  if (rect) *rect = r;
  if (frame) *frame = f;
  return true;
}

void ActivateWindow(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return;
  if (IsIconic(hwnd)) ShowWindowAsync(hwnd, SW_RESTORE);
  if (GetForegroundWindow() == hwnd) return;
  if (SetForegroundWindow(hwnd) && GetForegroundWindow() == hwnd) return;
  HWND fg = GetForegroundWindow();
  DWORD self = GetCurrentThreadId();
  DWORD other = fg ? GetWindowThreadProcessId(fg, nullptr) : 0;
  bool attached = other && other != self && AttachThreadInput(self, other, TRUE);
  BringWindowToTop(hwnd);
  SetForegroundWindow(hwnd);
  if (attached) AttachThreadInput(self, other, FALSE);
}

bool MergeScan(std::vector<WindowInfo>& records, const std::vector<ScannedWindow>& collected,
               HWND foreground, uint64_t& activationCounter, const ScanReader& reader) {
  bool changed = false;
  std::vector<WindowInfo> next;
  next.reserve(collected.size());
  for (WindowInfo& rec : records) {
    auto it = std::find_if(collected.begin(), collected.end(),
                           [&](const ScannedWindow& s) { return s.hwnd == rec.hwnd; });
    if (it == collected.end()) {
      changed = true;  // gone
      continue;
    }
    if (rec.title != it->title || rec.minimized != it->minimized || rec.monitor != it->monitor)
      changed = true;
    rec.title = it->title;
    rec.minimized = it->minimized;
    rec.monitor = it->monitor;
    if (!rec.minimized && reader.refreshRects) reader.refreshRects(rec);
    // A store app's frame first reports the frame host; its real app shows up
    // on a later look.
    if (IsFrameHostPath(rec.identity.exePath) && reader.identify) {
      AppIdentity id = reader.identify(rec.hwnd);
      if (id.key != rec.identity.key) {
        rec.identity = id;
        changed = true;
      }
    }
    next.push_back(std::move(rec));
  }
  for (const ScannedWindow& s : collected) {
    bool known = std::any_of(next.begin(), next.end(),
                             [&](const WindowInfo& r) { return r.hwnd == s.hwnd; });
    if (known) continue;
    WindowInfo rec;
    rec.hwnd = s.hwnd;
    rec.title = s.title;
    rec.minimized = s.minimized;
    rec.monitor = s.monitor;
    if (!rec.minimized && reader.refreshRects) reader.refreshRects(rec);
    if (reader.identify) rec.identity = reader.identify(s.hwnd);
    rec.activation = s.hwnd == foreground ? ++activationCounter : 0;
    next.push_back(std::move(rec));
    changed = true;
  }
  records.swap(next);
  return changed;
}

bool WindowTracker::IsAppWindow(HWND hwnd) {
  AppWindowFacts f;
  f.visible = IsWindowVisible(hwnd) != FALSE;
  if (!f.visible) return false;
  f.ownProcess = IsOwnWindow(hwnd);
  if (f.ownProcess) return false;
  f.exStyle = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  f.hasOwner = GetWindow(hwnd, GW_OWNER) != nullptr;
  f.cloaked = IsCloaked(hwnd);
  f.className = WindowClass(hwnd);
  f.hasTitle = GetWindowTextLengthW(hwnd) > 0;
  return IsAppWindowFacts(f);
}

void WindowTracker::Start(HWND mainWindow) {
  // Asked before our own hooks exist: the probe's events must not wait on a
  // thread that is not pumping yet.
  Start(mainWindow, !SystemRaisesWindowEvents());
}

void WindowTracker::Start(HWND mainWindow, bool poll) {
  hwnd = mainWindow;
  g_tracker = this;
  shellHookMsg = RegisterWindowMessageW(L"SHELLHOOK");
  RegisterShellHookWindow(hwnd);
  const DWORD ranges[][2] = {
      {EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND},
      {EVENT_SYSTEM_MOVESIZEEND, EVENT_SYSTEM_MOVESIZEEND},
      {EVENT_SYSTEM_MINIMIZESTART, EVENT_SYSTEM_MINIMIZEEND},
      {EVENT_OBJECT_DESTROY, EVENT_OBJECT_HIDE},
      {EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE},
      {EVENT_OBJECT_CLOAKED, EVENT_OBJECT_UNCLOAKED},
  };
  for (const auto& r : ranges) {
    UniqueWinEventHook h(SetWinEventHook(r[0], r[1], nullptr, WinEventProc, 0, 0,
                                         WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS));
    if (h) hooks.push_back(std::move(h));
  }
  Rescan();
  HWND fg = GetForegroundWindow();
  if (fg && !IsOwnWindow(fg)) {
    HWND root = GetAncestor(fg, GA_ROOTOWNER);
    if (!root) root = fg;
    foreground = root;
    if (WindowInfo* rec = FindMutable(root)) rec->activation = ++activationCounter;
    MoveLocationHook(root);
  }
  polling = poll;
  if (polling) {
    Log(L"tracker: the system raises no window events for other programs; looking at the windows "
        L"every %u ms instead",
        kPollMs);
    lastPass = ReadPollPass();
    SetTimer(hwnd, kPollTimer, kPollMs, nullptr);
  }
}

void WindowTracker::Stop() {
  hooks.clear();
  DropLocationHook(locationHook);
  locationPid = 0;
  if (hwnd) {
    KillTimer(hwnd, kRescanTimer);
    KillTimer(hwnd, kPollTimer);
    DeregisterShellHookWindow(hwnd);
  }
  polling = false;
  lastPass = PollPass{};
  hwnd = nullptr;
  if (g_tracker == this) g_tracker = nullptr;
}

bool WindowTracker::HandleMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == kRescanTimer) {
    RescanNow();
    return true;
  }
  if (msg == WM_TIMER && wParam == kPollTimer) {
    if (polling) Poll();
    return true;
  }
  if (shellHookMsg && msg == shellHookMsg) {
    UINT code = static_cast<UINT>(wParam & 0x7FFF);
    HWND w = reinterpret_cast<HWND>(lParam);
    if (code == HSHELL_WINDOWACTIVATED) {
      if (w && IsWindow(w) && !IsOwnWindow(w)) {
        HWND root = GetAncestor(w, GA_ROOTOWNER);
        ForegroundChanged(root ? root : w);
      }
    } else if (code == 6 && (wParam & 0x8000)) {  // HSHELL_FLASH
      if (onAttention) onAttention(w);
    }
    ScheduleRescan();
    return true;
  }
  return false;
}

void WindowTracker::ScheduleRescan() {
  if (hwnd) SetTimer(hwnd, kRescanTimer, 60, nullptr);
}

void WindowTracker::RescanNow() {
  if (hwnd) KillTimer(hwnd, kRescanTimer);
  if (scanning)
    ScheduleRescan();
  else
    Rescan();
}

void WindowTracker::Rescan() {
  scanning = true;
  std::vector<HWND> all;
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  std::vector<ScannedWindow> collected;
  for (HWND w : all)
    if (IsAppWindow(w)) collected.push_back(ReadWindow(w));
  ScanReader reader;
  reader.identify = AppIdentityForWindow;
  reader.refreshRects = [](WindowInfo& rec) {
    RECT r, f;
    if (WindowFrameRect(rec.hwnd, &r, &f)) {
      rec.rect = r;
      rec.frame = f;
    }
  };
  std::vector<WindowInfo> before;
  if (LogEnabled()) before = windows;
  bool changed = MergeScan(windows, collected, foreground, activationCounter, reader);
  if (changed && LogEnabled()) LogListChanges(before, windows);
  if (foreground && !IsWindow(foreground)) foreground = nullptr;
  if (changed && onChanged) onChanged();
  scanning = false;
}

const WindowInfo* WindowTracker::Find(HWND w) const {
  for (const WindowInfo& rec : windows)
    if (rec.hwnd == w) return &rec;
  return nullptr;
}

WindowInfo* WindowTracker::FindMutable(HWND w) {
  for (WindowInfo& rec : windows)
    if (rec.hwnd == w) return &rec;
  return nullptr;
}

bool WindowTracker::RestoreRect(HWND w, RECT* rect) const {
  const WindowInfo* rec = Find(w);
  if (!rec || IsEmptyRect(rec->rect)) return false;
  if (rect) *rect = rec->rect;
  return true;
}

bool WindowTracker::FrameRect(HWND w, RECT* rect) const {
  const WindowInfo* rec = Find(w);
  if (!rec || IsEmptyRect(rec->frame)) return false;
  if (rect) *rect = rec->frame;
  return true;
}

std::vector<WindowInfo> WindowTracker::WindowsOfApp(const std::wstring& appKey) const {
  std::vector<WindowInfo> list;
  for (const WindowInfo& rec : windows)
    if (rec.identity.key == appKey) list.push_back(rec);
  std::stable_sort(list.begin(), list.end(), [](const WindowInfo& a, const WindowInfo& b) {
    return a.activation > b.activation;
  });
  return list;
}

std::wstring WindowTracker::ForegroundAppKey() const {
  if (!foreground) return {};
  if (const WindowInfo* rec = Find(foreground)) return rec->identity.key;
  if (!IsWindow(foreground)) return {};
  return AppIdentityForWindow(foreground).key;
}

void WindowTracker::ForegroundChanged(HWND root) {
  if (!root || root == foreground) return;
  foreground = root;
  if (WindowInfo* rec = FindMutable(root)) rec->activation = ++activationCounter;
  MoveLocationHook(root);
  RefreshRects(root);
  if (onForeground) onForeground(root);
}

void WindowTracker::MoveLocationHook(HWND root) {
  DWORD pid = 0;
  GetWindowThreadProcessId(root, &pid);
  if (pid == locationPid) return;
  DropLocationHook(locationHook);
  locationPid = pid;
  if (pid && pid != GetCurrentProcessId())
    locationHook = SetWinEventHook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE, nullptr,
                                   WinEventProc, pid, 0, WINEVENT_OUTOFCONTEXT);
}

void WindowTracker::RefreshRects(HWND w) {
  WindowInfo* rec = FindMutable(w);
  if (!rec || rec->minimized) return;
  RECT r, f;
  if (!WindowFrameRect(w, &r, &f)) return;
  bool moved = !SameRect(r, rec->rect);
  rec->rect = r;
  rec->frame = f;
  if (moved && onMoved) onMoved(w);
}

void WindowTracker::Poll() {
  PollPass now = ReadPollPass();
  std::vector<WindowNotice> notices = DiffPollPasses(lastPass, now);
  lastPass = std::move(now);
  for (const WindowNotice& n : notices) {
    if (!hwnd) return;  // a callback stopped the tracker
    OnEvent(n.event, n.hwnd, OBJID_WINDOW, CHILDID_SELF);
  }
}

void WindowTracker::OnHookEvent(DWORD event, HWND w, LONG idObject, LONG idChild) {
  if (polling && idObject == OBJID_WINDOW && idChild == CHILDID_SELF &&
      (event == EVENT_SYSTEM_MINIMIZESTART || event == EVENT_SYSTEM_MINIMIZEEND)) {
    const bool minimized = event == EVENT_SYSTEM_MINIMIZESTART;
    for (PolledWindow& p : lastPass.visible) {
      if (p.hwnd != w) continue;
      if (p.minimized == minimized) return;  // the poll has told it already
      p.minimized = minimized;
      break;
    }
  }
  OnEvent(event, w, idObject, idChild);
}

void WindowTracker::OnEvent(DWORD event, HWND w, LONG idObject, LONG idChild) {
  if (!hwnd || !w || idObject != OBJID_WINDOW || idChild != CHILDID_SELF) return;
  // The system may deliver our own windows' events despite the skip flag.
  if (IsWindow(w) && IsOwnWindow(w)) return;
  const bool tracked = Find(w) != nullptr;
  switch (event) {
    case EVENT_SYSTEM_FOREGROUND: {
      HWND root = GetAncestor(w, GA_ROOTOWNER);
      if (!root) root = w;
      if (IsOwnWindow(root)) return;
      ForegroundChanged(root);
      ScheduleRescan();
      return;
    }
    case EVENT_SYSTEM_MOVESIZEEND:
      RefreshRects(w);
      if (tracked) ScheduleRescan();
      return;
    case EVENT_OBJECT_NAMECHANGE:
      if (tracked) ScheduleRescan();
      return;
    case EVENT_SYSTEM_MINIMIZESTART:
      if (onMinimizeStart) onMinimizeStart(w);
      ScheduleRescan();
      return;
    case EVENT_SYSTEM_MINIMIZEEND:
      if (onMinimizeEnd) onMinimizeEnd(w);
      ScheduleRescan();
      return;
    case EVENT_OBJECT_SHOW:
      if (!IsTopLevel(w)) return;
      if (IsTaskbarClass(WindowClass(w))) {
        if (onTaskbarShown) onTaskbarShown(w);
      } else if (!IsToolPopup(w)) {
        ScheduleRescan();
      }
      return;
    case EVENT_OBJECT_LOCATIONCHANGE:
      RefreshRects(w);
      return;
    default:
      if (tracked || (IsWindow(w) && IsTopLevel(w) && !IsToolPopup(w))) ScheduleRescan();
      return;
  }
}

std::wstring ShortTitle(const std::wstring& title) {
  if (title.size() <= 60) return title;
  return title.substr(0, 60) + L"\u2026";
}

std::wstring DescribeWindow(HWND hwnd) {
  if (!hwnd) return L"(null)";
  wchar_t cls[96] = {};
  GetClassNameW(hwnd, cls, 96);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  std::wstring exe = ProcessImagePath(pid);
  size_t cut = exe.find_last_of(L"\\/");
  if (cut != std::wstring::npos) exe = exe.substr(cut + 1);
  std::wstring title = ShortTitle(WindowTitle(hwnd));
  return FormatW(L"%p [%ls] %ls pid=%lu \"%ls\"", static_cast<void*>(hwnd), cls, exe.c_str(),
                 static_cast<unsigned long>(pid), title.c_str());
}
