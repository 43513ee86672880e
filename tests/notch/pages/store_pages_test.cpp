// The vault, clipboard and plugin pages: the page actions and their texts
// against a recording host and against the real controller, and the three
// pages rendered to PNG with every hit inside the page box.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/json.h"
#include "base/util.h"
#include "desktop/app_identity.h"
#include "gfx/surface.h"
#include "notch/queue/controller.h"
#include "notch/queue/notch_ini.h"
#include "notch/window/notch_window.h"
#include "notch/pages/page_draw.h"
#include "notch/shelf/data_exchange.h"
#include "support/offering_data.h"
#include "support/popup_ui_env.h"
#include "ui/input_box.h"

namespace {

// Records what the pages ask of the vault, the clipboard and the shell.
class StoreHost : public NotchHost {
 public:
  // The tests fill these lists directly. The host hands out pointers into them, so whatever
  // painting stores in an entry can be read back here afterwards.
  std::vector<VaultItem> vault;
  std::vector<ClipEntry> clips;
  std::vector<PluginPage> plugins;
  bool move = false;
  // Scripted answers: a test sets these before calling the window, and the matching call below
  // returns them unchanged.
  VaultOpenResult openResult = VaultOpenResult::Missing;
  bool vanished = false;
  bool saveOk = false;
  bool dropOk = false;
  std::wstring dialogAnswer;  // empty: the dialog is cancelled
  Microsoft::WRL::ComPtr<IDataObject> clipboardData;
  // Copies of what was asked, in order. Save requests are kept apart from calls, so a test can
  // tell a dialog that was shown from a save that was carried out.
  std::vector<VaultSaveRequest> requests;
  std::vector<std::string> calls;
  std::vector<float> volumes;
  double now = 1000;

