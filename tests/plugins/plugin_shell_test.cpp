// The real Quorvane.exe with the test plugin installed: the shell starts it,
// and when the shell dies however it dies, the plugin goes with it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/json.h"
#include "plugins/plugins.h"
#include "support/shell_run.h"
#include "support/test_support.h"

using namespace qvtest;

namespace {

struct PluginShellE2E : ShellRunTest {
  PluginShellE2E() : ShellRunTest(L"plugins-shell") {}
  void SetUp() override {
    ShellRunTest::SetUp();
    RemoveTree(Plugins::PluginsFolder());
    plugin = Plugins::PluginsFolder() + L"\\echo-folder";
    CreateDirectoryW(plugin.c_str(), nullptr);
    CreateDirectoryW((plugin + L"\\bin").c_str(), nullptr);
    CopyFromBin(L"qvtools.exe", plugin + L"\\bin");
    WriteFileBytes(plugin + L"\\plugin.json",
                   "{\"id\":\"test.echo\",\"name\":\"Echo\",\"run\":[\"bin/qvtools.exe\",\"plugin\",\"echo\"],"
                   "\"permissions\":[\"notifications\"]}");
  }
  void TearDown() override {
    if (pluginProcess) {
      TerminateProcess(pluginProcess, 1);
      CloseHandle(pluginProcess);
    }
    ShellRunTest::TearDown();
    RemoveTree(Plugins::PluginsFolder());
  }
  std::wstring plugin;
  HANDLE pluginProcess = nullptr;
};

TEST_F(PluginShellE2E, TheShellStartsThePluginAndItEndsWithTheShell) {
  Process shell = Start(exe, L"--no-watchdog");
  ASSERT_TRUE(WaitFor([&] { return Logged("plugin test.echo: started"); }, kStartMs)) << LogText();
  EXPECT_TRUE(Logged("plugins: 1 found"));
  EXPECT_TRUE(Logged("plugin test.echo may read the notifications"));
  ASSERT_TRUE(WaitFor([&] { return FileExists(plugin + L"\\pid.txt"); }, kStartMs));
  const DWORD pid = strtoul(ReadFileBytes(plugin + L"\\pid.txt").c_str(), nullptr, 10);
  pluginProcess = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
  ASSERT_NE(pluginProcess, nullptr);
  ASSERT_TRUE(WaitFor([&] { return ReadFileBytes(plugin + L"\\received.jsonl").find("\"type\":\"hello\"") != std::string::npos; },
                      kStartMs));
  EXPECT_EQ(WaitForSingleObject(pluginProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "running with the shell";

  // The shell dies without stopping its plugins: the job ends them.
  ASSERT_TRUE(TerminateProcess(shell.handle, 9));
  EXPECT_EQ(WaitForSingleObject(pluginProcess, Deadline(2000)), static_cast<DWORD>(WAIT_OBJECT_0));
}

}  // namespace
