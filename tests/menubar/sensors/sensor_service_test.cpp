#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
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
    SensorService::SetElevatedStart(nullptr);
    SensorService::SetSignatureCheck(nullptr);
    SensorService::SetElevatedWaitMs(0);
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
  // The written programs of this process still in the temporary folder.
  static int TempCopies() {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((SensorService::TempProgramPrefix() + L"*.exe").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return 0;
    int n = 0;
    do ++n;
    while (FindNextFileW(find, &fd));
    FindClose(find);
    return n;
  }
  static bool IsTempCopy(const std::wstring& path) {
    std::wstring prefix = SensorService::TempProgramPrefix();
    return path.size() > prefix.size() + 4 && path.compare(0, prefix.size(), prefix) == 0 &&
           path.compare(path.size() - 4, 4, L".exe") == 0;
  }
  // A process that runs until ended, handed to the installer as if elevated.
  static SensorService::Started Handed(const qvtest::Process& p) {
    HANDLE dup = nullptr;
    DuplicateHandle(GetCurrentProcess(), p.handle, GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS);
    SensorService::Started s;
    s.process.reset(dup);
    return s;
  }
  static std::unique_ptr<qvtest::Process> LongProcess() {
    return std::make_unique<qvtest::Process>(qvtest::Start(Tools(), L"hang-window QvSensorsElevated 120"));
  }
};

TEST_F(SensorServiceTest, WithoutTheLibraryInstallReportsAtOnceAndStartsNothing) {
  int runs = 0;
  SensorService::SetElevatedStart([&](const std::wstring&, const std::wstring&) {
    ++runs;
    return SensorService::Started{};
  });
  Result r;
  SensorService::Install(Into(r));
  ASSERT_TRUE(r.called);  // before Install returned
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, kNotFound);
  PumpUntil([&] { return runs != 0; }, 300);  // room for a wrong run
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(TempCopies(), 0);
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
  // The machine-wide folders first: only administrators can change them.
  EXPECT_EQ(SensorService::FindLibreHardwareMonitor(), pf + L"\\LibreHardwareMonitor");
  EXPECT_FALSE(SensorService::FindLibrary().perUser);
  Unplant(pf + L"\\LibreHardwareMonitor");
  EXPECT_EQ(SensorService::FindLibreHardwareMonitor(), pf86 + L"\\LibreHardwareMonitor");
  EXPECT_FALSE(SensorService::FindLibrary().perUser);
  Unplant(pf86 + L"\\LibreHardwareMonitor");
  EXPECT_EQ(SensorService::FindLibreHardwareMonitor(), wingetB);
  EXPECT_TRUE(SensorService::FindLibrary().perUser);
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
  EXPECT_EQ(SensorService::FindLibreHardwareMonitor(), local + L"\\Programs\\LibreHardwareMonitor");
  EXPECT_TRUE(SensorService::FindLibrary().perUser);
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
    // With the checksum of the bytes written, for the elevated program to check.
    std::wstring sha = SensorService::Sha256Hex(qvtest::ReadFileBytes(Tools()));
    ASSERT_EQ(sha.size(), 64u);
    EXPECT_EQ(qvtest::ReadFileBytes(record), WideToUtf8(L"--install \"" + lib + L"\" --sha256 " + sha + L"\n"));
    EXPECT_EQ(TempCopies(), 0);
  }
  std::wstring record = UseQvtools(7);
  Result r;
  SensorService::Uninstall(Into(r));
  ASSERT_TRUE(PumpUntil([&] { return r.called; }, 60000));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, L"El servicio no se pudo quitar (código 7).");
  EXPECT_EQ(qvtest::ReadFileBytes(record), "--uninstall\n");
}

