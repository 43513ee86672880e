// The screenshot editor's document: the tools, the annotation record and its
// shape outlines, the style new annotations are made of, and the plain
// geometry every editor operation computes on them. Coordinates are image
// pixels as floats (origin top-left, y down); outlines are normalised to the
// annotation's unrotated box.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ToastImage;

struct ShotPoint {
  float x = 0;
  float y = 0;
};

struct ShotRect {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;
  float Width() const { return right - left; }
  float Height() const { return bottom - top; }
};

// What a press on the image does; the id strings are what editor.ini stores.
enum class ShotTool : int32_t {
  Select = 0,
  Pen = 1,
  Marker = 2,
  Arrow = 3,
  Line = 4,
  Rect = 5,
  Ellipse = 6,
  Shape = 7,
  Text = 8,
  Number = 9,
  Sticker = 10,
  Pixelate = 11,
  Crop = 12,
  CutH = 13,
  CutV = 14,
};
constexpr int kShotToolCount = 15;

// "select", "pen", ... "cutv"; empty for an id outside 0..14.
const wchar_t* ShotToolId(ShotTool tool);
// The tool whose id string is id, among ids 0..maxTool; false when none.
bool ShotToolFromId(const std::wstring& id, ShotTool& out, int maxTool = kShotToolCount - 1);

// The kinds of annotation: the ids of the tools that make them.
enum AnnotationType : int32_t {
  kAnnotPen = 1,
  kAnnotMarker = 2,
  kAnnotArrow = 3,
  kAnnotLine = 4,
  kAnnotRect = 5,
  kAnnotEllipse = 6,
  kAnnotShape = 7,
  kAnnotText = 8,
  kAnnotNumber = 9,
  kAnnotSticker = 10,
  kAnnotPixelate = 11,
};

// Rect, ellipse, shape, sticker, pixelate: a box with four corner handles.
bool IsResizableKind(int32_t type);
// Rect, ellipse, shape, text, sticker: they carry a rotation.
bool IsRotatableKind(int32_t type);

// One vertex of a closed outline; segment i is the cubic anchor(i), out(i),
// in(i + 1), anchor(i + 1). A corner has in = out = anchor.
struct ShapeVertex {
  float x = 0, y = 0;
  float inX = 0, inY = 0;
  float outX = 0, outY = 0;
  bool smooth = false;
};

// One drawn object. Copies share the sticker picture.
struct Annotation {
  int32_t type = 0;
  float x1 = 0, y1 = 0;
  float x2 = 0, y2 = 0;
  std::vector<ShotPoint> points;
  uint32_t color = 0;
  float width = 0;
  float opacity = 0;
  int32_t lineType = 0;
  int32_t endHead = 0;
  int32_t startHead = 0;
  float headSize = 0;
  int32_t corners = 0;
  int32_t fill = 0;
  int32_t shapeKind = 0;
  int32_t sides = 0;
  std::wstring text;
  std::wstring font;
  float size = 0;
  bool bold = false;
  int32_t number = 0;
  int32_t numbering = 0;
  uint32_t numberColor = 0;
  uint32_t borderColor = 0;
  float rotation = 0;
  std::vector<ShapeVertex> vertices;
  bool customShape = false;
  std::shared_ptr<const ToastImage> sticker;  // premultiplied BGRA
};

// The style the next annotation is made of (its setters, presets and
// editor.ini live with the options row).
struct ToolStyle {
  uint32_t color = 0xFF3B30;
  float width = 4;
  int32_t lineType = 0;
  int32_t endHead = 1;
  int32_t startHead = 0;
  float headSize = 18;
  std::wstring font = L"Segoe UI";
  float textSize = 28;
  bool bold = false;
  int32_t numbering = 0;
  uint32_t numberColor = 0xFFFFFF;
  uint32_t borderColor = 0xFFFFFF;
  float borderWidth = 2;
  float badgeSize = 24;
  int32_t corners = 0;
  int32_t fill = 0;
  int32_t shapeKind = 0;
  int32_t sides = 5;
  uint32_t highlightColor = 0xFFE600;
  float highlightWidth = 20;
  float highlightOpacity = 0.45f;
  float pixelSize = 12;
};

