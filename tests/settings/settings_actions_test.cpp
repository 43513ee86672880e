// The action rows in the settings window of this process: the update check's
// boxes and their owners, the plugin install and remove flows, sound rows and
// their popup's choices in a notch.ini of the test's own, adding a sound, the
// mail opener, "Restablecer", the sensors row and the account poll on a clock
// of the test's.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "config/config.h"
#include "config/notch_ini_path.h"
#include "desktop/app_identity.h"
#include "notch/queue/sounds.h"
#include "settings/action_rows.h"
#include "settings/settings_window.h"
#include "sources/google_files.h"
#include "sources/mail_open.h"
#include "support/desktop_support.h"
#include "support/popup_ui_env.h"
#include "support/test_support.h"
#include "ui/dialogs.h"
#include "ui/input_box.h"
#include "ui/menu_level.h"
#include "ui/popup_menu.h"
#include "notch/queue/notch_ini.h"

namespace {

using popuptest::Pump;
using popuptest::PumpUntil;

// One message box as the dialog override received it. It is a plain value, so a test can compare
// owner, text and flags long after the call that raised it has returned.
struct Box {
  HWND owner;
  std::wstring text, title;
  UINT flags;
};

// Stands in for the sound output: resource names and file paths go into one list in play order, so
// a test can count plays without hearing them. SendCommand answers 0 and leaves no trace in the
// list.
class RecordingOut : public SoundOut {
 public:
  void PlayMemory(const std::wstring& resource, const void*, size_t) override { plays.push_back(resource); }
  void PlayFile(const std::wstring& path) override { plays.push_back(path); }
  unsigned SendCommand(const std::wstring&) override { return 0; }
  std::vector<std::wstring> plays;
};

// Gives -1 for a name that is not in kSettingsPages. Callers store the result in the window's page
// unchecked, so a misspelt page name shows up as missing rows rather than as an error here.
int PageIndex(const std::wstring& name) {
  for (int i = 0; i < kSettingsPageCount; ++i)
    if (name == kSettingsPages[i]) return i;
  return -1;
}

// Runs a real SettingsWindow with its outward calls redirected: boxes, file and folder pickers,
// launches and sounds end up in members that the tests read back. The redirections are
// process-wide, so what SetUp installs TearDown has to take out again before the next test.
class SettingsActions : public popuptest::UiSuite {
 protected:
  void SetUp() override {
    // The redirections come before MakeSettingsWindow at the end, so the window never exists
    // without them. The ini path in particular must point into the temporary folder before a test
    // writes a sound, an app or a word.
    KeepPresentedCopies(true);
    guard_ = std::make_unique<desk::SettingsGuard>();
    windowIni_ = std::make_unique<desk::FileSetAside>(WindowIniPath());
    dir_ = qvtest::NewTempDir(L"settings-actions");
    ini_ = dir_ + L"\\notch.ini";
    SetNotchIniPathForTest(ini_);
    // Mapped as data and image resource: the program's sounds can be read from it but none of its
    // code runs. The handle stays null when the load fails, which is why TearDown tests it before
    // freeing.
    exe_ = LoadLibraryExW((qvtest::BinDir() + L"\\Quorvane.exe").c_str(), nullptr,
                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    Sounds::SetResourceModuleForTest(exe_);
    Sounds::SetOutForTest(&out_);
    Dialogs::Overrides o;
    // Answers at once with answer_, so a question never blocks the test. The lock covers boxes
    // raised on a thread other than the test's, such as the outcome of an update check.
    o.message = [this](HWND owner, const std::wstring& text, const std::wstring& title, UINT flags) {
      std::lock_guard<std::mutex> lock(lock_);
      boxes_.push_back(Box{owner, text, title, flags});
      return answer_;
    };
    // Name and pattern are joined with a bar into one string, so one comparison checks both. The
    // path handed back is whatever the test put in filePath_; left empty, it plays a cancelled
    // dialog.
    o.file = [this](HWND, const std::wstring& name, const std::wstring& pattern) {
      fileAsked_.push_back(name + L"|" + pattern);
      return filePath_;
    };
    // Folder requests go into the same list as file requests, by title alone, which lets a test
    // check the order of the two kinds.
    o.folder = [this](HWND, const std::wstring& title) {
      fileAsked_.push_back(title);
      return folderPath_;
    };
    Dialogs::SetOverridesForTest(o);
    launches_ = std::make_shared<Launches>();
    // The hook captures this copy of the pointer and not the fixture, so a launch that arrives
    // late still has a live list and lock to write to.
    std::shared_ptr<Launches> launches = launches_;
    previousExec_ = SetShellExecuteForLaunch([launches](SHELLEXECUTEINFOW* sei) {
      std::lock_guard<std::mutex> lock(launches->lock);
      // File and parameters are joined with one space, and a null pointer counts as empty text. A
      // launch without parameters therefore ends in a space: a folder F is recorded as "F ".
      launches->list.push_back(std::wstring(sei->lpFile ? sei->lpFile : L"") + L" " +
                               (sei->lpParameters ? sei->lpParameters : L""));
      // TRUE reports a successful launch to the caller although no program was started.
      return TRUE;
    });
    win_ = MakeSettingsWindow();
  }
  void TearDown() override {
    // Popup and input box go before the window they were opened from, and the window goes before
    // the hooks, so nothing that closing sets off can reach a real dialog, updater or launcher.
    PopupMenu::Close(false);
    InputBox::Close();
    win_.reset();
    SetUpdaterForTest({});
    SetSettingsClockForTest(nullptr);
    Dialogs::SetOverridesForTest({});
    Dialogs::SetPickFileOfForTest(nullptr);
    SetShellExecuteForLaunch(previousExec_);
    // The output object is a member of this fixture and the resource module is about to be freed,
    // so Sounds must let go of both before FreeLibrary and before the fixture is destroyed.
    Sounds::SetOutForTest(nullptr);
    Sounds::SetResourceModuleForTest(nullptr);
    if (exe_) FreeLibrary(exe_);
    SetNotchIniPathForTest(L"");
    KeepPresentedCopies(false);
    // Lets messages that are still queued run before the temporary folder disappears under them.
    Pump(20);
    qvtest::RemoveTree(dir_);
    // Released in the reverse of the order in which SetUp took them.
    windowIni_.reset();
    guard_.reset();
  }

  // The page is set before Open so that the rows built on opening belong to it. A failed ASSERT
  // here leaves only this helper; the calling test goes on.
  void OpenOn(const std::wstring& page) {
    win_->page = PageIndex(page);
    win_->Open(L"");
    ASSERT_NE(win_->hwnd, nullptr);
  }
  // Finds the first row with exactly this label, leading spaces included; child rows are indented
  // by six. The pointer goes into win_->rows, so a rebuild of the page invalidates it: look the
  // row up again after an action.
  const SettingsRow* Row(const std::wstring& label) const {
    for (const SettingsRow& r : win_->rows)
      if (r.label == label) return &r;
    return nullptr;
  }
  void Press(const std::wstring& label) {
    const SettingsRow* r = Row(label);
    ASSERT_NE(r, nullptr) << qvtest::Narrow(label);
    // The function is copied out of the row first. An action may rebuild the page, which destroys
    // the row and with it the function object that would still be running.
    auto fn = r->action;
    ASSERT_TRUE(fn);
    fn();
  }
  // Returns a copy taken under the lock, so a caller can index it while another thread adds a box.
  std::vector<Box> Boxes() {
    std::lock_guard<std::mutex> lock(lock_);
    return boxes_;
  }
  // Keeps the message loop running while it waits, since an answer may need a message to this
  // thread to get through. It is satisfied by n or more boxes; a test that needs an exact number
  // has to check the size itself.
  bool WaitBoxes(size_t n) {
    return PumpUntil([&] { return Boxes().size() >= n; }, qvtest::Deadline(5000));
  }
  std::vector<std::wstring> Launched() {
    std::lock_guard<std::mutex> lock(launches_->lock);
    return launches_->list;
  }

  // Lives behind a shared pointer so that it can outlast the fixture; the launch hook holds the
  // second reference.
  struct Launches {
    std::mutex lock;
    std::vector<std::wstring> list;
  };

  std::unique_ptr<desk::SettingsGuard> guard_;
  std::unique_ptr<desk::FileSetAside> windowIni_;
  std::unique_ptr<SettingsWindow> win_;
  std::wstring dir_, ini_;
  HMODULE exe_ = nullptr;
  RecordingOut out_;
  std::mutex lock_;
  std::vector<Box> boxes_;
  // The reply given to every box, warnings included. Tests change it between steps to play a user
  // who says no and then yes.
  int answer_ = IDOK;
  std::vector<std::wstring> fileAsked_;
  std::wstring filePath_, folderPath_;
  std::shared_ptr<Launches> launches_;
  // The launch function that was in place before SetUp, put back in TearDown.
  ShellExecuteFn previousExec_;
};

}  // namespace

TEST_F(SettingsActions, BuscarShowsTheUpdatersAnswerOwnedByTheWindow) {
  UpdaterCalls calls;
  // A check that returns false has failed, and its error text is appended to "No se pudo
  // comprobar: ". The newer flag is set too, so the result does not depend on what the caller had
  // in it.
  calls.check = [](UpdateInfo&, bool& newer, std::wstring& error) {
    newer = false;
    error = L"no responde el servidor";
    return false;
  };
  SetUpdaterForTest(calls);
  OpenOn(L"Acerca de");
  ASSERT_NE(Row(L"Buscar actualizaciones ahora"), nullptr);
  EXPECT_EQ(Row(L"Buscar actualizaciones ahora")->value, L"Buscar");
  Press(L"Buscar actualizaciones ahora");
  ASSERT_TRUE(WaitBoxes(1));
  const Box b = Boxes()[0];
  EXPECT_EQ(b.owner, win_->hwnd);
  EXPECT_EQ(b.title, L"Quorvane");
  EXPECT_EQ(b.text, L"No se pudo comprobar: no responde el servidor");
  EXPECT_EQ(b.flags, UINT(MB_OK | MB_ICONWARNING));
}

TEST_F(SettingsActions, UpdateAnswerAfterTheWindowClosedHasNoOwner) {
  OpenOn(L"Acerca de");
  // Kept from before Close, so ShowUpdateResult gets the handle of a window that no longer exists.
  // It has to notice this and show the box without an owner, because a box cannot be owned by a
  // dead window.
  const HWND old = win_->hwnd;
  win_->Close();
  ShowUpdateResult(old, UpdateInfo{}, true, false, L"");
  // No waiting is needed: ShowUpdateResult was called directly on this thread and shows its box
  // before it returns.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].owner, nullptr);
  EXPECT_EQ(Boxes()[0].text, L"Ya tienes la versión más reciente.");
  EXPECT_EQ(Boxes()[0].flags, UINT(MB_OK | MB_ICONINFORMATION));
}

TEST_F(SettingsActions, NewerVersionYesStartsTheInstallerWhoseFailureHasNoOwner) {
  // Atomic because the installer may run on another thread than the one that checks the count.
  std::atomic<int> installs{0};
  UpdaterCalls calls;
  calls.install = [&installs](const UpdateInfo& info, std::wstring& error) {
    ++installs;
    // The version is put into the error so that the final box also proves that the installer
    // received the same UpdateInfo that the question was about.
    error = L"la suma no coincide: " + info.version;
    return false;
  };
  SetUpdaterForTest(calls);
  OpenOn(L"Acerca de");
  UpdateInfo info;
  info.version = L"1.0.2612.11";
  info.notes = L"notas";
  answer_ = IDNO;
  ShowUpdateResult(win_->hwnd, info, true, true, L"");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text,
            L"Hay una versión nueva: 1.0.2612.11\n\nnotas\n\n¿Instalarla ahora? Quorvane se cerrará y volverá a abrir.");
  EXPECT_EQ(Boxes()[0].flags, UINT(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(Boxes()[0].owner, win_->hwnd);
  // An installation started by mistake would run later than the call, so the loop gets some time
  // before the count is expected to be still 0.
  Pump(50);
  EXPECT_EQ(installs.load(), 0);
  answer_ = IDYES;
  ShowUpdateResult(win_->hwnd, info, true, true, L"");
  // Three boxes by now: the question answered no, the question answered yes, and the installer's
  // failure. The last comes after ShowUpdateResult has moved on, hence the wait.
  ASSERT_TRUE(WaitBoxes(3));
  EXPECT_EQ(installs.load(), 1);
  const Box failed = Boxes()[2];
  EXPECT_EQ(failed.owner, nullptr);
  EXPECT_EQ(failed.title, L"Quorvane");
  EXPECT_EQ(failed.text, L"la suma no coincide: 1.0.2612.11");
  EXPECT_EQ(failed.flags, UINT(MB_OK | MB_ICONWARNING));
}

TEST_F(SettingsActions, PluginPreviewErrorWarnsAndInstallsNothing) {
  OpenOn(L"Plugins");
  // The archive is never created and the folder holds no plugin.json, so both picks are accepted
  // by the dialog and then fail in the preview.
  filePath_ = dir_ + L"\\p.zip";
  folderPath_ = dir_;
  int done = 0;
  // The flag chooses the picker: true asks for a zip file, false for a folder. Both calls finish
  // before they return, so the boxes are counted without pumping.
  PickAndInstallPlugin(win_->hwnd, true, [&] { ++done; });
  PickAndInstallPlugin(win_->hwnd, false, [&] { ++done; });
  EXPECT_EQ(fileAsked_, (std::vector<std::wstring>{L"Plugin comprimido (*.zip)|*.zip",
                                                   L"Carpeta del plugin (la que contiene plugin.json)"}));
  // The preview refuses both: a warning, no question, nothing done.
  ASSERT_EQ(Boxes().size(), 2u);
  for (const Box& b : Boxes()) {
    EXPECT_EQ(b.title, L"Instalar plugin");
    EXPECT_EQ(b.flags, UINT(MB_OK | MB_ICONWARNING));
    EXPECT_FALSE(b.text.empty());
    EXPECT_EQ(b.owner, win_->hwnd);
  }
  EXPECT_EQ(done, 0);
  // Cancelled dialogs: nothing at all.
  filePath_.clear();
  folderPath_.clear();
  PickAndInstallPlugin(win_->hwnd, true, [&] { ++done; });
  PickAndInstallPlugin(win_->hwnd, false, [&] { ++done; });
  // Still the two boxes from before: a cancelled picker adds no warning.
  EXPECT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(done, 0);
}

TEST_F(SettingsActions, RemovePromptDefaultsToNoAndThePageRebuildsEitherWay) {
  OpenOn(L"Plugins");
  for (int answer : {IDNO, IDYES}) {
    answer_ = answer;
    boxes_.clear();
    // A row that the page itself would never build. Once the rows are rebuilt it is gone, which
    // makes a rebuild visible even when the new rows equal the old ones.
    SettingsRow marker;
    marker.label = L"marker";
    win_->rows.push_back(marker);
    win_->RemovePlugin(L"reloj", L"Reloj");
    const std::vector<Box> b = Boxes();
    ASSERT_GE(b.size(), 1u);
    EXPECT_EQ(b[0].text, L"¿Eliminar el plugin «Reloj»? Su carpeta se mueve a la Papelera.");
    EXPECT_EQ(b[0].title, L"Eliminar plugin");
    // MB_DEFBUTTON2 puts the default on the second button, No, so pressing Enter by habit does not
    // remove the plugin.
    EXPECT_EQ(b[0].flags, UINT(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION));
    EXPECT_EQ(b[0].owner, win_->hwnd);
    if (answer == IDNO) {
      EXPECT_EQ(b.size(), 1u);
    } else {
      // An unknown plugin: the failure is shown with a warning.
      ASSERT_EQ(b.size(), 2u);
      EXPECT_EQ(b[1].title, L"Eliminar plugin");
      EXPECT_EQ(b[1].flags, UINT(MB_OK | MB_ICONWARNING));
    }
    EXPECT_EQ(Row(L"marker"), nullptr);
    EXPECT_NE(Row(L"Carpeta de plugins"), nullptr);
  }
}

TEST_F(SettingsActions, SoundRowsDefaultsSilenceAndPlays) {
  OpenOn(L"Notch");
  // With no account: "Ninguna conectada" and the ten category rows.
  ASSERT_NE(Row(L"Cuentas de Google"), nullptr);
  EXPECT_EQ(Row(L"Cuentas de Google")->value, L"Ninguna conectada");
  int soundRows = 0;
  // On this page a small button marks a sound row, so counting the rows that have one counts the
  // categories.
  for (const SettingsRow& r : win_->rows)
    if (r.smallAction) ++soundRows;
  EXPECT_EQ(soundRows, 10);
  const std::wstring mailLabel = L"      " + Sounds::CatLabel(Sounds::Mail);
  const SettingsRow* mail = Row(mailLabel);
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->value, Sounds::Label(Sounds::ForCat(Sounds::Mail)));

  // "Silencio" on a category stores "none"; nothing plays.
  out_.plays.clear();
  win_->SetRowSound(Sounds::Mail, L"", L"none");
  EXPECT_EQ(ReadIniString(ini_, L"Sounds", Sounds::CatKey(Sounds::Mail).c_str(), L""), L"none");
  EXPECT_TRUE(out_.plays.empty());
  // Looked up afresh instead of through the earlier pointer, which storing the sound may have
  // invalidated.
  EXPECT_EQ(Row(mailLabel)->value, Sounds::Label(L"none"));

  // An account's key: its own sound, then "Usar el predeterminado" deletes it.
  const std::wstring key = Sounds::MailKey(L"a@x.com");
  const std::wstring builtin = Sounds::BuiltinId(3);
  win_->SetRowSound(Sounds::Mail, key, builtin);
  EXPECT_EQ(ReadIniString(ini_, L"Sounds", key.c_str(), L""), builtin);
  // Choosing a real sound also plays it once as a preview, unlike "none" above, which left the
  // list empty.
  EXPECT_EQ(out_.plays.size(), 1u);
  win_->SetRowSound(Sounds::Mail, key, L"");
  // The fallback "absent" tells a deleted key from one stored with an empty value; with an empty
  // fallback the two would read the same.
  EXPECT_EQ(ReadIniString(ini_, L"Sounds", key.c_str(), L"absent"), L"absent");

  // A category row's play button plays its sound.
  win_->SetRowSound(Sounds::Task, L"", builtin);
  // Setting the sound has just played it, so the list is emptied to leave only the play caused by
  // the button.
  out_.plays.clear();
  const SettingsRow* task = Row(L"      " + Sounds::CatLabel(Sounds::Task));
  ASSERT_NE(task, nullptr);
  ASSERT_TRUE(task->smallAction);
  task->smallAction();
  ASSERT_EQ(out_.plays.size(), 1u);
  EXPECT_NE(out_.plays[0].find(L"SND_"), std::wstring::npos);
}

TEST_F(SettingsActions, AddSoundFlowAsksTheNameFromTheStem) {
  OpenOn(L"Notch");
  const std::wstring src = dir_ + L"\\Mi sonido.final.wav";
  // The length is given explicitly because the header contains zero bytes; without it the string
  // would stop at the first one and lose "WAVE".
  qvtest::WriteFileBytes(src, std::string("RIFF\x24\0\0\0WAVE", 12));
  std::vector<std::wstring> filters;
  // This picker takes a list of filters, so it has its own override apart from the one set in
  // SetUp. Each filter is flattened to name and pattern for the comparison below.
  Dialogs::SetPickFileOfForTest([&](HWND owner, const std::vector<Dialogs::FileFilter>& list) {
    EXPECT_EQ(owner, win_->hwnd);
    for (const auto& f : list) filters.push_back(f.name + L"|" + f.pattern);
    return src;
  });
  std::wstring added;
  AddSoundFlow(win_->hwnd, [&](const std::wstring& id) { added = id; });
  EXPECT_EQ(filters, (std::vector<std::wstring>{L"Sonidos (*.wav;*.mp3;*.m4a;*.wma;*.aac)|*.wav;*.mp3;*.m4a;*.wma;*.aac",
                                                L"Todos los archivos|*.*"}));
  // AddSoundFlow returns before the name has been given: the input box appears on its own time,
  // and the id is delivered only after Submit.
  ASSERT_TRUE(PumpUntil([] { return InputBox::Window() != nullptr; }, qvtest::Deadline(3000)));
  wchar_t title[64] = L"";
  GetWindowTextW(InputBox::Window(), title, 64);
  EXPECT_STREQ(title, L"Nombre del sonido");
  // The prompt is the stem; the name given is the label.
  SetWindowTextW(InputBox::Edit(), L"Campanita");
  InputBox::Submit();
  ASSERT_TRUE(PumpUntil([&] { return !added.empty(); }, qvtest::Deadline(3000)));
  // The callback gets an id, not the name, so the name is read back through Sounds to show that it
  // was stored.
  EXPECT_EQ(Sounds::Label(added), L"Campanita");
}

TEST_F(SettingsActions, MailOpenerChoicesAndPickedProgram) {
  OpenOn(L"Notch");
  win_->SetRowMailOpener(L"a@x.com", L"B|C:\\b.exe||Navegador B");
  // The choice is stored and returned character for character, separators and the empty field
  // between them included.
  EXPECT_EQ(MailOpenChoice(L"a@x.com"), L"B|C:\\b.exe||Navegador B");
  filePath_ = L"C:\\apps\\Correo.exe";
  win_->PickMailApp(L"a@x.com");
  EXPECT_EQ(fileAsked_, std::vector<std::wstring>{L"Programas (*.exe)|*.exe"});
  // A picked program is stored in the form MailAppChoice builds from its path, not as the bare
  // path.
  EXPECT_EQ(MailOpenChoice(L"a@x.com"), MailAppChoice(L"C:\\apps\\Correo.exe"));
  win_->SetRowMailOpener(L"a@x.com", L"");
  EXPECT_EQ(MailOpenChoice(L"a@x.com"), L"");
  filePath_.clear();
  // The picker now returns an empty path, as when cancelled, and the choice cleared just before
  // must stay cleared.
  win_->PickMailApp(L"a@x.com");
  EXPECT_EQ(MailOpenChoice(L"a@x.com"), L"");
}

TEST_F(SettingsActions, RestablecerBringsDefaultsBack) {
  // Any value other than the default 48 would do; it is set before the window opens, so the page
  // starts from a changed configuration.
  g_config.IconSize = 64;
  OpenOn(L"Acerca de");
  Press(L"Restablecer todos los ajustes (se conservan las apps del Dock)");
  EXPECT_EQ(g_config.IconSize, 48);
  // The same page must still have its rows after the reset.
  EXPECT_NE(Row(L"Buscar actualizaciones ahora"), nullptr);
}

TEST_F(SettingsActions, RestartAndQuitArePostedToTheHooks) {
  int restarts = 0, quits = 0;
  win_->onRestart = [&] { ++restarts; };
  win_->onQuit = [&] { ++quits; };
  OpenOn(L"Acerca de");
  Press(L"Reiniciar Quorvane (corrige problemas del Dock o de la barra)");
  Press(L"Cerrar Quorvane y restaurar la barra de tareas");
  // Posted: not yet run inside the press.
  EXPECT_EQ(restarts + quits, 0);
  ASSERT_TRUE(PumpUntil([&] { return restarts == 1 && quits == 1; }, qvtest::Deadline(3000)));
  Press(L"Carpeta de configuración");
  ASSERT_TRUE(PumpUntil([&] { return !Launched().empty(); }, qvtest::Deadline(3000)));
  // The trailing space is the recorder's separator with no parameters after it.
  EXPECT_EQ(Launched()[0], Config::DataDir() + L" ");
}

TEST_F(SettingsActions, NotchLinksOpenThroughTheLauncher) {
  int demos = 0;
  win_->startNotchDemo = [&] { ++demos; };
  OpenOn(L"Notch");
  Press(L"Palabras clave de GitHub (github.ini)");
  Press(L"Mostrar una notificación de prueba (pulsa varias veces para ver el carrusel)");
  Press(L"Mostrar una notificación de prueba (pulsa varias veces para ver el carrusel)");
  // The demo hook runs inside the press, once per press, unlike the launch checked next, which has
  // to be waited for.
  EXPECT_EQ(demos, 2);
  ASSERT_TRUE(PumpUntil([&] { return Launched().size() >= 1; }, qvtest::Deadline(3000)));
  // rfind with position 0 matches only at the start, so this is a prefix test. The path must be in
  // quotes because a data folder may contain spaces.
  EXPECT_EQ(Launched()[0].rfind(L"notepad.exe \"", 0), 0u) << qvtest::Narrow(Launched()[0]);
  EXPECT_NE(Launched()[0].find(L"github.ini\""), std::wstring::npos);
}

TEST_F(SettingsActions, SensorsRowNeedsTheEmbeddedProgram) {
  OpenOn(L"Barra de menús");
  // This test program carries no service program: no sensors row.
  for (const SettingsRow& r : win_->rows) EXPECT_EQ(r.label.find(L"Servicio de sensores"), std::wstring::npos);
}

TEST_F(SettingsActions, AccountPollEndsAfter180SecondsOnItsClock) {
  // The clock stands still until the test moves it, so a real timer message that slips in between
  // cannot end the poll early.
  std::atomic<uint64_t> now{1000000};
  SetSettingsClockForTest([&now] { return now.load(); });
  int logins = 0;
  win_->requestGoogleLogin = [&] { ++logins; };
  OpenOn(L"Notch");
  Press(L"Conectar una cuenta de Google (Calendar y Tareas)");
  EXPECT_EQ(logins, 1);
  EXPECT_EQ(win_->pollCount, 0u);
  // In milliseconds: starting at 1000000, the poll may go on until 1180000.
  EXPECT_EQ(win_->pollUntil, 1000000u + 180000u);
  // A step without a change keeps polling and keeps the rows.
  SettingsRow marker;
  marker.label = L"marker";
  win_->rows.push_back(marker);
  // Timer 2 drives the account poll. SendMessage runs one step to its end before returning, so its
  // effect can be checked on the next line.
  SendMessageW(win_->hwnd, WM_TIMER, 2, 0);
  EXPECT_EQ(win_->pollUntil, 1000000u + 180000u);
  EXPECT_NE(Row(L"marker"), nullptr);
  // A changed fingerprint rebuilds.
  win_->accountsState = L"stale";
  SendMessageW(win_->hwnd, WM_TIMER, 2, 0);
  EXPECT_EQ(Row(L"marker"), nullptr);
  // Exactly the end time, 1180000. The step must already stop here and set pollUntil to 0, so the
  // limit itself counts as expired.
  now = 1000000 + 180000;
  SendMessageW(win_->hwnd, WM_TIMER, 2, 0);
  EXPECT_EQ(win_->pollUntil, 0u);
}

TEST_F(SettingsActions, PagesFromFixtureFilesRenderToPng) {
  // Two accounts in the data folder: one with Gmail only, one with Calendar,
  // Tasks and two calendars; apps and words in the test's notch.ini.
  desk::FileSetAside accounts(GoogleFilePath(kGoogleAccountsFile));
  desk::FileSetAside oldAccount(GoogleFilePath(kGoogleAccountFile));
  desk::FileSetAside calendars(GoogleFilePath(kGoogleCalendarsFile));
  // The first flag stands for Calendar and Tasks together, the second for Gmail, as the row values
  // checked below show: false and true gives "Solo Gmail".
  ASSERT_TRUE(SaveGoogleAccounts({GoogleAccountEntry{L"solo@x.com", false, true},
                                  GoogleAccountEntry{L"todo@x.com", true, true}}));
  CalendarsByAccount cals;
  cals[L"todo@x.com"] = {CalendarEntry{L"todo@x.com", L"todo@x.com", L"Personal", 0x3366CC, true, true},
                         CalendarEntry{L"todo@x.com", L"fiestas", L"Festivos", 0x22AA44, false, false}};
  ASSERT_TRUE(SaveGoogleCalendars(cals));
  NotchRules::SetAppName(L"slack", L"Slack");
  NotchRules::SetAppState(L"slack", 1);
  NotchRules::SetAppName(L"teams", L"Teams");
  NotchRules::SetAppState(L"teams", 2);
  // One string with two words: it is split at the comma and the space is dropped, so "promo" gets
  // a row of its own.
  NotchRules::AddIgnoreWords(L"oferta, promo");
  win_->Open(L"");
  ASSERT_NE(win_->hwnd, nullptr);
  SetForegroundWindow(win_->hwnd);
  ASSERT_TRUE(PumpUntil([&] { return popuptest::Presented(win_->hwnd); }, 5000));
  EXPECT_FALSE(AccountsFingerprint().empty());

  win_->page = PageIndex(L"Notch");
  // Setting page alone changes nothing in rows; BuildRows has to follow.
  win_->BuildRows();
  ASSERT_NE(Row(L"solo@x.com"), nullptr);
  EXPECT_EQ(Row(L"solo@x.com")->value, L"Solo Gmail");
  ASSERT_NE(Row(L"todo@x.com"), nullptr);
  EXPECT_EQ(Row(L"todo@x.com")->value, L"Calendar, Tareas y Gmail");
  ASSERT_NE(Row(L"      Personal"), nullptr);
  EXPECT_TRUE(Row(L"      Personal")->on);
  ASSERT_NE(Row(L"      Festivos"), nullptr);
  EXPECT_FALSE(Row(L"      Festivos")->on);
  EXPECT_NE(Row(L"      Calendario · Festivos"), nullptr);
  EXPECT_NE(Row(L"      Correo · solo@x.com"), nullptr);
  EXPECT_NE(Row(L"      Tareas · todo@x.com"), nullptr);
  ASSERT_NE(Row(L"      Slack"), nullptr);
  // State 1 turns on the left switch of the double toggle and state 2, used for Teams, the right
  // one.
  EXPECT_TRUE(Row(L"      Slack")->onLeft);
  ASSERT_NE(Row(L"      Teams"), nullptr);
  EXPECT_TRUE(Row(L"      Teams")->on);
  EXPECT_NE(Row(L"      promo"), nullptr);
  EXPECT_EQ(Row(L"Agregar otra cuenta de Google (Calendar y Tareas)")->value, L"Conectar");
  // Hiding a calendar is written and shown.
  Press(L"      Festivos");
  EXPECT_TRUE(Row(L"      Festivos")->on);
  EXPECT_TRUE(IsCalendarVisible(L"todo@x.com", L"fiestas", false));

  for (const wchar_t* page : {L"General", L"Barra de menús", L"Notch", L"Plugins", L"Acerca de"}) {
    win_->page = PageIndex(page);
    win_->BuildRows();
    // The Notch page from its first account on (its options come first).
    for (int turns = 0; turns < 100 && std::wstring(page) == L"Notch"; ++turns) {
      const SettingsRow* first = Row(L"solo@x.com");
      ASSERT_NE(first, nullptr);
      if (first->rowRect.top < 80 * win_->s) break;
      SendMessageW(win_->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
    }
    // A picture taken while the window is still dirty would show the page before this one.
    ASSERT_TRUE(PumpUntil([&] { return !win_->dirty; }, 3000));
    std::wstring name = L"settings_actions_" + std::to_wstring(PageIndex(page));
    ASSERT_TRUE(popuptest::Snapshot(*win_, name)) << qvtest::Narrow(page);
  }
}

TEST_F(SettingsActions, PluginInstallAsksFirstAndItsFailureStillEnds) {
  OpenOn(L"Plugins");
  const std::wstring pkg = dir_ + L"\\pkg";
  CreateDirectoryW(pkg.c_str(), nullptr);
  // The preview reads the name for the question from here, and the id names the folder that is
  // checked at the end.
  qvtest::WriteFileBytes(pkg + L"\\plugin.json", R"({"id":"settings.probe","name":"Prueba","run":[]})");
  folderPath_ = pkg;
  const std::wstring question =
      L"¿Instalar el plugin «Prueba»?\n\nUn plugin es un programa que se ejecuta con tus permisos. Instala solo "
      L"plugins de personas o sitios en los que confíes.";
  int done = 0;
  // No: nothing installed, the on-done function not called.
  answer_ = IDNO;
  PickAndInstallPlugin(win_->hwnd, false, [&] { ++done; });
  std::vector<Box> b = Boxes();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].text, question);
  EXPECT_EQ(b[0].title, L"Instalar plugin");
  EXPECT_EQ(b[0].flags, UINT(MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION));
  EXPECT_EQ(b[0].owner, win_->hwnd);
  EXPECT_EQ(done, 0);
  // Yes, with the plugins host not running here: the install fails with its
  // text in a warning, and the on-done function still runs.
  answer_ = IDYES;
  PickAndInstallPlugin(win_->hwnd, false, [&] { ++done; });
  b = Boxes();
  // One question from the first call, then a question and a warning from the second.
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[1].text, question);
  EXPECT_EQ(b[2].title, L"Instalar plugin");
  EXPECT_EQ(b[2].flags, UINT(MB_OK | MB_ICONWARNING));
  EXPECT_FALSE(b[2].text.empty());
  EXPECT_EQ(done, 1);
  // The install must leave nothing behind under the plugin's id when it fails.
  EXPECT_FALSE(qvtest::FileExists(Plugins::PluginsFolder() + L"\\settings.probe\\plugin.json"));
}

