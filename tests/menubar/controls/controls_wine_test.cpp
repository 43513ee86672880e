// The real system calls of the controls under Wine, which has no Wi-Fi
// interface, radios, Bluetooth devices, PolicyConfig or brightness: they must
// give the neutral values. Dark mode and do-not-disturb write the prefix's
// own registry; the real Quorvane.exe starts the worker.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <string>

#include "base/log.h"
#include "base/util.h"
#include "config/config.h"
#include "menubar/controls/controls.h"
#include "support/own_log.h"
#include "support/test_support.h"

namespace {

// Runs the controls and do-not-disturb code against the actual system calls and checks what comes
// out in the shared state, the log, the registry and another process. In the ControlsWine tests
// the worker's results arrive as closures posted to a hidden window, so the state changes only
// while the test thread pumps messages. The DndWine tests call Dnd::Apply directly and clear its
// registry values before and after each test. The last test launches the whole program and judges
// it from its log and exit code.
constexpr wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Fails when the value is missing or is not a REG_DWORD. A missing value leaves the caller's
// number in place, so callers start from one the code under test would not write, such as 9 or 99.
bool ReadDword(const wchar_t* key, const wchar_t* name, DWORD& value) {
  DWORD size = sizeof(value);
  return RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

bool KeyExists(const wchar_t* key) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

bool Contains(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

// The log of this test program in a folder of its own.
struct OwnLog {
  std::wstring dir = qvtest::NewTempDir(L"ctllog");
  OwnLog() {
    std::wstring exe = dir + L"\\Quorvane.exe";
    qvtest::StartLogBeside(exe, L"shell");
  }
  // The folder goes last, after logging is off and the log has been set up again without the
  // replaced module name, so nothing still writes into it.
  ~OwnLog() {
    SetLogging(false);
    SetModuleFileNameReader(nullptr);
    LogInit(L"shell");
    qvtest::RemoveTree(dir);
  }
  std::string Text() const { return qvtest::ReadFileBytes(LogPath()); }
  bool WaitLine(const std::string& line, DWORD ms = 20000) const {
    return qvtest::WaitFor([&] { return Contains(Text(), line); }, ms);
  }
};

struct ControlsWine : ::testing::Test {
  HWND main = nullptr;
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == kMsgRunClosure && RunPostedClosure(l)) return 0;
    return DefWindowProcW(h, m, w, l);
  }
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvTest.ControlsWineMain";
    RegisterClassW(&wc);
    main = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(main, nullptr);
    SetShellMainWindow(main);
    Controls::SetPlatformFactory(nullptr);
    Controls::State() = Controls::ControlState{};
  }
  // Stop comes first so that the worker posts no more, then Pump runs the closures already queued,
  // which destroying the window would discard. Stop must also cope with a worker that was never
  // started, as in the PolicyConfig test.
  void TearDown() override {
    Controls::Stop();
    Pump();
    SetShellMainWindow(nullptr);
    DestroyWindow(main);
  }
  static void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  // Pumps before each check, so the predicate sees what was just published. Closures and predicate
  // run on the same thread, which is why plain counters need no lock.
  static bool PumpUntil(const std::function<bool()>& pred, DWORD ms = 20000) {
    return qvtest::WaitFor([&] {
      Pump();
      return pred();
    }, ms);
  }
};

TEST_F(ControlsWine, ARealRefreshGivesTheNeutralValues) {
  OwnLog log;
  HMONITOR primary = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
  EXPECT_FALSE(Controls::IsInternalDisplay(primary));  // Wine reports DisplayPort
  // A valid percentage to begin with, so the -1 expected at the end can only come from the
  // refresh.
  Controls::State().brightness = 50;
  int changes = 0;
  Controls::SetChangeCallback([&] { ++changes; });
  Controls::Start(main);
  Controls::Refresh(primary);
  Controls::RefreshNetworks();
  Controls::RefreshBluetooth();
  // Refresh with a monitor publishes twice, the brightness separately; the network and Bluetooth
  // refreshes bring the count to 4.
  EXPECT_TRUE(PumpUntil([&] { return changes >= 4; })) << log.Text();
  // The callback holds a reference to a local counter and TearDown pumps again, so it must be
  // removed before the test returns.
  Controls::SetChangeCallback(nullptr);
  std::string text = log.Text();
  EXPECT_TRUE(Contains(text, "controls: radios wifi=0 bt=0")) << text;
  EXPECT_TRUE(Contains(text, "controls: ssid \"\"")) << text;
  EXPECT_TRUE(Contains(text, "controls: 1 audio outputs")) << text;
  EXPECT_TRUE(Contains(text, "controls: brightness -1")) << text;
  const auto& s = Controls::State();
  EXPECT_EQ(s.wifiRadio, 0);
  EXPECT_EQ(s.btRadio, 0);
  EXPECT_TRUE(s.ssid.empty());
  EXPECT_TRUE(s.networks.empty());
  EXPECT_TRUE(s.devices.empty());
  ASSERT_EQ(s.outputs.size(), 1u);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(s.outputs[0].id.rfind(L"{0.0.0.", 0), 0u);
  EXPECT_TRUE(s.outputs[0].isDefault);
  EXPECT_FALSE(s.outputs[0].name.empty());
  EXPECT_EQ(s.brightness, -1);
}

