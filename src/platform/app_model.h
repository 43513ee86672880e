// GetApplicationUserModelId of kernel32 (Windows 8 and later), which MinGW's
// headers do not declare. Follows the public documentation of
// GetApplicationUserModelId in appmodel.h: the process handle needs
// PROCESS_QUERY_LIMITED_INFORMATION; the length is in and out, in characters,
// including the terminating null; the result is ERROR_SUCCESS (0) or a Win32
// error such as APPMODEL_ERROR_NO_APPLICATION (15703) or
// ERROR_INSUFFICIENT_BUFFER.
#pragma once
#include <windows.h>

#include <type_traits>

// The system declares no layout here; the signature is all that is shared.
using GetApplicationUserModelIdFn = LONG(WINAPI*)(HANDLE process, UINT32* length, PWSTR aumid);

// APPLICATION_USER_MODEL_ID_MAX_LENGTH in the documentation.
constexpr UINT32 kAppUserModelIdMaxLength = 130;

static_assert(std::is_same_v<UINT32, unsigned int>, "UINT32 is 32-bit");
static_assert(sizeof(LONG) == 4, "LONG result is 32-bit");
