#include "core/gfx.h"

Gfx& Gfx::Get() {
  static Gfx gfx;
  return gfx;
}

bool Gfx::Init() {
  if (d3d) return true;
  const D3D_DRIVER_TYPE kinds[] = {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP};
  for (D3D_DRIVER_TYPE kind : kinds) {
    if (SUCCEEDED(D3D11CreateDevice(nullptr, kind, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr,
                                    0, D3D11_SDK_VERSION, &d3d, nullptr, &d3dContext))) {
      ++generation;
      return true;
    }
  }
  return false;
}

void Gfx::Trim() {}

void Gfx::ReleaseAll() {
  if (d3dContext) d3dContext->Release();
  if (d3d) d3d->Release();
  d3dContext = nullptr;
  d3d = nullptr;
}
