// The chrome of the real Quorvane.exe's screenshot editor (--edit-shot),
// driven by the mouse and checked by grabs of the screen: the disabled undo
// button takes no click, a tool button selects its tool and its options row,
// and pointing at the undo button shows its tooltip with the key cap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "base/owners.h"
#include "capture/editor/chrome/toolbar_layout.h"
#include "capture/editor/chrome_fixture.h"
#include "capture/editor/editor_ini.h"
#include "gfx/surface.h"
#include "support/desktop_support.h"
#include "support/gfx_fixture.h"
#include "support/popup_ui_env.h"
#include "support/test_support.h"

namespace {

using chrometest::Blue;
using chrometest::Brightness;
using chrometest::Red;

// The window's client area as the screen shows it, opaque: the screen has
// no alpha, and the byte above the colour says only how a pixel got there
// (a swap chain's present or a GDI copy).
PresentedImage Grab(HWND hwnd) {
  PresentedImage out;
  RECT c{};
  GetClientRect(hwnd, &c);
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  const int w = c.right, h = c.bottom;
  if (w <= 0 || h <= 0) return out;
  WindowDc screen(nullptr);
  UniqueMemoryDc mem(CreateCompatibleDC(screen.get()));
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap bmp(CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!mem || !bmp || !bits) return out;
  HGDIOBJ old = SelectObject(mem.get(), bmp.get());
  const BOOL ok = BitBlt(mem.get(), 0, 0, w, h, screen.get(), o.x, o.y, SRCCOPY);
  SelectObject(mem.get(), old);
  if (!ok) return out;
  out.width = w;
  out.height = h;
  const uint32_t* p = static_cast<const uint32_t*>(bits);
  out.pixels.assign(p, p + static_cast<size_t>(w) * h);
  for (uint32_t& v : out.pixels) v |= 0xFF000000u;
  return out;
}

uint32_t At(const PresentedImage& g, float x, float y) {
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  if (ix < 0 || iy < 0 || ix >= g.width || iy >= g.height) return 0;
  return g.At(ix, iy);
}
bool Accent(uint32_t v) { return Blue(v) > 200 && Red(v) < 60; }
POINT Centre(const HitItem& h) {
  return {static_cast<LONG>((h.left + h.right) / 2), static_cast<LONG>((h.top + h.bottom) / 2)};
}
const HitItem* Find(const ChromeLayout& l, uint32_t kind, int32_t value = 0) {
  for (const HitItem& h : l.hits)
    if (h.kind == kind && h.value == value) return &h;
  return nullptr;
}

class RealChrome : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qvtest::EnsureGfx());  // the layout's text measured as the editor does
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"realchrome");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    shot = dir + L"\\Captura.png";
    PresentedImage img;
    img.width = 300;
    img.height = 200;
    img.pixels.assign(300 * 200, 0xFF3366CC);
    ASSERT_TRUE(WritePng(img, shot));
    notch.emplace(qvtest::Start(exe, L"--notch"));
    ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Notch.Main", notch->pid) != nullptr; },
                                qvtest::StartDeadline()));
  }
  void TearDown() override {
    qvtest::KillAllQuorvane();
    qvtest::RemoveTree(dir);
  }
  HWND OpenEditor() {
    EXPECT_EQ(qvtest::Run(exe, L"--notch --edit-shot \"" + shot + L"\""), 0);
    HWND ed = nullptr;
    desk::PumpUntil([&] { return (ed = qvtest::FindWindowOf(L"Quorvane.ShotEditor", notch->pid)) != nullptr; },
                    qvtest::StartDeadline());
    if (!ed) return nullptr;
    desk::PumpUntil([&] { return IsWindowVisible(ed) != FALSE; }, 5000);
    SetForegroundWindow(ed);
    desk::PumpUntil([&] { return GetForegroundWindow() == ed; }, 5000);
    return ed;
  }
  POINT Screen(HWND ed, POINT client) {
    ClientToScreen(ed, &client);
    return client;
  }
  void MoveTo(HWND ed, POINT client) {
    const POINT p = Screen(ed, client);
    desk::SendMouseAt(p, 0);
    desk::PumpUntil([&] { POINT c{}; GetCursorPos(&c); return c.x == p.x && c.y == p.y; }, 2000);
  }
  void ClickAt(HWND ed, POINT client) {
    MoveTo(ed, client);
    const POINT p = Screen(ed, client);
    desk::SendMouseAt(p, MOUSEEVENTF_LEFTDOWN);
    desk::SendMouseAt(p, MOUSEEVENTF_LEFTUP);
  }
  ChromeState StateOf(HWND ed, int tool) {
    RECT c{};
    GetClientRect(ed, &c);
    ChromeState st;
    st.width = static_cast<float>(c.right);
    st.height = static_cast<float>(c.bottom);
    st.s = 1;
    st.tool = tool;
    st.canUndo = st.canRedo = true;  // where the buttons are, enabled or not
    st.fonts = {L"Segoe UI"};
    return st;
  }

  desk::SettingsGuard settings;
  desk::FileSetAside ini{EditorIniPath()};
  std::wstring dir, exe, shot;
  std::optional<qvtest::Process> notch;
};

}  // namespace

