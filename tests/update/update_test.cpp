// The updater: version order, the installer's name, the manifest, which
// addresses are fetched, the per-check work folders, the hash check and the
// start against a recording downloader and launcher; then the local test
// mode end to end with the real copy, hash and start of the installer
// stand-in (qvtools under the installer's name), also through the notch's
// update card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "config/config.h"
#include "notch/queue/controller.h"
#include "notch/queue/notch_ini.h"
#include "support/test_support.h"
#include "update/update.h"
#include "update_support.h"

namespace {

using updtest::Manifest;
using updtest::ScopedEnv;
using updtest::Wide;

const std::wstring kIncomplete = L"El archivo de actualizaciones est\u00e1 incompleto";
const std::wstring kInvalid = L"El archivo de actualizaciones no es v\u00e1lido";
const std::wstring kNoVersion = L"El archivo de actualizaciones no trae una versi\u00f3n";
const std::wstring kHttpsOnly = L"Solo se aceptan direcciones https";
const std::wstring kDamaged = L"La descarga est\u00e1 da\u00f1ada (no coincide la suma de verificaci\u00f3n)";
const std::string kGoodSha(64, 'a');

TEST(UpdateVersion, OrderAgainstThisBuild) {
  struct Case {
    const wchar_t* version;
    bool newer;
  } cases[] = {
      {L"1.0.2612.10", false},   {L"1.0.2612.010", false}, {L"1.0.2612.11", true},  {L"1.1.0.0", true},
      {L"1.0.2611.99", false},   {L"2.0", false},          {L"2.0.0.0", true},      {L"0.9.9999.9999", false},
      {L"1.0.2613.0", true},     {L"1.2.3.4-beta", true},  {L"9.0.0.123456789012", false},
      {L"999999999.0.0.0", true}, {L"1234567890.0.0.0", false}, {L"", false},      {L" 2.0.0.0", false},
      {L"+2.0.0.0", false},      {L"2..0.0", false},       {L"2.0.0.", false},      {L"2.0.0.0.0", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNewerVersion(UpdateInfo{c.version, L"", L"", L""}), c.newer) << qvtest::Narrow(c.version);
  }
}

TEST(UpdateVersion, ReadsFourRunsOfUpToNineDigits) {
  struct Case {
    const wchar_t* text;
    bool ok;
    uint32_t parts[4] = {};
  } cases[] = {
      {L"1.0.2612.10", true, {1, 0, 2612, 10}},
      {L"1.2.3.4-beta", true, {1, 2, 3, 4}},
      {L"999999999.1.2.3", true, {999999999, 1, 2, 3}},
      {L"1.2.3.4294967296", false, {}},   // ten digits
      {L"1.2.3.123456789012", false, {}},  // twelve
      {L"1.2.3", false, {}},
      {L"a.b.c.d", false, {}},
      {L"-1.0.0.0", false, {}},
  };
  for (const Case& c : cases) {
    uint32_t got[4] = {};
    ASSERT_EQ(ParseUpdateVersion(c.text, got), c.ok) << qvtest::Narrow(c.text);
    if (!c.ok) continue;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], c.parts[i]) << qvtest::Narrow(c.text) << " part " << i;
  }
}

TEST(UpdateInstaller, NameKeepsOnlyDigitsAndDots) {
  EXPECT_EQ(UpdateInstallerName(L"1.2.3.4-beta"), L"Quorvane-Setup-1.2.3.4.exe");
  EXPECT_EQ(UpdateInstallerName(L"1.0.2612.11"), L"Quorvane-Setup-1.0.2612.11.exe");
  // Nothing of a path survives.
  EXPECT_EQ(UpdateInstallerName(L"..\\..\\x/1.2.3.4"), L"Quorvane-Setup-....1.2.3.4.exe");
}

