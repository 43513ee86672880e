// Helpers shared by the effect tests (thumbnails, genie, preview, mission
// control); defined with the thumbnail tests.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gfx/surface.h"

namespace effects_test {

// COM on this thread and Gfx::Init, released when the program ends.
bool EnsureGfx();
// A popup window painted in one colour, shown without activation on request.
HWND MakeSolidWindow(const wchar_t* title, COLORREF colour, int x, int y, int w, int h, bool show);
// Dispatches this thread's messages for about `ms` milliseconds (unscaled: a
// step of a polling loop, or a span the test measures).
void PumpMessages(int ms);
// Dispatches this thread's messages until pred holds or qvtest::Deadline(ms)
// passes; false on time-out.
bool PumpMessagesUntil(const std::function<bool()>& pred, DWORD ms);
// Pumps until every shown window of MakeSolidWindow shows its colour on the
// screen where nothing covers it (or the deadline); false on time-out.
bool PumpUntilPainted(const std::vector<HWND>& windows);
// Renders the surface, reads back what it presented and writes it as PNG.
bool RenderAndSave(SurfaceWindow& w, const std::wstring& name, PresentedImage& out);
// The screen as the user sees it (Xvfb's framebuffer), opaque.
bool GrabScreen(PresentedImage& out);
// Where a PNG of that name goes (the build's effects-png folder).
std::wstring PngPath(const std::wstring& name);
// The same, also written as PNG under that name.
bool GrabScreenPng(const std::wstring& name, PresentedImage& out);
// Channels of a premultiplied pixel.
int Red(uint32_t p);
int Green(uint32_t p);
int Blue(uint32_t p);
int Alpha(uint32_t p);

}  // namespace effects_test
