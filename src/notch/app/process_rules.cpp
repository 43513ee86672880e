#include "notch/app/process_rules.h"

#include <algorithm>

#include "notch/app/messages.h"

namespace {
bool Has(const std::wstring& text, const wchar_t* what) {
  return text.find(what) != std::wstring::npos;
}

uint32_t g_randState = 0;
bool g_randSeeded = false;
}  // namespace

std::wstring SwitchValue(const std::wstring& commandLine, const std::wstring& name) {
  size_t at = commandLine.find(name);
  if (at == std::wstring::npos) return L"";
  std::wstring v = commandLine.substr(at + name.size());
  size_t b = v.find_first_not_of(L" \"");
  if (b == std::wstring::npos) return L"";
  size_t e = v.find_last_not_of(L" \"");
  return v.substr(b, e - b + 1);
}

NotchSwitches ParseNotchSwitches(const std::wstring& commandLine) {
  NotchSwitches s;
  s.editVideo = SwitchValue(commandLine, L"--edit-video");
  s.editShot = SwitchValue(commandLine, L"--edit-shot");
  size_t paths = std::min(commandLine.find(L"--edit-video"), commandLine.find(L"--edit-shot"));
  std::wstring head = commandLine.substr(0, paths);
  s.gmailLogin = Has(head, L"--gmail-login");
  s.googleLogin = Has(head, L"--google-login");
  s.gmailLogout = Has(head, L"--gmail-logout");
  s.testTasks = Has(head, L"--test-tasks");
  s.testMedia = Has(head, L"--test-media");
  s.test = Has(head, L"--test") && !s.testTasks && !s.testMedia;
  s.quit = Has(head, L"--quit");
  return s;
}

NotchRequest ForwardRequest(const NotchSwitches& s) {
  NotchRequest r;
  if (!s.editVideo.empty() || !s.editShot.empty()) {
    r.copy = true;
    r.code = !s.editVideo.empty() ? CopyEditVideo : CopyEditShot;
    r.path = !s.editVideo.empty() ? s.editVideo : s.editShot;
    return r;
  }
  r.message = s.quit          ? MsgQuit
              : s.gmailLogin  ? MsgGmailLogin
              : s.googleLogin ? MsgGoogleLogin
              : s.gmailLogout ? MsgGmailLogout
              : s.testTasks   ? MsgDemoAgenda
              : s.testMedia   ? MsgDemoMedia
              : s.test        ? MsgDemoCard
                              : WM_NULL;
  return r;
}

UINT HotKeyModifiers(int choice) {
  UINT mods;
  switch (choice) {
    case 1: mods = MOD_CONTROL | MOD_SHIFT; break;
    case 2: mods = MOD_CONTROL | MOD_ALT | MOD_SHIFT; break;
    case 4: mods = MOD_CONTROL | MOD_WIN | MOD_SHIFT; break;
    default: mods = MOD_CONTROL | MOD_ALT; break;
  }
  return mods | MOD_NOREPEAT;
}

std::array<HotKeyPlan, 3> PlanHotKeys(int scrollKey, int scrollLetter, int shotKey, int shotLetter,
                                      int videoKey, int videoLetter) {
  auto make = [](int key, int letter, bool taken) {
    HotKeyPlan p;
    p.wanted = key != kHotKeyNone && !taken;
    p.modifiers = HotKeyModifiers(key);
    p.key = static_cast<UINT>('A' + letter);
    return p;
  };
  bool shotOnScroll = shotKey == scrollKey && shotLetter == scrollLetter;
  bool videoTaken = (videoKey == scrollKey && videoLetter == scrollLetter) ||
                    (videoKey == shotKey && videoLetter == shotLetter);
  return {make(scrollKey, scrollLetter, false), make(shotKey, shotLetter, shotOnScroll),
          make(videoKey, videoLetter, videoTaken)};
}

void SeedRand01(uint32_t state) {
  g_randState = state;
  g_randSeeded = true;
}

double Rand01() {
  if (!g_randSeeded) SeedRand01(GetTickCount());
  g_randState = g_randState * 1664525u + 1013904223u;
  return static_cast<double>(g_randState >> 8) / 16777216.0;
}

int IdleDropDelayMs(bool notchEnabled, int notchIdle) {
  if (!notchEnabled) return -1;
  double lo, hi;
  switch (notchIdle) {
    case 1: lo = 240; hi = 600; break;
    case 2: lo = 60; hi = 180; break;
    case 3: lo = 20; hi = 60; break;
    default: return -1;
  }
  double u = Rand01();
  return static_cast<int>((lo + u * (hi - lo)) * 1000.0);
}

GoogleConnectPlan PlanGoogleConnect(bool gmail, bool hasGmailCredentials,
                                    bool hasCalendarCredentials) {
  GoogleConnectPlan p;
  if (gmail && hasGmailCredentials) {
    p.connect = true;
    p.text = L"Se abrió el navegador para conectar Gmail. Si no lo ves, el enlace está copiado: "
             L"pégalo en tu navegador.";
  } else if (!gmail && hasCalendarCredentials) {
    p.connect = true;
    p.text = L"Se abrió el navegador para conectar Calendar y Tareas. Si no lo ves, el enlace "
             L"está copiado: pégalo en tu navegador.";
  } else if (gmail) {
    p.text = L"Para Gmail necesitas tus propias credenciales de Google. Sigue los pasos del "
             L"archivo que se abrió (google.ini), pégalas ahí y vuelve a pulsar «Conectar Gmail».";
  } else {
    p.text = L"Faltan tus credenciales de Google en google.ini (sección [Gmail]): sirven también "
             L"para Calendar y Tareas. Habilita en tu proyecto Google Calendar API y Google Tasks "
             L"API.";
  }
  return p;
}

bool NotchLoggingWanted(bool loggingOption) {
  return loggingOption || GetEnvironmentVariableW(L"NOTCH_LOG", nullptr, 0) != 0;
}
