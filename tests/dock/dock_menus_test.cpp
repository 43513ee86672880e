// The dock's context menus as lists, the per-display toggles, custom icon
// files and the processes "Forzar salida" ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "base/util.h"
#include "dock/dock_menus.h"
#include "support/test_support.h"

using namespace DockMenus;
using DockInput::ItemKind;

namespace {

// One line per row: "text|enabled|mark", separators "-", headers "#text",
// submenu rows followed by their children indented.
std::vector<std::wstring> Lines(const std::vector<Row>& rows, const std::wstring& indent = L"") {
  // Flattens the tree depth first, so a whole menu compares as one list and an index into the
  // result counts submenu rows too.
  std::vector<std::wstring> out;
  for (const Row& r : rows) {
    if (r.kind == kRowSeparator) {
      out.push_back(indent + L"-");
    } else if (r.kind == kRowHeader) {
      out.push_back(indent + L"#" + r.text);
    } else {
      // The mark is printed as its number: 0 for none, 1 for the check, 2 for the diamond of a
      // minimized window.
      out.push_back(indent + r.text + L"|" + (r.enabled ? L"1" : L"0") + L"|" +
                    std::to_wstring(r.mark));
    }
    for (const std::wstring& c : Lines(r.children, indent + L"  ")) out.push_back(c);
  }
  return out;
}

TEST(DockMenu, EntriesFollowTheSettings) {
  // The three inputs are autohide, magnification and minimize effect. A toggle's text names what a
  // click will do, so autohide off reads "Activar" and magnification on reads "Desactivar".
  EXPECT_EQ(Lines(BuildDockMenu({false, true, 1})),
            (std::vector<std::wstring>{
                L"Activar ocultación|1|0", L"Desactivar ampliación|1|0", L"Minimizar usando|1|0",
                L"  Efecto genio|1|0", L"  Efecto escala|1|1", L"  Ninguno|1|0", L"-",
                L"Ajustes del Dock…|1|0"}));
  std::vector<std::wstring> other = Lines(BuildDockMenu({true, false, 2}));
  EXPECT_EQ(other[0], L"Desactivar ocultación|1|0");
  EXPECT_EQ(other[1], L"Activar ampliación|1|0");
  // Index 5 is the third child of the submenu: rows 0 to 2 come first, then the children at 3 to
  // 5.
  EXPECT_EQ(other[5], L"  Ninguno|1|1");
  const Row* effects = &BuildDockMenu({})[2];
  ASSERT_EQ(effects->children.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(effects->children[i].action, Action::SetMinimizeEffect);
    EXPECT_EQ(effects->children[i].value, i);
  }
}

TEST(DockMenu, PerDisplayToggleWritesOnlyThatDisplay) {
  ScreenSets sets;
  sets[L"MON:AAA0001"][L"Magnification"] = 1;
  sets[L"MON:BBB0002"][L"Autohide"] = 0;
  // The last argument is the current state and the write stores its opposite: false here becomes
  // 1, true further down becomes 0.
  ApplyScreenWrite(sets, ToggleForDisplay(L"MON:AAA0001", L"Autohide", false));
  EXPECT_EQ(sets[L"MON:AAA0001"][L"Autohide"], 1);
  EXPECT_EQ(sets[L"MON:AAA0001"][L"Magnification"], 1);
  // Checking the size as well as the value shows that no key was added to the other display.
  EXPECT_EQ(sets[L"MON:BBB0002"].size(), 1u);
  EXPECT_EQ(sets[L"MON:BBB0002"][L"Autohide"], 0);
  EXPECT_EQ(sets.size(), 2u);
  ApplyScreenWrite(sets, ToggleForDisplay(L"MON:AAA0001", L"Magnification", true));
  EXPECT_EQ(sets[L"MON:AAA0001"][L"Magnification"], 0);
  ApplyScreenWrite(sets, ToggleForDisplay(L"", L"Autohide", true));  // no display: nothing
  EXPECT_EQ(sets.size(), 2u);
}

TEST(DockMenu, PerDisplayToggleReachesOnlyThatDisplaysSection) {
  std::wstring dir = qvtest::NewTempDir(L"dockscreens");
  std::wstring path = dir + L"\\settings.ini";
  // Created with the byte-order mark so the profile API keeps it UTF-16.
  qvtest::WriteFileBytes(path, std::string("\xFF\xFE", 2));
  Config cfg;
  cfg.ScreenSetCount = 2;
  cfg.ScreenSets[L"MON:AAA0001"][L"Magnification"] = 0;
  cfg.ScreenSets[L"MON:BBB0002"][L"IconSize"] = 40;
  // Saved once before the toggle so that the second save works on a file with both sections and
  // has to keep their existing values.
  cfg.SaveScreenSets(path, 2);
  // Holds the settings as this display sees them. The expectations below are derived from this
  // value, so they hold whatever the default for Autohide is.
  Config a = Config::ForDisplay(cfg, L"MON:AAA0001");
  ApplyScreenWrite(cfg.ScreenSets, ToggleForDisplay(L"MON:AAA0001", L"Autohide", a.Autohide != 0));
  cfg.SaveScreenSets(path, 2);

  // Starts from a fresh object so that the values checked come from the file, not from memory.
  Config loaded;
  loaded.LoadScreenSets(path, 2);
  EXPECT_EQ(loaded.ScreenSets[L"MON:AAA0001"][L"Autohide"], a.Autohide ? 0 : 1);
  EXPECT_EQ(loaded.ScreenSets[L"MON:AAA0001"][L"Magnification"], 0);
  // The key must be absent, not merely 0: a display without its own value follows the general
  // setting, as the last check on this display shows. count is used because operator[] would
  // insert the key.
  EXPECT_EQ(loaded.ScreenSets[L"MON:BBB0002"].count(L"Autohide"), 0u);
  EXPECT_EQ(loaded.ScreenSets[L"MON:BBB0002"][L"IconSize"], 40);
  EXPECT_EQ(Config::ForDisplay(loaded, L"MON:AAA0001").Autohide, a.Autohide ? 0 : 1);
  EXPECT_EQ(Config::ForDisplay(loaded, L"MON:BBB0002").Autohide, cfg.Autohide);
  qvtest::RemoveTree(dir);
}

TEST(DockMenu, RowsBecomePopupEntries) {
  std::vector<Action> ran;
  std::vector<Row> rows = BuildDockMenu({true, true, 0});
  // Each entry's action hands its row to this callback, which stores into ran by reference, so ran
  // has to outlive the items.
  std::vector<MenuItem> items = ToMenuItems(rows, [&](const Row& r) { ran.push_back(r.action); });
  ASSERT_EQ(items.size(), rows.size());
  EXPECT_EQ(items[0].text, L"Desactivar ocultación");
  // Children stay nested here, unlike in the flattened lines, so the separator directly follows
  // the three top rows.
  EXPECT_EQ(items[3].kind, MenuKind::Separator);
  ASSERT_TRUE(items[2].HasSubmenu());
  ASSERT_EQ(items[2].children.size(), 3u);
  EXPECT_EQ(items[2].children[0].mark, MenuMark::Check);
  ASSERT_TRUE(items[2].children[1].action);
  // The submenu entry runs first and the top one second; the expected order shows that each action
  // carries its own row and that building the menu ran none.
  items[2].children[1].action();
  items[0].action();
  EXPECT_EQ(ran, (std::vector<Action>{Action::SetMinimizeEffect, Action::ToggleAutohide}));

  ItemMenuInput plugin;
  plugin.kind = ItemKind::PluginItem;
  plugin.name = L"Clima";
  plugin.pluginHasMenu = true;
  // The third argument supplies the plugin's own entries, which replace the placeholder row: 4
  // rows minus 1 plus 2 gives 5. No callback is needed because no action is run.
  std::vector<MenuItem> entries = ToMenuItems(BuildItemMenu(plugin).rows, nullptr, [] {
    MenuItem a, b;
    a.text = L"Actualizar";
    b.text = L"Detalles";
    return std::vector<MenuItem>{a, b};
  });
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].kind, MenuKind::Header);
  EXPECT_EQ(entries[1].text, L"Actualizar");
  EXPECT_EQ(entries[2].text, L"Detalles");
  EXPECT_EQ(entries[3].kind, MenuKind::Separator);
  EXPECT_EQ(entries[4].text, L"Configurar Quorvane");
}

