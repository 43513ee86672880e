#include <gtest/gtest.h>

#include <memory>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/app_identity.h"
#include "desktop/aumid_source.h"
#include "support/test_support.h"

namespace {

std::wstring Lower(std::wstring s) {
  CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

// Plays the system's AUMID answers, which Wine never gives.
struct FakeAumids : AumidSource {
  std::map<HWND, std::wstring> windows;
  std::map<DWORD, std::wstring> processes;
  std::map<std::wstring, std::wstring> shortcuts;  // lower-case path -> AUMID
  std::wstring WindowAumid(HWND hwnd) override {
    auto it = windows.find(hwnd);
    return it == windows.end() ? L"" : it->second;
  }
  std::wstring ProcessAumid(DWORD pid) override {
    auto it = processes.find(pid);
    return it == processes.end() ? L"" : it->second;
  }
  std::wstring ShortcutAumid(const std::wstring& path, IShellLinkW* link) override {
    EXPECT_NE(link, nullptr);
    auto it = shortcuts.find(Lower(path));
    return it == shortcuts.end() ? L"" : it->second;
  }
};

struct FakeAppsFolder : AppsFolderSource {
  std::map<std::wstring, std::wstring> items;  // AUMID -> display name ("" = no name)
  int existsCalls = 0;
  int nameCalls = 0;
  bool Exists(const std::wstring& aumid) override {
    ++existsCalls;
    return items.count(aumid) > 0;
  }
  std::wstring DisplayName(const std::wstring& aumid) override {
    ++nameCalls;
    auto it = items.find(aumid);
    return it == items.end() ? L"" : it->second;
  }
};

struct IdentityTest : ::testing::Test {
  FakeAumids aumids;
  FakeAppsFolder folder;
  AumidSource* oldAumids = nullptr;
  AppsFolderSource* oldFolder = nullptr;
  HRESULT com = E_FAIL;
  std::wstring temp;
  void SetUp() override {
    com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    oldAumids = SetAumidSource(&aumids);
    oldFolder = SetAppsFolderSource(&folder);
    ResetAppIdentityCaches();
  }
  void TearDown() override {
    SetAumidSource(oldAumids);
    SetAppsFolderSource(oldFolder);
    ResetAppIdentityCaches();
    if (!temp.empty()) qvtest::RemoveTree(temp);
    if (SUCCEEDED(com)) CoUninitialize();
  }
  const std::wstring& Temp() {
    if (temp.empty()) temp = qvtest::NewTempDir(L"identity");
    return temp;
  }
};

// A window of this process, visible or not, optionally owned.
struct OwnWindow {
  HWND hwnd = nullptr;
  explicit OwnWindow(bool visible, HWND owner = nullptr) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvTest.Identity";
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP, 0, 0, 20, 20,
                           owner, nullptr, wc.hInstance, nullptr);
    if (visible) ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  }
  // Shown without activation: destroying an active window of a thread that
  // does not pump makes Wine wait seconds for the focus change.
  ~OwnWindow() { DestroyWindow(hwnd); }
};

// The version resource that Windows' resource compiler would write for one
// FileDescription (US English, Unicode).
class VersionBlock {
 public:
  std::vector<unsigned char> bytes;
  size_t Begin(const std::wstring& key, WORD type, const void* value, WORD valueBytes, WORD valueLength) {
    Align();
    size_t start = bytes.size();
    Put16(0);  // wLength, patched by End
    Put16(valueLength);
    Put16(type);
    for (wchar_t c : key) Put16(c);
    Put16(0);
    Align();
    const auto* v = static_cast<const unsigned char*>(value);
    bytes.insert(bytes.end(), v, v + valueBytes);
    return start;
  }
  void End(size_t start) {
    WORD length = static_cast<WORD>(bytes.size() - start);
    bytes[start] = length & 0xFF;
    bytes[start + 1] = length >> 8;
  }

