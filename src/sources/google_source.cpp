#include "sources/google_source.h"

#include "base/data_dir.h"

// Until the Google source reads its files: no template, no credentials, no
// account.
void EnsureGoogleIni() {}
std::wstring GoogleIniPath() { return DataDir() + L"\\google.ini"; }
bool HasGmailCredentials() { return false; }
bool HasCalendarCredentials() { return false; }
std::vector<std::wstring> ListGoogleAccounts() { return {}; }
bool GoogleWantsTasks() { return false; }
bool GoogleWantsCalendar() { return false; }
