// Drops on the dock: the gap, the effects, what a drop does, reading data
// objects (shell items and CF_HDROP), quoting, pin de-duplication, the
// recycle bin, the drop target, and real OLE drags from another program.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include "dock/dock_drop.h"
#include "dock/recycle.h"
#include "support/test_support.h"
#include "tools/qvtools_dock.h"

using DockInput::ItemKind;
using DockInput::Slot;
using namespace DockDrop;

namespace {

constexpr DWORD kAll = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

TEST(DockDropEffect, Table) {
  DropHover trash{true, ItemKind::Trash, false};
  DropHover app{true, ItemKind::App, true};
  DropHover appNoTarget{true, ItemKind::App, false};
  DropHover minimized{true, ItemKind::MinimizedWindow, false};
  DropHover nothing{};
  struct Case {
    const char* what;
    DWORD allowed;
    DropHover hover;
    int gap;
    bool files;
    DWORD want;
  };
  const Case cases[] = {
      {"files on the trash: move", kAll, trash, -1, true, DROPEFFECT_MOVE},
      {"files on the trash, move not allowed: copy", DROPEFFECT_COPY | DROPEFFECT_LINK, trash, -1,
       true, DROPEFFECT_COPY},
      {"nothing but apps on the trash", kAll, trash, -1, false, DROPEFFECT_NONE},
      {"at a gap: link", kAll, nothing, 2, true, DROPEFFECT_LINK},
      {"at a gap without link: copy", DROPEFFECT_COPY | DROPEFFECT_MOVE, nothing, 0, true,
       DROPEFFECT_COPY},
      {"at a gap, move only", DROPEFFECT_MOVE, nothing, 0, false, DROPEFFECT_MOVE},
      {"files on an app", kAll, app, -1, true, DROPEFFECT_COPY},
      {"files on an app, link only", DROPEFFECT_LINK, app, -1, true, DROPEFFECT_LINK},
      {"files on an app without target", kAll, appNoTarget, -1, true, DROPEFFECT_NONE},
      {"files on a minimized window", kAll, minimized, -1, true, DROPEFFECT_NONE},
      {"files on empty space", kAll, nothing, -1, true, DROPEFFECT_NONE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DropEffect(c.allowed, c.hover, c.gap, c.files), c.want) << c.what;
}

std::vector<Slot> Dock(std::initializer_list<std::pair<float, bool>> apps) {
  std::vector<Slot> slots;
  for (auto [centre, pinned] : apps) {
    Slot s;
    s.centre = centre;
    s.pinned = pinned;
    slots.push_back(s);
  }
  return slots;
}

TEST(DockDropGap, CountsLiveAppsLeftOfThePointer) {
  std::vector<Slot> slots = Dock({{50, true}, {100, true}, {150, false}});
  EXPECT_EQ(DropGap(slots, 10, false, true), 0);
  EXPECT_EQ(DropGap(slots, 120, false, true), 2);
  EXPECT_EQ(DropGap(slots, 500, false, true), 3);
  EXPECT_EQ(DropGap(slots, 120, true, true), -1);   // over the trash
  EXPECT_EQ(DropGap(slots, 120, false, false), -1); // no apps in the drag
  Slot placeholder;
  placeholder.placeholder = true;
  placeholder.centre = 75;
  slots.insert(slots.begin() + 1, placeholder);
  slots[3].targetOpacity = 0;  // fading out
  EXPECT_EQ(DropGap(slots, 500, false, true), 2);
  Slot trash;
  trash.kind = ItemKind::Trash;
  trash.centre = 300;
  slots.push_back(trash);
  EXPECT_EQ(DropGap(slots, 500, false, true), 2);
}

TEST(DockDropGap, PinPositionCountsPinnedItemsBeforeThePlaceholder) {
  std::vector<Slot> slots = Dock({{50, true}, {100, true}, {150, false}});
  EXPECT_EQ(DropPinPosition(slots), -1);
  Slot placeholder;
  placeholder.placeholder = true;
  slots.insert(slots.begin() + 2, placeholder);
  EXPECT_EQ(DropPinPosition(slots), 2);
  slots[1].targetOpacity = 0;
  EXPECT_EQ(DropPinPosition(slots), 1);
  // A placeholder among running apps pins after the last pinned one.
  std::vector<Slot> later = Dock({{50, true}, {100, false}, {150, false}});
  later.push_back(placeholder);
  EXPECT_EQ(DropPinPosition(later), 1);
}

TEST(DockDropOutcome, WhatADropDoes) {
  std::vector<std::wstring> files = {L"C:\\docs\\a.txt"};
  DropOutcome onTrash = DecideDrop({true, ItemKind::Trash, false}, L"", files, 0, -1);
  EXPECT_EQ(onTrash.kind, DropOutcome::Recycle);
  DropOutcome onApp =
      DecideDrop({true, ItemKind::App, true}, L"C:\\Apps\\editor.exe", files, 0, -1);
  EXPECT_EQ(onApp.kind, DropOutcome::OpenWith);
  EXPECT_EQ(onApp.target, L"C:\\Apps\\editor.exe");
  EXPECT_EQ(onApp.parameters, L"\"C:\\docs\\a.txt\"");
  EXPECT_EQ(DecideDrop({true, ItemKind::MinimizedWindow, false}, L"", files, 0, -1).kind,
            DropOutcome::None);
  EXPECT_EQ(DecideDrop({true, ItemKind::App, false}, L"", files, 0, -1).kind, DropOutcome::None);
  DropOutcome pin = DecideDrop({}, L"", files, 1, 3);
  EXPECT_EQ(pin.kind, DropOutcome::Pin);
  EXPECT_EQ(pin.pinPosition, 3);
  // Apps but no gap (over an app): the files open with it.
  EXPECT_EQ(DecideDrop({true, ItemKind::App, true}, L"x.exe", files, 1, -1).kind,
            DropOutcome::OpenWith);
}

TEST(DockDropQuoting, TrailingBackslashesAreDoubled) {
  EXPECT_EQ(QuoteArgument(L"C:\\docs\\a b.txt"), L"\"C:\\docs\\a b.txt\"");
  EXPECT_EQ(QuoteArgument(L"D:\\"), L"\"D:\\\\\"");
  EXPECT_EQ(QuoteArgument(L"\\\\server\\share\\"), L"\"\\\\server\\share\\\\\"");
  EXPECT_EQ(QuoteDropParameters({}), L"");
  // Whatever the paths, the started program reads exactly them back.
  std::vector<std::wstring> paths = {L"C:\\docs\\a b.txt", L"D:\\", L"E:\\dir with space\\\\",
                                     L"C:\\x\\y", L"weird\"quote"};
  std::wstring params = QuoteDropParameters(paths);
  EXPECT_EQ(params.back(), L'"');
  std::wstring line = L"prog.exe " + params;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(argc, static_cast<int>(paths.size()) + 1);
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(std::wstring(argv[i + 1]), paths[i]);
  LocalFree(argv);
}

DroppedApp Pin(const std::wstring& target) {
  DroppedApp a;
  a.target = target;
  return a;
}

TEST(DockDropPins, DroppedPinsAreNotDuplicatedIgnoringCase) {
  std::vector<DroppedApp> pinned = {Pin(L"C:\\Apps\\A.exe"), Pin(L"C:\\Apps\\B.exe")};
  std::vector<DroppedApp> dropped = {Pin(L"c:\\apps\\a.EXE"), Pin(L"C:\\Apps\\New.exe"),
                                     Pin(L"C:\\Apps\\Other.lnk"), Pin(L"c:\\apps\\new.exe")};
  auto same = std::function<DroppedApp(const DroppedApp&)>([](const DroppedApp& a) { return a; });
  EXPECT_EQ(InsertDroppedPins(pinned, dropped, 1, same), 2);
  ASSERT_EQ(pinned.size(), 4u);
  EXPECT_EQ(pinned[0].target, L"C:\\Apps\\A.exe");
  EXPECT_EQ(pinned[1].target, L"C:\\Apps\\New.exe");
  EXPECT_EQ(pinned[2].target, L"C:\\Apps\\Other.lnk");
  EXPECT_EQ(pinned[3].target, L"C:\\Apps\\B.exe");
  // Past the end: clamped to the list's length.
  EXPECT_EQ(InsertDroppedPins(pinned, std::vector<DroppedApp>{Pin(L"z.exe")}, 99, same), 1);
  EXPECT_EQ(pinned.back().target, L"z.exe");
}

bool FakePin(const std::wstring& path, DroppedApp& out) {
  out = DroppedApp{};
  out.target = path;
  out.exe = LowerCase(path);
  out.name = L"pin of " + path;
  return true;
}

class DockDropFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = qvtest::NewTempDir(L"dockdrop"); }
  void TearDown() override { qvtest::RemoveTree(dir_); }
  std::wstring Make(const std::wstring& name) {
    std::wstring p = dir_ + L"\\" + name;
    qvtest::WriteFileBytes(p, "x");
    return p;
  }
  std::wstring dir_;
};

