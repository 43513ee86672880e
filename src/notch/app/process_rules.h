// The notch process's small rules, on plain values: its switches and the one
// request a second start forwards, the capture shortcuts, the idle drop's
// delay and the texts of a Google sign-in.
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

// The text after the first occurrence of the switch, without leading and
// trailing blanks and double quotes; empty when the switch is absent.
std::wstring SwitchValue(const std::wstring& commandLine, const std::wstring& name);

struct NotchSwitches {
  bool gmailLogin = false;
  bool googleLogin = false;
  bool gmailLogout = false;
  bool testTasks = false;
  bool testMedia = false;
  bool test = false;  // only without --test-tasks and --test-media
  bool quit = false;
  std::wstring editVideo;
  std::wstring editShot;
};
// Switches are found by substring. Everything after the first --edit-video or
// --edit-shot is a path, so the other switches are looked for only before it.
NotchSwitches ParseNotchSwitches(const std::wstring& commandLine);

// The one request a second start hands to the running notch: a WM_COPYDATA
// with a path (code 2 or 3) or one posted message (WM_NULL when none applies).
struct NotchRequest {
  bool copy = false;
  ULONG_PTR code = 0;   // copy: CopyEditVideo or CopyEditShot
  UINT message = 0;     // !copy: the message to post
  std::wstring path;    // copy: the path
};
NotchRequest ForwardRequest(const NotchSwitches& s);

// The modifiers of a capture shortcut's choice ("Ctrl+Alt|Ctrl+Mayús|
// Ctrl+Alt+Mayús|Ninguno|Ctrl+Win+Mayús"), always with MOD_NOREPEAT. Choice 3
// ("Ninguno") registers nothing; the caller checks it.
UINT HotKeyModifiers(int choice);
constexpr int kHotKeyNone = 3;

// Hot keys 1 (long screenshot), 2 (area screenshot) and 3 (area video).
struct HotKeyPlan {
  bool wanted = false;
  UINT modifiers = 0;
  UINT key = 0;
};
// From the (choice, letter 0..25) of each shortcut. A shortcut on the same
// choice and letter as an earlier one is left to the earlier one.
std::array<HotKeyPlan, 3> PlanHotKeys(int scrollKey, int scrollLetter, int shotKey, int shotLetter,
                                      int videoKey, int videoLetter);

// The process's uniform random numbers in [0, 1): a 32-bit linear
// congruential generator seeded once with GetTickCount.
double Rand01();
// Tests start the sequence from a known state.
void SeedRand01(uint32_t state);

// The delay of the next idle drop in ms, drawing one Rand01; -1 (and no draw)
// when the notch is off or NotchIdle is not 1, 2 or 3.
int IdleDropDelayMs(bool notchEnabled, int notchIdle);

// What a Google sign-in shows and does, from the credentials present.
struct GoogleConnectPlan {
  std::wstring text;    // the information card
  bool connect = false; // start the sign-in; else open google.ini in Notepad
};
GoogleConnectPlan PlanGoogleConnect(bool gmail, bool hasGmailCredentials,
                                    bool hasCalendarCredentials);

// Logging is on with the option or when NOTCH_LOG exists (any value).
bool NotchLoggingWanted(bool loggingOption);
