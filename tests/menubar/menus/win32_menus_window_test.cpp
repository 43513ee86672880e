// The real user32 reader against a window of this program with a real menu
// bar, running on its own thread as another application's window would.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "menubar/menus/win32_menus.h"
#include "support/test_support.h"

namespace {

struct LoggedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

struct MenuRow {
  int depth;  // 0 title, 1 entry of the last title
  const wchar_t* text;
  UINT id;  // 0 with depth 1: separator
};

const MenuRow kRows[] = {
    {0, L"&Archivo", 0}, {1, L"&Nuevo\tCtrl+N", 101}, {1, nullptr, 0},  {1, L"&Guardar\tCtrl+S", 102},
    {0, L"&Edición", 0}, {1, L"&Copiar\tCtrl+C", 201}, {1, L"&Pegar\tCtrl+V", 202},
};

class MenuTestWindow {
 public:
  // notifyByPosition: the "Edición" drop-down posts by position.
  // hangInPopup: WM_INITMENUPOPUP blocks until Release().
  MenuTestWindow(bool notifyByPosition, bool hangInPopup) : notifyByPosition(notifyByPosition), hang(hangInPopup) {
    release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> ready{false};
    thread = std::thread([this, &ready] {
      Create();
      ready = true;
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    });
    while (!ready) Sleep(5);
  }
  ~MenuTestWindow() {
    Release();
    if (IsWindow(hwnd)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    thread.join();
    CloseHandle(release);
  }
  void Release() { SetEvent(release); }
  void Close() {
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
  }
  std::vector<LoggedMessage> Log() {
    std::lock_guard<std::mutex> lock(mutex);
    return log;
  }
  bool WaitFor(UINT message, int count = 1) {
    return qvtest::WaitFor([&] {
      int seen = 0;
      for (const LoggedMessage& m : Log()) seen += m.message == message;
      return seen >= count;
    }, 5000);
  }

  HWND hwnd = nullptr;
  HMENU bar = nullptr;
  std::vector<HMENU> drops;

 private:
  void Create() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvMenuTestWindow";
    RegisterClassW(&wc);
    bar = CreateMenu();
    for (const MenuRow& row : kRows) {
      if (row.depth == 0) {
        drops.push_back(CreatePopupMenu());
        AppendMenuW(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(drops.back()), row.text);
      } else if (!row.text) {
        AppendMenuW(drops.back(), MF_SEPARATOR, 0, nullptr);
      } else {
        AppendMenuW(drops.back(), MF_STRING, row.id, row.text);
      }
    }
    if (notifyByPosition) {
      MENUINFO mi{};
      mi.cbSize = sizeof(mi);
      mi.fMask = MIM_STYLE;
      mi.dwStyle = MNS_NOTIFYBYPOS;
      SetMenuInfo(drops[1], &mi);
    }
    hwnd = CreateWindowExW(0, wc.lpszClassName, L"menus", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, bar,
                           wc.hInstance, this);
  }
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE)
      SetWindowLongPtrW(w, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<MenuTestWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (self && (msg == WM_INITMENU || msg == WM_INITMENUPOPUP || msg == WM_COMMAND || msg == WM_MENUCOMMAND)) {
      {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->log.push_back({msg, wp, lp});
      }
      if (msg == WM_INITMENUPOPUP && self->hang) WaitForSingleObject(self->release, qvtest::Deadline(10000));
      return 0;
    }
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(w, msg, wp, lp);
  }

  bool notifyByPosition;
  bool hang;
  HANDLE release = nullptr;
  std::thread thread;
  std::mutex mutex;
  std::vector<LoggedMessage> log;
};

TEST(Win32MenusWindow, ReadsTitlesAnnouncesMenusAndPostsPicks) {
  MenuTestWindow window(false, false);
  const std::vector<Win32MenuTitle> titles = Win32Menus::Titles(window.hwnd);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0].label, L"Archivo");
  EXPECT_EQ(titles[1].label, L"Edición");
  EXPECT_EQ(titles[1].position, 1);
  EXPECT_EQ(titles[1].submenu, window.drops[1]);

  Win32Menus::InitMenu(window.hwnd);
  ASSERT_TRUE(window.WaitFor(WM_INITMENU));
  EXPECT_EQ(window.Log()[0].wParam, reinterpret_cast<WPARAM>(window.bar));
  EXPECT_EQ(window.Log()[0].lParam, 0);

  const std::vector<MenuItem> items = Win32Menus::Build(window.hwnd, titles[1].submenu, titles[1].position);
  ASSERT_TRUE(window.WaitFor(WM_INITMENUPOPUP));
  const LoggedMessage popup = window.Log()[1];
  EXPECT_EQ(popup.wParam, reinterpret_cast<WPARAM>(window.drops[1]));
  EXPECT_EQ(popup.lParam, 1);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, L"Copiar");
  EXPECT_EQ(items[0].shortcut, L"Ctrl+C");

  items[1].action();
  ASSERT_TRUE(window.WaitFor(WM_COMMAND));
  EXPECT_EQ(window.Log().back().wParam, 202u);
  EXPECT_EQ(window.Log().back().lParam, 0);

  const std::vector<MenuItem> file = Win32Menus::Build(window.hwnd, titles[0].submenu, 0);
  ASSERT_EQ(file.size(), 3u);
  EXPECT_EQ(file[1].kind, MenuKind::Separator);
  window.Close();
  ASSERT_FALSE(IsWindow(window.hwnd));
  file[2].action();  // the window is gone: nothing is posted, nothing fails
}

TEST(Win32MenusWindow, NotifyByPositionPostsMenuCommand) {
  MenuTestWindow window(true, false);
  const std::vector<MenuItem> items = Win32Menus::Build(window.hwnd, window.drops[1], 1);
  ASSERT_EQ(items.size(), 2u);
  items[1].action();
  ASSERT_TRUE(window.WaitFor(WM_MENUCOMMAND));
  EXPECT_EQ(window.Log().back().wParam, 1u);
  EXPECT_EQ(window.Log().back().lParam, reinterpret_cast<LPARAM>(window.drops[1]));
}

TEST(Win32MenusWindow, AHungApplicationStillGivesItsItems) {
  MenuTestWindow window(false, true);
  const auto start = std::chrono::steady_clock::now();
  const std::vector<MenuItem> items = Win32Menus::Build(window.hwnd, window.drops[0], 0);
  const long long waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // The window is still inside WM_INITMENUPOPUP: the read gave up waiting.
  // It gave the application its 200 ms, and a hung one blocks the bar's
  // thread for not much longer than that (the window hangs for 10 s).
  EXPECT_GE(waited, 180);
  EXPECT_LE(waited, 200 + static_cast<long long>(qvtest::Deadline(200)));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].text, L"Guardar");
  window.Release();
}

}  // namespace
