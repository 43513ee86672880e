// Times the vault's load of a full index (60 items, with the orphan sweep
// over their files and a few strays) and AddDib of a 3840 x 2160 screen
// grab, and the clipboard history's recording of a 3000 x 2000 32-bit image
// just under its 24 MiB limit (its thumbnail is decoded on the UI thread).
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "base/util.h"
#include "notch/shelf/clipboard_history.h"
#include "notch/queue/notch_ini.h"
#include "notch/shelf/vault.h"
#include "notch/shelf/data_exchange.h"
#include "bench_clock.h"

namespace {

// Creates the file or replaces an existing one. The loading loop relies on this to put the same
// stray names back each round.
void PutFile(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

// Deletes only the files directly inside. A subfolder is left alone, and then the final
// RemoveDirectoryW fails and the folder stays.
void RemoveFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileW((folder + L"\\" + fd.cFileName).c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(folder.c_str());
}

// Red follows x, green y and blue x ^ y, each cut to a byte: x = 300, y = 2 gives 0xFF2C022E. The
// pixels then pass through BgraToDib, the form AddDib and the clipboard take.
std::vector<uint8_t> Gradient(int w, int h) {
  std::vector<uint32_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = 0xFF000000u | ((x & 255) << 16) | ((y & 255) << 8) | ((x ^ y) & 255);
  return BgraToDib(px.data(), w, h);
}

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // The process id keeps two runs at the same time out of each other's folder.
  std::wstring root = std::wstring(temp) + L"qvbench-vault-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(root.c_str(), nullptr);
  // Set before any vault or history exists, so that they work with an ini file inside the bench
  // folder, deleted at the end.
  SetNotchIniPathForTest(root + L"\\notch.ini");
  std::wstring folder = root + L"\\vault";

  {
    // This vault only fills the folder. It is destroyed at the closing brace, so the rounds below
    // have to load from disk.
    Vault v;
    v.folderOverride = folder;
    v.thumbSource = [](const std::wstring&, std::vector<uint32_t>&, int&, int&) { return false; };
    // The number makes each of the 60 texts different; each is 309 or 310 characters long.
    for (int i = 0; i < 60; ++i) v.AddText(L"snippet " + std::to_wstring(i) + std::wstring(300, L'x'));
  }
  const int rounds = 20;
  double total = 0;
  size_t items = 0;
  for (int r = 0; r < rounds; ++r) {
    // Written again each round and outside the timed span, so every sweep has strays to deal with
    // but their creation is not measured.
    for (int s = 0; s < 5; ++s) PutFile(folder + L"\\stray" + std::to_wstring(s) + L".bin", "x");
    // A new object each time, so Load never starts with the items of the round before.
    Vault v;
    v.folderOverride = folder;
    double start = Seconds();
    v.Load();
    total += Seconds() - start;
    items = v.items.size();
  }
  std::printf("%-34s %4zu items  %10.3f ms\n", "Vault::Load with its sweep", items, total / rounds * 1000.0);

  std::vector<uint8_t> dib = Gradient(3840, 2160);
  {
    Vault v;
    v.folderOverride = folder;
    v.thumbSource = [](const std::wstring&, std::vector<uint32_t>&, int&, int&) { return false; };
    v.Load();
    const int n = 3;
    double start = Seconds();
    bool ok = true;
    // AddDib stands before ok, so it still runs after a failure and the average always covers n
    // calls.
    for (int i = 0; i < n; ++i) ok = v.AddDib(dib) && ok;
    std::printf("%-34s %s  %10.3f ms\n", "Vault::AddDib 3840 x 2160", ok ? "ok  " : "fail",
                (Seconds() - start) / n * 1000.0);
  }

  // The clipboard history's listener is this program's own hidden window.
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  SetNotchMainWindow(window);
  std::vector<uint8_t> big = Gradient(3000, 2000);
  ClipboardHistory history;
  history.Start(window);
  const int n = 5;
  double spent = 0;
  for (int i = 0; i < n; ++i) {
    big[40] = static_cast<uint8_t>(i);  // a new image each round
    if (OpenClipboard(window)) {
      EmptyClipboard();
      // Once SetClipboardData succeeds the system owns the memory, so it is not freed here.
      SetClipboardData(CF_DIB, MakeClipboardGlobal(big.data(), big.size()));
      CloseClipboard();
    }
    double start = Seconds();
    // Called directly because this program runs no message loop to deliver the clipboard
    // notification. The time is therefore the handler's alone.
    history.OnClipboardUpdate();
    spent += Seconds() - start;
  }
  std::printf("%-34s %4zu kept   %10.3f ms  (%zu bytes)\n", "OnClipboardUpdate 3000 x 2000", history.entries.size(),
              spent / n * 1000.0, big.size());
  // The history is stopped while the window it was started with still exists.
  history.Stop(window);
  DestroyWindow(window);

  // RemoveDirectoryW takes only empty folders, so the vault folder and the ini file go before the
  // root.
  RemoveFolder(folder);
  DeleteFileW((root + L"\\notch.ini").c_str());
  RemoveDirectoryW(root.c_str());
  CoUninitialize();
  return 0;
}
