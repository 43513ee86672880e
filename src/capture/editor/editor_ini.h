// editor.ini: the presets, the last style and tool and the window's place,
// read and written through the ini helper (a UTF-16 file, unsafe keys
// refused).
#pragma once
#include <windows.h>

#include <string>

#include "capture/editor/document.h"

// The data folder + "\editor.ini".
std::wstring EditorIniPath();

// The five slots and the last style from a file: a slot is saved when its
// record parses; the last style replaces style only when it parses.
void LoadPresetsFrom(const std::wstring& path, ToolStyle presets[5], bool saved[5], ToolStyle& style);
// Writes the saved slots and the last style. An unsaved slot's key is
// deleted only when its record in the file does not parse: another editor
// may have saved that slot meanwhile.
void SavePresetsTo(const std::wstring& path, const ToolStyle presets[5], const bool saved[5],
                   const ToolStyle& style);
// [Window] from a placement unless minimized (none when placement is null),
// then [Last] ToolName for tools 0..11.
void SavePlacementTo(const std::wstring& path, const WINDOWPLACEMENT* placement, ShotTool tool);