TEST_F(ControlsWine, NoPolicyConfigIsReportedAsNone) {
  OwnLog log;
  // The call below runs on the test thread and not on the worker, so this thread has to enter COM
  // itself.
  HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  HRESULT hr = Controls::SetDefaultEndpointReal(L"{0.0.0.00000000}.{nowhere}");
  // Only a successful initialisation is balanced, S_FALSE included; a thread already in another
  // apartment mode gets a failure and must not be uninitialised here.
  if (SUCCEEDED(co)) CoUninitialize();
  EXPECT_EQ(static_cast<unsigned>(hr), 0x80040154u);
  EXPECT_TRUE(Contains(log.Text(),
                       "controls: default output -> {0.0.0.00000000}.{nowhere} hr=0x80040154 (none)"))
      << log.Text();
}

TEST_F(ControlsWine, DarkModeWritesBothValuesAndTellsOtherPrograms) {
  std::wstring dir = qvtest::NewTempDir(L"ctldark");
  std::wstring rec = dir + L"\\record.log";
  qvtest::Process recorder = qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe",
                                           L"record-window QvTest.Settings \"" + rec + L"\" 60");
  // The recorder must have its window up before the mode changes, or it would miss the broadcast.
  ASSERT_TRUE(qvtest::WaitFor([&] { return Contains(qvtest::ReadFileBytes(rec), "ready"); }, 20000));
  int changes = 0;
  Controls::SetChangeCallback([&] { ++changes; });
  Controls::Start(main);
  Controls::SetDarkMode(true);
  ASSERT_TRUE(PumpUntil([&] { return changes >= 1; }));
  EXPECT_TRUE(Controls::State().dark);
  DWORD apps = 9, system = 9;
  ASSERT_TRUE(ReadDword(kPersonalize, L"AppsUseLightTheme", apps));
  ASSERT_TRUE(ReadDword(kPersonalize, L"SystemUsesLightTheme", system));
  // The registry values say "light", so dark mode is stored as 0 and light mode as 1.
  EXPECT_EQ(apps, 0u);
  EXPECT_EQ(system, 0u);
  EXPECT_TRUE(qvtest::WaitFor([&] {
    return Contains(qvtest::ReadFileBytes(rec), "settingchange text=ImmersiveColorSet");
  }, 10000)) << qvtest::ReadFileBytes(rec);

  Controls::SetDarkMode(false);
  // The counter is not reset, so the second switch is the one that brings it to 2.
  ASSERT_TRUE(PumpUntil([&] { return changes >= 2; }));
  EXPECT_FALSE(Controls::State().dark);
  ASSERT_TRUE(ReadDword(kPersonalize, L"AppsUseLightTheme", apps));
  ASSERT_TRUE(ReadDword(kPersonalize, L"SystemUsesLightTheme", system));
  EXPECT_EQ(apps, 1u);
  EXPECT_EQ(system, 1u);
  Controls::SetChangeCallback(nullptr);
  // Looked up by process id, so only this recorder's window is closed. Waiting for its exit lets
  // go of record.log before the folder is removed.
  if (HWND w = qvtest::FindWindowOf(L"QvTest.Settings", recorder.pid)) PostMessageW(w, WM_CLOSE, 0, 0);
  recorder.Wait(10000);
  qvtest::RemoveTree(dir);
}

// Do-not-disturb on the prefix's registry.
struct DndWine : ::testing::Test {
  uint8_t saved = g_config.DoNotDisturb;
  void SetUp() override { Reset(); }
  void TearDown() override {
    Reset();
    g_config.DoNotDisturb = saved;
  }
  // Leaves neither a saved value nor a toasts value, and makes the next Apply count as the first.
  // Failed deletions are ignored because the key or value may not exist.
  static void Reset() {
    RegDeleteKeyW(HKEY_CURRENT_USER, Dnd::kDndKey);
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Dnd::kNotificationsKey, 0, KEY_SET_VALUE, &k) == ERROR_SUCCESS) {
      RegDeleteValueW(k, Dnd::kToastsValue);
      RegCloseKey(k);
    }
    Dnd::ForgetApplied();
  }
  static void ApplyOption(bool on) {
    g_config.DoNotDisturb = on ? 1 : 0;
    Dnd::Apply();
  }
  static DWORD Toasts() {
    DWORD v = 99;
    EXPECT_TRUE(ReadDword(Dnd::kNotificationsKey, Dnd::kToastsValue, v));
    return v;
  }
};

