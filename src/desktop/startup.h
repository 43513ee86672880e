// The start-with-Windows entry and the system minimize animation.
#pragma once
#include <functional>
#include <string>

// Switches Windows' own minimize animation off while the shell plays its own
// effect, saving the user's value in [State] first; restores it.
void DisableMinimizeAnimation();
void RestoreMinimizeAnimation();
// Seam for tests: reading (false when it fails) and writing the system's
// iMinAnimate value. Empty functions restore SystemParametersInfoW.
void SetMinimizeAnimationSeam(std::function<bool(int*)> get, std::function<void(int)> set);

// Keeps HKCU\…\Run "Quorvane" in line with the option, leaving an entry that
// an installed copy owns alone.
void UpdateStartupEntry(bool enabled);

// The uninstall key of the installer, under HKCU and HKLM.
extern const wchar_t* const kUninstallKey;

// The decision of UpdateStartupEntry on plain values.
struct StartupFacts {
  std::wstring exe;        // own executable path
  std::wstring installed;  // InstallLocation, empty when not installed
  std::wstring current;    // the Run value as stored, empty when absent
  bool currentExists = false;  // the file the Run value names exists
};
enum class StartupAction { Write, Delete, Leave };
StartupAction DecideStartupEntry(bool enabled, const StartupFacts& facts);
// The path a Run value names: the text between the first pair of quotes when
// it starts with one, else the whole value.
std::wstring RunValuePath(const std::wstring& value);