 private:
  void Put16(WORD w) {
    bytes.push_back(w & 0xFF);
    bytes.push_back(w >> 8);
  }
  void Align() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
};

std::vector<unsigned char> VersionResource(const std::wstring& description) {
  VersionBlock b;
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = 0xFEEF04BD;
  fixed.dwStrucVersion = 0x00010000;
  size_t root = b.Begin(L"VS_VERSION_INFO", 0, &fixed, sizeof(fixed), sizeof(fixed));
  size_t sfi = b.Begin(L"StringFileInfo", 1, nullptr, 0, 0);
  size_t table = b.Begin(L"040904b0", 1, nullptr, 0, 0);
  std::wstring text = description + L'\0';
  size_t str = b.Begin(L"FileDescription", 1, text.data(), static_cast<WORD>(text.size() * 2),
                       static_cast<WORD>(text.size()));
  b.End(str);
  b.End(table);
  b.End(sfi);
  size_t vfi = b.Begin(L"VarFileInfo", 1, nullptr, 0, 0);
  WORD translation[2] = {0x0409, 0x04b0};
  size_t var = b.Begin(L"Translation", 0, translation, 4, 4);
  b.End(var);
  b.End(vfi);
  b.End(root);
  return b.bytes;
}

// A copy of qvtools.exe (which has no version resource) named `name`,
// optionally given a FileDescription.
std::wstring ToolCopy(const std::wstring& folder, const std::wstring& name, const wchar_t* description = nullptr) {
  std::wstring path = folder + L"\\" + name;
  EXPECT_TRUE(CopyFileW((qvtest::BinDir() + L"\\qvtools.exe").c_str(), path.c_str(), FALSE));
  if (description) {
    std::vector<unsigned char> res = VersionResource(description);
    HANDLE h = BeginUpdateResourceW(path.c_str(), FALSE);
    EXPECT_NE(h, nullptr);
    EXPECT_TRUE(UpdateResourceW(h, RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO),
                                MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), res.data(),
                                static_cast<DWORD>(res.size())));
    EXPECT_TRUE(EndUpdateResourceW(h, FALSE));
  }
  return path;
}

// ---------------------------------------------------------------------------

TEST(AppKey, PrefersAumidThenExeThenPid) {
  struct Case {
    const wchar_t* exe;
    const wchar_t* aumid;
    DWORD pid;
    const wchar_t* key;
  } cases[] = {
      {L"C:\\Apps\\Tool.EXE", L"Contoso.Notes!App", 7, L"aumid:contoso.notes!app"},
      {L"C:\\Apps\\Tool.EXE", L"", 7, L"exe:c:\\apps\\tool.exe"},
      {L"", L"", 1234, L"pid:1234"},
      {L"", L"ÁRBOL.App", 0, L"aumid:árbol.app"},
  };
  for (const Case& c : cases) EXPECT_EQ(AppKey(c.exe, c.aumid, c.pid), c.key) << c.exe << " " << c.aumid;
  EXPECT_EQ(AppKey(L"", L"Contoso.Notes!App", 1), AppKey(L"x", L"CONTOSO.NOTES!APP", 2))
      << "AUMIDs that differ only in case are one application";
}

TEST(AppKey, EndsWithNoCase) {
  EXPECT_TRUE(EndsWithNoCase(L"C:\\W\\ApplicationFrameHost.EXE", L"\\applicationframehost.exe"));
  EXPECT_TRUE(EndsWithNoCase(L"abc", L""));
  EXPECT_FALSE(EndsWithNoCase(L"exe", L".exe"));
  EXPECT_FALSE(EndsWithNoCase(L"a.exe", L".lnk"));
}