// Builds an app with the given number of windows, titled "Doc 0" onwards; zero windows also means
// not running. Tests then change the fields they are about.
ItemMenuInput RunningApp(int windows) {
  ItemMenuInput in;
  in.kind = ItemKind::App;
  in.name = L"Editor";
  in.running = windows > 0;
  in.exe = L"c:\\apps\\editor.exe";
  in.target = L"C:\\Apps\\editor.exe";
  in.iconKey = L"c:\\apps\\editor.exe";
  for (int i = 0; i < windows; ++i) {
    MenuWindow w;
    // Made-up handles, distinct and not null, that are only compared and never passed to the
    // system.
    w.hwnd = reinterpret_cast<HWND>(static_cast<intptr_t>(0x100 + i));
    w.title = L"Doc " + std::to_wstring(i);
    in.windows.push_back(w);
  }
  return in;
}

TEST(DockItemMenu, RunningAppWithWindows) {
  ItemMenuInput in = RunningApp(3);
  // The three windows cover the cases for a mark: in front, minimized, and neither. The second is
  // flagged as both, to show that minimized takes precedence.
  in.windows[0].foreground = true;
  in.windows[1].minimized = true;
  in.windows[1].foreground = true;  // a minimized window shows the diamond
  in.windows[2].title.clear();      // no title: the app's name
  EXPECT_EQ(Lines(BuildItemMenu(in).rows),
            (std::vector<std::wstring>{
                L"Doc 0|1|1", L"Doc 1|1|2", L"Editor|1|0", L"-", L"Mantener en el Dock|1|0",
                L"Opciones|1|0", L"  Mostrar en el Explorador|1|0", L"  Cambiar icono…|1|0",
                L"  Restaurar icono original|0|0", L"Nueva ventana|1|0",
                L"Mostrar todas las ventanas|1|0", L"Ocultar|1|0", L"Salir|1|0", L"-",
                L"Configurar Quorvane|1|0"}));
  std::vector<Row> rows = BuildItemMenu(in).rows;
  // An open window's row activates it while a minimized one's restores it, and each row carries
  // its window's handle.
  EXPECT_EQ(rows[0].action, Action::ActivateWindow);
  EXPECT_EQ(rows[1].action, Action::RestoreWindow);
  EXPECT_EQ(rows[1].window, in.windows[1].hwnd);
  // FindRow also looks into submenus, since this row sits under "Opciones". Its path is the
  // executable's, not the target's.
  EXPECT_EQ(FindRow(rows, Action::RevealInExplorer)->path, in.exe);
}

