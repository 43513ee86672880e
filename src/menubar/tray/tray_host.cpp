#include "menubar/tray/tray_host.h"

#include <winternl.h>

#include <cstring>

#include <algorithm>
#include <map>
#include <mutex>

#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"
#include "desktop/taskbar.h"

namespace {

constexpr UINT_PTR kUpkeepTimer = 1;
constexpr UINT_PTR kPublishTimer = 2;
constexpr UINT kPublishDelayMs = 50;
constexpr UINT kUpkeepMs = 2000;
constexpr uint64_t kStepAsideMs = 20000;

std::mutex g_bypassMutex;
std::vector<std::wstring> g_bypass;
std::atomic<double> g_ageOverride{-1.0};

// The list's records own their icons through these two, so that the list's
// rules can be tested with counters.
HICON CopyIconOp(HICON h) { return CopyIcon(h); }
void DestroyIconOp(HICON h) { const UniqueIcon given(h); }
const TrayIconOps kIconOps{CopyIconOp, DestroyIconOp};

// The icon that Wine's block carries as bits; null without bits.
HICON IconFromBits(const WineNotifyBlock& b) {
  if (!b.width || b.maskBits.empty()) return nullptr;
  // CreateBitmap reads whole padded rows: never hand it less.
  if (b.maskBits.size() != TrayBitmapBytes(b.width, b.hasColour ? b.height : b.height * 2, 1, 1) ||
      (b.hasColour && b.colourBits.size() != TrayBitmapBytes(b.width, b.height, b.planes, b.bpp)))
    return nullptr;
  const int w = static_cast<int>(b.width), h = static_cast<int>(b.height);
  // CreateIconIndirect copies the bitmaps; these go when the icon is made.
  const UniqueBitmap mask(CreateBitmap(w, b.hasColour ? h : h * 2, 1, 1, b.maskBits.data()));
  UniqueBitmap colour;
  if (b.hasColour) colour.reset(CreateBitmap(w, h, b.planes, b.bpp, b.colourBits.data()));
  if (!mask || (b.hasColour && !colour)) return nullptr;
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmMask = mask.get();
  ii.hbmColor = colour.get();
  return CreateIconIndirect(&ii);
}

void DestroyIcons(std::vector<TrayIcon>& list) {
  for (TrayIcon& i : list)
    if (i.icon) kIconOps.destroy(i.icon);
  list.clear();
}

}  // namespace

struct TrayThreadState {
  HWND listener = nullptr;
  HWND window = nullptr;
  UniqueWinEventHook hook;
  uint64_t stepAsideUntil = 0;
  // Keyed by process id and creation time: ids are reused.
  std::map<std::pair<DWORD, uint64_t>, uint64_t> processes;
  DWORD lastPid = 0;
  std::vector<TrayIcon> icons;
  bool publishArmed = false;
  uint64_t serial = 0;
  std::shared_ptr<TrayShared> shared;
  UniqueHandle ready;  // a duplicate the thread owns
  UINT taskbarCreated = 0;
  int copyDataLogs = 0, notifyLogs = 0, registeredLogs = 0, otherLogs = 0;
};