TEST(UpdateManifestRead, CasesOfTheManifest) {
  struct Case {
    std::string bytes;
    bool ok;
    std::wstring error;
    std::wstring version = {}, url = {}, sha = {}, notes = {};
  } cases[] = {
      {R"({"version":"1.0.2612.11","url":"https://h/q.exe","sha256":"AB","notes":"N\u00e9"})", true, L"",
       L"1.0.2612.11", L"https://h/q.exe", L"AB", L"N\u00e9"},
      {R"({"version":"1.0.2612.11","extra":[1,2],"url":5} trailing text)", true, L"", L"1.0.2612.11", L"", L"", L""},
      {R"(["1.0.2612.11"])", false, kInvalid},
      {R"("1.0.2612.11")", false, kInvalid},
      {"", false, kInvalid},
      {"null", false, kInvalid},
      {R"({"version":"1.0.2612.11")", false, kInvalid},
      {R"({"url":"https://h/q.exe"})", false, kNoVersion},
      {R"({"version":2.0})", false, kNoVersion},
      {R"({"version":"2.0"})", false, kNoVersion},
      {R"({"version":"1.2.3.123456789012"})", false, kNoVersion},
  };
  for (const Case& c : cases) {
    UpdateInfo info;
    std::wstring error = L"stale";
    ASSERT_EQ(UpdateManifest::Parse(c.bytes, info, error), c.ok) << c.bytes;
    EXPECT_EQ(error, c.error) << c.bytes;
    if (!c.ok) continue;
    EXPECT_EQ(info.version, c.version);
    EXPECT_EQ(info.url, c.url);
    EXPECT_EQ(info.sha256, c.sha);
    EXPECT_EQ(info.notes, c.notes);
  }
}

TEST(UpdateAddress, WhatMayBeFetched) {
  struct Case {
    const wchar_t* address;
    bool local;
    UpdateAddressKind kind;
  } cases[] = {
      {L"https://x/m.json", false, UpdateAddressKind::kHttps},
      {L"hTtPs://x", false, UpdateAddressKind::kHttps},
      {L"HTTP://x", false, UpdateAddressKind::kRefused},
      {L"http://x", true, UpdateAddressKind::kRefused},
      {L"C:\\m.json", true, UpdateAddressKind::kLocalFile},
      {L"c:/m.json", true, UpdateAddressKind::kLocalFile},
      {L"C:\\m.json", false, UpdateAddressKind::kRefused},
      {L"\\\\srv\\x", true, UpdateAddressKind::kRefused},
      {L"\\\\?\\C:\\m.json", true, UpdateAddressKind::kRefused},
      {L"//srv/x", true, UpdateAddressKind::kRefused},
      {L"m.json", true, UpdateAddressKind::kRefused},
      {L"file:///C:/m.json", true, UpdateAddressKind::kRefused},
      {L"ftp://x", true, UpdateAddressKind::kRefused},
      {L"", true, UpdateAddressKind::kRefused},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyUpdateAddress(c.address, c.local), c.kind) << qvtest::Narrow(c.address) << " " << c.local;
}

TEST(UpdateAddress, ManifestAddressFromTheEnvironment) {
  const std::wstring builtIn = BuiltInUpdateAddress();
  EXPECT_EQ(builtIn.rfind(L"https://", 0), 0u);
  EXPECT_GT(builtIn.size(), std::wstring(L"https:///update/latest.json").size());
  EXPECT_EQ(builtIn.substr(builtIn.size() - 19), L"/update/latest.json");
  {
    ScopedEnv env(L"QUORVANE_UPDATE_URL", L"https://127.0.0.1:9/m.json");
    EXPECT_EQ(UpdateManifestAddress(), L"https://127.0.0.1:9/m.json");
    EXPECT_FALSE(UpdateLocalMode(UpdateManifestAddress()));
  }
  {
    ScopedEnv env(L"QUORVANE_UPDATE_URL", L"");
    EXPECT_EQ(UpdateManifestAddress(), builtIn);
  }
  {
    ScopedEnv env(L"QUORVANE_UPDATE_URL", L"https://h/" + std::wstring(1020, L'a'));
    EXPECT_EQ(UpdateManifestAddress(), builtIn) << "a value that does not fit reads as unset";
  }
  {
    ScopedEnv env(L"QUORVANE_UPDATE_URL", L"C:\\m.json");
    EXPECT_TRUE(UpdateLocalMode(UpdateManifestAddress()));
  }
}

// A downloader and launcher that record what they were asked, in a work root
// of the test's own.
class UpdateSeamed : public ::testing::Test {
 protected:
  struct Fetched {
    std::wstring source, target;
    uint64_t limit;
    bool cut, local;
  };

  void SetUp() override {
    dir = qvtest::NewTempDir(L"update");
    root = dir + L"\\";
    seams.tempRoot = root;
    seams.manifestAddress = L"https://updates.test/latest.json";
    seams.download = [this](const std::wstring& source, const std::wstring& target, uint64_t limit, bool cut,
                            bool local, std::wstring& error) {
      fetched.push_back({source, target, limit, cut, local});
      auto it = served.find(source);
      if (it == served.end()) {
        error = L"No se pudo descargar " + source;
        return false;
      }
      qvtest::WriteFileBytes(target, it->second);
      return true;
    };
    seams.launch = [this](const std::wstring& path, const std::wstring& parameters) {
      launched.push_back(path + L"|" + parameters);
      if (onLaunch) onLaunch(path);
      return launchResult;
    };
  }
  void TearDown() override { qvtest::RemoveTree(dir); }

  void Serve(const std::wstring& address, const std::string& bytes) { served[address] = bytes; }

  std::wstring dir, root;
  UpdateSeams seams;
  std::map<std::wstring, std::string> served;
  std::vector<Fetched> fetched;
  std::vector<std::wstring> launched;
  std::function<void(const std::wstring&)> onLaunch;
  bool launchResult = true;
};

TEST_F(UpdateSeamed, RefusedManifestAddressesNeverReachTheDownloader) {
  for (const wchar_t* address : {L"HTTP://x", L"http://127.0.0.1/m.json", L"\\\\srv\\x", L"relative.json"}) {
    seams.manifestAddress = address;
    UpdateInfo info{L"stale", L"", L"", L""};
    bool newer = true;
    std::wstring error;
    EXPECT_FALSE(CheckForUpdateWith(seams, info, newer, error)) << qvtest::Narrow(address);
    EXPECT_EQ(error, kHttpsOnly);
    EXPECT_FALSE(newer);
    EXPECT_EQ(info.version, L"");
  }
  EXPECT_TRUE(fetched.empty());
  EXPECT_TRUE(updtest::WorkFolders(root).empty());
}

TEST_F(UpdateSeamed, AnyCaseOfHttpsIsDownloadedAndItsFailureReported) {
  seams.manifestAddress = L"hTtPs://x";
  UpdateInfo info;
  bool newer = true;
  std::wstring error;
  EXPECT_FALSE(CheckForUpdateWith(seams, info, newer, error));
  EXPECT_EQ(error, L"No se pudo descargar hTtPs://x");
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0].source, L"hTtPs://x");
  EXPECT_FALSE(fetched[0].local);
  EXPECT_TRUE(updtest::WorkFolders(root).empty());
}