TEST(SensorServiceText, Sha256) {
  EXPECT_EQ(SensorService::Sha256Hex("abc"), L"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(SensorService::Sha256Hex(""), L"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// The elevated program's outcomes through the real wait: a start that
// fails (declined, or for another reason), and processes that end with a
// code or outlast the wait.
TEST_F(SensorServiceTest, ElevationOutcomesThroughTheWait) {
  SensorService::SetProgramSource([](std::string& bytes) {
    bytes = "MZ program";
    return true;
  });
  enum class Start { Declined, Failed, NoProcess, Exits, Outlasts };
  struct Case {
    Start start;
    int exitCode;
    bool install;
    bool ok;
    std::wstring message;
  };
  const Case cases[] = {
      {Start::Declined, 0, true, false, L"Se canceló el permiso de administrador."},
      {Start::Failed, 0, true, false, L"El servicio no se pudo instalar (código 4294967295)."},
      {Start::NoProcess, 0, false, false, L"El servicio no se pudo quitar (código 4294967295)."},
      {Start::Exits, 0, true, true, L""},
      {Start::Exits, 3, true, false, L"El servicio no se pudo instalar (código 3)."},
      {Start::Exits, 1223, false, false, L"Se canceló el permiso de administrador."},
      {Start::Exits, 4, true, false, SensorService::AllUsersMessage()},
      {Start::Exits, 4, false, false, L"El servicio no se pudo quitar (código 4)."},
      {Start::Outlasts, 0, true, false, L"El servicio no se pudo instalar (código 259)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.start) * 10000 + c.exitCode);
    std::unique_ptr<qvtest::Process> elevated;
    if (c.start == Start::Exits)
      elevated = std::make_unique<qvtest::Process>(qvtest::Start(Tools(), L"exit " + std::to_wstring(c.exitCode)));
    if (c.start == Start::Outlasts) elevated = LongProcess();
    SensorService::SetElevatedWaitMs(c.start == Start::Outlasts ? 300 : 0);
    std::wstring seenPath, seenArgs;
    SensorService::SetElevatedStart([&](const std::wstring& path, const std::wstring& args) {
      seenPath = path;
      seenArgs = args;
      SensorService::Started s;
      if (elevated) return Handed(*elevated);
      s.error = c.start == Start::Declined ? ERROR_CANCELLED : c.start == Start::Failed ? ERROR_FILE_NOT_FOUND : 0;
      return s;
    });
    Result r;
    SensorService::RunAsync(c.install ? L"--install \"C:\\x\"" : L"--uninstall", c.install, Into(r));
    ASSERT_TRUE(PumpUntil([&] { return r.called; }, 30000));
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.message, c.message);
    EXPECT_TRUE(IsTempCopy(seenPath)) << WideToUtf8(seenPath);
    EXPECT_EQ(seenArgs, c.install ? L"--install \"C:\\x\" --sha256 " + SensorService::Sha256Hex("MZ program")
                                  : L"--uninstall");
    EXPECT_EQ(TempCopies(), 0);
  }
}

// The written program stays held (others may read it, not replace, rename or
// delete it) until the elevated process has ended, not only until it started.
TEST_F(SensorServiceTest, TheProgramIsHeldUntilTheElevatedProcessEnds) {
  SensorService::SetProgramSource([](std::string& bytes) {
    bytes = "MZ program";
    return true;
  });
  auto elevated = LongProcess();
  std::atomic<bool> started{false};
  std::wstring path;
  SensorService::SetElevatedStart([&](const std::wstring& p, const std::wstring&) {
    path = p;
    started = true;
    return Handed(*elevated);
  });
  Result r;
  SensorService::RunAsync(L"--install \"C:\\x\"", true, Into(r));
  ASSERT_TRUE(PumpUntil([&] { return started.load(); }, 10000));
  EXPECT_EQ(qvtest::ReadFileBytes(path), "MZ program");
  HANDLE w = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(w, INVALID_HANDLE_VALUE) << "written while the elevated process runs";
  if (w != INVALID_HANDLE_VALUE) CloseHandle(w);
  std::wstring moved = path + L".moved";
  EXPECT_FALSE(MoveFileExW(path.c_str(), moved.c_str(), 0)) << "renamed while the elevated process runs";
  MoveFileExW(moved.c_str(), path.c_str(), 0);
  EXPECT_FALSE(DeleteFileW(path.c_str())) << "deleted while the elevated process runs";
  EXPECT_FALSE(r.called);
  TerminateProcess(elevated->handle, 5);
  ASSERT_TRUE(PumpUntil([&] { return r.called; }, 10000));
  EXPECT_EQ(r.message, L"El servicio no se pudo instalar (código 5).");
  EXPECT_EQ(TempCopies(), 0);
}

// A second request while one runs waits for it, with a program file of its own.
TEST_F(SensorServiceTest, OneRunAtATime) {
  SensorService::SetProgramSource([](std::string& bytes) {
    bytes = "MZ program";
    return true;
  });
  auto first = LongProcess();
  std::vector<std::wstring> paths;
  std::atomic<int> starts{0};
  std::atomic<bool> overlapped{false};
  SensorService::SetElevatedStart([&](const std::wstring& p, const std::wstring&) {
    paths.push_back(p);
    if (++starts == 1) return Handed(*first);
    overlapped = WaitForSingleObject(first->handle, 0) != WAIT_OBJECT_0;
    SensorService::Started none;
    none.error = ERROR_CANCELLED;
    return none;
  });
  Result a, b;
  SensorService::RunAsync(L"--install \"C:\\x\"", true, Into(a));
  ASSERT_TRUE(PumpUntil([&] { return starts.load() == 1; }, 10000));
  SensorService::RunAsync(L"--uninstall", false, Into(b));
  PumpUntil([&] { return b.called || starts.load() > 1; }, 500);
  EXPECT_EQ(starts.load(), 1) << "the second started while the first ran";
  EXPECT_FALSE(b.called);
  TerminateProcess(first->handle, 0);
  ASSERT_TRUE(PumpUntil([&] { return a.called && b.called; }, 10000));
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(b.message, L"Se canceló el permiso de administrador.");  // not "this build has no service"
  EXPECT_FALSE(overlapped);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_NE(paths[0], paths[1]);
  EXPECT_EQ(TempCopies(), 0);
}

TEST_F(SensorServiceTest, WithoutAProgramNothingRunsAndAMissingCallbackIsSkipped) {
  SensorService::SetProgramSource([](std::string&) { return false; });
  std::atomic<int> runs{0};
  SensorService::SetElevatedStart([&](const std::wstring&, const std::wstring&) {
    ++runs;
    return SensorService::Started{};
  });
  Result r;
  SensorService::RunAsync(L"--uninstall", false, Into(r));
  ASSERT_TRUE(PumpUntil([&] { return r.called; }, 10000));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, L"Esta versión de Quorvane no incluye el servicio de sensores.");
  EXPECT_EQ(runs.load(), 0);

  // Without a callback the run still happens and posts nothing: a call of the
  // empty function would throw here, in the pump, before the next run's report.
  SensorService::SetProgramSource([](std::string& bytes) {
    bytes = "MZ program";
    return true;
  });
  SensorService::RunAsync(L"--uninstall", false, nullptr);
  Result next;
  SensorService::RunAsync(L"--uninstall", false, Into(next));  // runs after the first
  bool threw = false;
  ASSERT_TRUE(PumpUntil([&] {
    try {
      Pump();
    } catch (const std::exception&) {
      threw = true;
    }
    return next.called;
  }, 10000));
  EXPECT_FALSE(threw);
  EXPECT_EQ(runs.load(), 2);
  EXPECT_EQ(next.message, L"El servicio no se pudo quitar (código 4294967295).");
  EXPECT_EQ(TempCopies(), 0);
}

// A library found only in a folder of the user's runs as the system only
// when it is signed; else the user is told to install it for all users.
TEST_F(SensorServiceTest, APerUserLibraryMustBeSigned) {
  std::wstring userLib = local + L"\\Programs\\LibreHardwareMonitor";
  Plant(userLib);
  int runs = 0;
  std::wstring seenArgs;
  SensorService::SetProgramSource([](std::string& bytes) {
    bytes = "MZ program";
    return true;
  });
  SensorService::SetElevatedStart([&](const std::wstring&, const std::wstring& args) {
    ++runs;
    seenArgs = args;
    SensorService::Started s;
    s.error = ERROR_CANCELLED;
    return s;
  });
  // The system's check: the planted file carries no signature.
  Result r;
  SensorService::Install(Into(r));
  ASSERT_TRUE(r.called);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, SensorService::AllUsersMessage());
  EXPECT_NE(r.message.find(pf + L"\\LibreHardwareMonitor"), std::wstring::npos);
  EXPECT_NE(r.message.find(pf86 + L"\\LibreHardwareMonitor"), std::wstring::npos);
  PumpUntil([&] { return runs != 0; }, 300);  // room for a wrong run
  EXPECT_EQ(runs, 0);

  std::vector<std::wstring> checked;
  SensorService::SetSignatureCheck([&](const std::wstring& file) {
    checked.push_back(file);
    return true;
  });
  Result signedRun;
  SensorService::Install(Into(signedRun));
  ASSERT_TRUE(PumpUntil([&] { return signedRun.called; }, 10000));
  EXPECT_EQ(checked, (std::vector<std::wstring>{userLib + L"\\LibreHardwareMonitorLib.dll"}));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(seenArgs.rfind(L"--install \"" + userLib + L"\" --sha256 ", 0), 0u) << WideToUtf8(seenArgs);

  // A machine-wide library needs no signature.
  checked.clear();
  Plant(pf + L"\\LibreHardwareMonitor");
  Result machine;
  SensorService::Install(Into(machine));
  ASSERT_TRUE(PumpUntil([&] { return machine.called; }, 10000));
  EXPECT_TRUE(checked.empty());
  EXPECT_EQ(runs, 2);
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
