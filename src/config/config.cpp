/*
 * Holds the settings and moves them between memory and an ini file. One static table, kOptions,
 * ties each key to a Config member with its range and label; loading, saving, the list from
 * BuildOptionTable and the per-display overrides all walk it. Load takes the options first, then
 * pins, icon replacements and the display sections. Overrides sit in ScreenSets by display id, one
 * set per number of monitors, and ForDisplay lays them over a copy of the global settings.
 * ScreenSetCount tells which set is in memory, so SwitchScreenSet must save before it loads
 * another.
 */
#include "config/config.h"

#include <windows.h>
#include <shlobj.h>

#include <iterator>

#include "config/display_id.h"
#include "base/ini_file.h"
#include "base/strings.h"
#include "base/util.h"

Config g_config;

namespace {

// One row of the static option table: everything but the record. Binding
// it to a Config turns the member pointer into a field pointer.
struct OptionRow {
  const wchar_t* section;
  const wchar_t* key;
  const wchar_t* label;
  int32_t type;
  // Exactly one of toggle and number is set in a row. ReadRow, StoreRow and BuildOptionTable test
  // toggle to learn whether the member is one byte or four.
  uint8_t Config::*toggle;
  int32_t Config::*number;
  // Inclusive bounds for number. Toggles leave them at 0, as their values are reduced to 0 or 1
  // without looking here.
  int32_t min, max, step;
  // Names separated by '|', whose position is the number saved in the file; null for rows that are
  // not choices.
  const wchar_t* choices;
  const wchar_t* suffix;
};

// The highest valid index equals the number of bars: "Lenta|Normal|Rápida" has two, so the range
// is 0 to 2. Deriving it from the text keeps the limit right when a name is added.
constexpr int32_t ChoiceMax(const wchar_t* choices) {
  int32_t bars = 0;
  for (const wchar_t* p = choices; *p; ++p)
    if (*p == L'|') ++bars;
  return bars;
}

constexpr OptionRow Toggle(const wchar_t* section, const wchar_t* key, const wchar_t* label,
                            uint8_t Config::*field) {
  return {section, key, label, kOptToggle, field, nullptr, 0, 0, 0, nullptr, nullptr};
}
constexpr OptionRow Slider(const wchar_t* section, const wchar_t* key, const wchar_t* label,
                            int32_t Config::*field, int32_t min, int32_t max, int32_t step,
                            const wchar_t* suffix) {
  return {section, key, label, kOptSlider, nullptr, field, min, max, step, nullptr, suffix};
}
constexpr OptionRow Choice(const wchar_t* section, const wchar_t* key, const wchar_t* label,
                            int32_t Config::*field, const wchar_t* choices) {
  return {section, key, label, kOptChoice, nullptr, field, 0, ChoiceMax(choices), 1, choices,
          nullptr};
}
// The upper bound is 0xFFFFFF, so a stored colour fits in 24 bits.
constexpr OptionRow Colour(const wchar_t* section, const wchar_t* key, const wchar_t* label,
                            int32_t Config::*field) {
  return {section, key, label, kOptColour, nullptr, field, 0, 16777215, 1, nullptr, nullptr};
}

constexpr const wchar_t* kGeneral = L"General";
constexpr const wchar_t* kDock = L"Dock";
constexpr const wchar_t* kMenuBar = L"Barra de menús";
constexpr const wchar_t* kNotch = L"Notch";
constexpr const wchar_t* kSpeeds = L"Lenta|Normal|Rápida";
// Shared by the three capture shortcuts, so a change here alters the meaning of all their saved
// indexes. A new chord belongs at the end.
constexpr const wchar_t* kChords = L"Ctrl+Alt|Ctrl+Mayús|Ctrl+Alt+Mayús|Ninguno|Ctrl+Win+Mayús";
// Index 0 is A and 25 is Z.
constexpr const wchar_t* kLetters = L"A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|X|Y|Z";

using C = Config;
// Section and key are the names in the ini file, so renaming one loses the value users have saved.
// Reordering the names of a choice would silently change what saved numbers mean; append instead.
// Defaults are not listed here: Load takes them from the Config object's own current values. The
// order of rows is the order BuildOptionTable hands out.
const OptionRow kOptions[] = {
    // General
    Toggle(kGeneral, L"StartWithWindows", L"Iniciar con Windows", &C::StartWithWindows),
    Toggle(kGeneral, L"HideTaskbar",
           L"Ocultar la barra de tareas de Windows (solo mientras haya un Dock)", &C::HideTaskbar),
    Toggle(kGeneral, L"ShowIntro", L"Animación al iniciar", &C::ShowIntro),
    Choice(kGeneral, L"IntroColor", L"Color de la luz en los bordes", &C::IntroColor,
           L"Azul Windows|Color de énfasis|Cian|Morado|Verde|Naranja|Rosa|Blanco"),
    Choice(kGeneral, L"IntroSpeed", L"Velocidad de la animación", &C::IntroSpeed, kSpeeds),
    Choice(kGeneral, L"IntroTiles", L"Colores de los cuadros", &C::IntroTiles,
           L"Colores de Windows|Un solo color"),
    Colour(kGeneral, L"IntroTileColor", L"Color de los cuadros (un solo color)",
           &C::IntroTileColor),
    Choice(kGeneral, L"MissionControlKey", L"Atajo de Mission Control", &C::MissionControlKey,
           L"Ctrl+↑|Ctrl+Alt+↑|F3|Ninguno|Win+Alt+M"),
    Choice(kGeneral, L"Theme", L"Apariencia", &C::Theme, L"Automática|Clara|Oscura"),
    Choice(kGeneral, L"Accent", L"Color de resalte", &C::Accent,
           L"Azul macOS|Acento de Windows"),
    Choice(kGeneral, L"Blur", L"Efecto de transparencia", &C::Blur,
           L"Ninguno|Acrílico|Desenfoque"),
    Toggle(kGeneral, L"AutoUpdate", L"Buscar actualizaciones automáticamente", &C::AutoUpdate),
    Toggle(kGeneral, L"Logging", L"Guardar registro de diagnóstico (Quorvane.log)", &C::Logging),
    Toggle(kGeneral, L"TrimMemory", L"Liberar memoria cuando está inactivo", &C::TrimMemory),
    // Dock
    Toggle(kDock, L"DockEnabled", L"Mostrar el Dock", &C::DockEnabled),
    Slider(kDock, L"IconSize", L"Tamaño", &C::IconSize, 24, 128, 2, L" px"),
    Toggle(kDock, L"Magnification", L"Ampliación", &C::Magnification),
    Slider(kDock, L"MagnifiedSize", L"Tamaño ampliado", &C::MagnifiedSize, 32, 192, 2, L" px"),
    Slider(kDock, L"IconSpacing", L"Separación entre iconos", &C::IconSpacing, 0, 32, 1, L" px"),
    Toggle(kDock, L"Autohide", L"Ocultar y mostrar el Dock automáticamente", &C::Autohide),
    Slider(kDock, L"AutohideDelay", L"Retardo al ocultar", &C::AutohideDelay, 0, 1500, 50,
           L" ms"),
    Slider(kDock, L"DockMargin", L"Separación del borde", &C::DockMargin, 0, 40, 1, L" px"),
    Slider(kDock, L"DockOpacity", L"Opacidad del fondo", &C::DockOpacity, 0, 200, 5, L" %"),
    Toggle(kDock, L"ReserveSpace", L"Reservar espacio (las ventanas maximizadas no lo tapan)",
           &C::ReserveSpace),
    Choice(kDock, L"MinimizeEffect", L"Minimizar ventanas usando", &C::MinimizeEffect,
           L"Efecto genio|Efecto escala|Ninguno"),
    Slider(kDock, L"GenieDuration", L"Duración de la animación", &C::GenieDuration, 150, 2000, 50,
           L" ms"),
    Toggle(kDock, L"MinimizeToAppIcon", L"Minimizar ventanas en el icono de la aplicación",
           &C::MinimizeToAppIcon),
    Toggle(kDock, L"PerMonitorApps", L"Cada Dock muestra solo las apps de su pantalla",
           &C::PerMonitorApps),
    Toggle(kDock, L"MinimizedThumbs", L"Miniatura en vivo de ventanas minimizadas",
           &C::MinimizedThumbs),
    Toggle(kDock, L"BounceOnLaunch", L"Animar apps al abrirlas (rebote)", &C::BounceOnLaunch),
    Toggle(kDock, L"BounceOnAttention", L"Rebotar cuando una app pide atención",
           &C::BounceOnAttention),
    Toggle(kDock, L"ShowIndicators", L"Mostrar indicadores de apps abiertas", &C::ShowIndicators),
    Toggle(kDock, L"ShowLabels", L"Mostrar nombre al pasar el ratón", &C::ShowLabels),
    Toggle(kDock, L"ShowPreviews", L"Mostrar miniaturas de las ventanas al pasar el ratón",
           &C::ShowPreviews),
    Toggle(kDock, L"ShowTrash", L"Mostrar Papelera de reciclaje", &C::ShowTrash),
    Toggle(kDock, L"ClickActiveMinimizes", L"Clic en la app activa la minimiza",
           &C::ClickActiveMinimizes),
    Choice(kDock, L"MiddleClick", L"Clic central", &C::MiddleClick,
           L"Nueva ventana|Cerrar ventanas|Nada"),
    // Barra de menús
    Toggle(kMenuBar, L"MenuBarEnabled", L"Mostrar la barra de menús", &C::MenuBarEnabled),
    Slider(kMenuBar, L"MenuBarHeight", L"Altura", &C::MenuBarHeight, 18, 48, 1, L" px"),
    Slider(kMenuBar, L"MenuBarTop", L"Separación del borde superior", &C::MenuBarTop, 0, 60, 1,
           L" px"),
    Slider(kMenuBar, L"MenuBarFontSize", L"Tamaño de letra", &C::MenuBarFontSize, 9, 20, 1,
           L" pt"),
    Choice(kMenuBar, L"MenuBarStyle", L"Fondo", &C::MenuBarStyle,
           L"Translúcido|Sólido|Transparente"),
    Slider(kMenuBar, L"MenuBarOpacity", L"Opacidad del fondo", &C::MenuBarOpacity, 0, 200, 5,
           L" %"),
    Toggle(kMenuBar, L"ShowAppMenus", L"Mostrar los menús de la app activa", &C::ShowAppMenus),
    Toggle(kMenuBar, L"UiaMenus", L"Leer menús modernos (UI Automation)", &C::UiaMenus),
    Choice(kMenuBar, L"LogoStyle", L"Logotipo del menú principal", &C::LogoStyle,
           L"Windows|Manzana"),
    Toggle(kMenuBar, L"StandardMenus",
           L"Menús estándar (Archivo, Edición, Visualización) en apps sin menús",
           &C::StandardMenus),
    Toggle(kMenuBar, L"MatchMaximized", L"Usar el color de la ventana maximizada",
           &C::MatchMaximized),
    Toggle(kMenuBar, L"ShowTemps", L"Mostrar temperatura de CPU y GPU", &C::ShowTemps),
    Toggle(kMenuBar, L"BoldAppName", L"Nombre de la app en negrita", &C::BoldAppName),
    Toggle(kMenuBar, L"ShowTray", L"Mostrar iconos de la bandeja del sistema", &C::ShowTray),
    Toggle(kMenuBar, L"ShowBattery", L"Mostrar batería", &C::ShowBattery),
    Toggle(kMenuBar, L"ShowNetwork", L"Mostrar red", &C::ShowNetwork),
    Toggle(kMenuBar, L"ShowVolume", L"Mostrar volumen", &C::ShowVolume),
    Toggle(kMenuBar, L"ShowSearch", L"Mostrar búsqueda", &C::ShowSearch),
    Toggle(kMenuBar, L"ShowControlCenter", L"Mostrar el Centro de control",
           &C::ShowControlCenter),
    Toggle(kMenuBar, L"ClockWeekday", L"Reloj: mostrar día de la semana", &C::ClockWeekday),
    Toggle(kMenuBar, L"ClockDate", L"Reloj: mostrar fecha", &C::ClockDate),
    Toggle(kMenuBar, L"ClockSeconds", L"Reloj: mostrar segundos", &C::ClockSeconds),
    Toggle(kMenuBar, L"Clock24h", L"Reloj de 24 horas", &C::Clock24h),
    // Notch
    Toggle(kNotch, L"NotchEnabled", L"Mostrar Notch", &C::NotchEnabled),
    Toggle(kNotch, L"DoNotDisturb", L"No molestar (sin tarjetas ni sonidos de notificaciones)",
           &C::DoNotDisturb),
    Toggle(kNotch, L"NotchSounds", L"Reproducir sonidos de las notificaciones", &C::NotchSounds),
    Choice(kNotch, L"NotchScreens", L"Mostrar las notificaciones en", &C::NotchScreens,
           L"Todas las pantallas|Solo la pantalla principal|La pantalla donde está el mouse"),
    Slider(kNotch, L"NotchWidth", L"Ancho", &C::NotchWidth, 300, 600, 10, L" px"),
    Slider(kNotch, L"NotchTopMargin", L"Separación del borde superior", &C::NotchTopMargin, 0, 60,
           1, L" px"),
    Toggle(kNotch, L"NotchIntro", L"Gota al iniciar Notch", &C::NotchIntro),
    Choice(kNotch, L"NotchIdle", L"Gota en reposo (como el notch de un celular)", &C::NotchIdle,
           L"Nunca|Poco frecuente (cada 4–10 min)|Media (cada 1–3 min)|"
           L"Frecuente (cada 20–60 s)|Siempre activa|Siempre activa Mac Notch"),
    Slider(kNotch, L"NotchDropWidth", L"Gota en reposo: ancho (18 = redonda)", &C::NotchDropWidth,
           18, 160, 2, L" px"),
    Slider(kNotch, L"NotchDropTop", L"Gota en reposo: separación del borde superior",
           &C::NotchDropTop, 0, 60, 1, L" px"),
    Choice(kNotch, L"NotchSpeed", L"Velocidad de las animaciones", &C::NotchSpeed, kSpeeds),
    Choice(kNotch, L"NotchEffects", L"Efectos del simbionte", &C::NotchEffects,
           L"Completos (tentáculos y brillo húmedo)|Reducidos (solo la gota)"),
    Choice(kNotch, L"NotchAlert", L"Notificaciones de apps especiales (★ en la tarjeta)",
           &C::NotchAlert, L"El simbionte se vuelve loco|Agitación moderada|Sin aviso especial"),
    Toggle(kNotch, L"NotchClipboard",
           L"Historial del portapapeles (solo en memoria, no guarda lo que marcan los gestores "
           L"de contraseñas)",
           &C::NotchClipboard),
    Toggle(kNotch, L"NotchScreenshots",
           L"Capturas de pantalla: avisar, guardarlas en la bóveda y poder editarlas",
           &C::NotchScreenshots),
    Toggle(kNotch, L"NotchGithub",
           L"GitHub: avisar de las notificaciones que coincidan con las palabras clave",
           &C::NotchGithub),
    Choice(kNotch, L"NotchShotKey", L"Captura de un área: combinación de teclas",
           &C::NotchShotKey, kChords),
    Choice(kNotch, L"NotchShotLetter", L"Captura de un área: letra", &C::NotchShotLetter,
           kLetters),
    Choice(kNotch, L"NotchVideoKey", L"Video de un área: combinación de teclas",
           &C::NotchVideoKey, kChords),
    Choice(kNotch, L"NotchVideoLetter", L"Video de un área: letra", &C::NotchVideoLetter,
           kLetters),
    Choice(kNotch, L"NotchScrollKey", L"Captura larga (con desplazamiento): combinación de teclas",
           &C::NotchScrollKey, kChords),
    Choice(kNotch, L"NotchScrollLetter", L"Captura larga (con desplazamiento): letra",
           &C::NotchScrollLetter, kLetters),
    Toggle(kNotch, L"NotchVault",
           L"Bóveda: arrastra archivos, texto o imágenes al notch para guardarlos",
           &C::NotchVault),
    Toggle(kNotch, L"NotchHideNative", L"Ocultar el aviso de Windows (solo se ve el de Notch)",
           &C::NotchHideNative),
    Choice(kNotch, L"NotchTint", L"Brillo del simbionte", &C::NotchTint,
           L"Violeta|Azul eléctrico|Verde veneno|Rojo|Blanco|Sin brillo"),
};
// Adding or removing a row needs this number changed as well, or the build stops.
static_assert(sizeof(kOptions) / sizeof(kOptions[0]) == 85, "85 options");

// The options a single display may override, matched by exact name with the keys in kOptions.
// LoadScreenSets reads only these from a display's section, so a name with no matching row has no
// effect.
const wchar_t* const kPerScreenKeys[] = {
    L"DockEnabled",    L"IconSize",       L"IconSpacing",     L"Magnification",
    L"MagnifiedSize",  L"Autohide",       L"AutohideDelay",   L"DockMargin",
    L"DockOpacity",    L"ReserveSpace",   L"MenuBarEnabled",  L"MenuBarHeight",
    L"MenuBarTop",     L"MenuBarFontSize", L"MenuBarStyle",   L"MenuBarOpacity",
    L"NotchEnabled",   L"NotchWidth",     L"NotchTopMargin",  L"NotchDropWidth",
    L"NotchDropTop",
};

int32_t ClampTo(int32_t v, int32_t min, int32_t max) { return v < min ? min : v > max ? max : v; }

int32_t ReadRow(const Config& c, const OptionRow& s) {
  return s.toggle ? static_cast<int32_t>(c.*s.toggle) : c.*s.number;
}

// The gate for values read from the file: a hand-edited IconSize of 500 becomes 128, and any
// nonzero toggle becomes 1.
void StoreRow(Config& c, const OptionRow& s, int32_t v) {
  if (s.toggle) c.*s.toggle = v != 0 ? 1 : 0;
  else c.*s.number = ClampTo(v, s.min, s.max);
}

bool StartsWith(const std::wstring& s, const std::wstring& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::wstring& s, const std::wstring& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring JoinPieces(const std::vector<std::wstring>& pieces) {
  std::wstring out;
  for (const std::wstring& p : pieces) {
    if (!out.empty()) out += L';';
    out += p;
  }
  return out;
}

// Compares what LowerFileName makes of the path with each trimmed piece. The pieces are not
// lower-cased here, so the list itself must already be in lower case; Load sees to that for both
// lists that use this.
bool ListHasProgram(const std::wstring& list, const std::wstring& programPath) {
  std::wstring n = LowerFileName(programPath);
  if (n.empty()) return false;
  for (const std::wstring& piece : SplitString(list, L';'))
    if (TrimWhitespace(piece) == n) return true;
  return false;
}

// Removes every copy of the program before adding it at the end, so adding it twice still leaves
// one entry. Blank pieces are dropped along the way, and a path that yields no file name leaves
// the list untouched.
void SetListProgram(std::wstring& list, const std::wstring& programPath, bool add) {
  std::wstring n = LowerFileName(programPath);
  if (n.empty()) return;
  std::vector<std::wstring> kept;
  for (const std::wstring& piece : SplitString(list, L';')) {
    std::wstring t = TrimWhitespace(piece);
    if (!t.empty() && t != n) kept.push_back(t);
  }
  if (add) kept.push_back(n);
  list = JoinPieces(kept);
}

std::wstring WindowsFolder() {
  wchar_t buf[MAX_PATH + 1] = {};
  UINT n = GetWindowsDirectoryW(buf, MAX_PATH + 1);
  // On a buffer that is too small the call returns the size it needs, not an error, so a result
  // above MAX_PATH means buf holds no usable path.
  if (n == 0 || n > MAX_PATH) return L"C:\\Windows";
  return std::wstring(buf, n);
}

// The pins for a start without a settings file. Fields run target, arguments, exe, aumid, name,
// the same order Save writes. Entries started through shell:AppsFolder carry an aumid and no exe,
// while plain programs carry the exe; both are in lower case, as Load makes them for pins read
// from the file.
std::vector<PinnedApp> FirstRunPins() {
  const std::wstring w = WindowsFolder();
  const std::wstring settingsApp =
      L"windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows.immersivecontrolpanel";
  return {
      {w + L"\\explorer.exe", L"", ToLower(w + L"\\explorer.exe"), L"", L"Explorador de archivos"},
      {L"shell:AppsFolder\\MSEdge", L"", L"", L"msedge", L"Microsoft Edge"},
      {w + L"\\System32\\notepad.exe", L"", ToLower(w + L"\\System32\\notepad.exe"), L"",
       L"Bloc de notas"},
      {L"shell:AppsFolder\\" + settingsApp, L"", L"", settingsApp, L"Configuración"},
  };
}

// Shared by Save and SaveState so that both write the same keys.
void WriteStateKeys(const std::wstring& path, const Config& c) {
  WriteIniInt(path, L"State", L"TaskbarState", c.TaskbarState);
  WriteIniInt(path, L"State", L"MinAnimate", c.MinAnimate);
}

}  // namespace

// ---- Option table ----------------------------------------------------------

int32_t OptionDesc::Get() const {
  // A description not bound to any Config reads as 0, and Set ignores it.
  if (!field) return 0;
  // The field is an untyped pointer, so type alone decides its width. Reading a toggle as int32_t
  // would take in three neighbouring bytes, and writing it would overwrite them.
  return type == kOptToggle ? static_cast<int32_t>(*static_cast<uint8_t*>(field))
                            : *static_cast<int32_t*>(field);
}

// Gives the value Set would store, without storing it.
int32_t OptionDesc::Clamp(int32_t v) const {
  return type == kOptToggle ? (v != 0 ? 1 : 0) : ClampTo(v, min, max);
}

// Const because it changes the Config pointed to and not the description itself.
void OptionDesc::Set(int32_t v) const {
  if (!field) return;
  if (type == kOptToggle) *static_cast<uint8_t*>(field) = v != 0 ? 1 : 0;
  else *static_cast<int32_t*>(field) = ClampTo(v, min, max);
}

// Each description points straight into c. The table is therefore valid only as long as that
// object lives, and setting a value through it changes c at once. Assigning a new Config to c
// keeps the pointers good, since the members stay where they are.
std::vector<OptionDesc> BuildOptionTable(Config& c) {
  std::vector<OptionDesc> table;
  table.reserve(std::size(kOptions));
  for (const OptionRow& s : kOptions) {
    OptionDesc d;
    d.section = s.section;
    d.key = s.key;
    d.label = s.label;
    d.type = s.type;
    d.field = s.toggle ? static_cast<void*>(&(c.*s.toggle)) : static_cast<void*>(&(c.*s.number));
    d.min = s.min;
    d.max = s.max;
    d.step = s.step;
    d.choices = s.choices;
    d.suffix = s.suffix;
    table.push_back(d);
  }
  return table;
}

// ---- Data folder -----------------------------------------------------------

std::wstring Config::DataDir() { return ::DataDir(); }

std::wstring Config::SettingsPath() { return DataDir() + L"\\settings.ini"; }

// ---- Loading and saving ----------------------------------------------------

void Config::Load() { Load(SettingsPath(), MonitorCount()); }

void Config::Load(const std::wstring& path, int monitorCount) {
  // Noted before anything else because it later separates a first start from a user who has
  // removed all pins.
  const bool existed = FileExists(path);

  for (const OptionRow& s : kOptions) {
    // The fallback is the value the object holds now. A new Config thus gets its built-in
    // defaults, while loading again into a used one keeps the current value for keys the file
    // lacks.
    int32_t def = ReadRow(*this, s);
    std::wstring legacy = LegacyKey(s.key);
    // The older name serves only as the fallback for the newer one. For NotchWidth, NochWidth in
    // [Noch] is read first, and NotchWidth in [Notch] replaces it when present.
    if (!legacy.empty()) def = ReadIniInt(path, L"Noch", legacy, def);
    StoreRow(*this, s, ReadIniInt(path, s.section, s.key, def));
  }

  // FontFamily and TrayHidden become empty when missing, while MenuExclude and TrayBypass keep
  // what the object already holds. The latter two are lower-cased because ListHasProgram compares
  // them as they stand.
  FontFamily = ReadIniString(path, kGeneral, L"FontFamily", L"");
  MenuExclude = ToLower(ReadIniString(path, kGeneral, L"MenuExclude", MenuExclude));
  TrayHidden = ReadIniString(path, kGeneral, L"TrayHidden", L"");
  TrayBypass = ToLower(ReadIniString(path, kGeneral, L"TrayBypass", TrayBypass));

  // Unlike the options, these fall back to -1 and not to the current value, so a missing key reads
  // as -1 even on a second load.
  TaskbarState = ReadIniInt(path, L"State", L"TaskbarState", -1);
  MinAnimate = ReadIniInt(path, L"State", L"MinAnimate", -1);

  Pinned.clear();
  // Only a missing file brings the starting pins. A file with a Count of 0 means no pins and stays
  // that way.
  if (!existed) {
    Pinned = FirstRunPins();
  } else {
    const int n = ReadIniInt(path, L"Pinned", L"Count", 0);
    static const std::wstring kFrameHost = L"\\applicationframehost.exe";
    // The cap of 200 limits the work when Count is damaged or absurdly large.
    for (int i = 0; i < n && i < 200; ++i) {
      std::vector<std::wstring> p =
          SplitString(ReadIniString(path, L"Pinned", FormatW(L"Item%d", i), L""), L'|');
      // An item needs all five parts and a target. A damaged one is skipped and the later ones are
      // still read.
      if (p.size() < 5 || p[0].empty()) continue;
      PinnedApp app{p[0], p[1], ToLower(p[2]), ToLower(p[3]), p[4]};
      std::wstring lowTarget = ToLower(app.target);
      // ApplicationFrameHost.exe only hosts the windows of Store apps, so starting it would not
      // open the pinned app. With an aumid known, the pin is pointed at the app through
      // shell:AppsFolder, and exe is cleared so that it no longer names the host.
      if (!app.aumid.empty() && lowTarget.size() > kFrameHost.size() &&
          EndsWith(lowTarget, kFrameHost)) {
        app.target = L"shell:AppsFolder\\" + app.aumid;
        app.exe.clear();
      }
      Pinned.push_back(std::move(app));
    }
  }

  // Each size is valid by itself after clamping, but the pair may not be: an IconSize of 128 with
  // a MagnifiedSize of 32 ends as 128 and 128. This must follow the option loop, when both are
  // known.
  if (MagnifiedSize < IconSize) MagnifiedSize = IconSize;

  Icons.clear();
  const int icons = ReadIniInt(path, L"Icons", L"Count", 0);
  for (int i = 0; i < icons && i < 500; ++i) {
    std::wstring item = ReadIniString(path, L"Icons", FormatW(L"Item%d", i), L"");
    size_t bar = item.find(L'|');
    // Needs text on both sides of the first bar, so "|path" and "key|" are skipped. Later bars
    // stay part of the path.
    if (bar == std::wstring::npos || bar == 0 || bar + 1 >= item.size()) continue;
    Icons.emplace_back(item.substr(0, bar), item.substr(bar + 1));
  }

  LoadScreenSets(path, monitorCount);
}

void Config::Save() const { Save(SettingsPath(), MonitorCount()); }

void Config::Save(const std::wstring& path, int monitorCount) const {
  for (const OptionRow& s : kOptions) WriteIniInt(path, s.section, s.key, ReadRow(*this, s));

  WriteIniString(path, kGeneral, L"FontFamily", FontFamily);
  WriteIniString(path, kGeneral, L"MenuExclude", MenuExclude);
  WriteIniString(path, kGeneral, L"TrayHidden", TrayHidden);
  WriteIniString(path, kGeneral, L"TrayBypass", TrayBypass);

  // The section is emptied first because items are numbered: going from five pins to three would
  // otherwise leave Item3 and Item4 behind.
  DeleteIniSection(path, L"Pinned");
  WriteIniInt(path, L"Pinned", L"Count", static_cast<int>(Pinned.size()));
  for (size_t i = 0; i < Pinned.size(); ++i) {
    const PinnedApp& a = Pinned[i];
    WriteIniString(path, L"Pinned", FormatW(L"Item%d", static_cast<int>(i)),
                   a.target + L"|" + a.args + L"|" + a.exe + L"|" + a.aumid + L"|" + a.name);
  }

  // Cleared for the same reason as the pins, so removed replacements leave no numbered items.
  DeleteIniSection(path, L"Icons");
  WriteIniInt(path, L"Icons", L"Count", static_cast<int>(Icons.size()));
  for (size_t i = 0; i < Icons.size(); ++i)
    WriteIniString(path, L"Icons", FormatW(L"Item%d", static_cast<int>(i)),
                   Icons[i].first + L"|" + Icons[i].second);

  SaveScreenSets(path, monitorCount);
  WriteStateKeys(path, *this);
}

void Config::SaveState() const { SaveState(SettingsPath()); }

void Config::SaveState(const std::wstring& path) const {
  // The first write of the file must be complete: a file holding only
  // [State] would read as "no pinned applications" at the next start.
  if (!FileExists(path)) {
    Save(path, MonitorCount());
    return;
  }
  // With the file in place only the two state keys are written, so other settings changed in
  // memory but not yet saved do not reach the disk through here.
  WriteStateKeys(path, *this);
}

// Pins and the two state values survive; everything else, including icon replacements, program
// lists and display overrides, returns to what a new Config holds. The file is not touched until a
// Save.
void Config::ResetToDefaults() {
  Config fresh;
  fresh.Pinned = std::move(Pinned);
  fresh.TaskbarState = TaskbarState;
  fresh.MinAnimate = MinAnimate;
  *this = std::move(fresh);
}

// ---- Lists -----------------------------------------------------------------

std::wstring Config::IconOverride(const std::wstring& appKey) const {
  // Keys are compared exactly, including case. An empty result means the app has no replacement
  // icon.
  for (const auto& [key, path] : Icons)
    if (key == appKey) return path;
  return {};
}

// Drops the old entry and then appends the new one, so a key appears at most once afterwards. An
// empty path just removes the replacement.
void Config::SetIconOverride(const std::wstring& appKey, const std::wstring& path) {
  std::vector<std::pair<std::wstring, std::wstring>> kept;
  // Moving entries out of Icons is fine here because the whole list is replaced right after the
  // loop.
  for (auto& entry : Icons)
    if (entry.first != appKey) kept.push_back(std::move(entry));
  Icons = std::move(kept);
  if (!appKey.empty() && !path.empty()) Icons.emplace_back(appKey, path);
}

bool Config::IsMenuExcluded(const std::wstring& programPath) const {
  return ListHasProgram(MenuExclude, programPath);
}
bool Config::IsTrayBypassed(const std::wstring& programPath) const {
  return ListHasProgram(TrayBypass, programPath);
}
void Config::SetMenuExclude(const std::wstring& programPath, bool add) {
  SetListProgram(MenuExclude, programPath, add);
}
void Config::SetTrayBypass(const std::wstring& programPath, bool add) {
  SetListProgram(TrayBypass, programPath, add);
}

// A key is hidden when it is listed word for word, or when TrayKeyProgram finds the same program
// in it and in a listed piece. Hiding one icon of a program therefore hides its other icons too.
bool Config::IsTrayHidden(const std::wstring& trayKey) const {
  if (trayKey.empty()) return false;
  std::wstring program;
  const bool hasProgram = TrayKeyProgram(trayKey, program);
  for (const std::wstring& piece : SplitString(TrayHidden, L';')) {
    if (piece == trayKey) return true;
    std::wstring other;
    if (hasProgram && TrayKeyProgram(piece, other) && other == program) return true;
  }
  return false;
}

void Config::SetTrayHidden(const std::wstring& trayKey, bool hide) {
  if (trayKey.empty()) return;
  std::wstring program;
  const bool hasProgram = TrayKeyProgram(trayKey, program);
  // A key that names a program is stored as program + "|*", which stands for all its icons and
  // relies on TrayKeyProgram reading the same program back from it. Other keys are stored whole.
  const std::wstring entry = hasProgram ? program + L"|*" : trayKey;
  std::vector<std::wstring> kept;
  for (const std::wstring& piece : SplitString(TrayHidden, L';')) {
    if (piece.empty() || piece == trayKey) continue;
    std::wstring other;
    // Every piece for this program goes, whatever follows the program in it. Showing the icon
    // again thus leaves no entry that would still hide it, and hiding it twice leaves one.
    if (hasProgram && TrayKeyProgram(piece, other) && other == program) continue;
    kept.push_back(piece);
  }
  if (hide) kept.push_back(entry);
  TrayHidden = JoinPieces(kept);
}

// "NotchWidth" gives "NochWidth"; a key without the "Notch" prefix gives an empty string, which
// callers take as having no older name.
std::wstring Config::LegacyKey(const std::wstring& key) {
  if (!StartsWith(key, L"Notch")) return {};
  return L"Noch" + key.substr(5);
}

// ---- Per-display settings --------------------------------------------------

bool Config::IsPerScreenKey(const std::wstring& key) {
  for (const wchar_t* k : kPerScreenKeys)
    if (key == k) return true;
  return false;
}

int Config::MonitorCount() {
  int n = GetSystemMetrics(SM_CMONITORS);
  // At least 1, which also keeps a real count apart from the 0 that SwitchScreenSet and
  // SaveScreenSets take to mean that no set has been loaded.
  return n > 0 ? n : 1;
}

void Config::LoadScreenSets() { LoadScreenSets(SettingsPath(), MonitorCount()); }

// Replaces the overrides in memory with those for one number of monitors, kept in sections named
// "Monitor@", the count, a space and the display id. Sets for other counts stay in the file
// unread.
void Config::LoadScreenSets(const std::wstring& path, int monitorCount) {
  ScreenSetCount = monitorCount;
  ScreenSets.clear();
  const std::vector<std::wstring> names = IniSectionNames(path);
  bool anyNew = false;
  // One section of the newer form, for whatever count, is enough to make all the plain "Monitor "
  // sections be ignored, so older values cannot come back for a count that has no set yet.
  for (const std::wstring& name : names)
    if (StartsWith(name, L"Monitor@")) anyNew = true;
  // The space after the number matters: without it the prefix for 1 would also match the sections
  // for 12.
  const std::wstring prefix = FormatW(L"Monitor@%d ", ScreenSetCount);
  for (const std::wstring& name : names) {
    std::wstring id;
    if (StartsWith(name, prefix)) id = name.substr(prefix.size());
    else if (!anyNew && StartsWith(name, L"Monitor ")) id = name.substr(8);
    else continue;
    // Sections named by a Windows device path are filed under the stable id, the form ForDisplay
    // looks up. If two sections lead to the same id, their values share one map and the later
    // section wins.
    if (StartsWith(id, L"\\\\.\\") || StartsWith(id, L"\\\\?\\")) id = StableDisplayId(id);
    std::map<std::wstring, int32_t>& values = ScreenSets[id];
    for (const OptionRow& s : kOptions) {
      if (!IsPerScreenKey(s.key)) continue;
      int v = ReadIniInt(path, name, s.key, kUnsetOverride);
      std::wstring legacy = LegacyKey(s.key);
      // The older key name counts only when the newer one is missing from this same section.
      if (v == kUnsetOverride && !legacy.empty())
        v = ReadIniInt(path, name, legacy, kUnsetOverride);
      // Only keys really present are kept, so the others go on following the global setting.
      // Values are stored as read; ForDisplay clamps them when it applies them.
      if (v != kUnsetOverride) values[s.key] = v;
    }
  }
}

void Config::SaveScreenSets() const { SaveScreenSets(SettingsPath(), MonitorCount()); }

void Config::SaveScreenSets(const std::wstring& path, int monitorCount) const {
  // The count the set was loaded for takes precedence over the current one. With a set loaded for
  // two monitors and a third just plugged in, the values still go to "Monitor@2 " and not to
  // "Monitor@3 ".
  const int count = ScreenSetCount != 0 ? ScreenSetCount : monitorCount;
  const std::wstring prefix = FormatW(L"Monitor@%d ", count);
  // Clears this count's sections and all those of the older form, so overrides removed in memory
  // vanish from the file. Sets for other counts are left alone.
  for (const std::wstring& name : IniSectionNames(path))
    if (StartsWith(name, L"Monitor ") || StartsWith(name, prefix)) DeleteIniSection(path, name);
  // A display with an empty map writes nothing, so its section does not return after the deletion
  // above.
  for (const auto& [id, values] : ScreenSets)
    for (const auto& [key, value] : values) WriteIniInt(path, prefix + id, key, value);
}

bool Config::SwitchScreenSet() { return SwitchScreenSet(SettingsPath(), MonitorCount()); }

// Call it when the number of monitors may have changed; true means ScreenSets now holds another
// set and anything derived from ForDisplay is out of date.
bool Config::SwitchScreenSet(const std::wstring& path, int monitorCount) {
  // No set has been loaded yet, so there is nothing to save or swap and only the count is
  // recorded.
  if (ScreenSetCount == 0) {
    ScreenSetCount = monitorCount;
    return false;
  }
  if (monitorCount == ScreenSetCount) return false;
  // Saving has to come first, since loading clears ScreenSets and overwrites ScreenSetCount. The
  // old set is still written under its old count, as SaveScreenSets prefers ScreenSetCount to the
  // argument.
  SaveScreenSets(path, monitorCount);
  LoadScreenSets(path, monitorCount);
  return true;
}

Config Config::ForDisplay(const Config& global, const std::wstring& displayName) {
  Config copy = global;
  auto it = global.ScreenSets.find(StableDisplayId(displayName));
  if (it == global.ScreenSets.end()) return copy;
  // The table is bound to the copy, so Set changes only that and global stays as it was. Set also
  // clamps, which the values need because they were read from the file unchecked.
  for (const OptionDesc& d : BuildOptionTable(copy)) {
    auto v = it->second.find(d.key);
    if (v != it->second.end()) d.Set(v->second);
  }
  // Checked again because a display may override just one of the two: an IconSize of 96 over a
  // global MagnifiedSize of 64 raises the latter to 96.
  if (copy.MagnifiedSize < copy.IconSize) copy.MagnifiedSize = copy.IconSize;
  return copy;
}

std::wstring Config::StableDisplayId(const std::wstring& name) {
  return LookupStableDisplayId(name);
}

std::vector<DisplayIdEntry> Config::EnumDisplayIds() { return CurrentDisplayIds(); }
