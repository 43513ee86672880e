/*
 * Turns plain facts into the rows of the settings pages and the items of their popups, and holds a
 * few small rules the pages share. A page builder appends to the caller's vector group by group:
 * it notes the vector's size in start, pushes the rows, then passes start to CloseSettingsGroup,
 * so start must be taken again before each group. What a row does is a closure made by Bind, which
 * owns copies of its function and arguments and so outlives the facts it was built from. A
 * switch's closure holds the value to write, fixed when the row was built, so rows need building
 * again once a setting has changed.
 */
#include "settings/action_rows.h"

#include <cwchar>
#include <utility>

namespace {

// An array, not a std::wstring: it can be joined directly to a std::wstring, but must be wrapped
// in one before a literal is added.
const wchar_t kIndent[] = L"      ";

SettingsRow Info(const std::wstring& label, const std::wstring& text) {
  SettingsRow r;
  r.kind = kRowInfo;
  r.label = label;
  r.value = text;
  return r;
}

// The caption travels in value, the field Info uses for its text; kind tells the two apart.
SettingsRow Button(const std::wstring& label, const std::wstring& caption, std::function<void()> action) {
  SettingsRow r;
  r.kind = kRowButton;
  r.label = label;
  r.value = caption;
  r.action = std::move(action);
  return r;
}

// The action takes no argument, so the caller binds the state to change to, normally the opposite
// of on.
SettingsRow Toggle(const std::wstring& label, bool on, std::function<void()> action) {
  SettingsRow r;
  r.kind = kRowToggle;
  r.label = label;
  r.on = on;
  r.action = std::move(action);
  return r;
}

// A function that calls fn with the arguments when fn is set.
template <typename Fn, typename... Args>
std::function<void()> Bind(const Fn& fn, Args... args) {
  // fn and args are captured by value because the row is clicked long after the builder's
  // references and loop variables have gone. An empty fn gives a row that does nothing, where
  // calling it would throw std::bad_function_call. The copy is made here, so a function assigned
  // to the actions later doesn't reach rows already built.
  return [fn, args...] {
    if (fn) fn(args...);
  };
}

// A menu entry, its check mark lit when checked.
void AddMenuItem(std::vector<MenuItem>& items, const std::wstring& text, bool checked, std::function<void()> action) {
  MenuItem item;
  item.text = text;
  item.mark = checked ? MenuMark::Check : MenuMark::None;
  item.action = std::move(action);
  items.push_back(std::move(item));
}

void AddMenuSeparator(std::vector<MenuItem>& items) {
  MenuItem sep;
  sep.kind = MenuKind::Separator;
  items.push_back(sep);
}

// True for an empty string, so a caller that needs at least one digit tests for that itself.
// Comparing with '0' to '9' keeps out the digits of other scripts.
bool AllDigits(const std::wstring& s) {
  for (wchar_t c : s)
    if (c < L'0' || c > L'9') return false;
  return true;
}

}  // namespace

std::wstring WorkAreaText(const DisplayWorkArea& d) {
  wchar_t buf[256];
  // The reserved strips are measured against the monitor's own edges, so they hold for a display
  // at any offset. Monitor 0,0 to 1920,1080 with work area 0,30 to 1920,1040 gives 30 px above and
  // 40 px below; a monitor whose top is -1080 with a work top of -1050 also gives 30.
  swprintf(buf, 256, L"área útil %ld,%ld \u2013 %ld,%ld (arriba %ld px, abajo %ld px reservados)",
           static_cast<long>(d.work.left), static_cast<long>(d.work.top), static_cast<long>(d.work.right),
           static_cast<long>(d.work.bottom), static_cast<long>(d.work.top - d.monitor.top),
           static_cast<long>(d.monitor.bottom - d.work.bottom));
  return buf;
}

