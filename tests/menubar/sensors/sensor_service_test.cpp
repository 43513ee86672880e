#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/util.h"
#include "menubar/sensors/sensor_service.h"
#include "menubar/sensors/temps.h"
#include "support/test_support.h"
#include "temps_fixture.h"

namespace {

const std::wstring kNotFound =
    L"No se encontró LibreHardwareMonitor. Instálalo con:\n"
    L"winget install LibreHardwareMonitor.LibreHardwareMonitor\n"
    L"y ábrelo una vez como administrador para que instale su driver.";

struct Result {
  bool called = false;
  bool ok = false;
  std::wstring message;
  DWORD thread = 0;
};

// The folders the search looks in, planted under a scratch folder, and the
// variables pointing there (restored afterwards).
struct SensorServiceTest : temps_test::TempsWine {
  std::vector<std::pair<std::wstring, std::wstring>> saved;
  std::wstring local, pf, pf86;

  void SetUp() override {
    TempsWine::SetUp();
    for (const wchar_t* v : {L"LOCALAPPDATA", L"ProgramFiles", L"ProgramFiles(x86)", L"QVTOOLS_RECORD",
                             L"QVTOOLS_EXIT"}) {
      wchar_t buf[4096];
      DWORD n = GetEnvironmentVariableW(v, buf, 4096);
      saved.push_back({v, n ? std::wstring(buf, n) : std::wstring()});
    }
    local = dir + L"\\local";
    pf = dir + L"\\pf";
    pf86 = dir + L"\\pf86";
    for (const auto& d : {local, pf, pf86}) CreateDirectoryW(d.c_str(), nullptr);
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str());
    SetEnvironmentVariableW(L"ProgramFiles", pf.c_str());
    SetEnvironmentVariableW(L"ProgramFiles(x86)", pf86.c_str());
  }
  void TearDown() override {
    SensorService::SetProgramSource(nullptr);
    SensorService::SetElevatedRun(nullptr);
    for (const auto& [name, value] : saved)
      SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    TempsWine::TearDown();
  }
  // Makes folder (and its parents) and puts the library in it.
  static void Plant(const std::wstring& folder) {
    SHCreateDirectory(folder);
    qvtest::WriteFileBytes(folder + L"\\LibreHardwareMonitorLib.dll", "lib");
  }
  static void SHCreateDirectory(const std::wstring& folder) {
    for (size_t i = 3; i <= folder.size(); ++i)
      if (i == folder.size() || folder[i] == L'\\') CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
  }
  static void Unplant(const std::wstring& folder) {
    DeleteFileW((folder + L"\\LibreHardwareMonitorLib.dll").c_str());
  }
  SensorService::Callback Into(Result& r) {
    return [&r](bool ok, const std::wstring& message) {
      r.called = true;
      r.ok = ok;
      r.message = message;
      r.thread = GetCurrentThreadId();
    };
  }
  // The written program is qvtools, which records its arguments.
  std::wstring UseQvtools(int exitCode) {
    std::wstring record = dir + L"\\record.txt";
    DeleteFileW(record.c_str());
    SetEnvironmentVariableW(L"QVTOOLS_RECORD", record.c_str());
    SetEnvironmentVariableW(L"QVTOOLS_EXIT", std::to_wstring(exitCode).c_str());
    SensorService::SetProgramSource([](std::string& bytes) {
      bytes = qvtest::ReadFileBytes(Tools());
      return !bytes.empty();
    });
    return record;
  }
  static std::wstring TempCopy() {
    wchar_t tmp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, tmp);
    return std::wstring(tmp) + FormatW(L"QuorvaneSensors-%lu.exe", GetCurrentProcessId());
  }
};

TEST_F(SensorServiceTest, WithoutTheLibraryInstallReportsAtOnceAndStartsNothing) {
  int runs = 0;
  SensorService::SetElevatedRun([&](const std::wstring&, const std::wstring&, UniqueHandle&) -> DWORD {
    ++runs;
    return 0;
  });
  Result r;
  SensorService::Install(Into(r));
  ASSERT_TRUE(r.called);  // before Install returned
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, kNotFound);
  PumpUntil([&] { return runs != 0; }, 300);  // room for a wrong run
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(qvtest::FileExists(TempCopy()));
}