  // Both stores are switched on for whichever display is asked about, so the tests don't depend on
  // the global config.
  Config DisplayConfig(const std::wstring&) const override {
    Config c;
    c.NotchVault = true;
    c.NotchClipboard = true;
    return c;
  }
  double Now() const override { return now; }
  int VaultCount() const override { return static_cast<int>(vault.size()); }
  int ClipboardCount() const override { return static_cast<int>(clips.size()); }
  std::vector<VaultItem>* VaultItems() override { return &vault; }
  bool VaultMoveMode() const override { return move; }
  std::vector<ClipEntry>* ClipEntries() override { return &clips; }
  // Null for an index outside the list. The pointer goes into the vector, so it holds only until
  // plugins is next changed.
  PluginPage* PluginPageAt(int i) override {
    return i >= 0 && i < static_cast<int>(plugins.size()) ? &plugins[static_cast<size_t>(i)] : nullptr;
  }
  // One empty placement per plugin page, to keep this list as long as plugins.
  std::vector<std::wstring> PluginPlacements() const override {
    return std::vector<std::wstring>(plugins.size(), L"");
  }
  VaultOpenResult VaultOpen(uint64_t id) override {
    calls.push_back("open " + std::to_string(id));
    return openResult;
  }
  bool VaultDragOut(uint64_t id) override {
    calls.push_back("drag " + std::to_string(id));
    return vanished;
  }
  // The request is recorded before the answer is looked at, so a cancelled dialog still counts as
  // asked. On cancel the path is left untouched.
  bool AskSavePath(const VaultSaveRequest& r, std::wstring* path) override {
    requests.push_back(r);
    if (dialogAnswer.empty()) return false;
    *path = dialogAnswer;
    return true;
  }
  bool VaultSaveAs(uint64_t id, const std::wstring& path) override {
    calls.push_back("save " + std::to_string(id) + " " + WideToUtf8(path));
    return saveOk;
  }
  // Null unless a test sets it, which stands for a clipboard that offers nothing at all.
  Microsoft::WRL::ComPtr<IDataObject> VaultImportClipboard() override { return clipboardData; }
  bool VaultDrop(IDataObject*) override {
    calls.push_back("drop");
    return dropOk;
  }
  void SetVolume(float v) override { volumes.push_back(v); }
};

// Kind 1 is a text and gets a preview, 2 is an image and 0 a plain file. The path is made up and
// nothing is created on disk.
VaultItem Item(uint64_t id, int kind, const std::wstring& name) {
  VaultItem i;
  i.id = id;
  i.kind = kind;
  i.name = name;
  i.path = L"C:\\v\\" + name;
  i.preview = kind == 1 ? L"un texto guardado" : L"";
  return i;
}

// The host is declared before the window that is built on it. Members are destroyed in reverse
// order, so the window goes first; swapping the two would leave it with a dead host.
struct Window {
  StoreHost host;
  std::unique_ptr<NotchWindow> w;
  Window() {
    w = std::make_unique<NotchWindow>(host, L"\\\\.\\DISPLAY1", RECT{0, 0, 1920, 1080});
    w->model = true;
    w->panelAmount = 1;
  }
};

TEST(VaultPageActions, OpeningAnItemSaysWhatCameOfIt) {
  struct Case { VaultOpenResult result; const wchar_t* text; } cases[] = {
      {VaultOpenResult::Copied, L"Copiado al portapapeles"},
      {VaultOpenResult::NotCopied, L"No se encontró el contenido"},
      {VaultOpenResult::Opening, L"Abriendo…"},
      {VaultOpenResult::NoFile, L"No se encontró el archivo"},
      {VaultOpenResult::Missing, L""},
  };
  for (const Case& c : cases) {
    // Each case gets its own window, so the empty text expected for Missing can't be hidden by a
    // message from the case before, and calls holds just this one open.
    Window t;
    t.host.openResult = c.result;
    t.w->OpenVaultItem(7);
    EXPECT_EQ(t.w->flashText, c.text);
    EXPECT_EQ(t.host.calls, std::vector<std::string>{"open 7"});
  }
}

TEST(VaultPageActions, DraggingOutEndsThePressAndReportsAVanishedFile) {
  // The press and hover state must be cleared whatever the drag returns; only the message differs.
  // Each field starts at a value other than its resting one (0 for the candidate, -1 for the
  // hovers), so a missing reset shows.
  for (bool vanished : {false, true}) {
    Window t;
    t.host.vanished = vanished;
    t.w->pressed = true;
    t.w->dragCandidate = 5;
    t.w->hoverHit = 3;
    t.w->hoverVaultRow = 1;
    t.w->DragVaultItem(5);
    EXPECT_EQ(t.host.calls, std::vector<std::string>{"drag 5"});
    EXPECT_FALSE(t.w->pressed);
    EXPECT_EQ(t.w->dragCandidate, 0u);
    EXPECT_EQ(t.w->hoverHit, -1);
    EXPECT_EQ(t.w->hoverVaultRow, -1);
    EXPECT_EQ(t.w->flashText, vanished ? L"No se encontró el archivo" : L"");
  }
}

TEST(VaultPageActions, SaveAsAsksByKindAndReportsThePath) {
  Window t;
  // One item of each kind: id 1 is a text, 2 an image, 3 a file. The kind decides the filter, the
  // proposed name and the extension.
  t.host.vault = {Item(1, 1, L"t.txt"), Item(2, 2, L"p.png"), Item(3, 0, L"doc.pdf")};
  t.host.dialogAnswer = L"C:\\out\\x.txt";
  t.host.saveOk = true;
  t.w->SaveVaultItemAs(1);
  EXPECT_EQ(t.w->flashText, L"Guardado en C:\\out\\x.txt");
  ASSERT_EQ(t.host.requests.size(), 1u);
  const VaultSaveRequest& text = t.host.requests[0];
  EXPECT_EQ(text.title, L"Guardar como");
  EXPECT_EQ(text.proposedName, L"Texto");
  EXPECT_EQ(text.defaultExtension, L"txt");
  EXPECT_EQ(text.filter, std::wstring(L"Texto (*.txt)\0*.txt\0Todos los archivos\0*.*\0", 43));

  t.host.saveOk = false;
  t.w->SaveVaultItemAs(2);
  EXPECT_EQ(t.w->flashText, L"No se pudo guardar el archivo");
  // This refers into a vector that grows with each save, so it is read before the next one. The
  // reference to the first request must not be used from here on.
  const VaultSaveRequest& image = t.host.requests[1];
  EXPECT_EQ(image.filter.substr(0, 11), L"PNG (*.png)");
  EXPECT_EQ(image.defaultExtension, L"png");
  // The name carries the current time, so only its shape is checked here: 7 characters for "Imagen
  // ", 10 for the date, a space and 6 for the time make 24.
  ASSERT_EQ(image.proposedName.size(), 24u) << "Imagen yyyy-mm-dd hhmmss";
  EXPECT_EQ(image.proposedName.substr(0, 7), L"Imagen ");

  SYSTEMTIME st{};
  // With a fixed time the whole name can be compared, including the leading zeros: month 3 becomes
  // 03 and 5:06:07 becomes 050607.
  st.wYear = 2026, st.wMonth = 3, st.wDay = 4, st.wHour = 5, st.wMinute = 6, st.wSecond = 7;
  EXPECT_EQ(VaultSaveRequestFor(2, st).proposedName, L"Imagen 2026-03-04 050607");
  EXPECT_EQ(VaultSaveRequestFor(0, st).filter, std::wstring(L"Todos los archivos\0*.*\0", 23));

  // Text and calls are emptied first, so what is empty after the cancelled dialog was left empty
  // by it and not by chance. The requests stay, since their count is needed below.
  t.w->flashText.clear();
  t.host.calls.clear();
  t.host.dialogAnswer.clear();
  t.w->SaveVaultItemAs(3);
  EXPECT_EQ(t.w->flashText, L"") << "a cancelled dialog says nothing";
  EXPECT_TRUE(t.host.calls.empty());
  const size_t asked = t.host.requests.size();
  t.w->SaveVaultItemAs(99);
  EXPECT_EQ(t.host.requests.size(), asked) << "no dialog for an item not in the vault";
}

TEST(VaultPageActions, ImportTakesOnlyWhatTheVaultAccepts) {
  // An empty clipboard and one with only a format the vault doesn't take give the same message,
  // and neither reaches VaultDrop. An accepted format does reach it, and from there the host's
  // answer picks the text.
  struct Case {
    std::vector<std::pair<CLIPFORMAT, DWORD>> offers;
    bool none, dropOk;
    const wchar_t* text;
    bool dropped;
  } cases[] = {
      {{}, true, false, L"No hay nada que importar en el portapapeles", false},
      {{{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"UniformResourceLocatorW")), TYMED_HGLOBAL}},
       false, false, L"No hay nada que importar en el portapapeles", false},
      {{{CF_UNICODETEXT, TYMED_HGLOBAL}}, false, true, L"Guardado en la bóveda", true},
      {{{CF_HDROP, TYMED_HGLOBAL}}, false, false, L"No se pudo guardar", true},
  };
  for (const Case& c : cases) {
    Window t;
    // With none set the host returns a null object, not an object with an empty list of formats.
    if (!c.none) t.host.clipboardData = qvtest::MakeOfferingData(c.offers);
    t.host.dropOk = c.dropOk;
    t.w->ImportClipboard();
    EXPECT_EQ(t.w->flashText, c.text);
    // Compares two truths: whether the calls are exactly one drop, and whether the case expects
    // one. For the first two cases calls must therefore hold something other than a single drop.
    EXPECT_EQ(t.host.calls == std::vector<std::string>{"drop"}, c.dropped) << WideToUtf8(c.text);
    // The glow goes to full only after a successful drop. A refused drop and an import that stops
    // before the vault both leave it at 0.
    EXPECT_EQ(t.w->dropGlow, c.dropOk ? 1.f : 0.f);
  }
}

