// The zoom pill at the bottom right: its four buttons join the hit list
// after the toolbar's and the side panel's.
#include "capture/editor/chrome/toolbar_layout.h"
#include "capture/shot_editor.h"

void ShotEditor::PaintZoomPill(ID2D1DeviceContext* dc, const CanvasGeometry&) {
  ChromeLayout layout =
      LayoutZoomPill(ChromeNow(), static_cast<int>(hitItems.size()), ChromeTextMeasurerOf(chromeMeasurer));
  hitItems.insert(hitItems.end(), layout.hits.begin(), layout.hits.end());
  PaintChromeSteps(dc, layout);
}