TEST_F(SensorServiceTest, FoldersAreSearchedInOrder) {
  std::wstring packages = local + L"\\Microsoft\\WinGet\\Packages";
  std::wstring wingetA = packages + L"\\LibreHardwareMonitor.LibreHardwareMonitor_Microsoft.Winget.Source_a";
  std::wstring wingetB = packages + L"\\LibreHardwareMonitor.LibreHardwareMonitor_Microsoft.Winget.Source_b";
  std::wstring other = packages + L"\\Other.Program_x";
  SHCreateDirectory(wingetA);  // a match without the library
  Plant(wingetB);
  Plant(other);
  Plant(pf + L"\\LibreHardwareMonitor");
  Plant(pf86 + L"\\LibreHardwareMonitor");
  Plant(local + L"\\Programs\\LibreHardwareMonitor");
  EXPECT_EQ(SensorService::FindLibreHardwareMonitor(), wingetB);
  Plant(wingetA);  // both match: the first the listing gives
  std::wstring first;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((packages + L"\\LibreHardwareMonitor.LibreHardwareMonitor_*").c_str(), &fd);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  first = packages + L"\\" + fd.cFileName;
  FindClose(find);
  EXPECT_EQ(SensorService::FindLibreHardwareMonitor(), first);
  Unplant(wingetA);
  Unplant(wingetB);
  EXPECT_EQ(SensorService::FindLibreHardwareMonitor(), pf + L"\\LibreHardwareMonitor");
  Unplant(pf + L"\\LibreHardwareMonitor");
  EXPECT_EQ(SensorService::FindLibreHardwareMonitor(), pf86 + L"\\LibreHardwareMonitor");
  Unplant(pf86 + L"\\LibreHardwareMonitor");
  EXPECT_EQ(SensorService::FindLibreHardwareMonitor(), local + L"\\Programs\\LibreHardwareMonitor");
  Unplant(local + L"\\Programs\\LibreHardwareMonitor");
  EXPECT_EQ(SensorService::FindLibreHardwareMonitor(), L"");
}

TEST_F(SensorServiceTest, OverlongVariablesReadAsEmpty) {
  std::wstring v259(259, L'a'), v260(260, L'a');
  SetEnvironmentVariableW(L"ProgramFiles", v259.c_str());
  EXPECT_EQ(SensorService::EnvValue(L"ProgramFiles"), v259);
  SetEnvironmentVariableW(L"ProgramFiles", v260.c_str());
  EXPECT_EQ(SensorService::EnvValue(L"ProgramFiles"), L"");
  SetEnvironmentVariableW(L"ProgramFiles", nullptr);
  EXPECT_EQ(SensorService::EnvValue(L"ProgramFiles"), L"");
  // A folder named through a variable that long is not searched.
  Plant(pf + L"\\LibreHardwareMonitor");
  std::wstring padded = pf;
  while (padded.size() < 258) padded += L"\\.";
  if (padded.size() == 259) padded += L"\\";  // still the same folder, 260 characters or more
  SetEnvironmentVariableW(L"ProgramFiles", padded.c_str());
  EXPECT_EQ(SensorService::FindLibreHardwareMonitor(), L"");
  SetEnvironmentVariableW(L"ProgramFiles", pf.c_str());
  EXPECT_EQ(SensorService::FindLibreHardwareMonitor(), pf + L"\\LibreHardwareMonitor");
}

TEST_F(SensorServiceTest, InstallRunsTheWrittenProgramElevated) {
  std::wstring lib = pf + L"\\LibreHardwareMonitor";
  Plant(lib);
  for (int code : {0, 3}) {
    std::wstring record = UseQvtools(code);
    Result r;
    SensorService::Install(Into(r));
    EXPECT_FALSE(r.called);  // reported later, on this thread
    ASSERT_TRUE(PumpUntil([&] { return r.called; }, 60000)) << code;
    EXPECT_EQ(r.thread, GetCurrentThreadId());
    EXPECT_EQ(r.ok, code == 0);
    EXPECT_EQ(r.message, code == 0 ? L"" : L"El servicio no se pudo instalar (código 3).");
    EXPECT_EQ(qvtest::ReadFileBytes(record), WideToUtf8(L"--install \"" + lib + L"\"\n"));
    EXPECT_FALSE(qvtest::FileExists(TempCopy()));
  }
  std::wstring record = UseQvtools(7);
  Result r;
  SensorService::Uninstall(Into(r));
  ASSERT_TRUE(PumpUntil([&] { return r.called; }, 60000));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, L"El servicio no se pudo quitar (código 7).");
  EXPECT_EQ(qvtest::ReadFileBytes(record), "--uninstall\n");
}