// The blank every new annotation starts from, at the press point.
Annotation BlankAnnotation(ShotPoint press);
// The annotation a press with the tool makes (tools 1..11), filled in from
// the style; a number badge takes nextNumber, which then grows by one. A
// sticker gets the picture; its box is set by placement.
Annotation NewAnnotation(ShotTool tool, ShotPoint press, const ToolStyle& style, int32_t& nextNumber,
                         std::shared_ptr<const ToastImage> sticker = nullptr);

// Measures text the way the annotations are drawn: width including trailing
// white space and height of the layout. The editor's own uses DirectWrite;
// tests give fixed sizes.
class AnnotationTextMeasurer {
 public:
  virtual ~AnnotationTextMeasurer() = default;
  virtual void Measure(const std::wstring& text, const std::wstring& family, float size, bool bold,
                       float& width, float& height) = 0;
};

// Geometry on plain values.
float DistanceToSegment(ShotPoint p, ShotPoint a, ShotPoint b);
ShotPoint CubicBezierPoint(ShotPoint p0, ShotPoint p1, ShotPoint p2, ShotPoint p3, float t);
ShotPoint LerpPoint(ShotPoint a, ShotPoint b, float t);
bool SamePoint(ShotPoint a, ShotPoint b);
ShotPoint RotatePoint(ShotPoint p, ShotPoint centre, float angle);

// The built-in outline of a shape kind (sides clamped to 3..12).
std::vector<ShapeVertex> ShapeVertices(int32_t kind, int32_t sides);
// The outline of a shape annotation: its edited vertices when set (more than
// one), else the built-in outline (kind 11 taken as 0).
std::vector<ShapeVertex> OutlineVertices(const Annotation& a);

// Badge text: 1 2 3, a b c, A B C, i ii iii, I II III.
std::wstring NumberText(int32_t value, int32_t numbering);
// Radius of a number badge.
float BadgeRadius(const Annotation& a, AnnotationTextMeasurer& measurer);
// Box of an annotation in image pixels.
ShotRect AnnotationBounds(const Annotation& a, AnnotationTextMeasurer& measurer);
// Corners of the bounds (top-left, top-right, bottom-right, bottom-left)
// turned by the rotation about the centre (0 for kinds that do not rotate).
void RotatedCorners(const Annotation& a, AnnotationTextMeasurer& measurer, ShotPoint out[4]);
// Normalised outline point to image point and back.
ShotPoint VertexToImage(const Annotation& a, ShotPoint normalised, AnnotationTextMeasurer& measurer);
ShotPoint ToLocal(const Annotation& a, ShotPoint image, AnnotationTextMeasurer& measurer);
// Refits a shape's box to its edited outline so the outline spans 0..1 again,
// keeping the drawn shape in place.
void NormaliseVertices(Annotation& a);

// The nearest point of an outline to p (p and the outline in image pixels
// through VertexToImage): the distance, the segment and its parameter.
// Straight segments are sampled linearly, curved ones as the cubic.
struct OutlineNearest {
  float distance = 1e30f;
  int segment = -1;
  float t = 0;
};
OutlineNearest NearestOnOutline(const Annotation& a, ShotPoint p, AnnotationTextMeasurer& measurer);

// Inserts a vertex on segment i at t (clamped 0.02..0.98): a corner on a
// straight segment, a smooth one splitting a curve. Returns its index.
int InsertVertex(std::vector<ShapeVertex>& v, int segment, float t);
// Toggles a vertex between corner and smooth.
void ToggleVertex(std::vector<ShapeVertex>& v, int index);

// Ramer-Douglas-Peucker of an open stroke with tolerance e: the retained
// points in order.
std::vector<ShotPoint> SimplifyStroke(const std::vector<ShotPoint>& points, float e);
