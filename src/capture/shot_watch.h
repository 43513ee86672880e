// The watch on the screenshots folder: a thread of low priority notices each
// new image file that another program puts there and hands its path and a
// thumbnail to the UI thread. Files the captures themselves write (area and
// long screenshots, edited copies) are left out: they have their cards.
#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/unique_handle.h"
#include "gfx/toast_image.h"

class ShotWatch {
 public:
  using Callback = std::function<void(const std::wstring& path, std::shared_ptr<ToastImage> thumb)>;

  // Called on the UI thread for each new file; copied by Start.
  Callback callback;

  ShotWatch() = default;
  ShotWatch(const ShotWatch&) = delete;
  ShotWatch& operator=(const ShotWatch&) = delete;
  ~ShotWatch() { Stop(); }

  // Watches the screenshots folder; nothing while a thread exists (even one
  // that has ended by itself).
  void Start();
  // The same on any folder (tests use a temporary one).
  void Start(const std::wstring& folder);
  // Asks the thread to end and waits for it up to 3 s. A thread still busy
  // with a pending file after that ends on its own later; it touches
  // nothing of this object.
  void Stop();

  // What the thread shares with the watch: it holds its own reference, so a
  // Stop that gives up on it closes nothing it still uses.
  struct Shared;

 private:
  void StartThread(std::shared_ptr<Shared> shared);

  std::shared_ptr<Shared> shared;
  UniqueHandle thread;
};

namespace ShotWatchRules {

// True for a name whose extension, in any case, is .png, .jpg, .jpeg, .bmp
// or .gif.
bool IsImageName(const std::wstring& name);

// True for the names the captures give their own files.
bool IsOwnCapture(const std::wstring& name);

// Adds the name of every image file (not folder) in folder to names.
void ListImageFiles(const std::wstring& folder, std::set<std::wstring>& names);

struct NameDiff {
  std::vector<std::wstring> added;    // in current, not known; sorted
  std::vector<std::wstring> removed;  // known, no longer in current; sorted
};
NameDiff DiffNames(const std::set<std::wstring>& known, const std::set<std::wstring>& current);

}  // namespace ShotWatchRules
