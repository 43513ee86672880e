// Plays System32's tar.exe for the archive tests (which copy it there for a
// test and remove it after). It writes what it was given to the file named
// by QV_FAKE_TAR_LOG (UTF-8: the command line, the current folder, "hidden"
// or "shown", its process id, then one argument a line) and then acts as
// QV_FAKE_TAR says: "ok" makes cat\a.png in the -C folder, "hardlink" also
// a second name for it, "big" a 2 MiB file, "exit2" exits with 2, "hang"
// never ends.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::wstring Env(const wchar_t* name) {
  wchar_t buf[1024];
  DWORD n = GetEnvironmentVariableW(name, buf, 1024);
  return n && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

std::string Utf8(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

bool Write(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
  CloseHandle(h);
  return ok && wrote == bytes.size();
}

}  // namespace

int wmain() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  bool hidden = (si.dwFlags & STARTF_USESHOWWINDOW) && si.wShowWindow == SW_HIDE;
  std::string log = Utf8(GetCommandLineW()) + "\n" + Utf8(cwd) + "\n" + (hidden ? "hidden" : "shown") +
                    "\n" + std::to_string(GetCurrentProcessId()) + "\n";
  for (int i = 0; i < argc; ++i) log += Utf8(argv[i]) + "\n";
  std::wstring logPath = Env(L"QV_FAKE_TAR_LOG");
  if (!logPath.empty()) Write(logPath, log);

  std::wstring mode = Env(L"QV_FAKE_TAR");
  if (mode == L"hang") Sleep(INFINITE);
  if (mode == L"exit2") return 2;
  if (argc != 5) return 3;
  std::wstring folder = argv[4];
  CreateDirectoryW((folder + L"\\cat").c_str(), nullptr);
  if (!Write(folder + L"\\cat\\a.png", "png")) return 4;
  if (mode == L"hardlink" && !CreateHardLinkW((folder + L"\\cat\\b.png").c_str(),
                                              (folder + L"\\cat\\a.png").c_str(), nullptr))
    return 5;
  if (mode == L"big" && !Write(folder + L"\\cat\\big.bin", std::string(2 << 20, 'x'))) return 6;
  return 0;
}
