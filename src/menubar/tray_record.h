// Reading the icon records that Shell_NotifyIcon sends to the tray window,
// and the rules that keep the host's icon list. Plain values only, so the
// tray thread's behaviour is tested without a tray.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "menubar/tray_icon.h"

constexpr uint32_t kTrayRecordSignature = 0x34753423;
constexpr size_t kTrayRecordCopy = 964;   // bytes read from a block at most
constexpr uint32_t kTrayRecordUsable = 956;

enum TrayNotifyMessage : uint32_t {
  kTrayAdd = 0,
  kTrayModify = 1,
  kTrayDelete = 2,
  kTraySetFocus = 3,
  kTraySetVersion = 4,
};

constexpr uint32_t kTrayFlagMessage = 0x1;
constexpr uint32_t kTrayFlagIcon = 0x2;
constexpr uint32_t kTrayFlagTip = 0x4;
constexpr uint32_t kTrayFlagState = 0x8;
constexpr uint32_t kTrayFlagGuid = 0x20;
constexpr uint32_t kTrayStateHidden = 0x1;

// One record as read from a WM_COPYDATA block with dwData 1.
struct TrayNotifyRecord {
  uint32_t message = 0;
  uint32_t declaredSize = 0;
  uint32_t usableSize = 0;
  HWND owner = nullptr;  // the 32-bit handle widened without sign extension
  uint32_t id = 0;
  uint32_t flags = 0;
  uint32_t callbackMessage = 0;
  HICON icon = nullptr;
  std::wstring tip;
  uint32_t state = 0;
  uint32_t stateMask = 0;
  uint32_t version = 0;
  bool hasVersion = false;  // the usable size reaches the version
  GUID guid{};
  bool hasGuid = false;     // flag 0x20 and the usable size reaches the GUID
};

// False for blocks shorter than 32 bytes and a wrong signature.
bool ParseTrayNotifyRecord(const void* data, size_t size, TrayNotifyRecord& out);

// How the list touches icon handles; the tray thread passes CopyIcon and
// DestroyIcon, tests pass counters.
struct TrayIconOps {
  HICON (*copy)(HICON) = nullptr;
  void (*destroy)(HICON) = nullptr;
};

struct TrayApplyResult {
  bool handled = false;
  bool publish = false;  // the list changed in a way the bar must see
};

// Applies one record to the thread's list. serial is the thread's counter.
TrayApplyResult ApplyTrayRecord(std::vector<TrayIcon>& icons, const TrayNotifyRecord& record,
                                uint64_t& serial, const TrayIconOps& ops);

// The messages a click posts to the owner, in order: (wParam, lParam).
std::vector<std::pair<WPARAM, LPARAM>> TrayClickMessages(const TrayIcon& icon, bool right,
                                                         bool doubleClick, POINT screen);

// TrayBypass split at ';', lower-cased, trimmed, empty pieces dropped.
std::vector<std::wstring> ParseTrayBypass(const std::wstring& text);

// Seconds between a process's creation and now (FILETIME units as numbers):
// 0 when the creation is not earlier.
double TrayProcessAge(uint64_t creation, uint64_t now);

// Until when (GetTickCount64 milliseconds) a listed process of this age makes
// the host step aside: 0 from 60 s of age on.
uint64_t TrayStepAsideLimit(uint64_t nowMs, double ageSeconds);

// The step-aside deadline after a window of a process with this limit
// appeared: 20 s from now while the process is within its limit and that is
// later than the current deadline, else the current deadline.
uint64_t TrayStepAsideDeadline(uint64_t nowMs, uint64_t limit, uint64_t deadline);

// The snapshot takes over from the old list what is still right: each new
// icon finds the old one with the same owner and id, takes its key, and its
// bitmap when the icon has not changed since.
void TakeOverTrayIcons(std::vector<TrayIcon>& fresh, std::vector<TrayIcon>& old);
