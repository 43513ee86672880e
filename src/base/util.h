// Posting to the UI thread and the small routines every part shares.
#pragma once
#include <windows.h>
#include <objidl.h>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Private messages of the shell's and the notch's main windows.
constexpr UINT kMsgTrayIcons = 0x8002;    // lParam: heap list of tray icons
constexpr UINT kMsgMenuTitles = 0x8003;   // lParam: heap menu-reader result
constexpr UINT kMsgOpenSettings = 0x8004;
constexpr UINT kMsgStatusChanged = 0x8005;
constexpr UINT kMsgAppBar = 0x8006;
constexpr UINT kMsgRunClosure = 0x8007;   // lParam: heap closure from PostToUi

// The main window of this process: the shell's "Quorvane.Main" or the notch's
// "Notch.Main". Only one of them is ever set in one process.
void SetShellMainWindow(HWND hwnd);
void SetNotchMainWindow(HWND hwnd);
HWND ShellMainWindow();
HWND NotchMainWindow();

// Heap payloads that travel in lParam of 0x8002, 0x8003 and 0x8007. Any
// program can post those message numbers to our main window, so the receiver
// only touches a pointer this process registered before posting it.
void RegisterPayload(const void* p);
bool TakePayload(const void* p);   // true once for a registered pointer
void ForgetPayload(const void* p); // the post failed: the sender frees it

// Runs the closure later on the UI thread of this process (never on the
// caller's thread). Dropped unrun when no main window exists or posting fails.
void PostToUi(std::function<void()> fn);
// The receiving side of message 0x8007: runs and frees a registered closure,
// ignores anything else. Returns whether it ran one.
bool RunPostedClosure(LPARAM lParam);

double NowSeconds();
// Whether the left, right or middle mouse button is held now (for popups that
// close on a press anywhere else, which they learn by polling).
bool AnyMouseButtonDown();
// OpenClipboard with owner, tried up to eight times 15 ms apart: another
// program (a clipboard manager, a reader) may hold it for a moment.
bool OpenClipboardWithRetry(HWND owner);
std::wstring FormatW(const wchar_t* fmt, ...);
std::wstring FormatV(const wchar_t* fmt, va_list ap);
bool ConfirmYesNo(const std::wstring& question);
// RtlGetVersion looked up at run time; zeros when missing.
void WindowsVersion(DWORD& major, DWORD& minor, DWORD& build);
bool IsWindows11();
// Whether this process runs under Wine (its ntdll exports its version;
// Windows' does not). Looked up once.
bool UnderWine();
bool IsWindows11Build(DWORD build);
float SmoothStep(float x);

struct RectF { float left, top, right, bottom; };
bool PointInRectF(const RectF& r, float x, float y);

// UTF-8 <-> UTF-16.
std::wstring Utf8ToWide(const std::string& s);
std::string WideToUtf8(const std::wstring& s);
// UTF-8 bytes and their count (database text); empty when bytes is null or
// count is 0 or less.
std::wstring Utf8ToWide(const char* bytes, int count);
// Bytes in the given code page (CP_UTF8, 28591 Latin-1, 1252 Western...) to
// UTF-16; empty when bytes is empty or the system cannot convert them.
std::wstring CodePageToWide(std::string_view bytes, UINT codePage);

// The running executable and its folder, read whole at any length (a long
// install path is never cut at MAX_PATH); empty when it cannot be read.
std::wstring ExePath();
std::wstring ModulePath();
std::wstring ModuleFolder();
// Where the executable's file name comes from: GetModuleFileNameW of the
// running module, with its contract (writes at most size characters with a
// terminator, answers size when the buffer is too small, 0 on failure).
// Tests put in a reader that answers long paths; empty: the real call.
using ModuleFileNameReader = std::function<DWORD(wchar_t* buf, DWORD size)>;
void SetModuleFileNameReader(ModuleFileNameReader reader);
// The form of a full path that file calls accept beyond MAX_PATH ("\\?\" or
// "\\?\UNC\" in front); short and relative paths are given back unchanged.
std::wstring LongPathForm(const std::wstring& path);