TEST(VaultPageActions, TheWindowsDropHandlerIsAddToVault) {
  Window t;
  t.host.dropOk = true;
  auto data = qvtest::MakeOfferingData({{CF_UNICODETEXT, TYMED_HGLOBAL}});
  VaultDropTarget::Callbacks cb = t.w->DropCallbacks();
  // A drop through the window's callback ends with the same text and glow as a direct AddToVault,
  // and it passes the host's success back to the caller.
  EXPECT_TRUE(cb.drop(data.Get()));
  EXPECT_EQ(t.w->flashText, L"Guardado en la bóveda");
  EXPECT_EQ(t.w->dropGlow, 1.f);
  t.host.dropOk = false;
  EXPECT_FALSE(t.w->AddToVault(data.Get()));
  EXPECT_EQ(t.w->flashText, L"No se pudo guardar");
}

TEST(VaultPageActions, TheVolumeBarKeepsToItsEnds) {
  Window t;
  // Values past the ends are clamped and still sent: -0.5 arrives as 0 and 1.5 as 1, while 0.25
  // passes through unchanged.
  for (float v : {-0.5f, 0.25f, 1.5f}) t.w->SetVolumeFromBar(v);
  EXPECT_EQ(t.host.volumes, (std::vector<float>{0.f, 0.25f, 1.f}));
}

// ---- with the real controller ----

class StoreController : public ::testing::Test {
 protected:
  // Everything the controller would keep on disk is pointed at a fresh temporary folder before
  // EnsureVault runs. Were the vault set up first, it would work on the user's own folder.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    // The config is a process-wide global, so it is saved here and put back in TearDown for the
    // tests that follow.
    saved = g_config;
    g_config = Config{};
    g_config.NotchVault = true;
    dir = qvtest::NewTempDir(L"pagestore");
    SetNotchIniPathForTest(dir + L"\\notch.ini");
    ctl.vault.folderOverride = dir + L"\\vault";
    // Answers that there is no thumbnail, so the items added here don't depend on what the system
    // can draw for a file.
    ctl.vault.thumbSource = [](const std::wstring&, std::vector<uint32_t>&, int&, int&) { return false; };
    ctl.EnsureVault();
    std::unique_ptr<INotchWindow> made = MakeNotchWindowFactory()(ctl, L"A", RECT{0, 0, 1920, 1080});
    // The factory returns the interface, but the tests read fields of the concrete window.
    // Ownership moves over in the same step, so nothing else deletes it.
    window.reset(static_cast<NotchWindow*>(made.release()));
    window->model = true;
  }
  // The window goes while the controller it was made with is still alive, and OLE is closed last.
  // The dialog hook must be dropped because the tests install lambdas that capture their own
  // locals by reference.
  void TearDown() override {
    window.reset();
    SetVaultSaveDialog(nullptr);
    SetNotchIniPathForTest(L"");
    g_config = saved;
    OleUninitialize();
  }
  // Replaces the clipboard's contents with one text. The block includes the terminating null, and
  // once SetClipboardData has taken it the system owns it, so it is not freed here.
  void PutText(const std::wstring& text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(h), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(h);
    SetClipboardData(CF_UNICODETEXT, h);
    CloseClipboard();
  }
  // Runs an action as if its hit had been clicked, without painting the page first. The rectangle
  // is a dummy; kind, id and arg choose the action.
  void Hit(int kind, uint64_t id = 0, int32_t arg = 0) { window->RunHit({{0, 0, 10, 10}, kind, id, arg}); }

  Config saved;
  std::wstring dir;
  NotchController ctl;
  std::unique_ptr<NotchWindow> window;
};

TEST_F(StoreController, PasteHandsTheClipboardTextToTheVault) {
  PutText(L"hola desde el portapapeles");
  Hit(19);
  ASSERT_EQ(ctl.vault.items.size(), 1u);
  EXPECT_EQ(ctl.vault.items[0].kind, 1);
  EXPECT_EQ(ctl.vault.items[0].preview, L"hola desde el portapapeles");
  EXPECT_EQ(window->flashText, L"Guardado en la bóveda");

  // With the clipboard emptied, the same action must report that there is nothing and leave the
  // first item as the only one.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  Hit(19);
  EXPECT_EQ(window->flashText, L"No hay nada que importar en el portapapeles");
  EXPECT_EQ(ctl.vault.items.size(), 1u);
}

