// The updater: reads the published manifest (version, installer address,
// SHA-256, notes) over HTTPS, compares the version with this build's, and on
// request downloads the installer, checks its hash and starts it silently.
// Every function blocks on network and disk and keeps no state: callers run
// them on worker threads. Error texts are meant for the user.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct UpdateInfo {
  std::wstring version;
  std::wstring url;
  std::wstring sha256;
  std::wstring notes;
};

// Fills info and whether it is newer than this build; false with the reason
// in error when the check failed.
bool CheckForUpdate(UpdateInfo& info, bool& newer, std::wstring& error);
// Downloads, checks and silently starts the announced installer; true when it
// was started, else false with the reason in error.
bool InstallUpdateFrom(const UpdateInfo& info, std::wstring& error);
// Downloads an https address (or, in the local test mode, copies a drive
// path) to target. An installer above kUpdateInstallerLimit fails; a partial
// file is never left behind.
bool DownloadFile(const std::wstring& source, const std::wstring& target, std::wstring& error);

// The manifest as read from its bytes.
struct UpdateManifest {
  // Read at most this much: the block that brings the total above 1 MiB is
  // the last one read.
  static constexpr uint64_t kReadBlock = 8192;
  static constexpr uint64_t kReadLimit = 1048576 + kReadBlock;
  // One JSON object; its "version" must read as a version. False with the
  // user's text otherwise.
  static bool Parse(std::string_view bytes, UpdateInfo& out, std::wstring& error);
};

constexpr uint64_t kUpdateInstallerLimit = 512ull * 1024 * 1024;

// Four runs of 1 to 9 decimal digits joined by '.', at the start of text;
// anything may follow ("1.2.3.4-beta").
bool ParseUpdateVersion(std::wstring_view text, uint32_t parts[4]);
// The manifest's version is above this build's (1.0.2612.10).
bool IsNewerVersion(const UpdateInfo& info);
// "Quorvane-Setup-" + the version's digits and dots + ".exe".
std::wstring UpdateInstallerName(const std::wstring& version);

// How an address may be fetched. A drive path ("C:\...") is taken only in the
// local test mode; a path beginning with "\\" never (a share would bypass
// HTTPS).
enum class UpdateAddressKind { kHttps, kLocalFile, kRefused };
UpdateAddressKind ClassifyUpdateAddress(const std::wstring& address, bool localAllowed);
// The manifest address: QUORVANE_UPDATE_URL when set, not empty and shorter
// than 1024 units, else the built-in one.
std::wstring UpdateManifestAddress();
// The built-in address (https, path "/update/latest.json").
std::wstring BuiltInUpdateAddress();
// The manifest address names a local file: the test mode.
bool UpdateLocalMode(const std::wstring& manifestAddress);

// What the updater reaches the world through; empty members take the real
// ones (WinHTTP / CopyFileW, ShellExecuteExW, GetTempPathW).
struct UpdateSeams {
  // Fetches source to target, at most limit bytes: more is an error unless
  // cutAtLimit, when the file keeps the first limit bytes.
  std::function<bool(const std::wstring& source, const std::wstring& target, uint64_t limit, bool cutAtLimit,
                     bool localAllowed, std::wstring& error)>
      download;
  // Starts the installer with its parameters; true when it started.
  std::function<bool(const std::wstring& path, const std::wstring& parameters)> launch;
  // The folder the per-check folders are made in, ending in '\'.
  std::wstring tempRoot;
  // The manifest address (empty: UpdateManifestAddress()).
  std::wstring manifestAddress;
};

bool CheckForUpdateWith(const UpdateSeams& seams, UpdateInfo& info, bool& newer, std::wstring& error);
bool InstallUpdateFromWith(const UpdateSeams& seams, const UpdateInfo& info, std::wstring& error);
// The real fetch behind DownloadFile, with its limit.
bool FetchUpdateFile(const std::wstring& source, const std::wstring& target, uint64_t limit, bool cutAtLimit,
                     bool localAllowed, std::wstring& error);

// The parameters the installer is started with.
constexpr const wchar_t* kUpdateInstallerParameters = L"/SILENT /CLOSEAPPLICATIONS /NORESTART /RELAUNCH=1";
// The name every per-check folder starts with, under the temporary folder.
constexpr const wchar_t* kUpdateFolderPrefix = L"quorvane-update-";
