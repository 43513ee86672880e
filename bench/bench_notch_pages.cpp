// Times one paint of each page of the resting drop's panel (media, agenda,
// timer, system) at its fullest, into an offscreen target on the shared
// device context: the frame, the page's painter and its hits.
#include <windows.h>
#include <ole2.h>

#include <cstdio>

#include "config/config.h"
#include "gfx/gfx.h"
#include "notch/window/notch_window.h"
#include "bench_clock.h"

namespace {

struct PagesHost : NotchHost {
  Config cfg;
  MediaState media;
  std::vector<EventItem> events;
  std::vector<TaskItem> tasks;
  NotchTimerInfo timer;
  NotchSystemInfo system;
  Config DisplayConfig(const std::wstring&) const override { return cfg; }
  bool RestingWanted() const override { return true; }
  bool MediaActive() const override { return true; }
  bool MediaPlaying() const override { return true; }
  bool CursorPos(POINT* pt) const override {
    *pt = {960, 60};
    return true;
  }
  const MediaState& Media() const override { return media; }
  const std::vector<EventItem>& Events() const override { return events; }
  const std::vector<TaskItem>& Tasks() const override { return tasks; }
  int AccountCount() const override { return 1; }
  bool TasksWanted() const override { return true; }
  NotchTimerInfo TimerInfo() const override { return timer; }
  NotchSystemInfo SystemInfo() override { return system; }
};

}  // namespace

int main() {
  OleInitialize(nullptr);
  Gfx& g = Gfx::Get();
  if (!g.Init()) return 3;
  PagesHost host;
  host.cfg.NotchVault = 0;
  host.cfg.NotchClipboard = 0;
  host.media.title = L"Un título largo de una canción que no cabe en la columna";
  host.media.artist = L"Artista";
  host.media.album = L"Álbum";
  host.media.playing = true;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  for (int i = 0; i < 8; ++i) {
    EventItem e;
    e.title = L"Reunión de seguimiento del proyecto";
    e.start = e.end = now;
    e.start.wHour = static_cast<WORD>(8 + i);
    e.end.wHour = static_cast<WORD>(9 + i);
    e.response = i % 3 == 0 ? L"needsAction" : L"accepted";
    e.meetingLink = L"https://meet.example/x";
    e.color = 0x30D158;
    host.events.push_back(e);
  }
  for (int i = 0; i < 4; ++i) host.tasks.push_back({"t", "l", L"Tarea pendiente", L"a", i == 0});
  host.timer = {true, false, true, true, 1000, 1500};
  host.system.cpu = 45;
  host.system.memory = 80;
  host.system.gpuValid = true;
  host.system.gpu = 70;
  host.system.hasBattery = true;
  host.system.batteryPercent = 60;
  host.system.hasAudio = true;
  host.system.volume = 0.4f;

  NotchWindow w(host, L"\\\\.\\DISPLAY1", RECT{0, 0, 1920, 1080});
  if (!w.Create()) return 3;
  w.Present(false);
  for (int i = 0; i < 400; ++i) w.Animate(0, 1 / 60.f);
  w.Expand();
  w.pointerInside = true;

  ID2D1DeviceContext* dc = g.context.Get();
  ID2D1Bitmap1* target = nullptr;
  D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_TARGET, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  if (FAILED(dc->CreateBitmap(D2D1::SizeU(static_cast<UINT32>(w.width), static_cast<UINT32>(w.height)), nullptr, 0,
                              props, &target)))
    return 3;
  const struct {
    const char* name;
    PageKind kind;
  } pages[] = {{"media", PageKind::Media}, {"agenda", PageKind::Agenda}, {"timer", PageKind::Timer},
               {"system", PageKind::System}};
  // The drop alone first (the panel faded out), to tell the pages' share.
  auto perPaint = [&](int frames) {
    dc->SetTarget(target);
    double start = Seconds();
    for (int i = 0; i < frames; ++i) {
      dc->BeginDraw();
      dc->Clear(D2D1::ColorF(0, 0, 0, 0));
      w.Paint(dc);
      dc->EndDraw();
    }
    dc->SetTarget(nullptr);
    return (Seconds() - start) / frames;
  };
  for (int i = 0; i < 120; ++i) w.Animate(0, 1 / 60.f);
  const float open = w.panelAmount;
  w.panelAmount = 0;
  std::printf("notch open drop without its page: %.1f us per paint\n", perPaint(300) * 1e6);
  w.panelAmount = open;
  for (const auto& p : pages) {
    w.ShowPage(PageIndexOf(w.Pages(), p.kind));
    for (int i = 0; i < 120; ++i) w.Animate(0, 1 / 60.f);
    const double per = perPaint(300);
    std::printf("notch %s page: %.1f us per paint (%zu hits, panel %.2f)\n", p.name, per * 1e6, w.hits.size(),
                w.panelAmount);
  }
  target->Release();
  w.Destroy();
  g.ReleaseAll();
  OleUninitialize();
  return 0;
}
