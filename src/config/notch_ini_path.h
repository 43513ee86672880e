// Where notch.ini lives: the notch's own settings file, which the notch, the
// online sources and the settings window all read and write.
#pragma once
#include <string>

// The data folder followed by "\notch.ini"; tests point it elsewhere.
std::wstring NotchIniPath();
// Replaces the data folder's notch.ini by path (empty: the real one again).
void SetNotchIniPathForTest(const std::wstring& path);
