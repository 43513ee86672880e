// Times loading the sticker library of 50 packs of 200 stickers each (four
// categories of 50 in every pack, half of them in groups, a pack.json in
// every other pack): listings, pack.json files and one header per group.
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <string>

#include "base/owners.h"
#include "base/unique_handle.h"
#include "capture/stickers/library.h"
#include "bench_clock.h"

namespace {

// The header of a 64 x 64 PNG (the library reads 24 bytes of one per group).
const char kHeader[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x40\0\0\0\x40\x08\x06\0\0\0";

// True only when all n bytes went out, so a short write counts as a failure and main leaves that
// file out of its total. The handle closes on return.
bool WriteBytes(const std::wstring& path, const char* data, DWORD n) {
  UniqueHandle h(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return false;
  DWORD written = 0;
  return WriteFile(h.get(), data, n, &written, nullptr) && written == n;
}

// Contents go before their folder, since RemoveDirectoryW refuses one that is not empty. A missing
// folder is harmless, which lets main call this first to clear what an interrupted run left.
void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd{};
  UniqueFindHandle h(FindFirstFileW((dir + L"\\*").c_str(), &fd));
  if (h) {
    do {
      const std::wstring n = fd.cFileName;
      if (n == L"." || n == L"..") continue;
      const std::wstring p = dir + L"\\" + n;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(p);
      else
        DeleteFileW(p.c_str());
    } while (FindNextFileW(h.get(), &fd));
  }
  RemoveDirectoryW(dir.c_str());
}

}  // namespace

int main() {
  wchar_t tmp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH + 1, tmp);
  const std::wstring root = std::wstring(tmp) + L"quor-bench-stickers";
  RemoveTree(root);
  CreateDirectoryW(root.c_str(), nullptr);
  int files = 0;
  for (int p = 0; p < 50; ++p) {
    const std::wstring pack = root + L"\\pack" + std::to_wstring(p);
    CreateDirectoryW(pack.c_str(), nullptr);
    if (p % 2 == 0) {
      // The two raw literals join into one JSON text. It names cat3 before cat0 and only one
      // group, so the loader meets listed and unlisted folders in the same pack.
      const char json[] = R"({"categories":[{"folder":"cat3","name":"Tres","groups":[{"folder":"g1","name":"Uno"}]},)"
                          R"({"folder":"cat0","name":"Cero"}]})";
      // One byte less than the array, so the terminating NUL stays out of the file.
      WriteBytes(pack + L"\\pack.json", json, sizeof(json) - 1);
    }
    for (int c = 0; c < 4; ++c) {
      const std::wstring cat = pack + L"\\cat" + std::to_wstring(c);
      CreateDirectoryW(cat.c_str(), nullptr);
      for (int g = 0; g < 5; ++g) {
        // Group 0 is the category folder itself, holding loose stickers; groups 1 to 4 are
        // subfolders g1 to g4.
        const std::wstring folder = g == 0 ? cat : cat + L"\\g" + std::to_wstring(g);
        if (g > 0) CreateDirectoryW(folder.c_str(), nullptr);
        const int n = g == 0 ? 26 : 6;  // 26 + 4 * 6 = 50 a category
        for (int i = 0; i < n; ++i) {
          wchar_t name[32];
          // The name carries its own leading backslash, so it can be appended straight to the
          // folder: i = 7 gives "\07-s_7.png".
          swprintf(name, 32, L"\\%02d-s_%d.png", i, i);
          files += WriteBytes(folder + name, kHeader, 33) ? 1 : 0;
        }
      }
    }
  }
  LoadStickerLibrary(root);  // warm-up: the file system's caches
  const int runs = 5;
  const double t0 = Seconds();
  size_t stickers = 0;
  for (int r = 0; r < runs; ++r) {
    StickerLibrary lib = LoadStickerLibrary(root);
    // Starts again for each load, so the figure printed is the count of the last load and not the
    // sum of five.
    stickers = 0;
    for (const auto& c : lib.categories)
      for (const auto& g : c.groups) stickers += g.stickers.size();
  }
  const double t1 = Seconds();
  // A complete library has 50 packs x 4 categories x 50 stickers = 10,000. A different count
  // prints FAILED, as the time would then belong to a smaller or larger job.
  std::printf("sticker library of 50 packs x 200 stickers (%d files): %.1f ms a load (%zu stickers, %s)\n", files,
              (t1 - t0) * 1000 / runs, stickers, stickers == 10000 ? "ok" : "FAILED");
  RemoveTree(root);
  return 0;
}
