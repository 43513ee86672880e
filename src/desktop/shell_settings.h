// Asking the shell to open its settings window, from any Quorvane process.
#pragma once

// Posts the request to the shell's "Quorvane.Main" window; with no shell
// running, starts the program (which becomes the watchdog and its shell).
void OpenShellSettings();
