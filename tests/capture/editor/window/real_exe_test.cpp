// The real Quorvane.exe --notch opening the screenshot editor from
// --edit-shot: its window, rotating and saving copies from the keyboard, a
// crop and a rectangle drawn with the mouse, and the settings it leaves on
// close.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "capture/editor/editor_ini.h"
#include "capture/editor/styles.h"
#include "gfx/surface.h"
#include "support/desktop_support.h"
#include "support/png_pixels.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kBlue = 0xFF3366CC;
constexpr uint32_t kRed = 0xFFFF0000;
const wchar_t kFolder[] = L"C:\\t";
const wchar_t kShot[] = L"C:\\t\\Captura.png";
const wchar_t kCopy1[] = L"C:\\t\\Captura_editada.png";
const wchar_t kCopy2[] = L"C:\\t\\Captura_editada (2).png";

void Keys(std::initializer_list<WORD> down, WORD vk) {
  std::vector<INPUT> in;
  auto key = [&](WORD k, bool up) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    in.push_back(i);
  };
  for (WORD k : down) key(k, false);
  key(vk, false);
  key(vk, true);
  for (auto it = down.end(); it != down.begin();) key(*--it, true);
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

class RealEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));  // WIC
    qvtest::KillAllQuorvane();
    dir = qvtest::NewTempDir(L"realeditor");
    exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
    CreateDirectoryW(kFolder, nullptr);
    for (const wchar_t* f : {kCopy1, kCopy2}) DeleteFileW(f);
    PresentedImage img;
    img.width = 300;
    img.height = 200;
    img.pixels.assign(300 * 200, kBlue);
    img.pixels[40 * 300 + 50] = kRed;
    ASSERT_TRUE(WritePng(img, kShot));
    source = qvtest::ReadFileBytes(kShot);
    notch.emplace(qvtest::Start(exe, L"--notch"));
    ASSERT_TRUE(desk::PumpUntil([&] { return qvtest::FindWindowOf(L"Notch.Main", notch->pid) != nullptr; },
                                qvtest::StartDeadline()))
        << Log();
  }
  void TearDown() override {
    qvtest::KillAllQuorvane();
    for (const wchar_t* f : {kShot, kCopy1, kCopy2}) DeleteFileW(f);
    qvtest::RemoveTree(dir);
    CoUninitialize();
  }
  // For failures: which window has the keyboard now.
  static std::string Front() {
    wchar_t cls[64] = {};
    GetClassNameW(GetForegroundWindow(), cls, 64);
    return "front: " + qvtest::Narrow(cls) + "\n";
  }
  std::string Log() const { return qvtest::ReadFileBytes(dir + L"\\Quorvane.log"); }

  // --edit-shot from a second start, which hands the path to the notch.
  HWND OpenEditor() {
    EXPECT_EQ(qvtest::Run(exe, L"--notch --edit-shot \"C:\\t\\Captura.png\""), 0);
    HWND ed = nullptr;
    desk::PumpUntil([&] { return (ed = qvtest::FindWindowOf(L"Quorvane.ShotEditor", notch->pid)) != nullptr; },
                    qvtest::StartDeadline());
    if (!ed) return nullptr;
    desk::PumpUntil([&] { return IsWindowVisible(ed) != FALSE; }, 5000);
    EXPECT_TRUE(Focus(ed));
    return ed;
  }
  // The editor in front with the keyboard focus (the notch may still take
  // it while it settles).
  bool Focus(HWND ed) {
    return desk::PumpUntil(
        [&] {
          if (GetForegroundWindow() != ed) SetForegroundWindow(ed);
          GUITHREADINFO gui{};
          gui.cbSize = sizeof(gui);
          return GetForegroundWindow() == ed &&
                 GetGUIThreadInfo(GetWindowThreadProcessId(ed, nullptr), &gui) && gui.hwndFocus == ed;
        },
        10000);
  }
  bool Focused(HWND ed) {
    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    return GetForegroundWindow() == ed && GetGUIThreadInfo(GetWindowThreadProcessId(ed, nullptr), &gui) &&
           gui.hwndFocus == ed;
  }
  // Keys typed into the editor: sent again when the focus moved meanwhile
  // (the keys then went elsewhere).
  bool Type(HWND ed, std::initializer_list<WORD> down, WORD vk) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      if (!Focus(ed)) return false;
      Keys(down, vk);
      if (Focused(ed)) return true;
    }
    return false;
  }
  POINT Client(HWND ed, int x, int y) {
    POINT p{x, y};
    ClientToScreen(ed, &p);
    return p;
  }
  void Drag(HWND ed, POINT from, POINT to) {
    const POINT a = Client(ed, from.x, from.y), b = Client(ed, to.x, to.y);
    desk::SendMouseAt(a, 0);
    desk::PumpUntil([&] { POINT c{}; GetCursorPos(&c); return c.x == a.x && c.y == a.y; }, 2000);
    desk::SendMouseAt(a, MOUSEEVENTF_LEFTDOWN);
    for (int i = 1; i <= 8; ++i) {
      desk::SendMouseAt(POINT{a.x + (b.x - a.x) * i / 8, a.y + (b.y - a.y) * i / 8}, 0);
      desk::PumpUntil([] { return false; }, 15);  // a few move messages, not one jump
    }
    desk::SendMouseAt(b, MOUSEEVENTF_LEFTUP);
  }
  // Ctrl+S, then the copy once it is complete: its name is reserved first,
  // inside the key's handling, and a sent message comes through only after
  // that handling (the write) is over. The copy is never opened while the
  // editor writes it.
  bool Save(HWND ed, const wchar_t* path) {
    if (!Type(ed, {VK_CONTROL}, 'S')) return false;
    if (!desk::PumpUntil([&] { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }, 15000)) return false;
    DWORD_PTR res = 0;
    return SendMessageTimeoutW(ed, WM_NULL, 0, 0, SMTO_NORMAL, qvtest::Deadline(10000), &res) != 0;
  }
  void CloseAndWait(HWND ed) {
    PostMessageW(ed, WM_CLOSE, 0, 0);
    EXPECT_TRUE(desk::PumpUntil([&] { return !IsWindow(ed); }, 10000));
  }

  desk::SettingsGuard settings;
  desk::FileSetAside ini{EditorIniPath()};
  std::wstring dir, exe;
  std::string source;
  std::optional<qvtest::Process> notch;
};

}  // namespace