TEST_F(IdentityTest, OwnWindowResolvesToThisProgram) {
  OwnWindow w(false);
  AppIdentity id = AppIdentityForWindow(w.hwnd);
  EXPECT_EQ(id.pid, GetCurrentProcessId());
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  EXPECT_EQ(Lower(id.exePath), Lower(self));
  EXPECT_TRUE(id.aumid.empty());
  EXPECT_EQ(id.key, L"exe:" + Lower(self));

  // The process's package id when the window has none; the window's own wins.
  aumids.processes[GetCurrentProcessId()] = L"Contoso.Proc!App";
  EXPECT_EQ(AppIdentityForWindow(w.hwnd).key, L"aumid:contoso.proc!app");
  aumids.windows[w.hwnd] = L"Contoso.Window!App";
  id = AppIdentityForWindow(w.hwnd);
  EXPECT_EQ(id.aumid, L"Contoso.Window!App") << "case kept";
  EXPECT_EQ(id.key, L"aumid:contoso.window!app");
}

TEST_F(IdentityTest, WindowWithoutProcessGetsPidKey) {
  AppIdentity id = AppIdentityForWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7FFFFFF0)));
  EXPECT_TRUE(id.exePath.empty());
  EXPECT_EQ(id.key, L"pid:0");
}

// A frame host (a copy of qvtools named like the system's) whose window holds
// a child window of another process, as a packaged app's window does.
TEST_F(IdentityTest, FrameHostResolvesToTheHostedProcess) {
  std::wstring host = ToolCopy(Temp(), L"ApplicationFrameHost.exe");
  std::wstring ready1 = Temp() + L"\\frame.txt", ready2 = Temp() + L"\\child.txt";
  qvtest::Process frame = qvtest::Start(host, L"frame-window QvTest.Frame \"" + ready1 + L"\" 30");
  ASSERT_TRUE(qvtest::WaitFor([&] { return !qvtest::ReadFileBytes(ready1).empty(); }, qvtest::kStartMs));
  HWND frameWnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(qvtest::ReadFileBytes(ready1))));
  ASSERT_TRUE(IsWindow(frameWnd));
  aumids.windows[frameWnd] = L"Contoso.Paint_8wek!App";

  // Suspended app: no hosted process. Only the AUMID can start it again.
  AppIdentity alone = AppIdentityForWindow(frameWnd);
  EXPECT_EQ(alone.pid, frame.pid);
  EXPECT_TRUE(EndsWithNoCase(alone.exePath, L"\\applicationframehost.exe"));
  EXPECT_EQ(alone.key, L"aumid:contoso.paint_8wek!app");
  PinnedApp pin = PinnedAppFromWindow(alone);
  EXPECT_EQ(pin.target, L"shell:AppsFolder\\Contoso.Paint_8wek!App");
  EXPECT_TRUE(pin.exe.empty());
  EXPECT_EQ(pin.aumid, L"contoso.paint_8wek!app");

  std::wstring tool = qvtest::BinDir() + L"\\qvtools.exe";
  qvtest::Process child = qvtest::Start(tool, L"child-window " + std::to_wstring(reinterpret_cast<uintptr_t>(frameWnd)) +
                                                  L" \"" + ready2 + L"\" 30");
  ASSERT_TRUE(qvtest::WaitFor([&] { return qvtest::FileExists(ready2); }, qvtest::kStartMs));
  AppIdentity hosted = AppIdentityForWindow(frameWnd);
  EXPECT_EQ(hosted.pid, child.pid);
  EXPECT_EQ(Lower(hosted.exePath), Lower(tool));
  EXPECT_EQ(hosted.aumid, L"Contoso.Paint_8wek!App") << "read from the frame window itself";
  folder.items[L"Contoso.Paint_8wek!App"] = L"Paint";
  pin = PinnedAppFromWindow(hosted);
  EXPECT_EQ(pin.target, hosted.exePath) << "an installed app outside WindowsApps starts from its exe";
  EXPECT_EQ(pin.exe, Lower(tool));
  EXPECT_EQ(pin.name, L"Paint");
}

