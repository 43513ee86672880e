// Times the screenshot editor's chrome: one PaintToolbar of the arrow row
// with the end-head drop-down open (and a tooltip) into a 1200 x 800 target
// of the shared device context, and the layout pass alone.
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>

#include "capture/editor/chrome/icons.h"
#include "capture/editor/chrome/toolbar_layout.h"
#include "capture/shot_editor.h"
#include "gfx/gfx.h"
#include "bench_clock.h"

using Microsoft::WRL::ComPtr;

namespace {

// The using-declarations make these inherited members callable from main on a ChromeEditor, which
// adds no state or behaviour of its own.
struct ChromeEditor : ShotEditor {
  using ShotEditor::PaintToolbar;
  using ShotEditor::PaintTooltip;
  using ShotEditor::PaintZoomPill;
};

}  // namespace

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (Gfx::Get().Init()) {
    Gfx& g = Gfx::Get();
    ID2D1DeviceContext* dc = g.context.Get();
    ComPtr<ID2D1Bitmap1> target;
    D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
        D2D1_BITMAP_OPTIONS_TARGET, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
    if (dc && SUCCEEDED(dc->CreateBitmap(D2D1::SizeU(1200, 800), nullptr, 0, &props, &target))) {
      // The device context is shared, so its current target is kept here and put back once the
      // timings are done.
      ComPtr<ID2D1Image> previous;
      dc->GetTarget(&previous);
      dc->SetTarget(target.Get());
      ChromeEditor ed;
      ed.width = 1200;
      ed.height = 800;
      ed.s = 1;
      ed.tool = ShotTool::Arrow;
      ed.fonts = {L"Segoe UI"};
      ed.presetSaved[0] = ed.presetSaved[2] = true;
      // One frame is a whole BeginDraw/EndDraw pair. Direct2D may batch drawing calls until
      // EndDraw, so leaving it out of the timing would miss work the painting caused.
      auto frame = [&](bool tooltip) {
        dc->BeginDraw();
        dc->Clear(D2D1::ColorF(0, 0, 0, 1));
        ed.PaintToolbar(dc);
        if (tooltip) ed.PaintTooltip(dc);
        dc->EndDraw();
      };
      // Find the end-head button, open its menu; one pass makes the formats.
      frame(false);
      // The search reads hitItems, so a frame has to be painted before it. The item is copied into
      // popupAnchor; with several matches the last one wins, and with none the anchor keeps its
      // earlier value.
      for (const HitItem& h : ed.hitItems)
        if (h.kind == kHitEndHead) ed.popupAnchor = h;
      ed.openPopup = 3;
      frame(false);
      const int rounds = 10;
      double start = Seconds();
      for (int r = 0; r < rounds; ++r) frame(false);
      std::printf("PaintToolbar, arrow row, end-head menu open, 1200 x 800      %8.2f ms\n",
                  (Seconds() - start) / rounds * 1e3);
      ed.openPopup = 0;
      // Unlike popupAnchor, hoveredHit holds a position in hitItems, so it means something only
      // while the list keeps its order.
      for (size_t i = 0; i < ed.hitItems.size(); ++i)
        if (ed.hitItems[i].kind == kHitUndo) ed.hoveredHit = static_cast<int>(i);
      ed.undoStack.emplace_back();
      frame(true);
      start = Seconds();
      for (int r = 0; r < rounds; ++r) frame(true);
      std::printf("PaintToolbar and the undo button's tooltip                    %8.2f ms\n",
                  (Seconds() - start) / rounds * 1e3);
      // The menu is opened again before ChromeNow takes its state, so the layout timing and the
      // replay by kind both include the drop-down.
      ed.openPopup = 3;
      const ChromeState st = ed.ChromeNow();
      AnnotationTextMeasurer& m = ChromeTextMeasurerOf(nullptr);
      const int layouts = 1000;
      start = Seconds();
      size_t steps = 0;
      // Summing the step counts uses each result; dividing by the number of layouts afterwards
      // gives the steps of one layout again.
      for (int r = 0; r < layouts; ++r) steps += LayoutToolbar(st, m).steps.size();
      std::printf("LayoutToolbar alone (%zu steps)                               %8.3f ms\n", steps / layouts,
                  (Seconds() - start) / layouts * 1e3);
      // The menu's frame replayed by kind of step.
      const ChromeLayout all = LayoutToolbar(st, m);
      // The order must follow the numeric values of ChromeStep's op, since the loop uses the same
      // number as filter and as index: steps whose op is 4 are reported as icons. A new kind needs
      // a name here and a higher loop bound.
      const char* names[] = {"fills", "outlines", "discs", "rings", "icons", "texts", "samples", "shape previews"};
      for (int op = 0; op < 8; ++op) {
        ChromeLayout part;
        for (const ChromeStep& step : all.steps)
          if (static_cast<int>(step.op) == op) part.steps.push_back(step);
        start = Seconds();
        // Each kind is drawn over what is already there, without a Clear, and pays for its own
        // BeginDraw/EndDraw pair. The eight times therefore need not add up to the time of a whole
        // frame.
        for (int r = 0; r < rounds; ++r) {
          dc->BeginDraw();
          ed.PaintChromeSteps(dc, part);
          dc->EndDraw();
        }
        std::printf("  %3zu %-16s                                          %8.2f ms\n", part.steps.size(), names[op],
                    (Seconds() - start) / rounds * 1e3);
      }
      // One icon, opaque (straight onto the target) and translucent.
      for (int icon : {0, 3, 22}) {
        for (float alpha : {1.f, 0.82f}) {
          start = Seconds();
          dc->BeginDraw();
          // Twenty draws share one BeginDraw/EndDraw pair, so the printed time per icon carries a
          // twentieth of that pair's cost.
          for (int r = 0; r < 20; ++r)
            DrawIcon(dc, icon, D2D1::RectF(100, 100, 120, 120), D2D1::ColorF(1, 1, 1, alpha));
          dc->EndDraw();
          std::printf("  DrawIcon %2d at alpha %.2f                                       %8.2f ms\n", icon, alpha,
                      (Seconds() - start) / 20 * 1e3);
        }
      }
      dc->SetTarget(previous.Get());
    }
    // The ComPtrs for the target and the previous image have left scope by now, so their
    // references are gone before the shared graphics objects are released and COM is closed.
    Gfx::Get().ReleaseAll();
  }
  CoUninitialize();
  return 0;
}