// Appends three groups: the facts with one row per display, the update check alone, and the
// folder, log, reset, restart and quit buttons.
void AppendAboutRows(std::vector<SettingsRow>& rows, const AboutFacts& facts, const AboutActions& actions) {
  size_t start = rows.size();
  rows.push_back(Info(L"Quorvane", L"Versión " + facts.version));
  wchar_t memory[96];
  swprintf(memory, 96, L"%.1f MB (privada %.1f MB)", facts.workingSetMb, facts.privateMb);
  rows.push_back(Info(L"Memoria en uso", memory));
  rows.push_back(Info(L"Configuración", facts.settingsPath));
  for (const DisplayWorkArea& d : facts.displays) rows.push_back(Info(d.label, WorkAreaText(d)));
  CloseSettingsGroup(rows, start);

  start = rows.size();
  rows.push_back(Button(L"Buscar actualizaciones ahora", L"Buscar", Bind(actions.checkUpdates)));
  CloseSettingsGroup(rows, start);

  start = rows.size();
  rows.push_back(Button(L"Carpeta de configuración", L"Abrir", Bind(actions.openDataFolder)));
  rows.push_back(
      Button(L"Registro de diagnóstico (" + facts.logPath + L")", L"Mostrar", Bind(actions.revealLog)));
  rows.push_back(Button(L"Restablecer todos los ajustes (se conservan las apps del Dock)", L"Restablecer",
                        Bind(actions.reset)));
  rows.push_back(Button(L"Reiniciar Quorvane (corrige problemas del Dock o de la barra)", L"Reiniciar",
                        Bind(actions.restart)));
  rows.push_back(Button(L"Cerrar Quorvane y restaurar la barra de tareas", L"Salir", Bind(actions.quit)));
  CloseSettingsGroup(rows, start);
}

void AppendPluginRows(std::vector<SettingsRow>& rows, const std::vector<Plugins::PluginInfo>& plugins,
                      const PluginActions& actions) {
  using Plugins::PluginState;
  size_t start = rows.size();
  rows.push_back(Info(L"Plugins", L"agregan elementos a la barra, al Dock y al Notch; no cambian nada existente"));
  CloseSettingsGroup(rows, start);

  if (plugins.empty()) {
    start = rows.size();
    rows.push_back(Info(L"Ningún plugin instalado", L"usa «Instalar» o copia su carpeta a la carpeta de plugins"));
    CloseSettingsGroup(rows, start);
  }

  for (const Plugins::PluginInfo& p : plugins) {
    start = rows.size();
    // Error and Disabled both count as off, so the button of a plugin in error reads "Desactivado"
    // and a click calls setEnabled with true. The caption names the present state, while the bound
    // value is its opposite.
    const bool enabled = p.state == PluginState::Stopped || p.state == PluginState::Running;
    std::wstring label = p.name;
    if (!p.version.empty()) label += L"  " + p.version;
    rows.push_back(Button(label, enabled ? L"Activado" : L"Desactivado", Bind(actions.setEnabled, p.id, !enabled)));
    std::wstring state = L"en marcha";
    if (p.state == PluginState::Error)
      state = L"error: " + p.error;
    else if (p.state == PluginState::Disabled)
      state = L"desactivado";
    // The id stands in for a missing description, so the row never has a blank label.
    rows.push_back(Info(kIndent + (p.description.empty() ? p.id : p.description), state));
    rows.push_back(Button(std::wstring(kIndent) + L"Eliminar «" + p.name + L"»", L"Eliminar",
                          Bind(actions.remove, p.id, p.name)));
    CloseSettingsGroup(rows, start);
  }

  start = rows.size();
  // Both buttons share one function; its argument is false for a folder and true for a .zip
  // archive.
  rows.push_back(Button(L"Instalar un plugin desde una carpeta", L"Elegir carpeta…", Bind(actions.install, false)));
  rows.push_back(Button(L"Instalar un plugin desde un archivo .zip", L"Elegir .zip…", Bind(actions.install, true)));
  rows.push_back(Button(L"Carpeta de plugins", L"Abrir", Bind(actions.openFolder)));
  rows.push_back(Button(L"Volver a leer la carpeta y reiniciar los plugins", L"Recargar", Bind(actions.reload)));
  CloseSettingsGroup(rows, start);
}

void AppendGeneralActionRows(std::vector<SettingsRow>& rows, const GeneralActions& actions) {
  size_t start = rows.size();
  rows.push_back(Button(L"Probar la animación de inicio con estos ajustes", L"Reproducir", Bind(actions.intro)));
  // farewell's argument picks the animation: 0 here for shutting down, 1 in the next row for
  // locking.
  rows.push_back(Button(L"Probar la animación de apagado (no apaga el equipo)", L"Reproducir",
                        Bind(actions.farewell, 0)));
  rows.push_back(Button(L"Probar la animación de bloquear el equipo (no lo bloquea)", L"Reproducir",
                        Bind(actions.farewell, 1)));
  rows.push_back(Button(L"Reiniciar Quorvane (corrige problemas del Dock, la barra o el Notch)", L"Reiniciar",
                        Bind(actions.restart)));
  CloseSettingsGroup(rows, start);
}

