// One application of the pinned list.
#pragma once
#include <string>

struct PinnedApp {
  std::wstring target;  // what is launched: a path or a "shell:AppsFolder\" path
  std::wstring args;    // arguments given to the target
  std::wstring exe;     // executable path, lower case; may be empty
  std::wstring aumid;   // AppUserModelID, lower case; may be empty
  std::wstring name;    // display name
};
