// The screenshot editor: one image, its annotations and the view on them, in
// a window of its own drawn with Direct2D. A never-opened editor holds a full
// document, so everything but the window works on plain values. UI thread
// only. Its Direct2D objects live behind EditorDevice (annotation_draw.h).
#pragma once
#include <windows.h>
#include <d2d1_1.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "capture/editor/canvas.h"
#include "capture/editor/document.h"
#include "capture/editor/gestures/drag.h"
#include "capture/editor/gestures/overlays.h"
#include "capture/editor/styles.h"
#include "capture/editor/undo.h"
#include "capture/editor/window/hit_item.h"
#include "capture/stickers/library.h"
#include "gfx/surface.h"

struct EditorDevice;
struct ChromeState;
struct ChromeLayout;

class ShotEditor : public SurfaceWindow {
 public:
  ShotEditor();
  ~ShotEditor() override;

  // Called on the UI thread with the full path of a saved copy.
  std::function<void(const std::wstring& path)> onSaved;
  // Posted once the user has closed the editor; the owner then destroys it.
  std::function<void()> onClosed;

  // Loads the image and shows the window; false when it cannot (the owner
  // then drops the editor).
  bool Open(const std::wstring& imagePath, const std::wstring& saveFolder);

  // Document.
  std::wstring imagePath;
  std::wstring saveFolder;
  std::shared_ptr<const ToastImage> image;  // premultiplied BGRA, shared with undo snapshots
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  std::vector<Annotation> annotations;  // z-order: later drawn above and hit first
  int32_t nextNumber = 1;
  float zoom = 0;  // 0 = fit, else 0.1..8
  float panX = 0, panY = 0;
  ShotTool tool = ShotTool::Arrow;
  ToolStyle style;
  int selected = -1;
  int textEditIndex = -1;
  int vertexEditIndex = -1;
  int selectedVertex = -1;
  int selectedControl = 0;  // 0 incoming, 1 outgoing
  bool caretVisible = true;

  // Replaces the image (sizes follow); the screenshot bitmap is made again
  // on the next Paint.
  void SetImage(std::shared_ptr<const ToastImage> img);

  // Text measuring for bounds and badges; the editor's DirectWrite one
  // unless replaced (tests).
  AnnotationTextMeasurer* measurer = nullptr;
  // Told after every undo snapshot (PushUndo) is taken.
  std::function<void()> onUndoSnapshot;

  // View.
  CanvasGeometry Canvas() const;
  float EffectiveZoom() const { return Canvas().zoom; }

  // Geometry of the document.
  ShotPoint RotationHandlePoint(const Annotation& a) const;
  ShotPoint ToLocal(const Annotation& a, ShotPoint p) const;
  std::vector<ShapeVertex> OutlineVertices(const Annotation& a) const;
  int HitTest(ShotPoint p) const;
  int HandleAt(ShotPoint p) const;

  // Vertex editing of a shape.
  void BeginVertexEdit(int index);
  void EndVertexEdit();
  // A press at p (double: a double click); whether the press was taken.
  bool VertexPress(ShotPoint p, bool doublePress);
  // Deletes the selected vertex (at least four needed).
  void DeleteSelectedVertex();
  // Drags of the pressed anchor or control point.
  void VertexDrag(ShotPoint p, bool altHeld);
  void EndVertexDrag();
  bool vertexDragging = false;
  bool vertexDragControl = false;  // a control point (selectedControl) rather than the anchor
  bool vertexDragChanged = false;
  ShapeVertex vertexDragOrigin;
  // Turns the stroke of a freehand shape into its outline.
  void FinishFreehand(Annotation& a) const;