TEST_F(StoreController, OpenCopiesTextsOpensFilesAndSavesCopies) {
  ASSERT_TRUE(ctl.vault.AddText(L"guardado"));
  const uint64_t text = ctl.vault.items[0].id;
  const std::wstring file = dir + L"\\doc.txt";
  qvtest::WriteFileBytes(file, "contenido");
  ASSERT_TRUE(ctl.vault.AddFile(file));
  // New items go to the front, so index 0 is now the file and no longer the text. That is why each
  // id is taken right after its item is added.
  const uint64_t doc = ctl.vault.items[0].id;

  window->OpenVaultItem(text);
  EXPECT_EQ(window->flashText, L"Copiado al portapapeles");
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle still belongs to the clipboard: the text is copied out before CloseClipboard, and
  // the handle is unlocked but not freed.
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  std::wstring got = h ? static_cast<const wchar_t*>(GlobalLock(h)) : L"";
  if (h) GlobalUnlock(h);
  CloseClipboard();
  EXPECT_EQ(got, L"guardado");

  // The hook below captures nothing, so what it records has to live in statics. They outlast the
  // test, which is why the count is set to 0 before use.
  static std::atomic<int> opened{0};
  static std::wstring openedFile, openedVerb;
  opened = 0;
  ShellExecuteFn old = SetShellExecuteForLaunch([](SHELLEXECUTEINFOW* info) {
    openedFile = info->lpFile ? info->lpFile : L"";
    openedVerb = info->lpVerb ? info->lpVerb : L"";
    // Counted last: the wait below watches this number, and the two strings must be complete by
    // the time it changes.
    ++opened;
    return TRUE;
  });
  window->OpenVaultItem(doc);
  EXPECT_EQ(window->flashText, L"Abriendo…");
  // The message is there as soon as OpenVaultItem returns, but the launch may come later, so the
  // test waits for it.
  qvtest::WaitFor([] { return opened != 0; }, 5000);
  // Put back before the assertion that follows, because a failed ASSERT leaves the test at once
  // and the hook would stay installed.
  SetShellExecuteForLaunch(old);
  ASSERT_EQ(opened.load(), 1);
  // The path opened is the original one, outside the vault's folder: the vault refers to the file
  // and does not open a copy.
  EXPECT_EQ(openedFile, file);
  EXPECT_EQ(openedVerb, L"open");

  const std::wstring target = dir + L"\\copia.txt";
  SetVaultSaveDialog([&](const VaultSaveRequest& r, std::wstring* path) {
    EXPECT_EQ(r.proposedName, L"Texto");
    *path = target;
    return true;
  });
  window->SaveVaultItemAs(text);
  EXPECT_EQ(window->flashText, L"Guardado en " + target);
  // The saved text is just its eight bytes, with no byte order mark and no terminating null.
  EXPECT_EQ(qvtest::ReadFileBytes(target), "guardado");
  // The folders in this path don't exist, so the dialog succeeds and the write fails. Unlike a
  // cancelled dialog, that must be reported.
  SetVaultSaveDialog([&](const VaultSaveRequest&, std::wstring* path) {
    *path = dir + L"\\no\\such\\folder\\x.txt";
    return true;
  });
  window->SaveVaultItemAs(text);
  EXPECT_EQ(window->flashText, L"No se pudo guardar el archivo");

  // The item stays in the vault after its file is gone. Opening it gives a message, whereas an
  // unknown id gives none.
  DeleteFileW(file.c_str());
  window->OpenVaultItem(doc);
  EXPECT_EQ(window->flashText, L"No se encontró el archivo");
  window->flashText.clear();
  window->OpenVaultItem(123456);
  EXPECT_EQ(window->flashText, L"") << "an id not in the vault: nothing";
}

TEST_F(StoreController, ClipboardRowsGoToTheVaultOnlyWhenTheyExist) {
  ClipSnapshot snap;
  snap.hasText = true;
  snap.text = L"hola";
  ctl.clipboard.Record(snap);
  ASSERT_EQ(ctl.clipboard.entries.size(), 1u);
  // With a single entry only row 0 exists: -1 lies before it, 1 is the first index past the end
  // and 40 is far beyond.
  for (int bad : {-1, 1, 40}) {
    window->flashText.clear();
    Hit(29, 0, bad);
    EXPECT_EQ(window->flashText, L"No se pudo guardar") << bad;
  }
  EXPECT_TRUE(ctl.vault.items.empty());
  Hit(29, 0, 0);
  EXPECT_EQ(window->flashText, L"Guardado en la bóveda");
  ASSERT_EQ(ctl.vault.items.size(), 1u);
  EXPECT_EQ(ctl.vault.items[0].preview, L"hola");
}

// ---- rendered ----

