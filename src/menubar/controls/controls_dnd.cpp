// Do-not-disturb: Windows' own toast switch, saved while the option is on.
#include <windows.h>

#include "base/log.h"
#include "base/owners.h"
#include "config/config.h"
#include "menubar/controls/controls.h"

namespace Dnd {
namespace {

class Registry : public Store {
 public:
  bool ReadDword(const wchar_t* key, const wchar_t* name, DWORD& value) override {
    DWORD v = 0, size = sizeof(v);
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &v, &size) != ERROR_SUCCESS)
      return false;
    value = v;
    return true;
  }
  void WriteDword(const wchar_t* key, const wchar_t* name, DWORD value) override { Dnd::WriteDword(key, name, value); }
  void DeleteKey(const wchar_t* key) override { RegDeleteKeyW(HKEY_CURRENT_USER, key); }
};

int g_applied = -1;  // UI thread

}  // namespace

Store& RegistryStore() {
  static Registry store;
  return store;
}

void WriteDword(const wchar_t* key, const wchar_t* name, DWORD value) {
  UniqueRegKey k;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, k.put(),
                      nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(k.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

bool ApplyTo(bool on, int& applied, Store& store) {
  if (applied == (on ? 1 : 0)) return false;
  DWORD toasts = 1;
  if (!store.ReadDword(kNotificationsKey, kToastsValue, toasts)) toasts = 1;
  if (on) {
    if (toasts != 0) {
      // Windows' own setting can only be given back if it was kept: switch
      // toasts off only once the saved copy reads back as written. Else the
      // switch is left undone, and the next Apply tries again.
      store.WriteDword(kDndKey, kPrevValue, toasts);
      DWORD saved = 0;
      if (!store.ReadDword(kDndKey, kPrevValue, saved) || saved != toasts) {
        Log(L"do not disturb: could not save the toast setting, toasts left as they are");
        return false;
      }
      store.WriteDword(kNotificationsKey, kToastsValue, 0);
    }
  } else {
    DWORD prev = 0;
    if (store.ReadDword(kDndKey, kPrevValue, prev)) {
      store.WriteDword(kNotificationsKey, kToastsValue, prev);
      store.DeleteKey(kDndKey);
    }
  }
  applied = on ? 1 : 0;
  Log(L"do not disturb: %ls", on ? L"on" : L"off");
  return true;
}

void Apply() { ApplyTo(g_config.DoNotDisturb != 0, g_applied, RegistryStore()); }

void Set(bool on) {
  g_config.DoNotDisturb = on ? 1 : 0;
  g_config.Save();
  Apply();
}

void ForgetApplied() { g_applied = -1; }

}  // namespace Dnd