TEST(DockItemMenu, ShiftSwapsQuitForForceQuit) {
  ItemMenuInput in = RunningApp(1);
  in.shiftDown = true;
  std::vector<Row> rows = BuildItemMenu(in).rows;
  // The two quit rows exclude each other, so both the presence of one and the absence of the other
  // are checked.
  EXPECT_NE(FindRow(rows, Action::ForceQuit), nullptr);
  EXPECT_EQ(FindRow(rows, Action::ForceQuit)->text, L"Forzar salida");
  EXPECT_EQ(FindRow(rows, Action::Quit), nullptr);
}

TEST(DockItemMenu, AtMostFifteenWindowsMostRecentFirst) {
  ItemMenuInput in = RunningApp(20);
  in.windows[0].exists = false;  // closed meanwhile: not listed, not counted
  std::vector<std::wstring> lines = Lines(BuildItemMenu(in).rows);
  // Window 0 is gone, so the rows are Doc 1 to Doc 15 in the order given, and Doc 16 to Doc 19 are
  // cut. Had the closed window counted towards the limit, the list would end at Doc 14.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(lines[i], L"Doc " + std::to_wstring(i + 1) + L"|1|0");
  EXPECT_EQ(lines[15], L"-");
}

TEST(DockItemMenu, PinnedAppNotRunning) {
  ItemMenuInput in = RunningApp(0);
  in.pinned = true;
  in.hasIconOverride = true;
  // Without windows there are no window rows and no separator before the first entry, and "Abrir"
  // takes the place of the new window, show all, hide and quit rows.
  EXPECT_EQ(Lines(BuildItemMenu(in).rows),
            (std::vector<std::wstring>{
                L"Quitar del Dock|1|0", L"Opciones|1|0", L"  Mostrar en el Explorador|1|0",
                L"  Cambiar icono…|1|0", L"  Restaurar icono original|1|0", L"Abrir|1|0", L"-",
                L"Configurar Quorvane|1|0"}));
}

