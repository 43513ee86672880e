// The notch side of plugins: a plugin's page as its notch.page message
// describes it, with every field in its limits, and where it goes in the list.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/strings.h"
#include "base/util.h"
#include "plugins/notch_plugins.h"
#include "plugins/plugin_rules.h"
#include "plugins/protocol.h"

namespace NotchPlugins {

namespace {

// A string member as UTF-16, at most max units; empty when missing or not a string.
std::wstring Text(const JsonValue& v, const char* key, size_t max) {
  return CutUnits(Utf8ToWide(v.GetString(key)), max);
}

bool Bool(const JsonValue& v, const char* key, bool def = false) {
  const JsonValue* m = v.Find(key);
  return m && m->type == kJsonBool ? m->boolValue : def;
}

const JsonValue* Array(const JsonValue& v, const char* key) {
  const JsonValue* m = v.Find(key);
  return m && m->type == kJsonArray ? m : nullptr;
}

double Clamp(double x, double lo, double hi) {
  if (std::isnan(x)) return lo;
  return std::min(std::max(x, lo), hi);
}

bool EndsWithImage(const std::wstring& path) {
  const std::wstring lower = ToLower(path);
  for (const wchar_t* ext : {L".png", L".jpg", L".jpeg"}) {
    const size_t n = wcslen(ext);
    if (lower.size() >= n && lower.compare(lower.size() - n, n, ext) == 0) return true;
  }
  return false;
}

int32_t RowKind(const std::string& kind) {
  static const char* const kKinds[] = {"text", "value", "progress", "buttons", "space",
                                       "tiles", "sliders", "eq", "chips"};
  for (int32_t i = 0; i < 9; ++i)
    if (kind == kKinds[i]) return i;
  return -1;
}

std::vector<PageButton> Buttons(const JsonValue* list, size_t most, size_t labelMax, bool prompts) {
  std::vector<PageButton> out;
  if (!list) return out;
  for (const JsonValue& e : list->items) {
    if (out.size() >= most) break;
    if (e.type != kJsonObject) continue;
    PageButton b;
    b.id = e.GetString("id");
    b.label = Text(e, "label", labelMax);
    if (b.id.empty() || b.label.empty()) continue;
    if (prompts) b.prompt = Text(e, "prompt", 60);
    b.selected = Bool(e, "selected");
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace

std::wstring PluginImagePath(const std::wstring& dir, const std::string& rel) {
  std::wstring path = Plugins::ResolvePluginPath(dir, Utf8ToWide(rel));
  return !path.empty() && EndsWithImage(path) ? path : std::wstring();
}

bool PageRemoves(const JsonValue& msg) {
  return Bool(msg, "remove") || (!msg.Find("rows") && !msg.Find("title"));
}

PluginPage BuildPage(const Wrapper& from, const JsonValue& msg) {
  PluginPage page;
  page.plugin = from.plugin;
  page.name = from.name;
  page.dir = from.dir;
  page.title = Text(msg, "title", 40);
  page.after = msg.GetString("after");
  double height = msg.GetNumber("height", 0);
  if (std::isnan(height) || height < 0) height = 0;
  if (height > 260) height = 260;
  if (height > 0 && height < 120) height = 120;
  page.height = static_cast<float>(height);
  page.visibleDelayMs = static_cast<int32_t>(Clamp(msg.GetNumber("visibleDelayMs", 1000), 0, 10000));
  page.actions = Buttons(Array(msg, "actions"), 4, 20, true);

  if (const JsonValue* rows = Array(msg, "rows")) {
    for (const JsonValue& r : rows->items) {
      if (page.rows.size() >= 10) break;
      if (r.type != kJsonObject) continue;
      const int32_t kind = RowKind(r.GetString("kind"));
      if (kind < 0) continue;
      PageRow row;
      row.kind = kind;
      row.text = Text(r, "text", 120);
      if (row.text.empty() && (kind == kRowValue || kind == kRowProgress)) row.text = Text(r, "label", 60);
      row.value = Text(r, "value", 60);
      row.size = static_cast<int32_t>(Clamp(r.GetNumber("size", 1), 0, 2));
      row.fraction = static_cast<float>(Clamp(r.GetNumber("fraction", 0), 0, 1));
      row.aspect = static_cast<float>(Clamp(r.GetNumber("aspect", 1.7777777777777777), 0.5, 3));
      row.hasColour = Plugins::ParseColor(r.GetString("color"), row.colour);
      if (kind == kRowButtons || kind == kRowChips)
        row.buttons = Buttons(Array(r, "buttons"), kind == kRowChips ? 32 : 6, 24, false);
      if (kind == kRowTiles) {
        if (const JsonValue* tiles = Array(r, "tiles")) {
          for (const JsonValue& t : tiles->items) {
            if (row.tiles.size() >= 64) break;
            if (t.type != kJsonObject || t.GetString("id").empty()) continue;
            PageTile tile;
            tile.id = t.GetString("id");
            tile.label = Text(t, "label", 40);
            tile.status = Text(t, "status", 40);
            tile.imagePath = PluginImagePath(page.dir, t.GetString("image"));
            row.tiles.push_back(std::move(tile));
          }
        }
      }
      if (kind == kRowSliders || kind == kRowEq) {
        const double min0 = r.GetNumber("min", 0), max0 = r.GetNumber("max", 1), step0 = r.GetNumber("step", 0);
        if (const JsonValue* sliders = Array(r, "sliders")) {
          const size_t most = kind == kRowEq ? 16 : 3;
          for (const JsonValue& e : sliders->items) {
            if (row.sliders.size() >= most) break;
            if (e.type != kJsonObject || e.GetString("id").empty()) continue;
            PageSlider sl;
            sl.id = e.GetString("id");
            sl.label = Text(e, "label", 24);
            sl.unit = Text(e, "unit", 6);
            const double min = e.GetNumber("min", min0), max = e.GetNumber("max", max0);
            if (!(min < max) || !std::isfinite(min) || !std::isfinite(max)) continue;
            sl.min = static_cast<float>(min);
            sl.max = static_cast<float>(max);
            sl.step = static_cast<float>(e.GetNumber("step", step0));
            sl.value = static_cast<float>(Clamp(e.GetNumber("value", min), min, max));
            row.sliders.push_back(std::move(sl));
          }
        }
        if (row.sliders.empty()) continue;
      }
      page.rows.push_back(std::move(row));
    }
  }
  return page;
}

void CarryTileImages(const PluginPage& old, PluginPage& fresh) {
  for (PageRow& row : fresh.rows) {
    for (PageTile& tile : row.tiles) {
      const PageTile* match = nullptr;
      for (const PageRow& r : old.rows)
        for (const PageTile& t : r.tiles)
          if (t.id == tile.id && t.imagePath == tile.imagePath) match = &t;
      if (!match) continue;
      tile.image = match->image;
      tile.bitmap = match->bitmap;
      tile.bitmapGeneration = match->bitmapGeneration;
      tile.imageChanged = match->imageChanged;
    }
  }
}

bool PlacePage(std::vector<PluginPage>& pages, PluginPage page) {
  for (PluginPage& p : pages) {
    if (p.plugin != page.plugin) continue;
    CarryTileImages(p, page);
    p = std::move(page);
    return true;
  }
  if (pages.size() >= kMaxPages) return false;
  pages.push_back(std::move(page));
  return true;
}

void FreeTileImages(PluginPage& page) {
  for (PageRow& row : page.rows)
    for (PageTile& tile : row.tiles) {
      tile.image.reset();
      tile.bitmap.reset();
      tile.imageChanged = false;
    }
}

}  // namespace NotchPlugins