TEST_F(UpdateSeamed, CheckReadsTheManifestInAFolderOfItsOwnAndLeavesNothing) {
  const std::wstring address = seams.manifestAddress;
  struct Case {
    std::string manifest;
    bool ok, newer;
    std::wstring error;
  } cases[] = {
      {Manifest("1.0.2612.11", "https://h/q.exe", kGoodSha), true, true, L""},
      {Manifest("1.0.2612.10", "https://h/q.exe", kGoodSha), true, false, L""},
      {"[1,2]", false, false, kInvalid},
      {R"({"url":"https://h/q.exe"})", false, false, kNoVersion},
      // Larger than the cut and ending after it: cut, so not an object.
      {"{\"version\":\"1.0.2612.11\",\"notes\":\"" + std::string(2 * 1024 * 1024, 'x') + "\"}", false, false,
       kInvalid},
      // Ending before the cut: what follows is never read.
      {Manifest("1.0.2612.11", "", "") + std::string(2 * 1024 * 1024, ' ') + "{", true, true, L""},
  };
  for (const Case& c : cases) {
    fetched.clear();
    Serve(address, c.manifest);
    UpdateInfo info;
    bool newer = !c.newer;
    std::wstring error = L"stale";
    EXPECT_EQ(CheckForUpdateWith(seams, info, newer, error), c.ok) << c.manifest.substr(0, 60);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(newer, c.newer);
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].limit, UpdateManifest::kReadLimit);
    EXPECT_TRUE(fetched[0].cut);
    // The target lay in a new folder of the work root, gone now.
    const std::wstring target = fetched[0].target;
    EXPECT_EQ(target.rfind(root + kUpdateFolderPrefix, 0), 0u) << qvtest::Narrow(target);
    EXPECT_FALSE(qvtest::FileExists(target));
    EXPECT_TRUE(updtest::WorkFolders(root).empty());
  }
}

