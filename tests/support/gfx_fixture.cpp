/*
 * Registers a GoogleTest environment during static initialisation and lets EnsureGfx mark in it
 * what was set up, so that TearDown releases Gfx first and balances COM after it.
 */
#include "support/gfx_fixture.h"

#include <gtest/gtest.h>

namespace qvtest {
namespace {

class GfxEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    if (inited) Gfx::Get().ReleaseAll();
    if (com) CoUninitialize();
  }
  bool inited = false;
  bool com = false;
};

GfxEnvironment* g_env = static_cast<GfxEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new GfxEnvironment));

}  // namespace

bool EnsureGfx() {
  if (!g_env->com) g_env->com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  // Set before Init, so that ReleaseAll runs at the end even when Init fails.
  g_env->inited = true;
  return Gfx::Get().Init();
}

bool TestSurface::CreatePopup(int x, int y, int w, int h) {
  return Create(L"Quorvane.TestSurface", L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, x, y, w,
                h);
}

bool RenderAndRead(SurfaceWindow& w, PresentedImage& out) {
  w.dirty = true;
  w.Render();
  return ReadPresentedPixels(w, out);
}

}  // namespace qvtest
