// The notch window's mouse: the window procedure, hovering, presses, the
// wheel, the card-stack drag, the volume bar, plugin sliders and what every
// kind of hit does on release.
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "notch/pages/page_draw.h"
#include "notch/window/notch_window.h"

namespace {
bool WebLink(const std::wstring& url) {
  auto starts = [&](const wchar_t* p) { return url.rfind(p, 0) == 0; };
  return starts(L"http://") || starts(L"https://");
}

// Hits whose id names a card: only these dismiss a card on a right or
// middle click.
bool CardHit(int kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 5 || kind == 40; }
}  // namespace

LRESULT NotchWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, hoverHit >= 0 ? IDC_HAND : IDC_ARROW));
        return 1;
      }
      break;
    // A click works the controls without taking the focus from the program the user is typing in.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_TIMER:
      // Timer 1 is the one UpdateTicks sets. It moves nothing itself: it asks for a repaint so
      // that clocks and progress advance while the shape is still.
      if (wParam == 1) dirty = true;
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      OnMouse(msg, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), wParam);
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      OnWheel(GET_WHEEL_DELTA_WPARAM(wParam), msg == WM_MOUSEHWHEEL,
              (GET_KEYSTATE_WPARAM(wParam) & MK_SHIFT) != 0);
      dirty = true;
      return 0;
    case WM_MOUSELEAVE:
      // Windows sends one leave message per TrackMouseEvent request, so leaveTracked is cleared
      // for the next move to ask again. With pointerInside false, StepHoverPanel starts counting
      // towards closing the panel.
      cornerHover = false;
      pointerInside = false;
      leaveTracked = false;
      hoverHit = -1;
      edgeHover = 0;
      dirty = true;
      return 0;
    case WM_CAPTURECHANGED:
      // Taking the capture again ourselves is no loss.
      if (!hwnd || reinterpret_cast<HWND>(lParam) != hwnd) OnCaptureLost();
      return 0;
    case WM_DPICHANGED: {
      LRESULT r = DefaultProc(msg, wParam, lParam);
      Relayout();
      (void)r;
      return 0;
    }
    default: break;
  }
  return DefaultProc(msg, wParam, lParam);
}

void NotchWindow::OnCaptureLost() {
  // Whatever held the mouse ends here: a later move must not keep setting
  // the volume or dragging the stack.
  if (sliderDrag) {
    // slider.value is the last value sent. UpdateSlider may have held back a newer one to keep its
    // pace, so it goes out now.
    if (sliderValue != slider.value) SendSlider(sliderValue);
    sliderDrag = false;
  }
  // A lost capture cancels the stack drag: the card nearest to the position at the press is
  // selected again, however far the stack was moved.
  if (stackDrag) host.SelectCard(static_cast<int>(std::lround(stackAtDown)));
  levelDrag = false;
  stackDrag = false;
  pressed = false;
  dragCandidate = 0;
  dirty = true;
}

void NotchWindow::SetLevelFrom(int x) {
  // Guards the division below against a bar with no width.
  if (levelRight <= levelLeft) return;
  SetVolumeFromBar((x - levelLeft) / (levelRight - levelLeft));
  dirty = true;
}

