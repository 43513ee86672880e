// The token set of one Google sign-in and one calendar of an account, as the
// worker keeps them and the account files carry them.
#pragma once
#include <cstdint>
#include <string>

struct Tokens {
  std::string refresh;       // UTF-8 refresh token
  std::string access;        // never stored on disk
  uint64_t expiry = 0;       // tick after which access is renewed
  std::wstring email;
  std::string gmailRefresh;  // a separate Gmail sign-in (loading and saving only)
  bool legacyGmail = false;  // refresh also carries the Gmail permission
};

struct CalendarEntry {
  std::wstring account;
  std::wstring id;
  std::wstring name;
  uint32_t color = 0x4285F4;  // 0xRRGGBB
  bool primary = false;
  bool selected = false;
};
