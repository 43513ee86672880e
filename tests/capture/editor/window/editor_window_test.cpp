// The editor's real window: opened on a PNG in this process, then the real
// Quorvane.exe opening one from --edit-shot, rotating, saving and closing.
#include <gtest/gtest.h>

#include <string>

#include "base/ini_file.h"
#include "capture/editor/editor_ini.h"
#include "capture/editor/styles.h"
#include "capture/editor/window/editor_logic.h"
#include "capture/shot_editor.h"
#include "gfx/surface.h"
#include "gfx/toast_image.h"
#include "support/desktop_support.h"
#include "support/png_pixels.h"
#include "support/popup_ui_env.h"
#include "support/test_support.h"

namespace {

// Pixels are written as 0xAARRGGBB, so both colours are fully opaque and can be compared whole
// with what the editor decoded.
constexpr uint32_t kBlue = 0xFF3366CC;
constexpr uint32_t kRed = 0xFFFF0000;

// A w x h #3366cc picture with one red pixel at (50, 40).
bool WriteFixture(const std::wstring& path, int w = 300, int h = 200) {
  PresentedImage img;
  img.width = w;
  img.height = h;
  img.pixels.assign(static_cast<size_t>(w) * h, kBlue);
  // Row times width plus column: at the default width this is 40 * 300 + 50 = 12050. The write is
  // unchecked, so a caller must pass a width above 50 and a height above 40.
  img.pixels[static_cast<size_t>(40) * w + 50] = kRed;
  return WritePng(img, path);
}

// Ctrl (and Shift) held around one key, as the user types it.
void Chord(WORD vk, bool ctrl, bool shift = false) {
  // Six slots are the worst case: Ctrl, Shift and the key, each pressed and released. n counts the
  // ones really filled, and only those are sent.
  INPUT in[6] = {};
  int n = 0;
  auto key = [&](WORD k, bool up) {
    in[n].type = INPUT_KEYBOARD;
    in[n].ki.wVk = k;
    in[n].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    ++n;
  };
  if (ctrl) key(VK_CONTROL, false);
  if (shift) key(VK_SHIFT, false);
  key(vk, false);
  key(vk, true);
  // Modifiers are released in the reverse of the order they were pressed, after the key, so the
  // key's whole press falls inside them and none stays held for later input.
  if (shift) key(VK_SHIFT, true);
  if (ctrl) key(VK_CONTROL, true);
  SendInput(static_cast<UINT>(n), in, sizeof(INPUT));
}

std::wstring TitleOf(HWND h) {
  wchar_t buf[256] = {};
  GetWindowTextW(h, buf, 256);
  return buf;
}

// Gives each test a fresh temporary folder holding the fixture picture, and removes the folder
// afterwards. The ASSERT in SetUp keeps a test body from running without its picture.
class EditorWindow : public popuptest::UiSuite {
 protected:
  void SetUp() override {
    dir = qvtest::NewTempDir(L"editorwin");
    png = dir + L"\\Captura.png";
    ASSERT_TRUE(WriteFixture(png));
  }
  void TearDown() override { qvtest::RemoveTree(dir); }
  std::wstring dir, png;
};

}  // namespace