class StorePagesRender : public popuptest::UiSuite {
 protected:
  // Where the page is painted. Its 516 by 152 box then ends at 556 and 172, inside the 600 by 200
  // surface, so a hit that strays out on any side can be noticed.
  static constexpr float kX0 = 40, kY0 = 20;
  // Paints one page through a real surface, saves a snapshot under the given name and leaves the
  // page's hits in the window for the caller to count.
  void Render(Window& t, const wchar_t* name, void (NotchWindow::*paint)(ID2D1DeviceContext*, float, float),
              PresentedImage* out = nullptr) {
    qvtest::TestSurface surface;
    ASSERT_TRUE(surface.CreatePopup(0, 0, 600, 200));
    surface.Show();
    Gfx::Get().ProbeGradients();
    surface.paint = [&](ID2D1DeviceContext* dc) {
      dc->Clear(D2D1::ColorF(0, 0, 0, 1));
      // Painting appends to the hits. Clearing them on each paint keeps the counts right when the
      // surface is painted more than once.
      t.w->hits.clear();
      (t.w.get()->*paint)(dc, kX0, kY0);
    };
    PresentedImage img;
    ASSERT_TRUE(qvtest::RenderAndRead(surface, img));
    EXPECT_TRUE(popuptest::Snapshot(surface, name));
    if (out) *out = std::move(img);
    surface.Destroy();
  }
  // Hits must be cut to the page, even those of tiles or rows that are scrolled or partly hidden.
  static void ExpectHitsInside(const NotchWindow& w, float height) {
    for (const NotchHit& h : w.hits) {
      EXPECT_GE(h.rect.left, kX0) << h.kind;
      EXPECT_LE(h.rect.right, kX0 + 516) << h.kind;
      EXPECT_GE(h.rect.top, kY0) << h.kind;
      EXPECT_LE(h.rect.bottom, kY0 + height) << h.kind;
    }
  }
  static std::vector<int> Kinds(const NotchWindow& w) {
    std::vector<int> k;
    for (const NotchHit& h : w.hits) k.push_back(h.kind);
    return k;
  }
  static int Count(const std::vector<int>& kinds, int kind) {
    return static_cast<int>(std::count(kinds.begin(), kinds.end(), kind));
  }
};

TEST_F(StorePagesRender, VaultEmptyAndWithTenItems) {
  Window t;
  Render(t, L"notch_vault_empty", &NotchWindow::PaintVaultPage);
  std::vector<int> kinds = Kinds(*t.w);
  // The buttons are there even when the vault is empty; what is missing is kind 15, the tiles.
  for (int k : {19, 38, 36, 39, 18}) EXPECT_EQ(Count(kinds, k), 1) << k;
  EXPECT_EQ(Count(kinds, 17), 2) << "Copiar and Mover";
  EXPECT_EQ(Count(kinds, 15), 0);
  ExpectHitsInside(*t.w, 152);

  for (int i = 0; i < 10; ++i) {
    // The kinds repeat as 0, 1, 2, so items 2, 5 and 8 are images. Only those get a thumbnail, 8
    // by 8, hence 64 pixels.
    VaultItem item = Item(100 + i, i % 3, FormatW(L"archivo%d.%ls", i, i % 3 == 2 ? L"png" : L"txt"));
    if (i % 3 == 2) {
      auto img = std::make_shared<ToastImage>();
      img->width = img->height = 8;
      img->pixels.assign(64, 0xFF4080C0u);
      item.thumb = img;
    }
    t.host.vault.push_back(std::move(item));
  }
  // Row 2 is an image with id 102, which is the id the hovered tile's button must carry below.
  t.w->hoverVaultRow = 2;
  t.w->vaultScroll = 30;
  Render(t, L"notch_vault_ten", &NotchWindow::PaintVaultPage);
  kinds = Kinds(*t.w);
  // Tile i starts at 105 * i - 30. Tile 0 starts at -30 and is cut on the left, tile 5 starts at
  // 495 and still shows, and tile 6 would start at 600, past the 516 px.
  EXPECT_EQ(Count(kinds, 15), 6) << "tiles 105 px apart, scrolled by 30, in 516 px";
  for (int k : {47, 37, 31, 16}) EXPECT_EQ(Count(kinds, k), 1) << "the hovered image's buttons " << k;
  for (const NotchHit& h : t.w->hits)
    if (h.kind == 47) {
      EXPECT_EQ(h.id, 102u);
    }
  ExpectHitsInside(*t.w, 152);
}

TEST_F(StorePagesRender, ClipboardWithTwentyEntries) {
  Window t;
  Render(t, L"notch_clipboard_empty", &NotchWindow::PaintClipboardPage);
  EXPECT_TRUE(Kinds(*t.w).empty()) << "nothing to clear, no rows";
  const double now = NowSeconds();
  for (int i = 0; i < 20; ++i) {
    ClipEntry e;
    // Entries 1, 5, 9, 13 and 17 are images. Entry 1 is also the hovered row, so an image row is
    // drawn with its buttons.
    e.kind = i % 4 == 1 ? 1 : 0;
    e.text = FormatW(L"Entrada número %d del historial", i);
    e.width = 640, e.height = 480;
    // Entry 0 is from now and entry 19 is 13300 seconds old, so the list runs from newest to
    // oldest.
    e.time = now - i * 700.0;
    if (e.kind == 1) {
      auto img = std::make_shared<ToastImage>();
      img->width = img->height = 96;
      img->pixels.assign(96 * 96, 0xFFC08040u);
      e.thumb = img;
    }
    t.host.clips.push_back(std::move(e));
  }
  t.w->hoverClipRow = 1;
  Render(t, L"notch_clipboard_twenty", &NotchWindow::PaintClipboardPage);
  std::vector<int> kinds = Kinds(*t.w);
  EXPECT_EQ(Count(kinds, 28), 1);
  // Five full rows would take 140 of the page's 152 px, so with the title above them the fifth
  // shows only in part. It still gets a hit.
  EXPECT_EQ(Count(kinds, 26), 5) << "rows of 28 px under the title, the last one cut";
  for (int k : {27, 29, 32}) EXPECT_EQ(Count(kinds, k), 1) << k;
  ExpectHitsInside(*t.w, 152);
  // Painting makes the bitmap on demand and stores it in the host's own entry. Entry 0 is a text
  // without a thumbnail, so it keeps none.
  EXPECT_NE(t.host.clips[1].bitmap.Get(), nullptr) << "the shown image row made its bitmap";
  EXPECT_EQ(t.host.clips[0].bitmap.Get(), nullptr);
}