TEST_F(RealEditor, EditShotOpensRotatesSavesTwiceAndRemembersItsPlace) {
  HWND ed = OpenEditor();
  ASSERT_TRUE(ed) << Log();
  wchar_t title[128] = {};
  GetWindowTextW(ed, title, 128);
  EXPECT_STREQ(title, L"Editar captura \u2014 Captura.png");
  RECT r{}, c{};
  GetWindowRect(ed, &r);
  GetClientRect(ed, &c);
  EXPECT_EQ(r.left, 430);
  EXPECT_EQ(r.top, 200);
  EXPECT_EQ(r.right, 1490);
  EXPECT_EQ(r.bottom, 880);
  EXPECT_EQ(c.right, 1052);
  EXPECT_EQ(c.bottom, 653);
  // Wine draws the caption (decorations off): the client starts below it.
  POINT origin{0, 0};
  ClientToScreen(ed, &origin);
  EXPECT_GT(origin.y, r.top + 10);
  // Never smaller than its minimum.
  SetWindowPos(ed, nullptr, 0, 0, 600, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT small{};
  GetWindowRect(ed, &small);
  EXPECT_EQ(small.right - small.left, 1040);
  EXPECT_EQ(small.bottom - small.top, 520);
  SetWindowPos(ed, nullptr, 430, 200, 1060, 680, SWP_NOZORDER | SWP_NOACTIVATE);

  ASSERT_TRUE(Type(ed, {VK_CONTROL}, 'R'));
  ASSERT_TRUE(Save(ed, kCopy1)) << Front() << Log();
  ASSERT_TRUE(Save(ed, kCopy2)) << Front() << Log();
  for (const wchar_t* f : {kCopy1, kCopy2}) {
    qvtest::DecodedImage d;
    ASSERT_TRUE(qvtest::DecodeImageFile(f, d));
    EXPECT_EQ(d.width, 200);
    EXPECT_EQ(d.height, 300);
    EXPECT_EQ(d.At(159, 50), kRed);
    EXPECT_EQ(d.At(0, 0), kBlue);
  }
  EXPECT_EQ(qvtest::ReadFileBytes(kShot), source);
  // The caption is drawn: its row on screen is mostly the caption colour.
  {
    HDC screen = GetDC(nullptr);
    const int y = (r.top + origin.y) / 2;
    int caption = 0, samples = 0;
    for (int x = r.left + 40; x < r.right - 120; x += 40, ++samples) {
      const COLORREF px = GetPixel(screen, x, y);
      caption += px == GetSysColor(COLOR_ACTIVECAPTION) || px == GetSysColor(COLOR_INACTIVECAPTION) ||
                 px == GetSysColor(COLOR_GRADIENTACTIVECAPTION);
    }
    ReleaseDC(nullptr, screen);
    EXPECT_GT(caption, samples / 2) << caption << " of " << samples;
  }

  CloseAndWait(ed);
  const std::wstring path = EditorIniPath();
  EXPECT_TRUE(desk::PumpUntil([&] { return ReadIniInt(path, L"Window", L"Bottom", -1) != -1; }, 5000));
  EXPECT_EQ(ReadIniInt(path, L"Window", L"Left", -1), 430);
  EXPECT_EQ(ReadIniInt(path, L"Window", L"Top", -1), 200);
  EXPECT_EQ(ReadIniInt(path, L"Window", L"Right", -1), 1490);
  EXPECT_EQ(ReadIniInt(path, L"Window", L"Bottom", -1), 880);
  EXPECT_EQ(ReadIniInt(path, L"Window", L"Maximized", -1), 0);
  EXPECT_EQ(ReadIniString(path, L"Last", L"Style", L""), FormatToolStyle(ToolStyle{}));
  EXPECT_EQ(ReadIniString(path, L"Last", L"ToolName", L""), L"arrow");
  EXPECT_TRUE(notch->Running());
}

TEST_F(RealEditor, ACropDraggedAndSaved) {
  WriteIniString(EditorIniPath(), L"Last", L"ToolName", L"pen");
  HWND ed = OpenEditor();
  ASSERT_TRUE(ed) << Log();
  ASSERT_TRUE(Type(ed, {}, 'C'));
  Drag(ed, {426, 316}, {626, 435});
  ASSERT_TRUE(Save(ed, kCopy1)) << Front() << Log();
  qvtest::DecodedImage d;
  ASSERT_TRUE(qvtest::DecodeImageFile(kCopy1, d));
  EXPECT_EQ(d.width, 200);
  EXPECT_EQ(d.height, 120);
  EXPECT_EQ(d.At(0, 0), kRed);
  EXPECT_EQ(d.At(1, 1), kBlue);
  EXPECT_EQ(qvtest::ReadFileBytes(kShot), source);
  CloseAndWait(ed);
  const std::wstring path = EditorIniPath();
  EXPECT_TRUE(desk::PumpUntil([&] { return ReadIniInt(path, L"Window", L"Bottom", -1) != -1; }, 5000));
  // The crop tool is not stored: the tool named before stays.
  EXPECT_EQ(ReadIniString(path, L"Last", L"ToolName", L""), L"pen");
}

TEST_F(RealEditor, ARectangleDrawnAtTheFitZoom) {
  HWND ed = OpenEditor();
  ASSERT_TRUE(ed) << Log();
  ASSERT_TRUE(Type(ed, {}, 'R'));
  // The 300 x 200 image sits at zoom 1 with its (0, 0) at client (376, 275.5).
  Drag(ed, {426, 316}, {626, 435});
  ASSERT_TRUE(Save(ed, kCopy1)) << Front() << Log();
  qvtest::DecodedImage d;
  ASSERT_TRUE(qvtest::DecodeImageFile(kCopy1, d));
  ASSERT_EQ(d.width, 300);
  ASSERT_EQ(d.height, 200);
  const uint32_t kStroke = 0xFFFF3B30;
  struct Spot {
    int x, y;
  } edges[] = {{50, 100}, {250, 100}, {150, 40}, {150, 159}};
  for (const Spot& s : edges) EXPECT_EQ(d.At(s.x, s.y), kStroke) << s.x << "," << s.y;
  EXPECT_EQ(d.At(150, 100), kBlue);
  EXPECT_EQ(d.At(20, 20), kBlue);
  CloseAndWait(ed);
}