// Runs the mouse as a small state machine: a press records where it began and what it may drag,
// moves serve one running drag at a time, and the release ends it or runs the hit. While a drag is
// served, the move returns early and the hover state stays as it was.
void NotchWindow::OnMouse(UINT msg, int x, int y, WPARAM keys) {
  (void)keys;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  switch (msg) {
    case WM_MOUSEMOVE: {
      if (levelDrag) {
        SetLevelFrom(x);
        return;
      }
      // The first move since the pointer came in. It forces a repaint below even when the hover
      // index is unchanged. Without a window there is no leave message to ask for, so the flag is
      // just set.
      const bool entering = !leaveTracked;
      if (!leaveTracked && hwnd) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
        leaveTracked = TrackMouseEvent(&tme) != 0;
      } else if (!hwnd) {
        leaveTracked = true;
      }
      const RectF shape = Shape();
      const float g = 4 * s;
      pointerInside = fx >= shape.left - g && fx < shape.right + g && fy >= shape.top - g &&
                      fy < shape.bottom + g;
      if (sliderDrag) {
        UpdateSlider(x, y, false);
        return;
      }
      // A candidate of 0 means no vault item was pressed. This test comes before the stack drag
      // and has the shorter threshold (6 against 8), so a pressed vault item is dragged out rather
      // than moving the cards.
      if (pressed && dragCandidate &&
          (std::abs(x - downX) > 6 * s || std::abs(y - downY) > 6 * s)) {
        DragVaultItem(dragCandidate);
        return;
      }
      auto rowOf = [&](int kind) {
        for (const NotchHit& h : hits)
          if (h.kind == kind && PointInRectF(h.rect, fx, fy)) return h.arg;
        return -1;
      };
      int vaultRow = rowOf(15), clipRow = rowOf(26), eventRow = rowOf(14);
      if (vaultRow != hoverVaultRow || clipRow != hoverClipRow || eventRow != hoverEventRow)
        dirty = true;
      hoverVaultRow = vaultRow;
      hoverClipRow = clipRow;
      hoverEventRow = eventRow;
      const int n = host.CardCount();
      // Any press can become a stack drag once it has moved more than 8 scaled pixels sideways,
      // provided there are two cards to move between.
      if (pressed && !stackDrag && n >= 2 && std::abs(x - downX) > 8 * s) stackDrag = true;
      if (stackDrag) {
        cardPos.velocity = 0;
        // One card's width plus a gap of 40 is one step. With NotchWidth 360 and s 1, dragging 200
        // px left from card 1 gives 1 + 200 / 400 = 1.5. Animate leaves cardPos alone during the
        // drag, so the two don't pull against each other.
        cardPos.value = std::clamp(stackAtDown - (fx - downX) / (config.NotchWidth * s + 40 * s),
                                   0.f, static_cast<float>(n - 1));
        dirty = true;
        return;
      }
      int hover = -1;
      // Kind 5 is passed over, so another hit recorded after it at the same point gets the hover.
      // A click still finds kind 5, because HitAt doesn't skip it.
      for (size_t i = 0; i < hits.size(); ++i)
        if (hits[i].kind != 5 && PointInRectF(hits[i].rect, fx, fy)) {
          hover = static_cast<int>(i);
          break;
        }
      if (hover != hoverHit || entering) dirty = true;
      hoverHit = hover;
      int8_t edge = 0;
      bool cornerNow = false;
      const bool open = panelAmount > 0.5f;
      // The edge strips, 44 scaled pixels wide, count only with a page to turn to: -1 is left, 1
      // is right and 0 is neither.
      if (open && Pages().size() >= 2 && fy >= shape.top && fy < shape.bottom) {
        if (fx >= shape.left && fx < shape.left + 44 * s) edge = -1;
        else if (fx < shape.right && fx >= shape.right - 44 * s) edge = 1;
      }
      if (open)
        cornerNow = fx >= shape.left && fx < shape.left + 52 * s && fy >= shape.top &&
                    fy < shape.top + 58 * s;
      if (edge != edgeHover || cornerNow != cornerHover) dirty = true;
      edgeHover = edge;
      cornerHover = cornerNow;
      return;
    }
    case WM_LBUTTONDOWN: {
      // With the capture, moves and the release keep coming here even when the pointer leaves the
      // window during a drag.
      if (hwnd) SetCapture(hwnd);
      downX = x;
      downY = y;
      dragCandidate = 0;
      pressed = true;
      stackAtDown = cardPos.value;
      int i = HitAt(hits, fx, fy);
      if (i < 0) return;
      // A copy, because hits is filled again by painting and the press goes on using the hit.
      const NotchHit hit = hits[static_cast<size_t>(i)];
      if (hit.kind == 15) dragCandidate = hit.id;
      if (hit.kind == 46) StartSlider(hit, x, y);
      // The level is set at the press already, so a plain click on the bar works without any move.
      if (hit.kind == 20) {
        levelDrag = true;
        SetLevelFrom(x);
      }
      return;
    }
    case WM_LBUTTONUP: {
      dragCandidate = 0;
      const bool wasSlider = sliderDrag, wasLevel = levelDrag, wasStack = stackDrag;
      // Must run before the flags are cleared and the capture is let go. The final flag sends the
      // last value regardless of the pace limit.
      if (wasSlider) UpdateSlider(x, y, true);
      sliderDrag = levelDrag = stackDrag = pressed = false;
      // Releasing the capture sends WM_CAPTURECHANGED at once: with the drags
      // already ended it finds nothing left to stop.
      if (hwnd && GetCapture() == hwnd) ReleaseCapture();
      if (wasSlider || wasLevel) return;
      if (wasStack) {
        const int base = static_cast<int>(std::lround(stackAtDown));
        const float moved = cardPos.value - stackAtDown;
        // A drag of more than 0.15 of a card turns to the neighbour, a shorter one springs back.
        // From card 2, a release at 2.2 selects 3 and one at 2.1 selects 2 again.
        host.SelectCard(moved > 0.15f ? base + 1 : moved < -0.15f ? base - 1 : base);
      } else {
        int i = HitAt(hits, fx, fy);
        if (i >= 0) RunHit(hits[static_cast<size_t>(i)]);
      }
      return;
    }
    // Windows sends this in place of the second press, so a slider clicked twice quickly has to be
    // started here as well. pressed is not set, so no stack drag can grow out of it.
    case WM_LBUTTONDBLCLK: {
      int i = HitAt(hits, fx, fy);
      if (i < 0) return;
      const NotchHit hit = hits[static_cast<size_t>(i)];
      if (hit.kind == 15) OpenVaultItem(hit.id);
      if (hit.kind == 46) {
        if (hwnd) SetCapture(hwnd);
        StartSlider(hit, x, y);
      }
      return;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      int i = HitAt(hits, fx, fy);
      if (i >= 0 && CardHit(hits[static_cast<size_t>(i)].kind))
        host.RemoveToast(hits[static_cast<size_t>(i)].id);
      return;
    }
    default: return;
  }
}

