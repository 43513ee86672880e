/*
 * Turns an annotation's text, family, size and weight into a DirectWrite layout and reads the
 * text's size from it. Measure goes through MakeAnnotationLayout, which resolves the family with
 * LayoutFontFamily, so measuring and layout share one font fallback. The answers about families
 * sit in one static map that lasts until ForgetLayoutFontFamilies clears it.
 */
#include "capture/editor/text_layout.h"

#include <map>

#include "base/owners.h"
#include "gfx/gfx.h"

using Microsoft::WRL::ComPtr;

namespace {
std::map<std::wstring, bool>& KnownFamilies() {
  static std::map<std::wstring, bool> known;
  return known;
}
}  // namespace

std::wstring LayoutFontFamily(const std::wstring& family) {
  Gfx& g = Gfx::Get();
  if (family.empty()) return g.uiFont;
  auto& known = KnownFamilies();
  auto it = known.find(family);
  // A "not installed" answer is stored too, so FontExists is not asked again for an absent family.
  if (it == known.end()) it = known.emplace(family, g.FontExists(family)).first;
  return it->second ? family : g.uiFont;
}

void ForgetLayoutFontFamilies() { KnownFamilies().clear(); }

ComPtr<IDWriteTextLayout> MakeAnnotationLayout(const std::wstring& text, const std::wstring& family,
                                               float size, bool bold, float maxW, float maxH) {
  Gfx& g = Gfx::Get();
  // Written as !(size > 0) so that NaN is refused along with zero and negative sizes.
  if (!g.dwriteFactory || !(size > 0)) return nullptr;
  ComPtr<IDWriteTextFormat> format;
  if (FAILED(g.dwriteFactory->CreateTextFormat(LayoutFontFamily(family).c_str(), nullptr,
                                               bold ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL,
                                               DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, size,
                                               L"es-ES", &format)))
    return nullptr;
  const std::wstring& shown = text.empty() ? std::wstring(L" ") : text;
  return AdoptCom(g.MakeTextLayout(shown, format.Get(), maxW, maxH));
}

void DWriteAnnotationMeasurer::Measure(const std::wstring& text, const std::wstring& family, float size,
                                       bool bold, float& width, float& height) {
  width = height = 0;
  ComPtr<IDWriteTextLayout> layout = MakeAnnotationLayout(text, family, size, bold);
  DWRITE_TEXT_METRICS m{};
  if (layout && SUCCEEDED(layout->GetMetrics(&m))) {
    // Trailing blanks count, so a space typed at the end of a line widens the box.
    width = m.widthIncludingTrailingWhitespace;
    height = m.height;
  }
}
