// The action rows of every page from plain facts, compared as (kind, label,
// caption or text, group), and what pressing them asks for; the addresses
// they open, the sound and mail popups' items, the update check's boxes and
// the account poll's steps.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <tuple>
#include <vector>

#include "settings/action_rows.h"

namespace {

using Row = std::tuple<int, std::wstring, std::wstring, int>;

// Each row as (kind, label, value, group); group counts from 0 in page order,
// -1 outside any group.
std::vector<Row> Describe(const std::vector<SettingsRow>& rows) {
  std::vector<Row> out;
  // group numbers the groups opened so far and current is the one a row falls in. They are kept
  // apart so that rows after a group's end get -1 while the numbering goes on from the last group.
  int group = -1, current = -1;
  for (const SettingsRow& r : rows) {
    // The start is handled before the row is recorded and the end after it, so a row that both
    // opens and closes a group still carries that group's number.
    if (r.groupStart) current = ++group;
    out.emplace_back(static_cast<int>(r.kind), r.label, r.value, current);
    if (r.groupEnd) current = -1;
  }
  return out;
}

// Gives the first row whose label matches exactly, so the six leading spaces of an indented row
// are part of the search text. The pointer leads into the caller's vector and holds only as long
// as that vector isn't changed.
const SettingsRow* Find(const std::vector<SettingsRow>& rows, const std::wstring& label) {
  for (const SettingsRow& r : rows)
    if (r.label == label) return &r;
  return nullptr;
}

// Labels shorter than the prefix simply don't match: compare cuts its range to the label's end and
// throws only for a start past it, and the start here is 0.
int CountPrefix(const std::vector<SettingsRow>& rows, const std::wstring& prefix) {
  int n = 0;
  for (const SettingsRow& r : rows)
    if (r.label.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

// A failed ASSERT leaves only this helper, not the test that called it: the test is marked as
// failed and goes on with its next line. A null row, as Find returns for an unknown label, is
// therefore reported here and not followed.
void Press(const SettingsRow* r) {
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->action);
  // The call goes through a copy, which stays alive even if the action were to replace the rows
  // that hold the original.
  auto fn = r->action;
  fn();
}

// Plain ints, since Describe casts each kind to int and the expected rows are compared with its
// tuples. The double toggle has no short name here and is checked field by field where it occurs.
const int B = kRowButton, I = kRowInfo, T = kRowToggle;

}  // namespace

TEST(AboutRows, EveryRowInOrderWithItsGroup) {
  AboutFacts f;
  f.version = L"1.0.2612.010";
  // Shown with one decimal: 12.345 becomes "12.3" and 8.0 keeps its zero.
  f.workingSetMb = 12.345;
  f.privateMb = 8.0;
  f.settingsPath = L"C:\\datos\\settings.ini";
  DisplayWorkArea d;
  d.label = L"Pantalla 1 · 1920×1080";
  d.monitor = RECT{0, 0, 1920, 1080};
  // The reserved strips are the differences between the two rectangles: 30 - 0 = 30 px at the top
  // and 1080 - 1000 = 80 px at the bottom.
  d.work = RECT{0, 30, 1920, 1000};
  f.displays = {d};
  f.logPath = L"C:\\p\\Quorvane.log";
  std::vector<std::wstring> pressed;
  AboutActions a;
  a.checkUpdates = [&] { pressed.push_back(L"check"); };
  a.openDataFolder = [&] { pressed.push_back(L"data"); };
  a.revealLog = [&] { pressed.push_back(L"log"); };
  a.reset = [&] { pressed.push_back(L"reset"); };
  a.restart = [&] { pressed.push_back(L"restart"); };
  a.quit = [&] { pressed.push_back(L"quit"); };
  std::vector<SettingsRow> rows;
  AppendAboutRows(rows, f, a);
  const std::vector<Row> want = {
      {I, L"Quorvane", L"Versión 1.0.2612.010", 0},
      {I, L"Memoria en uso", L"12.3 MB (privada 8.0 MB)", 0},
      {I, L"Configuración", L"C:\\datos\\settings.ini", 0},
      {I, L"Pantalla 1 · 1920×1080",
       L"área útil 0,30 \u2013 1920,1000 (arriba 30 px, abajo 80 px reservados)", 0},
      {B, L"Buscar actualizaciones ahora", L"Buscar", 1},
      {B, L"Carpeta de configuración", L"Abrir", 2},
      {B, L"Registro de diagnóstico (C:\\p\\Quorvane.log)", L"Mostrar", 2},
      {B, L"Restablecer todos los ajustes (se conservan las apps del Dock)", L"Restablecer", 2},
      {B, L"Reiniciar Quorvane (corrige problemas del Dock o de la barra)", L"Reiniciar", 2},
      {B, L"Cerrar Quorvane y restaurar la barra de tareas", L"Salir", 2},
  };
  EXPECT_EQ(Describe(rows), want);
  // Information rows are passed over because Press fails on a row without an action. As the
  // buttons are pressed in page order and each function records its own word, two functions
  // swapped between buttons would show up as a wrong order.
  for (const SettingsRow& r : rows)
    if (r.kind == kRowButton) Press(&r);
  EXPECT_EQ(pressed, (std::vector<std::wstring>{L"check", L"data", L"log", L"reset", L"restart", L"quit"}));
}

// Covers the four states with and without a version or a description. The version follows the name
// after two spaces and is left out when empty; an empty description gives way to the id, as in the
// rows of "b". Each plugin gets a group of its own, so with four of them the install rows land in
// group 5.
TEST(PluginRows, StatesCaptionsAndWhatPressingAsks) {
  using Plugins::PluginInfo;
  using Plugins::PluginState;
  auto plugin = [](PluginState s, const wchar_t* id, const wchar_t* version, const wchar_t* description) {
    PluginInfo p;
    p.state = s;
    p.id = id;
    p.name = std::wstring(L"N-") + id;
    p.version = version;
    p.description = description;
    // Set for every plugin, whatever its state, so the expected rows also prove that the text
    // appears only for the one in the Error state.
    p.error = L"se cerró 3 veces";
    return p;
  };
  const std::vector<PluginInfo> list = {
      plugin(PluginState::Stopped, L"a", L"1.2", L"reloj"),
      plugin(PluginState::Running, L"b", L"", L""),
      plugin(PluginState::Error, L"c", L"2", L"red"),
      plugin(PluginState::Disabled, L"d", L"", L"x"),
  };
  std::vector<std::pair<std::wstring, bool>> enabled;
  std::vector<std::wstring> removed, other;
  PluginActions a;
  a.setEnabled = [&](const std::wstring& id, bool on) { enabled.emplace_back(id, on); };
  a.remove = [&](const std::wstring& id, const std::wstring& name) { removed.push_back(id + L"/" + name); };
  a.install = [&](bool zip) { other.push_back(zip ? L"zip" : L"folder"); };
  a.openFolder = [&] { other.push_back(L"open"); };
  a.reload = [&] { other.push_back(L"reload"); };
  std::vector<SettingsRow> rows;
  AppendPluginRows(rows, list, a);
  // A stopped plugin reads the same as a running one, "Activado" and "en marcha"; a failed one
  // reads "Desactivado" like a disabled one, but with the reason in its caption.
  const std::vector<Row> want = {
      {I, L"Plugins", L"agregan elementos a la barra, al Dock y al Notch; no cambian nada existente", 0},
      {B, L"N-a  1.2", L"Activado", 1},
      {I, L"      reloj", L"en marcha", 1},
      {B, L"      Eliminar «N-a»", L"Eliminar", 1},
      {B, L"N-b", L"Activado", 2},
      {I, L"      b", L"en marcha", 2},
      {B, L"      Eliminar «N-b»", L"Eliminar", 2},
      {B, L"N-c  2", L"Desactivado", 3},
      {I, L"      red", L"error: se cerró 3 veces", 3},
      {B, L"      Eliminar «N-c»", L"Eliminar", 3},
      {B, L"N-d", L"Desactivado", 4},
      {I, L"      x", L"desactivado", 4},
      {B, L"      Eliminar «N-d»", L"Eliminar", 4},
      {B, L"Instalar un plugin desde una carpeta", L"Elegir carpeta…", 5},
      {B, L"Instalar un plugin desde un archivo .zip", L"Elegir .zip…", 5},
      {B, L"Carpeta de plugins", L"Abrir", 5},
      {B, L"Volver a leer la carpeta y reiniciar los plugins", L"Recargar", 5},
  };
  EXPECT_EQ(Describe(rows), want);
  for (const wchar_t* label : {L"N-a  1.2", L"N-b", L"N-c  2", L"N-d"}) Press(Find(rows, label));
  // Running and stopped plugins are switched off; an error or a disabled one on.
  EXPECT_EQ(enabled, (std::vector<std::pair<std::wstring, bool>>{{L"a", false}, {L"b", false}, {L"c", true},
                                                                 {L"d", true}}));
  // The id and the name both go to the function. The plugin pressed is the third, so a row bound
  // to the wrong plugin of the list would be noticed.
  Press(Find(rows, L"      Eliminar «N-c»"));
  EXPECT_EQ(removed, std::vector<std::wstring>{L"c/N-c"});
  for (const wchar_t* label : {L"Instalar un plugin desde una carpeta", L"Instalar un plugin desde un archivo .zip",
                               L"Carpeta de plugins", L"Volver a leer la carpeta y reiniciar los plugins"})
    Press(Find(rows, label));
  EXPECT_EQ(other, (std::vector<std::wstring>{L"folder", L"zip", L"open", L"reload"}));
}

TEST(PluginRows, NoPluginSaysHowToAddOne) {
  std::vector<SettingsRow> rows;
  // None of the functions is set. Calling an empty std::function throws std::bad_function_call, so
  // a row that wrapped one without checking it would make the loop at the end fail.
  AppendPluginRows(rows, {}, PluginActions{});
  // The hint takes the place of the plugins' groups as group 1, which moves the install rows to
  // group 2.
  const std::vector<Row> want = {
      {I, L"Plugins", L"agregan elementos a la barra, al Dock y al Notch; no cambian nada existente", 0},
      {I, L"Ningún plugin instalado", L"usa «Instalar» o copia su carpeta a la carpeta de plugins", 1},
      {B, L"Instalar un plugin desde una carpeta", L"Elegir carpeta…", 2},
      {B, L"Instalar un plugin desde un archivo .zip", L"Elegir .zip…", 2},
      {B, L"Carpeta de plugins", L"Abrir", 2},
      {B, L"Volver a leer la carpeta y reiniciar los plugins", L"Recargar", 2},
  };
  EXPECT_EQ(Describe(rows), want);
  // Rows whose functions are not set do nothing when pressed.
  for (const SettingsRow& r : rows)
    if (r.action) r.action();
}

TEST(GeneralActionRows, PreviewsAndRestart) {
  std::vector<std::wstring> pressed;
  GeneralActions a;
  a.intro = [&] { pressed.push_back(L"intro"); };
  // One function serves both farewell previews and the number tells them apart: 0 for shutting
  // down, 1 for locking.
  a.farewell = [&](int v) { pressed.push_back(L"farewell" + std::to_wstring(v)); };
  a.restart = [&] { pressed.push_back(L"restart"); };
  std::vector<SettingsRow> rows;
  AppendGeneralActionRows(rows, a);
  const std::vector<Row> want = {
      {B, L"Probar la animación de inicio con estos ajustes", L"Reproducir", 0},
      {B, L"Probar la animación de apagado (no apaga el equipo)", L"Reproducir", 0},
      {B, L"Probar la animación de bloquear el equipo (no lo bloquea)", L"Reproducir", 0},
      {B, L"Reiniciar Quorvane (corrige problemas del Dock, la barra o el Notch)", L"Reiniciar", 0},
  };
  EXPECT_EQ(Describe(rows), want);
  for (const SettingsRow& r : rows) Press(&r);
  EXPECT_EQ(pressed, (std::vector<std::wstring>{L"intro", L"farewell0", L"farewell1", L"restart"}));
}

// The row needs both a page that isn't per display and the embedded program. The third case shows
// that an installed service doesn't bring it back on a per-display page.
TEST(SensorRows, HiddenPerDisplayAndWithoutTheServiceProgram) {
  struct Case {
    bool perDisplay, embedded, installed;
    std::vector<Row> want;
  };
  const std::vector<Case> cases = {
      {true, true, false, {}},
      {false, false, false, {}},
      {true, false, true, {}},
      {false, true, false,
       {{B, L"Servicio de sensores: temperatura por núcleo (usa LibreHardwareMonitor)", L"Instalar", 0}}},
      {false, true, true, {{B, L"Servicio de sensores: temperatura por núcleo activa", L"Quitar", 0}}},
  };
  for (const Case& c : cases) {
    std::vector<SettingsRow> rows;
    std::vector<bool> asked;
    // The function is handed the state as it is now, not the one wanted: pressing "Instalar"
    // passes false and pressing "Quitar" passes true.
    AppendSensorRows(rows, c.perDisplay, c.embedded, c.installed, [&](bool installed) { asked.push_back(installed); });
    EXPECT_EQ(Describe(rows), c.want) << c.perDisplay << c.embedded << c.installed;
    // The hidden cases leave no row, and taking the first element of an empty vector would be
    // undefined.
    if (!rows.empty()) {
      Press(&rows[0]);
      EXPECT_EQ(asked, std::vector<bool>{c.installed});
    }
  }
}

namespace {

// Every category gets a label and a sound of its own, so a row that took its data from the wrong
// category would differ in the comparison. Both the chosen and the default sound are the same id
// here; tests of the default use the account and calendar sounds instead.
NotchFacts BaseNotchFacts() {
  NotchFacts f;
  for (int c = 0; c < 10; ++c) {
    f.categoryLabels[static_cast<size_t>(c)] = L"Cat" + std::to_wstring(c);
    f.categorySounds[static_cast<size_t>(c)] = MakeSoundRowFacts(L"s" + std::to_wstring(c), L"Sonido " + std::to_wstring(c), L"s" + std::to_wstring(c));
  }
  return f;
}

AccountFacts GmailOnly(const std::wstring& email) {
  AccountFacts a;
  a.email = email;
  a.gmail = true;
  // The choice is the stored form and comes back unchanged when the opener row is pressed; the
  // label is what the row displays.
  a.mailChoice = L"B|C:\\b.exe||Navegador B";
  a.mailLabel = L"Navegador B";
  // With no sound chosen, the row reads "Predeterminado" and its play button falls back to "s0",
  // the id that BaseNotchFacts gives category 0.
  a.mailSound = MakeSoundRowFacts(L"", L"", L"s0");
  return a;
}

}  // namespace

TEST(NotchActionRows, NoAccount) {
  std::vector<SettingsRow> rows;
  AppendNotchActionRows(rows, BaseNotchFacts(), NotchActions{});
  const std::vector<Row> d = Describe(rows);
  // The slice further down starts at the fifth row, so the test has to stop here if there are
  // fewer than four.
  ASSERT_GE(d.size(), 4u);
  EXPECT_EQ(d[0], (Row{I, L"Cuentas de Google", L"Ninguna conectada", 0}));
  EXPECT_EQ(d[1], (Row{B, L"Conectar una cuenta de Google (Calendar y Tareas)", L"Conectar", 1}));
  EXPECT_EQ(d[2], (Row{B, L"Conectar Gmail (con tus credenciales de Google)", L"Conectar", 1}));
  EXPECT_EQ(d[3], (Row{B, L"Gmail: pasos para crear tus credenciales", L"Abrir", 1}));
  EXPECT_EQ(Find(rows, L"Abrir correos con"), nullptr);
  // The small action is the play button, which only the sound rows carry. Ten of them means one
  // for each category and none for an account; the button that adds a sound file has none.
  int soundRows = 0;
  for (const SettingsRow& r : rows)
    if (r.smallAction) ++soundRows;
  EXPECT_EQ(soundRows, 10);
  EXPECT_EQ(CountPrefix(rows, L"      Correo · "), 0);
  // The whole page after the accounts, in order.
  const std::vector<Row> tail(d.begin() + 4, d.end());
  // The group numbers go on from the two before the cut: 0 for the accounts' header and 1 for the
  // connect buttons.
  std::vector<Row> want = {
      {I, L"GitHub", L"Sin conectar", 2},
      {B, L"Conectar GitHub: crea un token y pégalo en github.ini", L"Abrir", 2},
      {B, L"Palabras clave de GitHub (github.ini)", L"Editar", 2},
      {I, L"Apps", L"marcadas desde la tarjeta", 3},
      {I, L"      Ninguna app todavía", L"aparecen al recibir su primera notificación", 3},
      {B, L"Ignorar por palabras clave", L"Agregar", 4},
      {I, L"Sonidos", L"el de cada tipo, y uno por cuenta o calendario", 5},
  };
  for (int c = 0; c < 10; ++c)
    want.emplace_back(B, L"      Cat" + std::to_wstring(c), L"Sonido " + std::to_wstring(c), 5);
  want.emplace_back(B, L"Agregar un sonido propio a la lista", L"Elegir archivo", 5);
  want.emplace_back(B, L"Mostrar una notificación de prueba (pulsa varias veces para ver el carrusel)", L"Probar", 6);
  EXPECT_EQ(tail, want);
}

// The account is there on purpose: even with something to list, a per-display page gets no action
// rows.
TEST(NotchActionRows, PerDisplayShowsNone) {
  NotchFacts f = BaseNotchFacts();
  f.perDisplay = true;
  f.accounts = {GmailOnly(L"a@x.com")};
  std::vector<SettingsRow> rows;
  AppendNotchActionRows(rows, f, NotchActions{});
  EXPECT_TRUE(rows.empty());
}

TEST(NotchActionRows, GmailOnlyAccount) {
  NotchFacts f = BaseNotchFacts();
  f.accounts = {GmailOnly(L"a@x.com")};
  std::vector<std::wstring> asked;
  NotchActions a;
  // The number is -1 when the account already listed is given more access, and 1 when another
  // account is added next to this single one.
  a.login = [&](bool gmail, int64_t n) { asked.push_back((gmail ? L"gmail " : L"google ") + std::to_wstring(n)); };
  // Records the switches as letters with a dash for each one that is off, so "-tc" means mail off
  // with tasks and calendar on. The " on" is added only when the call reports the calendar as just
  // turned on.
  a.writeSwitches = [&](const std::wstring& e, const GoogleSwitches& s, bool on) {
    asked.push_back(L"switches " + e + (s.mail ? L" m" : L" -") + (s.tasks ? L"t" : L"-") + (s.calendar ? L"c" : L"-") +
                    (on ? L" on" : L""));
  };
  a.disconnect = [&](const std::wstring& e) { asked.push_back(L"disconnect " + e); };
  a.chooseMailOpener = [&](const std::wstring& e, const std::wstring& c) { asked.push_back(L"opener " + e + L" " + c); };
  a.chooseSound = [&](int cat, const std::wstring& key, const std::wstring& cur) {
    asked.push_back(L"sound " + std::to_wstring(cat) + L" " + key + L" [" + cur + L"]");
  };
  a.play = [&](const std::wstring& id) { asked.push_back(L"play " + id); };
  std::vector<SettingsRow> rows;
  AppendNotchActionRows(rows, f, a);
  const std::vector<Row> d = Describe(rows);
  const std::vector<Row> account(d.begin(), d.begin() + 4);
  EXPECT_EQ(account, (std::vector<Row>{
                         {I, L"a@x.com", L"Solo Gmail", 0},
                         {T, L"Avisar de correos nuevos (Gmail)", L"", 0},
                         {B, L"Conectar Calendar y Tareas de esta cuenta", L"Conectar", 0},
                         {B, L"Quitar esta cuenta de Notch", L"Quitar", 0},
                     }));
  EXPECT_EQ(std::get<1>(d[4]), L"Agregar otra cuenta de Google (Calendar y Tareas)");
  EXPECT_EQ(CountPrefix(rows, L"      Correo · "), 1);
  EXPECT_EQ(CountPrefix(rows, L"      Tareas · "), 0);
  // The six leading spaces tell the opener row from the account's header, whose label is the bare
  // address and which comes first.
  const SettingsRow* opener = Find(rows, L"      a@x.com");
  ASSERT_NE(opener, nullptr);
  EXPECT_EQ(opener->kind, kRowButton);
  EXPECT_EQ(opener->value, L"Navegador B");
  EXPECT_EQ(opener->buttonWidth, 260);
  const SettingsRow* mailHeader = Find(rows, L"Abrir correos con");
  ASSERT_NE(mailHeader, nullptr);
  EXPECT_EQ(mailHeader->value, L"por cuenta de Gmail");

  // Pressed by position: the mail switch, the Calendar and Tasks connection, then the removal. Row
  // 0 is only information and has no action. The order of these calls is the order of the list
  // compared at the end.
  Press(&rows[1]);
  Press(&rows[2]);
  Press(&rows[3]);
  Press(Find(rows, L"Agregar otra cuenta de Google (Calendar y Tareas)"));
  Press(opener);
  const SettingsRow* mailSound = Find(rows, L"      Correo · a@x.com");
  ASSERT_NE(mailSound, nullptr);
  // A key without its own sound: "Predeterminado", and the play button plays
  // the category's sound.
  EXPECT_EQ(mailSound->value, L"Predeterminado");
  EXPECT_EQ(mailSound->buttonWidth, 190);
  // Asks for a sound with the category number, the account's own key and the sound chosen now. The
  // brackets in the recorded text make the empty choice visible as "[]".
  Press(mailSound);
  ASSERT_TRUE(mailSound->smallAction);
  mailSound->smallAction();
  EXPECT_EQ(asked, (std::vector<std::wstring>{
                       L"switches a@x.com -tc",
                       L"google -1",
                       L"disconnect a@x.com",
                       L"google 1",
                       L"opener a@x.com B|C:\\b.exe||Navegador B",
                       L"sound 0 " + Sounds::MailKey(L"a@x.com") + L" []",
                       L"play s0",
                   }));
}

// The part of the status before the bar picks the rows. An empty one means the calendars weren't
// read yet and gives a single row without a button; "api" leads to the page that turns the
// interface on; "scope" and an unknown word such as "other" both lead to signing in again, with
// different captions.
TEST(NotchActionRows, CalendarStatusRows) {
  struct Case {
    std::wstring status;
    std::vector<Row> want;  // the rows after the calendar switch
    std::wstring url;       // opened by the button, empty when it signs in
  };
  const std::wstring base = L"https://console.cloud.google.com/apis/library/calendar-json.googleapis.com";
  const std::vector<Case> cases = {
      {L"", {{I, L"      Calendarios", L"se leerán en un momento…", 0}}, L""},
      {L"api",
       {{I, L"      Calendarios", L"Google Calendar API desactivada en tu proyecto", 0},
        {B, L"      Activar Google Calendar API (luego espera unos minutos)", L"Abrir", 0}},
       base},
      {L"api|123",
       {{I, L"      Calendarios", L"Google Calendar API desactivada en tu proyecto", 0},
        {B, L"      Activar Google Calendar API (luego espera unos minutos)", L"Abrir", 0}},
       base + L"?project=123"},
      {L"api|x&y",
       {{I, L"      Calendarios", L"Google Calendar API desactivada en tu proyecto", 0},
        {B, L"      Activar Google Calendar API (luego espera unos minutos)", L"Abrir", 0}},
       base},
      {L"scope",
       {{I, L"      Calendarios", L"falta el permiso de Calendar", 0},
        {B, L"      Volver a conectar esta cuenta para darle ese permiso", L"Conectar", 0}},
       L""},
      {L"other",
       {{I, L"      Calendarios", L"Google rechazó la lectura", 0},
        {B, L"      Volver a conectar esta cuenta para darle ese permiso", L"Conectar", 0}},
       L""},
  };
  for (const Case& c : cases) {
    NotchFacts f = BaseNotchFacts();
    AccountFacts acc;
    acc.email = L"c@x.com";
    acc.calendarTasks = true;
    acc.calendarStatus = c.status;
    f.accounts = {acc};
    std::vector<std::wstring> opened, logins;
    NotchActions a;
    a.openUrl = [&](const std::wstring& u) { opened.push_back(u); };
    a.login = [&](bool gmail, int64_t n) { logins.push_back(std::to_wstring(gmail) + L"," + std::to_wstring(n)); };
    std::vector<SettingsRow> rows;
    AppendNotchActionRows(rows, f, a);
    const std::vector<Row> d = Describe(rows);
    // Five rows surround the status rows: the header, the Gmail button and the two switches before
    // them, and the removal after them.
    ASSERT_GE(d.size(), 5u + c.want.size());
    EXPECT_EQ(d[0], (Row{I, L"c@x.com", L"Calendar y Tareas", 0}));
    EXPECT_EQ(d[1], (Row{B, L"Conectar Gmail (con tus credenciales de Google)", L"Conectar", 0}));
    EXPECT_EQ(d[2], (Row{T, L"Mostrar sus tareas de hoy (Google Tasks)", L"", 0}));
    EXPECT_EQ(d[3], (Row{T, L"Mostrar sus calendarios (Google Calendar)", L"", 0}));
    const std::vector<Row> status(d.begin() + 4, d.begin() + 4 + static_cast<long>(c.want.size()));
    EXPECT_EQ(status, c.want) << c.status;
    EXPECT_EQ(d[4 + c.want.size()], (Row{B, L"Quitar esta cuenta de Notch", L"Quitar", 0})) << c.status;
    // Row 5 is the button only when there are two status rows, at 4 and 5. With a single one, row
    // 5 is already the button that removes the account.
    if (c.want.size() == 2) Press(&rows[5]);
    if (c.url.empty()) {
      EXPECT_TRUE(opened.empty()) << c.status;
      // Signing in again asks for Google rather than Gmail (0), and passes -1 because the account
      // is already listed.
      if (c.want.size() == 2) EXPECT_EQ(logins, std::vector<std::wstring>{L"0,-1"}) << c.status;
    } else {
      EXPECT_EQ(opened, std::vector<std::wstring>{c.url}) << c.status;
    }
    // A Tasks sound row for the account, no mail row.
    EXPECT_EQ(CountPrefix(rows, L"      Tareas · c@x.com"), 1);
    EXPECT_EQ(CountPrefix(rows, L"      Correo · "), 0);
  }
}

TEST(NotchActionRows, CalendarsAppsWordsAndGitHub) {
  NotchFacts f = BaseNotchFacts();
  AccountFacts acc;
  acc.email = L"d@x.com";
  acc.calendarTasks = true;
  acc.gmail = true;
  acc.switches.calendar = true;
  // The two calendars differ in both respects: the first is shown and has no sound of its own, the
  // second is hidden and has one. The second still gets its sound row, so hiding a calendar
  // doesn't take its sound setting away.
  CalendarFacts c1{L"id1", L"Trabajo", true, MakeSoundRowFacts(L"", L"", L"s1")};
  CalendarFacts c2{L"id2", L"Casa", false, MakeSoundRowFacts(L"bell", L"Campana", L"s1")};
  acc.calendars = {c1, c2};
  acc.mailLabel = L"Navegador predeterminado";
  f.accounts = {acc};
  f.gitHubConnected = true;
  // The first app starts as a favourite and the second as blocked, so that each half of the double
  // toggle is pressed once while on and once while off.
  f.apps = {AppEntry{L"k1", L"Slack", true, false}, AppEntry{L"k2", L"Teams", false, true}};
  f.ignoreWords = {L"oferta", L"promo"};
  std::vector<std::wstring> asked;
  NotchActions a;
  a.writeSwitches = [&](const std::wstring&, const GoogleSwitches& s, bool on) {
    asked.push_back(std::wstring(L"cal ") + (s.calendar ? L"1" : L"0") + (on ? L" on" : L""));
  };
  a.setCalendarVisible = [&](const std::wstring& e, const std::wstring& id, bool shown) {
    asked.push_back(L"visible " + e + L" " + id + (shown ? L" 1" : L" 0"));
  };
  // A single number holds the state: 0 for neither, 1 for favourite, 2 for blocked. An app can't
  // be both, so choosing one replaces the other.
  a.setAppState = [&](const std::wstring& key, int state) { asked.push_back(L"app " + key + L" " + std::to_wstring(state)); };
  a.removeIgnoreWord = [&](const std::wstring& w) { asked.push_back(L"unignore " + w); };
  a.forgetGitHub = [&] { asked.push_back(L"forget"); };
  std::vector<SettingsRow> rows;
  AppendNotchActionRows(rows, f, a);
  const std::vector<Row> d = Describe(rows);
  EXPECT_EQ(d[0], (Row{I, L"d@x.com", L"Calendar, Tareas y Gmail", 0}));
  EXPECT_EQ(d[4], (Row{T, L"      Trabajo", L"", 0}));
  EXPECT_EQ(d[5], (Row{T, L"      Casa", L"", 0}));
  EXPECT_TRUE(rows[4].on);
  EXPECT_FALSE(rows[5].on);
  // Each press asks for the opposite of what the row shows: the calendar switch goes off, the
  // shown calendar is to be hidden and the hidden one shown.
  Press(&rows[3]);
  Press(&rows[4]);
  Press(&rows[5]);
  EXPECT_NE(Find(rows, L"Desconectar GitHub"), nullptr);
  EXPECT_EQ(Find(rows, L"GitHub")->value, L"Conectado");
  EXPECT_NE(Find(rows, L"Cambiar el token de GitHub (se abre github.ini)"), nullptr);
  const SettingsRow* slack = Find(rows, L"      Slack");
  const SettingsRow* teams = Find(rows, L"      Teams");
  ASSERT_NE(slack, nullptr);
  ASSERT_NE(teams, nullptr);
  EXPECT_EQ(slack->kind, kRowDoubleToggle);
  EXPECT_EQ(slack->captionLeft, L"Favorito");
  EXPECT_EQ(slack->captionRight, L"Bloquear");
  EXPECT_TRUE(slack->onLeft);
  EXPECT_FALSE(slack->on);
  // The functions only record what they are asked and the facts stay as they were, so each press
  // starts from the state the rows were built with: the favourite gives 0 then 2, the blocked app
  // 1 then 0.
  slack->actionLeft();
  slack->action();
  teams->actionLeft();
  teams->action();
  Press(Find(rows, L"      promo"));
  Press(Find(rows, L"Desconectar GitHub"));
  EXPECT_EQ(asked, (std::vector<std::wstring>{L"cal 0", L"visible d@x.com id1 0", L"visible d@x.com id2 1",
                                              L"app k1 0", L"app k1 2", L"app k2 1", L"app k2 0",
                                              L"unignore promo", L"forget"}));
  // Sound rows: mail, tasks, then each calendar.
  EXPECT_EQ(CountPrefix(rows, L"      Correo · d@x.com"), 1);
  EXPECT_EQ(CountPrefix(rows, L"      Tareas · d@x.com"), 1);
  EXPECT_EQ(Find(rows, L"      Calendario · Trabajo")->value, L"Predeterminado");
  EXPECT_EQ(Find(rows, L"      Calendario · Casa")->value, L"Campana");
  EXPECT_EQ(Find(rows, L"      oferta")->value, L"Quitar");
}

TEST(NotchActionRows, TurningTheCalendarOnSaysSo) {
  NotchFacts f = BaseNotchFacts();
  AccountFacts acc;
  acc.email = L"e@x.com";
  acc.calendarTasks = true;
  acc.switches.calendar = false;
  f.accounts = {acc};
  bool on = false;
  NotchActions a;
  // Both signs are needed: the calendar switch in its new state, and the separate flag that says
  // it was this press that turned it on.
  a.writeSwitches = [&](const std::wstring&, const GoogleSwitches& s, bool calendarOn) { on = s.calendar && calendarOn; };
  std::vector<SettingsRow> rows;
  AppendNotchActionRows(rows, f, a);
  // No calendar rows while the switch is off.
  EXPECT_EQ(Find(rows, L"      Calendarios"), nullptr);
  Press(Find(rows, L"Mostrar sus calendarios (Google Calendar)"));
  EXPECT_TRUE(on);
}

// The project is added only when it is 1 to 20 ASCII digits. Twenty-one digits, a space, "x&y",
// which would start a second query parameter, and digits of another script all fall back to the
// plain address.
TEST(ActionRowRules, CalendarApiAddress) {
  const std::wstring base = L"https://console.cloud.google.com/apis/library/calendar-json.googleapis.com";
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"api", base},
      {L"api|", base},
      {L"api|123", base + L"?project=123"},
      {L"api|12345678901234567890", base + L"?project=12345678901234567890"},
      {L"api|123456789012345678901", base},
      {L"api|x&y", base},
      {L"api|12 3", base},
      {L"api|\u0661\u0662", base},
  };
  for (const auto& [status, want] : cases) EXPECT_EQ(CalendarApiAddress(status), want) << status;
  // Only the path and the query are compared, so the scope and the description are fixed here and
  // the host is not.
  EXPECT_EQ(GitHubTokenAddress().find(L"/settings/tokens/new?scopes=notifications&description=Notch") !=
                std::wstring::npos,
            true);
}