TEST(DockItemMenu, PackagedAppCannotBeShownInExplorer) {
  ItemMenuInput in = RunningApp(0);
  in.exe.clear();
  // A shell: target names an app, not a file on disk. The rows that need a file or an icon key
  // stay in the menu but are disabled, so the menu keeps its shape.
  in.target = L"shell:AppsFolder\\Contoso.Notes_8wekyb3d8bbwe!App";
  in.iconKey.clear();
  std::vector<Row> rows = BuildItemMenu(in).rows;
  EXPECT_FALSE(FindRow(rows, Action::RevealInExplorer)->enabled);
  EXPECT_FALSE(FindRow(rows, Action::ChangeIcon)->enabled);
  EXPECT_FALSE(FindRow(rows, Action::RestoreIcon)->enabled);
}

TEST(DockItemMenu, OtherKinds) {
  ItemMenuInput trash;
  trash.kind = ItemKind::Trash;
  EXPECT_EQ(Lines(BuildItemMenu(trash).rows),
            (std::vector<std::wstring>{L"Abrir|1|0", L"Vaciar Papelera|0|0", L"-",
                                       L"Configurar Quorvane|1|0"}));
  // The row for emptying is always listed; only its enabled state follows whether the bin holds
  // something.
  trash.binFull = true;
  EXPECT_TRUE(FindRow(BuildItemMenu(trash).rows, Action::EmptyRecycleBin)->enabled);

  ItemMenuInput minimized;
  minimized.kind = ItemKind::MinimizedWindow;
  minimized.name = L"Doc 1";
  minimized.window = reinterpret_cast<HWND>(0x200);
  std::vector<Row> rows = BuildItemMenu(minimized).rows;
  EXPECT_EQ(Lines(rows), (std::vector<std::wstring>{L"#Doc 1", L"Restaurar|1|0", L"Cerrar|1|0",
                                                    L"-", L"Configurar Quorvane|1|0"}));
  // Both the restore and the close row need the handle, as the item stands for one window and not
  // for an app.
  EXPECT_EQ(rows[1].window, minimized.window);
  EXPECT_EQ(rows[2].window, minimized.window);

  ItemMenuInput plugin;
  plugin.kind = ItemKind::PluginItem;
  plugin.name = L"Clima";
  ItemMenuPlan bare = BuildItemMenu(plugin);
  // A plugin without a menu gets no popup at all, not even the configure row; the plan asks for
  // the right click to be passed on to the plugin instead.
  EXPECT_TRUE(bare.rows.empty());
  EXPECT_TRUE(bare.sendPluginRightClick);
  plugin.pluginHasMenu = true;
  ItemMenuPlan withMenu = BuildItemMenu(plugin);
  EXPECT_FALSE(withMenu.sendPluginRightClick);
  ASSERT_EQ(withMenu.rows.size(), 4u);
  EXPECT_EQ(withMenu.rows[0].text, L"Clima");
  // This row only marks the place where ToMenuItems inserts the plugin's own entries.
  EXPECT_EQ(withMenu.rows[1].action, Action::PluginEntries);
  EXPECT_EQ(withMenu.rows.back().action, Action::ConfigureQuorvane);

  ItemMenuInput sep;
  sep.kind = ItemKind::Separator;
  // A separator yields no rows, not even the one for configuring.
  EXPECT_TRUE(BuildItemMenu(sep).rows.empty());
}

