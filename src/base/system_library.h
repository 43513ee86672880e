// A function of a system32 library that is loaded on its first use rather
// than imported: an import makes every Quorvane process map the library and
// all it pulls in, though only one role ever calls it. The library stays
// loaded for the life of the process.
#pragma once
#include <windows.h>

template <class Fn>
Fn SystemFunction(const wchar_t* dll, const char* name) {
  HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}