TEST_F(SensorServiceTest, ElevationOutcomesThroughTheSeam) {
  SensorService::SetProgramSource([](std::string& bytes) {
    bytes = "MZ program";
    return true;
  });
  struct Case {
    DWORD code;
    bool ok;
    std::wstring message;
  };
  const Case cases[] = {
      {0, true, L""},
      {1223, false, L"Se canceló el permiso de administrador."},
      {259, false, L"El servicio no se pudo instalar (código 259)."},
      {0xFFFFFFFF, false, L"El servicio no se pudo instalar (código 4294967295)."},
  };
  for (const auto& c : cases) {
    std::wstring seenPath, seenArgs;
    bool others = true;
    SensorService::SetElevatedRun([&](const std::wstring& path, const std::wstring& args, UniqueHandle& hold) {
      seenPath = path;
      seenArgs = args;
      EXPECT_EQ(qvtest::ReadFileBytes(path), "MZ program");  // others may read it...
      HANDLE w = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
      others = w != INVALID_HANDLE_VALUE;  // ...but not write it while it is held
      if (w != INVALID_HANDLE_VALUE) CloseHandle(w);
      hold.reset();
      return c.code;
    });
    Result r;
    SensorService::RunAsync(L"--install \"C:\\x\"", true, Into(r));
    ASSERT_TRUE(PumpUntil([&] { return r.called; }, 10000)) << c.code;
    EXPECT_EQ(r.ok, c.ok) << c.code;
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(seenPath, TempCopy());
    EXPECT_EQ(seenArgs, L"--install \"C:\\x\"");
    EXPECT_FALSE(others);
    EXPECT_FALSE(qvtest::FileExists(TempCopy()));
  }

  // Without a program nothing runs.
  SensorService::SetProgramSource([](std::string&) { return false; });
  int runs = 0;
  SensorService::SetElevatedRun([&](const std::wstring&, const std::wstring&, UniqueHandle&) -> DWORD {
    ++runs;
    return 0;
  });
  Result r;
  SensorService::RunAsync(L"--uninstall", false, Into(r));
  ASSERT_TRUE(PumpUntil([&] { return r.called; }, 10000));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, L"Esta versión de Quorvane no incluye el servicio de sensores.");
  EXPECT_EQ(runs, 0);
  // A missing callback is skipped.
  SensorService::RunAsync(L"--uninstall", false, nullptr);
  PumpUntil([&] { return runs != 0; }, 300);  // nothing runs, nothing fails
  EXPECT_EQ(runs, 0);
}

TEST_F(SensorServiceTest, TheProgramCarriesTheServiceByteForByte) {
  EXPECT_FALSE(SensorService::HasEmbedded());  // the test program carries none
  HMODULE exe = LoadLibraryExW((qvtest::BinDir() + L"\\Quorvane.exe").c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(exe, nullptr);
  HRSRC res = FindResourceW(exe, L"SENSORS", RT_RCDATA);
  ASSERT_NE(res, nullptr);
  HGLOBAL loaded = LoadResource(exe, res);
  std::string embedded(static_cast<const char*>(LockResource(loaded)), SizeofResource(exe, res));
  FreeLibrary(exe);
  std::string built = qvtest::ReadFileBytes(qvtest::BinDir() + L"\\QuorvaneSensors.exe");
  ASSERT_FALSE(built.empty());
  EXPECT_TRUE(embedded == built) << embedded.size() << " vs " << built.size();
}

long Sc(const std::wstring& args) { return qvtest::Run(L"C:\\windows\\system32\\sc.exe", args, 30000); }

TEST_F(SensorServiceTest, StandInServiceRegisteredWithSc) {
  std::wstring lines = LinesFile("C|Core #1|45.0\nC|Core #2|95.0\nG|GPU|51.0\n");
  Sc(L"delete QuorvaneSensors");
  EXPECT_FALSE(SensorService::IsInstalled());
  std::wstring bin = L"\"\\\"" + Tools() + L"\\\" temps-service \\\"" + lines + L"\\\"\"";
  ASSERT_EQ(Sc(L"create QuorvaneSensors binPath= " + bin + L" start= demand DisplayName= \"Quorvane Sensors\""), 0);
  EXPECT_TRUE(SensorService::IsInstalled());
  ASSERT_EQ(Sc(L"start QuorvaneSensors"), 0);

  Sensors s;
  s.Start(1000);
  EXPECT_TRUE(PumpUntil([&] { return s.cpuValid && s.gpuValid; }, 20000));
  EXPECT_EQ(s.source, L"LibreHardwareMonitor");
  EXPECT_FLOAT_EQ(s.cpu, 95.f);

  EXPECT_EQ(Sc(L"stop QuorvaneSensors"), 0);
  EXPECT_EQ(Sc(L"delete QuorvaneSensors"), 0);
  EXPECT_TRUE(PumpUntil([&] { return !s.cpuValid && !s.gpuValid; }, 15000));
  EXPECT_TRUE(PumpUntil([] { return !SensorService::IsInstalled(); }, 10000));
  s.Stop();
}

}  // namespace
