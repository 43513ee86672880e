// The plugins host under a flood: the test plugin (qvtools beside this
// program) writes 100,000 menu-bar lines as fast as its pipe takes them. The
// host reads, parses and collapses them while the UI thread keeps running;
// prints the lines a second until the last one was handled, and the peak
// working set of this process (host, pipes and pending lines together).
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <string>

#include "base/json.h"
#include "base/util.h"
#include "plugins/plugins.h"

namespace {

// Work posted to the main window arrives as kMsgRunClosure and runs here, on the thread that
// dispatches messages. Nothing posted that way happens unless the loop in main keeps pumping.
LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgRunClosure) {
    RunPostedClosure(lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Cuts the path at its last backslash, so the result has no trailing separator and callers add
// their own.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path);
  return s.substr(0, s.find_last_of(L'\\'));
}

// Empties the folder depth first, because RemoveDirectoryW takes only empty folders. A folder that
// does not exist gives no find handle and the final call simply fails, so main can call this
// before anything was made.
void RemoveFolder(const std::wstring& dir) {
  WIN32_FIND_DATAW fd{};
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = dir + L"\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveFolder(path);
      else
        DeleteFileW(path.c_str());
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  RemoveDirectoryW(dir.c_str());
}

}  // namespace

int main() {
  constexpr int kLines = 100000;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = MainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvBenchPlugins.Main";
  RegisterClassExW(&wc);
  // A message-only window is never shown but still receives posted messages, which is all the
  // closures need.
  HWND main = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  SetShellMainWindow(main);

  const std::wstring dir = Plugins::PluginsFolder() + L"\\bench-flood";
  RemoveFolder(dir);
  CreateDirectoryW(dir.c_str(), nullptr);
  CreateDirectoryW((dir + L"\\bin").c_str(), nullptr);
  // The copy goes to bin because the manifest below names the program relative to the plugin's
  // folder. FALSE lets it replace an existing file.
  if (!CopyFileW((ProgramFolder() + L"\\qvtools.exe").c_str(), (dir + L"\\bin\\qvtools.exe").c_str(), FALSE)) {
    std::printf("qvtools.exe is missing beside the benchmark\n");
    return 1;
  }
  const std::string manifest = "{\"id\":\"bench.flood\",\"run\":[\"bin/qvtools.exe\",\"plugin\",\"flood\",\"" +
                               std::to_string(kLines) + "\"]}";
  HANDLE f = CreateFileW((dir + L"\\plugin.json").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(f, manifest.data(), static_cast<DWORD>(manifest.size()), &written, nullptr);
  // The file was opened without sharing, so it must be closed before Plugins::Start for anyone
  // else to read it.
  CloseHandle(f);

  bool done = false;
  int handled = 0;
  // The lambda holds references to done and handled, so the hook is cleared before main returns on
  // either path below the loop.
  Plugins::SetLineHookForTest([&](const std::wstring&, const std::string& type, const JsonValue& line) {
    if (type != "menubar") return;
    ++handled;
    const JsonValue* items = line.Find("items");
    // The line whose first item reads "end" marks the end of the flood. Counting to kLines would
    // not work, since collapsed lines may never reach the hook.
    if (items && !items->items.empty() && items->items[0].GetString("text") == "end") done = true;
  });
  const ULONGLONG start = GetTickCount64();
  Plugins::Start();
  // Gives up after two minutes, so a plugin that fails to start or stops early cannot hang the
  // benchmark.
  while (!done && GetTickCount64() - start < 120000) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(1);
  }
  const ULONGLONG ms = GetTickCount64() - start;
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof(pmc);
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
  Plugins::StopAll();
  Plugins::SetLineHookForTest(nullptr);
  RemoveFolder(dir);
  if (!done) {
    std::printf("plugin flood: the last line never arrived\n");
    return 1;
  }
  // A time of 0 ms is divided as 1. With 100,000 lines in 2,000 ms the rate printed is 50,000
  // lines/s.
  std::printf("plugin flood: %d lines in %llu ms (start included): %.0f lines/s, %d handled after collapsing\n",
              kLines, ms, kLines * 1000.0 / (ms ? ms : 1), handled);
  std::printf("plugin flood: peak working set %.1f MB\n", pmc.PeakWorkingSetSize / 1048576.0);
  return 0;
}