  // Style (styles.h): the current style follows the setters and the
  // selected annotation follows the style, each change one undo step.
  ToolStyle presets[kPresetCount];
  bool presetSaved[kPresetCount] = {};
  int sliderIndex = -1;          // the slider being dragged, -1 none
  bool sliderUndoTaken = false;  // the drag's one undo step is taken
  void SetColor(uint32_t rgb);
  void SetWidth(float width);
  void SetLineType(int32_t lineType);
  void SetHead(bool end, int32_t head);
  void SetHeadSize(float size);
  void SetFont(const std::wstring& font);
  void SetTextSize(float size);
  void ToggleBold();
  void SetNumberStyle(NumberStyleField which, float value);
  void SetShapeStyle(ShapeStyleField which, int32_t value);
  void SetHighlight(HighlightField which, float value);
  void SetPixelSize(float size);
  // The selected annotation's rotation back to 0.
  void Straighten();
  void PickUpStyle(const Annotation& a);
  void ApplyPreset(int slot);
  // A left click on a preset slot (apply a saved one, else save into it) and
  // a right click (save over it); both show their message.
  void PresetClick(int slot);
  void PresetReplace(int slot);
  float SliderPosition(int index) const;
  void SetSliderValue(int index, float fraction);
  // editor.ini (EditorIniPath).
  void LoadPresets();
  void SavePresets();
  void SavePlacement();


  // Window, keyboard and commands (window/).
  // The font families the font menu offers, built by Open.
  std::vector<std::wstring> fonts;
  // The open popup: 0 none, 1 fonts, 2 line types, 3 end head, 4 start head,
  // 5 shape kinds; anchored under the button that opened it.
  int openPopup = 0;
  HitItem popupAnchor;
  // The chrome's clickable rectangles, rebuilt by every frame's drawing, and
  // the hovered one (-1 none; set by the pointer code).
  std::vector<HitItem> hitItems;
  int hoveredHit = -1;
  // The caret in the edited text (a UTF-16 index).
  int caret = 0;
  // Set by the text-tool press that made the edited text along with its undo
  // snapshot: when EndTextEdit removes the text empty, that snapshot goes too.
  bool textEditNew = false;
  // The side panel's scroll (pixels, not below 0).
  float stickerScroll = 0;
  // Alive while the editor is: posted calls and code after a modal dialog
  // hold a weak copy, since the owner may destroy the editor meanwhile.
  std::shared_ptr<int> life = std::make_shared<int>(0);

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // A key press (WM_KEYDOWN) with the modifiers held at the time.
  void OnKey(UINT vk, EditorModifiers mods);
  // A typed character while a text is edited (WM_CHAR).
  void OnChar(wchar_t ch);
  // A click on a toolbar, options-row, popup or panel item.
  void OnHitItem(const HitItem& item);
  // The index of the hit item under a client point, -1 none.
  int HitItemAt(float x, float y) const { return ::HitItemAt(hitItems, x, y); }
  void SelectTool(ShotTool t);
  // Zoom changes; x, y are client pixels used only when anchored.
  void StepZoom(bool in, bool anchored, float x, float y);
  void SetZoom(float z, bool anchored, float x, float y);
  // A wheel turn at a client point; horizontal for WM_MOUSEHWHEEL.
  void OnWheel(float delta, bool horizontal, float x, float y, EditorModifiers mods);
  // The cursor for a client point (an IDC_ value).
  const wchar_t* CursorAt(float x, float y) const;
  void BeginTextEdit(int index);
  void InsertText(const std::wstring& text);
  // Ctrl+V while a text is edited: the clipboard's Unicode text at the caret.
  void PasteText();
  // The sticker panel's items (kinds 35, 36 and 38) handed on by OnHitItem.
  void OnStickerHitItem(const HitItem& item);
  // The system colour dialog from rgb (0xRRGGBB); true with the choice in rgb.
  bool PickColor(uint32_t& rgb);

  // Pointer gestures (gestures/): WM_MOUSEMOVE, WM_LBUTTONDOWN,
  // WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONDOWN,
  // WM_MBUTTONUP and WM_CAPTURECHANGED (the capture lost), client x, y.
  void OnMouse(UINT msg, WPARAM keyFlags, int x, int y, EditorModifiers mods);

