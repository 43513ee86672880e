// Card activation: what a click on a card's body or one of its buttons does,
// and the other card-level commands (favourite, blocked, new task, completed
// task). Everything runs on the UI thread except the toast activator.
#include <shobjidl.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <algorithm>
#include <cwctype>

#include "base/log.h"
#include "base/start_thread.h"
#include "base/strings.h"
#include "base/util.h"
#include "desktop/app_identity.h"
#include "desktop/window_tracker.h"
#include "notch/queue/activation.h"
#include "notch/window/card_layout.h"
#include "notch/queue/controller.h"
#include "notch/queue/notch_ini.h"
#include "platform/notification_activation.h"
#include "plugins/notch_plugins.h"
#include "sources/mail_open.h"
#include "ui/input_box.h"

namespace {

// An existing file on a drive ("C:\..."): no network path, device or folder.
bool IsCaptureFile(const std::wstring& p) {
  // The size test comes first so that the three indexed reads stay in bounds. Refusing units from
  // 0x80 up leaves iswalpha with ASCII letters alone, whatever the locale. The slash is required
  // too: "C:shot.png" is relative to the drive's current folder and is refused.
  if (p.size() < 3 || p[0] >= 0x80 || !iswalpha(p[0]) || p[1] != L':' || (p[2] != L'\\' && p[2] != L'/'))
    return false;
  // One query answers both questions: a missing file gives INVALID_FILE_ATTRIBUTES, which has to
  // be ruled out before its bits are read as flags.
  DWORD attrs = GetFileAttributesW(p.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES &&
         !(attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

// With a start position of 0, rfind can match nowhere but at the beginning, so a long string is
// not scanned.
bool StartsWith(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

bool StartsWithNoCase(const std::wstring& s, const wchar_t* prefix) {
  size_t n = wcslen(prefix);
  return s.size() >= n && _wcsnicmp(s.c_str(), prefix, n) == 0;
}

// The ids the sources put in arguments are ASCII: each unit keeps its low byte.
std::string Narrow(const std::wstring& text) {
  // A unit above 0xFF would silently become another character: U+0141 turns into "A" (0x41). Use
  // this for ids, never for text a person typed, which goes through WideToUtf8.
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) out += static_cast<char>(c & 0xFF);
  return out;
}

void Post(const NotchActionSeams& seams, std::function<void()> fn) {
  if (seams.post)
    seams.post(std::move(fn));
  else
    PostToUi(std::move(fn));
}

// Which internal kind a button's type stands for on this card. The notch's
// own kinds are honoured only on the notch's own cards, so no application's
// toast can trash mail or open an editor through its buttons.
enum class ButtonKind { Gmail, GitHub, Notch, System, Other };

// Both the type and the card's id must match, with case. A "gmail" button on another application's
// card yields Other and so follows the ordinary protocol or activator path. "system" is the one
// type accepted from any card.
ButtonKind KindOf(const std::wstring& appId, const std::wstring& type) {
  if (type == L"system") return ButtonKind::System;
  if (type == L"gmail" && StartsWith(appId, L"notch:gmail:")) return ButtonKind::Gmail;
  if (type == L"github" && StartsWith(appId, L"notch:github")) return ButtonKind::GitHub;
  if (type == L"notch" && StartsWith(appId, L"notch:")) return ButtonKind::Notch;
  return ButtonKind::Other;
}

}  // namespace

// Accepts text of 1 to 2048 units without control characters that begins with a well-formed
// scheme. What follows the colon is not examined further.
bool IsOpenableUri(const std::wstring& text) {
  if (text.empty() || text.size() > 2048) return false;
  for (wchar_t c : text)
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  // A scheme needs at least two characters, which also keeps drive paths out: in "C:\a.txt" the
  // colon is at index 1.
  size_t colon = text.find(L':');
  if (colon == std::wstring::npos || colon < 2) return false;
  // The scheme must start with an ASCII letter and go on with letters, digits, "+", "." or "-".
  // "ms-settings:" passes, "7zip:" and "my app:" do not.
  for (size_t i = 0; i < colon; ++i) {
    wchar_t c = text[i];
    bool letter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
    bool digit = c >= L'0' && c <= L'9';
    if (i == 0 ? !letter : !(letter || digit || c == L'+' || c == L'.' || c == L'-')) return false;
  }
  // Lowercasing first makes "FILE:" and "Shell:" refused like their lowercase forms.
  std::wstring scheme = ToLower(text.substr(0, colon));
  return scheme != L"file" && scheme != L"shell";
}

void OpenUri(const std::wstring& text) {
  if (!IsOpenableUri(text)) {
    Log(L"notch: not opening %ls", text.c_str());
    return;
  }
  LaunchAsync(text, L"", L"open");
}

// Looks up the application's entry in the Apps folder, reads the activator class registered there
// and calls it through COM. The calling thread must have COM initialised. Any failed HRESULT tells
// the caller to use ActivationFallback.
HRESULT ToastActivate(const std::wstring& appId, const std::wstring& arguments) {
  using Microsoft::WRL::ComPtr;
  ComPtr<IShellItem2> item;
  HRESULT hr = SHCreateItemInKnownFolder(FOLDERID_AppsFolder, 0, appId.c_str(), IID_PPV_ARGS(&item));
  if (FAILED(hr)) return hr;
  CLSID clsid{};
  hr = item->GetCLSID(NotificationActivation::kToastActivatorClsid, &clsid);
  if (FAILED(hr)) return hr;
  // A property that reads successfully but holds an all-zero class is turned into an error, so the
  // caller falls back instead of trying to create it.
  if (clsid == CLSID{}) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  ComPtr<INotificationActivationCallback> callback;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, NotificationActivation::kIid,
                        reinterpret_cast<void**>(callback.GetAddressOf()));
  if (FAILED(hr)) {
    Log(L"notch: toast activator of %ls unavailable (0x%08lX)", appId.c_str(), static_cast<unsigned long>(hr));
    return hr;
  }
  // Hands the right to take the foreground to the activator's process. It has to precede Activate,
  // or the application's window may be kept behind the others. The result is ignored because
  // activation can still work without it.
  CoAllowSetForegroundWindow(callback.Get(), nullptr);
  hr = callback->Activate(appId.c_str(), arguments.c_str(), nullptr, 0);
  Log(L"notch: toast activator of %ls -> 0x%08lX", appId.c_str(), static_cast<unsigned long>(hr));
  return hr;
}

// An action of -1 is a click on the body, and 0 upwards is an index into the card's buttons. An id
// that is no longer in the queue does nothing, so a second click on a removed card is harmless.
void NotchController::Activate(uint64_t id, int action) {
  int found = -1;
  for (size_t i = 0; i < cards.size(); ++i)
    if (cards[i].toast.id == id) found = static_cast<int>(i);
  if (found < 0) return;
  // A full copy, because RemoveToast takes the card out of the queue. The button pointer below
  // points into this copy and is valid only until this call returns.
  const Toast card = cards[static_cast<size_t>(found)].toast;
  RemoveToast(id);

  bool inRange = action >= 0 && action < static_cast<int>(card.actions.size());
  const ToastAction* button = inRange ? &card.actions[static_cast<size_t>(action)] : nullptr;
  const std::wstring target = button ? button->arguments : card.launch;

  // The target reads "plugin|item|action". For "clock|3|stop" the bars are at 5 and 7, giving
  // "clock", "3" and "stop". Without a second bar the item runs to the end and the action is
  // empty; without any bar nothing is sent, though the card is already gone.
  if (StartsWith(card.appId, L"plugin:")) {
    size_t bar = target.find(L'|');
    if (bar == std::wstring::npos) return;
    size_t second = target.find(L'|', bar + 1);
    std::wstring plugin = target.substr(0, bar);
    std::wstring item = target.substr(bar + 1, second == std::wstring::npos ? std::wstring::npos : second - bar - 1);
    std::wstring act = second == std::wstring::npos ? std::wstring() : target.substr(second + 1);
    if (actions.sendClick)
      actions.sendClick(WideToUtf8(plugin), "notch.card", WideToUtf8(item), WideToUtf8(act));
    else
      NotchPlugins::SendClick(WideToUtf8(plugin), "notch.card", WideToUtf8(item), WideToUtf8(act));
    return;
  }

  // Such a click still dismisses the card, since RemoveToast has run by now. A protocol launch is
  // exempt.
  if (card.noBodyClick && action == -1 && card.activationType != L"protocol") return;
  bool protocol = button ? button->activationType == L"protocol" : card.activationType == L"protocol";
  Log(L"notch: activate %ls action=%d protocol=%d", card.appId.c_str(), action, protocol ? 1 : 0);
  // The notch's own cards have no application behind them to activate.
  bool own = StartsWith(card.appId, L"notch:");

  auto activator = [&] {
    if (own) return;
    std::wstring appId = card.appId;
    bool pressed = button != nullptr;
    auto activate = actions.toastActivator;
    NotchActionSeams seams = actions;
    // Detached: the thread works on its own copies (the id, the target, the
    // seams) and touches the controller only in what it posts to the UI
    // thread; the notch's controller is g_notch, which lives as long as the
    // process. A thread the system refuses is a failed activation.
    bool started = StartDetachedThread(L"notch: toast activator", [appId, target, pressed, activate, seams, this] {
      // Uninitialising is tied to success because COM counts the two calls in pairs. S_FALSE also
      // counts as success and needs its CoUninitialize.
      HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      HRESULT hr = activate ? activate(appId, target) : ToastActivate(appId, target);
      if (SUCCEEDED(co)) CoUninitialize();
      if (FAILED(hr)) Post(seams, [this, appId, pressed] { ActivationFallback(appId, pressed); });
    });
    // Called directly, without Post, because this code is already on the UI thread.
    if (!started) ActivationFallback(appId, pressed);
  };

  if (action == -1) {
    if (!protocol) return activator();
    if (StartsWith(card.appId, L"notch:gmail:")) {
      // 12 is the length of "notch:gmail:", so what remains is the account.
      std::wstring account = card.appId.substr(12);
      if (actions.openMail)
        actions.openMail(account, target);
      else
        OpenMail(account, target);
    } else if (card.appId == L"notch:screenshot") {
      // A capture's card launches its own file, a drive path that OpenUri
      // rightly refuses: only a file that is still there is opened.
      if (IsCaptureFile(target)) {
        if (actions.openFile)
          actions.openFile(target);
        else
          LaunchAsync(target, L"", L"open");
      }
    } else {
      OpenUri(target);
    }
    return;
  }

  ButtonKind kind = button ? KindOf(card.appId, button->activationType) : ButtonKind::Other;
  switch (kind) {
    case ButtonKind::System:
      // Dismiss and snooze: the card is gone, which is all they ask here.
      return;
    case ButtonKind::Gmail: {
      // The target reads "verb:account|message". In "archive:work|18c2" the colon is at 7 and the
      // bar at 12, so the account is the 4 units from index 8. A bar before the colon would make
      // that length wrap around, hence the order check.
      size_t colon = target.find(L':'), bar = target.find(L'|');
      if (colon == std::wstring::npos || bar == std::wstring::npos || bar < colon) return;
      std::wstring verb = target.substr(0, colon);
      std::wstring account = target.substr(colon + 1, bar - colon - 1);
      std::string messageId = Narrow(target.substr(bar + 1));
      // The last branch takes every verb but "read" and "archive", so a new verb needs its own
      // test ahead of it.
      int google = verb == L"read" ? kGoogleMarkRead : verb == L"archive" ? kGoogleArchive : kGoogleTrash;
      if (googleAction && !messageId.empty()) googleAction(google, messageId, std::string(), account);
      return;
    }
    case ButtonKind::GitHub:
      if (StartsWith(target, L"read:") && githubMarkRead) githubMarkRead(Narrow(target.substr(5)));
      return;
    case ButtonKind::Notch:
      // Each substr offset below equals the length of the prefix just tested: 5 for "edit:", 6 for
      // "vedit:" and "vshow:". Change them together.
      if (StartsWith(target, L"edit:")) {
        if (actions.openEditor)
          actions.openEditor(target.substr(5));
        else
          OpenEditor(target.substr(5));
      } else if (StartsWith(target, L"vedit:")) {
        if (actions.openVideoEditor)
          actions.openVideoEditor(target.substr(6));
        else
          OpenVideoEditor(target.substr(6));
      } else if (StartsWith(target, L"vshow:")) {
        RevealInExplorer(target.substr(6));
      } else if (target == L"install") {
        InstallUpdate();
      } else if (target == L"wpnstart") {
        StartNotificationService();
      } else if (StartsWith(target, L"reply:")) {
        OpenReply(card, target);
      }
      return;
    case ButtonKind::Other:
      break;
  }
  if (protocol) return OpenUri(target);
  // Reached by non-protocol buttons too: on a card with this flag they do nothing beyond
  // dismissing it.
  if (card.noBodyClick) return;
  activator();
}

// The arguments still carry their "reply:" prefix, which is the 6 skipped here. "reply:work|18c2"
// has its bar at 10, giving the account "work" and the message "18c2".
void NotchController::OpenReply(const Toast& card, const std::wstring& arguments) {
  size_t bar = arguments.find(L'|');
  if (bar == std::wstring::npos) return;
  std::wstring account = arguments.substr(6, bar - 6);
  std::string messageId = Narrow(arguments.substr(bar + 1));
  std::wstring name = card.lines.size() > 0 ? card.lines[0] : std::wstring();
  std::wstring subject = card.lines.size() > 1 ? card.lines[1] : std::wstring();
  InputBoxFn ask = actions.inputBox ? actions.inputBox : InputBoxFn(InputBox::Show);
  ask(L"Responder", L"Para " + name + L" \u2014 " + subject, true, L"Enviar",
      [this, account, messageId](const std::wstring& text) {
        if (googleAction) googleAction(kGoogleReply, messageId, WideToUtf8(text), account);
      });
}

// Runs on the UI thread. A failed button press cannot be replayed by showing a window, so it sends
// Win+N, which opens the notification centre on Windows 11. A failed body click brings the
// application's window forward, or else launches the application.
void NotchController::ActivationFallback(const std::wstring& appId, bool button) {
  if (button) {
    SendKeyChord(std::wstring{static_cast<wchar_t>(VK_LWIN), L'N'});
    return;
  }
  std::wstring aumid = ToLower(appId);
  HWND window = nullptr;
  if (actions.findAppWindow) {
    window = actions.findAppWindow(aumid);
  } else {
    AumidWindowSearch search;
    search.aumid = aumid;
    EnumWindows(FindAumidWindowProc, reinterpret_cast<LPARAM>(&search));
    window = search.hwnd;
  }
  if (window) {
    ActivateWindow(window);
    return;
  }
  std::wstring launch = actions.launchTarget ? actions.launchTarget(appId) : AppLaunchTarget(appId);
  // Launch targets outside the Apps folder are ignored, so an id that resolves to something else
  // starts nothing.
  if (StartsWithNoCase(launch, L"shell:AppsFolder\\")) LaunchAsync(launch, L"", L"");
}

void NotchController::ToggleFavourite(const std::wstring& appId) {
  std::wstring key = ToLower(appId);
  // The lists as the file has them now: the settings window may have
  // changed them since they were loaded.
  std::vector<std::wstring> special = NotchRules::SpecialApps(), blocked = NotchRules::BlockedApps();
  if (SpecialBy(appId, special)) {
    // Entries match as substrings, so every one that covers this id must go or the application
    // would stay a favourite. Removing "mail" for "vendor.mailapp" therefore also affects other
    // applications whose ids contain "mail".
    special.erase(std::remove_if(special.begin(), special.end(),
                                 [&](const std::wstring& e) { return key.find(e) != std::wstring::npos; }),
                  special.end());
  } else {
    special.push_back(key);
    NotchRules::RemoveExact(blocked, key);
    NotchRules::SetAppName(key, AppDisplayName(appId));
  }
  NotchRules::SaveLists(special, blocked);
  ReloadRules();
  // The probe carries just the id and alert flag, stamped under the new rules. Comparing it with
  // the card finds other applications' cards whose special state changed; cards that are
  // unaffected keep their present stamp.
  for (NotchCard& c : cards) {
    NotchCard probe;
    probe.toast.appId = c.toast.appId;
    probe.toast.alert = c.toast.alert;
    StampCard(probe);
    if (ToLower(c.toast.appId) == key || probe.special != c.special) StampCard(c);
  }
  RedrawAll();
}

void NotchController::ToggleBlocked(const std::wstring& appId) {
  std::wstring key = ToLower(appId);
  // Reloading first makes the test below judge by the current lists, so the toggle goes the right
  // way.
  ReloadRules();
  if (IsBlocked(appId)) {
    NotchRules::Unlist(key);
    ReloadRules();
    RedrawAll();
    return;
  }
  NotchRules::SetAppName(key, AppDisplayName(appId));
  NotchRules::AddToList(key, true);
  ReloadRules();
  // The ids are gathered before anything is removed, so the loop never walks a queue that is
  // changing. IsBlocked also catches cards of other ids that the rules now cover.
  std::vector<uint64_t> ids;
  for (const NotchCard& c : cards)
    if (ToLower(c.toast.appId) == key || IsBlocked(c.toast.appId)) ids.push_back(c.toast.id);
  RemoveToasts(ids);
  RedrawAll();
}

void NotchController::OpenNewTask() {
  std::wstring account;
  // The first account with tasks switched on wins, so the order of googleAccounts decides where
  // the task is created.
  for (const std::wstring& a : googleAccounts) {
    if (ReadGoogleSwitches(a).tasks) {
      account = a;
      break;
    }
  }
  if (account.empty()) {
    ShowInfo(L"Activa las tareas de una cuenta de Google en Ajustes");
    return;
  }
  InputBoxFn ask = actions.inputBox ? actions.inputBox : InputBoxFn(InputBox::Show);
  ask(L"Nueva tarea", L"Se crea para hoy en " + account, false, L"Crear",
      [this, account](const std::wstring& text) {
        if (googleAction) googleAction(kGoogleNewTask, std::string(), WideToUtf8(text), account);
      });
}

void NotchController::CompleteTask(int index) {
  if (index < 0 || index >= static_cast<int>(tasks.size())) return;
  // Copied before the erase, which destroys the element and shifts the later ones down: after
  // completing index 0, the former task 1 answers to index 0. The task leaves the list without
  // waiting for the request's outcome.
  TaskItem task = tasks[static_cast<size_t>(index)];
  tasks.erase(tasks.begin() + index);
  if (googleAction) googleAction(kGoogleCompleteTask, task.id, task.listId, task.account);
  RedrawAll();
}