// The name starts after the last slash of either kind and ends at its last dot, so "Mi
// sonido.final.wav" loses only ".wav". A dot in a folder name doesn't count, and a name that is
// nothing but an extension leaves an empty stem.
TEST(ActionRowRules, SoundStem) {
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L"C:\\x\\Mi sonido.final.wav", L"Mi sonido.final"},
      {L"C:/x/campana.mp3", L"campana"},
      {L"C:\\x.y\\sin extension", L"sin extension"},
      {L"solo.wav", L"solo"},
      {L"C:\\x\\.wav", L""},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(SoundStem(path), want) << path;
}

TEST(ActionRowRules, SoundRowFacts) {
  const SoundRowFacts own = MakeSoundRowFacts(L"bell", L"Campana", L"chime");
  EXPECT_EQ(own.caption, L"Campana");
  EXPECT_EQ(own.playId, L"bell");
  const SoundRowFacts none = MakeSoundRowFacts(L"", L"", L"chime");
  EXPECT_EQ(none.caption, L"Predeterminado");
  EXPECT_EQ(none.playId, L"chime");
}

// With a key there is one more entry, the one that returns to the default; it picks the empty id
// and carries the tick when nothing is chosen. Silence is the id "none". Without a key that entry
// is missing, as there is no default to return to.
TEST(ActionRowRules, SoundMenu) {
  const std::vector<SoundEntry> list = {{L"a", L"Uno", false}, {L"b", L"Dos", true}};
  struct Case {
    std::wstring current;
    bool hasKey;
    std::vector<std::wstring> texts;
    std::vector<bool> checked;
  };
  const std::vector<Case> cases = {
      {L"b", false, {L"Uno", L"Dos", L"", L"Silencio", L"Elegir un archivo de sonido…"}, {0, 1, 0, 0, 0}},
      {L"none", true, {L"Uno", L"Dos", L"", L"Silencio", L"Usar el predeterminado", L"Elegir un archivo de sonido…"},
       {0, 0, 0, 1, 0, 0}},
      {L"", true, {L"Uno", L"Dos", L"", L"Silencio", L"Usar el predeterminado", L"Elegir un archivo de sonido…"},
       {0, 0, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> picked;
    int files = 0;
    auto items = SoundMenuItems(list, c.current, c.hasKey, [&](const std::wstring& id) { picked.push_back(id); },
                                [&] { ++files; });
    ASSERT_EQ(items.size(), c.texts.size());
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].text, c.texts[i]);
      EXPECT_EQ(items[i].mark == MenuMark::Check, c.checked[i]) << i;
      EXPECT_EQ(items[i].kind == MenuKind::Separator, i == 2);
      // The separator has no action, so running whatever is set goes through every choice once, in
      // menu order.
      if (items[i].action) items[i].action();
    }
    std::vector<std::wstring> want = {L"a", L"b", L"none"};
    // The default entry stands after silence in the menu, so its empty id comes last. The file
    // entry isn't in this list because it calls the other function.
    if (c.hasKey) want.push_back(L"");
    EXPECT_EQ(picked, want);
    EXPECT_EQ(files, 1);
  }
}

