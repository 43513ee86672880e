// What a click on a card does, against recording fakes of everything it
// reaches (launcher, toast activator, mail opener, source hooks, plugin
// clicks, input box, editors, key chords, service and update); which texts
// OpenUri lets through; the service warning and the update card as
// sequences; the favourite and blocked toggles in a temporary notch.ini.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "base/start_thread.h"
#include "base/util.h"
#include "config/config.h"
#include "desktop/app_identity.h"
#include "notch/queue/activation.h"
#include "notch/queue/controller.h"
#include "notch/queue/card_queue.h"
#include "notch/queue/notch_ini.h"
#include "support/desktop_support.h"

namespace {

using Events = std::vector<std::string>;

// Makes text fit to compare in plain strings: ASCII stays, an em dash turns into "--" and anything
// else into "?", so "Para Luis — Comida" is noted as "Para Luis -- Comida". A letter with an
// accent can't be told from another one here; text that matters byte by byte has to be checked as
// UTF-8.
std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c == 0x2014 ? std::string("--") : std::string(1, static_cast<char>(c < 128 ? c : '?'));
  return s;
}

// Every receiver a click can reach is replaced by a fake that writes one line into events, with
// its fields split by bars. A test calls the controller, then compares the lines that Take hands
// back, so a call to the wrong receiver shows as clearly as one that never came.
class Activation : public ::testing::Test {
 protected:
  void SetUp() override {
    savedConfig = g_config;
    g_config = Config{};
    dir = qvtest::NewTempDir(L"activate");
    ini = dir + L"\\notch.ini";
    // The path is switched before ReloadRules and before any card is added, so whatever the
    // controller reads from or writes to notch.ini stays in the temporary folder.
    SetNotchIniPathForTest(ini);
    ctl.graphicsHook = [] { return true; };
    ctl.ReloadRules();
    // The setter hands back the function that was in place, which TearDown puts in again. Null
    // file, parameter and verb fields are noted as empty text, so "launch x||" means that neither
    // parameters nor a verb were given. TRUE tells the caller the launch worked although nothing
    // was started.
    previousShell = SetShellExecuteForLaunch([this](SHELLEXECUTEINFOW* sei) {
      Note("launch " + Narrow(sei->lpFile ? sei->lpFile : L"") + "|" +
           Narrow(sei->lpParameters ? sei->lpParameters : L"") + "|" + Narrow(sei->lpVerb ? sei->lpVerb : L""));
      return TRUE;
    });
    previousInput = SetSendInputForChords([this](UINT count, INPUT* inputs) {
      std::string keys = "keys";
      // Only the first half of the batch is noted: a chord sent as presses followed by releases
      // then shows each key once. Four inputs for Windows + N give "keys 5B 4E".
      for (UINT i = 0; i < count / 2; ++i) {
        // A space, at most four hex digits (wVk is 16 bits wide) and the ending zero take six
        // bytes.
        char hex[8];
        snprintf(hex, sizeof(hex), " %02X", inputs[i].ki.wVk);
        keys += hex;
      }
      Note(keys);
      // SendInput answers with the number of events it inserted, so the full count stands for
      // success.
      return count;
    });
    NotchActionSeams& a = ctl.actions;
    a.sendClick = [this](const std::string& p, const std::string& s, const std::string& i, const std::string& x) {
      Note("click " + p + "|" + s + "|" + i + "|" + x);
    };
    a.openMail = [this](const std::wstring& account, const std::wstring& address) {
      Note("mail " + Narrow(account) + "|" + Narrow(address));
    };
    // This fake may run on a worker thread, so activatorResult has to be set before Activate is
    // called.
    a.toastActivator = [this](const std::wstring& app, const std::wstring& args) {
      Note("activator " + Narrow(app) + "|" + Narrow(args));
      return activatorResult;
    };
    // No window opens. The callback is kept in onSubmit, and a test calls it with a text to play
    // the user who types and presses the button.
    a.inputBox = [this](const std::wstring& title, const std::wstring& prompt, bool multi, const std::wstring& button,
                        std::function<void(const std::wstring&)> submit) {
      Note("input " + Narrow(title) + "|" + Narrow(prompt) + "|" + (multi ? "multi" : "single") + "|" +
           Narrow(button));
      onSubmit = std::move(submit);
    };
    a.openEditor = [this](const std::wstring& p) { Note("editor " + Narrow(p)); };
    a.openVideoEditor = [this](const std::wstring& p) { Note("video editor " + Narrow(p)); };
    a.openFile = [this](const std::wstring& p) { Note("open file " + Narrow(p)); };
    // Notes the id exactly as the controller passes it; the expected events show it in lower case,
    // while the activator gets the spelling of the card.
    a.findAppWindow = [this](const std::wstring& aumid) {
      Note("find " + Narrow(aumid));
      return appWindow;
    };
    // Leaves no event, so a lookup of the target never shows in the expected lists; only a launch
    // that follows from it does.
    a.launchTarget = [this](const std::wstring&) { return launchTarget; };
    // The flag tells a request to start the service from a mere query. The answers used in these
    // tests are 1 for running, 0 for stopped and -1 for unknown.
    a.serviceState = [this](bool start) {
      Note(start ? "service start" : "service query");
      return serviceResult;
    };
    // Installing fails here each time, with a text of its own that the update test later looks for
    // on a card.
    a.installFrom = [this](const UpdateInfo& info, std::wstring& error) {
      Note("install " + Narrow(info.url));
      error = L"La firma no coincide.";
      return false;
    };
    // Stands in for the post to the UI thread: closures wait in a list until RunPosted runs them
    // on the test's thread. Workers call this, hence the lock.
    a.post = [this](std::function<void()> fn) {
      std::lock_guard<std::mutex> hold(lock);
      posted.push_back(std::move(fn));
    };
    // The kinds as the expected events show them: 0 read, 1 archive, 2 trash, 3 complete a task, 4
    // reply, 5 new task. The text field depends on the kind: it holds the reply, the title of the
    // new task or, for a completed task, the id of its list.
    ctl.googleAction = [this](int kind, const std::string& id, const std::string& text, const std::wstring& account) {
      Note("google " + std::to_string(kind) + "|" + id + "|" + text + "|" + Narrow(account));
    };
    ctl.githubMarkRead = [this](const std::string& id) { Note("github " + id); };
  }
  void TearDown() override {
    SetShellExecuteForLaunch(previousShell);
    SetSendInputForChords(previousInput);
    // Workers still running post into this fixture: let them end first.
    Settle(qvtest::Deadline(300));
    // The cards go while the path still points into the temporary folder, and only then are the
    // path and the folder given up.
    ctl.DestroyAll();
    SetNotchIniPathForTest(L"");
    qvtest::RemoveTree(dir);
    g_config = savedConfig;
  }

