// Which application a window or a pinned item belongs to, what it is called,
// and the small shell actions the dock, the menu bar and the notch share.
// Kept apart from the dock so the notch process links it on its own.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

#include "config/config.h"  // PinnedApp

// One window's application.
struct AppIdentity {
  std::wstring exePath;  // image path as the system reports it; empty when unreadable
  std::wstring aumid;    // AppUserModelID, case unchanged; empty when none
  std::wstring key;      // the app key (see AppKey)
  DWORD pid = 0;         // for a frame-host window: the hosted application's process
};

// The identity that groups windows and pins: "aumid:" + lower(aumid), else
// "exe:" + lower(exePath), else "pid:%u".
std::wstring AppKey(const std::wstring& exePath, const std::wstring& aumid, DWORD pid);

AppIdentity AppIdentityForWindow(HWND hwnd);

// Full image path of a process, empty when it cannot be read.
std::wstring ProcessImagePath(DWORD pid);

// EnumChildWindows callback of the frame-host walk: stops at the first child
// window whose process differs from hostPid and stores it in hostedPid.
struct HostedAppSearch {
  DWORD hostPid = 0;
  DWORD hostedPid = 0;  // 0 = none found
};
BOOL CALLBACK HostedAppChildProc(HWND child, LPARAM search /* HostedAppSearch* */);

// EnumWindows callback: stops at the first visible, unowned top-level window
// whose application's AppUserModelID, lower-cased, equals `aumid`.
struct AumidWindowSearch {
  std::wstring aumid;  // wanted, lower case
  HWND hwnd = nullptr; // found window
};
BOOL CALLBACK FindAumidWindowProc(HWND hwnd, LPARAM search /* AumidWindowSearch* */);

// "shell:AppsFolder\" + aumid when that item exists, else fallback.
std::wstring AppsFolderTarget(const std::wstring& fallback, const std::wstring& aumid);
// Display name of an application; never empty.
std::wstring ShellDisplayName(const std::wstring& exePath, const std::wstring& aumid);
// Display name of a notification card's application (by its app id).
std::wstring AppDisplayName(const std::wstring& appId);
// The version resource's FileDescription, trimmed; empty when missing.
std::wstring FileDescription(const std::wstring& path);
// Case-insensitive suffix test.
bool EndsWithNoCase(const std::wstring& s, const std::wstring& suffix);

// A pin for a dropped or chosen path; false when the path does not exist.
bool PinnedAppFromPath(const std::wstring& path, PinnedApp& out);
// A pin for a running window's application.
PinnedApp PinnedAppFromWindow(const AppIdentity& id);

// Opens a file, program, folder or address with the shell on a detached
// thread; empty parameters or verb are passed as absent. Empty file: nothing.
void LaunchAsync(const std::wstring& file, const std::wstring& params, const std::wstring& verb);
// Opens Explorer with the path selected; nothing for "", "shell:" paths and
// texts holding a quotation mark (no file name does).
void RevealInExplorer(const std::wstring& path);
// Each character is a virtual-key code: all keys down in order, then all up in
// reverse order, in one SendInput call.
void SendKeyChord(const std::wstring& keys);

// Seams for what these routines hand to the system. Tests replace them; the
// defaults are the real calls. Each setter returns the previous function.
using ShellExecuteFn = std::function<BOOL(SHELLEXECUTEINFOW*)>;
using SendInputFn = std::function<UINT(UINT count, INPUT* inputs)>;
using PluginAppNameFn = std::function<std::wstring(const std::wstring& appId)>;
ShellExecuteFn SetShellExecuteForLaunch(ShellExecuteFn fn);
// The function launches are handed to: the seam when set, else ShellExecuteExW.
// For callers that need their own flags or the launch's result.
ShellExecuteFn ShellExecuteForLaunch();
SendInputFn SetSendInputForChords(SendInputFn fn);
// Names the application of a "plugin:" card id; set by the notch's plugin side.
PluginAppNameFn SetPluginAppName(PluginAppNameFn fn);
// Forgets the process-wide AUMID and display-name caches (tests only).
void ResetAppIdentityCaches();