TEST_F(StorePagesRender, PluginPageWithSlidersChipsAndAGradientBar) {
  Window t;
  PluginPage page;
  page.plugin = "p";
  page.title = L"Música";
  page.actions = {{"a", L"Actualizar", L"", false}, {"b", L"Favoritos", L"", true}};
  PageRow value;
  value.kind = kRowValue;
  value.text = L"Volumen";
  value.value = L"45 %";
  PageRow bar;
  bar.kind = kRowProgress;
  bar.text = L"Progreso";
  // A full bar, so that its right end shows the last colour of the gradient.
  bar.fraction = 1;
  PageRow sliders;
  sliders.kind = kRowSliders;
  sliders.sliders = {{"bass", L"Graves", L"dB", -12, 12, 3.04f, 0}, {"vol", L"Nivel", L"%", 0, 100, 45, 1}};
  PageRow chips;
  chips.kind = kRowChips;
  chips.buttons = {{"c1", L"Rock", L"", true}, {"c2", L"Jazz", L"", false}, {"c3", L"Pop", L"", false}};
  PageRow late;
  late.kind = kRowText;
  late.text = L"fuera de la página";
  page.rows = {value, bar, sliders, chips, late};
  t.host.plugins = {page};
  // The plugin's page comes last among the pages. The check after it stops the test if that order
  // changes, before a wrong page is painted.
  t.w->pageIndex = static_cast<int32_t>(t.w->Pages().size()) - 1;
  ASSERT_EQ(t.w->CurrentPageKind(), PageKind::PluginPanel);
  PresentedImage img;
  Render(t, L"notch_plugin_page", &NotchWindow::PaintPluginPage, &img);
  std::vector<int> kinds = Kinds(*t.w);
  EXPECT_EQ(Count(kinds, 44), 2);
  EXPECT_EQ(Count(kinds, 46), 2);
  EXPECT_EQ(Count(kinds, 45), 3);
  for (const NotchHit& h : t.w->hits)
    if (h.kind == 44) {
      // Header actions are numbered from 0xFF00: the first is 0xFF00, the second 0xFF01.
      EXPECT_GE(h.arg, 0xFF00);
    }
  ExpectHitsInside(*t.w, 152);

  // The progress bar runs the whole width from violet to cyan.
  const std::vector<PageRowBox> boxes = LayoutPageRows(page, 1, kY0, 152);
  // Box 1 is the progress row, and the bar runs 23 px below its top. The layout was given kY0, so
  // the value is already a row of the image.
  const int y = static_cast<int>(boxes[1].top + 23);
  // Compares the red, green and blue of a 0xAARRGGBB pixel, allowing 2 steps on each for rounding
  // in the gradient.
  auto about = [](uint32_t px, int r, int g, int b) {
    return std::abs(static_cast<int>((px >> 16) & 0xFF) - r) <= 2 &&
           std::abs(static_cast<int>((px >> 8) & 0xFF) - g) <= 2 && std::abs(static_cast<int>(px & 0xFF) - b) <= 2;
  };
  // Sampled a few pixels in from each end, at x = 43 and x = 552, rather than on the very edge of
  // the bar.
  EXPECT_TRUE(about(img.At(static_cast<int>(kX0) + 3, y), 139, 108, 255)) << std::hex << img.At(43, y);
  EXPECT_TRUE(about(img.At(static_cast<int>(kX0) + 516 - 4, y), 76, 201, 240))
      << std::hex << img.At(static_cast<int>(kX0) + 512, y);
}

