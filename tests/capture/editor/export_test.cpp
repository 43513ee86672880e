// The editor's exports: the flattened image read back, its CF_DIB block and
// the clipboard, the names of saved copies and the copy written as PNG.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "base/util.h"
#include "capture/capture.h"
#include "capture/editor/editor_ini.h"
#include "capture/editor/save_copy.h"
#include "capture/shot_editor.h"
#include "capture/editor/editor_fixture.h"
#include "gfx/gfx.h"
#include "gfx/toast_image.h"
#include "support/desktop_support.h"
#include "support/gfx_fixture.h"
#include "support/popup_ui_env.h"
#include "support/test_support.h"

namespace {

using Microsoft::WRL::ComPtr;
using namespace editortest;

// Runs ShotEditor's Flatten, CopyToClipboard, SaveAsNew and Close on one-colour pictures, then
// looks at the result in memory, on the clipboard, in a decoded PNG or in editor.ini. Annotation
// colours are 0xRRGGBB while picture pixels are premultiplied 0xAARRGGBB, so a fill of 0x00FF00 is
// expected as 0xFF00FF00. Export prepares graphics and the editor; Saving adds a temporary folder
// and a small picture. The onSaved and onClosed callbacks are posted, so tests drain the message
// queue before counting them.
Annotation Make(int32_t type, float x1, float y1, float x2, float y2, uint32_t color) {
  Annotation a = Shape(type, x1, y1, x2, y2, 6);
  a.color = color;
  return a;
}

// Decodes a PNG file's first frame as premultiplied BGRA, or as straight
// BGRA when straight.
bool ReadPng(const std::wstring& path, bool straight, std::vector<uint32_t>& px, UINT& w, UINT& h) {
  Gfx& g = Gfx::Get();
  ComPtr<IWICBitmapDecoder> dec;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> conv;
  // The chain stops at the first failure, so dec, frame and conv are used only after the step that
  // fills them has succeeded.
  if (FAILED(g.wicFactory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, &dec)) ||
      FAILED(dec->GetFrame(0, &frame)) || FAILED(g.wicFactory->CreateFormatConverter(&conv)) ||
      FAILED(conv->Initialize(frame.Get(), straight ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat32bppPBGRA,
                              WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom)) ||
      FAILED(conv->GetSize(&w, &h)))
    return false;
  // Four bytes per pixel without row padding: the stride is w * 4, so pixel (x, y) is px[y * w +
  // x].
  px.assign(static_cast<size_t>(w) * h, 0);
  return SUCCEEDED(conv->CopyPixels(nullptr, w * 4, w * h * 4, reinterpret_cast<BYTE*>(px.data())));
}

// Repeats the set-up of EditorTest, since this fixture derives from popuptest::UiSuite instead.
struct Export : popuptest::UiSuite {
  ShotEditor ed;
  FixedMeasurer fixed;
  void SetUp() override {
    ASSERT_TRUE(qvtest::EnsureGfx());
    ed.measurer = &fixed;
    ed.zoom = 1;
  }
  // The saver hook outlives the editor, so it is reset here, where it runs even after a test has
  // stopped at a failed ASSERT.
  void TearDown() override { SetEditorPngSaverForTest(nullptr); }
};

TEST_F(Export, FlattenDrawsTheImageAndAnnotations) {
  ed.SetImage(Solid(300, 200, 0xFF000080));
  Annotation r = Make(kAnnotRect, 100, 50, 200, 150, 0x00FF00);
  // With fill 2 the inside is painted opaque in the annotation's colour, so the points checked
  // inside expect exactly 0xFF00FF00.
  r.fill = 2;
  ed.annotations = {r};
  ed.selected = 0;  // selection marks are not part of the copy
  auto flat = ed.Flatten();
  ASSERT_TRUE(flat);
  ASSERT_EQ(flat->width, 300);
  ASSERT_EQ(flat->height, 200);
  auto at = [&](int x, int y) { return flat->pixels[static_cast<size_t>(y) * 300 + x]; };
  EXPECT_EQ(at(10, 10), 0xFF000080u);
  EXPECT_EQ(at(299, 199), 0xFF000080u);
  EXPECT_EQ(at(150, 100), 0xFF00FF00u);
  EXPECT_EQ(at(120, 140), 0xFF00FF00u);
  // The editor's own image is left as it was.
  EXPECT_EQ(ed.image->pixels[100 * 300 + 150], 0xFF000080u);
}

