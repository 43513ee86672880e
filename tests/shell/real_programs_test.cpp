// Programs that no one here wrote, followed by the real shell: Wine's own
// Notepad and Minesweeper raise no window events for other programs, so the
// shell sees them only through the tracker's poll. They must show in the
// dock (pinned Notepad gets its running dot, Minesweeper an item of its own),
// leave it when they close, and the foreground must follow a click on either.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "dock/thumbnail.h"
#include "gfx/surface.h"
#include "support/gfx_fixture.h"
#include "support/test_support.h"

namespace {

std::wstring SystemProgram(const wchar_t* name) {
  wchar_t dir[MAX_PATH] = {};
  GetSystemDirectoryW(dir, MAX_PATH);
  return std::wstring(dir) + L"\\" + name;
}

// The first visible, titled top-level window of a process.
HWND AppWindowOf(DWORD pid) {
  struct Search {
    DWORD pid;
    HWND found;
  } s{pid, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != s->pid || !IsWindowVisible(w) || GetWindowTextLengthW(w) == 0 ||
            GetWindow(w, GW_OWNER))
          return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&s));
  return s.found;
}

std::string Hex(HWND w) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%p", static_cast<void*>(w));
  std::string s = buf;
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// The lines of a log text that hold every one of the pieces.
bool HasLine(const std::string& log, std::initializer_list<std::string> pieces, size_t from = 0) {
  size_t start = from;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    std::string lower = line;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    bool all = true;
    for (const std::string& p : pieces) {
      std::string lp = p;
      for (char& c : lp) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      if (lower.find(lp) == std::string::npos) {
        all = false;
        break;
      }
    }
    if (all) return true;
    start = end + 1;
  }
  return false;
}

void ClickAt(int x, int y) {
  SetCursorPos(x, y);
  INPUT in[2]{};
  in[0].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].type = INPUT_MOUSE;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
}

// The differing pixels of two pictures of one size, and the box around them.
struct Difference {
  int count = 0;
  RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  int Width() const { return count ? box.right - box.left + 1 : 0; }
};
Difference Compare(const PresentedImage& a, const PresentedImage& b) {
  Difference d;
  if (a.width != b.width || a.height != b.height) {
    d.count = -1;
    return d;
  }
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      // The screen's alpha means nothing here.
      if (((a.At(x, y) ^ b.At(x, y)) & 0xFFFFFF) == 0) continue;
      ++d.count;
      d.box.left = std::min<LONG>(d.box.left, x);
      d.box.top = std::min<LONG>(d.box.top, y);
      d.box.right = std::max<LONG>(d.box.right, x);
      d.box.bottom = std::max<LONG>(d.box.bottom, y);
    }
  return d;
}

class RealProgramsInTheShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qvtest::EnsureGfx());  // for the PNG pictures of the dock
    qvtest::KillAllQuorvane();
    settings_ = Config::SettingsPath();
    had_ = qvtest::FileExists(settings_);
    if (had_) saved_ = qvtest::ReadFileBytes(settings_);
    dir_ = qvtest::NewTempDir(L"realprog");
    exe_ = qvtest::CopyFromBin(L"Quorvane.exe", dir_);
    qvtest::WriteFileBytes(settings_, std::string("\xFF\xFE", 2));
    WritePrivateProfileStringW(L"General", L"ShowIntro", L"0", settings_.c_str());
    // Notepad pinned, as on a first run; Minesweeper not.
    const std::wstring notepad = SystemProgram(L"notepad.exe");
    std::wstring lower = notepad;
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    WritePrivateProfileStringW(L"Pinned", L"Count", L"1", settings_.c_str());
    WritePrivateProfileStringW(L"Pinned", L"Item0", (notepad + L"||" + lower + L"||Bloc de notas").c_str(),
                               settings_.c_str());
    shell_.emplace(qvtest::Start(exe_, L"--no-watchdog"));
    ASSERT_TRUE(qvtest::WaitFor([&] { return (main_ = qvtest::FindWindowOf(L"Quorvane.Main", shell_->pid)) != nullptr; },
                                qvtest::kStartMs));
    ASSERT_TRUE(qvtest::WaitFor([&] { return HasLine(Log(), {"tracker: the system raises no window events"}); },
                                10000))
        << Log();
    ASSERT_TRUE(qvtest::WaitFor([&] {
      dock_ = qvtest::FindWindowOf(L"Quorvane.Dock", shell_->pid);
      return dock_ && IsWindowVisible(dock_);
    }, qvtest::kStartMs));
    SetCursorPos(960, 300);  // away from the dock: no magnification
    // Drawn (the bar shows on the black desktop) with the pins' icons, which
    // the loader hands over after the bar (on a loaded machine seconds after:
    // a bar of plain tiles has a few colours, one with icons hundreds), and
    // at rest.
    ASSERT_TRUE(qvtest::WaitFor([&] {
      PresentedImage img;
      if (!GrabDock(img)) return false;
      std::vector<uint32_t> colours;
      for (uint32_t p : img.pixels) colours.push_back(p & 0xFFFFFF);
      std::sort(colours.begin(), colours.end());
      return std::unique(colours.begin(), colours.end()) - colours.begin() > 200;
    }, qvtest::kStartMs));
    ASSERT_TRUE(SteadyDock(before_));
    Save(before_, L"realprog_dock_before");
  }
  void TearDown() override {
    for (auto* p : {&notepad_, &mines_}) {
      if (!*p) continue;
      if (HWND w = AppWindowOf((*p)->pid)) PostMessageW(w, WM_CLOSE, 0, 0);
      (*p)->Wait(5000);
      p->reset();
    }
    if (main_) PostMessageW(main_, WM_QUIT, 0, 0);
    if (shell_) {
      EXPECT_EQ(shell_->Wait(20000), 0);
    }
    shell_.reset();
    qvtest::KillAllQuorvane();
    if (had_)
      qvtest::WriteFileBytes(settings_, saved_);
    else
      DeleteFileW(settings_.c_str());
    qvtest::RemoveTree(dir_);
  }

  std::string Log() const { return qvtest::ReadFileBytes(dir_ + L"\\Quorvane.log"); }

  bool GrabDock(PresentedImage& out) const {
    RECT r{};
    if (!GetWindowRect(dock_, &r)) return false;
    out.width = r.right - r.left;
    out.height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    bool ok = CopyDcPixels(screen, r, out.width, out.height, SRCCOPY, out.pixels);
    ReleaseDC(nullptr, screen);
    return ok;
  }
  // The dock as it rests: three pictures 400 ms apart that are the same (an
  // icon the loader hands over late must not count as a later change). The
  // spacing is scaled as deadlines are: a loaded machine's loader is slower.
  bool SteadyDock(PresentedImage& out) const {
    PresentedImage last;
    if (!GrabDock(last)) return false;
    int same = 0;
    return qvtest::WaitFor([&] {
      Sleep(qvtest::Deadline(400));
      PresentedImage now;
      if (!GrabDock(now)) return false;
      same = Compare(last, now).count == 0 ? same + 1 : 0;
      last = std::move(now);
      if (same >= 2) out = last;
      return same >= 2;
    }, 20000);
  }
  static void Save(const PresentedImage& img, const wchar_t* name) {
    std::wstring folder = qvtest::BinDir() + L"\\..\\png";
    CreateDirectoryW(folder.c_str(), nullptr);
    WritePng(img, folder + L"\\" + name + L".png");
  }
  // Starts a program of the prefix's system folder and places its window
  // clear of the dock.
  HWND StartProgram(std::optional<qvtest::Process>& proc, const wchar_t* name, int x, int y, int w = 0,
                    int h = 0) {
    proc.emplace(qvtest::Start(SystemProgram(name), L""));
    HWND window = nullptr;
    if (!proc->handle ||
        !qvtest::WaitFor([&] { return (window = AppWindowOf(proc->pid)) != nullptr; }, qvtest::kStartMs))
      return nullptr;
    SetWindowPos(window, nullptr, x, y, w, h, (w ? 0 : SWP_NOSIZE) | SWP_NOZORDER | SWP_NOACTIVATE);
    return window;
  }
  // The window's key as the log writes it.
  static std::string KeyOf(const wchar_t* name) {
    std::wstring path = SystemProgram(name);
    std::string key = "exe:";
    for (wchar_t c : path) key += static_cast<char>(towlower(c));
    return key;
  }

  std::wstring settings_, dir_, exe_;
  bool had_ = false;
  std::string saved_;
  std::optional<qvtest::Process> shell_, notepad_, mines_;
  HWND main_ = nullptr, dock_ = nullptr;
  PresentedImage before_;
};