TEST(ActionRowRules, MailOpenerMenu) {
  // Each pair is the stored choice and the text shown for it. The current choice is matched
  // against the first part, which is why "M" gets the tick below.
  const std::vector<std::pair<std::wstring, std::wstring>> choices = {{L"B|b.exe||B", L"B"}, {L"A|m.exe||M", L"M"}};
  std::vector<std::wstring> picked;
  int apps = 0;
  auto items = MailOpenerMenuItems(choices, L"A|m.exe||M", [&](const std::wstring& c) { picked.push_back(c); },
                                   [&] { ++apps; });
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].text, L"Navegador predeterminado");
  EXPECT_NE(items[0].mark, MenuMark::Check);
  EXPECT_EQ(items[1].kind, MenuKind::Separator);
  EXPECT_EQ(items[2].text, L"B");
  EXPECT_EQ(items[3].text, L"M");
  EXPECT_EQ(items[3].mark, MenuMark::Check);
  EXPECT_EQ(items[4].kind, MenuKind::Separator);
  EXPECT_EQ(items[5].text, L"Elegir una aplicación…");
  for (auto& item : items)
    if (item.action) item.action();
  // The first entry, the default browser, stands for the empty choice. That is also why it carries
  // the tick in the last check, where the current choice is empty.
  EXPECT_EQ(picked, (std::vector<std::wstring>{L"", L"B|b.exe||B", L"A|m.exe||M"}));
  EXPECT_EQ(apps, 1);
  auto none = MailOpenerMenuItems({}, L"", [](const std::wstring&) {}, [] {});
  EXPECT_EQ(none[0].mark, MenuMark::Check);
}