TEST_F(Export, LongImageFlattenedInBandsKeepsAnArrowAtItsRow) {
  ed.SetImage(Solid(1000, 20000, 0xFF202020));
  Annotation arrow = Make(kAnnotArrow, 100, 19000, 800, 19000, 0xFF0000);
  // Ten wide, the shaft covers about rows 18995 to 19005, so row 18980 must still show the plain
  // image. Row 19000 lies in the fifth band, which starts at 16384; drawing without that offset
  // would put the arrow elsewhere.
  arrow.width = 10;
  ed.annotations = {arrow};
  auto flat = ed.Flatten();
  ASSERT_TRUE(flat);
  ASSERT_EQ(flat->height, 20000);
  auto at = [&](int x, int y) { return flat->pixels[static_cast<size_t>(y) * 1000 + x]; };
  EXPECT_EQ(at(400, 19000), 0xFFFF0000u);
  EXPECT_EQ(at(400, 18980), 0xFF202020u);
  EXPECT_EQ(at(400, 100), 0xFF202020u);
  EXPECT_EQ(at(999, 19999), 0xFF202020u);
  // Rows that meet at a band's edge (4096) show the image on both sides.
  EXPECT_EQ(at(500, 4095), 0xFF202020u);
  EXPECT_EQ(at(500, 4096), 0xFF202020u);

  // An annotation across a band's edge is drawn on both sides of it.
  Annotation bar = Make(kAnnotRect, 10, 4000, 30, 4200, 0x0000FF);
  bar.fill = 2;
  ed.annotations = {bar};
  // The lambda at holds flat by reference, so it reads this new result from here on.
  flat = ed.Flatten();
  ASSERT_TRUE(flat);
  EXPECT_EQ(at(20, 4090), 0xFF0000FFu);
  EXPECT_EQ(at(20, 4100), 0xFF0000FFu);
}

TEST_F(Export, WideImageFlattenedInColumnsToo) {
  ed.SetImage(Solid(5000, 20, 0xFF202020));
  // Columns are cut at 4096 as rows are. The bar spans 4000 to 4200, so it must show at 4095 and
  // 4096, on both sides of the cut.
  Annotation bar = Make(kAnnotRect, 4000, 2, 4200, 18, 0x00FF00);
  bar.fill = 2;
  ed.annotations = {bar};
  auto flat = ed.Flatten();
  ASSERT_TRUE(flat);
  auto at = [&](int x, int y) { return flat->pixels[static_cast<size_t>(y) * 5000 + x]; };
  EXPECT_EQ(at(4095, 10), 0xFF00FF00u);
  EXPECT_EQ(at(4096, 10), 0xFF00FF00u);
  EXPECT_EQ(at(4999, 10), 0xFF202020u);
  EXPECT_EQ(at(4300, 10), 0xFF202020u);
}

TEST_F(Export, SavedCopyOfALongImageHasTheArrowThere) {
  const std::wstring dir = qvtest::NewTempDir(L"editor-long");
  // Only the name part matters here: the pixels come from SetImage, and the copy goes to
  // saveFolder, not to this path's folder.
  ed.imagePath = L"C:\\x\\Larga.png";
  ed.saveFolder = dir;
  ed.SetImage(Solid(1000, 20000, 0xFF202020));
  Annotation arrow = Make(kAnnotArrow, 100, 19000, 800, 19000, 0xFF0000);
  arrow.width = 10;
  ed.annotations = {arrow};
  ASSERT_TRUE(ed.SaveAsNew());
  std::vector<uint32_t> px;
  UINT w = 0, h = 0;
  ASSERT_TRUE(ReadPng(dir + L"\\Larga_editada.png", false, px, w, h));
  ASSERT_EQ(h, 20000u);
  EXPECT_EQ(px[static_cast<size_t>(19000) * 1000 + 400], 0xFFFF0000u);
  EXPECT_EQ(px[static_cast<size_t>(100) * 1000 + 400], 0xFF202020u);
  qvtest::RemoveTree(dir);
}

