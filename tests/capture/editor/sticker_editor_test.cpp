// The editor's sticker side in a real window: the panel's hit items and
// thumbnails, placing, dragging from the panel and importing through the
// scripted open-file dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capture/editor/annotation_draw.h"
#include "capture/editor/chrome/toolbar_layout.h"
#include "capture/editor/editor_fixture.h"
#include "capture/editor/stickers/sticker_panel.h"
#include "capture/shot_editor.h"
#include "capture/stickers/sticker_fixtures.h"
#include "gfx/toast_image.h"
#include "capture/editor/editor_ini.h"
#include "support/desktop_support.h"
#include "support/gfx_fixture.h"
#include "support/popup_ui_env.h"
#include "ui/dialogs.h"

namespace {

using namespace stickertest;

struct StickerEditor : popuptest::UiSuite {
  // Closing writes editor.ini: the test's own, the one before it put back after.
  desk::FileSetAside ini{EditorIniPath()};
  ShotEditor ed;
  editortest::FixedMeasurer fixed;
  std::wstring dir;
  void SetUp() override {
    ASSERT_TRUE(qvtest::EnsureGfx());
    dir = qvtest::NewTempDir(L"stkeditor");
    ed.measurer = &fixed;
    ed.SetImage(editortest::Solid(1000, 800, 0xFF000000));
    ed.tool = ShotTool::Sticker;
  }
  void TearDown() override {
    Dialogs::SetOverridesForTest({});
    if (ed.hwnd) ed.Destroy();
    qvtest::RemoveTree(dir);
  }
  void Open(int w = 1200, int h = 800) {
    ASSERT_TRUE(ed.Create(L"Quorvane.ShotEditorTest", L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, 0, 0, w, h));
    ShowWindow(ed.hwnd, SW_SHOWNOACTIVATE);
  }
  void Frame() {
    ed.hitItems.clear();
    ed.dirty = true;
    PresentedImage out;
    ASSERT_TRUE(qvtest::RenderAndRead(ed, out));
  }
  std::vector<HitItem> Kind(uint32_t kind) const {
    std::vector<HitItem> v;
    for (const HitItem& h : ed.hitItems)
      if (h.kind == kind) v.push_back(h);
    return v;
  }
  // A group of n pictures in dir\name, every one w x h.
  StickerGroup Group(const std::wstring& name, int n, int w = 40, int h = 40) {
    StickerGroup g{name, false, {}};
    MakeDirs(dir + L"\\" + name);
    for (int i = 0; i < n; ++i) {
      const std::wstring p = dir + L"\\" + name + L"\\" + std::to_wstring(i) + L".png";
      EXPECT_TRUE(MakePng(p, w, h));
      g.stickers.push_back({p, L"s" + std::to_wstring(i)});
    }
    return g;
  }
};

TEST_F(StickerEditor, PanelHitItemsAndVisibleThumbnailsOnly) {
  StickerCategory caras{L"Caras", {Group(L"all", 80), Group(L"g", 1)}};
  caras.groups[1].name = L"Gatos";
  StickerCategory otros{L"Otros", {Group(L"o", 1)}};
  ed.stickerLibrary.categories = {caras, otros};
  ed.stickerLibraryLoaded = true;
  Open();
  Frame();
  // Two category chips, two group chips ("Todos" and "Gatos"), cells, the button.
  const auto cats = Kind(kHitStickerCategory), groups = Kind(kHitStickerGroup), cells = Kind(kHitStickerCell);
  ASSERT_EQ(cats.size(), 2u);
  EXPECT_EQ(cats[1].value, 1);
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(Kind(kHitImport).size(), 1u);
  const float s = ed.s;
  const float x0 = ed.width - 264 * s;
  EXPECT_FLOAT_EQ(cats[0].left, x0 + 12 * s);
  EXPECT_FLOAT_EQ(cats[0].top, 118 * s);
  // Only the visible cells were decoded: 4 columns of 60 px over the grid.
  ASSERT_FALSE(cells.empty());
  EXPECT_LT(cells.size(), 80u);
  EXPECT_EQ(ed.Device().thumbnails.size(), cells.size());
  for (const auto& [path, bmp] : ed.Device().thumbnails) EXPECT_TRUE(bmp) << qvtest::Narrow(path);
  // Scrolled past the end: the offset comes back clamped, and the last
  // sticker is drawn and hit.
  ed.stickerScroll = 1e6f;
  Frame();
  const float maxScroll = 20 * ed.stickerGrid.Width() / 4 - ed.stickerGrid.Height();
  EXPECT_NEAR(ed.stickerScroll, maxScroll, 0.01);
  EXPECT_EQ(Kind(kHitStickerCell).back().value, 79);
  EXPECT_GT(ed.Device().thumbnails.size(), cells.size());
  // The second group's chip.
  ed.OnHitItem(groups[1]);
  EXPECT_EQ(ed.stickerGroup, 1);
  EXPECT_EQ(ed.stickerScroll, 0);
  Frame();
  ASSERT_EQ(Kind(kHitStickerCell).size(), 1u);
  EXPECT_EQ(ed.StickerTooltip(Kind(kHitStickerCell)[0]), L"s0");
  // The second category's chip: its first group, unscrolled.
  ed.stickerScroll = 30;
  ed.OnHitItem(cats[1]);
  EXPECT_EQ(ed.stickerCategory, 1);
  EXPECT_EQ(ed.stickerGroup, 0);
  EXPECT_EQ(ed.stickerScroll, 0);
  Frame();
  EXPECT_TRUE(Kind(kHitStickerGroup).empty());
  ASSERT_EQ(Kind(kHitStickerCell).size(), 1u);
  // Closing forgets the library and the caches.
  ed.Close();
  EXPECT_TRUE(ed.stickerLibrary.categories.empty());
  EXPECT_FALSE(ed.stickerLibraryLoaded);
  EXPECT_TRUE(ed.Device().thumbnails.empty());
}

TEST_F(StickerEditor, CorruptPictureIsCachedAsFailedAndStillHit) {
  StickerGroup g = Group(L"bad", 2);
  qvtest::WriteFileBytes(g.stickers[1].path, "\x89PNG\r\n\x1a\n broken");
  ed.stickerLibrary.categories = {{L"C", {g}}};
  ed.stickerLibraryLoaded = true;
  Open();
  Frame();
  ASSERT_EQ(Kind(kHitStickerCell).size(), 2u);
  auto& thumbs = ed.Device().thumbnails;
  ASSERT_EQ(thumbs.count(g.stickers[1].path), 1u);
  EXPECT_FALSE(thumbs[g.stickers[1].path]);
  EXPECT_TRUE(thumbs[g.stickers[0].path]);
  // Another frame keeps the failure rather than reading the file again.
  qvtest::WriteFileBytes(g.stickers[1].path, qvtest::ReadFileBytes(g.stickers[0].path));
  Frame();
  EXPECT_FALSE(ed.Device().thumbnails[g.stickers[1].path]);
  EXPECT_EQ(ed.StickerTooltip(Kind(kHitStickerCell)[1]), L"s1");
  // A placement of it fails with the toast and takes no undo step.
  ed.Device().thumbnails.clear();
  EXPECT_TRUE(ed.PlaceSticker(g.stickers[1].path, {100, 100}));  // readable now
  qvtest::WriteFileBytes(dir + L"\\junk.png", "junk");
  const size_t undo = ed.undoStack.size();
  EXPECT_FALSE(ed.PlaceSticker(dir + L"\\junk.png", {100, 100}));
  EXPECT_EQ(ed.toastText, L"No se pudo abrir el sticker");
  EXPECT_EQ(ed.undoStack.size(), undo);
}

TEST_F(StickerEditor, PlacedStickersSizeToTheImage) {
  ASSERT_TRUE(MakePng(dir + L"\\big.png", 460, 230));
  struct Case {
    int iw, ih;
    float want;
  } cases[] = {{1000, 800, 176}, {200, 100, 64}, {5000, 4000, 360}};
  for (const Case& c : cases) {
    ed.SetImage(editortest::Solid(c.iw, c.ih, 0xFF000000));
    ed.annotations.clear();
    ASSERT_TRUE(ed.PlaceSticker(dir + L"\\big.png", {50, 40}));
    ASSERT_EQ(ed.annotations.size(), 1u);
    const Annotation& a = ed.annotations[0];
    EXPECT_EQ(a.type, kAnnotSticker);
    EXPECT_NEAR(a.x2 - a.x1, c.want, 1e-3) << c.iw;
    EXPECT_NEAR(a.y2 - a.y1, c.want / 2, 1e-3);
    EXPECT_NEAR((a.x1 + a.x2) / 2, 50, 1e-3);
    EXPECT_EQ(ed.selected, 0);
  }
  // One picture for every placement of the same file.
  ASSERT_TRUE(ed.PlaceSticker(dir + L"\\big.png", {10, 10}));
  EXPECT_EQ(ed.annotations[0].sticker.get(), ed.annotations[1].sticker.get());
  EXPECT_EQ(ed.stickerImages.size(), 1u);
}

TEST_F(StickerEditor, DraggingACellOntoTheImagePlacesIt) {
  StickerGroup g = Group(L"d", 1, 460, 460);
  ed.stickerLibrary.categories = {{L"C", {g}}};
  ed.stickerLibraryLoaded = true;
  Open();
  Frame();
  const auto cells = Kind(kHitStickerCell);
  ASSERT_EQ(cells.size(), 1u);
  ASSERT_TRUE(ed.PressStickerCell(cells[0], cells[0].left + 5, cells[0].top + 5));
  EXPECT_EQ(ed.dragStickerPath, g.stickers[0].path);
  // Dropped over the panel: nothing.
  ed.DropSticker(cells[0].left + 5, cells[0].top + 5);
  EXPECT_TRUE(ed.annotations.empty());
  ASSERT_TRUE(ed.PressStickerCell(cells[0], 0, 0));
  const CanvasGeometry geo = ed.Canvas();
  const ShotPoint c = geo.ImageToClient({500, 400});
  ed.DropSticker(c.x, c.y);
  ASSERT_EQ(ed.annotations.size(), 1u);
  EXPECT_NEAR((ed.annotations[0].x1 + ed.annotations[0].x2) / 2, 500, 0.5);
  // Above the toolbar's bottom: nothing.
  ASSERT_TRUE(ed.PressStickerCell(cells[0], 0, 0));
  ed.DropSticker(c.x, 50 * ed.s);
  EXPECT_EQ(ed.annotations.size(), 1u);
  // An index out of range starts nothing.
  HitItem bad = cells[0];
  bad.value = 5;
  EXPECT_FALSE(ed.PressStickerCell(bad, 0, 0));
}

TEST_F(StickerEditor, ImportThroughTheDialogReloadsThePanel) {
  const std::wstring a = dir + L"\\Uno.zip", b = dir + L"\\Dos.zip";
  qvtest::WriteFileBytes(a, MakeZip({{"CatUno/a.png", PngBytes(16, 16)}}));
  qvtest::WriteFileBytes(b, MakeZip({{"CatDos/b.png", PngBytes(16, 16)}}));
  std::wstring title, pattern;
  Dialogs::Overrides o;
  o.files = [&](HWND, const std::wstring& t, const std::wstring&, const std::wstring& p, const std::wstring&) {
    title = t;
    pattern = p;
    std::wstring sel = dir;
    sel.push_back(L'\0');
    sel += L"Uno.zip";
    sel.push_back(L'\0');
    sel += L"Dos.zip";
    sel.push_back(L'\0');
    return sel;
  };
  Dialogs::SetOverridesForTest(o);
  ed.stickerLibraryLoaded = true;  // an empty library shown
  ed.stickerScroll = 40;
  Open();
  Frame();
  ed.ImportStickers();
  EXPECT_EQ(title, L"Importar stickers");
  EXPECT_EQ(pattern, L"*.quorstickers;*.zip");
  EXPECT_EQ(ed.toastText, L"2 paquetes importados");
  EXPECT_FALSE(ed.stickerLibraryLoaded);
  EXPECT_EQ(ed.stickerScroll, 0);
  Frame();
  std::vector<std::wstring> names;
  for (const auto& c : ed.stickerLibrary.categories) names.push_back(c.name);
  EXPECT_NE(std::find(names.begin(), names.end(), L"CatUno"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), L"CatDos"), names.end());
  // One failure among two: its message.
  qvtest::WriteFileBytes(b, "broken");
  ed.ImportStickers();
  EXPECT_EQ(ed.toastText, L"No se pudo abrir el paquete");
  qvtest::RemoveTree(StickerRoot() + L"\\Uno");
  qvtest::RemoveTree(StickerRoot() + L"\\Dos");
  // Cancelled: nothing changes.
  o.files = [](HWND, const std::wstring&, const std::wstring&, const std::wstring&, const std::wstring&) {
    return std::wstring();
  };
  Dialogs::SetOverridesForTest(o);
  ed.toastText.clear();
  ed.stickerLibraryLoaded = true;
  ed.ImportStickers();
  EXPECT_TRUE(ed.toastText.empty());
  EXPECT_TRUE(ed.stickerLibraryLoaded);
}