// A plugin's page as its message reaches the notch, with a tile whose frame
// was read from its file: drawn, with the hits of its controls.
TEST_F(StorePagesRender, APluginPageFromItsMessageWithATileFrame) {
  const std::wstring dir = qvtest::NewTempDir(L"plugin-page");
  PresentedImage frame;
  frame.width = 320;
  frame.height = 180;
  frame.pixels.resize(320 * 180);
  // Red grows with x and blue with y, each from 0 to 255: the top left pixel is 0xFF000000 and the
  // bottom right one 0xFFFF00FF.
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x) frame.pixels[static_cast<size_t>(y) * 320 + x] = 0xFF000000u | (x * 255 / 319) << 16 | (y * 255 / 179);
  ASSERT_TRUE(WritePng(frame, dir + L"\\cam.png"));
  // The plugin pages are shared by the whole process. Starting from none makes the count of one
  // below mean this message's page.
  NotchPlugins::ResetForTest();
  // The folder goes through JsonQuote because its backslashes would otherwise be read as JSON
  // escapes. The tile names its image relative to that folder.
  NotchPlugins::FromShell("{\"plugin\":\"test.echo\",\"name\":\"Eco\",\"dir\":" + JsonQuote(WideToUtf8(dir)) +
                          R"(,"msg":{"type":"notch.page","title":"Eco","visibleDelayMs":0,"actions":[{"id":"r","label":"Recargar"}],)"
                          R"("rows":[{"kind":"text","text":"hola"},{"kind":"value","label":"Estado","value":"bien","color":"#4cc9f0"},)"
                          R"({"kind":"tiles","aspect":1.7777,"tiles":[{"id":"cam","label":"Cámara","status":"en vivo","image":"cam.png"},{"id":"b","label":"Otra"}]}]}})");
  ASSERT_EQ(NotchPlugins::Pages().size(), 1u);
  // A copy, so the page outlives the reset that follows.
  PluginPage page = NotchPlugins::Pages()[0];
  NotchPlugins::ResetForTest();
  ASSERT_EQ(page.rows.size(), 3u);
  PageTile& cam = page.rows[2].tiles[0];
  // The frame is loaded by hand into the copied page. This has to come before the page is copied
  // again into the host, or the painted tile would lack its image.
  cam.image = NotchPlugins::LoadFrame(cam.imagePath);
  ASSERT_NE(cam.image, nullptr);
  cam.imageChanged = true;
  Window t;
  t.host.plugins = {page};
  t.w->pageIndex = static_cast<int32_t>(t.w->Pages().size()) - 1;
  ASSERT_EQ(t.w->CurrentPageKind(), PageKind::PluginPanel);
  Render(t, L"notch_plugin_echo_page", &NotchWindow::PaintPluginPage);
  std::vector<int> kinds = Kinds(*t.w);
  EXPECT_EQ(Count(kinds, 44), 1) << "the header action";
  // Both tiles can be clicked, also the second one, which has no image.
  EXPECT_EQ(Count(kinds, 45), 2) << "the two tiles";
  ExpectHitsInside(*t.w, 152);
  qvtest::RemoveTree(dir);
}

TEST_F(StorePagesRender, AClipboardBitmapIsKeptUntilTheGraphicsAreMadeAgain) {
  ClipEntry e;
  EXPECT_EQ(ClipEntryBitmap(e), nullptr) << "no thumbnail, no bitmap";
  auto img = std::make_shared<ToastImage>();
  img->width = img->height = 4;
  img->pixels.assign(16, 0xFF000000u);
  e.thumb = img;
  ID2D1Bitmap* first = ClipEntryBitmap(e);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ClipEntryBitmap(e), first);
  // Acts as if the graphics had been made again, which must make the cached bitmap out of date.
  // The number is shared with the other tests, so it is put back right after the call.
  Gfx::Get().generation += 1;
  ID2D1Bitmap* again = ClipEntryBitmap(e);
  Gfx::Get().generation -= 1;
  // Not compared with the first pointer, since a new bitmap may get the old one's address. The
  // generation stored in the entry is the proof that it was remade.
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(e.bitmapGeneration, static_cast<uint32_t>(Gfx::Get().generation + 1));
}

TEST_F(StorePagesRender, TheRealControllersClipboardPageListsOnlyWhatWasRecorded) {
  NotchController ctl;
  ClipSnapshot hola;
  hola.hasText = true;
  hola.text = L"hola";
  ctl.clipboard.Record(hola);
  ClipSnapshot secret = hola;
  secret.text = L"contraseña";
  // An excluded snapshot must leave no entry at all, neither in the history nor on the page.
  secret.excluded = true;
  ctl.clipboard.Record(secret);
  std::unique_ptr<INotchWindow> made = MakeNotchWindowFactory()(ctl, L"A", RECT{0, 0, 1920, 1080});
  Window t;
  // Takes the place of the window made on the recording host, so the page is painted from the real
  // controller's entries.
  t.w.reset(static_cast<NotchWindow*>(made.release()));
  t.w->model = true;
  t.w->panelAmount = 1;
  Render(t, L"notch_clipboard_hola", &NotchWindow::PaintClipboardPage);
  ASSERT_EQ(ctl.clipboard.entries.size(), 1u);
  EXPECT_EQ(ctl.clipboard.entries[0].text, L"hola");
  EXPECT_EQ(Count(Kinds(*t.w), 26), 1);
  t.w.reset();
}

}  // namespace

namespace {

// A plugin page's header action with a prompt asks in the input box and
// sends what was typed; one without sends its click at once.
TEST_F(StoreController, APageActionWithAPromptAsksFirst) {
  if (!ShellMainWindow() && !NotchMainWindow()) SetShellMainWindow(popuptest::MakeMainWindow());
  std::vector<std::tuple<std::string, std::string, std::string, std::string>> clicks;
  // The hook refers to a local, so it has to be removed before the test ends.
  NotchPlugins::SetClickHook([&](const std::string& p, const std::string& s, const std::string& i,
                                 const std::string& a) { clicks.emplace_back(p, s, i, a); });
  PluginPage page;
  page.plugin = "weather";
  page.title = L"Tiempo";
  page.actions = {{"city", L"Buscar", L"¿Qué ciudad?", false}, {"now", L"Ahora", L"", false}};
  NotchPlugins::Pages().push_back(page);

  // The second action has no prompt, so its click goes out inside this call, with an empty value
  // as the last field.
  Hit(44, 0, 0xFF01);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], std::make_tuple(std::string("weather"), std::string("notch.page"), std::string("now"),
                                       std::string()));

  Hit(44, 0, 0xFF00);
  ASSERT_NE(InputBox::Window(), nullptr);
  wchar_t title[64]{}, ok[64]{};
  // The box takes its title from the page and its OK button from the action's label.
  GetWindowTextW(InputBox::Window(), title, 64);
  GetDlgItemTextW(InputBox::Window(), InputBox::kOkId, ok, 64);
  EXPECT_STREQ(title, L"Tiempo");
  EXPECT_STREQ(ok, L"Buscar");
  EXPECT_EQ(clicks.size(), 1u) << "nothing is sent before the answer";
  // The spaces around the word are there to be trimmed: what is sent is "Madrid".
  SetWindowTextW(InputBox::Edit(), L" Madrid ");
  InputBox::Submit();
  // The answer comes through the message loop, so messages are pumped until it is in, for at most
  // the given time. The count is asserted again before the second click is read.
  EXPECT_TRUE(popuptest::PumpUntil([&] { return clicks.size() == 2; }, qvtest::Deadline(3000)));
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[1], std::make_tuple(std::string("weather"), std::string("notch.page"), std::string("city"),
                                       std::string("Madrid")));

  NotchPlugins::Pages().clear();
  NotchPlugins::SetClickHook(nullptr);
}

