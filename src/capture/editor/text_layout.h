// The editor's text: formats of its own (locale "es-ES", any size, not
// cached, so a resize drag does not fill a cache), laid out with
// Gfx::MakeTextLayout. A family that is not installed would draw nothing, so
// at layout time it becomes the UI font; the annotation keeps the name.
#pragma once
#include <dwrite.h>
#include <wrl/client.h>

#include <string>

#include "capture/editor/document.h"

// The family itself when installed (asked once per name), else Gfx::uiFont.
std::wstring LayoutFontFamily(const std::wstring& family);
// Forgets the answers (tests that change the installed fonts).
void ForgetLayoutFontFamilies();

// A layout of the text (a blank when empty) in a maxW x maxH box; null
// without DirectWrite.
Microsoft::WRL::ComPtr<IDWriteTextLayout> MakeAnnotationLayout(const std::wstring& text,
                                                              const std::wstring& family, float size,
                                                              bool bold, float maxW = 10000.f,
                                                              float maxH = 10000.f);

// Measures through DirectWrite; 0 x 0 when it cannot.
class DWriteAnnotationMeasurer : public AnnotationTextMeasurer {
 public:
  void Measure(const std::wstring& text, const std::wstring& family, float size, bool bold, float& width,
               float& height) override;
};
