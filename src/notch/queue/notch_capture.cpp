// The captures the notch starts and the cards it makes of their results:
// the area screenshot through the region picker, the screenshot card, and
// the screenshot editor opened on a file.
#include <windows.h>

#include <cwctype>
#include <memory>
#include <string>
#include <utility>

#include "capture/capture.h"
#include "capture/region_picker.h"
#include "capture/shot_editor.h"
#include "config/config.h"
#include "notch/queue/card_queue.h"
#include "notch/queue/controller.h"
#include "notch/queue/sounds.h"

namespace {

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

bool SameFolder(const std::wstring& a, const std::wstring& b) {
  const std::wstring x = TrimSeparators(a), y = TrimSeparators(b);
  return !x.empty() && x.size() == y.size() && _wcsicmp(x.c_str(), y.c_str()) == 0;
}

std::wstring TempFolder() {
  wchar_t buf[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  if (n == 0 || n > MAX_PATH) return {};
  return TrimSeparators(buf);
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

bool NotchController::CaptureBusy() const { return picker != nullptr || !shotEditors.empty(); }

void NotchController::StartShot() {
  if (picker || !g_config.NotchEnabled) return;
  if (graphicsHook && !graphicsHook()) return;
  POINT pt{};
  if (!g_notchEnv.Cursor(&pt)) pt = POINT{0, 0};
  HMONITOR monitor = MonitorFromPoint(pt, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (!monitor || !GetMonitorInfoW(monitor, &mi)) return;
  const RECT display = mi.rcMonitor;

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

  std::weak_ptr<int> alive = life;
  p->onCancel = [this, alive] {
    if (alive.expired()) return;
    picker.reset();
  };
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
  picker = std::move(p);
  if (!picker->Show(display)) picker.reset();
}

void NotchController::OnScreenshot(const std::wstring& path, std::shared_ptr<ToastImage> image,
                                   bool isLong) {
  if (!g_config.NotchEnabled || !g_config.NotchScreenshots) return;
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
  t.actions.push_back(ToastAction{L"Editar", L"edit:" + path, L"notch"});
  t.id = kInfoCardBase + infoCounter++;
  AddToast(std::move(t));
}

void NotchController::OpenEditor(const std::wstring& path) {
  if (graphicsHook && !graphicsHook()) return;
  const std::wstring folder = EditorSaveFolder(path, vault.Folder(), TempFolder(), ScreenshotsFolder());
  if (folder.empty()) return;
  auto editor = std::make_unique<ShotEditor>();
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
