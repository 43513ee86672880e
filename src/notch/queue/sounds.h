// The notch's sounds: the fourteen built-in WAV resources, the sounds the
// user imported into the data folder's "sounds" folder, and which sound each
// kind of event plays ([Sounds] and [CustomSounds] of notch.ini). Nothing is
// kept in memory: every query reads notch.ini.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Where sounds go out: PlaySoundW and the multimedia command strings in the
// program, a recorder in tests (Wine plays silently).
class SoundOut {
 public:
  virtual ~SoundOut() = default;
  // A WAV image in memory (a resource, named for the record), asynchronously.
  virtual void PlayMemory(const std::wstring& resource, const void* data, size_t size) = 0;
  // A WAV file, asynchronously.
  virtual void PlayFile(const std::wstring& path) = 0;
  // One MCI command string; 0 on success.
  virtual unsigned SendCommand(const std::wstring& command) = 0;
};

struct SoundEntry {
  std::wstring id;
  std::wstring label;
  bool custom = false;
};

namespace Sounds {

enum Cat : int {
  Mail = 0,
  Calendar = 1,
  Task = 2,
  Timer = 3,
  Pomodoro = 4,
  Shot = 5,
  Long = 6,
  Video = 7,
  Logout = 8,
  Login = 9,
};
constexpr int kCatCount = 10;
constexpr int kBuiltinCount = 14;

// The built-in ids in list order.
const wchar_t* BuiltinId(int index);
bool IsBuiltin(const std::wstring& id);
// The [Sounds] key and default id of a category (empty out of range).
std::wstring CatKey(int cat);
std::wstring CatDefault(int cat);

void Play(const std::wstring& id);
// Silent unless NotchSounds is on and DoNotDisturb off.
void PlayCat(int cat, const std::wstring& key);
std::wstring ForCat(int cat);
std::wstring ForKey(const std::wstring& key);
void SetForCat(int cat, const std::wstring& id);
void SetForKey(const std::wstring& key, const std::wstring& id);
std::wstring MailKey(const std::wstring& account);
std::wstring TaskKey(const std::wstring& account);
std::wstring CalendarKey(const std::wstring& account, const std::wstring& calendarId);
std::vector<SoundEntry> List();
std::wstring Label(const std::wstring& id);
std::wstring CatLabel(int cat);
bool FindCustom(const std::wstring& id, std::wstring* label, std::wstring* fileName);
// Copies the file into the sounds folder and lists it; the new id, or empty.
std::wstring Import(const std::wstring& path, const std::wstring& label);
std::wstring Folder();

// A custom file name that stays inside the sounds folder and cannot change
// the MCI command it is put in.
bool SafeFileName(const std::wstring& name);
// The extension an import keeps: '.' and 1 to 10 letters or digits of the
// file name (not of a folder), lower-cased; empty otherwise.
std::wstring ImportExtension(const std::wstring& path);

// Test seams. Null or empty: the real thing.
void SetOutForTest(SoundOut* out);
void SetResourceModuleForTest(HMODULE module);
void SetTickSourceForTest(std::function<uint64_t()> ticks);

}  // namespace Sounds