TEST_F(IdentityTest, PinnedTargetsFromWindows) {
  folder.items[L"Contoso.Store!App"] = L"Tienda";
  folder.items[L"Contoso.Desk!App"] = L"";
  struct Case {
    const wchar_t* exePath;
    const wchar_t* aumid;
    const wchar_t* target;
    const wchar_t* exe;
  } cases[] = {
      // no AUMID: the executable
      {L"C:\\Tools\\Tool.exe", L"", L"C:\\Tools\\Tool.exe", L"c:\\tools\\tool.exe"},
      // packaged: the AppsFolder item
      {L"C:\\Program Files\\WindowsApps\\Contoso\\Store.exe", L"Contoso.Store!App", L"shell:AppsFolder\\Contoso.Store!App",
       L"c:\\program files\\windowsapps\\contoso\\store.exe"},
      // an installed desktop app with an AUMID: its executable
      {L"C:\\Desk\\Desk.exe", L"Contoso.Desk!App", L"C:\\Desk\\Desk.exe", L"c:\\desk\\desk.exe"},
      // an AUMID that names no item: the executable
      {L"C:\\Desk\\Other.exe", L"Contoso.Gone!App", L"C:\\Desk\\Other.exe", L"c:\\desk\\other.exe"},
      // no executable: the item when it exists, else nothing
      {L"", L"Contoso.Store!App", L"shell:AppsFolder\\Contoso.Store!App", L""},
      {L"", L"Contoso.Gone!App", L"", L""},
  };
  for (const Case& c : cases) {
    AppIdentity id;
    id.exePath = c.exePath;
    id.aumid = c.aumid;
    PinnedApp p = PinnedAppFromWindow(id);
    EXPECT_EQ(p.target, c.target) << c.exePath << " " << c.aumid;
    EXPECT_EQ(p.exe, c.exe);
    EXPECT_EQ(p.aumid, Lower(c.aumid));
    EXPECT_TRUE(p.args.empty());
  }
}

TEST_F(IdentityTest, AppsFolderTargetAsksTheShellOncePerAumid) {
  folder.items[L"Contoso.Store!App"] = L"Tienda";
  EXPECT_EQ(AppsFolderTarget(L"C:\\x.exe", L""), L"C:\\x.exe");
  EXPECT_EQ(folder.existsCalls, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AppsFolderTarget(L"f", L"Contoso.Store!App"), L"shell:AppsFolder\\Contoso.Store!App");
  EXPECT_EQ(folder.existsCalls, 1);
  EXPECT_EQ(AppsFolderTarget(L"f", L"contoso.store!app"), L"f") << "looked up with its exact text";
  EXPECT_EQ(folder.existsCalls, 2);
}

TEST_F(IdentityTest, DisplayNames) {
  std::wstring padded = ToolCopy(Temp(), L"padded.exe", L"  Herramienta de prueba \t\r\n");
  std::wstring blank = ToolCopy(Temp(), L"blank.exe", L"   ");
  std::wstring plain = ToolCopy(Temp(), L"mytool.exe");
  EXPECT_EQ(FileDescription(padded), L"Herramienta de prueba");
  EXPECT_EQ(FileDescription(blank), L"");
  EXPECT_EQ(FileDescription(plain), L"");
  EXPECT_EQ(FileDescription(Temp() + L"\\missing.exe"), L"");

  EXPECT_EQ(ShellDisplayName(padded, L""), L"Herramienta de prueba");
  EXPECT_EQ(ShellDisplayName(plain, L""), L"Mytool");
  EXPECT_EQ(ShellDisplayName(blank, L""), L"Blank");
  EXPECT_EQ(ShellDisplayName(L"", L""), L"Aplicación");
  EXPECT_EQ(ShellDisplayName(L"C:\\windows\\explorer.exe", L""), L"Explorador de archivos");
  folder.items[L"Contoso.Shell!App"] = L"Shell de Contoso";
  EXPECT_EQ(ShellDisplayName(L"C:\\Windows\\Explorer.EXE", L"Contoso.Shell!App"), L"Explorador de archivos")
      << "Explorer's own name wins over what the shell says";

  folder.items[L"Contoso.Notes!App"] = L"Notas";
  EXPECT_EQ(ShellDisplayName(plain, L"Contoso.Notes!App"), L"Notas");
  EXPECT_EQ(ShellDisplayName(plain, L"CONTOSO.NOTES!APP"), L"Notas") << "cached by lower-cased key";
  int calls = folder.nameCalls;
  EXPECT_EQ(ShellDisplayName(plain, L"Contoso.Notes!App"), L"Notas");
  EXPECT_EQ(folder.nameCalls, calls) << "one shell call per name and process";
  // An AUMID without a name falls back to the executable.
  EXPECT_EQ(ShellDisplayName(padded, L"Contoso.Nameless!App"), L"Herramienta de prueba");
}