void AppendSensorRows(std::vector<SettingsRow>& rows, bool perDisplay, bool hasEmbedded, bool installed,
                      const std::function<void(bool installed)>& toggle) {
  // Returns before anything is pushed, so no empty group is closed.
  if (perDisplay || !hasEmbedded) return;
  size_t start = rows.size();
  // toggle receives the present state, not the wanted one: true comes with "Quitar" and false with
  // "Instalar". This is the reverse of setEnabled in the plugin rows.
  rows.push_back(Button(installed ? L"Servicio de sensores: temperatura por núcleo activa"
                                  : L"Servicio de sensores: temperatura por núcleo (usa LibreHardwareMonitor)",
                        installed ? L"Quitar" : L"Instalar", Bind(toggle, installed)));
  CloseSettingsGroup(rows, start);
}

// An empty current means the row inherits. With current empty and a category sound "x", the
// caption is "Predeterminado" and playId is "x", while current stays empty so the inheritance
// isn't lost. A current of "none" (silence) isn't empty, so it is kept as the row's own choice.
SoundRowFacts MakeSoundRowFacts(const std::wstring& current, const std::wstring& currentLabel,
                                const std::wstring& categorySound) {
  SoundRowFacts f;
  f.current = current;
  f.caption = current.empty() ? L"Predeterminado" : currentLabel;
  f.playId = current.empty() ? categorySound : current;
  return f;
}

// Pushes one row and closes no group; the caller does that after its last sound row.
void AppendSoundRow(std::vector<SettingsRow>& rows, const std::wstring& label, int cat, const std::wstring& key,
                    const SoundRowFacts& sound, const NotchActions& actions) {
  // The chooser gets current rather than playId; otherwise an inheriting row would look as if it
  // had picked the category's sound itself.
  SettingsRow r = Button(label, sound.caption, Bind(actions.chooseSound, cat, key, sound.current));
  r.buttonWidth = 190;
  r.smallAction = Bind(actions.play, sound.playId);
  rows.push_back(std::move(r));
}

std::wstring CalendarApiAddress(const std::wstring& status) {
  std::wstring address = L"https://console.cloud.google.com/apis/library/calendar-json.googleapis.com";
  // Drops the four characters of "api|" without checking them, as the caller has already matched
  // "api". The size test matters because substr throws when the start lies past the end, as with a
  // bare "api". So "api|123456" adds "?project=123456", while "api|" and "api|12&x" give the plain
  // address.
  const std::wstring project = status.size() > 4 ? status.substr(4) : L"";
  if (!project.empty() && project.size() <= 20 && AllDigits(project)) address += L"?project=" + project;
  return address;
}

std::wstring GitHubTokenAddress() {
  // The query fills in the form beforehand: the notifications scope and the token's description.
  return L"https://github.com/settings/tokens/new?scopes=notifications&description=Notch";
}

std::wstring SoundStem(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  // The folder is cut off before the dot is looked for, so a dot in a folder name doesn't count:
  // "C:\a.b\ping" gives "ping".
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(L'.');
  // Only the last extension goes: "ding.v2.wav" gives "ding.v2". A name such as ".wav" leaves an
  // empty stem.
  if (dot != std::wstring::npos) name.erase(dot);
  return name;
}