void NotchWindow::OnWheel(int delta, bool horizontal, bool shift) {
  // Fine wheels and touchpads send parts of a notch (120), which add up here. Three deltas of 50
  // make 150: one step is taken and 30 is kept. Division truncates towards zero, so the other
  // direction works alike.
  wheelRest += delta;
  if (std::abs(wheelRest) < 120) return;
  const int n = wheelRest / 120;
  wheelRest -= n * 120;
  // A positive horizontal delta means right and a positive vertical one means up. Negating the
  // horizontal one makes a positive step mean "back" for both.
  const int a = horizontal ? -n : n;
  if (!(resting && phase == kPhaseShown)) {
    host.SelectCard(host.SelectedCard() - a);
    return;
  }
  if (!panelOpen) return;
  const std::vector<NotchPage> pages = Pages();
  if (horizontal || shift) {
    if (pages.size() > 1) {
      // The wheel stops at the first and last page, while hits 41 and 42 go round.
      int next = std::clamp(pageIndex - a, 0, static_cast<int>(pages.size()) - 1);
      if (next != pageIndex) ShowPage(next);
    }
    return;
  }
  switch (CurrentPageKind()) {
    case PageKind::Agenda: {
      POINT pt{};
      const float m = AgendaScrollMax();
      // The right limit of the list column in window coordinates: the centred panel's left edge
      // plus 258 scaled pixels. The wheel scrolls the list left of it, or anywhere if the cursor
      // can't be read.
      float limit = width / 2.f - PanelWidth() / 2 + 22 * s + 236 * s;
      bool left = true;
      if (host.CursorPos(&pt)) {
        RECT r = placed;
        if (hwnd) GetWindowRect(hwnd, &r);
        left = static_cast<float>(pt.x - r.left) < limit;
      }
      if (left && m > 0) agendaScrollTarget = std::clamp(agendaScrollTarget - 30 * s * a, 0.f, m);
      break;
    }
    case PageKind::Clipboard: {
      const float m = ClipboardScrollMax();
      if (m > 0) clipScrollTarget = std::clamp(clipScrollTarget - 56 * s * a, 0.f, m);
      break;
    }
    case PageKind::Vault: {
      const float m = VaultScrollMax();
      if (m > 0) vaultScrollTarget = std::clamp(vaultScrollTarget - 105 * s * a, 0.f, m);
      break;
    }
    case PageKind::PluginPanel: {
      // The hover index is from the last move; the hits may have been painted
      // again since, fewer of them.
      if (hoverHit >= 0 && hoverHit < static_cast<int>(hits.size()) &&
          hits[static_cast<size_t>(hoverHit)].kind == 46) {
        const NotchHit& hit = hits[static_cast<size_t>(hoverHit)];
        NotchSliderInfo info;
        // arg packs two numbers, the second in the low 8 bits: 0x0203 is read as 2 and 3.
        // StartSlider unpacks it the same way.
        if (!host.PluginSlider(static_cast<int>(hit.id), hit.arg >> 8, hit.arg & 0xFF, &info))
          break;
        // A slider without a step moves by a twentieth of its range, so 0 to 100 goes by 5.
        const float step = info.step > 0 ? info.step : (info.max - info.min) / 20;
        const float v = std::clamp(info.value + a * step, info.min, info.max);
        // SendSlider reports for whatever slider holds, so the hovered one has to be put there
        // first.
        slider = info;
        SendSlider(v);
        break;
      }
      // Other plugin pages scroll by whole rows.
      const float m = PluginScrollMax();
      const PluginPage* page = host.PluginPageAt(CurrentPluginIndex());
      if (page && m > 0) pluginScrollTarget = PluginWheelScroll(*page, s, PageHeight(), pluginScrollTarget, a, m);
      break;
    }
    default: break;
  }
}

