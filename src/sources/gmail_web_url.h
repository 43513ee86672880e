// The address of one message in the Gmail web interface.
#pragma once
#include <string>

#include "base/util.h"

// "+" in the address is the only character written encoded ("%2B").
inline std::wstring GmailWebUrl(const std::wstring& account, const std::string& id) {
  std::wstring user;
  for (wchar_t c : account) {
    if (c == L'+')
      user += L"%2B";
    else
      user += c;
  }
  return L"https://mail.google.com/mail/?authuser=" + user + L"#all/" + Utf8ToWide(id);
}