namespace {

// One group per account. For each of its two connections it shows either a button to connect it or
// the switches that depend on it.
void AppendAccount(std::vector<SettingsRow>& rows, const AccountFacts& a, const NotchActions& actions) {
  const size_t start = rows.size();
  const std::wstring e = a.email;
  const GoogleSwitches sw = a.switches;
  std::wstring what = L"Solo Gmail";
  if (a.calendarTasks && a.gmail)
    what = L"Calendar, Tareas y Gmail";
  else if (a.calendarTasks)
    what = L"Calendar y Tareas";
  rows.push_back(Info(e, what));
  if (!a.gmail) {
    // -1 because this account is already listed: signing in adds a permission to it, so the number
    // of accounts isn't taken from these rows.
    rows.push_back(Button(L"Conectar Gmail (con tus credenciales de Google)", L"Conectar",
                          Bind(actions.login, true, int64_t{-1})));
  } else {
    // writeSwitches takes the whole set, so each toggle binds a full copy with one field flipped.
    // The other fields keep the values from when the row was built, and a row left standing after
    // another switch was written would write the old values back.
    GoogleSwitches next = sw;
    next.mail = !sw.mail;
    rows.push_back(Toggle(L"Avisar de correos nuevos (Gmail)", sw.mail, Bind(actions.writeSwitches, e, next, false)));
  }
  if (!a.calendarTasks) {
    rows.push_back(Button(L"Conectar Calendar y Tareas de esta cuenta", L"Conectar",
                          Bind(actions.login, false, int64_t{-1})));
  } else {
    GoogleSwitches tasks = sw;
    tasks.tasks = !sw.tasks;
    rows.push_back(
        Toggle(L"Mostrar sus tareas de hoy (Google Tasks)", sw.tasks, Bind(actions.writeSwitches, e, tasks, false)));
    GoogleSwitches calendar = sw;
    calendar.calendar = !sw.calendar;
    // The last argument is the new calendar value, so it is true only when this click turns the
    // calendar on; the mail and tasks toggles pass false.
    rows.push_back(Toggle(L"Mostrar sus calendarios (Google Calendar)", sw.calendar,
                          Bind(actions.writeSwitches, e, calendar, calendar.calendar)));
    if (sw.calendar) {
      // Known calendars win over any status. Without them the status decides: empty, starting with
      // "api", "scope", or anything else.
      if (!a.calendars.empty()) {
        for (const CalendarFacts& c : a.calendars)
          rows.push_back(Toggle(kIndent + c.name, c.visible, Bind(actions.setCalendarVisible, e, c.id, !c.visible)));
      } else if (a.calendarStatus.empty()) {
        // No calendars and no status is taken as a reading still to come, not as a failure.
        rows.push_back(Info(std::wstring(kIndent) + L"Calendarios", L"se leerán en un momento…"));
      } else if (a.calendarStatus.compare(0, 3, L"api") == 0) {
        rows.push_back(
            Info(std::wstring(kIndent) + L"Calendarios", L"Google Calendar API desactivada en tu proyecto"));
        // The address is worked out now, while the row is built, and the closure keeps only the
        // finished text.
        rows.push_back(Button(std::wstring(kIndent) + L"Activar Google Calendar API (luego espera unos minutos)",
                              L"Abrir", Bind(actions.openUrl, CalendarApiAddress(a.calendarStatus))));
      } else {
        // "scope" has its own text and every other status reads as a refusal; both lead to the
        // same new sign-in.
        rows.push_back(Info(std::wstring(kIndent) + L"Calendarios",
                            a.calendarStatus == L"scope" ? L"falta el permiso de Calendar" : L"Google rechazó la lectura"));
        rows.push_back(Button(std::wstring(kIndent) + L"Volver a conectar esta cuenta para darle ese permiso",
                              L"Conectar", Bind(actions.login, false, int64_t{-1})));
      }
    }
  }
  rows.push_back(Button(L"Quitar esta cuenta de Notch", L"Quitar", Bind(actions.disconnect, e)));
  CloseSettingsGroup(rows, start);
}

}  // namespace

