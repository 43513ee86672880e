// INotificationActivationCallback: the interface through which Windows (and
// we) activate a desktop application's toast, and the property of an
// Applications-folder item that names its activator class. MinGW ships
// neither. Declared from the public Windows SDK documentation
// (notificationactivationcallback.h; propkey.h).
#pragma once
#include <windows.h>
#include <propsys.h>
#include <unknwn.h>

#include <cstddef>

struct NOTIFICATION_USER_INPUT_DATA {
  LPCWSTR Key;
  LPCWSTR Value;
};
static_assert(sizeof(NOTIFICATION_USER_INPUT_DATA) == 2 * sizeof(void*));
static_assert(offsetof(NOTIFICATION_USER_INPUT_DATA, Value) == sizeof(void*));

// IID 53E31837-6600-4A81-9395-75CFFE746F94; one method after IUnknown.
MIDL_INTERFACE("53E31837-6600-4A81-9395-75CFFE746F94")
INotificationActivationCallback : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Activate(LPCWSTR appUserModelId, LPCWSTR invokedArgs,
                                             const NOTIFICATION_USER_INPUT_DATA* data, ULONG count) = 0;
};
__CRT_UUID_DECL(INotificationActivationCallback, 0x53E31837, 0x6600, 0x4A81, 0x93, 0x95, 0x75, 0xCF, 0xFE,
                0x74, 0x6F, 0x94)

namespace NotificationActivation {
constexpr IID kIid = {0x53E31837, 0x6600, 0x4A81, {0x93, 0x95, 0x75, 0xCF, 0xFE, 0x74, 0x6F, 0x94}};
// PKEY_AppUserModel_ToastActivatorCLSID: {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}, 26 (a CLSID).
constexpr PROPERTYKEY kToastActivatorClsid = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 26};
}  // namespace NotificationActivation
