// Installing and removing plugins: packages from folders and .zip archives
// (made at build time by make_zips.py), the names and places they may take,
// the refusals before anything is copied, and removal to the Recycle Bin.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include "base/archive.h"
#include "plugins/packages.h"
#include "plugins/plugin_fixture.h"
#include "plugins/plugins.h"

using namespace plugintest;
using Plugins::PluginState;

namespace {

// Both texts are compared whole with the error out-parameter, so a change of wording in the host
// has to be made here too. kNoPlugin stands for several refusals: two top folders, a manifest that
// is no object, a file beside the only folder, and a source that overlaps the plugins folder.
const wchar_t kNoPlugin[] = L"No contiene un plugin.json válido.";
const wchar_t kBadId[] = L"El id del plugin no es válido (solo letras, números, punto, guion y guion bajo).";

TEST(PluginPackageNames, FolderNamesZipsAndPlaces) {
  // Windows reserves device names in any case and also with an extension, so "CON.x" and "lpt9.a"
  // fail, while "console" passes because the reserved name must be the whole part before the dot.
  // "a." fails because Win32 drops a trailing dot and the folder would be created as "a".
  struct Name {
    std::wstring id;
    bool usable;
  } names[] = {{L"zip.echo", true}, {L"a-b_c", true}, {L".", false},     {L"..", false},   {L"a.", false},
               {L".git", false},    {L"con", false},  {L"CON.x", false}, {L"com1", false}, {L"lpt9.a", false},
               {L"nul", false},     {L"a b", false},  {L"", false},      {L"console", true}};
  for (const Name& n : names) EXPECT_EQ(Plugins::IsUsableFolderName(n.id), n.usable) << n.id;

  EXPECT_TRUE(Plugins::IsZipPath(L"C:\\a\\p.ZIP"));
  EXPECT_TRUE(Plugins::IsZipPath(L"a.zip"));
  // Nothing stands before the extension here, so the extension alone does not make a .zip path.
  EXPECT_FALSE(Plugins::IsZipPath(L".zip"));
  EXPECT_FALSE(Plugins::IsZipPath(L"C:\\a\\p.zipx"));

  const std::wstring plugins = L"C:\\data\\plugins";
  // Inside means strictly below: the folder itself is not inside, with or without its closing
  // backslash. Case is ignored, "pluginsx" must not match on its shared prefix, and
  // "plugins\..\eco" really names C:\data\eco.
  struct Inside {
    std::wstring path;
    bool inside;
  } inside[] = {{L"C:\\data\\plugins\\eco", true},      {L"c:\\DATA\\Plugins\\eco", true},
                {L"C:\\data\\plugins\\", false},        {L"C:\\data\\plugins", false},
                {L"C:\\data\\pluginsx\\eco", false},    {L"C:\\data\\plugins\\..\\eco", false},
                {L"C:\\other\\eco", false}};
  for (const Inside& c : inside) EXPECT_EQ(Plugins::IsInsideFolder(c.path, plugins), c.inside) << c.path;

  // Overlap covers the same folder, one below it and one that holds it, with the arguments in
  // either order. Forward slashes and other casing name the same folder, and "pluginsx" is again
  // only a shared prefix.
  EXPECT_TRUE(Plugins::FoldersOverlap(plugins, L"C:\\data\\plugins\\"));
  EXPECT_TRUE(Plugins::FoldersOverlap(L"C:\\data\\plugins\\eco\\sub", plugins));
  EXPECT_TRUE(Plugins::FoldersOverlap(L"C:\\data", plugins));
  EXPECT_TRUE(Plugins::FoldersOverlap(L"c:/DATA/plugins/eco", plugins));
  EXPECT_FALSE(Plugins::FoldersOverlap(L"C:\\data\\pluginsx", plugins));
  EXPECT_FALSE(Plugins::FoldersOverlap(L"C:\\elsewhere\\eco", plugins));
}

// Gives each test its own source folder and a list of the package work folders that were there
// before it. Comparing with that list, rather than with an empty one, keeps leftovers of earlier
// runs from failing a test.
struct PluginPackages : HostTest {
  void SetUp() override {
    HostTest::SetUp();
    source = qvtest::NewTempDir(L"plugin-source");
    tempBefore = WorkFolders();
  }
  void TearDown() override {
    // A replaced extractor would outlive the test that set it, so it is cleared here, where it
    // also runs after a failed ASSERT.
    SetArchiveExtractorForTest({});
    HostTest::TearDown();
    qvtest::RemoveTree(source);
  }
  static std::wstring Zip(const wchar_t* name) { return qvtest::BinDir() + L"\\zips\\" + name; }
  // The temporary folders of package checks ("quorplug-…").
  static std::vector<std::wstring> WorkFolders() {
    wchar_t buf[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, buf);
    std::vector<std::wstring> out;
    WIN32_FIND_DATAW fd{};
    HANDLE find = FindFirstFileW((std::wstring(buf) + L"quorplug-*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return out;
    // FindFirstFileW has already filled fd with the first match, so the name is stored before the
    // next one is asked for.
    do out.push_back(fd.cFileName);
    while (FindNextFileW(find, &fd));
    FindClose(find);
    return out;
  }
  // A plugin folder at source\sub holding this plugin.json.
  std::wstring Package(const std::wstring& sub, const std::string& manifest) {
    // An empty sub puts the manifest in source itself. Only one level is created, so sub has to be
    // a single folder name; if the folder exists, CreateDirectoryW fails without harm and the
    // manifest is overwritten.
    const std::wstring dir = sub.empty() ? source : source + L"\\" + sub;
    CreateDirectoryW(dir.c_str(), nullptr);
    qvtest::WriteFileBytes(dir + L"\\plugin.json", manifest);
    return dir;
  }
  static bool Listed(const std::wstring& id) {
    for (const Plugins::PluginInfo& i : Plugins::List())
      if (i.id == id) return true;
    return false;
  }
  static bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  static int64_t BinItems() {
    SHQUERYRBINFO info{};
    // The shell reads cbSize to know the structure's version, so it is set before the call. The
    // null path asks for the bins of all drives together, so anything else recycled during a test
    // changes the count too.
    info.cbSize = sizeof(info);
    if (FAILED(SHQueryRecycleBinW(nullptr, &info))) return -1;
    return info.i64NumItems;
  }

  std::wstring source;
  std::vector<std::wstring> tempBefore;
};

TEST_F(PluginPackages, ZipsWithOneTopFolderOrThePluginAtTheTopInstall) {
  Plugins::Start();
  // Both archives carry the id zip.echo, so the removal at the end of each turn is what lets the
  // second one install.
  for (const wchar_t* zip : {L"plugin_one_top.zip", L"plugin_at_top.zip"}) {
    std::wstring error, name;
    // The preview gives the plugin's name without installing it: the Install that follows still
    // finds the id free.
    EXPECT_EQ(Plugins::PreviewInstall(Zip(zip), error), L"Eco zip") << zip << ": " << error;
    ASSERT_TRUE(Plugins::Install(Zip(zip), error, &name)) << zip << ": " << error;
    EXPECT_EQ(name, L"Eco zip");
    EXPECT_TRUE(Listed(L"zip.echo"));
    EXPECT_TRUE(qvtest::FileExists(plugins + L"\\zip.echo\\plugin.json")) << zip;
    EXPECT_TRUE(qvtest::FileExists(plugins + L"\\zip.echo\\img\\a.png")) << zip;
    EXPECT_EQ(WorkFolders(), tempBefore) << "no temporary folder left";
    EXPECT_NE(Info(L"zip.echo").state, PluginState::Disabled) << "launched";

    // With the id taken, the preview refuses with the same text as Install, and an empty name is
    // its sign of refusal.
    EXPECT_EQ(Plugins::PreviewInstall(Zip(zip), error), L"");
    EXPECT_EQ(error, L"Ya hay un plugin con el id «zip.echo». Elimínalo primero.");
    EXPECT_FALSE(Plugins::Install(Zip(zip), error));
    EXPECT_EQ(error, L"Ya hay un plugin con el id «zip.echo». Elimínalo primero.");
    ASSERT_TRUE(Plugins::Remove(L"zip.echo", error)) << error;
    EXPECT_FALSE(Exists(plugins + L"\\zip.echo"));
  }
}

TEST_F(PluginPackages, ZipsThatHoldNoSinglePluginOrClimbOutAreRefusedAndLeaveNothing) {
  Plugins::Start();
  struct Case {
    const wchar_t* zip;
    const wchar_t* error;
  } cases[] = {
      {L"plugin_two_tops.zip", kNoPlugin},
      {L"plugin_folder_and_file.zip", kNoPlugin},
      {L"plugin_dotdot.zip", L"No se pudo descomprimir el .zip."},
      {L"not_a_zip.zip", L"No se pudo descomprimir el .zip."},
      {L"missing.zip", L"No se pudo descomprimir el .zip."},
  };
  // Preview and Install must fail alike for each archive. The work folders are compared inside the
  // loop, so a leftover is reported with the archive that caused it.
  for (const Case& c : cases) {
    std::wstring error;
    EXPECT_EQ(Plugins::PreviewInstall(Zip(c.zip), error), L"") << c.zip;
    EXPECT_EQ(error, c.error) << c.zip;
    EXPECT_FALSE(Plugins::Install(Zip(c.zip), error)) << c.zip;
    EXPECT_EQ(error, c.error) << c.zip;
    EXPECT_EQ(WorkFolders(), tempBefore) << c.zip << ": no temporary folder left";
    EXPECT_FALSE(Exists(plugins + L"\\zip.echo")) << c.zip;
  }
  EXPECT_FALSE(Exists(qvtest::BinDir() + L"\\zips\\fuera.txt"));
  EXPECT_TRUE(Plugins::List().empty());

  // Stands in for the real extraction and unpacks nothing. It also checks the deadline Install
  // passes on. The result's own text, "no tar", does not reach the user: CannotStart has its own
  // message, while TimedOut below shares the general one.
  SetArchiveExtractorForTest([](const std::wstring&, const std::wstring&, const ArchiveLimits&, uint32_t deadline) {
    EXPECT_EQ(deadline, 30000u);
    return ExtractResult{ExtractStatus::CannotStart, L"no tar"};
  });
  std::wstring error;
  EXPECT_FALSE(Plugins::Install(Zip(L"plugin_one_top.zip"), error));
  EXPECT_EQ(error, L"No se pudo abrir el .zip (falta tar.exe).");
  SetArchiveExtractorForTest([](const std::wstring&, const std::wstring&, const ArchiveLimits&, uint32_t) {
    return ExtractResult{ExtractStatus::TimedOut, L"late"};
  });
  EXPECT_FALSE(Plugins::Install(Zip(L"plugin_one_top.zip"), error));
  EXPECT_EQ(error, L"No se pudo descomprimir el .zip.");
  EXPECT_EQ(WorkFolders(), tempBefore);
}

TEST_F(PluginPackages, FolderPackagesAndTheirManifests) {
  std::wstring error;
  // The source is still empty here, yet the error speaks of plugins not running, so that check
  // comes before the package is looked at.
  EXPECT_FALSE(Plugins::Install(source, error));
  EXPECT_EQ(error, L"Los plugins no están en marcha.");
  Plugins::Start();

  struct Case {
    std::string manifest;
    const wchar_t* error;
  } cases[] = {
      {R"({"id":"con","run":"x"})", kBadId},
      {R"({"id":"a.","run":"x"})", kBadId},
      {R"({"id":"..","run":"x"})", kBadId},
      {R"({"id":"a b","run":"x"})", kBadId},
      {R"({"id":"ok.id"})", L"plugin.json no dice cómo ejecutarlo (\"run\")."},
      {R"({"id":"ok.id","run":5})", L"plugin.json no dice cómo ejecutarlo (\"run\")."},
      {"[]", kNoPlugin},
  };
  // Each turn overwrites the same plugin.json in source. A "run" of the wrong type, such as 5, is
  // refused like a missing one.
  for (const Case& c : cases) {
    const std::wstring dir = Package(L"", c.manifest);
    EXPECT_FALSE(Plugins::Install(dir, error)) << c.manifest;
    EXPECT_EQ(error, c.error) << c.manifest;
  }
  // The plugin in the one folder of the source; "run": [] passes.
  DeleteFileW((source + L"\\plugin.json").c_str());
  Package(L"inner", R"({"id":"folder.one","name":"Uno","run":[]})");
  std::wstring name;
  ASSERT_TRUE(Plugins::Install(source, error, &name)) << error;
  EXPECT_EQ(name, L"Uno");
  EXPECT_TRUE(qvtest::FileExists(plugins + L"\\folder.one\\plugin.json"));
  // Install succeeds although the launch fails: an empty "run" is found out only when the plugin
  // is started, and shows as its state.
  EXPECT_EQ(Info(L"folder.one").state, PluginState::Error) << "launched: no run";
  // A second entry beside the folder: no plugin.
  qvtest::WriteFileBytes(source + L"\\leeme.txt", "x");
  // folder.one is installed by now, but the error is about the package's shape and not about the
  // taken id, so the shape is judged first.
  EXPECT_FALSE(Plugins::Install(source, error));
  EXPECT_EQ(error, kNoPlugin);
}

TEST_F(PluginPackages, ATakenFolderThePluginsFolderAndAThirtyThirdAreRefusedBeforeAnyCopy) {
  Plugins::Start();
  std::wstring error;
  // A folder of the plugin's id already there (without a manifest).
  CreateDirectoryW((plugins + L"\\zip.echo").c_str(), nullptr);
  // The folder has no manifest, so no plugin with this id is listed and the taken-id message does
  // not apply; the folder's existence is a check of its own.
  EXPECT_FALSE(Plugins::Install(Zip(L"plugin_one_top.zip"), error));
  EXPECT_EQ(error, L"Ya existe la carpeta " + plugins + L"\\zip.echo.");
  EXPECT_FALSE(qvtest::FileExists(plugins + L"\\zip.echo\\plugin.json")) << "nothing copied";
  // RemoveDirectoryW deletes only an empty folder. It has to go, or it would still be there for
  // the limit check at the end.
  RemoveDirectoryW((plugins + L"\\zip.echo").c_str());
  EXPECT_EQ(WorkFolders(), tempBefore);

  // The plugins folder itself, a folder in it, or one holding it.
  const std::wstring inside = MakePlugin(L"inside", "in.side", "\"x\"", false);
  Plugins::Reload();
  // The third source is the parent of the plugins folder. The second holds a plugin that is
  // already listed, yet it gets kNoPlugin and not the taken-id text, so the overlap is refused
  // first.
  for (const std::wstring& src : {plugins, inside, plugins.substr(0, plugins.rfind(L'\\'))}) {
    EXPECT_FALSE(Plugins::Install(src, error)) << src;
    EXPECT_EQ(error, kNoPlugin) << src;
  }

  // 32 listed: the 33rd is refused.
  for (int i = 1; i < 32; ++i)
    MakePlugin(L"p" + std::to_wstring(i), "p" + std::to_string(i), "\"x\"", false);
  Plugins::Reload();
  // "in.side" and p1 to p31 make 32. The size is asserted because the refusal below means
  // something only at exactly the limit.
  ASSERT_EQ(Plugins::List().size(), 32u);
  EXPECT_FALSE(Plugins::Install(Zip(L"plugin_one_top.zip"), error));
  EXPECT_EQ(error, L"Ya hay 32 plugins instalados; elimina uno primero.");
  EXPECT_FALSE(Exists(plugins + L"\\zip.echo"));
}

TEST_F(PluginPackages, RemovalStopsThePluginAndRecyclesItsFolder) {
  const std::wstring dir = MakePlugin(L"echo-folder", "test.echo", Run("listen"));
  Plugins::Start();
  // Waits until the plugin has received a line, so that Remove meets a running process and not one
  // still starting.
  ASSERT_TRUE(PumpUntil([&] { return !Received(dir).empty(); }, qvtest::kStartMs));
  std::wstring error;
  EXPECT_FALSE(Plugins::Remove(L"nobody", error));
  EXPECT_EQ(error, L"No existe ese plugin.");

  const int64_t before = BinItems();
  ASSERT_TRUE(Plugins::Remove(L"test.echo", error)) << error;
  EXPECT_FALSE(Listed(L"test.echo"));
  // The folder is called echo-folder and the id is test.echo, so removal has to use the folder the
  // plugin was found in and not build a path from the id.
  EXPECT_FALSE(Exists(dir));
  EXPECT_EQ(BinItems(), before + 1) << "in the Recycle Bin";
  // Removal leaves no disabled mark behind for the id.
  EXPECT_TRUE(Plugins::IsEnabled(L"test.echo"));
}

}  // namespace