TEST_F(Export, HalfTransparentPixelWrittenStraightAndReadBack) {
  const std::wstring dir = qvtest::NewTempDir(L"editor-alpha");
  ed.imagePath = L"alfa.png";
  ed.saveFolder = dir;
  ed.SetImage(Solid(8, 8, 0x80400000));
  ASSERT_TRUE(ed.SaveAsNew());
  std::vector<uint32_t> px;
  UINT w = 0, h = 0;
  ASSERT_TRUE(ReadPng(dir + L"\\alfa_editada.png", true, px, w, h));
  ASSERT_EQ(w, 8u);
  // Straight in the file: alpha 0x80, red 0x40 undone (127.5, either way
  // round), nothing else.
  EXPECT_EQ(px[0] >> 24, 0x80u);
  EXPECT_NEAR(static_cast<int>((px[0] >> 16) & 0xFF), 0x7F, 1);
  EXPECT_EQ(px[0] & 0xFFFF, 0u);
  // Premultiplying again gives 0x40 whichever way 127.5 was rounded: 127 * 128 / 255 is 63.75 and
  // 128 * 128 / 255 is 64.25, both 64.
  ASSERT_TRUE(ReadPng(dir + L"\\alfa_editada.png", false, px, w, h));
  EXPECT_EQ(px[0], 0x80400000u);
  qvtest::RemoveTree(dir);
}

TEST_F(Export, DibOfTheFlattenedImageBottomRowFirst) {
  auto img = Solid(300, 200, 0xFF112233);
  // The bottom row gets its own colour, so the row order shows in the block: a positive biHeight
  // means that this row comes first.
  for (int x = 0; x < 300; ++x) img->pixels[static_cast<size_t>(199) * 300 + x] = 0xFFAA0000;
  ed.SetImage(img);
  auto flat = ed.Flatten();
  ASSERT_TRUE(flat);
  std::vector<uint8_t> dib = Capture::DibBlock(flat->pixels.data(), 300, 200, true);
  // The header takes 40 bytes and the pixels 300 * 200 * 4 = 240000.
  ASSERT_EQ(dib.size(), 240040u);
  BITMAPINFOHEADER h{};
  memcpy(&h, dib.data(), sizeof(h));
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 300);
  EXPECT_EQ(h.biHeight, 200);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 32);
  EXPECT_EQ(h.biCompression, static_cast<DWORD>(BI_RGB));
  EXPECT_EQ(h.biSizeImage, 240000u);
  uint32_t first = 0, last = 0;
  memcpy(&first, dib.data() + 40, 4);
  memcpy(&last, dib.data() + dib.size() - 4, 4);
  EXPECT_EQ(first, 0xFFAA0000u);
  EXPECT_EQ(last, 0xFF112233u);
  // 40000 * 40000 * 4 is 6.4 billion bytes, above the 4294967295 that biSizeImage can hold. The
  // size has to be refused before pixels are read, as the buffer passed holds only 60000 of them.
  EXPECT_TRUE(Capture::DibBlock(flat->pixels.data(), 40000, 40000, true).empty());  // beyond 32 bits
}

TEST_F(Export, CopyToClipboardPutsTheDibThere) {
  auto img = Solid(300, 200, 0x80400000);  // premultiplied, as it is
  for (int x = 0; x < 300; ++x) img->pixels[static_cast<size_t>(199) * 300 + x] = 0xFF00AA00;
  ed.SetImage(img);
  ASSERT_TRUE(ed.CopyToClipboard());
  EXPECT_EQ(ed.toastText, L"Imagen copiada al portapapeles");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE data = GetClipboardData(CF_DIB);
  ASSERT_TRUE(data);
  const SIZE_T size = GlobalSize(data);
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(data));
  ASSERT_TRUE(p);
  // The memory belongs to the clipboard and may be used only until it is closed, so the bytes are
  // copied out first.
  std::vector<uint8_t> copy(p, p + size);
  GlobalUnlock(data);
  CloseClipboard();
  // GlobalSize may report more than was asked for, so the size is checked as a lower bound.
  ASSERT_GE(copy.size(), 240040u);
  BITMAPINFOHEADER h{};
  memcpy(&h, copy.data(), sizeof(h));
  EXPECT_EQ(h.biHeight, 200);
  EXPECT_EQ(h.biSizeImage, 240000u);
  uint32_t first = 0, later = 0;
  memcpy(&first, copy.data() + 40, 4);
  // Row 5 counted from the bottom, at byte 40 + 6000. Its half-transparent pixel must arrive
  // premultiplied as it was, neither made opaque nor divided by its alpha.
  memcpy(&later, copy.data() + 40 + 300 * 4 * 5, 4);
  EXPECT_EQ(first, 0xFF00AA00u);
  EXPECT_EQ(later, 0x80400000u);
}

