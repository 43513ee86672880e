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

#include "menubar/tray/tray_icon.h"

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

// Wine's Shell_NotifyIconW sends its own layout instead of Windows' record:
// dwData is the NIM_ code, the block a 960-byte head (owner as 32 bits, id,
// flags, callback, tip, state, state mask, balloon text, version, balloon
// title and flags, GUID, then the icon's width, height, planes and bits per
// pixel) followed by the icon's mask bits and colour bits as GetBitmapBits
// gives them (rows padded to 16 bits). Icon handles do not cross processes
// there, so the bits are the icon.
//
// Wine sizes each part as the whole bitmap's bits rounded up to 16 once
// (WineBitmapBytes), which is less than the padded rows hold when a row's
// bits are no multiple of 16 (a 20 or 24 pixel mask): it sends the first
// rows and leaves the rest out. CreateBitmap reads every padded row
// (TrayBitmapBytes), so the bits are always handed over in a buffer of that
// size.
constexpr size_t kWineNotifyHead = 960;

struct WineNotifyBlock {
  TrayNotifyRecord record;  // icon left empty: the host makes one from the bits
  uint32_t width = 0, height = 0, planes = 0, bpp = 0;
  bool hasColour = false;   // false: a monochrome icon, mask twice the height
  // Exactly TrayBitmapBytes of the mask (width x height, or twice the height
  // for a monochrome icon, 1 bit) and of the colour bitmap; rows the block
  // left out are zero.
  std::vector<uint8_t> maskBits;
  std::vector<uint8_t> colourBits;
};

// Bytes Wine's sender puts in the block for a bitmap of that size: all its
// bits rounded up to 16 once.
size_t WineBitmapBytes(uint32_t width, uint32_t height, uint32_t planes, uint32_t bpp);

// Bytes CreateBitmap reads for a bitmap of that size: per plane, height rows
// of width x bpp bits each padded to 16 bits.
size_t TrayBitmapBytes(uint32_t width, uint32_t height, uint32_t planes, uint32_t bpp);

// True only for a block that is no Windows record and matches that layout
// exactly: a NIM_ code, the owner equal to the window in wParam, and the
// length equal to the head plus the bits its sizes call for, either as Wine
// sizes them or as whole padded rows. Any other length is refused.
bool ParseWineNotifyBlock(uint64_t dwData, const void* data, size_t size, uint64_t wParam,
                          WineNotifyBlock& out);