TEST_F(UpdateSeamed, EachCheckHasAFolderOfItsOwn) {
  Serve(seams.manifestAddress, Manifest("1.0.2612.11", "", ""));
  UpdateInfo info;
  bool newer = false;
  std::wstring error;
  ASSERT_TRUE(CheckForUpdateWith(seams, info, newer, error));
  ASSERT_TRUE(CheckForUpdateWith(seams, info, newer, error));
  ASSERT_EQ(fetched.size(), 2u);
  EXPECT_NE(fetched[0].target, fetched[1].target);
}

TEST_F(UpdateSeamed, AnIncompleteManifestFailsBeforeAnyDownload) {
  struct Case {
    std::wstring url, sha;
  } cases[] = {
      {L"https://h/q.exe", std::wstring(63, L'a')},
      {L"https://h/q.exe", std::wstring(65, L'a')},
      {L"https://h/q.exe", L""},
      {L"", std::wstring(64, L'a')},
  };
  for (const Case& c : cases) {
    std::wstring error;
    EXPECT_FALSE(InstallUpdateFromWith(seams, UpdateInfo{L"1.0.2612.11", c.url, c.sha, L""}, error));
    EXPECT_EQ(error, kIncomplete);
  }
  EXPECT_TRUE(fetched.empty());
  EXPECT_TRUE(launched.empty());
}

TEST_F(UpdateSeamed, RefusedInstallerAddressesNeverReachTheDownloader) {
  for (const wchar_t* url : {L"HTTP://h/q.exe", L"\\\\srv\\share\\q.exe", L"C:\\q.exe"}) {
    std::wstring error;
    EXPECT_FALSE(InstallUpdateFromWith(seams, UpdateInfo{L"1.0.2612.11", url, std::wstring(64, L'a'), L""}, error))
        << qvtest::Narrow(url);
    EXPECT_EQ(error, kHttpsOnly);
  }
  EXPECT_TRUE(fetched.empty());
}

