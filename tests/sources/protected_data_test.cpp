#include <gtest/gtest.h>

#include <windows.h>
#include <dpapi.h>

#include <string>

#include "sources/protected_data.h"

namespace {

// The description the system stored with the protected bytes.
std::wstring StoredDescription(const std::string& bytes) {
  DATA_BLOB in{static_cast<DWORD>(bytes.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
  DATA_BLOB out{};
  LPWSTR description = nullptr;
  if (!CryptUnprotectData(&in, &description, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out))
    return L"(refused)";
  std::wstring text = description ? description : L"";
  LocalFree(description);
  LocalFree(out.pbData);
  return text;
}

}  // namespace

TEST(ProtectedData, RoundTripsAnyBytesWithoutShowingThem) {
  const std::string secrets[] = {
      "1//0gRefreshTokenValue-abc_123",
      std::string("with\0nul and \xff bytes", 22),
      std::string(100000, 'k'),
  };
  for (const std::string& plain : secrets) {
    SCOPED_TRACE(plain.size());
    std::optional<std::string> sealed = ProtectForUser(plain, L"Notch Google");
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(sealed->find(plain.substr(0, 16)), std::string::npos);
    EXPECT_EQ(StoredDescription(*sealed), L"Notch Google");
    std::optional<std::string> back = UnprotectForUser(*sealed);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, plain);
  }
}

TEST(ProtectedData, KeepsTheDescriptionItWasGiven) {
  std::optional<std::string> sealed = ProtectForUser("ghp_token", L"Notch GitHub");
  ASSERT_TRUE(sealed.has_value());
  EXPECT_EQ(StoredDescription(*sealed), L"Notch GitHub");
}

TEST(ProtectedData, DamagedOrForeignBytesGiveNothing) {
  std::optional<std::string> sealed = ProtectForUser("secret", L"Notch Google");
  ASSERT_TRUE(sealed.has_value());
  std::string flipped = *sealed;
  flipped[flipped.size() / 2] ^= 0x5A;
  std::string cut = sealed->substr(0, sealed->size() / 2);
  const std::string bad[] = {"", "plain text, never protected", flipped, cut};
  for (const std::string& bytes : bad) {
    SCOPED_TRACE(bytes.size());
    EXPECT_FALSE(UnprotectForUser(bytes).has_value());
  }
}
