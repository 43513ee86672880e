// Hiding Windows' own toast popups: recognised through out-of-context
// WinEvent hooks on the UI thread, they wake the notification source and,
// with NotchHideNative on, are moved off screen for a while after each card.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

// Replaces the callback run when a popup appears and sets the permanent hook.
void WatchToastPopups(std::function<void()> onPopup);
// Moves the current popups away and keeps doing so for 9 s.
void SuppressToastPopups();
// Timer 2: removes the suppress hooks once their time is over.
void ToastPopupUpkeep();
void StopToastPopupWatch();

bool IsToastPopup(HWND window);
void MoveToastPopupAway(HWND window);

// The rule of IsToastPopup over plain facts: the class name, the rectangle
// and the image path of the window's process.
bool IsToastPopupFacts(const std::wstring& className, const RECT& rect, const std::wstring& imagePath);

// Whether the suppress hooks are set now (tests).
bool ToastPopupsSuppressing();
