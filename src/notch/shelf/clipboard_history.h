// The clipboard history: what the user copied (texts, images, lists of
// files), newest first, kept only in the notch process. It honours the marks
// by which password managers and the like ask not to be recorded.
#pragma once
#include <windows.h>
#include <d2d1_1.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/toast_image.h"

struct ClipEntry {
  int32_t kind = 0;  // 0 text, 1 image, 2 files
  std::wstring text;  // kind 0 the text, kind 2 the display text
  std::vector<std::wstring> files;
  std::vector<uint8_t> dib;  // kind 1: the CF_DIB block as copied
  int32_t width = 0;
  int32_t height = 0;  // always positive
  std::shared_ptr<ToastImage> thumb;
  // Made and used by the page that paints the entry; travels with the entry
  // and is released with it.
  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
  uint32_t bitmapGeneration = 0;  // the graphics generation bitmap was made for
  double time = 0;

  ClipEntry() = default;
  ClipEntry(const ClipEntry&) = delete;
  ClipEntry& operator=(const ClipEntry&) = delete;
  ClipEntry(ClipEntry&& o) noexcept;
  ClipEntry& operator=(ClipEntry&& o) noexcept;
  ~ClipEntry();
};

constexpr size_t kClipMaxEntries = 20;
constexpr size_t kClipMaxImages = 5;
constexpr size_t kClipMaxFiles = 50;
constexpr size_t kClipMaxTextChars = 100000;
constexpr size_t kClipMinDibBytes = 40;
constexpr size_t kClipMaxDibBytes = 25165824;

// What the clipboard held, read as plain values.
struct ClipSnapshot {
  bool excluded = false;                  // "ExcludeClipboardContentFromMonitorProcessing"
  bool hasCanInclude = false;             // "CanIncludeInClipboardHistory"
  std::vector<uint8_t> canInclude;
  std::vector<std::wstring> files;        // the first 50 readable paths of CF_HDROP
  bool hasText = false;
  std::wstring text;                      // CF_UNICODETEXT up to its first NUL
  bool hasDib = false;
  std::vector<uint8_t> dib;
};

// The recording decision: files before text before image. False when
// nothing is recorded.
bool DecideClip(const ClipSnapshot& snap, ClipEntry& out);
// "name" for one file, else "name y N más".
std::wstring ClipFilesText(const std::vector<std::wstring>& files);
// The list rules: the same content is moved, not repeated; the new entry goes
// first; images after the fifth and entries after the twentieth go.
void ClipInsert(std::vector<ClipEntry>& entries, ClipEntry&& entry);
// The thumbnail of a CF_DIB block: 96 x 96, or none.
std::shared_ptr<ToastImage> ClipThumb(const std::vector<uint8_t>& dib);

class ClipboardHistory {
 public:
  std::vector<ClipEntry> entries;  // newest first
  std::function<void()> onChanged;
  bool listening = false;

  void Start(HWND window);
  void Stop(HWND window);
  void Clear();
  // The entries' device bitmaps (the idle release lets the device go); the
  // page makes them again when it next paints.
  void DropBitmaps();
  void Remove(size_t i);
  bool Restore(size_t i);
  void OnClipboardUpdate();
  // Records a snapshot as OnClipboardUpdate does once it has read one.
  void Record(const ClipSnapshot& snap);

 private:
  void Changed() {
    if (onChanged) onChanged();
  }
};
