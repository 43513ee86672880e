// The notch window's paint: the ghost cards, the drop body through the glow
// layer, the shoulders of a drop fused with the top edge, the cards and, for
// the resting drop, its contents and pages.
#include <algorithm>

#include "desktop/app_identity.h"
#include "gfx/gfx.h"
#include "notch/window/card_paint.h"
#include "notch/drop/drop_body.h"
#include "notch/window/notch_window.h"

// Turns the window's current state into one frame and, in the same pass, rebuilds the list of
// areas that can be hit, so that both describe the same picture. The drawing is left to free
// functions, which get plain structs filled here with lengths already multiplied by the scale. The
// height query and the card painter share one layout cache. An index the card list cannot serve is
// passed on to the host.
float NotchWindow::CardLayoutHeightAt(int index) {
  std::vector<NotchCard>* cards = host.Cards();
  if (!cards || index < 0 || index >= static_cast<int>(cards->size()))
    return host.CardLayoutHeight(index, s);
  const Toast& toast = (*cards)[static_cast<size_t>(index)].toast;
  return CachedCardLayout(layoutCache, toast, AppDisplayName(toast.appId),
                          static_cast<float>(config.NotchWidth) * s, s, measurer)
      .cardHeight;
}

void NotchWindow::Paint(ID2D1DeviceContext* dc) {
  // Recorded before the early returns, so a call that draws nothing still notes the settled state
  // it saw.
  paintedSettled = settled;
  // Also ahead of the returns: a hidden window or an empty shape must not keep the areas of an
  // earlier frame.
  hits.clear();
  if (phase == kPhaseHidden) return;
  const RectF r = Shape();
  if (r.right <= r.left || r.bottom <= r.top) return;
  const D2D1_RECT_F shape = D2D1::RectF(r.left, r.top, r.right, r.bottom);
  const float W = static_cast<float>(width);
  const bool restingShown = resting && phase == kPhaseShown;
  std::vector<NotchCard>* cards = host.Cards();
  const int n = cards ? static_cast<int>(cards->size()) : 0;

  // Each later step draws over the earlier ones, so the order of the calls is the stacking order.
  PaintGhostCards(dc, n, shape, contentAlpha, s);

  DropBody body;
  body.shape = shape;
  body.windowWidth = W;
  body.windowHeight = static_cast<float>(height);
  body.scale = s;
  body.restingShown = restingShown;
  body.restingCorner = corner.value;
  body.notchIdle = config.NotchIdle;
  body.tint = config.NotchTint;
  body.effects = config.NotchEffects;
  body.alert = alert;
  body.fade = fade;
  body.gloss = gloss;
  body.bump = bump;
  body.shownTime = shownTime;
  body.settled = settled;
  body.dropTop = static_cast<float>(config.NotchDropTop) * s;
  body.droplets.reserve(droplets.size());
  // The droplets are copied field by field, so the body painter works on its own list and not on
  // the window's.
  for (const Droplet& d : droplets)
    body.droplets.push_back({d.angle, d.travel, d.life, d.age, d.drift, d.radius});
  PaintDropBody(dc, glow, body);

  if (config.NotchIdle == 5) {
    ShoulderFacts f;
    f.notchIdle = config.NotchIdle;
    f.dropTopOffset = dropTop.value;
    f.left = shape.left;
    f.right = shape.right;
    f.topY = static_cast<float>(config.NotchTopMargin) * s;
    f.expanded = panelOpen || !resting;
    f.scale = s;
    PaintShoulders(dc, f);
  }

  if (n > 0) {
    CardsScene scene;
    scene.windowWidth = W;
    scene.shape = shape;
    scene.scale = s;
    scene.cardWidth = static_cast<float>(config.NotchWidth) * s;
    scene.topMargin = static_cast<float>(config.NotchTopMargin) * s;
    // CardHeight() is added unscaled, while the margin and the 11 are scaled. At scale 1.5, with a
    // height of 90 and a configured margin of 8, this gives 90 + 12 - 16.5 = 85.5.
    scene.stackY = CardHeight() + scene.topMargin - 11 * s;
    scene.cardPos = cardPos.value;
    scene.contentAlpha = contentAlpha;
    scene.hoverHit = hoverHit;
    scene.pointerInside = pointerInside;
    scene.isFavourite = [this](const std::wstring& appId) { return host.IsFavourite(appId); };
    std::vector<CardHit> cardHits;
    PaintCards(dc, *cards, scene, layoutCache, measurer, cardHits);
    // The painter reports areas in its own type; they are appended in the order it gave them.
    for (const CardHit& h : cardHits)
      hits.push_back({{h.rect.left, h.rect.top, h.rect.right, h.rect.bottom}, h.kind, h.value,
                      h.arg});
  }

  if (restingShown) {
    PaintRestingContents(dc);
    PaintPages(dc);
  }
}