namespace {

std::atomic<TrayThreadState*> g_hookState{nullptr};
std::atomic<void (*)()> g_threadEndHook{nullptr};

void ArmPublish(TrayThreadState* s) {
  if (s->publishArmed) return;
  s->publishArmed = true;
  SetTimer(s->window, kPublishTimer, kPublishDelayMs, nullptr);
}

void Broadcast(TrayThreadState* s) {
  // Set before the message leaves, so the shell sees it as ours.
  s->shared->lastBroadcast = NowSeconds();
  SendNotifyMessageW(HWND_BROADCAST, s->taskbarCreated, 0, 0);
}

void Publish(TrayThreadState* s) {
  KillTimer(s->window, kPublishTimer);
  s->publishArmed = false;
  auto* list = new std::vector<TrayIcon>();
  list->reserve(s->icons.size());
  for (const TrayIcon& i : s->icons) {
    TrayIcon copy;
    copy.owner = i.owner;
    copy.id = i.id;
    copy.guid = i.guid;
    copy.hasGuid = i.hasGuid;
    copy.callbackMessage = i.callbackMessage;
    copy.version = i.version;
    copy.icon = i.icon ? CopyIcon(i.icon) : nullptr;
    copy.tip = i.tip;
    copy.hidden = i.hidden;
    copy.serial = i.serial;
    list->push_back(std::move(copy));
  }
  RegisterPayload(list);
  if (!PostMessageW(s->listener, kMsgTrayIcons, 0, reinterpret_cast<LPARAM>(list))) {
    ForgetPayload(list);
    DestroyIcons(*list);
    delete list;
  }
}

void Upkeep(TrayThreadState* s) {
  const UINT flags = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
  const uint64_t now = GetTickCount64();
  if (s->stepAsideUntil && now < s->stepAsideUntil) {
    if (FindWindowW(L"Shell_TrayWnd", nullptr) == s->window)
      SetWindowPos(s->window, HWND_BOTTOM, 0, 0, 0, 0, flags);
  } else if (s->stepAsideUntil) {
    s->stepAsideUntil = 0;
    SetWindowPos(s->window, HWND_TOPMOST, 0, 0, 0, 0, flags);
    Broadcast(s);
    Log(L"tray: back in front");
  } else if (FindWindowW(L"Shell_TrayWnd", nullptr) != s->window) {
    SetWindowPos(s->window, HWND_TOPMOST, 0, 0, 0, 0, flags);
  }
  const size_t before = s->icons.size();
  for (size_t i = 0; i < s->icons.size();) {
    if (!IsWindow(s->icons[i].owner)) {
      if (s->icons[i].icon) kIconOps.destroy(s->icons[i].icon);
      s->icons.erase(s->icons.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  if (s->icons.size() != before) ArmPublish(s);
}

uint64_t FileTimeValue(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG objectId, LONG childId, DWORD,
                         DWORD) {
  TrayThreadState* s = g_hookState.load();
  if (!s || event != EVENT_OBJECT_CREATE || objectId != OBJID_WINDOW || childId != CHILDID_SELF ||
      !hwnd)
    return;
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (!pid || pid == s->lastPid || pid == GetCurrentProcessId()) return;
  s->lastPid = pid;
  if (s->processes.size() > 4096) s->processes.clear();

  uint64_t creation = 0;
  std::wstring name;
  if (const UniqueHandle process{OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)}) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) creation = FileTimeValue(created);
    wchar_t path[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    if (QueryFullProcessImageNameW(process.get(), 0, path, &size) && size) {
      name.assign(path, size);
      const size_t slash = name.find_last_of(L"\\/");
      if (slash != std::wstring::npos) name = name.substr(slash + 1);
      for (wchar_t& c : name) c = static_cast<wchar_t>(towlower(c));
    }
  }
  const auto key = std::make_pair(pid, creation);
  const uint64_t now = GetTickCount64();
  auto it = s->processes.find(key);
  if (it == s->processes.end()) {
    uint64_t limit = 0;
    bool listed = false;
    if (!name.empty()) {
      std::lock_guard<std::mutex> lock(g_bypassMutex);
      listed = std::find(g_bypass.begin(), g_bypass.end(), name) != g_bypass.end();
    }
    if (listed) {
      double age = 1e9;
      if (creation) {
        FILETIME nowFt{};
        GetSystemTimeAsFileTime(&nowFt);
        age = TrayProcessAge(creation, FileTimeValue(nowFt));
      }
      if (g_ageOverride.load() >= 0) age = g_ageOverride.load();
      limit = TrayStepAsideLimit(now, age);
      Log(L"tray: %ls window (pid=%lu, started %.1f s ago)%ls", name.c_str(), pid, age,
          limit ? L": stepping aside" : L": already running, nothing to do");
    }
    it = s->processes.emplace(key, limit).first;
  }
  const uint64_t deadline = TrayStepAsideDeadline(now, it->second, s->stepAsideUntil);
  if (deadline != s->stepAsideUntil) {
    s->stepAsideUntil = deadline;
    SetWindowPos(s->window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  }
}

// The kernel object type of lParam taken as one of our own handles: what a
// forwarded message carries tells which protocol a caller speaks.
std::wstring HandleTypeName(LPARAM value) {
  if (!value || (value % 4) != 0) return L"-";
  using QueryObject = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  static const QueryObject query = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll ? reinterpret_cast<QueryObject>(
                       reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryObject")))
                 : nullptr;
  }();
  if (!query) return L"?";
  alignas(8) unsigned char buffer[1024] = {};
  ULONG length = 0;
  if (query(reinterpret_cast<HANDLE>(value), 2, buffer, sizeof buffer, &length) < 0) return L"-";
  const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer);
  if (!name->Buffer || !name->Length) return L"?";
  return std::wstring(name->Buffer, name->Length / sizeof(wchar_t));
}

void LogMessage(TrayThreadState* s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT result,
                uint64_t ms) {
  if (!LogEnabled()) return;
  int& count = msg >= 0xC000 ? s->registeredLogs : s->otherLogs;
  if (count >= 2000) return;
  ++count;
  DWORD fgPid = 0;
  if ((InSendMessageEx(nullptr) & ISMEX_SEND) != 0) {
    if (HWND fg = GetForegroundWindow()) GetWindowThreadProcessId(fg, &fgPid);
  }
  Log(L"tray msg 0x%04X wp=0x%llX lp=0x%llX lpType=%ls -> %lld in %llu ms (fg pid=%lu)", msg,
      static_cast<unsigned long long>(wParam), static_cast<unsigned long long>(lParam),
      HandleTypeName(lParam).c_str(), static_cast<long long>(result),
      static_cast<unsigned long long>(ms), fgPid);
}

LRESULT OnCopyData(TrayThreadState* s, WPARAM wParam, LPARAM lParam) {
  const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  // Other sent messages may run inside this call: nothing of the icon list
  // is held across it.
  HWND explorer = Taskbar::FindExplorerTray();
  DWORD_PTR answer = 0;
  LRESULT explorerResult = 0;
  if (explorer && SendMessageTimeoutW(explorer, WM_COPYDATA, wParam, lParam, SMTO_ABORTIFHUNG, 1000,
                                      &answer))
    explorerResult = static_cast<LRESULT>(answer);
  if (!cds) return explorerResult;
  DWORD senderPid = 0;
  GetWindowThreadProcessId(reinterpret_cast<HWND>(wParam), &senderPid);
  if (UnderWine()) {
    // Wine's own layout: no Windows record, so the Windows path below would
    // never see these icons.
    WineNotifyBlock wine;
    if (ParseWineNotifyBlock(cds->dwData, cds->lpData, cds->cbData, wParam, wine) &&
        IsWindow(wine.record.owner)) {
      const bool takesIcon = wine.record.message == kTrayAdd || wine.record.message == kTrayModify;
      // The list keeps a copy; this one goes once the record is applied.
      const UniqueIcon made(takesIcon && (wine.record.flags & kTrayFlagIcon) ? IconFromBits(wine) : nullptr);
      wine.record.icon = made.get();
      const TrayApplyResult applied = ApplyTrayRecord(s->icons, wine.record, s->serial, kIconOps);
      if (applied.publish) ArmPublish(s);
      if (wine.record.message != kTrayModify && s->notifyLogs < 300) {
        ++s->notifyLogs;
        Log(L"tray notify msg=%lu uid=%u flags=0x%X owner pid=%lu -> ours=%d explorer=%lld",
            static_cast<unsigned long>(wine.record.message), wine.record.id, wine.record.flags,
            senderPid, applied.handled ? 1 : 0, static_cast<long long>(explorerResult));
      }
      return applied.handled ? 1 : explorerResult;
    }
  }
  if (cds->dwData != 1) {
    if (s->copyDataLogs < 500) {
      ++s->copyDataLogs;
      Log(L"tray forwarded copydata type=%llu size=%lu from pid=%lu (explorer %ls) -> %lld",
          static_cast<unsigned long long>(cds->dwData), cds->cbData, senderPid,
          explorer ? L"found" : L"MISSING", static_cast<long long>(explorerResult));
    }
    return explorerResult;
  }
  if (!cds->lpData || !cds->cbData) return explorerResult;
  TrayNotifyRecord record;
  TrayApplyResult applied;
  const bool parsed = ParseTrayNotifyRecord(cds->lpData, cds->cbData, record);
  if (parsed) {
    applied = ApplyTrayRecord(s->icons, record, s->serial, kIconOps);
    if (applied.publish) ArmPublish(s);
  }
  if (cds->cbData >= 32 && s->notifyLogs < 300) {
    uint32_t message = 0;
    std::memcpy(&message, static_cast<const uint8_t*>(cds->lpData) + 4, 4);
    if (message != kTrayModify) {
      ++s->notifyLogs;
      Log(L"tray notify msg=%lu uid=%u flags=0x%X owner pid=%lu -> ours=%d explorer=%lld",
          static_cast<unsigned long>(message), record.id, record.flags, senderPid,
          applied.handled ? 1 : 0, static_cast<long long>(explorerResult));
    }
  }
  return applied.handled ? 1 : explorerResult;
}

DWORD WINAPI TrayThread(void* param) {
  const std::unique_ptr<TrayThreadState> owned(static_cast<TrayThreadState*>(param));
  TrayThreadState* s = owned.get();
  Log(L"tray: host thread started");
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = TrayHost::WndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"Shell_TrayWnd";
  // A second start finds the class already registered, which is fine.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    Log(L"tray: RegisterClassExW failed (%lu)", GetLastError());
  }
  s->taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  s->window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"Shell_TrayWnd", L"", WS_POPUP, 0, 0,
                              0, 0, nullptr, nullptr, wc.hInstance, nullptr);
  if (s->window) {
    SetWindowLongPtrW(s->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
    ChangeWindowMessageFilterEx(s->window, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
    Upkeep(s);
    SetTimer(s->window, kUpkeepTimer, kUpkeepMs, nullptr);
    g_hookState = s;
    s->hook.reset(SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, nullptr, OnWinEvent, 0, 0,
                                  WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS));
  }
  s->shared->window = s->window;
  SetEvent(s->ready.get());
  if (!s->window) return 1;
  Broadcast(s);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (void (*hook)() = g_threadEndHook.load()) hook();
  s->hook.reset();
  // A host whose Stop timed out ends late, when the next host may already
  // have published its own state: withdraw only our own.
  TrayThreadState* own = s;
  g_hookState.compare_exchange_strong(own, nullptr);
  s->shared->window = nullptr;
  DestroyIcons(s->icons);
  return 0;
}

}  // namespace