TEST_F(EditorWindow, OpensAFramedWindowOnTheImage) {
  desk::FileSetAside aside(EditorIniPath());
  WriteIniString(EditorIniPath(), L"Last", L"ToolName", L"pen");
  ShotEditor ed;
  bool closed = false;
  ed.onClosed = [&] { closed = true; };
  ASSERT_TRUE(ed.Open(png, dir));
  ASSERT_TRUE(ed.hwnd);
  EXPECT_TRUE(IsWindowVisible(ed.hwnd));
  EXPECT_EQ(ed.imageWidth, 300);
  EXPECT_EQ(ed.imageHeight, 200);
  EXPECT_EQ(ed.image->pixels[40 * 300 + 50], kRed);
  EXPECT_EQ(ed.image->pixels[0], kBlue);
  EXPECT_EQ(ed.tool, ShotTool::Pen);
  ASSERT_FALSE(ed.fonts.empty());
  EXPECT_NE(std::find(ed.fonts.begin(), ed.fonts.end(), ed.style.font), ed.fonts.end());
  EXPECT_EQ(TitleOf(ed.hwnd), L"Editar captura \u2014 Captura.png");
  wchar_t cls[64] = {};
  GetClassNameW(ed.hwnd, cls, 64);
  EXPECT_STREQ(cls, L"Quorvane.ShotEditor");
  EXPECT_TRUE(GetClassLongPtrW(ed.hwnd, GCL_STYLE) & CS_DBLCLKS);
  const LONG_PTR style = GetWindowLongPtrW(ed.hwnd, GWL_STYLE);
  // WS_OVERLAPPEDWINDOW is several bits, so the masked value is compared with the whole mask; a
  // plain truth test would pass with just one of them set.
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  EXPECT_TRUE(GetWindowLongPtrW(ed.hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);

  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
  // The expected rectangle comes from the same inputs the test can read itself: image size, the
  // primary monitor's work area and the DPI as a factor of 96, so 144 DPI gives 1.5.
  const RECT want = EditorWindowRect(300, 200, mi.rcWork, GetDpiForSystem() / 96.f);
  RECT r{};
  GetWindowRect(ed.hwnd, &r);
  EXPECT_EQ(r.left, want.left);
  EXPECT_EQ(r.top, want.top);
  EXPECT_EQ(r.right, want.right);
  EXPECT_EQ(r.bottom, want.bottom);
  RECT c{};
  GetClientRect(ed.hwnd, &c);
  EXPECT_EQ(ed.width, c.right);
  EXPECT_EQ(ed.height, c.bottom);

  MINMAXINFO mm{};
  SendMessageW(ed.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  EXPECT_EQ(mm.ptMinTrackSize.x, static_cast<LONG>(1040 * ed.s));
  EXPECT_EQ(mm.ptMinTrackSize.y, static_cast<LONG>(520 * ed.s));
  // 600 x 300 is asked for on purpose as less than the minimum, so the window has to refuse it.
  // SWP_NOMOVE makes the two zeros for the position ignored.
  SetWindowPos(ed.hwnd, nullptr, 0, 0, 600, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(ed.hwnd, &r);
  EXPECT_GE(r.right - r.left, 1040 * ed.s);
  EXPECT_GE(r.bottom - r.top, 520 * ed.s);
  GetClientRect(ed.hwnd, &c);
  EXPECT_TRUE(popuptest::PumpUntil([&] { return ed.width == c.right && ed.height == c.bottom; }, 5000));

  // The toast's own timer clears it.
  ed.ShowToast(L"Hola");
  EXPECT_TRUE(popuptest::PumpUntil([&] { return ed.toastText.empty(); }, 10000));

  // The close button's message closes it later, outside the window procedure.
  SetWindowPos(ed.hwnd, nullptr, want.left, want.top, want.right - want.left, want.bottom - want.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  // Read again because r still holds the shrunken window; the ini values below must match the
  // rectangle the window has when it closes.
  GetWindowRect(ed.hwnd, &r);
  // SendMessageW returns once the window procedure has handled WM_CLOSE. A handle that is still
  // set at that point shows the destruction was deferred, and only the pumping below lets it
  // happen.
  SendMessageW(ed.hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(ed.hwnd) << "closed inside WM_CLOSE";
  ASSERT_TRUE(popuptest::PumpUntil([&] { return closed; }, 5000));
  EXPECT_FALSE(ed.hwnd);
  const std::wstring ini = EditorIniPath();
  EXPECT_EQ(ReadIniInt(ini, L"Window", L"Left", -1), r.left);
  EXPECT_EQ(ReadIniInt(ini, L"Window", L"Top", -1), r.top);
  EXPECT_EQ(ReadIniInt(ini, L"Window", L"Right", -1), r.right);
  EXPECT_EQ(ReadIniInt(ini, L"Window", L"Bottom", -1), r.bottom);
  // The default of -1 tells a stored 0 from a missing key, which a default of 0 would hide.
  EXPECT_EQ(ReadIniInt(ini, L"Window", L"Maximized", -1), 0);
  EXPECT_EQ(ReadIniString(ini, L"Last", L"ToolName", L""), L"pen");
}

TEST_F(EditorWindow, SavedPlacementIsUsedOnlyWhenItFits) {
  desk::FileSetAside aside(EditorIniPath());
  // The first rectangle is 1200 x 780 and must come back exactly; the other two must be ignored,
  // one for its size and one for its position.
  struct Case {
    RECT saved;
    bool used;
  } cases[] = {
      {{100, 120, 1300, 900}, true},
      {{100, 120, 250, 220}, false},          // 150 x 100
      {{30000, 30000, 31200, 30800}, false},  // on no monitor
  };
  for (const Case& k : cases) {
    const std::wstring ini = EditorIniPath();
    WriteIniInt(ini, L"Window", L"Left", k.saved.left);
    WriteIniInt(ini, L"Window", L"Top", k.saved.top);
    WriteIniInt(ini, L"Window", L"Right", k.saved.right);
    WriteIniInt(ini, L"Window", L"Bottom", k.saved.bottom);
    WriteIniInt(ini, L"Window", L"Maximized", 0);
    ShotEditor ed;
    ASSERT_TRUE(ed.Open(png, dir));
    RECT r{};
    GetWindowRect(ed.hwnd, &r);
    if (k.used) {
      EXPECT_EQ(r.left, k.saved.left);
      EXPECT_EQ(r.top, k.saved.top);
      EXPECT_EQ(r.right, k.saved.right);
      EXPECT_EQ(r.bottom, k.saved.bottom);
    } else {
      // A rejected placement is checked loosely: wide enough, which 150 is not, and starting
      // within 0 to 1919, which 30000 is not. The saved left edge in the message tells the two
      // rejected cases apart.
      EXPECT_GE(r.right - r.left, 1040) << k.saved.left;
      EXPECT_GE(r.left, 0) << k.saved.left;
      EXPECT_LT(r.left, 1920) << k.saved.left;
    }
  }
}

TEST_F(EditorWindow, AFileThatIsNoImageOpensNothing) {
  const std::wstring bad = dir + L"\\x.png";
  qvtest::WriteFileBytes(bad, "not a picture");
  ShotEditor ed;
  // Two ways to fail, a file that exists but does not decode and a path that does not exist. Both
  // must return false and leave no window handle behind.
  EXPECT_FALSE(ed.Open(bad, dir));
  EXPECT_FALSE(ed.hwnd);
  EXPECT_FALSE(ed.Open(dir + L"\\missing.png", dir));
  EXPECT_FALSE(ed.hwnd);
}

TEST_F(EditorWindow, TheEditorDestroyedBeforeItsPostedCloseRuns) {
  // Held by pointer so that the test can destroy the editor midway, while its deferred close is
  // still waiting.
  auto ed = std::make_unique<ShotEditor>();
  bool closed = false;
  ed->onClosed = [&] { closed = true; };
  ASSERT_TRUE(ed->Open(png, dir));
  SendMessageW(ed->hwnd, WM_CLOSE, 0, 0);
  ed.reset();  // the owner drops it first (the notch's DestroyAll)
  // Runs what is left in the queue after the editor is gone. A close that still reached it would
  // touch freed memory or set closed.
  EXPECT_TRUE(popuptest::DrainPosted());
  EXPECT_FALSE(closed);
}

TEST_F(EditorWindow, KeysAndTypingThroughTheWindow) {
  desk::FileSetAside aside(EditorIniPath());
  ShotEditor ed;
  ASSERT_TRUE(ed.Open(png, dir));
  SetForegroundWindow(ed.hwnd);
  SetFocus(ed.hwnd);
  // SendInput delivers keys to whichever window has the foreground, so nothing may be typed until
  // this one has it.
  ASSERT_TRUE(popuptest::PumpUntil([&] { return GetForegroundWindow() == ed.hwnd; }, 5000));
  Chord('R', true);
  ASSERT_TRUE(popuptest::PumpUntil([&] { return ed.imageWidth == 200; }, 5000));
  EXPECT_EQ(ed.toastText, L"Girada a la derecha");
  // A right turn moves (x, y) to (height - 1 - y, x), so the red pixel at (50, 40) lands at (200 -
  // 1 - 40, 50) = (159, 50), in rows now 200 wide.
  EXPECT_EQ(ed.image->pixels[50 * 200 + 159], kRed);
  // Sent while no text is being edited, so the letter picks a tool; the letters after
  // BeginTextEdit go into the text instead.
  popuptest::Key('T');
  ASSERT_TRUE(popuptest::PumpUntil([&] { return ed.tool == ShotTool::Text; }, 5000));
  // Typing goes into an edited text (the text tool's press is the pointer
  // code's: a text made here stands for it).
  Annotation a = BlankAnnotation({20, 20});
  a.type = kAnnotText;
  a.size = 20;
  ed.annotations.push_back(a);
  ed.BeginTextEdit(0);
  popuptest::Key('A');
  popuptest::Key('B');
  popuptest::Key(VK_LEFT);
  popuptest::Key(VK_RETURN);
  // A and B give "ab" with the caret at 2, Left moves it to 1, and Return inserts the line break
  // there, leaving the caret at 2.
  ASSERT_TRUE(popuptest::PumpUntil([&] { return ed.annotations[0].text == L"a\nb"; }, 5000))
      << qvtest::Narrow(ed.annotations[0].text);
  EXPECT_EQ(ed.caret, 2);
  popuptest::Key(VK_ESCAPE);
  ASSERT_TRUE(popuptest::PumpUntil([&] { return ed.textEditIndex == -1; }, 5000));
  EXPECT_EQ(ed.annotations.size(), 1u);
  // Ctrl+wheel over the canvas zooms in, at the pointer.
  RECT wr{};
  GetWindowRect(ed.hwnd, &wr);
  // Starts from a known zoom, so that one wheel notch has a single expected result, 1.25, which a
  // float holds exactly.
  ed.zoom = 1;
  POINT pt{400, 400};
  // SetCursorPos takes screen coordinates, while the point was chosen inside the client area.
  ClientToScreen(ed.hwnd, &pt);
  INPUT in[3] = {};
  in[0].type = INPUT_KEYBOARD;
  in[0].ki.wVk = VK_CONTROL;
  in[1].type = INPUT_MOUSE;
  in[1].mi.dwFlags = MOUSEEVENTF_WHEEL;
  in[1].mi.mouseData = static_cast<DWORD>(WHEEL_DELTA);
  in[2].type = INPUT_KEYBOARD;
  in[2].ki.wVk = VK_CONTROL;
  in[2].ki.dwFlags = KEYEVENTF_KEYUP;
  SetCursorPos(pt.x, pt.y);
  // One call keeps the three events together, so Ctrl is down when the wheel turns and up again
  // afterwards.
  SendInput(3, in, sizeof(INPUT));
  EXPECT_TRUE(popuptest::PumpUntil([&] { return ed.zoom == 1.25f; }, 5000)) << ed.zoom;
  ed.Close();
}

TEST_F(EditorWindow, CtrlVPastesTheClipboardTextAtTheCaret) {
  desk::FileSetAside aside(EditorIniPath());
  ShotEditor ed;
  ASSERT_TRUE(ed.Open(png, dir));
  // Replaces the real clipboard's content with the given text, or leaves it empty for null. The
  // ASSERT inside only leaves the lambda, not the test.
  auto setClipboard = [&](const wchar_t* text) {
    ASSERT_TRUE(OpenClipboard(ed.hwnd));
    EmptyClipboard();
    if (text) {
      // The terminating null is counted too, as CF_UNICODETEXT requires: "bc" takes 3 characters,
      // 6 bytes.
      const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
      HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes);
      memcpy(GlobalLock(g), text, bytes);
      GlobalUnlock(g);
      // On success the system owns the memory, which must be movable, so it is not freed here.
      SetClipboardData(CF_UNICODETEXT, g);
    }
    CloseClipboard();
  };
  Annotation a = BlankAnnotation({20, 20});
  a.type = kAnnotText;
  a.size = 20;
  a.text = L"ad";
  ed.annotations.push_back(a);
  ed.BeginTextEdit(0);
  ed.caret = 1;
  setClipboard(L"bc");
  // Calls the handler directly, so unlike the typed keys this needs neither the foreground nor
  // pumping. With the caret between "a" and "d", "bc" goes in there and the caret moves from 1 to
  // 3.
  ed.OnKey('V', EditorModifiers{true, false, false});
  EXPECT_EQ(ed.annotations[0].text, L"abcd");
  EXPECT_EQ(ed.caret, 3);
  // No text on the clipboard: nothing is inserted.
  setClipboard(nullptr);
  ed.OnKey('V', EditorModifiers{true, false, false});
  EXPECT_EQ(ed.annotations[0].text, L"abcd");
  ed.Close();
}
