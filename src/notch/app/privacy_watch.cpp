#include "notch/app/privacy_watch.h"

#include "base/util.h"

namespace {

const wchar_t kConsentStore[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\";

bool ReadQword(HKEY key, const wchar_t* name, ULONGLONG& out) {
  DWORD type = 0, size = sizeof(out);
  out = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&out), &size) != ERROR_SUCCESS) return false;
  return type == REG_QWORD && size == sizeof(out);
}

bool AppInUse(HKEY app) {
  ULONGLONG start = 0, stop = 0;
  if (!ReadQword(app, L"LastUsedTimeStart", start) || start == 0) return false;
  // A stop time that is missing or unreadable counts as not 0.
  if (!ReadQword(app, L"LastUsedTimeStop", stop)) return false;
  return stop == 0;
}

bool ScanInUse(HKEY key, int depth) {
  for (DWORD i = 0;; ++i) {
    wchar_t name[513];
    DWORD len = 513;
    LONG r = RegEnumKeyExW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_MORE_DATA) continue;  // a name longer than 512 characters
    if (r != ERROR_SUCCESS) return false;
    UniqueRegKey sub;
    if (RegOpenKeyExW(key, name, 0, KEY_READ, sub.put()) != ERROR_SUCCESS) continue;
    bool inUse = CompareStringOrdinal(name, -1, L"NonPackaged", -1, TRUE) == CSTR_EQUAL
                     ? depth < 8 && ScanInUse(sub.get(), depth + 1)
                     : AppInUse(sub.get());
    if (inUse) return true;
  }
}

UniqueRegKey OpenCapability(const wchar_t* capability) {
  UniqueRegKey key;
  std::wstring path = std::wstring(kConsentStore) + capability;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return {};
  return key;
}

}  // namespace

bool CapabilityInUse(const std::wstring& capability) {
  UniqueRegKey key = OpenCapability(capability.c_str());
  if (!key) return false;
  return ScanInUse(key.get(), 0);
}

void PrivacyWatch::Start() {
  if (thread_) return;
  auto shared = std::make_shared<Shared>();
  shared->stopEvent.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!shared->stopEvent) return;
  shared->retryMs = retryMs;
  shared->onChange = onChange;
  auto* param = new std::shared_ptr<Shared>(shared);
  thread_.reset(CreateThread(nullptr, 0, ThreadProc, param, 0, nullptr));
  if (!thread_) {
    delete param;
    return;
  }
  SetThreadPriority(thread_.get(), THREAD_PRIORITY_BELOW_NORMAL);
  shared_ = std::move(shared);
}

void PrivacyWatch::Stop() {
  if (!thread_) return;
  shared_->active = false;
  SetEvent(shared_->stopEvent.get());
  WaitForSingleObject(thread_.get(), 2000);
  thread_.reset();
  shared_.reset();
}

DWORD WINAPI PrivacyWatch::ThreadProc(void* param) {
  std::shared_ptr<Shared> shared = std::move(*static_cast<std::shared_ptr<Shared>*>(param));
  delete static_cast<std::shared_ptr<Shared>*>(param);
  const wchar_t* const names[2] = {L"microphone", L"webcam"};
  UniqueHandle changed[2] = {UniqueHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
                             UniqueHandle(CreateEventW(nullptr, FALSE, FALSE, nullptr))};
  HANDLE events[3] = {changed[0].get(), changed[1].get(), shared->stopEvent.get()};
  UniqueRegKey keys[2] = {OpenCapability(names[0]), OpenCapability(names[1])};
  bool first = true;
  bool lastMic = false, lastCam = false;
  // A key's request stays pending until its event fires: it is made once,
  // and again only after that key's own change.
  bool armed[2] = {false, false};
  if (events[0] && events[1]) {
    for (;;) {
      for (int i = 0; i < 2; ++i) {
        if (!keys[i] || armed[i]) continue;
        armed[i] = RegNotifyChangeKeyValue(keys[i].get(), TRUE, REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_NAME,
                                           events[i], TRUE) == ERROR_SUCCESS;
        ++shared->requests[i];
      }
      bool mic = CapabilityInUse(names[0]);
      bool cam = CapabilityInUse(names[1]);
      if (first || mic != lastMic || cam != lastCam) {
        first = false;
        lastMic = mic;
        lastCam = cam;
        PostToUi([shared, mic, cam] {
          if (shared->active && shared->onChange) shared->onChange(mic, cam);
        });
      }
      // Until a watched key changes or the watch stops. A key that does not
      // exist yet (no program has used the device in this profile) is looked
      // for again now and then; only one that appears is read before its
      // notification, a watched key reports through its own.
      DWORD r = WAIT_FAILED;
      bool appeared = false;
      for (;;) {
        r = WaitForMultipleObjects(3, events, FALSE, (keys[0] && keys[1]) ? INFINITE : shared->retryMs);
        if (r != WAIT_TIMEOUT) break;
        for (int i = 0; i < 2; ++i)
          if (!keys[i] && (keys[i] = OpenCapability(names[i]))) appeared = true;
        if (appeared) break;
      }
      if (appeared) continue;
      if (r == WAIT_OBJECT_0 + 2 || r == WAIT_FAILED) break;
      // Let a burst of registry writes settle; a stop meanwhile ends at once.
      if (WaitForSingleObject(shared->stopEvent.get(), 150) == WAIT_OBJECT_0) break;
      // The key that woke the thread, and any other whose change came
      // meanwhile, asks again; the pass below reads both.
      for (int i = 0; i < 2; ++i)
        if (r == WAIT_OBJECT_0 + static_cast<DWORD>(i) || WaitForSingleObject(events[i], 0) == WAIT_OBJECT_0)
          armed[i] = false;
    }
  }
  return 0;
}
