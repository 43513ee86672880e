// Opening a mail account's address in the way the user chose for it. For now
// the address goes to the default handler.
#pragma once
#include <string>

#include "desktop/app_identity.h"

inline void OpenMail(const std::wstring& account, const std::wstring& address) {
  (void)account;
  LaunchAsync(address, L"", L"open");
}
