/*
 * Flattens the screenshot with its annotations and sends the result to the clipboard or to a new
 * PNG. Both routes end a text edit before calling Flatten, and return whether they succeeded.
 * Saving takes its file stem from EditedStem and notifies onSaved once a path comes back.
 */
#include "capture/editor/save_copy.h"

#include <windows.h>

#include "base/util.h"
#include "capture/capture.h"
#include "capture/editor/shot_editor.h"
#include "gfx/surface.h"

namespace {

// While this is null, SaveAsNew writes through Capture::SavePngAsNew.
PngSaver g_pngSaver = nullptr;

std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

void SetEditorPngSaverForTest(PngSaver saver) { g_pngSaver = saver; }

std::wstring EditedStem(const std::wstring& imagePath) {
  std::wstring base = FileNameOf(imagePath);
  const size_t dot = base.rfind(L'.');
  if (dot != std::wstring::npos) base.resize(dot);
  // Cuts at an earlier mark so that marks do not pile up: both captura.png and
  // captura_editada_2.png give captura_editada.
  const size_t edited = base.find(L"_editada");
  if (edited != std::wstring::npos) base.resize(edited);
  return base + L"_editada";
}

bool ShotEditor::CopyToClipboard() {
  EndTextEdit();
  std::shared_ptr<ToastImage> flat = Flatten();
  if (!flat) return false;
  const std::vector<uint8_t> dib = Capture::DibBlock(flat->pixels.data(), flat->width, flat->height, true);
  if (dib.empty() || !Capture::SetClipboardDib(hwnd, dib)) {
    ShowToast(L"No se pudo copiar");
    return false;
  }
  ShowToast(L"Imagen copiada al portapapeles");
  return true;
}

bool ShotEditor::SaveAsNew() {
  EndTextEdit();
  std::shared_ptr<ToastImage> flat = Flatten();
  if (!flat) {
    ShowToast(L"No se pudo generar la imagen");
    return false;
  }
  // The result is not checked, since the call also fails when the folder already exists. It
  // creates only the last level of the path.
  CreateDirectoryW(saveFolder.c_str(), nullptr);
  // Saved under a name no file had, so nothing is ever replaced; the file is
  // written whole through the handle that took the name, and one that could
  // not be written goes with it.
  Capture::Image img;
  img.width = flat->width;
  img.height = flat->height;
  // The pixels are moved, not copied, so the flattened image is spent from here on.
  img.pixels = std::move(flat->pixels);
  flat.reset();
  MakeAlphaStraight(img.pixels.data(), img.pixels.size());  // the flattened copy is premultiplied
  const std::wstring stem = EditedStem(imagePath);
  const std::wstring path =
      g_pngSaver ? g_pngSaver(img, saveFolder, stem) : Capture::SavePngAsNew(img, saveFolder, stem);
  if (path.empty()) {
    ShowToast(L"No se pudo guardar el archivo");
    return false;
  }
  ShowToast(L"Guardada como " + FileNameOf(path));
  // The callback and path are captured by value, so the posted call does not depend on the
  // editor's members.
  if (onSaved) PostToUi([cb = onSaved, path] { cb(path); });
  return true;
}
