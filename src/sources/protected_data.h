// Secrets kept on disk (the online sources' refresh and access tokens) are
// protected for the current Windows user by the system's data protection: only
// this user on this machine can read them back. Never shows any user
// interface; no extra entropy.
#pragma once
#include <optional>
#include <string>

// The protected bytes of plain, carrying description (e.g. "Notch Google").
// Nothing when the system refuses.
std::optional<std::string> ProtectForUser(const std::string& plain,
                                          const std::wstring& description);
// The plain bytes of what ProtectForUser made for this user. Nothing for
// empty, damaged or foreign bytes.
std::optional<std::string> UnprotectForUser(const std::string& protectedBytes);