  // Stickers (stickers/): the side panel's library, its selection and the
  // pictures placed from it.
  StickerLibrary stickerLibrary;
  bool stickerLibraryLoaded = false;  // loaded on the panel's next drawing when not
  int stickerCategory = 0;
  int stickerGroup = 0;
  // The sticker last pressed in the panel (placed by a press on the image,
  // dragged onto it in drag mode 10), shown highlighted.
  std::wstring dragStickerPath;
  // The pointer (client pixels) while a sticker is dragged from the panel.
  float stickerDragX = 0, stickerDragY = 0;
  // The panel's grid, stored by every drawing of the panel.
  ShotRect stickerGrid;
  // Sticker pictures at full size by file path; an empty entry is loaded
  // again on the next placement.
  std::map<std::wstring, std::shared_ptr<const ToastImage>> stickerImages;
  // The sticker at index of the selected group; null when any index is out
  // of range.
  const Sticker* SelectedGroupSticker(int index) const;
  // Places the picture centred on the image point p sized to the image
  // (one undo step, selected); false with the toast "No se pudo abrir el
  // sticker" when it cannot be loaded.
  bool PlaceSticker(const std::wstring& path, ShotPoint p);
  // The import dialog: imports every chosen pack, reloads the library and
  // shows the result.
  void ImportStickers();
  // A press on a sticker cell (kind 37) at client x, y: picks its sticker
  // and clears the selection; false when the cell's sticker does not exist.
  bool PressStickerCell(const HitItem& item, float x, float y);
  // The end of a drag from the panel at client x, y: placed when over the
  // image, left of the panel and below the toolbar.
  void DropSticker(float x, float y);
  // The tooltip of a sticker cell: the sticker's display name.
  std::wstring StickerTooltip(const HitItem& item) const;
  // Forgets the library and both sticker caches (closing, importing).
  void DropStickerCaches();

  // Pointer gestures (gestures/drag.h): the drag in progress and what its
  // press left for the moves and the release.
  DragMode dragMode = DragMode::None;
  ShotPoint pressPoint;      // image point of the press
  Annotation dragOrigin;     // the annotation as it was at the press
  bool dragChanged = false;  // the gesture changed something; its undo snapshot is taken
  int dragHandle = -1;       // 0..3 box corners, 0/1 line ends, kHandleRotation
  float rotateStartAngle = 0;
  float dragX0 = 0, dragY0 = 0, dragX1 = 0, dragY1 = 0;  // crop or strip, image pixels
  int panLastX = 0, panLastY = 0;                        // client pixels
  ShotRect sliderTrack;                                  // the dragged slider's rectangle
  // The steps of OnMouse, on plain values.
  void MouseMove(int x, int y, EditorModifiers mods);
  void MousePress(int x, int y, bool doublePress, EditorModifiers mods);
  void MouseRelease();
  void RightButtonUp(int x, int y);
  void MiddleButtonDown(int x, int y);
  void MiddleButtonUp();
  // The capture went elsewhere mid-gesture: it ends as a release would.
  void CaptureLost();
  ShotPoint ClampToImage(ShotPoint p) const;
  // The moves of a create, move and handle drag (c: p clamped to the image).
  void CreateMove(ShotPoint c, bool shift, float zoom);
  void MoveDrag(ShotPoint c, float zoom);
  void HandleDrag(ShotPoint p, ShotPoint c, bool shift);
  // The mouse capture while a window exists (scripts have none).
  void TakeCapture();
  void DropCapture();
  // Sticker gestures, built with the sticker tool (gestures/sticker_*.cpp):
  // a press on a panel cell (hit kind 37), the drop drag's moves and
  // release, a press with the sticker tool that neither selects nor hits a
  // handle (true: a sticker was placed and dragOrigin/dragMode size it), and
  // the sizing of that sticker while the button is held.
  void StickerCellPress(const HitItem& item, int x, int y);
  void StickerDropMove(int x, int y);
  void StickerDropRelease();
  bool StickerToolPress(ShotPoint p);
  void StickerSizingMove(ShotPoint c, float zoom);