TEST_F(StickerEditor, PressWithTheToolPlacesAndDraggingSizesIt) {
  StickerGroup g = Group(L"t", 1, 460, 460);
  ed.stickerLibrary.categories = {{L"C", {g}}};
  ed.stickerLibraryLoaded = true;
  Open();
  Frame();
  const CanvasGeometry geo = ed.Canvas();
  const ShotPoint at = geo.ImageToClient({300, 300});
  // Nothing chosen yet: a press places nothing.
  ed.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON, static_cast<int>(at.x), static_cast<int>(at.y), {});
  ed.OnMouse(WM_LBUTTONUP, 0, static_cast<int>(at.x), static_cast<int>(at.y), {});
  EXPECT_TRUE(ed.annotations.empty());
  ed.dragStickerPath = g.stickers[0].path;
  ed.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON, static_cast<int>(at.x), static_cast<int>(at.y), {});
  ASSERT_EQ(ed.annotations.size(), 1u);
  const float placed = ed.annotations[0].x2 - ed.annotations[0].x1;  // 0.22 * 800 = 176
  EXPECT_NEAR(placed, 176, 0.01);
  // A few pixels: still the placed size.
  ed.OnMouse(WM_MOUSEMOVE, MK_LBUTTON, static_cast<int>(at.x) + 3, static_cast<int>(at.y) + 3, {});
  EXPECT_NEAR(ed.annotations[0].x2 - ed.annotations[0].x1, placed, 0.01);
  // 150 image pixels right of the centre: the box's edge follows, aspect kept.
  const ShotPoint edge = geo.ImageToClient({450, 300});
  ed.OnMouse(WM_MOUSEMOVE, MK_LBUTTON, static_cast<int>(edge.x), static_cast<int>(edge.y), {});
  const Annotation& a = ed.annotations[0];
  EXPECT_NEAR((a.x1 + a.x2) / 2, 300, 1);
  EXPECT_NEAR(a.x2, 450, 1.5f / geo.zoom + 0.01f);
  EXPECT_NEAR(a.x2 - a.x1, a.y2 - a.y1, 0.01);
  ed.OnMouse(WM_LBUTTONUP, 0, static_cast<int>(edge.x), static_cast<int>(edge.y), {});
  EXPECT_EQ(ed.annotations.size(), 1u);
  EXPECT_EQ(ed.selected, 0);
  EXPECT_EQ(ed.undoStack.size(), 1u);
}

