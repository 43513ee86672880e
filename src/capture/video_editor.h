// The video editor: one trimming window per video. The user plays it, marks
// ranges, removes them and saves a copy without them beside the source; the
// source never changes. The copy is written by a worker through the video
// sink with the screen recorder's settings.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/video_timeline.h"

// The editor window's own messages (never sent to another window).
constexpr UINT kMsgVideoSaveProgress = WM_APP + 41;  // wParam: percent 0..99
constexpr UINT kMsgVideoSaveResult = WM_APP + 42;    // wParam, lParam: heap message, path

struct VideoSaveResult {
  std::wstring message;  // empty on success
  std::wstring path;     // the copy written; empty on failure
};

// Writes a copy of source without the cuts to outputStem (a path without
// extension; the sink adds its own and " (2)" ... " (999)" when taken) and
// reports percents 0..99 to progress. A set cancel flag (read per frame)
// stops it and deletes the copy. Starts COM and Media Foundation itself.
VideoSaveResult SaveTrimmedCopy(const std::wstring& source, const std::wstring& outputStem,
                                const std::vector<CutRange>& cuts, const std::function<void(int)>& progress,
                                const std::atomic<bool>* cancel);

// The output stem of a save: the path without its last extension + "_editado".
std::wstring VideoEditedStem(const std::wstring& path);

// The question asked before closing with unsaved cuts (MessageBoxW's shape);
// tests put their own.
using VideoAskFn = int (*)(HWND, const wchar_t* text, const wchar_t* caption, UINT type);
void SetVideoEditorAsk(VideoAskFn fn);  // null: MessageBoxW

class VideoEditor {
 public:
  VideoEditor();
  ~VideoEditor();
  VideoEditor(const VideoEditor&) = delete;
  VideoEditor& operator=(const VideoEditor&) = delete;

  std::function<void(const std::wstring& path)> onSaved;
  std::function<void()> onClosed;

  bool Open(const std::wstring& path);
  HWND Window() const;
  // Whether a save runs; asks it to stop (its copy is deleted) and waits up
  // to ms for it to end. True when no save runs afterwards.
  bool Saving() const;
  bool StopSave(DWORD ms);

  // For tests: the model, and the whole window drawn into w x h pixels
  // (top-down B, G, R, X).
  VideoTimeline& Model();
  std::vector<uint32_t> Render(int w, int h);
  void Save();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
