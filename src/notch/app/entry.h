// The notch process: "Quorvane.exe --notch" and its switches.
#pragma once
#include <windows.h>

#include <string>

#include "notch/app/process_rules.h"

// Runs the notch, or hands the request to the copy that already runs. Exit
// code 0 when forwarded or nothing to do, 3 when the main window could not be
// created, else the code WM_QUIT carried.
int NotchMain(const std::wstring& commandLine);

// Delivers a second start's one request to the running "Notch.Main".
void SendNotchRequest(HWND notch, const NotchRequest& request);