TEST_F(DockDropFiles, WhichItemsAreOfferedForPinning) {
  CreateDirectoryW((dir_ + L"\\Folder").c_str(), nullptr);
  struct Case {
    std::wstring path;
    bool pinned;
  };
  std::vector<Case> cases = {
      {Make(L"tool.EXE"), true},        {Make(L"link.lnk"), true},
      {Make(L"site.url"), true},        {Make(L"click.appref-ms"), true},
      {Make(L"notes.txt"), false},      {dir_ + L"\\Folder", true},
      {dir_ + L"\\missing.exe", false},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> files;
    std::vector<DroppedApp> apps;
    AddDroppedItem(DroppedItem{true, c.path, L"", L""}, files, apps, FakePin, nullptr);
    EXPECT_EQ(files, std::vector<std::wstring>{c.path});
    EXPECT_EQ(apps.size(), c.pinned ? 1u : 0u) << std::string(c.path.begin(), c.path.end());
  }
}

TEST_F(DockDropFiles, AppsFolderItems) {
  std::wstring exe = Make(L"real.exe");
  std::wstring guid = L"{6D809377-6AF0-444B-8957-A3773F02200E}";
  KnownFolderFn known = [&](const std::wstring& g) {
    return EqualNoCase(g, guid) ? dir_ : std::wstring();
  };
  const std::wstring prefix = L"::{4234D49B-0245-4DF3-B780-3893943456E1}\\";
  struct Case {
    std::wstring parsing, display;
    std::wstring wantTarget, wantName, wantAumid;
    bool wantApp;
  };
  std::vector<Case> cases = {
      // A desktop program under a known folder: pinned by its path, named by the display name.
      {prefix + guid + L"\\real.exe", L"Real App", exe, L"Real App", L"", true},
      // A drive path.
      {prefix + exe, L"", exe, L"pin of " + exe, L"", true},
      // A packaged application: its AppsFolder target and lower-case AUMID.
      {prefix + L"Contoso.Notes_8wekyb3d8bbwe!App", L"Notes",
       L"shell:AppsFolder\\Contoso.Notes_8wekyb3d8bbwe!App", L"Notes",
       L"contoso.notes_8wekyb3d8bbwe!app", true},
      {prefix + L"Contoso.Mail!App", L"", L"shell:AppsFolder\\Contoso.Mail!App",
       L"Contoso.Mail!App", L"contoso.mail!app", true},
      // A known folder path that does not exist falls back to an AppsFolder target.
      {prefix + guid + L"\\gone.exe", L"Gone", L"shell:AppsFolder\\" + guid + L"\\gone.exe",
       L"Gone", LowerCase(guid + L"\\gone.exe"), true},
      // Anything not under AppsFolder is skipped.
      {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", L"Este equipo", L"", L"", L"", false},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> files;
    std::vector<DroppedApp> apps;
    AddDroppedItem(DroppedItem{false, L"", c.parsing, c.display}, files, apps, FakePin, known);
    EXPECT_TRUE(files.empty());
    ASSERT_EQ(apps.size(), c.wantApp ? 1u : 0u);
    if (!c.wantApp) continue;
    EXPECT_EQ(apps[0].target, c.wantTarget);
    EXPECT_EQ(apps[0].name, c.wantName);
    EXPECT_EQ(apps[0].aumid, c.wantAumid);
  }
  EXPECT_EQ(AppsFolderEntryPath(L"{short}\\x", known), L"");
  EXPECT_EQ(AppsFolderEntryPath(L"C:", known), L"");
  EXPECT_FALSE(KnownFolderFromGuid(L"{3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}").empty());
  EXPECT_TRUE(KnownFolderFromGuid(L"not a guid").empty());
}

TEST_F(DockDropFiles, HdropOnlyDataObjectIsReadWithTheSameLimit) {
  std::vector<std::wstring> paths;
  for (int i = 0; i < 40; ++i) paths.push_back(Make(L"f" + std::to_wstring(i) + L".txt"));
  paths[3] = Make(L"tool.exe");
  auto* data = new qvtools_dock::HdropData(paths);
  std::vector<std::wstring> files = {L"stale"};
  std::vector<DroppedApp> apps;
  ParseDrop(data, files, apps, FakePin);
  data->Release();
  ASSERT_EQ(files.size(), 32u);
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(files[i], paths[i]);
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0].target, paths[3]);
  ParseDrop(nullptr, files, apps, FakePin);
  EXPECT_TRUE(files.empty());
  EXPECT_TRUE(apps.empty());
}

