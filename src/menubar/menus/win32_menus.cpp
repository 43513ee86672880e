#include "menubar/menus/win32_menus.h"

namespace {

const Win32MenuApi kUser32{&GetMenu, &IsMenu, &GetMenuItemCount, &GetMenuItemInfoW, &GetMenuInfo};
const Win32MenuApi* g_api = &kUser32;

constexpr UINT kTitleSkipTypes = MFT_SEPARATOR | MFT_BITMAP;
constexpr UINT kDisabledStates = MFS_GRAYED | MFS_DISABLED;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring Trim(const std::wstring& s) {
  size_t begin = 0, end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// Items the menu still gives at positions 0..limit-1; unreadable ones are left out.
std::vector<Win32RawItem> ReadItems(HMENU menu, int32_t limit) {
  std::vector<Win32RawItem> items;
  const int count = g_api->getMenuItemCount(menu);
  for (int32_t i = 0; i < count && i < limit; ++i) {
    MENUITEMINFOW info;
    std::wstring text;
    if (!Win32Menus::GetItem(menu, i, info, text)) continue;
    Win32RawItem item;
    item.position = i;
    item.type = info.fType;
    item.state = info.fState;
    item.id = info.wID;
    item.submenu = info.hSubMenu;
    item.text = std::move(text);
    items.push_back(std::move(item));
  }
  return items;
}

bool NotifiesByPosition(HMENU menu) {
  MENUINFO mi{};
  mi.cbSize = sizeof(mi);
  mi.fMask = MIM_STYLE;
  return g_api->getMenuInfo(menu, &mi) && (mi.dwStyle & MNS_NOTIFYBYPOS);
}

}  // namespace

static_assert(sizeof(MENUITEMINFOW) == 80);
static_assert(sizeof(MENUINFO) == 40);

namespace Win32Menus {

void SetApiForTests(const Win32MenuApi* api) { g_api = api ? api : &kUser32; }

std::wstring CleanLabel(const std::wstring& raw, std::wstring* shortcut) {
  std::wstring label = raw, keys;
  if (size_t tab = raw.find(L'\t'); tab != std::wstring::npos) {
    label = raw.substr(0, tab);
    keys = raw.substr(tab + 1);
  }
  std::wstring out;
  out.reserve(label.size());
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] != L'&') {
      out += label[i];
    } else if (i + 1 < label.size() && label[i + 1] == L'&') {
      out += L'&';
      ++i;
    }
  }
  if (out.size() >= 3 && out.compare(out.size() - 3, 3, L"...") == 0) out.replace(out.size() - 3, 3, L"\u2026");
  if (shortcut) *shortcut = Trim(keys);
  return Trim(out);
}

bool GetItem(HMENU menu, int32_t position, MENUITEMINFOW& info, std::wstring& text) {
  info = MENUITEMINFOW{};
  info.cbSize = sizeof(MENUITEMINFOW);
  info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_FTYPE;
  if (!g_api->getMenuItemInfo(menu, static_cast<UINT>(position), TRUE, &info)) return false;
  text.clear();
  const UINT length = info.cch;
  if (length == 0 || length > MaxTextLength) return true;
  std::wstring buffer(length + 1, L'\0');
  info.dwTypeData = buffer.data();
  info.cch = length + 1;
  if (g_api->getMenuItemInfo(menu, static_cast<UINT>(position), TRUE, &info)) text = buffer.c_str();
  info.dwTypeData = nullptr;
  return true;
}

std::vector<Win32MenuTitle> ShapeTitles(const std::vector<Win32RawItem>& raw) {
  std::vector<Win32MenuTitle> titles;
  for (const Win32RawItem& item : raw) {
    if (item.position >= MaxTitles) break;
    if (item.type & kTitleSkipTypes) continue;
    if ((item.state & kDisabledStates) && !item.submenu) continue;
    std::wstring label = CleanLabel(item.text);
    if (label.empty()) continue;
    titles.push_back({std::move(label), item.submenu, item.position});
  }
  return titles;
}

std::vector<MenuItem> ShapeItems(const std::vector<Win32RawItem>& raw,
                                 const std::function<void(MenuItem&, const Win32RawItem&)>& attach) {
  std::vector<MenuItem> items;
  for (const Win32RawItem& item : raw) {
    if (item.position >= MaxItems) break;
    if (item.type & MFT_SEPARATOR) {
      if (!items.empty() && items.back().kind != MenuKind::Separator) {
        MenuItem separator;
        separator.kind = MenuKind::Separator;
        items.push_back(std::move(separator));
      }
      continue;
    }
    MenuItem entry;
    entry.text = CleanLabel(item.text, &entry.shortcut);
    if (entry.text.empty()) continue;
    entry.enabled = !(item.state & kDisabledStates);
    entry.bold = (item.state & MFS_DEFAULT) != 0;
    if (item.state & MFS_CHECKED) entry.mark = (item.type & MFT_RADIOCHECK) ? MenuMark::Dot : MenuMark::Check;
    if (attach) attach(entry, item);
    items.push_back(std::move(entry));
  }
  while (!items.empty() && items.back().kind == MenuKind::Separator) items.pop_back();
  return items;
}

PickMessage PickFor(HMENU menu, bool notifyByPosition, int32_t position, UINT id) {
  if (notifyByPosition)
    return {WM_MENUCOMMAND, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(menu)};
  return {WM_COMMAND, static_cast<WPARAM>(LOWORD(id)), 0};
}

std::vector<Win32MenuTitle> Titles(HWND window) {
  if (!window || !IsWindow(window)) return {};
  HMENU bar = g_api->getMenu(window);
  if (!bar || !g_api->isMenu(bar)) return {};
  return ShapeTitles(ReadItems(bar, MaxTitles));
}

void InitMenu(HWND window) {
  HMENU bar = window ? g_api->getMenu(window) : nullptr;
  if (!bar) return;
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 150,
                      &result);
}

std::vector<MenuItem> Build(HWND window, HMENU menu, int32_t position) {
  if (!menu || !g_api->isMenu(menu)) return {};
  DWORD_PTR result = 0;
  SendMessageTimeoutW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                      MAKELPARAM(static_cast<WORD>(position), 0), SMTO_ABORTIFHUNG | SMTO_BLOCK, 200, &result);
  return ShapeItems(ReadItems(menu, MaxItems), [window, menu](MenuItem& entry, const Win32RawItem& item) {
    if (item.submenu) {
      HMENU submenu = item.submenu;
      const int32_t at = item.position;
      entry.buildSubmenu = [window, submenu, at] { return Build(window, submenu, at); };
      return;
    }
    const int32_t at = item.position;
    const UINT id = item.id;
    entry.action = [window, menu, at, id] {
      if (!IsWindow(window)) return;
      const PickMessage pick = PickFor(menu, NotifiesByPosition(menu), at, id);
      PostMessageW(window, pick.message, pick.wParam, pick.lParam);
    };
  });
}

}  // namespace Win32Menus
