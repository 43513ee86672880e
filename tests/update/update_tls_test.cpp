// The updater over HTTPS against our own TLS server (tests/e2e/online_tls.sh
// starts it and gives its ports, certificate, served folder and request log);
// skipped when run without the script. The script runs each test in a
// process of its own: the system reads the trusted roots once per process.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "support/trusted_root.h"
#include "update/update.h"
#include "update_support.h"

namespace {

using updtest::Manifest;
using updtest::ScopedEnv;
using updtest::Wide;

std::wstring EnvText(const wchar_t* name) {
  wchar_t buf[1024];
  DWORD n = GetEnvironmentVariableW(name, buf, 1024);
  return n && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

class UpdateTls : public ::testing::Test {
 protected:
  void SetUp() override {
    port = EnvText(L"QV_TLS_PORT");
    httpPort = EnvText(L"QV_TLS_HTTP_PORT");
    files = EnvText(L"QV_TLS_DIR");
    log = EnvText(L"QV_TLS_LOG");
    const std::wstring cert = EnvText(L"QV_TLS_CERT");
    if (port.empty() || httpPort.empty() || files.empty() || log.empty() || cert.empty())
      GTEST_SKIP() << "needs tests/e2e/online_tls.sh";
    root = std::make_unique<qvtest::TrustedRoot>(qvtest::ReadFileBytes(cert));
    ASSERT_TRUE(root->ok());
    dir = qvtest::NewTempDir(L"update-tls");
    seams.tempRoot = dir + L"\\";
    marker = dir + L"\\marker.txt";
    markerEnv = std::make_unique<ScopedEnv>(L"QV_SETUP_MARKER", marker);
  }
  void TearDown() override {
    markerEnv.reset();
    if (!dir.empty()) {
      // A started stand-in may still hold its file for a moment.
      qvtest::WaitFor([&] {
        qvtest::RemoveTree(dir);
        return GetFileAttributesW(dir.c_str()) == INVALID_FILE_ATTRIBUTES;
      }, 10000);
    }
  }
  std::wstring Https(const std::wstring& path) const { return L"https://localhost:" + port + path; }
  std::wstring Http(const std::wstring& path) const { return L"http://127.0.0.1:" + httpPort + path; }
  void Publish(const std::wstring& name, const std::string& bytes) {
    qvtest::WriteFileBytes(files + L"\\" + name, bytes);
  }
  std::string Requests() const { return qvtest::ReadFileBytes(log); }
  // What the work root holds (files and folders).
  std::vector<std::wstring> Left() const { return updtest::Names(seams.tempRoot, L"*"); }

  std::wstring port, httpPort, files, log, dir, marker;
  UpdateSeams seams;
  std::unique_ptr<qvtest::TrustedRoot> root;
  std::unique_ptr<ScopedEnv> markerEnv;
};

TEST_F(UpdateTls, TheManifestCheckTakesOnlyAWholeHttpsAnswer) {
  Publish(L"latest.json", Manifest("1.0.2612.11", "https://localhost/q.exe", std::string(64, 'a')));
  struct Case {
    std::wstring path;
    bool ok;
    std::wstring error;  // "-" : "No se pudo descargar " and the address
  } cases[] = {
      {L"/files/latest.json", true, L""},
      {L"/to-https/files/latest.json", true, L""},
      {L"/to-http/files/latest.json", false, L"-"},
      {L"/missing", false, L"-"},
      {L"/files/none.json", false, L"-"},
      // Cut at about 1 MiB, so no longer an object.
      {L"/large-manifest", false, L"El archivo de actualizaciones no es v\u00e1lido"},
  };
  for (const Case& c : cases) {
    seams.manifestAddress = Https(c.path);
    UpdateInfo info;
    bool newer = false;
    std::wstring error;
    EXPECT_EQ(CheckForUpdateWith(seams, info, newer, error), c.ok) << qvtest::Narrow(c.path);
    EXPECT_EQ(error, c.error == L"-" ? L"No se pudo descargar " + seams.manifestAddress : c.error)
        << qvtest::Narrow(c.path);
    EXPECT_EQ(newer, c.ok);
    if (c.ok) {
      EXPECT_EQ(info.version, L"1.0.2612.11");
    }
    EXPECT_TRUE(Left().empty()) << qvtest::Narrow(c.path);
  }
  // Every case reached the server; the downgrade never reached plain http.
  const std::string seen = Requests();
  EXPECT_NE(seen.find("https GET /large-manifest"), std::string::npos) << seen;
  EXPECT_NE(seen.find("https GET /to-http/files/latest.json"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("http GET"), std::string::npos) << seen;
}

TEST_F(UpdateTls, TheRightInstallerRunsAndOthersAreRefused) {
  const std::string stub = qvtest::ReadFileBytes(qvtest::BinDir() + L"\\qvtools.exe");
  ASSERT_FALSE(stub.empty());
  Publish(L"stub.exe", stub);
  const std::wstring sha = Wide(updtest::Sha256Hex(stub));
  struct Case {
    std::wstring url;
    bool ok;
    std::wstring error;
  } cases[] = {
      {Https(L"/lying-length"), false, L"No se pudo descargar " + Https(L"/lying-length")},
      {Https(L"/to-http/files/stub.exe"), false, L"No se pudo descargar " + Https(L"/to-http/files/stub.exe")},
      {Http(L"/files/stub.exe"), false, L"Solo se aceptan direcciones https"},
      {Https(L"/files/stub.exe"), true, L""},
  };
  for (const Case& c : cases) {
    std::wstring error;
    EXPECT_EQ(InstallUpdateFromWith(seams, UpdateInfo{L"1.0.2612.11", c.url, sha, L""}, error), c.ok)
        << qvtest::Narrow(c.url);
    EXPECT_EQ(error, c.error) << qvtest::Narrow(c.url);
    if (!c.ok) {
      EXPECT_TRUE(Left().empty()) << qvtest::Narrow(c.url);
      EXPECT_FALSE(qvtest::FileExists(marker));
    }
  }
  ASSERT_TRUE(qvtest::WaitFor([&] { return qvtest::FileExists(marker); }, 10000));
  EXPECT_EQ(qvtest::ReadFileBytes(marker), "/SILENT /CLOSEAPPLICATIONS /NORESTART /RELAUNCH=1");
  EXPECT_EQ(Requests().find("http GET"), std::string::npos) << Requests();
}

}  // namespace
