// A controller for the tests of the cards the notch makes itself (online
// sources, meetings, media, the countdown): one display with a recording
// window, a scripted monotonic and local clock, recorded timers and beeps,
// and sounds through a recorder that names the built-in resource played.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "config/config.h"
#include "desktop/appbar.h"
#include "notch/queue/controller.h"
#include "notch/queue/notch_ini.h"
#include "notch/queue/schedule.h"
#include "notch/queue/sounds.h"
#include "support/test_support.h"

namespace cardtest {

using qvtest::Narrow;

// Stands in for a real notch window and creates no HWND. Present, Close and Relayout write to the
// log it is given, and the controller learns the window's state from Phase(). The log pointer is
// not owned, so the vector has to outlive the window.
class Window : public INotchWindow {
 public:
  Window(std::vector<std::string>* log, std::wstring device, RECT rect)
      : log_(log), device_(std::move(device)), rect_(rect) {}
  bool Create() override { return true; }
  void Present(bool withCards) override {
    log_->push_back(withCards ? "present cards" : "present resting");
    // Present takes a hidden window to opening and Close sets closing. Nothing here moves the
    // phase any further, so a test that needs a later one assigns it.
    if (phase == kPhaseHidden) phase = kPhaseOpening;
  }
  void Close() override {
    log_->push_back("close");
    phase = kPhaseClosing;
  }
  void Bump(bool) override {}
  void Expand() override {}
  void Relayout() override { log_->push_back("relayout"); }
  bool OpenVaultForDrag(bool) override { return false; }
  void Raise() override {}
  int Phase() const override { return phase; }
  std::wstring Device() const override { return device_; }
  RECT Rect() const override { return rect_; }
  void Destroy() override {}
  int phase = kPhaseHidden;

 private:
  std::vector<std::string>* log_;
  std::wstring device_;
  RECT rect_;
};

class RecordingSchedule : public NotchSchedule {
 public:
  // Records the request and starts no real timer, so nothing fires by itself. SetTimer(5, 200) is
  // logged as "set 5 200".
  void SetTimer(UINT_PTR id, UINT ms) override {
    calls.push_back("set " + std::to_string(id) + " " + std::to_string(ms));
  }
  void KillTimer(UINT_PTR id) override { calls.push_back("kill " + std::to_string(id)); }
  SYSTEMTIME LocalNow() override { return local; }
  void Beep() override { calls.push_back("beep"); }
  // The swap hands over the calls so far and leaves the list empty, so the next Take() shows just
  // what happened in between.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
  std::vector<std::string> calls;
  SYSTEMTIME local{2026, 3, 2, 10, 9, 0, 0, 0};  // Tuesday 10 March 2026, 09:00:00
};

class RecordingSounds : public SoundOut {
 public:
  void PlayMemory(const std::wstring& resource, const void*, size_t) override {
    played.push_back(Narrow(resource));
  }
  void PlayFile(const std::wstring& path) override { played.push_back("file " + Narrow(path)); }
  // Zero is MCI's success code, so the caller goes on as if the command had worked.
  unsigned SendCommand(const std::wstring& command) override {
    played.push_back("mci " + Narrow(command));
    return 0;
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(played);
    return out;
  }
  std::vector<std::string> played;
};

using Strings = std::vector<std::string>;

class CardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedConfig = g_config;
    g_config = Config{};
    dir = qvtest::NewTempDir(L"notchcards");
    ini = dir + L"\\notch.ini";
    // The path must be set before ReloadRules() below, or the controller would load its rules from
    // another notch.ini.
    SetNotchIniPathForTest(ini);
    DisplayInfo d;
    d.deviceName = L"MON:A";
    // An invented handle. monitorAt below returns the same value, so any point resolves to this
    // display.
    d.monitor = reinterpret_cast<HMONITOR>(1);
    d.rect = RECT{0, 0, 1920, 1080};
    d.primary = true;
    SetDisplaySource([d] { return std::vector<DisplayInfo>{d}; });
    g_notchEnv.cursor = [](POINT* p) {
      *p = POINT{100, 500};
      return true;
    };
    g_notchEnv.leftButtonDown = [] { return false; };
    g_notchEnv.monitorAt = [](POINT) { return reinterpret_cast<HMONITOR>(1); };
    g_notchEnv.foreground = [] { return ForegroundFacts{}; };
    // Reads the member at each call, so a test moves time by changing clock.
    g_notchEnv.now = [this] { return clock; };
    ctl.windowFactory = [this](NotchController&, const std::wstring& device, const RECT& rect) {
      return std::unique_ptr<INotchWindow>(new Window(&windowLog, device, rect));
    };
    ctl.ReloadRules();
    SetScheduleForTest(&schedule);
    // Loaded as data: the program's resources can be found, but none of its code runs.
    exe = LoadLibraryExW((qvtest::BinDir() + L"\\Quorvane.exe").c_str(), nullptr,
                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    Sounds::SetResourceModuleForTest(exe);
    Sounds::SetOutForTest(&sounds);
    ForgetTaskKeysForTest();
  }
  void TearDown() override {
    // The controller is emptied first, while the window log, clock, schedule and sound recorder
    // are still in place.
    ctl.DestroyAll();
    Sounds::SetOutForTest(nullptr);
    Sounds::SetResourceModuleForTest(nullptr);
    if (exe) FreeLibrary(exe);
    SetScheduleForTest(nullptr);
    ForgetTaskKeysForTest();
    // The hooks hold this fixture's address and must not outlive it.
    g_notchEnv = NotchEnv{};
    SetDisplaySource(nullptr);
    SetNotchIniPathForTest(L"");
    qvtest::RemoveTree(dir);
    g_config = savedConfig;
  }
  // ASSERT_TRUE returns from this helper alone: after a failed write the failure is recorded and
  // the test goes on.
  void SetIni(const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    ASSERT_TRUE(WriteIniString(ini, section, key, value));
  }
  // The card texts in queue order, lines joined by " / ".
  Strings CardLines() {
    Strings out;
    for (const NotchCard& c : ctl.cards) {
      std::string s;
      for (size_t i = 0; i < c.toast.lines.size(); ++i) s += (i ? " / " : "") + Narrow(c.toast.lines[i]);
      out.push_back(s);
    }
    return out;
  }

  // Declared first, so it is destroyed after the members below. TearDown therefore has to empty it
  // while they still exist.
  NotchController ctl;
  Config savedConfig;
  std::wstring dir, ini;
  std::vector<std::string> windowLog;
  double clock = 1000.0;
  RecordingSchedule schedule;
  RecordingSounds sounds;
  HMODULE exe = nullptr;
};

}  // namespace cardtest