TEST_F(UpdateSeamed, TheHashDecidesWhetherTheInstallerStarts) {
  const std::string installer = "MZ pretend installer";
  const std::string sha = updtest::Sha256Hex(installer);
  std::string upper = sha;
  for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  std::string wrong = sha;
  wrong[10] = wrong[10] == '0' ? '1' : '0';
  Serve(L"https://h/q.exe", installer);
  struct Case {
    std::string sha;
    bool launch;  // what the launcher answers
    bool ok;
    std::wstring error;
  } cases[] = {
      {sha, true, true, L""},
      {upper, true, true, L""},
      {wrong, true, false, kDamaged},
      {sha, false, false, L"No se pudo iniciar el instalador"},
  };
  for (const Case& c : cases) {
    fetched.clear();
    launched.clear();
    launchResult = c.launch;
    std::wstring error = L"stale";
    EXPECT_EQ(InstallUpdateFromWith(seams, UpdateInfo{L"1.2.3.4-beta", L"https://h/q.exe", Wide(c.sha), L""}, error),
              c.ok)
        << c.sha;
    EXPECT_EQ(error, c.error) << c.sha;
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].limit, kUpdateInstallerLimit);
    EXPECT_FALSE(fetched[0].cut);
    const std::wstring target = fetched[0].target;
    EXPECT_EQ(target.substr(target.size() - 27), L"\\Quorvane-Setup-1.2.3.4.exe");
    EXPECT_EQ(target.rfind(root + kUpdateFolderPrefix, 0), 0u);
    const bool matched = c.sha != wrong;
    EXPECT_EQ(launched, matched ? std::vector<std::wstring>{target + L"|" + kUpdateInstallerParameters}
                                : std::vector<std::wstring>{});
    // A started installer keeps its file; every failure leaves nothing.
    EXPECT_EQ(qvtest::FileExists(target), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(updtest::WorkFolders(root).empty());
    }
    for (const std::wstring& folder : updtest::WorkFolders(root)) qvtest::RemoveTree(root + folder);
  }
}

TEST_F(UpdateSeamed, TheInstallerCannotBeChangedWhileItIsStarted) {
  const std::string installer = "MZ held installer";
  Serve(L"https://h/q.exe", installer);
  struct Seen {
    bool write = true, remove = true, rename = true, read = false;
  } seen;
  onLaunch = [&](const std::wstring& path) {
    HANDLE w = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    seen.write = w != INVALID_HANDLE_VALUE;
    if (seen.write) CloseHandle(w);
    seen.remove = DeleteFileW(path.c_str()) != FALSE;
    seen.rename = MoveFileW(path.c_str(), (path + L".moved").c_str()) != FALSE;
    HANDLE r = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    seen.read = r != INVALID_HANDLE_VALUE;
    if (seen.read) CloseHandle(r);
  };
  std::wstring error;
  ASSERT_TRUE(InstallUpdateFromWith(
      seams, UpdateInfo{L"1.0.2612.11", L"https://h/q.exe", Wide(updtest::Sha256Hex(installer)), L""}, error));
  EXPECT_FALSE(seen.write);
  EXPECT_FALSE(seen.remove);
  EXPECT_FALSE(seen.rename);
  EXPECT_TRUE(seen.read);
  // Released once the start returned.
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_TRUE(DeleteFileW(fetched[0].target.c_str()));
}

TEST_F(UpdateSeamed, AFailedDownloadLeavesNoFolder) {
  std::wstring error;
  EXPECT_FALSE(InstallUpdateFromWith(seams, UpdateInfo{L"1.0.2612.11", L"https://h/none.exe", std::wstring(64, L'a'),
                                                       L""},
                                     error));
  EXPECT_EQ(error, L"No se pudo descargar https://h/none.exe");
  EXPECT_TRUE(launched.empty());
  EXPECT_TRUE(updtest::WorkFolders(root).empty());
}

