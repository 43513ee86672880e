// The editor's exports: a flattened copy saved under a new name beside the
// others (never over a file) and the copy on the clipboard.
#pragma once
#include <string>

#include "gfx/surface.h"

// The stem of a saved copy: the file name of path without its extension,
// cut before a first "_editada", then "_editada".
std::wstring EditedStem(const std::wstring& imagePath);

// The encoder of saved copies: WritePng, or a stand-in tests set (null puts
// WritePng back).
using PngWriter = bool (*)(const PresentedImage& img, const std::wstring& path);
void SetEditorPngWriterForTest(PngWriter writer);
