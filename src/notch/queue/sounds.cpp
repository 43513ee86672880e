#include "notch/queue/sounds.h"

#include <mmsystem.h>

#include <algorithm>

#include "base/ini_file.h"
#include "base/strings.h"
#include "base/util.h"
#include "config/config.h"
#include "notch/queue/notch_ini.h"

namespace {

const wchar_t kSection[] = L"Sounds";
const wchar_t kCustom[] = L"CustomSounds";
const wchar_t kAlias[] = L"quorsnd";
// Characters, terminator included, read of one value and of the key list.
constexpr size_t kValueLimit = 512;
constexpr size_t kKeyListLimit = 8192;

struct Builtin {
  const wchar_t* id;
  const wchar_t* label;
};
const Builtin kBuiltins[Sounds::kBuiltinCount] = {
    {L"gota", L"Gota"},         {L"campanilla", L"Campanilla"}, {L"marimba", L"Marimba"},
    {L"burbuja", L"Burbuja"},   {L"doble", L"Doble toque"},     {L"cristal", L"Cristal"},
    {L"pulso", L"Pulso suave"}, {L"ascenso", L"Ascenso"},       {L"descenso", L"Descenso"},
    {L"teclado", L"Clic de tecla"}, {L"obturador", L"Obturador"}, {L"acorde", L"Acorde"},
    {L"radar", L"Radar"},       {L"madera", L"Madera"},
};

struct Category {
  const wchar_t* key;
  const wchar_t* def;
  const wchar_t* label;
};
const Category kCats[Sounds::kCatCount] = {
    {L"Mail", L"marimba", L"Correo nuevo (Gmail)"},
    {L"Calendar", L"doble", L"Recordatorio de calendario"},
    {L"Task", L"doble", L"Tareas"},
    {L"Timer", L"radar", L"Temporizador (y fin del descanso)"},
    {L"Pomodoro", L"campanilla", L"Pomodoro: fin de los 25 minutos"},
    {L"Shot", L"obturador", L"Captura de pantalla"},
    {L"Long", L"obturador", L"Captura larga"},
    {L"Video", L"obturador", L"Grabación de video"},
    {L"Logout", L"descenso", L"Al bloquear el equipo"},
    {L"Login", L"ascenso", L"Al desbloquear el equipo"},
};

class RealOut : public SoundOut {
 public:
  void PlayMemory(const std::wstring&, const void* data, size_t) override {
    PlaySoundW(static_cast<LPCWSTR>(data), nullptr, SND_MEMORY | SND_NODEFAULT | SND_ASYNC);
  }
  void PlayFile(const std::wstring& path) override {
    PlaySoundW(path.c_str(), nullptr, SND_FILENAME | SND_NODEFAULT | SND_ASYNC);
  }
  unsigned SendCommand(const std::wstring& command) override {
    return static_cast<unsigned>(mciSendStringW(command.c_str(), nullptr, 0, nullptr));
  }
};

RealOut g_realOut;
SoundOut* g_out = nullptr;
HMODULE g_module = nullptr;
std::function<uint64_t()> g_ticks;

SoundOut& Out() { return g_out ? *g_out : g_realOut; }

bool ValidCat(int cat) { return cat >= 0 && cat < Sounds::kCatCount; }

std::wstring ReadValue(const std::wstring& section, const std::wstring& key) {
  if (!IniKeyAllowed(key)) return std::wstring();
  std::wstring v = ReadIniString(NotchIniPath(), section, key, L"");
  if (v.size() > kValueLimit - 1) v.resize(kValueLimit - 1);
  return v;
}

// Splits "label|file" at the last '|'; false for an empty value or one
// without '|'.
bool SplitCustom(const std::wstring& value, std::wstring* label, std::wstring* file) {
  size_t bar = value.rfind(L'|');
  if (value.empty() || bar == std::wstring::npos) return false;
  if (label) *label = value.substr(0, bar);
  if (file) *file = value.substr(bar + 1);
  return true;
}

uint64_t Ticks() { return g_ticks ? g_ticks() : GetTickCount64(); }

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(LongPathForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring LowerAscii(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return s;
}

std::wstring UpperAscii(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return s;
}

}  // namespace

namespace Sounds {

const wchar_t* BuiltinId(int index) {
  return index >= 0 && index < kBuiltinCount ? kBuiltins[index].id : L"";
}

bool IsBuiltin(const std::wstring& id) {
  return std::any_of(std::begin(kBuiltins), std::end(kBuiltins),
                     [&](const Builtin& b) { return id == b.id; });
}

std::wstring CatKey(int cat) { return ValidCat(cat) ? kCats[cat].key : L""; }
std::wstring CatDefault(int cat) { return ValidCat(cat) ? kCats[cat].def : L""; }
std::wstring CatLabel(int cat) { return ValidCat(cat) ? kCats[cat].label : L""; }

std::wstring Folder() {
  // notch.ini lies in the data folder; its folder is the data folder (tests
  // move both together).
  std::wstring ini = NotchIniPath();
  size_t slash = ini.find_last_of(L"\\/");
  std::wstring dir = slash == std::wstring::npos ? std::wstring(L".") : ini.substr(0, slash);
  return dir + L"\\sounds";
}

bool SafeFileName(const std::wstring& name) {
  if (name.empty()) return false;
  if (name.find_first_of(L"\\/:\"") != std::wstring::npos) return false;
  return name.find(L"..") == std::wstring::npos;
}

std::wstring ImportExtension(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return std::wstring();
  std::wstring ext = name.substr(dot);
  if (ext.size() < 2 || ext.size() > 11) return std::wstring();
  for (size_t i = 1; i < ext.size(); ++i) {
    wchar_t c = ext[i];
    bool ok = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
    if (!ok) return std::wstring();
  }
  return LowerAscii(ext);
}

void Play(const std::wstring& id) {
  if (id.empty() || id == L"none") return;
  if (IsBuiltin(id)) {
    std::wstring name = L"SND_" + UpperAscii(id);
    HMODULE module = g_module ? g_module : GetModuleHandleW(nullptr);
    HRSRC res = FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!res) return;
    HGLOBAL loaded = LoadResource(module, res);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    DWORD size = SizeofResource(module, res);
    if (!data || !size) return;
    Out().PlayMemory(name, data, size);
    return;
  }
  std::wstring file;
  if (!FindCustom(id, nullptr, &file)) return;
  // The name comes from notch.ini, which anyone may edit: it must neither
  // leave the sounds folder nor close the quotes of the MCI command.
  if (!SafeFileName(file)) return;
  std::wstring path = Folder() + L"\\" + file;
  SoundOut& out = Out();
  out.SendCommand(std::wstring(L"close ") + kAlias);
  size_t dot = file.rfind(L'.');
  std::wstring ext = dot == std::wstring::npos ? std::wstring() : ToLower(file.substr(dot));
  if (ext == L".wav") {
    out.PlayFile(path);
    return;
  }
  if (out.SendCommand(L"open \"" + path + L"\" alias " + kAlias) == 0)
    out.SendCommand(std::wstring(L"play ") + kAlias);
}

void PlayCat(int cat, const std::wstring& key) {
  if (!g_config.NotchSounds || g_config.DoNotDisturb) return;
  std::wstring id = key.empty() ? std::wstring() : ForKey(key);
  if (id.empty()) id = ForCat(cat);
  Play(id);
}

std::wstring ForCat(int cat) {
  if (!ValidCat(cat)) return std::wstring();
  std::wstring v = ReadValue(kSection, kCats[cat].key);
  return v.empty() ? std::wstring(kCats[cat].def) : v;
}

std::wstring ForKey(const std::wstring& key) { return ReadValue(kSection, key); }

void SetForCat(int cat, const std::wstring& id) {
  if (!ValidCat(cat)) return;
  WriteIniString(NotchIniPath(), kSection, kCats[cat].key, id);
}

void SetForKey(const std::wstring& key, const std::wstring& id) {
  if (id.empty())
    DeleteIniKey(NotchIniPath(), kSection, key);
  else
    WriteIniString(NotchIniPath(), kSection, key, id);
}

std::wstring MailKey(const std::wstring& account) { return L"Mail|" + ToLower(account); }
std::wstring TaskKey(const std::wstring& account) { return L"Task|" + ToLower(account); }
std::wstring CalendarKey(const std::wstring& account, const std::wstring& calendarId) {
  return L"Cal|" + ToLower(account) + L"|" + calendarId;
}

std::vector<SoundEntry> List() {
  std::vector<SoundEntry> out;
  for (const Builtin& b : kBuiltins) out.push_back(SoundEntry{b.id, b.label, false});
  size_t used = 1;  // the list's final terminator
  for (const std::wstring& key : IniKeyNames(NotchIniPath(), kCustom)) {
    used += key.size() + 1;
    if (used > kKeyListLimit) break;
    std::wstring label;
    if (FindCustom(key, &label, nullptr)) out.push_back(SoundEntry{key, label, true});
  }
  return out;
}

std::wstring Label(const std::wstring& id) {
  if (id == L"none") return L"Silencio";
  for (const Builtin& b : kBuiltins)
    if (id == b.id) return b.label;
  std::wstring label;
  if (!id.empty() && FindCustom(id, &label, nullptr)) return label;
  return L"(no disponible)";
}

bool FindCustom(const std::wstring& id, std::wstring* label, std::wstring* fileName) {
  if (id.empty()) return false;
  return SplitCustom(ReadValue(kCustom, id), label, fileName);
}

std::wstring Import(const std::wstring& path, const std::wstring& label) {
  std::wstring ext = ImportExtension(path);
  std::wstring folder = Folder();
  // Two imports within one tick must not share an id: take the next free one.
  uint64_t tick = Ticks();
  std::wstring id;
  for (;; ++tick) {
    id = L"c" + std::to_wstring(tick);
    if (ReadValue(kCustom, id).empty() && !FileExists(folder + L"\\" + id + ext)) break;
  }
  CreateDirectoryW(LongPathForm(folder).c_str(), nullptr);
  std::wstring target = folder + L"\\" + id + ext;
  if (!CopyFileW(LongPathForm(path).c_str(), LongPathForm(target).c_str(), FALSE))
    return std::wstring();
  std::wstring clean = label;
  std::replace(clean.begin(), clean.end(), L'|', L'/');
  if (!WriteIniString(NotchIniPath(), kCustom, id, clean + L"|" + id + ext)) {
    DeleteFileW(LongPathForm(target).c_str());
    return std::wstring();
  }
  return id;
}

void SetOutForTest(SoundOut* out) { g_out = out; }
void SetResourceModuleForTest(HMODULE module) { g_module = module; }
void SetTickSourceForTest(std::function<uint64_t()> ticks) { g_ticks = std::move(ticks); }

}  // namespace Sounds