// Traced: toasts 1, option on saves 1 and writes 0, option off writes 1 back and deletes the key
// that held the saved value.
TEST_F(DndWine, OnSavesTheToastsAndOffRestoresThem) {
  OwnLog log;
  Dnd::WriteDword(Dnd::kNotificationsKey, Dnd::kToastsValue, 1);
  ApplyOption(true);
  DWORD prev = 0;
  ASSERT_TRUE(ReadDword(Dnd::kDndKey, Dnd::kPrevValue, prev));
  EXPECT_EQ(prev, 1u);
  EXPECT_EQ(Toasts(), 0u);
  EXPECT_TRUE(Contains(log.Text(), "do not disturb: on"));
  ApplyOption(false);
  EXPECT_EQ(Toasts(), 1u);
  EXPECT_FALSE(KeyExists(Dnd::kDndKey));
  EXPECT_TRUE(Contains(log.Text(), "do not disturb: off"));
}

TEST_F(DndWine, ToastsAlreadyOffAreLeftOff) {
  Dnd::WriteDword(Dnd::kNotificationsKey, Dnd::kToastsValue, 0);
  ApplyOption(true);
  // With toasts already 0 nothing is saved, and the missing key is what tells the later "off" that
  // there is nothing to restore.
  EXPECT_FALSE(KeyExists(Dnd::kDndKey));
  ApplyOption(false);
  EXPECT_EQ(Toasts(), 0u);
}

// Sets up what a run that ended with the option on leaves behind: toasts 0 and a saved 1. The
// first Apply must act even though the option is off.
TEST_F(DndWine, AFirstApplyWithTheOptionOffRestoresALeftover) {
  Dnd::WriteDword(Dnd::kNotificationsKey, Dnd::kToastsValue, 0);
  Dnd::WriteDword(Dnd::kDndKey, Dnd::kPrevValue, 1);
  ApplyOption(false);
  EXPECT_EQ(Toasts(), 1u);
  EXPECT_FALSE(KeyExists(Dnd::kDndKey));
}

TEST_F(DndWine, TheSameOptionTwiceActsOnce) {
  OwnLog log;
  Dnd::WriteDword(Dnd::kNotificationsKey, Dnd::kToastsValue, 1);
  ApplyOption(true);
  // Windows' switch turned back on behind our back: a second apply of the
  // same option must not save it again.
  Dnd::WriteDword(Dnd::kNotificationsKey, Dnd::kToastsValue, 1);
  // 7 is a marker: a second save would replace it with the current toasts value, 1.
  Dnd::WriteDword(Dnd::kDndKey, Dnd::kPrevValue, 7);
  ApplyOption(true);
  DWORD prev = 0;
  ASSERT_TRUE(ReadDword(Dnd::kDndKey, Dnd::kPrevValue, prev));
  EXPECT_EQ(prev, 7u);
  EXPECT_EQ(Toasts(), 1u);
  std::string text = log.Text();
  // Searching again from one past the first match proves that the line was logged exactly once.
  size_t first = text.find("do not disturb: on");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("do not disturb: on", first + 1), std::string::npos) << text;
}

TEST(ControlsInTheShell, TheRealProgramStartsTheWorker) {
  qvtest::KillAllQuorvane();
  std::wstring settings = Config::SettingsPath();
  bool had = qvtest::FileExists(settings);
  // The settings file lies outside the temporary folder, so its bytes are kept and put back at the
  // end; if there was none, the new one is deleted.
  std::string before = had ? qvtest::ReadFileBytes(settings) : std::string();
  std::wstring dir = qvtest::NewTempDir(L"ctlshell");
  std::wstring exe = qvtest::CopyFromBin(L"Quorvane.exe", dir);
  // A file holding just the UTF-16 little-endian byte order mark makes the profile call below
  // write Unicode text. It also drops the existing settings for this run.
  qvtest::WriteFileBytes(settings, std::string("\xFF\xFE", 2));
  WritePrivateProfileStringW(L"General", L"ShowIntro", L"0", settings.c_str());
  std::wstring logFile = dir + L"\\Quorvane.log";
  {
    qvtest::Process shell = qvtest::Start(exe, L"--no-watchdog");
    auto has = [&](const char* line) { return Contains(qvtest::ReadFileBytes(logFile), line); };
    EXPECT_TRUE(qvtest::WaitFor([&] { return has("controls: worker thread started"); }, 30000))
        << qvtest::ReadFileBytes(logFile);
    EXPECT_TRUE(qvtest::WaitFor([&] { return has("controls: watching outputs hr=0x00000000 preferred \"\""); }, 30000))
        << qvtest::ReadFileBytes(logFile);
    HWND main = nullptr;
    EXPECT_TRUE(qvtest::WaitFor([&] { return (main = qvtest::FindWindowOf(L"Quorvane.Main", shell.pid)) != nullptr; },
                                20000));
    // WM_QUIT ends the message loop of the window's thread, and its wParam of 0 is the exit code
    // expected below.
    if (main) PostMessageW(main, WM_QUIT, 0, 0);
    EXPECT_EQ(shell.Wait(20000), 0);
  }
  // Ends leftover processes before the settings are restored and the folder is deleted, since a
  // running executable cannot be removed.
  qvtest::KillAllQuorvane();
  if (had) qvtest::WriteFileBytes(settings, before);
  else DeleteFileW(settings.c_str());
  qvtest::RemoveTree(dir);
}

}  // namespace