// Builds the page from top to bottom: Google accounts, signing in, GitHub, apps, ignored words,
// mail opening, sounds and the test notification. The mail group and some rows depend on the
// facts, so a row's index isn't fixed.
void AppendNotchActionRows(std::vector<SettingsRow>& rows, const NotchFacts& facts, const NotchActions& actions) {
  if (facts.perDisplay) return;
  const auto& accounts = facts.accounts;
  const int64_t count = static_cast<int64_t>(accounts.size());

  if (accounts.empty()) {
    const size_t start = rows.size();
    rows.push_back(Info(L"Cuentas de Google", L"Ninguna conectada"));
    CloseSettingsGroup(rows, start);
  }
  for (const AccountFacts& a : accounts) AppendAccount(rows, a, actions);

  size_t start = rows.size();
  // These two sign-ins may add an account, so they pass the number known now, against which a new
  // one can be noticed; the buttons inside an account's group pass -1.
  rows.push_back(Button(accounts.empty() ? L"Conectar una cuenta de Google (Calendar y Tareas)"
                                         : L"Agregar otra cuenta de Google (Calendar y Tareas)",
                        L"Conectar", Bind(actions.login, false, count)));
  rows.push_back(
      Button(L"Conectar Gmail (con tus credenciales de Google)", L"Conectar", Bind(actions.login, true, count)));
  rows.push_back(Button(L"Gmail: pasos para crear tus credenciales", L"Abrir", Bind(actions.openGoogleSteps)));
  CloseSettingsGroup(rows, start);

  start = rows.size();
  rows.push_back(Info(L"GitHub", facts.gitHubConnected ? L"Conectado" : L"Sin conectar"));
  rows.push_back(Button(facts.gitHubConnected ? L"Cambiar el token de GitHub (se abre github.ini)"
                                              : L"Conectar GitHub: crea un token y pégalo en github.ini",
                        L"Abrir", Bind(actions.openGitHubToken)));
  rows.push_back(Button(L"Palabras clave de GitHub (github.ini)", L"Editar", Bind(actions.editGitHubIni)));
  // The token row above exists in both states with another label; only this one needs a
  // connection.
  if (facts.gitHubConnected)
    rows.push_back(Button(L"Desconectar GitHub", L"Desconectar", Bind(actions.forgetGitHub)));
  CloseSettingsGroup(rows, start);

  start = rows.size();
  rows.push_back(Info(L"Apps", L"marcadas desde la tarjeta"));
  if (facts.apps.empty())
    rows.push_back(Info(std::wstring(kIndent) + L"Ninguna app todavía", L"aparecen al recibir su primera notificación"));
  for (const AppEntry& app : facts.apps) {
    // The left switch uses onLeft and actionLeft, the right one the plain on and action.
    SettingsRow r;
    r.kind = kRowDoubleToggle;
    r.label = kIndent + app.name;
    r.onLeft = app.favourite;
    r.captionLeft = L"Favorito";
    // One number carries both switches: 1 favourite, 2 blocked, 0 when the pressed switch goes
    // off. There is no value for both, so pressing "Favorito" on a blocked app sends 1.
    r.actionLeft = Bind(actions.setAppState, app.key, app.favourite ? 0 : 1);
    r.on = app.blocked;
    r.captionRight = L"Bloquear";
    r.action = Bind(actions.setAppState, app.key, app.blocked ? 0 : 2);
    rows.push_back(std::move(r));
  }
  CloseSettingsGroup(rows, start);

  start = rows.size();
  rows.push_back(Button(L"Ignorar por palabras clave", L"Agregar", Bind(actions.addIgnoreWords)));
  for (const std::wstring& w : facts.ignoreWords)
    rows.push_back(Button(kIndent + w, L"Quitar", Bind(actions.removeIgnoreWord, w)));
  CloseSettingsGroup(rows, start);

  // Looked up first because the group opens with a heading row, which would otherwise stand alone
  // when no account has Gmail.
  bool anyGmail = false;
  for (const AccountFacts& a : accounts) anyGmail = anyGmail || a.gmail;
  if (anyGmail) {
    start = rows.size();
    rows.push_back(Info(L"Abrir correos con", L"por cuenta de Gmail"));
    for (const AccountFacts& a : accounts) {
      if (!a.gmail) continue;
      // The row shows the label, but the chooser gets the stored choice, which MailOpenerMenuItems
      // compares to set its check mark.
      SettingsRow r = Button(kIndent + a.email, a.mailLabel, Bind(actions.chooseMailOpener, a.email, a.mailChoice));
      r.buttonWidth = 260;
      rows.push_back(std::move(r));
    }
    CloseSettingsGroup(rows, start);
  }

  start = rows.size();
  rows.push_back(Info(L"Sonidos", L"el de cada tipo, y uno por cuenta o calendario"));
  // The index is also the category number given to chooseSound, and 10 is the length of both
  // arrays in NotchFacts, so the three must change together. The empty key marks the category's
  // own sound.
  for (int c = 0; c < 10; ++c)
    AppendSoundRow(rows, kIndent + facts.categoryLabels[static_cast<size_t>(c)], c, L"",
                   facts.categorySounds[static_cast<size_t>(c)], actions);
  // Sounds for one account or calendar reuse the category numbers, 0 for mail, 1 for calendars and
  // 2 for tasks, with a key that tells them apart. Calendars are listed here even when hidden or
  // when the account's calendar switch is off.
  for (const AccountFacts& a : accounts) {
    if (a.gmail)
      AppendSoundRow(rows, std::wstring(kIndent) + L"Correo · " + a.email, 0, Sounds::MailKey(a.email), a.mailSound,
                     actions);
    if (a.calendarTasks) {
      AppendSoundRow(rows, std::wstring(kIndent) + L"Tareas · " + a.email, 2, Sounds::TaskKey(a.email), a.taskSound,
                     actions);
      for (const CalendarFacts& c : a.calendars)
        AppendSoundRow(rows, std::wstring(kIndent) + L"Calendario · " + c.name, 1,
                       Sounds::CalendarKey(a.email, c.id), c.sound, actions);
    }
  }
  SettingsRow add = Button(L"Agregar un sonido propio a la lista", L"Elegir archivo", Bind(actions.addSound));
  add.buttonWidth = 190;
  rows.push_back(std::move(add));
  CloseSettingsGroup(rows, start);

  start = rows.size();
  rows.push_back(Button(L"Mostrar una notificación de prueba (pulsa varias veces para ver el carrusel)", L"Probar",
                        Bind(actions.demo)));
  CloseSettingsGroup(rows, start);
}

