// The screenshot editor. For now it opens nothing: Open fails, and the notch
// says the image could not be opened.
#pragma once
#include <functional>
#include <string>

class ShotEditor {
 public:
  // Called on the UI thread with the full path of a saved copy.
  std::function<void(const std::wstring& path)> onSaved;
  // Posted once the user has closed the editor; the owner then destroys it.
  std::function<void()> onClosed;

  // Loads the image and shows the window; false when it cannot (the owner
  // then drops the editor).
  bool Open(const std::wstring& imagePath, const std::wstring& saveFolder) {
    this->imagePath = imagePath;
    this->saveFolder = saveFolder;
    return false;
  }

  std::wstring imagePath;
  std::wstring saveFolder;
};