// Scroll values and targets are zeroed together, so the new page appears at its top instead of
// gliding there. The index is taken as it is: callers pass one within the list.
void NotchWindow::ShowPage(int index) {
  pageIndex = index;
  agendaScroll = agendaScrollTarget = 0;
  clipScroll = clipScrollTarget = 0;
  vaultScroll = vaultScrollTarget = 0;
  pluginScroll = pluginScrollTarget = 0;
  monthOffset = 0;
  host.LoadVault();
  dirty = true;
}

void NotchWindow::StartSlider(const NotchHit& hit, int x, int y) {
  NotchSliderInfo info;
  if (!host.PluginSlider(static_cast<int>(hit.id), hit.arg >> 8, hit.arg & 0xFF, &info)) return;
  slider = info;
  sliderValue = info.value;
  sliderTrack = hit.rect;
  if (info.vertical) {
    // The usable track is shorter than the hit by a margin at both ends, so the minimum and
    // maximum are reached before the pointer leaves it.
    sliderTrack.top += 4 * s;
    sliderTrack.bottom -= 4 * s;
  } else {
    sliderTrack.left += 6 * s;
    sliderTrack.right -= 6 * s;
  }
  sliderDrag = true;
  UpdateSlider(x, y, false);
}

void NotchWindow::UpdateSlider(int x, int y, bool final) {
  float t;
  if (slider.vertical) {
    const float h = sliderTrack.bottom - sliderTrack.top;
    t = h > 0 ? (sliderTrack.bottom - y) / h : 0;
  } else {
    const float w = sliderTrack.right - sliderTrack.left;
    t = w > 0 ? (x - sliderTrack.left) / w : 0;
  }
  float v = slider.min + (slider.max - slider.min) * std::clamp(t, 0.f, 1.f);
  // Snaps to steps counted from min. With 0 to 10 by 4, the far end rounds 2.5 up to 3 steps, or
  // 12, which the clamp below brings back to 10.
  if (slider.step > 0) v = slider.min + std::round((v - slider.min) / slider.step) * slider.step;
  v = std::clamp(v, slider.min, slider.max);
  sliderValue = v;
  dirty = true;
  if (v == slider.value) return;
  // At most five values a second while dragging; the last always goes.
  if (final || host.Now() - sliderSentAt > 0.2) SendSlider(v);
}