TEST_F(DockDropFiles, ShellDataObjectGivesFileSystemPaths) {
  std::vector<std::wstring> paths = {Make(L"a.txt"), Make(L"b.exe")};
  // The folder's own data object for its two items, as Explorer makes it.
  PIDLIST_ABSOLUTE folderPidl = nullptr;
  ASSERT_HRESULT_SUCCEEDED(SHParseDisplayName(dir_.c_str(), nullptr, &folderPidl, 0, nullptr));
  IShellFolder* desktop = nullptr;
  ASSERT_HRESULT_SUCCEEDED(SHGetDesktopFolder(&desktop));
  IShellFolder* folder = nullptr;
  HRESULT hr = desktop->BindToObject(folderPidl, nullptr, IID_IShellFolder,
                                     reinterpret_cast<void**>(&folder));
  desktop->Release();
  CoTaskMemFree(folderPidl);
  ASSERT_HRESULT_SUCCEEDED(hr);
  std::vector<PITEMID_CHILD> children;
  for (const wchar_t* name : {L"a.txt", L"b.exe"}) {
    PIDLIST_RELATIVE child = nullptr;
    ASSERT_HRESULT_SUCCEEDED(
        folder->ParseDisplayName(nullptr, nullptr, const_cast<LPWSTR>(name), nullptr, &child, nullptr));
    children.push_back(reinterpret_cast<PITEMID_CHILD>(child));
  }
  IDataObject* data = nullptr;
  hr = folder->GetUIObjectOf(nullptr, static_cast<UINT>(children.size()),
                             const_cast<PCUITEMID_CHILD_ARRAY>(children.data()), IID_IDataObject,
                             nullptr, reinterpret_cast<void**>(&data));
  for (auto c : children) CoTaskMemFree(c);
  folder->Release();
  ASSERT_HRESULT_SUCCEEDED(hr);
  ASSERT_NE(data, nullptr);
  std::vector<std::wstring> files;
  std::vector<DroppedApp> apps;
  ParseDrop(data, files, apps, FakePin);
  data->Release();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(EqualNoCase(files[0], paths[0]));
  EXPECT_TRUE(EqualNoCase(files[1], paths[1]));
  ASSERT_EQ(apps.size(), 1u);
}