TEST(DockCustomIcon, FileNameFromTheKeyHashAndTicks) {
  EXPECT_EQ(Fnv1a16(L"a"), 0xe40c292cu);
  EXPECT_EQ(Fnv1a16(L""), 2166136261u);
  // The name is the key's hash as eight hex digits, a dash, and the ticks in hex without padding,
  // so 0x1a2b becomes "1a2b".
  EXPECT_EQ(CustomIconFileName(L"a", 0x1a2bULL), L"e40c292c-1a2b.png");
  // Each UTF-16 unit is XORed in whole, not byte by byte.
  EXPECT_EQ(Fnv1a16(L"\u0101"), (2166136261u ^ 0x101u) * 16777619u);
  // U+0101 has the same low and high byte, so hashing it byte by byte would take two rounds and
  // give a different value from the single one above.
  EXPECT_EQ(CustomIconFileName(L"\u0101", 0), FormatW(L"%08x-0.png", Fnv1a16(L"\u0101")));
}

TEST(DockCustomIcon, OnlyFilesDirectlyInTheIconsFolderAreOurs) {
  const std::wstring icons = L"C:\\Users\\u\\AppData\\Roaming\\Quorvane\\icons";
  // Pairs a path with whether it counts as one of the dock's own copies, which decides whether it
  // may be deleted.
  struct Case {
    const wchar_t* path;
    bool owned;
  };
  // Accepted paths may differ in letter case or use forward slashes. Refused are paths that climb
  // out with "..", lie in a subfolder, merely share the prefix as "icons2" does, or name the
  // folder itself without a file.
  const Case cases[] = {
      {L"C:\\Users\\u\\AppData\\Roaming\\Quorvane\\icons\\e40c292c-1.png", true},
      {L"c:\\users\\U\\appdata\\roaming\\quorvane\\ICONS\\x.png", true},
      {L"C:/Users/u/AppData/Roaming/Quorvane/icons/x.png", true},
      {L"C:\\Users\\u\\AppData\\Roaming\\Quorvane\\icons\\..\\settings.ini", false},
      {L"C:\\Users\\u\\AppData\\Roaming\\Quorvane\\icons\\sub\\x.png", false},
      {L"C:\\Users\\u\\AppData\\Roaming\\Quorvane\\icons2\\x.png", false},
      {L"C:\\Users\\u\\AppData\\Roaming\\Quorvane\\icons\\", false},
      {L"C:\\Users\\u\\AppData\\Roaming\\Quorvane\\icons", false},
      {L"D:\\Pictures\\mine.png", false},
      {L"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOwnedIconPath(c.path, icons), c.owned) << c.path;
  // The folder may be given with or without its trailing backslash.
  EXPECT_TRUE(IsOwnedIconPath(L"C:\\Q\\icons\\a.png", L"C:\\Q\\icons\\"));
}

// Gives each test its own data folder holding a settings file that has to survive and a source
// picture. The picture lies in the data folder but outside "icons", so it never counts as an owned
// copy.
class DockCustomIconFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = qvtest::NewTempDir(L"dockicons");
    qvtest::WriteFileBytes(data_ + L"\\settings.ini", "[Dock]\r\n");
    outside_ = data_ + L"\\chosen.png";
    qvtest::WriteFileBytes(outside_, "PNG-1");
  }
  // Also runs after a failed ASSERT, so the folder does not stay behind.
  void TearDown() override { qvtest::RemoveTree(data_); }
  std::wstring data_, outside_;
};