TEST(EditedNames, StemOfTheCopy) {
  // The stem is what follows the last slash of either kind, cut at its last dot; a dot in a folder
  // name does not count, as D:\x.y\z shows. A trailing number such as (2) and existing _editada
  // marks are dropped before one mark is added, so copies of copies do not grow longer names.
  struct Case {
    const wchar_t* path;
    const wchar_t* stem;
  } cases[] = {
      {L"C:\\shots\\Captura.png", L"Captura_editada"},
      {L"C:\\shots\\Captura_editada (2).png", L"Captura_editada"},
      {L"C:/shots/nota", L"nota_editada"},
      {L"a.b.c.jpg", L"a.b.c_editada"},
      {L"D:\\x.y\\z", L"z_editada"},
      {L"x_editada_editada.png", L"x_editada"},
  };
  for (const Case& c : cases) EXPECT_EQ(EditedStem(c.path), c.stem) << qvtest::Narrow(c.path);
}

struct Saving : Export {
  std::wstring dir;
  void SetUp() override {
    // The base set-up comes first, since it prepares the graphics and the editor that the lines
    // below fill in.
    Export::SetUp();
    dir = qvtest::NewTempDir(L"editor-save");
    ed.saveFolder = dir;
    ed.SetImage(Solid(20, 10, 0xFF336699));
  }
  void TearDown() override {
    // The base goes first here too, so the saver hook is reset before the folder is removed.
    Export::TearDown();
    qvtest::RemoveTree(dir);
  }
  std::wstring In(const std::wstring& name) const { return dir + L"\\" + name; }
};

TEST_F(Saving, NamesNeverReplaceAFile) {
  std::vector<std::wstring> saved;
  ed.onSaved = [&](const std::wstring& p) { saved.push_back(p); };
  ed.imagePath = L"C:\\shots\\Captura.png";
  ASSERT_TRUE(ed.SaveAsNew());
  EXPECT_EQ(ed.toastText, L"Guardada como Captura_editada.png");
  ASSERT_TRUE(ed.SaveAsNew());
  EXPECT_EQ(ed.toastText, L"Guardada como Captura_editada (2).png");
  EXPECT_TRUE(qvtest::FileExists(In(L"Captura_editada.png")));
  EXPECT_TRUE(qvtest::FileExists(In(L"Captura_editada (2).png")));
  // Editing the second copy, with (3) taken by a folder: (4).
  ASSERT_TRUE(CreateDirectoryW(In(L"Captura_editada (3).png").c_str(), nullptr));
  ed.imagePath = In(L"Captura_editada (2).png");
  // The source's own (2) is dropped from the stem, so the search begins again at the plain name.
  // That name and (2) are files and (3) is a folder, which also counts as taken.
  ASSERT_TRUE(ed.SaveAsNew());
  EXPECT_EQ(ed.toastText, L"Guardada como Captura_editada (4).png");
  ed.imagePath = L"nota";
  ASSERT_TRUE(ed.SaveAsNew());
  EXPECT_EQ(ed.toastText, L"Guardada como nota_editada.png");
  ed.imagePath = L"a.b.c.jpg";
  ASSERT_TRUE(ed.SaveAsNew());
  EXPECT_TRUE(qvtest::FileExists(In(L"a.b.c_editada.png")));
  // onSaved runs later, on the UI thread.
  EXPECT_TRUE(saved.empty());
  ASSERT_TRUE(popuptest::DrainPosted());
  // Five saves succeeded above, and the calls arrive in the order of the saves; index 2 is the one
  // that became (4).
  ASSERT_EQ(saved.size(), 5u);
  EXPECT_EQ(saved[0], In(L"Captura_editada.png"));
  EXPECT_EQ(saved[2], In(L"Captura_editada (4).png"));
}

TEST_F(Saving, AllNamesTakenWritesNothing) {
  std::wstring stem = L"lleno_editada";
  const std::string untouched = "keep";
  // Candidate 1 is the plain name and candidate n the one ending in (n), so this loop takes the
  // whole range that SaveAsNew may try. It must then give up rather than overwrite a file or go on
  // to 1000.
  for (int n = 1; n <= 999; ++n) {
    std::wstring p = Capture::ReservedCandidate(dir, stem, L".png", n);
    qvtest::WriteFileBytes(p, untouched);
  }
  ed.imagePath = L"lleno.png";
  EXPECT_FALSE(ed.SaveAsNew());
  EXPECT_EQ(ed.toastText, L"No se pudo guardar el archivo");
  EXPECT_EQ(qvtest::ReadFileBytes(In(L"lleno_editada.png")), untouched);
  EXPECT_EQ(qvtest::ReadFileBytes(In(L"lleno_editada (999).png")), untouched);
  EXPECT_FALSE(qvtest::FileExists(In(L"lleno_editada (1000).png")));
}