void SetTrayAgeOverrideForTest(double seconds) { g_ageOverride = seconds; }

void SetTrayThreadEndHookForTest(void (*hook)()) { g_threadEndHook = hook; }

HWND TrayHookWindowForTest() {
  const TrayThreadState* s = g_hookState.load();
  return s ? s->window : nullptr;
}

LRESULT CALLBACK TrayHost::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<TrayThreadState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_COPYDATA:
      return OnCopyData(s, wParam, lParam);
    case WM_TIMER:
      if (wParam == kUpkeepTimer) Upkeep(s);
      if (wParam == kPublishTimer) Publish(s);
      return 0;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  if (msg >= WM_USER && msg <= 0x7FFF) {
    const uint64_t start = GetTickCount64();
    LRESULT result = -1;
    DWORD_PTR answer = 0;
    if (HWND explorer = Taskbar::FindExplorerTray()) {
      result = SendMessageTimeoutW(explorer, msg, wParam, lParam, SMTO_ABORTIFHUNG, 300, &answer)
                   ? static_cast<LRESULT>(answer)
                   : 0;
    }
    LogMessage(s, msg, wParam, lParam, result, GetTickCount64() - start);
    return result < 0 ? 0 : result;
  }
  if (msg >= 0xC000) LogMessage(s, msg, wParam, lParam, 0, 0);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool TrayHost::Start(HWND listener) {
  if (thread) return true;
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) return false;
  auto s = std::make_unique<TrayThreadState>();
  s->listener = listener;
  s->shared = std::make_shared<TrayShared>();
  if (!DuplicateHandle(GetCurrentProcess(), event.get(), GetCurrentProcess(), s->ready.put(), 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return false;
  std::shared_ptr<TrayShared> sharedCopy = s->shared;
  UniqueHandle h(CreateThread(nullptr, 0, TrayThread, s.get(), 0, nullptr));
  if (!h) return false;
  // From here on the thread owns s.
  s.release();
  thread = std::move(h);
  ready = std::move(event);
  shared = std::move(sharedCopy);
  WaitForSingleObject(ready.get(), 3000);
  windowCreated = shared->window.load() != nullptr;
  running = true;
  return true;
}

void TrayHost::Stop() {
  if (thread) {
    if (HWND w = shared ? shared->window.load() : nullptr) PostMessageW(w, WM_CLOSE, 0, 0);
    WaitForSingleObject(thread.get(), 2000);
    thread.reset();
    ready.reset();
  }
  running = false;
  windowCreated = false;
  DestroyIcons(icons);
  if (onChanged) onChanged();
}

void TrayHost::ApplySnapshot(LPARAM snapshot) {
  auto* list = reinterpret_cast<std::vector<TrayIcon>*>(snapshot);
  if (!list) return;
  if (!running) {
    DestroyIcons(*list);
    delete list;
    return;
  }
  TakeOverTrayIcons(*list, icons);
  DestroyIcons(icons);
  icons = std::move(*list);
  delete list;
  if (onChanged) onChanged();
}

void TrayHost::SetBypass(const std::wstring& list) {
  std::vector<std::wstring> parsed = ParseTrayBypass(list);
  std::lock_guard<std::mutex> lock(g_bypassMutex);
  g_bypass = std::move(parsed);
}

void TrayHost::Click(int index, bool right, bool doubleClick, POINT screen) {
  if (index < 0 || index >= static_cast<int>(icons.size())) return;
  const TrayIcon icon = icons[index];
  if (!icon.owner || !IsWindow(icon.owner) || !icon.callbackMessage) return;
  DWORD pid = 0;
  GetWindowThreadProcessId(icon.owner, &pid);
  if (pid) AllowSetForegroundWindow(pid);
  for (const auto& [w, l] : TrayClickMessages(icon, right, doubleClick, screen))
    PostMessageW(icon.owner, icon.callbackMessage, w, l);
}