TEST_F(DockCustomIconFiles, CopyReplacesOnlyOurOwnOlderCopy) {
  // The arguments are the item key, the chosen file, the data folder, the icon path used so far
  // and the ticks. Nothing has created the "icons" folder yet, so the install has to do it.
  IconInstall first = InstallCustomIcon(L"a", outside_, data_, L"", 0x10);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.path, data_ + L"\\icons\\e40c292c-10.png");
  EXPECT_EQ(qvtest::ReadFileBytes(first.path), "PNG-1");

  qvtest::WriteFileBytes(outside_, "PNG-2");
  // Different ticks give the new copy a different name, so it never overwrites the file it
  // replaces; the earlier copy is removed separately.
  IconInstall second = InstallCustomIcon(L"a", outside_, data_, first.path, 0x11);
  ASSERT_TRUE(second.ok);
  EXPECT_FALSE(qvtest::FileExists(first.path));
  EXPECT_EQ(qvtest::ReadFileBytes(second.path), "PNG-2");

  // A hand-edited path that climbs out of the icons folder is left alone.
  std::wstring sneaky = data_ + L"\\icons\\..\\settings.ini";
  // The path used so far resolves to settings.ini. It is not deleted, yet the install still
  // succeeds: declining to delete is not an error.
  IconInstall third = InstallCustomIcon(L"a", outside_, data_, sneaky, 0x12);
  ASSERT_TRUE(third.ok);
  EXPECT_TRUE(qvtest::FileExists(data_ + L"\\settings.ini"));
  EXPECT_FALSE(DeleteOwnedIcon(sneaky, data_));
  EXPECT_TRUE(qvtest::FileExists(data_ + L"\\settings.ini"));
  // A custom icon outside the folder is never deleted, replaced or cleared.
  EXPECT_FALSE(DeleteOwnedIcon(outside_, data_));
  EXPECT_TRUE(qvtest::FileExists(outside_));
  // "Restaurar icono original" deletes our copy.
  EXPECT_TRUE(DeleteOwnedIcon(third.path, data_));
  EXPECT_FALSE(qvtest::FileExists(third.path));
}

TEST_F(DockCustomIconFiles, FailedCopyChangesNothing) {
  IconInstall first = InstallCustomIcon(L"a", outside_, data_, L"", 0x20);
  ASSERT_TRUE(first.ok);
  // The source does not exist, so the copy fails. The earlier icon must remain, because the item
  // still refers to it.
  IconInstall failed = InstallCustomIcon(L"a", data_ + L"\\missing.png", data_, first.path, 0x21);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(qvtest::FileExists(first.path));
}

TEST(DockCustomIcon, PickerSeam) {
  // The picker is replaced for the whole process, so the dialog never opens. The earlier one is
  // kept to be put back at the end, or later tests would get this stub.
  PickIconFn previous = SetIconPicker([](std::wstring& path) {
    path = L"C:\\pics\\x.png";
    return true;
  });
  std::wstring path;
  EXPECT_TRUE(PickIconFile(path));
  EXPECT_EQ(path, L"C:\\pics\\x.png");
  SetIconPicker([](std::wstring&) { return false; });  // the user cancels
  EXPECT_FALSE(PickIconFile(path));
  // The path still held the first call's result, so this shows that cancelling clears it.
  EXPECT_TRUE(path.empty());
  SetIconPicker(std::move(previous));
}

TEST(DockForceQuit, HostedAppProcessesOnlyEachOnce) {
  const DWORD own = 10, host = 20;
  // Each entry holds the window's process, the app's process and whether the window belongs to a
  // frame host. The app's process is what gets ended.
  std::vector<WindowProcess> windows = {
      {30, 30, false},   // a desktop app
      {30, 30, false},   // its second window: once
      {host, 40, true},  // a UWP window: the hosted app, not the frame host
      {host, 0, true},   // a frame-host window whose app was not found: nothing
      {host, 40, true},  // another window of the same UWP app
      {own, own, false}, // one of ours
      {0, 0, false},     // a window that is gone
      {50, host, false}, // whatever names the frame host is never ended
  };
  // Targets appear once, in the order first met. The last entry drops out although it is not
  // flagged, because its app process 20 is known as a frame host from the flagged ones.
  EXPECT_EQ(ForceQuitTargets(windows, own), (std::vector<DWORD>{30, 40}));
}