TEST_F(RealChrome, DisabledUndoTakesNoClickToolButtonSelectsAndUndoShowsItsTooltip) {
  HWND ed = OpenEditor();
  ASSERT_TRUE(ed);
  AnnotationTextMeasurer& m = ChromeTextMeasurerOf(nullptr);
  const ChromeState arrowState = StateOf(ed, 3);
  const ChromeLayout arrowRow = LayoutToolbar(arrowState, m);
  const HitItem* undo = Find(arrowRow, kHitUndo);
  const HitItem* arrowTool = Find(arrowRow, kHitTool, 3);
  const HitItem* rectTool = Find(arrowRow, kHitTool, 5);
  ASSERT_TRUE(undo && arrowTool && rectTool);
  // The pointer where an earlier test left it could raise a tooltip over the
  // tool row: it goes to the canvas first.
  MoveTo(ed, {600, 400});
  // The editor has drawn its chrome: the arrow tool is the selected one.
  // The look the canvas is compared with shows that chrome too: under Wine
  // a new window's first frame can vanish a moment after it showed, until
  // the editor presents it again.
  PresentedImage before;
  ASSERT_TRUE(desk::PumpUntil([&] {
    before = Grab(ed);
    return Accent(At(before, arrowTool->left + 4, arrowTool->top + 4));
  }, qvtest::kStartMs));
  const int canvasTop = 130;

  // A click on the disabled undo button, then on the rectangle tool's.
  ClickAt(ed, Centre(*undo));
  ClickAt(ed, Centre(*rectTool));
  MoveTo(ed, {600, 400});  // off the toolbar, so no hover wash
  ASSERT_TRUE(desk::PumpUntil([&] {
    const PresentedImage g = Grab(ed);
    return Accent(At(g, rectTool->left + 4, rectTool->top + 4)) && !Accent(At(g, arrowTool->left + 4, arrowTool->top + 4));
  }, qvtest::kStartMs));
  // The rectangle's options row: corners and fill, the current ones (square,
  // none) lit, the others plain.
  const ChromeLayout rectRow = LayoutToolbar(StateOf(ed, 5), m);
  const HitItem* square = Find(rectRow, kHitCorners, 0);
  const HitItem* rounded = Find(rectRow, kHitCorners, 1);
  const HitItem* noFill = Find(rectRow, kHitFill, 0);
  const HitItem* solid = Find(rectRow, kHitFill, 2);
  ASSERT_TRUE(square && rounded && noFill && solid);
  PresentedImage after;
  ASSERT_TRUE(desk::PumpUntil([&] {
    after = Grab(ed);
    const float y = (square->top + square->bottom) / 2;
    return Red(At(after, square->left + 4, y)) > 62 && Red(At(after, noFill->left + 4, y)) > 62;
  }, qvtest::kStartMs));
  const float y = (square->top + square->bottom) / 2;
  EXPECT_NEAR(Red(At(after, square->left + 4, y)), 75, 10);
  EXPECT_NEAR(Red(At(after, noFill->left + 4, y)), 75, 10);
  EXPECT_LT(Red(At(after, rounded->left + 4, y)), 55);
  EXPECT_LT(Red(At(after, solid->left + 4, y)), 55);
  // The undo click changed nothing: the canvas is as it was, undo still dim.
  ASSERT_EQ(after.width, before.width);
  int changed = 0;
  for (int yy = canvasTop; yy < before.height; ++yy)
    for (int x = 0; x < before.width; ++x) changed += before.At(x, yy) != after.At(x, yy) ? 1 : 0;
  EXPECT_EQ(changed, 0);
  auto litIn = [](const PresentedImage& g, const ShotRect& r, int threshold) {
    int lit = 0;
    for (int yy = static_cast<int>(r.top); yy < static_cast<int>(r.bottom); ++yy)
      for (int x = static_cast<int>(r.left); x < static_cast<int>(r.right); ++x)
        lit += Brightness(At(g, static_cast<float>(x), static_cast<float>(yy))) > threshold ? 1 : 0;
    return lit;
  };
  const ShotRect undoBox{undo->left + 8, undo->top + 8, undo->right - 8, undo->bottom - 8};
  EXPECT_EQ(litIn(after, undoBox, 450), 0);  // at 0.28 nothing of it is bright

  // A rectangle drawn on the image gives undo something to do.
  const POINT a = Screen(ed, {426, 316}), b = Screen(ed, {626, 435});
  MoveTo(ed, {426, 316});
  desk::SendMouseAt(a, MOUSEEVENTF_LEFTDOWN);
  for (int i = 1; i <= 8; ++i) {
    desk::SendMouseAt(POINT{a.x + (b.x - a.x) * i / 8, a.y + (b.y - a.y) * i / 8}, 0);
    desk::PumpFor(15);  // a few move messages, not one jump
  }
  desk::SendMouseAt(b, MOUSEEVENTF_LEFTUP);
  ASSERT_TRUE(desk::PumpUntil([&] { return litIn(Grab(ed), undoBox, 450) > 3; }, qvtest::kStartMs));

  // Pointing at it: "Deshacer" below the button with "Ctrl+Z" in its key cap.
  MoveTo(ed, Centre(*undo));
  ChromeState st = StateOf(ed, 5);
  const std::wstring text = TooltipText(*undo, st);
  ASSERT_EQ(text, L"Deshacer\tCtrl+Z");
  const TooltipBox box = LayoutTooltip(text, *undo, st, m);
  EXPECT_FLOAT_EQ(box.body.top, undo->bottom + 8);
  PresentedImage tip;
  ASSERT_TRUE(desk::PumpUntil([&] {
    tip = Grab(ed);
    return std::abs(Red(At(tip, box.body.left + 3, (box.body.top + box.body.bottom) / 2)) - 20) < 6 &&
           litIn(tip, box.keycap, 300) > 5;
  }, qvtest::kStartMs));
  WritePng(tip, popuptest::PngDir() + L"\\editor_real_tooltip.png");
  // The key cap's wash over the body, the label's text left of it.
  EXPECT_NEAR(Red(At(tip, box.keycap.left + 2, (box.keycap.top + box.keycap.bottom) / 2)), 48, 12);
  EXPECT_GT(litIn(tip, {box.body.left + 8, box.body.top, box.keycap.left - 4, box.body.bottom}, 400), 10);
  PostMessageW(ed, WM_CLOSE, 0, 0);
  EXPECT_TRUE(desk::PumpUntil([&] { return !IsWindow(ed); }, qvtest::kStartMs));
}
