// The requests the notch's main window "Notch.Main" answers: its private
// messages and its WM_COPYDATA codes. The shell, a second notch start and the
// notch itself all send them, so they live apart from everything else.
#pragma once
#include <windows.h>

// Private messages.
constexpr UINT MsgRunOnUi = 0x8007;  // a closure from PostToUi, as in every process
constexpr UINT MsgDemoCard = 0x8028;
constexpr UINT MsgQuit = 0x8029;
constexpr UINT MsgSettingsChanged = 0x802A;
constexpr UINT MsgDemoMedia = 0x802B;
constexpr UINT MsgDemoAgenda = 0x802C;
constexpr UINT MsgGmailLogin = 0x802D;
constexpr UINT MsgGmailLogout = 0x802E;
constexpr UINT MsgVaultZoneButton = 0x802F;
constexpr UINT MsgGoogleLogin = 0x8030;

// WM_COPYDATA codes (dwData). 1, 2, 3 and 10 go to the notch; 11 and 12 go
// from the notch to the shell's "Quorvane.Main".
constexpr ULONG_PTR CopyGoogleAccount = 1;  // UTF-16 e-mail address
constexpr ULONG_PTR CopyEditVideo = 2;      // UTF-16 path
constexpr ULONG_PTR CopyEditShot = 3;       // UTF-16 path
constexpr ULONG_PTR CopyPluginCommand = 10; // UTF-8 JSON
constexpr ULONG_PTR CopyNotchStarted = 11;  // empty
constexpr ULONG_PTR CopyPluginEvent = 12;   // UTF-8 JSON
