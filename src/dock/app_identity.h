// Which application a window or a pinned item belongs to.
#pragma once
#include <windows.h>
#include <string>

// Full image path of a process, empty when it cannot be read.
std::wstring ProcessImagePath(DWORD pid);