  // Editing overlays (gestures/overlays.h), painted by Paint.
  void PaintVertexEdit(ID2D1DeviceContext* dc, const CanvasGeometry& g);
  // The selection box and handles of `selected`, client pixels.
  SelectionOverlay SelectionGeometry(const CanvasGeometry& g) const;
  // The caret line of a text being edited, image pixels; false when its
  // layout cannot be made.
  bool CaretSegment(const Annotation& a, ShotPoint& top, ShotPoint& bottom) const;
  // The size label of a crop or strip drag for a text of that size; false
  // when no such drag is going on.
  bool SizeLabelGeometry(const CanvasGeometry& g, float textWidth, float textHeight, std::wstring& text,
                         ShotRect& pill) const;

  // Chrome (chrome/): the toolbar, the options row, the presets, the
  // drop-downs, the zoom pill and the tooltip are laid out on plain values
  // (ChromeNow) and the painters replay the layout.
  ChromeState ChromeNow() const;
  // Measures the chrome's text; Gfx's cached formats unless replaced (tests).
  AnnotationTextMeasurer* chromeMeasurer = nullptr;
  void PaintChromeSteps(ID2D1DeviceContext* dc, const ChromeLayout& layout);

  // Status message.
  std::wstring toastText;
  double toastTime = 0;
  void ShowToast(const std::wstring& text);

  // Ends text editing; a text of blanks only is removed.
  void EndTextEdit();

  // History (undo.h).
  std::vector<UndoSnapshot> undoStack;  // newest last
  std::vector<UndoSnapshot> redoStack;
  void PushUndo();
  // Drops the newest snapshot of a gesture that made nothing, giving back
  // what its push took from the history.
  void DropUndo();
  void Undo();
  void Redo();

  // Whole-image operations (pixel_ops.h); false leaves the document as it was.
  bool ReplaceImage(std::shared_ptr<const ToastImage> img);
  bool Rotate(bool right);
  bool Crop(ShotRect r);
  bool CutStrip(bool horizontal, int from, int to);
  // The image with every annotation drawn on it; null on failure.
  std::shared_ptr<ToastImage> Flatten();
  bool CopyToClipboard();
  bool SaveAsNew();
  // Saves the settings, destroys the window and lets go of the document;
  // onClosed is posted. Nothing once the window is gone.
  void Close();

  // Drawing.
  void Paint(ID2D1DeviceContext* dc) override;
  // One annotation onto any target with the caller's brush (recoloured).
  void DrawAnnotation(ID2D1RenderTarget* target, ID2D1SolidColorBrush* brush, const Annotation& a);
  void ReleaseDeviceResources() override;
  // The device objects (screenshot tiles, sticker caches); made on demand.
  EditorDevice& Device();

 protected:
  // The layers of a frame drawn by the overlays and the chrome; each draws
  // nothing until its part of the editor is there.
  void PaintCaret(ID2D1DeviceContext* dc, const Annotation& a);
  void PaintDragPreview(ID2D1DeviceContext* dc);
  void PaintSizeLabel(ID2D1DeviceContext* dc, const CanvasGeometry& g);
  void PaintSelection(ID2D1DeviceContext* dc, const CanvasGeometry& g);
  void PaintToolbar(ID2D1DeviceContext* dc);
  void PaintStickerPanel(ID2D1DeviceContext* dc);
  void PaintZoomPill(ID2D1DeviceContext* dc, const CanvasGeometry& g);
  void PaintToast(ID2D1DeviceContext* dc);
  void PaintStickerDrag(ID2D1DeviceContext* dc);
  void PaintTooltip(ID2D1DeviceContext* dc);

 private:
  AnnotationTextMeasurer& Measurer() const;
  UndoSnapshot TakeSnapshot() const;
  void RestoreSnapshot(UndoSnapshot&& snap);
  // Steps 2 to 4 of a style change: when an annotation is selected and
  // follows, change a copy; when it differs, one undo step and the copy
  // replaces it.
  template <class Change>
  void RestyleSelected(bool (*follows)(const Annotation&), Change change);
  UndoPushRecord lastPush_;
  std::unique_ptr<EditorDevice> device_;
  std::unique_ptr<AnnotationTextMeasurer> ownMeasurer_;
};