// An empty path is how a saver reports failure.
std::wstring FailingSaver(const Capture::Image&, const std::wstring&, const std::wstring&) { return {}; }

TEST_F(Saving, AFailedSaveIsSaidAndTheNextTakesThePlainName) {
  SetEditorPngSaverForTest(&FailingSaver);
  ed.imagePath = L"roto.png";
  EXPECT_FALSE(ed.SaveAsNew());
  EXPECT_EQ(ed.toastText, L"No se pudo guardar el archivo");
  // A failed save must leave no empty file holding the name; otherwise the next try would become
  // (2).
  EXPECT_FALSE(qvtest::FileExists(In(L"roto_editada.png")));
  // The name is free for the next try.
  SetEditorPngSaverForTest(nullptr);
  ASSERT_TRUE(ed.SaveAsNew());
  EXPECT_EQ(ed.toastText, L"Guardada como roto_editada.png");
}

TEST_F(Saving, NoImageNoCopy) {
  ShotEditor empty;
  empty.saveFolder = dir;
  empty.imagePath = L"nada.png";
  EXPECT_FALSE(empty.SaveAsNew());
  // Without an image the save ends at flattening, with a message of its own, before a file name is
  // taken.
  EXPECT_EQ(empty.toastText, L"No se pudo generar la imagen");
  EXPECT_FALSE(empty.CopyToClipboard());
  EXPECT_FALSE(qvtest::FileExists(In(L"nada_editada.png")));
}

TEST_F(Export, CloseWritesTheSettingsOnceAndTellsTheOwnerLater) {
  // Close writes the real editor.ini, and this fixture does not set it aside by itself.
  desk::FileSetAside aside(EditorIniPath());
  ASSERT_TRUE(ed.Create(L"QvTest.ShotEditorClose", L"editor", WS_OVERLAPPEDWINDOW, 0, 40, 50, 700, 500));
  ShowWindow(ed.hwnd, SW_SHOWNORMAL);
  ShowWindow(ed.hwnd, SW_MAXIMIZE);
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  ASSERT_TRUE(GetWindowPlacement(ed.hwnd, &wp));
  // For a maximized window this is the place it returns to. Close must store this rectangle with
  // the maximized flag, not the one that fills the screen.
  const RECT restored = wp.rcNormalPosition;
  ASSERT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  ed.SetImage(Solid(10, 10, 0xFF000000));
  ed.annotations = {Make(kAnnotRect, 1, 1, 5, 5, 0)};
  // Gives Close a filled undo stack to empty, so the check on it below means something.
  ed.PushUndo();
  ed.tool = ShotTool::Marker;
  ed.style.color = 0x123456;
  int closed = 0;
  ed.onClosed = [&] { ++closed; };
  ed.Close();
  EXPECT_FALSE(ed.hwnd);
  EXPECT_FALSE(ed.image);
  EXPECT_TRUE(ed.annotations.empty());
  EXPECT_TRUE(ed.undoStack.empty());
  EXPECT_EQ(closed, 0);  // posted, not run inside Close
  ed.Close();            // the window is gone: nothing more
  ASSERT_TRUE(popuptest::DrainPosted());
  // Two Close calls, one notification: the second found no window and posted nothing.
  EXPECT_EQ(closed, 1);
  const std::wstring ini = aside.Path();
  EXPECT_EQ(ReadIniString(ini, L"Window", L"Maximized", L""), L"1");
  EXPECT_EQ(ReadIniInt(ini, L"Window", L"Left", -1), restored.left);
  EXPECT_EQ(ReadIniInt(ini, L"Window", L"Right", -1), restored.right);
  EXPECT_EQ(ReadIniString(ini, L"Last", L"ToolName", L""), L"marker");
  ToolStyle st;
  ASSERT_TRUE(ParseToolStyle(ReadIniString(ini, L"Last", L"Style", L""), st));
  EXPECT_EQ(st.color, 0x123456u);
}

}  // namespace
