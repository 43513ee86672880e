// The editor's exports: a flattened copy saved under a new name beside the
// others (never over a file) and the copy on the clipboard.
#pragma once
#include <string>

#include "capture/capture.h"

// The stem of a saved copy: the file name of path without its extension,
// cut before a first "_editada", then "_editada".
std::wstring EditedStem(const std::wstring& imagePath);

// The saver of copies: Capture::SavePngAsNew (the path saved, empty on any
// failure), or a stand-in tests set (null puts it back).
using PngSaver = std::wstring (*)(const Capture::Image& image, const std::wstring& folder, const std::wstring& stem);
void SetEditorPngSaverForTest(PngSaver saver);
