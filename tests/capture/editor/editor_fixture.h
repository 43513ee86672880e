// What the editor's tests share: a text measurer with fixed sizes, plain
// annotations, one-colour pictures, and a never-opened editor at zoom 1 that
// measures with it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "capture/shot_editor.h"
#include "gfx/toast_image.h"

namespace editortest {

constexpr float kPi = 3.14159265358979323846f;

// Each character 0.3 size wide, the text one size high.
class FixedMeasurer : public AnnotationTextMeasurer {
 public:
  void Measure(const std::wstring& t, const std::wstring&, float size, bool, float& w, float& h) override {
    w = 0.3f * size * static_cast<float>(t.size());
    h = size;
  }
};

// An annotation of TYPE from (x1, y1) to (x2, y2), WIDTH wide, otherwise blank.
inline Annotation Shape(int32_t type, float x1, float y1, float x2, float y2, float width = 4) {
  Annotation a = BlankAnnotation({x1, y1});
  a.type = type;
  a.x2 = x2;
  a.y2 = y2;
  a.width = width;
  return a;
}

// A w x h picture, every pixel argb.
inline std::shared_ptr<ToastImage> Solid(int w, int h, uint32_t argb) {
  auto img = std::make_shared<ToastImage>();
  img->width = w;
  img->height = h;
  img->pixels.assign(static_cast<size_t>(w) * h, argb);
  return img;
}

struct EditorTest : ::testing::Test {
  ShotEditor ed;
  FixedMeasurer fixed;
  void SetUp() override {
    ed.measurer = &fixed;
    ed.zoom = 1;
  }
};

}  // namespace editortest