// The real copy, hash and start: the manifest and the installer stand-in
// (qvtools.exe, which under the installer's name writes its arguments to
// QV_SETUP_MARKER) are local files.
class UpdateLocal : public ::testing::Test {
 protected:
  void SetUp() override {
    updtest::StartLog();
    dir = qvtest::NewTempDir(L"update-local");
    stub = qvtest::CopyFromBin(L"qvtools.exe", dir);
    sha = updtest::Sha256Hex(qvtest::ReadFileBytes(stub));
    ASSERT_EQ(sha.size(), 64u);
    manifest = dir + L"\\latest.json";
    marker = dir + L"\\marker.txt";
    before = updtest::WorkFolders(updtest::SystemTemp());
    urlEnv = std::make_unique<ScopedEnv>(L"QUORVANE_UPDATE_URL", manifest);
    markerEnv = std::make_unique<ScopedEnv>(L"QV_SETUP_MARKER", marker);
  }
  void TearDown() override {
    urlEnv.reset();
    markerEnv.reset();
    // A started installer's folder belongs to it; the stand-in ends at once.
    for (const std::wstring& folder : NewFolders()) {
      const std::wstring path = updtest::SystemTemp() + folder;
      qvtest::WaitFor([&] {
        qvtest::RemoveTree(path);
        return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
      }, 10000);
    }
    qvtest::RemoveTree(dir);
  }
  std::vector<std::wstring> NewFolders() const {
    std::vector<std::wstring> out;
    for (const std::wstring& f : updtest::WorkFolders(updtest::SystemTemp()))
      if (std::find(before.begin(), before.end(), f) == before.end()) out.push_back(f);
    return out;
  }
  void WriteManifest(const std::string& sha256) {
    qvtest::WriteFileBytes(manifest, Manifest("1.0.2612.11", updtest::JsonPath(stub), sha256));
  }

  std::wstring dir, stub, manifest, marker;
  std::string sha;
  std::vector<std::wstring> before;
  std::unique_ptr<ScopedEnv> urlEnv, markerEnv;
};

TEST_F(UpdateLocal, ANewerLocalManifestInstallsTheStandIn) {
  std::string upper = sha;
  for (char& ch : upper) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  for (const std::string& given : {sha, upper}) {
    DeleteFileW(marker.c_str());
    WriteManifest(given);
    const size_t logged = updtest::LogText().size();
    UpdateInfo info;
    bool newer = false;
    std::wstring error;
    ASSERT_TRUE(CheckForUpdate(info, newer, error)) << qvtest::Narrow(error);
    EXPECT_TRUE(newer);
    EXPECT_EQ(info.version, L"1.0.2612.11");
    EXPECT_EQ(info.url, stub);
    EXPECT_EQ(info.notes, L"Arreglos");
    EXPECT_NE(updtest::LogText().find("update: manifest 1.0.2612.11 (this is 1.0.2612.010) newer=1", logged),
              std::string::npos);
    ASSERT_TRUE(InstallUpdateFrom(info, error)) << qvtest::Narrow(error);
    EXPECT_EQ(error, L"");
    ASSERT_TRUE(qvtest::WaitFor([&] { return qvtest::FileExists(marker); }, 10000));
    EXPECT_EQ(qvtest::ReadFileBytes(marker), "/SILENT /CLOSEAPPLICATIONS /NORESTART /RELAUNCH=1");
    EXPECT_NE(updtest::LogText().find("update: running " + qvtest::Narrow(updtest::SystemTemp()) + "quorvane-update-",
                                      logged),
              std::string::npos);
  }
}

TEST_F(UpdateLocal, AWrongHashRunsNothingAndLeavesNothing) {
  std::string wrong = sha;
  wrong[0] = wrong[0] == 'f' ? '0' : 'f';
  WriteManifest(wrong);
  UpdateInfo info;
  bool newer = false;
  std::wstring error;
  ASSERT_TRUE(CheckForUpdate(info, newer, error)) << qvtest::Narrow(error);
  EXPECT_FALSE(InstallUpdateFrom(info, error));
  EXPECT_EQ(error, kDamaged);
  EXPECT_NE(updtest::LogText().find("update: sha256 mismatch got=" + sha + " want=" + wrong), std::string::npos);
  EXPECT_TRUE(NewFolders().empty());
  EXPECT_TRUE(updtest::Names(updtest::SystemTemp(), L"Quorvane-Setup-*.exe").empty());
  EXPECT_FALSE(qvtest::FileExists(marker));
}