TEST(DockForceQuit, EndsAHelperWithExitCodeOne) {
  std::wstring dir = qvtest::NewTempDir(L"forcequit");
  std::wstring log = dir + L"\\w.log";
  qvtest::Process p = qvtest::Start(qvtest::BinDir() + L"\\qvtools.exe",
                                    L"app-windows QvTest.ForceQuit 2 \"" + log + L"\" 60");
  // The helper writes "ready" to its log; searching for its windows sooner could find fewer than
  // two.
  ASSERT_TRUE(qvtest::WaitFor(
      [&] { return qvtest::ReadFileBytes(log).find("ready") != std::string::npos; }, qvtest::kStartMs));
  std::vector<WindowProcess> procs;
  // Passing the last handle found continues the search after it, and a null result ends the loop.
  // The class name is the only filter, so another process with windows of that class would change
  // the count.
  for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"QvTest.ForceQuit", nullptr));)
    procs.push_back(WindowProcessOf(w, nullptr));
  ASSERT_EQ(procs.size(), 2u);
  EXPECT_EQ(procs[0].windowPid, p.pid);
  EXPECT_EQ(procs[0].appPid, p.pid);
  EXPECT_FALSE(procs[0].frameHost);
  // Two windows of one process have to collapse into a single target.
  std::vector<DWORD> targets = ForceQuitTargets(procs, GetCurrentProcessId());
  ASSERT_EQ(targets, std::vector<DWORD>{p.pid});
  // Returns how many processes were ended; the next check waits for the exit and reads the exit
  // code that the ending sets.
  EXPECT_EQ(TerminateProcesses(targets), 1);
  EXPECT_EQ(p.Wait(10000), 1);
  qvtest::RemoveTree(dir);
}

// A packaged app's window: a frame host (a copy of qvtools named like the
// system's) holding a child window of the app's own process. "Forzar salida"
// ends the app and leaves the frame host running.
TEST(DockForceQuit, FrameHostWindowEndsTheHostedAppOnly) {
  std::wstring dir = qvtest::NewTempDir(L"forcequitframe");
  // The executable's name is what makes this copy of the helper pass as a frame host.
  std::wstring host = dir + L"\\ApplicationFrameHost.exe";
  ASSERT_TRUE(CopyFileW((qvtest::BinDir() + L"\\qvtools.exe").c_str(), host.c_str(), FALSE));
  std::wstring ready1 = dir + L"\\frame.txt", ready2 = dir + L"\\child.txt";
  qvtest::Process frame = qvtest::Start(host, L"frame-window QvTest.QuitFrame \"" + ready1 + L"\" 30");
  // Waits for content, not just for the file, because the text is parsed as a number next and
  // stoull throws on an empty string.
  ASSERT_TRUE(qvtest::WaitFor([&] { return !qvtest::ReadFileBytes(ready1).empty(); }, qvtest::kStartMs));
  HWND frameWnd =
      reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(qvtest::ReadFileBytes(ready1))));
  // Without a hosted app (suspended) there is nothing to end.
  WindowProcess alone = WindowProcessOf(frameWnd);
  EXPECT_TRUE(alone.frameHost);
  EXPECT_EQ(alone.appPid, 0u);
  EXPECT_TRUE(ForceQuitTargets({alone}, GetCurrentProcessId()).empty());

  // The frame's handle is passed as a decimal number so that the second process can create its
  // child window inside it.
  qvtest::Process app = qvtest::Start(
      qvtest::BinDir() + L"\\qvtools.exe",
      L"child-window " + std::to_wstring(reinterpret_cast<uintptr_t>(frameWnd)) + L" \"" + ready2 + L"\" 30");
  // Existence is enough this time, since the file's content is never read.
  ASSERT_TRUE(qvtest::WaitFor([&] { return qvtest::FileExists(ready2); }, qvtest::kStartMs));
  // Has to be queried again: the earlier result was taken before the child existed. The hosted app
  // is now found through the child window's process, which differs from the frame's.
  WindowProcess hosted = WindowProcessOf(frameWnd);
  EXPECT_TRUE(hosted.frameHost);
  EXPECT_EQ(hosted.windowPid, frame.pid);
  EXPECT_EQ(hosted.appPid, app.pid);
  // The same window is passed twice to show that its app is still ended only once.
  std::vector<DWORD> targets = ForceQuitTargets({hosted, hosted}, GetCurrentProcessId());
  ASSERT_EQ(targets, std::vector<DWORD>{app.pid});
  EXPECT_EQ(TerminateProcesses(targets), 1);
  EXPECT_EQ(app.Wait(10000), 1);
  // Checked after the app's exit, when a frame host ended along with it would show.
  EXPECT_TRUE(frame.Running());
  // The frame is ended by hand and waited for, because Windows will not delete an executable that
  // is still running and the copy lies in the folder removed next.
  TerminateProcess(frame.handle, 0);
  frame.Wait(5000);
  qvtest::RemoveTree(dir);
}

}  // namespace
