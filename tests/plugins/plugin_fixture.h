// The plugins host under Wine with the test plugin (qvtools plugin MODE) as
// the test's child: plugin folders made in the data folder's plugins folder
// and removed per test, a main window that runs posted closures, and the
// host's log.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/log.h"
#include "base/util.h"
#include "plugins/plugins.h"
#include "support/test_support.h"

namespace plugintest {

inline LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgRunClosure) {
    RunPostedClosure(lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Dispatches this thread's messages until pred holds or Deadline(ms) passes.
inline bool PumpUntil(const std::function<bool()>& pred, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + qvtest::Deadline(ms);
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (pred()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(2);
  }
}

// Dispatches messages for a span the test itself measures (unscaled).
inline void PumpFor(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  PumpUntil([&] { return GetTickCount64() >= end; }, ms + 1000);
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) out.push_back(text.substr(at, nl - at));
  return out;
}

inline std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The payloads of code 10 the stand-in notch (qvtools record-copydata)
// recorded, in order.
inline std::vector<std::string> NotchCommands(const std::wstring& log) {
  std::vector<std::string> out;
  const std::string head = "copydata data=10 bytes=";
  for (const std::string& line : Lines(qvtest::ReadFileBytes(log))) {
    if (line.rfind(head, 0) != 0) continue;
    const size_t hex = line.find(" hex=");
    if (hex != std::string::npos) out.push_back(FromHex(line.substr(hex + 5)));
  }
  return out;
}

// One line a handling pass took up.
struct Seen {
  std::wstring plugin;
  std::string type;
  JsonValue line;
};

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LogInit(L"shell");
    SetLogging(true);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = MainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvPluginsTest.Main";
    RegisterClassExW(&wc);
    main_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(main_, nullptr);
    SetShellMainWindow(main_);
    plugins = Plugins::PluginsFolder();
    ClearPlugins();
    Plugins::SetLineHookForTest([this](const std::wstring& id, const std::string& type, const JsonValue& line) {
      std::lock_guard<std::mutex> g(seenLock_);
      seen_.push_back(Seen{id, type, line});
    });
  }
  void TearDown() override {
    Plugins::StopAll();
    Plugins::SetLineHookForTest(nullptr);
    for (const std::wstring& pidFile : pidFiles_) EndListed(pidFile);
    ClearPlugins();
    SetShellMainWindow(nullptr);
    DestroyWindow(main_);
  }

  void ClearPlugins() {
    qvtest::RemoveTree(plugins);
    plugins = Plugins::PluginsFolder();
  }

  // A plugin folder named folder whose plugin.json has this id and run (a
  // JSON value); qvtools.exe goes under bin\ unless bin is false.
  std::wstring MakePlugin(const std::wstring& folder, const std::string& id, const std::string& run,
                          bool bin = true, const std::string& extra = "") {
    const std::wstring dir = plugins + L"\\" + folder;
    CreateDirectoryW(dir.c_str(), nullptr);
    if (bin) {
      CreateDirectoryW((dir + L"\\bin").c_str(), nullptr);
      qvtest::CopyFromBin(L"qvtools.exe", dir + L"\\bin");
    }
    qvtest::WriteFileBytes(dir + L"\\plugin.json",
                           "{\"id\":" + JsonQuote(id) + ",\"name\":\"Test\",\"run\":" + run + extra + "}");
    pidFiles_.push_back(dir + L"\\pid.txt");
    pidFiles_.push_back(dir + L"\\grandchild.pid");
    return dir;
  }
  // run for "bin/qvtools.exe plugin MODE [ARGS]".
  static std::string Run(const std::string& mode, const std::vector<std::string>& more = {}) {
    std::string s = "[\"bin/qvtools.exe\",\"plugin\"," + JsonQuote(mode);
    for (const std::string& m : more) {
      s += ",";
      s += JsonQuote(m);
    }
    return s + "]";
  }

  static void EndListed(const std::wstring& pidFile) {
    for (const std::string& line : Lines(qvtest::ReadFileBytes(pidFile))) {
      if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, strtoul(line.c_str(), nullptr, 10))) {
        TerminateProcess(h, 1);
        WaitForSingleObject(h, 2000);
        CloseHandle(h);
      }
    }
  }

  std::vector<std::string> Received(const std::wstring& dir) const {
    return Lines(qvtest::ReadFileBytes(dir + L"\\received.jsonl"));
  }

  std::vector<Seen> SeenLines() {
    std::lock_guard<std::mutex> g(seenLock_);
    return seen_;
  }
  // The texts of the log lines the host handled, in order.
  std::vector<std::string> LogTexts() {
    std::vector<std::string> out;
    for (const Seen& s : SeenLines())
      if (s.type == "log") out.push_back(s.line.GetString("text"));
    return out;
  }
  bool SawLog(const std::string& text) {
    for (const std::string& t : LogTexts())
      if (t == text) return true;
    return false;
  }

  static Plugins::PluginInfo Info(const std::wstring& id) {
    for (const Plugins::PluginInfo& i : Plugins::List())
      if (i.id == id) return i;
    return {};
  }
  static bool InState(const std::wstring& id, Plugins::PluginState state) {
    for (const Plugins::PluginInfo& i : Plugins::List())
      if (i.id == id) return i.state == state;
    return false;
  }
  static std::string LogText() { return qvtest::ReadFileBytes(LogPath()); }

  std::wstring plugins;

 private:
  HWND main_ = nullptr;
  std::mutex seenLock_;
  std::vector<Seen> seen_;
  std::vector<std::wstring> pidFiles_;
};

}  // namespace plugintest