TEST(StickerSizing, ScaledBoxKeepsTheCentreAndAspect) {
  const ShotRect o{100, 100, 140, 120};  // 40 x 20 about (120, 110)
  ShotRect r = ScaledStickerBox(o, {180, 110});  // 60 right: factor 3
  EXPECT_FLOAT_EQ(r.left, 60);
  EXPECT_FLOAT_EQ(r.right, 180);
  EXPECT_FLOAT_EQ(r.top, 80);
  EXPECT_FLOAT_EQ(r.bottom, 140);
  r = ScaledStickerBox(o, {120, 150});  // 40 down: factor 4
  EXPECT_FLOAT_EQ(r.right - r.left, 160);
  r = ScaledStickerBox(o, {120, 110});  // at the centre: never below 4 / min half size
  EXPECT_FLOAT_EQ(r.bottom - r.top, 8);
}

// The whole road in a real editor: the pack in the data folder, the sticker
// tool from its key, the panel, a drag onto the canvas and the saved copy.
// A main window for what the editor posts (onSaved, onClosed).
struct StickerRealEditor : popuptest::UiSuite {};

TEST_F(StickerRealEditor, DemoPackDraggedOntoTheCanvasAndSaved) {
  ASSERT_TRUE(qvtest::EnsureGfx());
  desk::FileSetAside ini(EditorIniPath());  // the editor reads and writes it
  const std::wstring caras = StickerRoot() + L"\\Demo\\Caras";
  MakeDirs(caras);
  ASSERT_TRUE(MakePng(caras + L"\\01-feliz.png", 120, 120, 0xFF00FF00));
  ASSERT_TRUE(MakePng(caras + L"\\enie.png", 120, 120, 0xFFFF00FF));
  const std::wstring dir = qvtest::NewTempDir(L"stkreal");
  ASSERT_TRUE(MakePng(dir + L"\\shot.png", 900, 600, 0xFF000000));
  // onSaved is posted: it may run after this test, so it holds its own string.
  auto saved = std::make_shared<std::wstring>();
  // The editor's own framed window presents through a swap chain of its own.
  KeepPresentedCopies(true);
  struct CopiesOff {
    ~CopiesOff() { KeepPresentedCopies(false); }
  } copiesOff;
  {
    ShotEditor ed;
    ed.onSaved = [saved](const std::wstring& p) { *saved = p; };
    ASSERT_TRUE(ed.Open(dir + L"\\shot.png", dir + L"\\out"));
    ed.OnKey('E', {});
    ASSERT_EQ(ed.tool, ShotTool::Sticker);
    PresentedImage frame;
    ed.dirty = true;
    ASSERT_TRUE(qvtest::RenderAndRead(ed, frame));
    WritePng(frame, popuptest::PngDir() + L"\\editor_sticker_panel.png");
    std::vector<HitItem> chips, cells;
    for (const HitItem& h : ed.hitItems) {
      if (h.kind == kHitStickerCategory) chips.push_back(h);
      if (h.kind == kHitStickerCell) cells.push_back(h);
    }
    ASSERT_EQ(chips.size(), 1u);
    EXPECT_EQ(ed.stickerLibrary.categories[0].name, L"Caras");
    ASSERT_EQ(cells.size(), 2u);
    const ChromeState st = ed.ChromeNow();
    EXPECT_EQ(TooltipText(cells[0], st), L"feliz");
    EXPECT_EQ(TooltipText(cells[1], st), L"\u00f1");
    // Press the first cell, drag it to the canvas centre, let go.
    const int cx = static_cast<int>((cells[0].left + cells[0].right) / 2);
    const int cy = static_cast<int>((cells[0].top + cells[0].bottom) / 2);
    ed.OnMouse(WM_LBUTTONDOWN, MK_LBUTTON, cx, cy, {});
    const CanvasGeometry g = ed.Canvas();
    const ShotPoint centre = g.ImageToClient({450, 300});
    ed.OnMouse(WM_MOUSEMOVE, MK_LBUTTON, static_cast<int>(centre.x), static_cast<int>(centre.y), {});
    ed.dirty = true;
    ASSERT_TRUE(qvtest::RenderAndRead(ed, frame));
    // The ghost: the green thumbnail at 0.8 over the black canvas.
    const uint32_t ghost = frame.At(static_cast<int>(centre.x), static_cast<int>(centre.y));
    EXPECT_NEAR(static_cast<int>((ghost >> 8) & 0xFF), 204, 20);
    EXPECT_LT(static_cast<int>((ghost >> 16) & 0xFF), 30);
    ed.OnMouse(WM_LBUTTONUP, 0, static_cast<int>(centre.x), static_cast<int>(centre.y), {});
    ASSERT_EQ(ed.annotations.size(), 1u);
    EXPECT_EQ(ed.annotations[0].type, kAnnotSticker);
    EditorModifiers ctrl;
    ctrl.ctrl = true;
    ed.OnKey('S', ctrl);
    ed.Close();
  }
  ASSERT_TRUE(popuptest::DrainPosted());
  // The copy is the one new file of the save folder, and the owner heard of it.
  const std::vector<std::wstring> copies = Tree(dir + L"\\out");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(*saved, dir + L"\\out\\" + copies[0]);
  // The copy shows the green sticker at the centre of the black screenshot.
  auto copy = LoadImageFit(dir + L"\\out\\" + copies[0], 0, 0);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->width, 900);
  const uint32_t px = copy->pixels[static_cast<size_t>(300) * 900 + 450];
  EXPECT_GT((px >> 8) & 0xFF, 200u);
  EXPECT_LT((px >> 16) & 0xFF, 60u);
  EXPECT_LT(copy->pixels[10] & 0xFFFFFF, 0x101010u);
  qvtest::RemoveTree(StickerRoot() + L"\\Demo");
  qvtest::RemoveTree(dir);
}

}  // namespace