TEST(DockRecycle, DoubleNulListLimitAndEmptyPaths) {
  EXPECT_EQ(Recycle::DoubleNulList({}), L"");
  EXPECT_EQ(Recycle::DoubleNulList({L""}), L"");
  std::wstring list = Recycle::DoubleNulList({L"a", L"", L"bc"});
  EXPECT_EQ(list, std::wstring(L"a\0bc\0\0", 6));
  std::vector<std::wstring> many;
  for (int i = 0; i < 40; ++i) many.push_back(L"f" + std::to_wstring(i));
  std::wstring big = Recycle::DoubleNulList(many);
  size_t nuls = 0;
  for (wchar_t c : big) nuls += c == 0;
  EXPECT_EQ(nuls, 33u);  // 32 names and the final terminator
  EXPECT_FALSE(Recycle::RecycleFiles({}));
}

TEST(DockRecycle, EmptyBinSeam) {
  int calls = 0;
  Recycle::EmptyBinFn previous = Recycle::SetEmptyBin([&] { ++calls; });
  Recycle::EmptyBin();
  EXPECT_EQ(calls, 1);
  Recycle::SetEmptyBin(std::move(previous));
}

void EmptyTestTrash() {
  SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
}

TEST_F(DockDropFiles, RecycledFilesLeaveTheirFolderAndFillTheBin) {
  EmptyTestTrash();
  bool full = true;
  ASSERT_TRUE(Recycle::QueryBinFull(full));
  EXPECT_FALSE(full);
  std::wstring a = Make(L"one.txt"), b = Make(L"two words.txt");
  EXPECT_TRUE(Recycle::RecycleFiles({a, b}));
  EXPECT_FALSE(qvtest::FileExists(a));
  EXPECT_FALSE(qvtest::FileExists(b));
  ASSERT_TRUE(Recycle::QueryBinFull(full));
  EXPECT_TRUE(full);
  EmptyTestTrash();
}

