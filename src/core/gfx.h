// The process's graphics context.
#pragma once
#include <windows.h>
#include <d3d11.h>

class Gfx {
 public:
  static Gfx& Get();
  bool Init();
  bool IsReady() const { return d3d != nullptr; }
  void ApplyTheme() {}
  void Trim();
  void ReleaseAll();

  ID3D11Device* d3d = nullptr;
  ID3D11DeviceContext* d3dContext = nullptr;
  unsigned generation = 0;
};