  // Called from the test's thread and from workers. The mutex is not recursive, so this must not
  // be called by code that already holds it.
  void Note(const std::string& e) {
    std::lock_guard<std::mutex> hold(lock);
    events.push_back(e);
  }
  // Runs what the workers posted, as the UI thread would.
  void RunPosted() {
    std::vector<std::function<void()>> run;
    {
      std::lock_guard<std::mutex> hold(lock);
      // The list is swapped out under the lock and run without it: a closure may note an event or
      // post another one, and both take the same mutex. What is posted during the run lands in the
      // emptied list and waits for the next call.
      run.swap(posted);
    }
    for (auto& fn : run) fn();
  }
  size_t EventCount() {
    std::lock_guard<std::mutex> hold(lock);
    return events.size();
  }
  // Waits for at least n events (the launcher and the activator work on
  // threads of their own), then a little longer for any that should not come.
  Events Take(size_t n) {
    // Posted work runs at each check, so events that only come out of a posted closure count as
    // well. If the five seconds pass first, the events so far are returned and the caller's
    // comparison shows what is missing. With n = 0 there is nothing to wait for, and only the
    // pause below remains.
    desk::PumpUntil([&] {
      RunPosted();
      return EventCount() >= n;
    }, qvtest::Deadline(5000));
    Settle(qvtest::Deadline(150));
    std::lock_guard<std::mutex> hold(lock);
    Events out;
    // The swap empties the record, so each Take answers only for what happened since the one
    // before.
    out.swap(events);
    return out;
  }
  // Runs what is posted for ms (a deadline: no more events may come by then).
  void Settle(DWORD ms) {
    ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
      RunPosted();
      desk::PumpFor(10);
    }
    // Picks up what arrived during the last pump, after the loop's own call had already run.
    RunPosted();
  }
  // Gives the toast a fresh id, replacing any it came with, and appends one more line so that no
  // card is without text. The id is copied before the move because the toast is handed over to the
  // controller.
  uint64_t Add(Toast t) {
    t.id = ++nextId;
    t.lines.push_back(L"T\u00edtulo");
    uint64_t id = t.id;
    ctl.AddToast(std::move(t));
    return id;
  }
  bool HasCard(uint64_t id) const {
    return std::any_of(ctl.cards.begin(), ctl.cards.end(), [&](const NotchCard& c) { return c.toast.id == id; });
  }

  // Declared first, so it is destroyed last, after the members its fakes write to. That is why
  // TearDown lets the workers end and destroys the cards while the whole fixture still exists.
  NotchController ctl;
  Config savedConfig;
  std::wstring dir, ini;
  ShellExecuteFn previousShell;
  SendInputFn previousInput;
  // Guards events and posted, the two lists that workers add to. The answers the fakes give are
  // read without it, so tests set them before they start an action.
  std::mutex lock;
  Events events;
  std::vector<std::function<void()>> posted;
  std::function<void(const std::wstring&)> onSubmit;
  // The default is a failure: a test that doesn't set it sees the fallback that follows a failed
  // activator.
  HRESULT activatorResult = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  HWND appWindow = nullptr;
  std::wstring launchTarget;
  int serviceResult = 1;
  uint64_t nextId = 100;
};

Toast Card(const wchar_t* appId, const wchar_t* launch = L"", const wchar_t* type = L"foreground") {
  Toast t;
  t.appId = appId;
  t.launch = launch;
  t.activationType = type;
  return t;
}