TEST_F(StoreController, ManyFilesIntoTheVaultSayHowManyWentInAndKeepItsOwnFiles) {
  ASSERT_TRUE(ctl.vault.AddText(L"uno"));
  ASSERT_TRUE(ctl.vault.AddText(L"dos"));
  // Copied before anything else goes in, since adding files changes the item list. The texts' own
  // files are checked against these paths to the end.
  const std::vector<std::wstring> texts = {ctl.vault.items[0].path, ctl.vault.items[1].path};
  ClipEntry entry;
  entry.kind = 2;
  // The vault holds 60 items. Two are taken, so 58 of these 70 files fit and 12 are left out; no
  // older item may be pushed out to make room.
  for (int i = 0; i < 70; ++i) {
    entry.files.push_back(dir + L"\\f" + std::to_wstring(i) + L".txt");
    qvtest::WriteFileBytes(entry.files.back(), "f");
  }
  ctl.clipboard.entries.push_back(std::move(entry));
  Hit(29, 0, 0);  // "Guardar en la bóveda" on the entry
  EXPECT_EQ(window->flashText, L"Guardados 58 de 70: la bóveda está llena");
  EXPECT_EQ(ctl.vault.items.size(), 60u);
  for (const std::wstring& t : texts) EXPECT_TRUE(qvtest::FileExists(t)) << WideToUtf8(t);

  // Files dropped on the full vault's window: none of them has room.
  std::vector<std::wstring> others;
  for (int i = 0; i < 5; ++i) others.push_back(dir + L"\\g" + std::to_wstring(i) + L".txt");
  auto* drop = new DataObj();
  std::vector<uint8_t> block = DropFilesBytes(others);
  // Each data object gets a memory block of its own, made from the same bytes, which is why block
  // can serve again for the second drop.
  drop->Add(CF_HDROP, MakeClipboardGlobal(block.data(), block.size()));
  EXPECT_FALSE(window->AddToVault(drop));
  drop->Release();
  EXPECT_EQ(window->flashText, L"La bóveda está llena");
  for (const std::wstring& t : texts) EXPECT_TRUE(qvtest::FileExists(t)) << WideToUtf8(t);

  // A drop on a vault zone tells the notch windows too.
  ctl.windows.clear();
  // The controller reaches only the windows in its own list, so the fixture's window is lent to it
  // for this drop and the fixture's pointer is empty meanwhile.
  ctl.windows.push_back(std::move(window));
  drop = new DataObj();
  drop->Add(CF_HDROP, MakeClipboardGlobal(block.data(), block.size()));
  EXPECT_FALSE(ctl.AddToVault(drop));
  drop->Release();
  // Ownership comes back here. The null left in the list is cleared next, so the window isn't
  // deleted twice.
  window.reset(static_cast<NotchWindow*>(ctl.windows[0].release()));
  ctl.windows.clear();
  EXPECT_EQ(window->flashText, L"La bóveda está llena");
}

TEST_F(StoreController, AVaultWhoseIndexCannotBeReadSaysSoAndChangesNothing) {
  ASSERT_TRUE(ctl.vault.AddText(L"uno"));
  const std::wstring file = ctl.vault.items[0].path;
  // Opened with no sharing, so any other attempt to open the index fails until the handle is
  // closed. It also needs the index to exist, which adding the text took care of.
  HANDLE held = CreateFileW(ctl.vault.IndexPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ctl.vault.Load();  // a start while another program holds the index
  ASSERT_TRUE(ctl.vault.blocked);
  PutText(L"nuevo");
  Hit(19);  // "Pegar"
  EXPECT_EQ(window->flashText, L"La bóveda no se puede cambiar ahora; inténtalo más tarde");
  CloseHandle(held);
  // Being unable to read the index must not be taken for an empty vault: the stored text's file is
  // still there.
  EXPECT_TRUE(qvtest::FileExists(file));
  // Let go: the next use loads it again and the paste goes in.
  Hit(19);
  EXPECT_EQ(window->flashText, L"Guardado en la bóveda");
  // The old text, read again from the index, and the new one. The clipboard still holds the text
  // put there before the first attempt.
  EXPECT_EQ(ctl.vault.items.size(), 2u);
}

}  // namespace
