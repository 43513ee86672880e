// The captures the notch starts and the cards it makes of their results:
// the area screenshot through the region picker, the screenshot card, the
// screen recording and its card, and the screenshot and video editors opened
// on a file.
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/unique_handle.h"
#include "base/util.h"
#include "capture/capture.h"
#include "capture/recorder.h"
#include "capture/region_picker.h"
#include "capture/scroll_shot.h"
#include "capture/shot_editor.h"
#include "capture/video_editor.h"
#include "config/config.h"
#include "notch/queue/card_queue.h"
#include "notch/queue/controller.h"
#include "notch/queue/sounds.h"

namespace {

// The path up to its last separator, without it. A bare file name gives an empty folder, which
// OpenEditor takes as nowhere to save.
std::wstring FolderOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

std::wstring NameOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::wstring TrimSeparators(std::wstring folder) {
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

// Ignores case and trailing separators, so "C:\Temp\" equals "c:\temp". Empty folders never match,
// not even each other: an unset vault or temp folder must not catch an image whose own folder is
// empty.
bool SameFolder(const std::wstring& a, const std::wstring& b) {
  const std::wstring x = TrimSeparators(a), y = TrimSeparators(b);
  return !x.empty() && x.size() == y.size() && _wcsicmp(x.c_str(), y.c_str()) == 0;
}

std::wstring TempFolder() {
  wchar_t buf[MAX_PATH + 1] = {};
  // A result above MAX_PATH is the size that would be needed, not a length written, so it counts
  // as a failure. The empty folder returned then matches nothing in SameFolder.
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH) return {};
  return TrimSeparators(buf);
}

// The whole display under the cursor (the primary one when the cursor is
// not known), where the region picker opens.
bool CursorDisplay(RECT* display) {
  POINT pt{};
  if (!g_notchEnv.Cursor(&pt)) pt = POINT{0, 0};
  // A point that lies on no display, as after a monitor was unplugged, falls back to the primary
  // one.
  HMONITOR monitor = MonitorFromPoint(pt, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (!monitor || !GetMonitorInfoW(monitor, &mi)) return false;
  *display = mi.rcMonitor;
  return true;
}

// A cancelled picker just closes, unless the controller is already gone.
std::function<void()> DropPickerOnCancel(NotchController* controller, std::weak_ptr<int> alive) {
  return [controller, alive] {
    if (alive.expired()) return;
    controller->picker.reset();
  };
}

}  // namespace

std::wstring EditorSaveFolder(const std::wstring& imagePath, const std::wstring& vaultFolder,
                              const std::wstring& tempFolder, const std::wstring& screenshotsFolder) {
  std::wstring folder = FolderOf(imagePath);
  if (SameFolder(folder, vaultFolder) || SameFolder(folder, tempFolder)) folder = screenshotsFolder;
  return folder;
}

NotchController::NotchController() = default;
NotchController::~NotchController() = default;

// 59.6 seconds round to 60 and print as "01:00"; 5 242 880 bytes print as "5.0 MB". Minutes are
// not wrapped into hours, so 6000 seconds give "100:00". Zero or negative lengths print as
// "00:00".
std::wstring VideoCardLine(double seconds, uint64_t bytes) {
  const double mb = static_cast<double>(bytes) / 1048576.0;
  const unsigned whole = seconds > 0 ? static_cast<unsigned>(seconds + 0.5) : 0u;
  wchar_t buf[64];
  swprintf(buf, sizeof(buf) / sizeof(buf[0]), L"%02u:%02u \u00b7 %.1f MB", whole / 60, whole % 60, mb);
  return buf;
}

// Editors count for as long as they stay in their lists, which their onClosed callbacks see to; an
// entry left behind would keep the notch busy for good.
bool NotchController::CaptureBusy() const {
  return picker != nullptr || !shotEditors.empty() || !videoEditors.empty() ||
         (recorder && recorder->IsRecording());
}

// Does nothing while a picker is open, a recording runs or the notch is off. The work then goes on
// in callbacks: the pick starts the capture, and its result ends as a screenshot card or, without
// a path, as an information card with the message.
void NotchController::StartShot() {
  if (picker || (recorder && recorder->IsRecording()) || !g_config.NotchEnabled) return;
  if (graphicsHook && !graphicsHook()) return;
  RECT display{};
  if (!CursorDisplay(&display)) return;

  auto p = std::make_unique<RegionPicker>();
  p->title = L"Arrastra para elegir el \u00e1rea de la captura";
  p->subtitle = L"La pantalla est\u00e1 congelada tal como estaba \u00b7 Esc cancela";
  // The display as it is now: the shot is cut from this copy, so what was
  // on screen when the keys were pressed is what lands in the file. When the
  // grab fails the picker grabs the display itself and the shot is live.
  auto image = std::make_shared<Capture::Image>();
  std::shared_ptr<const Capture::Image> frozen;
  if (Capture::Grab(display, false, *image)) frozen = image;
  p->frozen = frozen;

  // The callbacks can come after the controller is gone. They hold its life weakly and test it
  // before they touch this; a strong copy would make that test pass forever.
  std::weak_ptr<int> alive = life;
  p->onCancel = DropPickerOnCancel(this, alive);
  p->onPick = [this, alive, frozen, display](const RECT& rect) {
    if (alive.expired()) return;
    picker.reset();
    Capture::Screenshot(
        rect,
        [this, alive](const std::wstring& path, std::shared_ptr<ToastImage> thumbnail,
                      const std::wstring& message) {
          if (alive.expired()) return;
          if (!path.empty())
            OnScreenshot(path, std::move(thumbnail), false);
          else
            ShowInfo(message);
        },
        frozen, display);
  };
  // The controller owns the picker while it is open. One that fails to show is dropped at once, or
  // its mere presence would refuse every later capture and keep CaptureBusy true.
  picker = std::move(p);
  if (!picker->Show(display)) picker.reset();
}

void NotchController::StartScrollShot() {
  if (picker || !g_config.NotchEnabled) return;
  if (graphicsHook && !graphicsHook()) return;
  RECT display{};
  if (!CursorDisplay(&display)) return;

  // The picker's own hints tell that the area will scroll by itself; the
  // screen stays live, since the worker grabs it as it scrolls.
  auto p = std::make_unique<RegionPicker>();
  std::weak_ptr<int> alive = life;
  p->onCancel = DropPickerOnCancel(this, alive);
  p->onPick = [this, alive](const RECT& rect) {
    if (alive.expired()) return;
    picker.reset();
    ScrollShot::Start(rect, [this, alive](const std::wstring& path,
                                          std::shared_ptr<ToastImage> thumbnail,
                                          const std::wstring& message) {
      if (alive.expired()) return;
      OnLongShot(path, std::move(thumbnail), message);
    });
  };
  picker = std::move(p);
  if (!picker->Show(display)) picker.reset();
}

// An empty path means that no file came out, so the message is all there is to tell. With a file,
// the note gets a card of its own only when it doesn't begin with "Captura larga".
void NotchController::OnLongShot(const std::wstring& path, std::shared_ptr<ToastImage> image,
                                 const std::wstring& message) {
  if (path.empty()) {
    ShowInfo(message);
    return;
  }
  OnScreenshot(path, std::move(image), true);
  // rfind with position 0 tests the start of the text only, so the phrase further inside a note
  // doesn't silence it.
  if (message.rfind(L"Captura larga", 0) != 0) ShowInfo(message);
}

void NotchController::OnScreenshot(const std::wstring& path, std::shared_ptr<ToastImage> image,
                                   bool isLong) {
  // With either setting off the whole step is skipped: no sound, no vault entry and no card. The
  // image file itself is left where it is.
  if (!g_config.NotchEnabled || !g_config.NotchScreenshots) return;
  // Blocking "notch:screenshot" mutes the sound here; the vault entry is still made and the card
  // still handed to AddToast.
  if (!IsBlocked(L"notch:screenshot")) Sounds::PlayCat(isLong ? Sounds::Long : Sounds::Shot, L"");
  EnsureVault();
  vault.AddFile(path);
  Toast t;
  t.appId = L"notch:screenshot";
  t.lines = {L"Captura de pantalla", NameOf(path), L"Guardada en la b\u00f3veda"};
  t.image = std::move(image);
  t.launch = path;
  t.activationType = L"protocol";
  t.noBodyClick = true;
  // The argument carries the verb and the full path in one string, such as "edit:C:\Shots\a.png",
  // so the path can itself contain a colon and must be cut at the first one.
  t.actions.push_back(ToastAction{L"Editar", L"edit:" + path, L"notch"});
  // infoCounter is shared with the countdown and video cards, so each takes a new number and no
  // two of them get the same id.
  t.id = kInfoCardBase + infoCounter++;
  AddToast(std::move(t));
}

// Opens one more editor; several can be open side by side. The editor joins shotEditors only after
// Open succeeds, and on failure it is freed on return and an information card tells of it.
void NotchController::OpenEditor(const std::wstring& path) {
  if (graphicsHook && !graphicsHook()) return;
  const std::wstring folder = EditorSaveFolder(path, vault.Folder(), TempFolder(), ScreenshotsFolder());
  if (folder.empty()) return;
  auto editor = std::make_unique<ShotEditor>();
  // Serves only to find the entry again in onClosed, where it is compared and never dereferenced.
  ShotEditor* raw = editor.get();
  std::weak_ptr<int> alive = life;
  editor->onSaved = [this, alive](const std::wstring& saved) {
    if (alive.expired()) return;
    EnsureVault();
    vault.AddFile(saved);
  };
  editor->onClosed = [this, alive, raw] {
    if (alive.expired()) return;
    for (auto it = shotEditors.begin(); it != shotEditors.end(); ++it) {
      if (it->get() == raw) {
        shotEditors.erase(it);
        // The erase has invalidated the loop's iterator, so the search must end here.
        return;
      }
    }
  };
  if (!editor->Open(path, folder)) {
    ShowInfo(L"No se pudo abrir la imagen");
    return;
  }
  shotEditors.push_back(std::move(editor));
}

namespace {

// The wait between the picker's pick and the recording's start, so that the
// picker has left the screen: a short thread sleeps, then posts the start.
struct VideoStartDelay {
  // Moved out by the thread and run through PostToUi, because the recorder and the controller
  // belong to the UI thread.
  std::function<void()> then;
};

// Takes ownership of param and frees it on return, so the creator must let go of it once the
// thread exists.
DWORD WINAPI VideoStartDelayThread(void* param) {
  std::unique_ptr<VideoStartDelay> d(static_cast<VideoStartDelay*>(param));
  Sleep(250);
  PostToUi(std::move(d->then));
  return 0;
}

}  // namespace

// The same command starts and stops. The stop comes before the other checks, so a running
// recording can still be ended after the notch has been switched off.
void NotchController::StartVideo() {
  if (recorder && recorder->IsRecording()) {
    recorder->Stop();
    return;
  }
  if (picker || !g_config.NotchEnabled) return;
  if (graphicsHook && !graphicsHook()) return;
  RECT display{};
  if (!CursorDisplay(&display)) return;

  auto p = std::make_unique<RegionPicker>();
  p->title = L"Arrastra para elegir el \u00e1rea que se graba";
  p->subtitle =
      L"Empieza al soltar \u00b7 se detiene con el bot\u00f3n rojo o con el mismo atajo \u00b7 Esc cancela";
  std::weak_ptr<int> alive = life;
  p->onCancel = DropPickerOnCancel(this, alive);
  p->onPick = [this, alive](const RECT& rect) {
    if (alive.expired()) return;
    picker.reset();
    auto delay = std::make_unique<VideoStartDelay>();
    delay->then = [this, alive, rect] {
      if (alive.expired()) return;
      // Made once and kept for later recordings; only Start is repeated.
      if (!recorder) recorder = std::make_unique<Recorder>();
      const bool started = recorder->Start(
          rect, [this, alive](const std::wstring& path, std::shared_ptr<ToastImage> thumbnail, double seconds,
                              const std::wstring& error) {
            if (alive.expired()) return;
            if (!path.empty())
              OnVideo(path, std::move(thumbnail), seconds);
            else
              ShowInfo(error.empty() ? std::wstring(L"No se pudo grabar el video") : error);
          });
      if (!started) ShowInfo(L"No se pudo empezar la grabaci\u00f3n");
    };
    // Closing the handle at the end of this scope doesn't end the thread. If no thread could be
    // made, delay keeps its ownership and frees the closure, and the user is told.
    const UniqueHandle thread(CreateThread(nullptr, 0, &VideoStartDelayThread, delay.get(), 0, nullptr));
    if (thread)
      delay.release();  // the thread owns it now
    else
      ShowInfo(L"No se pudo empezar la grabaci\u00f3n");
  };
  picker = std::move(p);
  if (!picker->Show(display)) picker.reset();
}

// Unlike a screenshot, a recording gets its card whatever the NotchScreenshots setting says.
void NotchController::OnVideo(const std::wstring& path, std::shared_ptr<ToastImage> thumbnail, double seconds) {
  if (!g_config.NotchEnabled) return;
  if (!IsBlocked(L"notch:screenshot")) Sounds::PlayCat(Sounds::Video, L"");
  uint64_t bytes = 0;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // The size comes in two 32-bit halves: high 1 and low 0 make 4 294 967 296 bytes, shown as
  // 4096.0 MB. When the file can't be read the card shows 0.0 MB.
  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
    bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  Toast t;
  t.appId = L"notch:screenshot";
  t.lines = {L"Video grabado", NameOf(path), VideoCardLine(seconds, bytes)};
  t.image = std::move(thumbnail);
  t.launch = path;
  t.activationType = L"protocol";
  t.noBodyClick = true;
  t.actions.push_back(ToastAction{L"Editar", L"vedit:" + path, L"notch"});
  t.actions.push_back(ToastAction{L"Mostrar", L"vshow:" + path, L"notch"});
  t.id = kInfoCardBase + infoCounter++;
  AddToast(std::move(t));
}

// Mirrors OpenEditor, but a saved video is only announced by a card and doesn't enter the vault.
void NotchController::OpenVideoEditor(const std::wstring& path) {
  auto editor = std::make_unique<VideoEditor>();
  VideoEditor* raw = editor.get();
  std::weak_ptr<int> alive = life;
  editor->onSaved = [this, alive](const std::wstring& saved) {
    if (alive.expired()) return;
    ShowInfo(L"Video guardado: " + NameOf(saved));
  };
  editor->onClosed = [this, alive, raw] {
    if (alive.expired()) return;
    for (auto it = videoEditors.begin(); it != videoEditors.end(); ++it) {
      if (it->get() == raw) {
        videoEditors.erase(it);
        break;
      }
    }
  };
  if (!editor->Open(path)) {
    ShowInfo(L"No se pudo abrir el video");
    return;
  }
  videoEditors.push_back(std::move(editor));
}

// One time budget covers the recorder and all the video saves together, so the whole call is meant
// to last about maxSeconds, not that long for each. Zero or a negative value asks everything to
// stop without waiting.
bool NotchController::EndCaptures(double maxSeconds) {
  const double ms = maxSeconds > 0 ? maxSeconds * 1000.0 : 0.0;
  // Capped at 4e9 ms because a DWORD holds at most 4 294 967 295 and a larger double can't be
  // converted.
  const DWORD budget = static_cast<DWORD>(ms > 4e9 ? 4e9 : ms);
  const ULONGLONG start = GetTickCount64();
  auto left = [&]() -> DWORD {
    const ULONGLONG spent = GetTickCount64() - start;
    // Tested before subtracting, since the unsigned difference would wrap to a huge wait once the
    // budget is spent.
    return spent >= budget ? 0 : static_cast<DWORD>(budget - spent);
  };
  bool done = true;
  if (recorder) done = recorder->StopAndWait(budget);
  // Running saves are told to stop (their unfinished copies are deleted),
  // then waited for.
  for (auto& editor : videoEditors) editor->StopSave(0);
  // StopSave stands left of && so that it runs for every editor, even after an earlier one has
  // failed to finish in time.
  for (auto& editor : videoEditors) done = editor->StopSave(left()) && done;
  return done;
}
