// The per-user data folder every role writes its files into.
#pragma once
#include <string>

// The data folder under parent (the roaming application-data folder, or the
// temporary folder when that is unavailable): parent + "\Quorvane", moved
// there from the former "\Brisalunde" once, created when missing.
std::wstring DataDirUnder(const std::wstring& parent);
// The data folder under the roaming application-data folder.
std::wstring DataDir();