// Takes and returns the toast by value so that it can wrap Card in a single expression. The first
// button added has index 0, the number that Activate is given.
Toast WithButton(Toast t, const wchar_t* label, const wchar_t* arguments, const wchar_t* type) {
  t.actions.push_back(ToastAction{label, arguments, type});
  return t;
}

// One row for each route through Activate. The sender's id decides first and the button's type
// second: "gmail" or "notch" as a type counts only on the notch's own cards, while on a Windows
// toast the same arguments go to the application's activator as plain text.
TEST_F(Activation, EachKindOfCardAndButtonReachesItsReceiverOnly) {
  // The account is part of the sender id. The body click has to take it from there, since the
  // address in launch doesn't name it; the buttons carry it in their arguments.
  const wchar_t* kMail = L"notch:gmail:ana@example.com";
  const wchar_t* kApp = L"Contoso.Chat_8wekyb3d8bbwe!App";
  struct Case {
    const char* what;
    Toast card;
    // -1 is a click on the body, 0 the first button. An index past the last button, such as 5 on a
    // card with one, acts as the body's launch text sent to the activator.
    int action;
    HRESULT activator;
    Events expected;
  };
  const HRESULT kFails = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  Case cases[] = {
      {"plugin body", Card(L"plugin:weather", L"weather|c7"), -1, S_OK, {"click weather|notch.card|c7|"}},
      {"plugin button", WithButton(Card(L"plugin:weather", L"weather|c7"), L"Ver", L"weather|c7|open", L"plugin"), 0,
       S_OK, {"click weather|notch.card|c7|open"}},
      {"plugin target without a bar", Card(L"plugin:weather", L"weather"), -1, S_OK, {}},
      {"information card body", InfoToast(1, L"Hola"), -1, S_OK, {}},
      {"gmail body", Card(kMail, L"https://mail.google.com/mail/u/0/#inbox/18c2", L"protocol"), -1, S_OK,
       {"mail ana@example.com|https://mail.google.com/mail/u/0/#inbox/18c2"}},
      {"gmail archive", WithButton(Card(kMail), L"Archivar", L"archive:ana@example.com|18c2", L"gmail"), 0, S_OK,
       {"google 1|18c2||ana@example.com"}},
      {"gmail read", WithButton(Card(kMail), L"Le\u00eddo", L"read:ana@example.com|18c2", L"gmail"), 0, S_OK,
       {"google 0|18c2||ana@example.com"}},
      {"gmail unknown verb trashes", WithButton(Card(kMail), L"X", L"purge:ana@example.com|18c2", L"gmail"), 0, S_OK,
       {"google 2|18c2||ana@example.com"}},
      {"gmail bar before the colon", WithButton(Card(kMail), L"X", L"archive|ana@example.com:18c2", L"gmail"), 0, S_OK,
       {}},
      {"gmail without an id", WithButton(Card(kMail), L"X", L"archive:ana@example.com|", L"gmail"), 0, S_OK, {}},
      {"github read", WithButton(Card(L"notch:github"), L"Le\u00edda", L"read:9123", L"github"), 0, S_OK,
       {"github 9123"}},
      {"github without read:", WithButton(Card(L"notch:github"), L"Le\u00edda", L"9123", L"github"), 0, S_OK, {}},
      {"show a video in its folder", WithButton(Card(L"notch:shot"), L"Mostrar", L"vshow:C:\\a b\\x.mp4", L"notch"), 0,
       S_OK, {"launch explorer.exe|/select,\"C:\\a b\\x.mp4\"|"}},
      {"edit a shot", WithButton(Card(L"notch:shot"), L"Editar", L"edit:C:\\s.png", L"notch"), 0, S_OK,
       {"editor C:\\s.png"}},
      {"edit a video", WithButton(Card(L"notch:shot"), L"Recortar", L"vedit:C:\\v.mp4", L"notch"), 0, S_OK,
       {"video editor C:\\v.mp4"}},
      {"reply without a bar", WithButton(Card(kMail), L"Responder", L"reply:ana@example.com", L"notch"), 0, S_OK, {}},
      {"an unknown notch verb", WithButton(Card(L"notch:shot"), L"X", L"format:C:", L"notch"), 0, S_OK, {}},
      {"a notch card's unknown type", WithButton(Card(L"notch:shot"), L"X", L"whatever", L"foreground"), 0, S_OK, {}},
      {"a windows button whose activator fails", WithButton(Card(kApp), L"Me gusta", L"action=like", L"background"), 0,
       kFails, {"activator Contoso.Chat_8wekyb3d8bbwe!App|action=like", "keys 5B 4E"}},
      {"a windows button whose activator works", WithButton(Card(kApp), L"Me gusta", L"action=like", L"foreground"), 0,
       S_OK, {"activator Contoso.Chat_8wekyb3d8bbwe!App|action=like"}},
      {"a windows button out of range: the body's launch", WithButton(Card(kApp, L"open=1"), L"A", L"a", L"foreground"),
       5, S_OK, {"activator Contoso.Chat_8wekyb3d8bbwe!App|open=1"}},
      {"a windows toast's gmail button", WithButton(Card(kApp), L"X", L"trash:ana@example.com|18c2", L"gmail"), 0, S_OK,
       {"activator Contoso.Chat_8wekyb3d8bbwe!App|trash:ana@example.com|18c2"}},
      {"a windows toast's notch button", WithButton(Card(kApp), L"X", L"edit:\\\\host\\x.png", L"notch"), 0, S_OK,
       {"activator Contoso.Chat_8wekyb3d8bbwe!App|edit:\\\\host\\x.png"}},
      {"a system button", WithButton(Card(kApp), L"", L"dismiss", L"system"), 0, kFails, {}},
      {"a protocol button", WithButton(Card(kApp), L"Abrir", L"https://contoso.example/t/1", L"protocol"), 0, S_OK,
       {"launch https://contoso.example/t/1||open"}},
      {"a protocol body with a program", Card(kApp, L"file:///C:/windows/system32/notepad.exe", L"protocol"), -1,
       S_OK, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    activatorResult = c.activator;
    uint64_t id = Add(c.card);
    // Without this check, a card that was never queued would pass the test below that it has left.
    ASSERT_TRUE(HasCard(id));
    ctl.Activate(id, c.action);
    // Looked at before Take runs any posted work, so the card must be gone by the time Activate
    // returns.
    EXPECT_FALSE(HasCard(id)) << "the card leaves before its action runs";
    // Comparing whole lists also catches extra calls: the system button fails if the activator or
    // the key chord shows up, even though its row makes the activator fail.
    EXPECT_EQ(Take(c.expected.size()), c.expected);
  }
}

// Only an existing file on a drive, named by a card whose sender is the screenshot one, may open.
// Each other row changes one of these conditions and must leave no event.
TEST_F(Activation, AScreenshotCardsBodyOpensItsOwnFileOnly) {
  const std::wstring shot = dir + L"\\Captura de prueba.png";
  // The bytes are no real image; for this test the file only has to exist, unlike the missing one
  // below.
  qvtest::WriteFileBytes(shot, "png");
  const std::wstring missing = dir + L"\\Borrada.png";
  const wchar_t* kApp = L"Contoso.Chat_8wekyb3d8bbwe!App";
  struct Case {
    const char* what;
    std::wstring appId;
    std::wstring launch;
    Events expected;
  };
  const Case cases[] = {
      {"the capture's file", L"notch:screenshot", shot, {"open file " + Narrow(shot)}},
      {"a capture whose file is gone", L"notch:screenshot", missing, {}},
      {"a capture naming a folder", L"notch:screenshot", dir, {}},
      {"a capture naming another machine", L"notch:screenshot", L"\\\\host\\share\\x.png", {}},
      {"a windows toast's drive path", kApp, shot, {}},
      {"another notch card's drive path", L"notch:info", shot, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Toast t = Card(c.appId.c_str(), c.launch.c_str(), L"protocol");
    // Set on all rows, so the capture opens in spite of a flag that otherwise makes body clicks do
    // nothing.
    t.noBodyClick = true;
    ctl.Activate(Add(t), -1);
    // Take settles: no launch of the path or activator follows.
    EXPECT_EQ(Take(c.expected.size()), c.expected);
  }
}

// Follows the fallback step by step: the activator with the card's empty launch text, then the
// search for the application's window, then a launch of its Applications-folder item. A step that
// succeeds ends the chain.
TEST_F(Activation, AWindowsBodyBringsTheAppForwardElseStartsItFromTheAppsFolder) {
  const wchar_t* kApp = L"Contoso.Chat_8wekyb3d8bbwe!App";
  // A real window of the test's own, because the controller gets a handle it is meant to bring
  // forward.
  HWND mine = desk::MakeTestWindow(L"QvTest.AppWindow", DefWindowProcW, 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_TRUE(mine);
  struct Case {
    const char* what;
    HWND window;
    std::wstring target;
    Events expected;
  };
  // The first row has both a window and a target, which shows that the window wins and nothing is
  // launched. The third has a target that is a plain program path; it is not started, so the
  // events end with the search.
  const Case cases[] = {
      {"its window", mine, L"shell:AppsFolder\\Contoso.Chat_8wekyb3d8bbwe!App",
       {"activator Contoso.Chat_8wekyb3d8bbwe!App|", "find contoso.chat_8wekyb3d8bbwe!app"}},
      {"its Applications-folder item", nullptr, L"shell:AppsFolder\\Contoso.Chat_8wekyb3d8bbwe!App",
       {"activator Contoso.Chat_8wekyb3d8bbwe!App|", "find contoso.chat_8wekyb3d8bbwe!app",
        "launch shell:AppsFolder\\Contoso.Chat_8wekyb3d8bbwe!App||"}},
      {"a program path is no Applications-folder item", nullptr, L"C:\\Program Files\\Contoso\\chat.exe",
       {"activator Contoso.Chat_8wekyb3d8bbwe!App|", "find contoso.chat_8wekyb3d8bbwe!app"}},
      {"nothing", nullptr, L"", {"activator Contoso.Chat_8wekyb3d8bbwe!App|", "find contoso.chat_8wekyb3d8bbwe!app"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    appWindow = c.window;
    launchTarget = c.target;
    ctl.Activate(Add(Card(kApp)), -1);
    EXPECT_EQ(Take(c.expected.size()), c.expected);
  }
  DestroyWindow(mine);
}

TEST_F(Activation, TheReplyBoxSendsTheTypedTextToTheAccount) {
  // The address and the message id come from the button's arguments, in the same account|id form
  // as the other mail buttons.
  Toast mail = WithButton(Card(L"notch:gmail:ana@example.com"), L"Responder", L"reply:ana@example.com|18c2", L"notch");
  // The prompt is built from these two lines, the sender and the subject. Add is not used here
  // because it would append a third line.
  mail.lines = {L"Luis", L"Comida"};
  uint64_t id = ++nextId;
  mail.id = id;
  ctl.AddToast(Toast(mail));
  ctl.Activate(id, 0);
  EXPECT_EQ(Take(1), Events{"input Responder|Para Luis -- Comida|multi|Enviar"});
  ASSERT_TRUE(onSubmit);
  // The accented letter U+00E1 has to arrive as the two bytes C3 A1: the text is handed on as
  // UTF-8, not narrowed character by character.
  onSubmit(L"Vale, a las dos \u00e1");
  EXPECT_EQ(Take(1), Events{"google 4|18c2|Vale, a las dos \xC3\xA1|ana@example.com"});
}

TEST_F(Activation, NewTaskAndCompletedTask) {
  ctl.OpenNewTask();
  ASSERT_EQ(ctl.cards.size(), 1u);
  // Without an account there is nowhere to create a task, so an information card appears in place
  // of the input box.
  EXPECT_EQ(ctl.cards[0].toast.lines.back(), L"Activa las tareas de una cuenta de Google en Ajustes");
  EXPECT_TRUE(Take(0).empty());

  // With two accounts the new task goes to the first one, as both the prompt and the event show.
  ctl.googleAccounts = {L"ana@example.com", L"luis@example.com"};
  ctl.OpenNewTask();
  EXPECT_EQ(Take(1), Events{"input Nueva tarea|Se crea para hoy en ana@example.com|single|Crear"});
  onSubmit(L"Comprar pan");
  // The id field is empty, as the task has none yet.
  EXPECT_EQ(Take(1), Events{"google 5||Comprar pan|ana@example.com"});

  TaskItem a{"t1", "l1", L"Uno", L"ana@example.com"}, b{"t2", "l2", L"Dos", L"luis@example.com"};
  ctl.tasks = {a, b};
  // With two tasks, 2 is the first index past the end. No Take follows directly, so an event from
  // any of these calls would turn up in the comparison at the end of the test.
  for (int bad : {-1, 2, 99}) ctl.CompleteTask(bad);
  EXPECT_EQ(ctl.tasks.size(), 2u);
  ctl.CompleteTask(1);
  ASSERT_EQ(ctl.tasks.size(), 1u);
  // The task leaves the local list within the call, before any answer from the service.
  EXPECT_EQ(ctl.tasks[0].id, "t1");
  EXPECT_EQ(Take(1), Events{"google 3|t2|l2|luis@example.com"});
}

// Schemes are compared without regard to case and may hold plus signs, dots and hyphens after
// their first letter.
TEST(OpenUriRule, OnlyRealSchemesOtherThanFilesAndShellPaths) {
  const wchar_t* opened[] = {L"https://x", L"HTTP://x", L"mailto:a@b", L"ms-settings:notifications", L"zoommtg://x",
                             L"a+b.c-d:x"};
  for (const wchar_t* t : opened) EXPECT_TRUE(IsOpenableUri(t)) << Narrow(t);
  // A scheme needs at least two characters, which keeps drive letters such as "c:" out, and must
  // begin with a letter. Control characters are refused anywhere in the text, including the line
  // feed at the end and U+0085.
  const std::wstring refused[] = {L"C:\\x",
                                  L"c:",
                                  L"\\\\?\\C:\\x.exe",
                                  L"\\\\server\\share\\x.exe",
                                  L"file:///C:/x.exe",
                                  L"FILE://host/x",
                                  L"shell:AppsFolder\\x",
                                  L"Shell:startup",
                                  L"",
                                  L"x:y",
                                  L"1ab:x",
                                  L"a_b:x",
                                  L"noscheme",
                                  L"ab\tc:d",
                                  L"https://x\n",
                                  L"https://x" + std::wstring(1, L'\x85'),
                                  L"https://" + std::wstring(2049 - 8, L'a')};
  // The cut keeps the message short for the entry that is 2049 characters long.
  for (const std::wstring& t : refused) EXPECT_FALSE(IsOpenableUri(t)) << Narrow(t.substr(0, 40));
  EXPECT_TRUE(IsOpenableUri(L"https://" + std::wstring(2048 - 8, L'a')));
}

// The service warning and the update card over their inputs.
class ServiceAndUpdate : public Activation {};

// Counts by sender and tag together, so other information cards don't disturb the result.
size_t WarningCards(const NotchController& ctl) {
  return static_cast<size_t>(std::count_if(ctl.cards.begin(), ctl.cards.end(), [](const NotchCard& c) {
    return c.toast.appId == L"notch:info" && c.toast.tag == L"wpn";
  }));
}

// Each step gives a service state and the number of warnings expected after it. An unknown state
// breaks the run: in 0, -1, 0 the last check counts as the first again. Once the card is out, an
// unknown state leaves it and only a running service takes it away.
TEST_F(ServiceAndUpdate, TheWarningNeedsTwoStoppedChecksInARow) {
  struct Step {
    int state;
    size_t cards;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"stopped then running", {{0, 0}, {1, 0}}},
      {"stopped, unknown, stopped", {{0, 0}, {-1, 0}, {0, 0}}},
      {"two stopped, a third, running", {{0, 0}, {0, 1}, {0, 1}, {1, 0}}},
      {"unknown keeps the card", {{0, 0}, {0, 1}, {-1, 1}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The controller is shared by the rows, so its cards and both warning fields are put back. A
    // count of 1 left from a row before would make the first stopped check show the card.
    ctl.DestroyAll();
    ctl.cards.clear();
    ctl.serviceStoppedChecks = 0;
    ctl.serviceWarningOut = false;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      ctl.CheckNotificationService(c.steps[i].state);
      EXPECT_EQ(WarningCards(ctl), c.steps[i].cards) << "after step " << i + 1;
    }
  }
  // The card itself.
  ctl.cards.clear();
  ctl.serviceStoppedChecks = 0;
  ctl.serviceWarningOut = false;
  ctl.CheckNotificationService(0);
  ctl.CheckNotificationService(0);
  ASSERT_EQ(ctl.cards.size(), 1u);
  const Toast& t = ctl.cards[0].toast;
  EXPECT_EQ(t.lines, (std::vector<std::wstring>{L"Windows no est\u00e1 entregando notificaciones",
                                                L"Su servicio de notificaciones est\u00e1 detenido."}));
  EXPECT_TRUE(t.noBodyClick);
  ASSERT_EQ(t.actions.size(), 1u);
  EXPECT_EQ(t.actions[0].label, L"Arrancar");
  // This argument, together with the "notch" type, is what Activate turns into the request to
  // start the service.
  EXPECT_EQ(t.actions[0].arguments, L"wpnstart");
  EXPECT_EQ(t.actions[0].activationType, L"notch");
}

TEST_F(ServiceAndUpdate, DoNotDisturbHoldsTheWarningButTheCountGoesOn) {
  g_config.DoNotDisturb = 1;
  // Three stopped checks pass without a card. The count is kept and the warning isn't marked as
  // shown, so one more check is enough once do-not-disturb is off.
  for (int i = 0; i < 3; ++i) ctl.CheckNotificationService(0);
  EXPECT_EQ(WarningCards(ctl), 0u);
  g_config.DoNotDisturb = 0;
  ctl.CheckNotificationService(0);
  EXPECT_EQ(WarningCards(ctl), 1u);
}

TEST_F(ServiceAndUpdate, ArrancarStartsTheServiceAndTellsHowItWent) {
  struct Case {
    int result;
    const wchar_t* text;
  };
  const Case cases[] = {{1, L"Las notificaciones de Windows vuelven a funcionar."},
                        {0, L"No se pudo arrancar el servicio. Reinicia el equipo para recuperarlo."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    ctl.cards.clear();
    ctl.serviceStoppedChecks = 0;
    ctl.serviceWarningOut = false;
    serviceResult = c.result;
    ctl.CheckNotificationService(0);
    ctl.CheckNotificationService(0);
    ASSERT_EQ(ctl.cards.size(), 1u);
    ctl.Activate(ctl.cards[0].toast.id, 0);
    // The start runs on a worker and its outcome is posted back; the pause inside Take gives that
    // closure time to put up the result card checked next.
    EXPECT_EQ(Take(1), Events{"service start"});
    // The warning left when its button was clicked, so the one card here is the result.
    ASSERT_EQ(ctl.cards.size(), 1u);
    EXPECT_EQ(ctl.cards[0].toast.lines.back(), c.text);
    // Both fields start afresh whether the start worked or not, so a service that is still stopped
    // brings the warning back after two more checks.
    EXPECT_FALSE(ctl.serviceWarningOut);
    EXPECT_EQ(ctl.serviceStoppedChecks, 0);
  }
}

TEST_F(ServiceAndUpdate, EachVersionIsAnnouncedOnceAndOnlyWhenItsCardIsShown) {
  // The last field holds the notes. They are empty here, so the card's third line is the standard
  // sentence; version 2.1.0 below shows its notes there instead.
  UpdateInfo info{L"2.0.1", L"https://updates.example/q.exe", L"ab", L""};
  // Do-not-disturb drops the card: the version stays unannounced.
  g_config.DoNotDisturb = 1;
  ctl.AnnounceUpdate(info);
  EXPECT_TRUE(ctl.cards.empty());
  EXPECT_EQ(ReadIniString(ini, L"Update", L"Announced", L"<none>"), L"<none>");
  g_config.DoNotDisturb = 0;
  ctl.AnnounceUpdate(info);
  ASSERT_EQ(ctl.cards.size(), 1u);
  EXPECT_EQ(ReadIniString(ini, L"Update", L"Announced", L""), L"2.0.1");
  // This refers to a card inside the queue, so it is read only before the announcements below add
  // further cards.
  const Toast& t = ctl.cards[0].toast;
  EXPECT_EQ(t.appId, L"notch:update");
  EXPECT_EQ(t.lines, (std::vector<std::wstring>{L"Hay una versi\u00f3n nueva", L"Quorvane 2.0.1",
                                                L"Se instala sola y se vuelve a abrir."}));
  EXPECT_TRUE(t.noBodyClick);
  ASSERT_EQ(t.actions.size(), 1u);
  EXPECT_EQ(t.actions[0].label, L"Instalar ahora");
  // The same version again (also after a restart: the file says so) adds nothing.
  NotchController restarted;
  // This second controller has nothing in memory about the version; only notch.ini can tell it
  // that 2.0.1 was announced.
  restarted.graphicsHook = [] { return true; };
  restarted.AnnounceUpdate(info);
  EXPECT_TRUE(restarted.cards.empty());
  ctl.AnnounceUpdate(info);
  EXPECT_EQ(ctl.cards.size(), 1u);
  // A newer one has its notes.
  ctl.AnnounceUpdate(UpdateInfo{L"2.1.0", L"https://updates.example/r.exe", L"cd", L"Arreglos"});
  ASSERT_EQ(ctl.cards.size(), 2u);
  EXPECT_EQ(ctl.cards[1].toast.lines.back(), L"Arreglos");
  EXPECT_EQ(ReadIniString(ini, L"Update", L"Announced", L""), L"2.1.0");
  // A click beside the button does nothing; the button installs, and its
  // failure is shown.
  uint64_t id = ctl.cards[1].toast.id;
  ctl.Activate(id, -1);
  EXPECT_TRUE(Take(0).empty());
  ctl.AnnounceUpdate(UpdateInfo{L"2.2.0", L"https://updates.example/s.exe", L"", L""});
  ctl.Activate(ctl.cards.back().toast.id, 0);
  EXPECT_EQ(Take(1), Events{"install https://updates.example/s.exe"});
  // The text is the one the fake installer put into error, carried back from the worker to the
  // card.
  EXPECT_EQ(ctl.cards.back().toast.lines.back(), L"La firma no coincide.");
  // The download notice is a card of its own and is still in the queue when the failure is added
  // after it.
  bool downloading = std::any_of(ctl.cards.begin(), ctl.cards.end(), [](const NotchCard& c) {
    return c.toast.lines.back() == L"Descargando la actualizaci\u00f3n\u2026";
  });
  EXPECT_TRUE(downloading);
}

// A worker thread the system refuses ends nothing: each action answers as
// when it failed (the activator's fallback, the service not started, the
// download not made).
TEST_F(ServiceAndUpdate, AThreadTheSystemRefusesIsAFailedAction) {
  const wchar_t* kApp = L"Contoso.Chat_8wekyb3d8bbwe!App";
  SetThreadStartsRefusedForTest(true);
  // A body click: the application's window is looked for, no activator runs.
  ctl.Activate(Add(Card(kApp)), -1);
  // The window search still runs, although the worker that would have called the activator never
  // started. launchTarget is empty in this test, so no launch follows.
  EXPECT_EQ(Take(1), Events{"find contoso.chat_8wekyb3d8bbwe!app"});
  // A button: the notification centre (Windows key + N).
  ctl.Activate(Add(WithButton(Card(kApp), L"Ver", L"view", L"foreground")), 0);
  EXPECT_EQ(Take(1), Events{"keys 5B 4E"});
  // "Arrancar": the service was not started.
  ctl.cards.clear();
  ctl.serviceStoppedChecks = 0;
  ctl.CheckNotificationService(0);
  ctl.CheckNotificationService(0);
  ASSERT_EQ(ctl.cards.size(), 1u);
  ctl.Activate(ctl.cards[0].toast.id, 0);
  // No "service start" event: that call belongs to the worker. The card with the failure text must
  // appear all the same, and the counters must be reset as after a real failed start.
  EXPECT_TRUE(Take(0).empty());
  ASSERT_EQ(ctl.cards.size(), 1u);
  EXPECT_EQ(ctl.cards[0].toast.lines.back(), L"No se pudo arrancar el servicio. Reinicia el equipo para recuperarlo.");
  EXPECT_FALSE(ctl.serviceWarningOut);
  EXPECT_EQ(ctl.serviceStoppedChecks, 0);
  // "Instalar ahora": nothing was downloaded.
  ctl.cards.clear();
  ctl.AnnounceUpdate(UpdateInfo{L"4.0.1", L"https://updates.example/t.exe", L"", L""});
  ASSERT_EQ(ctl.cards.size(), 1u);
  ctl.Activate(ctl.cards[0].toast.id, 0);
  EXPECT_TRUE(Take(0).empty());
  ASSERT_FALSE(ctl.cards.empty());
  EXPECT_EQ(ctl.cards.back().toast.lines.back(), L"No se pudo descargar la actualizaci\u00f3n.");
  // The switch is not part of the fixture and TearDown leaves it alone, so it is turned off here
  // for the tests that follow.
  SetThreadStartsRefusedForTest(false);
}

// A version without an address is still announced. Clicking its button takes the card away but
// calls no installer.
TEST_F(ServiceAndUpdate, InstallWithoutAnAddressDoesNothing) {
  ctl.AnnounceUpdate(UpdateInfo{L"3.0", L"", L"", L""});
  ASSERT_EQ(ctl.cards.size(), 1u);
  ctl.Activate(ctl.cards[0].toast.id, 0);
  EXPECT_TRUE(Take(0).empty());
  EXPECT_TRUE(ctl.cards.empty()) << "no download notice either";
}

// The toggles change notch.ini as it is now and take the cards they concern.
TEST_F(Activation, FavouriteAndBlockedTogglesWriteTheListsAndTakeTheCards) {
  const wchar_t* kApp = L"Contoso.Chat_8wekyb3d8bbwe!App";
  // The two cards are added from left to right, so cards[0] belongs to the toggled application and
  // cards[1] to the other one.
  uint64_t first = Add(Card(kApp)), other = Add(Card(L"Fabrikam.Mail"));
  ctl.ToggleFavourite(kApp);
  // "slack" is in the list without this test having added it; the new id is appended after a
  // semicolon, in lower case. The card already waiting is marked at once.
  EXPECT_EQ(ReadIniString(ini, L"Special", L"Apps", L""), L"slack;contoso.chat_8wekyb3d8bbwe!app");
  EXPECT_TRUE(ctl.cards[0].special);
  EXPECT_FALSE(ctl.cards[1].special);

  // The settings window adds a blocked app meanwhile: it is kept.
  ASSERT_TRUE(WriteIniString(ini, L"Blocked", L"Apps", L"northwind.app"));
  ctl.ToggleBlocked(kApp);
  EXPECT_EQ(ReadIniString(ini, L"Blocked", L"Apps", L""), L"northwind.app;contoso.chat_8wekyb3d8bbwe!app");
  // Blocking an application also takes it off the favourites, so it is never in both lists.
  EXPECT_EQ(ReadIniString(ini, L"Special", L"Apps", L""), L"slack");
  EXPECT_FALSE(HasCard(first));
  EXPECT_TRUE(HasCard(other));
  ctl.ToggleBlocked(kApp);
  // Toggling again removes only this application's entry and leaves the one added from outside.
  EXPECT_EQ(ReadIniString(ini, L"Blocked", L"Apps", L""), L"northwind.app");

  // Unmarking an app whose id holds a listed entry removes that entry.
  ctl.ToggleFavourite(L"com.squirrel.Slack.Slack");
  EXPECT_EQ(ReadIniString(ini, L"Special", L"Apps", L"<none>"), L"");
  // The file starts as UTF-16, as every notch.ini the notch writes.
  EXPECT_EQ(qvtest::ReadFileBytes(ini).substr(0, 2), std::string("\xFF\xFE", 2));
}

}  // namespace

namespace {

// Plays the main window's part for posted closures: lParam carries the closure, and the message
// counts as handled only if RunPostedClosure accepts it. The rest goes to the default procedure.
LRESULT CALLBACK RunClosures(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kMsgRunClosure && RunPostedClosure(lParam)) return 0;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The real COM path for an application Windows does not know: the activation
// fails, and the fallback comes back through PostToUi to the main window.
TEST_F(Activation, TheRealActivatorOfAnUnknownAppFailsAndTheFallbackRuns) {
  // Confirms the premise first, with a direct call: this id really fails to activate on the
  // machine running the test.
  EXPECT_TRUE(FAILED(ToastActivate(L"Nobody.Knows_0000000000000!App", L"x")));
  HWND main = desk::MakeTestWindow(L"QvTest.NotchMain", RunClosures);
  ASSERT_TRUE(main);
  SetNotchMainWindow(main);
  // With both fakes cleared the controller uses its real activator and its real post. Closures
  // then reach the window as messages, which the pumping inside Take delivers; the fixture's own
  // list plays no part.
  ctl.actions.toastActivator = nullptr;
  ctl.actions.post = nullptr;
  ctl.Activate(Add(WithButton(Card(L"Nobody.Knows_0000000000000!App"), L"Ver", L"open", L"foreground")), 0);
  // The key chord still goes to the recording fake, so no real keys are pressed.
  EXPECT_EQ(Take(1), Events{"keys 5B 4E"});
  // The window is unregistered before it is destroyed, so nothing is posted to a handle that no
  // longer exists.
  SetNotchMainWindow(nullptr);
  DestroyWindow(main);
}

}  // namespace
