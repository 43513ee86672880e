#include "sources/google_source.h"

#include "base/data_dir.h"

// Until the Google source reads its settings: no template, no credentials.
// The accounts come from their files (google_files.cpp).
void EnsureGoogleIni() {}
std::wstring GoogleIniPath() { return DataDir() + L"\\google.ini"; }
bool HasGmailCredentials() { return false; }
bool HasCalendarCredentials() { return false; }
