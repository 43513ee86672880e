// Where application user model ids and "shell:AppsFolder" items are read.
// Windows answers these through property stores and the shell; some systems
// (and test runs) cannot, so every read goes through one of two small seams.
#pragma once
#include <windows.h>

#include <string>

struct IShellLinkW;

class AumidSource {
 public:
  virtual ~AumidSource() = default;
  // The window's own property-store AppUserModelID, "" when none.
  virtual std::wstring WindowAumid(HWND hwnd) = 0;
  // The process's package AppUserModelID, "" when none or unsupported.
  virtual std::wstring ProcessAumid(DWORD pid) = 0;
  // A loaded shortcut's AppUserModelID, "" when none; lnkPath names it.
  virtual std::wstring ShortcutAumid(const std::wstring& lnkPath, IShellLinkW* link) = 0;
};

class AppsFolderSource {
 public:
  virtual ~AppsFolderSource() = default;
  // Whether "shell:AppsFolder\" + aumid names an item.
  virtual bool Exists(const std::wstring& aumid) = 0;
  // That item's normal display name, "" when none.
  virtual std::wstring DisplayName(const std::wstring& aumid) = 0;
};

// The process's sources (the system's by default). Setting null restores the
// default; the setters return the previous source. The caller keeps ownership.
AumidSource& Aumids();
AppsFolderSource& AppsFolder();
AumidSource* SetAumidSource(AumidSource* source);
AppsFolderSource* SetAppsFolderSource(AppsFolderSource* source);
