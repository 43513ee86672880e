// Quorvane.exe: one executable, its role chosen by the command line.
#include <windows.h>

#include "shell/roles.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  return RunRole(commandLine ? commandLine : L"");
}