// The check mark goes to the entry whose id equals current. Picking "Usar el predeterminado" hands
// over an empty id, the value MakeSoundRowFacts reads as inheriting. Without hasKey that entry is
// left out, since a category's own sound has nothing to inherit from.
std::vector<MenuItem> SoundMenuItems(const std::vector<SoundEntry>& sounds, const std::wstring& current,
                                     bool hasKey, const std::function<void(const std::wstring& id)>& pick,
                                     const std::function<void()>& chooseFile) {
  std::vector<MenuItem> items;
  for (const SoundEntry& s : sounds) AddMenuItem(items, s.label, s.id == current, Bind(pick, s.id));
  AddMenuSeparator(items);
  AddMenuItem(items, L"Silencio", current == L"none", Bind(pick, std::wstring(L"none")));
  if (hasKey) AddMenuItem(items, L"Usar el predeterminado", current.empty(), Bind(pick, std::wstring()));
  AddMenuItem(items, L"Elegir un archivo de sonido…", false, Bind(chooseFile));
  return items;
}

// An empty choice stands for the default browser, both in current and in what pick receives. A
// current found in no entry leaves the menu without a check mark.
std::vector<MenuItem> MailOpenerMenuItems(const std::vector<std::pair<std::wstring, std::wstring>>& choices,
                                          const std::wstring& current,
                                          const std::function<void(const std::wstring& choice)>& pick,
                                          const std::function<void()>& pickApp) {
  std::vector<MenuItem> items;
  AddMenuItem(items, L"Navegador predeterminado", current.empty(), Bind(pick, std::wstring()));
  AddMenuSeparator(items);
  for (const auto& [choice, label] : choices) AddMenuItem(items, label, choice == current, Bind(pick, choice));
  AddMenuSeparator(items);
  AddMenuItem(items, L"Elegir una aplicación…", false, Bind(pickApp));
  return items;
}

// Failure is tested first, so newer and info count only when ok is true, and error only when it is
// false.
UpdateAnswer UpdateAnswerFor(bool ok, bool newer, const UpdateInfo& info, const std::wstring& error) {
  UpdateAnswer a;
  if (!ok) {
    a.text = L"No se pudo comprobar: " + error;
    a.flags = MB_OK | MB_ICONWARNING;
  } else if (!newer) {
    a.text = L"Ya tienes la versión más reciente.";
    a.flags = MB_OK | MB_ICONINFORMATION;
  } else {
    a.text = L"Hay una versión nueva: " + info.version;
    // Added only when there are notes, so that the box has no empty paragraph before the question.
    if (!info.notes.empty()) a.text += L"\n\n" + info.notes;
    a.text += L"\n\n¿Instalarla ahora? Quorvane se cerrará y volverá a abrir.";
    a.flags = MB_YESNO | MB_ICONQUESTION;
    // Set only together with MB_YESNO, the one box here that can be answered with Yes.
    a.offerInstall = true;
  }
  return a;
}

AccountPollStep NextAccountPollStep(const std::wstring& fingerprint, const std::wstring& accountsState, uint64_t now,
                                    uint64_t pollUntil, uint64_t count, uint64_t pollCount) {
  AccountPollStep step;
  // Independent of again: a changed account can ask for a rebuild while the poll goes on, and the
  // last step can still rebuild.
  step.rebuild = fingerprint != accountsState;
  // A pollUntil of 0 means no poll is running. With pollUntil 181000 and pollCount 1, a step at
  // 180999 that finds 1 account goes on; one at 181000 stops, as does any step that finds 0 or 2
  // accounts, since a change either way ends the wait.
  step.again = pollUntil != 0 && now < pollUntil && count == pollCount;
  return step;
}

HWND OwnerIfStill(HWND owner, HWND settingsWindow) {
  // IsWindow covers the case where both handles still match but the window has been destroyed. The
  // null test comes first, so two null handles don't pass as a match.
  return owner && owner == settingsWindow && IsWindow(owner) ? owner : nullptr;
}