TEST_F(UpdateLocal, MissingLocalFilesAreNamed) {
  const std::wstring missing = dir + L"\\none.exe";
  std::wstring error;
  EXPECT_FALSE(DownloadFile(missing, dir + L"\\copy.exe", error));
  EXPECT_EQ(error, L"No se encontr\u00f3 " + missing);
  DeleteFileW(manifest.c_str());
  UpdateInfo info;
  bool newer = true;
  EXPECT_FALSE(CheckForUpdate(info, newer, error));
  EXPECT_EQ(error, L"No se encontr\u00f3 " + manifest);
  EXPECT_TRUE(NewFolders().empty());
}

TEST(UpdateLocalMode, ADrivePathIsAnAddressOnlyWhenTheManifestIsLocal) {
  const std::wstring dir = qvtest::NewTempDir(L"update-mode");
  const std::wstring source = dir + L"\\a.bin";
  qvtest::WriteFileBytes(source, "abc");
  std::wstring error;
  {
    ScopedEnv env(L"QUORVANE_UPDATE_URL", L"https://127.0.0.1:1/latest.json");
    EXPECT_FALSE(DownloadFile(source, dir + L"\\b.bin", error));
    EXPECT_EQ(error, kHttpsOnly);
    EXPECT_FALSE(qvtest::FileExists(dir + L"\\b.bin"));
  }
  {
    ScopedEnv env(L"QUORVANE_UPDATE_URL", dir + L"\\latest.json");
    EXPECT_TRUE(DownloadFile(source, dir + L"\\b.bin", error)) << qvtest::Narrow(error);
    EXPECT_EQ(qvtest::ReadFileBytes(dir + L"\\b.bin"), "abc");
    EXPECT_FALSE(DownloadFile(L"\\\\127.0.0.1\\c$\\a.bin", dir + L"\\c.bin", error));
    EXPECT_EQ(error, kHttpsOnly);
  }
  qvtest::RemoveTree(dir);
}

TEST(UpdateNetwork, AClosedPortFailsWithTheAddress) {
  const std::wstring address = L"https://127.0.0.1:1/latest.json";
  ScopedEnv env(L"QUORVANE_UPDATE_URL", address);
  UpdateInfo info;
  bool newer = true;
  std::wstring error;
  EXPECT_FALSE(CheckForUpdate(info, newer, error));
  EXPECT_EQ(error, L"No se pudo descargar " + address);
  EXPECT_FALSE(newer);
}

// The notch's update card with the real installer path.
TEST_F(UpdateLocal, TheNotchCardInstallsTheStandIn) {
  const Config saved = g_config;
  g_config = Config{};
  SetNotchIniPathForTest(dir + L"\\notch.ini");
  WriteManifest(sha);
  UpdateInfo info;
  bool newer = false;
  std::wstring error;
  ASSERT_TRUE(CheckForUpdate(info, newer, error)) << qvtest::Narrow(error);
  {
    NotchController ctl;
    ctl.graphicsHook = [] { return true; };
    std::mutex lock;
    std::vector<std::function<void()>> posted;
    ctl.actions.post = [&](std::function<void()> fn) {
      std::lock_guard<std::mutex> hold(lock);
      posted.push_back(std::move(fn));
    };
    ctl.AnnounceUpdate(info);
    ASSERT_EQ(ctl.announcedUpdate.url, stub);
    ctl.InstallUpdate();
    EXPECT_TRUE(qvtest::WaitFor([&] { return qvtest::FileExists(marker); }, 10000));
    EXPECT_EQ(qvtest::ReadFileBytes(marker), "/SILENT /CLOSEAPPLICATIONS /NORESTART /RELAUNCH=1");
    // Nothing failed: no error card was posted.
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_TRUE(posted.empty());
    ctl.DestroyAll();
  }
  SetNotchIniPathForTest(L"");
  g_config = saved;
}

}  // namespace