TEST_F(IdentityTest, CardApplicationNames) {
  folder.items[L"Contoso.Mail_8wek!App"] = L"Correo";
  folder.items[L"Contoso.Chat_8wek!App"] = L"Chat";
  std::vector<std::wstring> asked;
  auto old = SetPluginAppName([&](const std::wstring& id) {
    asked.push_back(id);
    return id == L"plugin:weather" ? std::wstring(L"Tiempo") : std::wstring();
  });
  struct Case {
    const wchar_t* id;
    const wchar_t* name;
  } cases[] = {
      {L"notch:gmail", L"Gmail"},
      {L"notch:gmail:ana@example.com", L"Gmail · ana@example.com"},
      {L"notch:info", L"Notch"},
      {L"notch:screenshot", L"Capturas"},
      {L"notch:github", L"GitHub"},
      {L"notch:update", L"Actualizaciones"},
      {L"notch:meeting", L"Calendario"},
      {L"notch:timer", L"Temporizador"},
      {L"plugin:weather", L"Tiempo"},
      {L"plugin:silent", L"Aplicación"},
      {L"Contoso.Mail_8wek!App", L"Correo"},
      // the item named with the app's usual entry point
      {L"Contoso.Chat_8wek!Toast", L"Chat"},
      // names made from the id's own text
      {L"Microsoft.WindowsCalculator_8wekyb3d8bbwe!App", L"WindowsCalculator"},
      {L"{6D809377-6AF0-444B-8957-A3773F02200E}\\Tools\\notepad.exe", L"Notepad"},
      {L"Contoso.Foo_abc!Main", L"Contoso"},
      {L"Microsoft.Windows.Explorer", L"Explorer"},
  };
  for (const Case& c : cases) EXPECT_EQ(AppDisplayName(c.id), c.name) << c.id;
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"plugin:weather", L"plugin:silent"}));
  SetPluginAppName(old);
}