// The drop target with a sink that records what it is told.
struct RecordingSink : DockDropSink {
  HWND hwnd = nullptr;
  std::vector<std::string> calls;
  DWORD effect = DROPEFFECT_COPY;
  HWND DropWindow() override { return hwnd; }
  void OnDragEnter(IDataObject*, POINT, DWORD* e) override {
    calls.push_back("enter");
    *e = effect;
  }
  void OnDragOver(POINT, DWORD* e) override {
    calls.push_back("over");
    *e = effect;
  }
  void OnDragLeave() override { calls.push_back("leave"); }
  void OnDrop(IDataObject*, POINT, DWORD* e) override {
    calls.push_back("drop");
    *e = effect;
  }
};

TEST(DockDropTarget, InterfaceRules) {
  OleInitialize(nullptr);
  RecordingSink sink;
  auto* target = new DockDropTarget(&sink);
  EXPECT_EQ(target->QueryInterface(IID_IDropTarget, nullptr), E_POINTER);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(target->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(target->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<IDropTarget*>(target));
  EXPECT_EQ(target->Release(), 1u);
  POINTL pt{10, 10};
  EXPECT_EQ(target->DragEnter(nullptr, 0, pt, nullptr), E_INVALIDARG);
  EXPECT_EQ(target->DragOver(0, pt, nullptr), E_INVALIDARG);
  EXPECT_EQ(target->Drop(nullptr, 0, pt, nullptr), E_INVALIDARG);
  DWORD effect = DROPEFFECT_MOVE;
  EXPECT_EQ(target->DragEnter(nullptr, 0, pt, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(target->DragOver(0, pt, &effect), S_OK);
  EXPECT_EQ(target->DragLeave(), S_OK);
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"enter", "over", "leave"}));
  // Without a dock every effect is none and nothing is called.
  target->SetSink(nullptr);
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->DragEnter(nullptr, 0, pt, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  effect = DROPEFFECT_COPY;
  EXPECT_EQ(target->Drop(nullptr, 0, pt, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(target->DragLeave(), S_OK);
  EXPECT_EQ(sink.calls.size(), 3u);
  // An adopted sink lives until the dock lets go of it.
  struct Counted : RecordingSink {
    int* gone;
    explicit Counted(int* g) : gone(g) {}
    ~Counted() override { ++*gone; }
  };
  int gone = 0;
  target->AdoptSink(std::make_unique<Counted>(&gone));
  effect = DROPEFFECT_MOVE;
  EXPECT_EQ(target->DragOver(0, pt, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(gone, 0);
  target->SetSink(nullptr);
  EXPECT_EQ(gone, 1);
  target->AdoptSink(std::make_unique<Counted>(&gone));
  EXPECT_EQ(target->Release(), 0u);
  EXPECT_EQ(gone, 2);
}

// A window that plays the dock for a real drag from another program: items
// laid out left to right (pinned apps, then the trash at the right end).
struct PlayDock : DockDropSink {
  HWND hwnd = nullptr;
  std::vector<Slot> slots;       // client x centres
  float trashLeft = 0;           // client x where the trash begins
  std::vector<std::wstring> dropFiles;
  std::vector<DroppedApp> dropApps;
  std::vector<DroppedApp> pinned;
  int32_t gap = -1;
  DropOutcome outcome;
  bool recycled = false;

  HWND DropWindow() override { return hwnd; }
  DropHover HoverAt(float x) {
    DropHover h;
    if (x >= trashLeft) {
      h.onItem = true;
      h.kind = ItemKind::Trash;
    }
    return h;
  }
  void OnDragEnter(IDataObject* data, POINT pt, DWORD* effect) override {
    ParseDrop(data, dropFiles, dropApps, nullptr);
    OnDragOver(pt, effect);
  }
  void OnDragOver(POINT pt, DWORD* effect) override {
    ScreenToClient(hwnd, &pt);
    DropHover h = HoverAt(static_cast<float>(pt.x));
    gap = DropGap(slots, static_cast<float>(pt.x), h.onItem && h.kind == ItemKind::Trash,
                  !dropApps.empty());
    *effect = DropEffect(*effect, h, gap, !dropFiles.empty());
  }
  void OnDragLeave() override {
    dropFiles.clear();
    dropApps.clear();
    gap = -1;
  }
  void OnDrop(IDataObject* data, POINT pt, DWORD* effect) override {
    if (dropFiles.empty() && dropApps.empty()) ParseDrop(data, dropFiles, dropApps, nullptr);
    OnDragOver(pt, effect);
    POINT c = pt;
    ScreenToClient(hwnd, &c);
    DropHover h = HoverAt(static_cast<float>(c.x));
    std::vector<Slot> withGap = slots;
    if (gap >= 0) {
      Slot placeholder;
      placeholder.placeholder = true;
      withGap.insert(withGap.begin() + std::min<size_t>(gap, withGap.size()), placeholder);
    }
    outcome = DecideDrop(h, L"", dropFiles, dropApps.size(), gap >= 0 ? DropPinPosition(withGap) : -1);
    if (outcome.kind == DropOutcome::Recycle) recycled = Recycle::RecycleFiles(dropFiles);
    if (outcome.kind == DropOutcome::Pin)
      InsertDroppedPins(pinned, dropApps, outcome.pinPosition,
                        std::function<DroppedApp(const DroppedApp&)>(
                            [](const DroppedApp& a) { return a; }));
    if (outcome.kind == DropOutcome::None) *effect = DROPEFFECT_NONE;
    dropFiles.clear();
    dropApps.clear();
    gap = -1;
  }
};

class DockRealDrag : public DockDropFiles {
 protected:
  void SetUp() override {
    DockDropFiles::SetUp();
    OleInitialize(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvTest.PlayDock";
    RegisterClassExW(&wc);
    // 600 px wide at (600, 900): three pinned apps at 50, 150, 250, trash from 500.
    dock_.hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, L"dock",
                                 WS_POPUP, 600, 900, 600, 100, nullptr, nullptr, wc.hInstance,
                                 nullptr);
    ASSERT_NE(dock_.hwnd, nullptr);
    dock_.slots = {};
    for (float c : {50.f, 150.f, 250.f}) {
      Slot s;
      s.centre = c;
      s.pinned = true;
      dock_.slots.push_back(s);
      dock_.pinned.push_back(Pin(L"C:\\Pinned\\" + std::to_wstring(int(c)) + L".exe"));
    }
    dock_.trashLeft = 500;
    ShowWindow(dock_.hwnd, SW_SHOWNOACTIVATE);
    target_ = new DockDropTarget(&dock_);
    ASSERT_HRESULT_SUCCEEDED(RegisterDragDrop(dock_.hwnd, target_));
  }
  void TearDown() override {
    RevokeDragDrop(dock_.hwnd);
    target_->SetSink(nullptr);
    target_->Release();
    DestroyWindow(dock_.hwnd);
    DockDropFiles::TearDown();
  }
  // Drags the files from (200, 200) to the dock's client x, pumping messages
  // meanwhile; returns the helper's exit code.
  long Drag(const std::vector<std::wstring>& paths, int clientX) {
    std::string list;
    for (const auto& p : paths) {
      int n = WideCharToMultiByte(CP_UTF8, 0, p.c_str(), -1, nullptr, 0, nullptr, nullptr);
      std::string u(n - 1, '\0');
      WideCharToMultiByte(CP_UTF8, 0, p.c_str(), -1, u.data(), n, nullptr, nullptr);
      list += u + "\n";
    }
    std::wstring listFile = dir_ + L"\\list.txt";
    qvtest::WriteFileBytes(listFile, list);
    qvtest::Process p = qvtest::Start(
        qvtest::BinDir() + L"\\qvtools.exe",
        FormatArgs(200, 200, 600 + clientX, 950) + L" \"" + listFile + L"\"");
    ULONGLONG until = GetTickCount64() + qvtest::StartDeadline();
    while (GetTickCount64() < until &&
           MsgWaitForMultipleObjects(1, &p.handle, FALSE, 50, QS_ALLINPUT) != WAIT_OBJECT_0) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
    }
    return p.Wait(0);
  }
  static std::wstring FormatArgs(int x0, int y0, int x1, int y1) {
    return L"drag-files " + std::to_wstring(x0) + L" " + std::to_wstring(y0) + L" " +
           std::to_wstring(x1) + L" " + std::to_wstring(y1);
  }
  PlayDock dock_;
  DockDropTarget* target_ = nullptr;
};

TEST_F(DockRealDrag, FortyFilesOnTheTrashRecycleThirtyTwo) {
  EmptyTestTrash();
  std::vector<std::wstring> paths;
  for (int i = 0; i < 40; ++i) paths.push_back(Make(L"drop" + std::to_wstring(i) + L".txt"));
  EXPECT_EQ(Drag(paths, 550), 100 + DROPEFFECT_MOVE);
  EXPECT_EQ(dock_.outcome.kind, DropOutcome::Recycle);
  EXPECT_TRUE(dock_.recycled);
  for (int i = 0; i < 40; ++i)
    EXPECT_EQ(qvtest::FileExists(paths[i]), i >= 32) << i;
  bool full = false;
  EXPECT_TRUE(Recycle::QueryBinFull(full));
  EXPECT_TRUE(full);
  EmptyTestTrash();
}

TEST_F(DockRealDrag, ExeDroppedOnTheGapIsPinnedThere) {
  std::wstring exe = Make(L"NewTool.exe");
  // Between the first (centre 50) and the second pinned app (centre 150).
  EXPECT_EQ(Drag({exe}, 100), 100 + DROPEFFECT_LINK);
  EXPECT_EQ(dock_.outcome.kind, DropOutcome::Pin);
  EXPECT_EQ(dock_.outcome.pinPosition, 1);
  ASSERT_EQ(dock_.pinned.size(), 4u);
  EXPECT_TRUE(EqualNoCase(dock_.pinned[1].target, exe));
  EXPECT_EQ(dock_.pinned[1].exe, LowerCase(exe));
  EXPECT_TRUE(qvtest::FileExists(exe));
  // The pinned list as settings.ini keeps it.
  std::wstring ini = dir_ + L"\\settings.ini";
  qvtest::WriteFileBytes(ini, std::string("\xFF\xFE", 2));
  Config saved;
  saved.Pinned = dock_.pinned;
  saved.Save(ini, 1);
  Config loaded;
  loaded.Load(ini, 1);
  ASSERT_EQ(loaded.Pinned.size(), 4u);
  EXPECT_TRUE(EqualNoCase(loaded.Pinned[1].target, exe));
  EXPECT_EQ(loaded.Pinned[2].target, L"C:\\Pinned\\150.exe");
  // The same program again (other case) adds nothing.
  std::wstring upper = exe;
  CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
  qvtest::WriteFileBytes(dir_ + L"\\list.txt", "");
  EXPECT_EQ(Drag({upper}, 250), 100 + DROPEFFECT_LINK);
  EXPECT_EQ(dock_.pinned.size(), 4u);
}

}  // namespace
