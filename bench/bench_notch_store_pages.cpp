// Times one paint of each store page at its fullest, on an offscreen target
// of the shared device context: the vault with 60 tiles (pictures on every
// third), the clipboard with 20 rows (five images) and a ten-row plugin page.
#include <windows.h>
#include <ole2.h>
#include <wrl/client.h>

#include <cstdio>
#include <memory>

#include "gfx/gfx.h"
#include "notch/window/notch_window.h"
#include "bench_clock.h"

namespace {

std::shared_ptr<ToastImage> Picture(int side, uint32_t colour) {
  auto img = std::make_shared<ToastImage>();
  img->width = img->height = side;
  img->pixels.assign(static_cast<size_t>(side) * side, colour);
  return img;
}

struct BenchHost : NotchHost {
  std::vector<VaultItem> vault;
  std::vector<ClipEntry> clips;
  std::vector<PluginPage> plugins;
  Config DisplayConfig(const std::wstring&) const override {
    Config c;
    c.NotchVault = true;
    c.NotchClipboard = true;
    return c;
  }
  int VaultCount() const override { return static_cast<int>(vault.size()); }
  int ClipboardCount() const override { return static_cast<int>(clips.size()); }
  std::vector<VaultItem>* VaultItems() override { return &vault; }
  std::vector<ClipEntry>* ClipEntries() override { return &clips; }
  PluginPage* PluginPageAt(int i) override { return i == 0 && !plugins.empty() ? &plugins[0] : nullptr; }
  std::vector<std::wstring> PluginPlacements() const override {
    return std::vector<std::wstring>(plugins.size(), L"");
  }
};

}  // namespace

int main() {
  OleInitialize(nullptr);
  Gfx& g = Gfx::Get();
  if (!g.Init() || !g.context) return 3;
  ID2D1DeviceContext* dc = g.context.Get();
  Microsoft::WRL::ComPtr<ID2D1Bitmap1> target;
  D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_TARGET, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  if (FAILED(dc->CreateBitmap(D2D1::SizeU(640, 220), nullptr, 0, &props, target.GetAddressOf()))) return 3;
  g.ProbeGradients();

  double emptyPaint = 0, vaultPaint = 0, clipPaint = 0, pluginPaint = 0;
  {
    BenchHost host;
    for (int i = 0; i < 60; ++i) {
      VaultItem item;
      item.id = static_cast<uint64_t>(i + 1);
      item.kind = i % 3;
      item.name = L"archivo" + std::to_wstring(i) + (i % 3 == 2 ? L".png" : L".txt");
      item.preview = L"Un texto guardado en la bóveda para más tarde";
      if (i % 3 == 2) item.thumb = Picture(96, 0xFF4080C0u);
      host.vault.push_back(std::move(item));
    }
    for (int i = 0; i < 20; ++i) {
      ClipEntry e;
      e.kind = i % 4 == 1 ? 1 : 0;
      e.text = L"Entrada del historial número " + std::to_wstring(i);
      e.width = 1920, e.height = 1080;
      if (e.kind == 1) e.thumb = Picture(96, 0xFFC08040u);
      host.clips.push_back(std::move(e));
    }
    PluginPage page;
    page.plugin = "bench";
    page.title = L"Página";
    page.actions = {{"a", L"Actualizar", L"", false}, {"b", L"Favoritos", L"", true}};
    for (int r = 0; r < 10; ++r) {
      PageRow row;
      row.kind = r % 9;
      row.text = L"Fila " + std::to_wstring(r);
      row.value = L"42 %";
      row.fraction = 0.6f;
      row.buttons = {{"x", L"Uno", L"", true}, {"y", L"Dos", L"", false}, {"z", L"Tres", L"", false}};
      row.sliders = {{"s1", L"Graves", L"dB", -12, 12, 3, 0}, {"s2", L"Agudos", L"dB", -12, 12, -2.5f, 0}};
      PageTile tile;
      tile.id = "t";
      tile.label = L"Portada";
      tile.image = Picture(90, 0xFF808080u);
      row.tiles = {tile, tile, tile};
      page.rows.push_back(std::move(row));
    }
    page.height = 260;
    host.plugins = {page};

    NotchWindow w(host, L"\\\\.\\DISPLAY1", RECT{0, 0, 1920, 1080});
    w.model = true;
    w.panelAmount = 1;
    auto time = [&](void (NotchWindow::*paint)(ID2D1DeviceContext*, float, float), int rounds) {
      dc->SetTarget(target.Get());
      double start = 0;
      for (int i = 0; i <= rounds; ++i) {
        if (i == 1) start = Seconds();  // the first paint makes the bitmaps
        dc->BeginDraw();
        dc->Clear(D2D1::ColorF(0, 0, 0, 1));
        w.hits.clear();
        if (paint) (w.*paint)(dc, 40, 20);
        dc->EndDraw();
      }
      dc->SetTarget(nullptr);
      return (Seconds() - start) / rounds;
    };
    // What the frame costs without a page: the clear and the flush.
    emptyPaint = time(nullptr, 200);
    w.hoverVaultRow = 1;
    vaultPaint = time(&NotchWindow::PaintVaultPage, 200);
    w.hoverClipRow = 1;
    clipPaint = time(&NotchWindow::PaintClipboardPage, 200);
    w.pageIndex = static_cast<int32_t>(w.Pages().size()) - 1;
    pluginPaint = time(&NotchWindow::PaintPluginPage, 200);
  }
  std::printf("no page (clear and flush)           %8.1f us per paint\n", emptyPaint * 1e6);
  std::printf("vault page, 60 tiles                %8.1f us per paint\n", vaultPaint * 1e6);
  std::printf("clipboard page, 20 rows             %8.1f us per paint\n", clipPaint * 1e6);
  std::printf("plugin page, 10 rows                %8.1f us per paint\n", pluginPaint * 1e6);
  target.Reset();
  g.ReleaseAll();
  OleUninitialize();
  return 0;
}