// The first flag says whether the check worked and the second whether there is something newer.
// The same filled-in info goes into the first three calls, so the first two also show that its
// version and notes stay out of the text unless there is an update.
TEST(ActionRowRules, UpdateAnswers) {
  UpdateInfo info;
  info.version = L"1.0.2612.11";
  info.notes = L"notas";
  UpdateAnswer failed = UpdateAnswerFor(false, false, info, L"sin red");
  EXPECT_EQ(failed.text, L"No se pudo comprobar: sin red");
  EXPECT_EQ(failed.flags, UINT(MB_OK | MB_ICONWARNING));
  EXPECT_FALSE(failed.offerInstall);
  UpdateAnswer current = UpdateAnswerFor(true, false, info, L"");
  EXPECT_EQ(current.text, L"Ya tienes la versión más reciente.");
  EXPECT_EQ(current.flags, UINT(MB_OK | MB_ICONINFORMATION));
  UpdateAnswer newer = UpdateAnswerFor(true, true, info, L"");
  EXPECT_EQ(newer.text,
            L"Hay una versión nueva: 1.0.2612.11\n\nnotas\n\n¿Instalarla ahora? Quorvane se cerrará y volverá a abrir.");
  EXPECT_EQ(newer.flags, UINT(MB_YESNO | MB_ICONQUESTION));
  EXPECT_TRUE(newer.offerInstall);
  // Without notes the blank line that would follow them goes too, so the question comes right
  // after the version with a single gap.
  info.notes.clear();
  EXPECT_EQ(UpdateAnswerFor(true, true, info, L"").text,
            L"Hay una versión nueva: 1.0.2612.11\n\n¿Instalarla ahora? Quorvane se cerrará y volverá a abrir.");
}

