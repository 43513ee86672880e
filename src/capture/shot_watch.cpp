#include "capture/shot_watch.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cwctype>
#include <utility>

#include "base/log.h"
#include "base/owners.h"
#include "base/util.h"
#include "capture/capture.h"

struct ShotWatch::Shared {
  UniqueHandle stop;  // manual reset; set by Stop
  Callback callback;
  std::wstring folder;
  bool defaultFolder = true;  // ScreenshotsFolder, looked up by the thread
};

namespace ShotWatchRules {

bool IsImageName(const std::wstring& name) {
  const size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos) return false;
  std::wstring ext = name.substr(dot);
  for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(c));
  return ext == L".png" || ext == L".jpg" || ext == L".jpeg" || ext == L".bmp" || ext == L".gif";
}

bool IsOwnCapture(const std::wstring& name) {
  return name.find(L"_editada") != std::wstring::npos ||
         name.find(L"Captura larga") != std::wstring::npos ||
         name.find(L"Captura de \u00e1rea") != std::wstring::npos;
}

void ListImageFiles(const std::wstring& folder, std::set<std::wstring>& names) {
  WIN32_FIND_DATAW fd{};
  UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &fd));
  if (!find) return;
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (IsImageName(fd.cFileName)) names.insert(fd.cFileName);
  } while (FindNextFileW(find.get(), &fd));
}

NameDiff DiffNames(const std::set<std::wstring>& known, const std::set<std::wstring>& current) {
  NameDiff diff;
  std::set_difference(current.begin(), current.end(), known.begin(), known.end(),
                      std::back_inserter(diff.added));
  std::set_difference(known.begin(), known.end(), current.begin(), current.end(),
                      std::back_inserter(diff.removed));
  return diff;
}

}  // namespace ShotWatchRules

namespace {

using ShotWatchRules::DiffNames;
using ShotWatchRules::IsOwnCapture;
using ShotWatchRules::ListImageFiles;

// Waits for a new file to be written out: up to 12 rounds 200 ms apart, it
// is announced once two readings agree on a non-zero size and it opens for
// reading. A file that never gets there is given up silently.
void AnnounceWhenComplete(const ShotWatch::Shared& shared, const std::wstring& folder,
                          const std::wstring& name) {
  const std::wstring path = folder + L"\\" + name;
  bool havePrevious = false;
  unsigned long long previous = 0;
  for (int round = 0; round < 12; ++round) {
    WIN32_FILE_ATTRIBUTE_DATA fa{};
    if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &fa)) {
      const unsigned long long size =
          (static_cast<unsigned long long>(fa.nFileSizeHigh) << 32) | fa.nFileSizeLow;
      const bool stable = havePrevious && size != 0 && size == previous;
      havePrevious = true;
      previous = size;
      if (stable) {
        UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) {
          file.reset();
          std::shared_ptr<ToastImage> thumb = LoadFile(path, 96);
          Log(L"notch: new screenshot %ls", name.c_str());
          PostToUi([cb = shared.callback, path, thumb]() {
            if (cb) cb(path, thumb);
          });
          return;
        }
      }
    }
    Sleep(200);
  }
}

void Watch(const ShotWatch::Shared& shared) {
  const std::wstring folder = shared.defaultFolder ? ScreenshotsFolder() : shared.folder;
  if (folder.empty()) return;
  CreateDirectoryW(folder.c_str(), nullptr);
  std::set<std::wstring> known;
  ListImageFiles(folder, known);
  UniqueChangeNotification change(FindFirstChangeNotificationW(
      folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE));
  if (!change) return;
  const HANDLE waits[2] = {shared.stop.get(), change.get()};
  for (;;) {
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
    // Lets a burst of changes (a copy in several writes) settle first.
    if (WaitForSingleObject(shared.stop.get(), 300) != WAIT_TIMEOUT) break;
    FindNextChangeNotification(change.get());
    std::set<std::wstring> current;
    ListImageFiles(folder, current);
    const ShotWatchRules::NameDiff diff = DiffNames(known, current);
    for (const std::wstring& name : diff.added) {
      known.insert(name);
      if (IsOwnCapture(name)) continue;
      AnnounceWhenComplete(shared, folder, name);
    }
    for (const std::wstring& name : diff.removed) known.erase(name);
  }
}

DWORD WINAPI WatchThread(void* param) {
  std::unique_ptr<std::shared_ptr<ShotWatch::Shared>> shared(
      static_cast<std::shared_ptr<ShotWatch::Shared>*>(param));
  const HRESULT co = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  Watch(**shared);
  if (SUCCEEDED(co)) CoUninitialize();
  return 0;
}

}  // namespace

void ShotWatch::Start() {
  auto s = std::make_shared<Shared>();
  s->defaultFolder = true;
  StartThread(std::move(s));
}

void ShotWatch::Start(const std::wstring& folder) {
  auto s = std::make_shared<Shared>();
  s->defaultFolder = false;
  s->folder = folder;
  StartThread(std::move(s));
}

void ShotWatch::StartThread(std::shared_ptr<Shared> s) {
  if (thread) return;
  s->stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!s->stop) return;
  s->callback = callback;
  auto param = std::make_unique<std::shared_ptr<Shared>>(s);
  thread.reset(CreateThread(nullptr, 0, &WatchThread, param.get(), 0, nullptr));
  if (!thread) return;
  param.release();  // the thread owns its reference now
  SetThreadPriority(thread.get(), THREAD_PRIORITY_BELOW_NORMAL);
  shared = std::move(s);
}

void ShotWatch::Stop() {
  if (!thread) return;
  if (shared) SetEvent(shared->stop.get());
  WaitForSingleObject(thread.get(), 3000);
  thread.reset();
  shared.reset();
}
