// The two one-button cards of the controller: the warning that Windows'
// notification service is stopped (and starting it), and the announcement of
// a newer version (and installing it).

#include "base/ini_file.h"
#include "base/log.h"
#include "base/start_thread.h"
#include "base/util.h"
#include "config/config.h"
#include "notch/queue/controller.h"
#include "notch/queue/card_queue.h"
#include "notch/queue/notch_ini.h"
#include "notch/notifications/database_watch.h"

namespace {

void Post(const NotchActionSeams& seams, std::function<void()> fn) {
  if (seams.post)
    seams.post(std::move(fn));
  else
    PostToUi(std::move(fn));
}

bool IsServiceWarning(const Toast& t) { return t.appId == L"notch:info" && t.tag == L"wpn"; }

}  // namespace

void NotchController::CheckNotificationService(int state) {
  if (state != 0) {
    serviceStoppedChecks = 0;
    if (state == 1 && serviceWarningOut) {
      serviceWarningOut = false;
      std::vector<uint64_t> ids;
      for (const NotchCard& c : cards)
        if (IsServiceWarning(c.toast)) ids.push_back(c.toast.id);
      RemoveToasts(ids);
    }
    return;
  }
  ++serviceStoppedChecks;
  // One stopped check may be the service restarting: two in a row count.
  if (serviceStoppedChecks < 2 || serviceWarningOut) return;
  if (!g_config.NotchEnabled || g_config.DoNotDisturb) return;
  serviceWarningOut = true;
  Log(L"notch: the Windows notification service is stopped");
  Toast t;
  t.id = kInfoCardBase + infoCounter++;
  t.appId = L"notch:info";
  t.tag = L"wpn";
  t.lines = {L"Windows no est\u00e1 entregando notificaciones", L"Su servicio de notificaciones est\u00e1 detenido."};
  t.activationType = L"foreground";
  t.noBodyClick = true;
  t.actions.push_back(ToastAction{L"Arrancar", L"wpnstart", L"notch"});
  AddToast(std::move(t));
}

void NotchController::StartNotificationService() {
  auto state = actions.serviceState;
  NotchActionSeams seams = actions;
  // Detached: the thread works on its own copies (the seams, the state
  // reader) and touches the controller only in what it posts to the UI
  // thread; the notch's controller is g_notch, which lives as long as the
  // process.
  auto answer = [this](int result) {
    serviceStoppedChecks = 0;
    serviceWarningOut = false;
    ShowInfo(result == 1 ? L"Las notificaciones de Windows vuelven a funcionar."
                         : L"No se pudo arrancar el servicio. Reinicia el equipo para recuperarlo.");
  };
  bool started = StartDetachedThread(L"notch: notification service start", [state, seams, answer] {
    int result = state ? state(true) : NotificationServiceState(true);
    Post(seams, [answer, result] { answer(result); });
  });
  // A thread the system refuses: the service was not started.
  if (!started) answer(0);
}

void NotchController::AnnounceUpdate(const UpdateInfo& info) {
  std::wstring ini = NotchIniPath();
  if (ReadIniString(ini, L"Update", L"Announced", L"") == info.version) return;
  announcedUpdate = info;
  Toast t;
  t.id = kInfoCardBase + infoCounter++;
  t.appId = L"notch:update";
  t.lines = {L"Hay una versi\u00f3n nueva", L"Quorvane " + info.version,
             info.notes.empty() ? std::wstring(L"Se instala sola y se vuelve a abrir.") : info.notes};
  t.activationType = L"foreground";
  // Only the button installs: a click beside it must not start a download.
  t.noBodyClick = true;
  t.actions.push_back(ToastAction{L"Instalar ahora", L"install", L"notch"});
  uint64_t id = t.id;
  AddToast(std::move(t));
  // A card the rules held back (notch off, do-not-disturb, blocked) is
  // announced again at the next check.
  for (const NotchCard& c : cards) {
    if (c.toast.id == id) {
      WriteIniString(ini, L"Update", L"Announced", info.version);
      return;
    }
  }
}

void NotchController::InstallUpdate() {
  if (announcedUpdate.url.empty()) return;
  ShowInfo(L"Descargando la actualizaci\u00f3n\u2026");
  UpdateInfo info = announcedUpdate;
  NotchActionSeams seams = actions;
  // Detached, like the service start above: copies only, and the controller
  // only on the UI thread. A thread the system refuses: nothing was
  // downloaded.
  bool started = StartDetachedThread(L"notch: update install", [this, info, seams] {
    std::wstring error;
    bool ok = seams.installFrom ? seams.installFrom(info, error) : InstallUpdateFrom(info, error);
    if (!ok) Post(seams, [this, error] { ShowInfo(error); });
  });
  if (!started) ShowInfo(L"No se pudo descargar la actualizaci\u00f3n.");
}
