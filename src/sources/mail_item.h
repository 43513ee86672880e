// One new unread mail as the Gmail poll hands it to the notch.
#pragma once
#include <string>

struct MailItem {
  std::wstring account;
  std::string id;            // the Gmail message id
  std::wstring from;         // display name, else the address
  std::wstring subject;
  std::wstring snippet;      // HTML entities decoded
  std::wstring fromHeader;   // the whole decoded From header
};