TEST_F(IdentityTest, PinsFromPaths) {
  PinnedApp p;
  p.name = L"stale";
  EXPECT_FALSE(PinnedAppFromPath(Temp() + L"\\missing.exe", p));
  EXPECT_TRUE(p.name.empty() && p.exe.empty());

  std::wstring notes = Temp() + L"\\Notas.txt";
  qvtest::WriteFileBytes(notes, "hola");
  ASSERT_TRUE(PinnedAppFromPath(notes, p));
  EXPECT_EQ(p.target, notes);
  EXPECT_EQ(p.name, L"Notas.txt");
  EXPECT_TRUE(p.exe.empty() && p.aumid.empty() && p.args.empty());

  ASSERT_TRUE(PinnedAppFromPath(Temp(), p));
  EXPECT_EQ(p.name, Temp().substr(Temp().find_last_of(L'\\') + 1));

  std::wstring described = ToolCopy(Temp(), L"Described.EXE", L"Editor de Notas");
  ASSERT_TRUE(PinnedAppFromPath(described, p));
  EXPECT_EQ(p.exe, Lower(described));
  EXPECT_EQ(p.name, L"Editor de Notas");
  std::wstring plain = ToolCopy(Temp(), L"Plain.exe");
  ASSERT_TRUE(PinnedAppFromPath(plain, p));
  EXPECT_EQ(p.name, L"Plain");

  // A shortcut: its target's executable and its AUMID.
  std::wstring lnk = Temp() + L"\\Mi Herramienta.lnk";
  IShellLinkW* link = nullptr;
  ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)));
  link->SetPath(plain.c_str());
  IPersistFile* file = nullptr;
  ASSERT_HRESULT_SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&file)));
  ASSERT_HRESULT_SUCCEEDED(file->Save(lnk.c_str(), TRUE));
  file->Release();
  link->Release();
  aumids.shortcuts[Lower(lnk)] = L"Contoso.Tool!App";
  ASSERT_TRUE(PinnedAppFromPath(lnk, p));
  EXPECT_EQ(p.target, lnk);
  EXPECT_EQ(p.exe, Lower(plain));
  EXPECT_EQ(p.aumid, L"contoso.tool!app");
  EXPECT_EQ(p.name, L"Mi Herramienta");

  // A broken shortcut still pins, named without its extension.
  std::wstring broken = Temp() + L"\\Roto.lnk";
  qvtest::WriteFileBytes(broken, "not a shortcut");
  ASSERT_TRUE(PinnedAppFromPath(broken, p));
  EXPECT_EQ(p.name, L"Roto");
  EXPECT_TRUE(p.exe.empty() && p.aumid.empty());
}

TEST_F(IdentityTest, FindAumidWindowTakesVisibleUnownedWindowsOnly) {
  OwnWindow hidden(false), owner(true);
  OwnWindow owned(true, owner.hwnd);
  aumids.windows[hidden.hwnd] = L"Contoso.Find!App";
  aumids.windows[owned.hwnd] = L"Contoso.Find!App";
  AumidWindowSearch search;
  search.aumid = L"contoso.find!app";
  EnumWindows(FindAumidWindowProc, reinterpret_cast<LPARAM>(&search));
  EXPECT_EQ(search.hwnd, nullptr);

  OwnWindow shown(true);
  aumids.windows[shown.hwnd] = L"CONTOSO.Find!App";
  EnumWindows(FindAumidWindowProc, reinterpret_cast<LPARAM>(&search));
  EXPECT_EQ(search.hwnd, shown.hwnd);
}

// Records what LaunchAsync hands the shell, on the launching thread.
// Records the launches that reach the shell. Launch threads are detached, so a
// late one from an earlier test may still call in: each recorder's state is
// shared with its callback and outlives it, so such a call never lands here.
struct LaunchRecorder {
  struct Call {
    std::wstring file, params, verb;
    bool nullParams, nullVerb;
    ULONG mask;
    int show;
    DWORD thread;
  };
  struct State {
    std::mutex lock;
    std::vector<Call> calls;
  };
  std::shared_ptr<State> state = std::make_shared<State>();
  std::mutex& lock = state->lock;
  std::vector<Call>& calls = state->calls;
  ShellExecuteFn old;
  LaunchRecorder() {
    old = SetShellExecuteForLaunch([s = state](SHELLEXECUTEINFOW* sei) {
      std::lock_guard<std::mutex> g(s->lock);
      s->calls.push_back({sei->lpFile ? sei->lpFile : L"", sei->lpParameters ? sei->lpParameters : L"",
                          sei->lpVerb ? sei->lpVerb : L"", sei->lpParameters == nullptr, sei->lpVerb == nullptr,
                          sei->fMask, sei->nShow, GetCurrentThreadId()});
      return TRUE;
    });
  }
  ~LaunchRecorder() { SetShellExecuteForLaunch(old); }
  size_t Count() {
    std::lock_guard<std::mutex> g(lock);
    return calls.size();
  }
};