TEST_F(RealProgramsInTheShell, NotepadAndMinesweeperComeIntoTheDockFollowTheClicksAndGo) {
  // Notepad: pinned by default, so the dock gains only its running dot.
  HWND notepad = StartProgram(notepad_, L"notepad.exe", 80, 140, 600, 400);
  ASSERT_NE(notepad, nullptr);
  const std::string notepadKey = KeyOf(L"notepad.exe");
  ASSERT_TRUE(qvtest::WaitFor([&] { return HasLine(Log(), {"windows: new " + Hex(notepad), notepadKey}); }, 10000))
      << Log();
  PresentedImage withNotepad;
  ASSERT_TRUE(qvtest::WaitFor([&] { return SteadyDock(withNotepad) && Compare(before_, withNotepad).count > 0; },
                              10000));
  Save(withNotepad, L"realprog_dock_notepad");
  Difference dot = Compare(before_, withNotepad);
  std::printf("with notepad: %d pixels changed in %ld,%ld-%ld,%ld\n", dot.count, dot.box.left, dot.box.top,
              dot.box.right, dot.box.bottom);
  EXPECT_GT(dot.count, 4);
  EXPECT_LT(dot.Width(), 24) << "only a running dot, no new item";
  EXPECT_LT(dot.box.bottom - dot.box.top, 24);

  // Minesweeper: not pinned, an item of its own widens the dock.
  HWND mines = StartProgram(mines_, L"winemine.exe", 900, 140);
  ASSERT_NE(mines, nullptr);
  const std::string minesKey = KeyOf(L"winemine.exe");
  ASSERT_TRUE(qvtest::WaitFor([&] { return HasLine(Log(), {"windows: new " + Hex(mines), minesKey}); }, 10000))
      << Log();
  PresentedImage withBoth;
  ASSERT_TRUE(qvtest::WaitFor([&] { return SteadyDock(withBoth) && Compare(withNotepad, withBoth).count > 0; },
                              10000));
  Save(withBoth, L"realprog_dock_both");
  EXPECT_GT(Compare(withNotepad, withBoth).Width(), 60) << "a new item moves the dock's edges";

  // A click on either makes it the foreground window, and the shell's
  // foreground routine hears of it.
  auto clickInto = [&](HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    size_t from = Log().size();
    ClickAt((r.left + r.right) / 2, r.top + (r.bottom - r.top) * 2 / 3);
    return from;
  };
  auto clickFollowed = [&](HWND w, const char* exeName) {
    size_t from = clickInto(w);
    bool seen = qvtest::WaitFor([&] { return HasLine(Log(), {"] foreground " + Hex(w), exeName}, from); }, 5000);
    return seen && GetForegroundWindow() == w;
  };
  EXPECT_TRUE(clickFollowed(notepad, "notepad.exe")) << Log();
  EXPECT_TRUE(clickFollowed(mines, "winemine.exe")) << Log();
  EXPECT_TRUE(clickFollowed(notepad, "notepad.exe")) << Log();
  SetCursorPos(960, 300);

  // Closing takes them out of the list and the dock goes back to how it was.
  for (HWND w : {mines, notepad}) {
    ULONGLONG asked = GetTickCount64();
    PostMessageW(w, WM_CLOSE, 0, 0);
    ASSERT_TRUE(qvtest::WaitFor([&] { return HasLine(Log(), {"windows: gone " + Hex(w)}); }, 5000)) << Log();
    std::printf("window %s left the shell's list %llu ms after it was closed\n", Hex(w).c_str(),
                static_cast<unsigned long long>(GetTickCount64() - asked));
  }
  EXPECT_EQ(notepad_->Wait(5000), 0);
  EXPECT_EQ(mines_->Wait(5000), 0);
  PresentedImage after;
  EXPECT_TRUE(qvtest::WaitFor([&] { return SteadyDock(after) && Compare(before_, after).count == 0; }, 10000));
  Save(after, L"realprog_dock_after");
  Difference left = Compare(before_, after);
  if (left.count)
    std::printf("after: %d pixels differ in %ld,%ld-%ld,%ld\n", left.count, left.box.left, left.box.top,
                left.box.right, left.box.bottom);
}

}  // namespace
