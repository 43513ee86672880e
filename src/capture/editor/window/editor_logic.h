// The editor window's rules on plain values: where it opens, which tool it
// restores, the zoom steps, the wheel and the caret moves in a text.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "capture/editor/document.h"

// The window's rectangle for an image: room for the chrome around it, at
// least 1060 x 680 (scaled by s), at most 0.92 of the work area, centred in
// the work area.
RECT EditorWindowRect(int imageWidth, int imageHeight, const RECT& workArea, float s);
// A saved [Window] rectangle is used when it is at least 200 x 150 and lies
// on some monitor.
bool PlacementUsable(const RECT& r, bool onSomeMonitor);
// The tool restored from [Last]: ToolName among ids 0..11, else (empty name)
// the old Tool number 0..5 (select, arrow, line, rect, text, number), else
// the arrow.
ShotTool RestoredTool(const std::wstring& toolName, int toolNumber);

// The next zoom step in or out from zoom (0.1 .. 8).
float ZoomStepFrom(float zoom, bool in);
// Zoom steps for one Ctrl+wheel message: 1 below 240, else |delta| / 120.
int WheelZoomSteps(int delta);
// Image pixels one wheel message scrolls at a zoom.
float WheelScrollDistance(float delta, float s, float zoom);

// Caret moves in an edited text; a surrogate pair counts as one character.
int CaretLeft(const std::wstring& text, int caret);
int CaretRight(const std::wstring& text, int caret);
// After the previous "\n" before the caret, 0 when none.
int CaretHome(const std::wstring& text, int caret);
// The next "\n" at or after the caret, else the end.
int CaretEnd(const std::wstring& text, int caret);
// Backspace and Delete: the character before or after the caret goes (a pair
// whole); the caret follows. Nothing at the start or the end.
void EraseBeforeCaret(std::wstring& text, int& caret);
void EraseAfterCaret(std::wstring& text, int& caret);
// A typed character (WM_CHAR) at the caret: "\r" becomes "\n", Backspace
// erases, other controls (below 32, and 0x7F) are not inserted.
void TypeCharacter(std::wstring& text, int& caret, wchar_t ch);
// Inserts at the caret (clamped to the text first); the caret moves past it.
void InsertAtCaret(std::wstring& text, int& caret, const std::wstring& what);
