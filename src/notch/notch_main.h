// The notch process.
#pragma once
#include <string>

int NotchMain(const std::wstring& commandLine);
