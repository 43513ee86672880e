// "Buscar actualizaciones": the check runs on a detached thread and comes
// back through PostToUi; a newer version may be installed from the answer.
#include <mutex>
#include <thread>

#include "base/log.h"
#include "base/util.h"
#include "settings/action_rows.h"
#include "settings/settings_window.h"
#include "ui/dialogs.h"

namespace {

std::mutex g_updaterLock;
UpdaterCalls g_updater;

UpdaterCalls Updater() {
  std::lock_guard<std::mutex> lock(g_updaterLock);
  return g_updater;
}

}  // namespace

void SetUpdaterForTest(UpdaterCalls calls) {
  std::lock_guard<std::mutex> lock(g_updaterLock);
  g_updater = std::move(calls);
}

void SettingsWindow::CheckForUpdates(HWND owner) {
  std::thread([owner] { UpdateCheckThread(owner); }).detach();
}

void UpdateCheckThread(HWND owner) {
  const UpdaterCalls calls = Updater();
  UpdateInfo info;
  bool newer = false;
  std::wstring error;
  const bool ok = calls.check ? calls.check(info, newer, error) : CheckForUpdate(info, newer, error);
  Log(L"settings: update check ok=%d newer=%d", ok ? 1 : 0, newer ? 1 : 0);
  PostToUi([owner, info, ok, newer, error] { ShowUpdateResult(owner, info, ok, newer, error); });
}

void ShowUpdateResult(HWND owner, const UpdateInfo& info, bool ok, bool newer, const std::wstring& error) {
  const UpdateAnswer answer = UpdateAnswerFor(ok, newer, info, error);
  const int chosen = Dialogs::Message(OwnerIfStill(owner, SettingsWindow::Current()), answer.text, L"Quorvane",
                                      answer.flags);
  if (answer.offerInstall && chosen == IDYES) {
    UpdateInfo copy = info;
    std::thread([copy] { InstallUpdateThread(copy); }).detach();
  }
}

void InstallUpdateThread(UpdateInfo info) {
  const UpdaterCalls calls = Updater();
  std::wstring error;
  const bool ok = calls.install ? calls.install(info, error) : InstallUpdateFrom(info, error);
  if (ok) return;  // the installer closes and restarts everything
  Log(L"settings: update install failed");
  PostToUi([error] { Dialogs::Message(nullptr, error, L"Quorvane", MB_OK | MB_ICONWARNING); });
}