void NotchWindow::SendSlider(float value) {
  slider.value = value;
  sliderSentAt = host.Now();
  host.PluginSliderValue(slider, value, SliderText(value));
}

void NotchWindow::RunHit(const NotchHit& hit) {
  const int arg = hit.arg;
  switch (hit.kind) {
    case 1: host.RemoveToast(hit.id); break;
    case 2: host.ToggleFavourite(hit.id); break;
    case 3: host.Activate(hit.id, arg); break;
    case 4: host.SelectCard(arg); break;
    // The card as a whole is activated with -1, where kind 3 passes its own arg.
    case 5: host.Activate(hit.id, -1); break;
    case 6: host.MediaCommand(2); break;
    case 7: host.MediaCommand(0); break;
    case 8: host.MediaCommand(1); break;
    case 9: --monthOffset; break;
    case 10: ++monthOffset; break;
    case 11: monthOffset = 0; break;
    case 12: ShowPage(arg); break;
    case 13: {
      // The task this row showed, wherever the list has put it since.
      const int index = TaskIndexOf(host.Tasks(), hit.id, arg);
      if (index >= 0) host.CompleteTask(index);
      break;
    }
    case 14:
    case 30: {
      const std::vector<EventItem>& events = host.Events();
      // arg is the row's index at paint time, so it is checked against the list as it is now.
      if (arg < 0 || arg >= static_cast<int>(events.size())) break;
      const EventItem& e = events[static_cast<size_t>(arg)];
      // The link comes with the event (an invitation's sender wrote it):
      // only web addresses are opened.
      const std::wstring& link = hit.kind == 14 ? e.htmlLink : e.meetingLink;
      if (WebLink(link)) host.OpenLink(link);
      break;
    }
    case 16: host.VaultRemove(hit.id); break;
    case 17: host.VaultSetMode(arg == 1); break;
    case 18: host.VaultClear(); break;
    case 19:
      ImportClipboard();
      break;
    case 21: host.ToggleMute(); break;
    // arg holds minutes: 25 starts 1500 seconds.
    case 22: host.StartTimer(arg * 60); break;
    case 23: host.ToggleTimer(); break;
    case 24: host.StopTimer(); break;
    case 25: host.StartPomodoro(); break;
    case 26:
      Flash(host.ClipboardCopyBack(arg) ? L"Copiado al portapapeles" : L"No se pudo copiar");
      clipScrollTarget = 0;
      break;
    case 27: host.ClipboardRemove(arg); break;
    case 28: host.ClipboardClear(); break;
    case 29:
      host.LoadVault();
      Flash(VaultAddMessage(host.ClipboardToVaultResult(arg)));
      break;
    case 31:
      if (!host.VaultEdit(hit.id)) Flash(L"No se encontró el archivo");
      break;
    case 32:
      if (!host.ClipboardEdit(arg)) Flash(L"No se pudo abrir la imagen");
      break;
    case 33: host.OpenNewTask(); break;
    case 34:
    case 35: {
      const int index = EventIndexOf(host.Events(), hit.id, arg);
      if (index >= 0) host.AnswerInvitation(index, hit.kind == 34);
      break;
    }
    case 36: host.StartScrollShot(); break;
    case 37: SaveVaultItemAs(hit.id); break;
    case 47: host.VaultReveal(hit.id); break;
    case 38: host.StartShot(); break;
    case 39: host.StartVideo(); break;
    case 40: host.ToggleBlocked(hit.id); break;
    case 41:
    case 42: {
      const int n = static_cast<int>(Pages().size());
      if (n <= 0) break;
      // Goes round at both ends. Adding n first keeps the sum from being negative: with 5 pages,
      // kind 41 on page 0 gives (0 + 4) % 5 = 4.
      ShowPage(hit.kind == 41 ? (pageIndex + n - 1) % n : (pageIndex + 1) % n);
      break;
    }
    case 43: host.OpenSettings(); break;
    case 44:
    case 45: host.PluginClick(static_cast<int>(hit.id), arg, hit.kind); break;
    default: break;  // 15, 20 and 46 act on the press
  }
  dirty = true;
}