namespace {

// The open popup's root level once it has items.
MenuLevel* OpenLevel() {
  MenuLevel* level = nullptr;
  PumpUntil(
      [&] {
        auto levels = PopupMenu::OpenLevels();
        level = levels.empty() ? nullptr : levels[0];
        return level != nullptr;
      },
      qvtest::Deadline(3000));
  return level;
}

// Compares the whole text and gives -1 when no item matches, which the tests also use to prove
// that an item is missing.
int ItemIndex(MenuLevel* level, const std::wstring& text) {
  for (size_t i = 0; i < level->items.size(); ++i)
    if (level->items[i].text == text) return static_cast<int>(i);
  return -1;
}

}  // namespace

TEST_F(SettingsActions, SoundPopupUseTheDefaultDeletesTheKey) {
  OpenOn(L"Notch");
  const std::wstring key = Sounds::MailKey(L"a@x.com");
  const std::wstring builtin = Sounds::BuiltinId(2);
  // Stored directly, so the popup opens with a sound of the account's own, and that item must
  // carry the check mark rather than "Usar el predeterminado".
  Sounds::SetForKey(key, builtin);
  win_->ChooseSound(Sounds::Mail, key, builtin);
  MenuLevel* level = OpenLevel();
  ASSERT_NE(level, nullptr);
  const int own = ItemIndex(level, Sounds::Label(builtin));
  ASSERT_GE(own, 0);
  EXPECT_EQ(level->items[static_cast<size_t>(own)].mark, MenuMark::Check);
  const int def = ItemIndex(level, L"Usar el predeterminado");
  ASSERT_GE(def, 0);
  EXPECT_NE(level->items[static_cast<size_t>(def)].mark, MenuMark::Check);
  level->Activate(def);
  // The choice takes effect after Activate returns, so the ini file is polled until the key is
  // gone.
  ASSERT_TRUE(PumpUntil([&] { return ReadIniString(ini_, L"Sounds", key, L"absent") == L"absent"; },
                        qvtest::Deadline(3000)));
  // A category row offers no "Usar el predeterminado"; "Silencio" stores "none".
  PopupMenu::Close(false);
  win_->ChooseSound(Sounds::Timer, L"", Sounds::ForCat(Sounds::Timer));
  level = OpenLevel();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(ItemIndex(level, L"Usar el predeterminado"), -1);
  const int silence = ItemIndex(level, L"Silencio");
  ASSERT_GE(silence, 0);
  level->Activate(silence);
  ASSERT_TRUE(PumpUntil([&] { return Sounds::ForCat(Sounds::Timer) == L"none"; }, qvtest::Deadline(3000)));
}

TEST_F(SettingsActions, MailOpenerPopupPicksAProgram) {
  OpenOn(L"Notch");
  win_->ChooseMailOpener(L"a@x.com", L"");
  MenuLevel* level = OpenLevel();
  ASSERT_NE(level, nullptr);
  ASSERT_FALSE(level->items.empty());
  EXPECT_EQ(level->items[0].text, L"Navegador predeterminado");
  EXPECT_EQ(level->items[0].mark, MenuMark::Check);
  const int app = ItemIndex(level, L"Elegir una aplicación…");
  // The program picker must be the last item, after whatever browsers this machine offers; those
  // vary, so their number is not checked.
  ASSERT_EQ(app, static_cast<int>(level->items.size()) - 1);
  // Set before Activate, since the file dialog is answered from it as soon as the item runs.
  filePath_ = L"C:\\apps\\Correo.exe";
  level->Activate(app);
  ASSERT_TRUE(PumpUntil([&] { return MailOpenChoice(L"a@x.com") == MailAppChoice(L"C:\\apps\\Correo.exe"); },
                        qvtest::Deadline(3000)));
}