// The two results are independent. The rows are rebuilt whenever the fingerprint differs from the
// stored state. Polling goes on only while the time is before the limit and the number of accounts
// equals the one at the start: 1000 + 180,000 = 181,000, and at exactly that time it stops. A
// limit of 0 makes a single check without a poll.
TEST(ActionRowRules, AccountPollSteps) {
  struct Case {
    std::wstring fingerprint, state;
    uint64_t now, until, count, pollCount;
    bool rebuild, again;
  };
  const std::vector<Case> cases = {
      {L"a", L"a", 1000, 181000, 1, 1, false, true},     // nothing yet: poll on
      {L"a;b", L"a", 4000, 181000, 2, 1, true, false},   // a new account: rebuild, done
      {L"a2", L"a", 4000, 181000, 1, 1, true, true},     // switches changed: rebuild, still waiting
      {L"a", L"a", 181000, 181000, 1, 1, false, false},  // 180 s passed
      {L"a", L"a", 200000, 181000, 1, 1, false, false},
      {L"a", L"a", 1000, 181000, 0, 1, false, false},    // an account went
      {L"a", L"b", 1000, 0, 1, 1, true, false},          // a single arm without a poll
  };
  for (const Case& c : cases) {
    const AccountPollStep s = NextAccountPollStep(c.fingerprint, c.state, c.now, c.until, c.count, c.pollCount);
    EXPECT_EQ(s.rebuild, c.rebuild) << c.fingerprint << " " << c.now;
    EXPECT_EQ(s.again, c.again) << c.fingerprint << " " << c.now;
  }
}