TEST(Launch, HandsTheShellItsArgumentsOnAnotherThread) {
  LaunchRecorder rec;
  LaunchAsync(L"", L"x", L"open");  // nothing at all
  LaunchAsync(L"C:\\a.txt", L"", L"");
  ASSERT_TRUE(qvtest::WaitFor([&] { return rec.Count() == 1; }, 5000));
  LaunchAsync(L"C:\\b.exe", L"--x", L"runas");
  ASSERT_TRUE(qvtest::WaitFor([&] { return rec.Count() == 2; }, 5000));
  std::lock_guard<std::mutex> g(rec.lock);
  const auto& a = rec.calls[0];
  EXPECT_EQ(a.file, L"C:\\a.txt");
  EXPECT_TRUE(a.nullParams);
  EXPECT_TRUE(a.nullVerb);
  EXPECT_TRUE(a.mask & SEE_MASK_FLAG_LOG_USAGE);
  EXPECT_EQ(a.show, SW_SHOWNORMAL);
  EXPECT_NE(a.thread, GetCurrentThreadId());
  const auto& b = rec.calls[1];
  EXPECT_EQ(b.params, L"--x");
  EXPECT_EQ(b.verb, L"runas");
}

TEST(Launch, RevealSelectsThePathInExplorer) {
  LaunchRecorder rec;
  RevealInExplorer(L"");
  RevealInExplorer(L"shell:AppsFolder\\Contoso.App!App");
  RevealInExplorer(L"SHELL:RecycleBinFolder");
  RevealInExplorer(L"C:\\x\" /root,C:\\Windows");  // not a file name: no extra switches
  RevealInExplorer(L"C:\\Docs\\Informe final.txt");
  ASSERT_TRUE(qvtest::WaitFor([&] { return rec.Count() >= 1; }, 5000));
  std::lock_guard<std::mutex> g(rec.lock);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].file, L"explorer.exe");
  EXPECT_EQ(rec.calls[0].params, L"/select,\"C:\\Docs\\Informe final.txt\"");
  EXPECT_TRUE(rec.calls[0].nullVerb);
}

TEST(Launch, StartsARealProgram) {
  // The real shell call, without its error dialogs (which block under Wine).
  auto old = SetShellExecuteForLaunch([](SHELLEXECUTEINFOW* sei) {
    sei->fMask |= SEE_MASK_FLAG_NO_UI;
    return ShellExecuteExW(sei);
  });
  std::wstring dir = qvtest::NewTempDir(L"launch");
  std::wstring marker = dir + L"\\marker.txt";
  LaunchAsync(qvtest::BinDir() + L"\\qvtools.exe", L"write-marker \"" + marker + L"\" lanzado", L"");
  EXPECT_TRUE(qvtest::WaitFor([&] { return qvtest::ReadFileBytes(marker) == "lanzado"; }, qvtest::kStartMs));
  SetShellExecuteForLaunch(old);
  qvtest::RemoveTree(dir);
}

TEST(KeyChord, DownInOrderThenUpInReverseInOneCall) {
  std::vector<std::vector<INPUT>> calls;
  auto old = SetSendInputForChords([&](UINT n, INPUT* in) {
    calls.emplace_back(in, in + n);
    return n;
  });
  SendKeyChord(std::wstring{VK_CONTROL, VK_SHIFT, VK_ESCAPE});
  SetSendInputForChords(old);
  ASSERT_EQ(calls.size(), 1u);
  const auto& in = calls[0];
  ASSERT_EQ(in.size(), 6u);
  WORD keys[] = {VK_CONTROL, VK_SHIFT, VK_ESCAPE, VK_ESCAPE, VK_SHIFT, VK_CONTROL};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(in[i].type, static_cast<DWORD>(INPUT_KEYBOARD));
    EXPECT_EQ(in[i].ki.wVk, keys[i]) << i;
    EXPECT_EQ(in[i].ki.dwFlags, i < 3 ? 0u : static_cast<DWORD>(KEYEVENTF_KEYUP)) << i;
    EXPECT_EQ(in[i].ki.wScan, 0);
  }
}

}  // namespace
