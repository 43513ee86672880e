#include "menubar/tray/tray_record.h"

#include <cstring>
#include <cwctype>

namespace {

uint32_t ReadU32(const uint8_t* block, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, block + offset, sizeof v);
  return v;
}

TrayIcon* FindIcon(std::vector<TrayIcon>& icons, const TrayNotifyRecord& r, size_t& index) {
  if (r.hasGuid) {
    for (size_t i = 0; i < icons.size(); ++i)
      if (icons[i].hasGuid && IsEqualGUID(icons[i].guid, r.guid)) {
        index = i;
        return &icons[i];
      }
  }
  for (size_t i = 0; i < icons.size(); ++i)
    if (icons[i].owner == r.owner && icons[i].id == r.id) {
      index = i;
      return &icons[i];
    }
  return nullptr;
}

void ApplyFields(TrayIcon& icon, const TrayNotifyRecord& r, uint64_t& serial, const TrayIconOps& ops) {
  if (r.hasGuid) {
    icon.guid = r.guid;
    icon.hasGuid = true;
    // A program that restarts adds its icon again under the same GUID from
    // a new window: the dead window must not stay the owner.
    icon.owner = r.owner;
    icon.id = r.id;
  }
  if (r.flags & kTrayFlagMessage) icon.callbackMessage = r.callbackMessage;
  if (r.flags & kTrayFlagIcon) {
    if (icon.icon && ops.destroy) ops.destroy(icon.icon);
    icon.icon = (r.icon && ops.copy) ? ops.copy(r.icon) : nullptr;
    icon.serial = ++serial;
  }
  if (r.flags & kTrayFlagTip) icon.tip = r.tip;
  if ((r.flags & kTrayFlagState) && (r.stateMask & kTrayStateHidden))
    icon.hidden = (r.state & kTrayStateHidden) != 0;
}

}  // namespace

bool ParseTrayNotifyRecord(const void* data, size_t size, TrayNotifyRecord& out) {
  out = TrayNotifyRecord{};
  if (!data || size < 32) return false;
  uint8_t block[kTrayRecordCopy] = {};
  std::memcpy(block, data, size < kTrayRecordCopy ? size : kTrayRecordCopy);
  if (ReadU32(block, 0) != kTrayRecordSignature) return false;
  out.message = ReadU32(block, 4);
  out.declaredSize = ReadU32(block, 8);
  // Unsigned on purpose: the length minus the 8 bytes before the icon data.
  const uint32_t afterHead = static_cast<uint32_t>(size) - 8u;
  uint32_t usable = out.declaredSize;
  if (usable > kTrayRecordUsable) usable = kTrayRecordUsable;
  if (usable > afterHead) usable = afterHead;
  out.usableSize = usable;
  out.owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(ReadU32(block, 12)));
  out.id = ReadU32(block, 16);
  out.flags = ReadU32(block, 20);
  out.callbackMessage = ReadU32(block, 24);
  out.icon = reinterpret_cast<HICON>(static_cast<uintptr_t>(ReadU32(block, 28)));
  wchar_t tip[129] = {};
  std::memcpy(tip, block + 32, 256);
  out.tip.assign(tip, wcsnlen(tip, 128));
  out.state = ReadU32(block, 288);
  out.stateMask = ReadU32(block, 292);
  if (usable >= 804) {
    out.version = ReadU32(block, 808);
    out.hasVersion = true;
  }
  if ((out.flags & kTrayFlagGuid) && usable >= 952) {
    std::memcpy(&out.guid, block + 944, sizeof(GUID));
    out.hasGuid = true;
  }
  return true;
}

TrayApplyResult ApplyTrayRecord(std::vector<TrayIcon>& icons, const TrayNotifyRecord& r,
                                uint64_t& serial, const TrayIconOps& ops) {
  TrayApplyResult result;
  size_t index = 0;
  TrayIcon* found = FindIcon(icons, r, index);
  switch (r.message) {
    case kTrayAdd:
      if (!found) {
        icons.emplace_back();
        found = &icons.back();
        found->owner = r.owner;
        found->id = r.id;
      }
      ApplyFields(*found, r, serial, ops);
      result = {true, true};
      break;
    case kTrayModify:
      if (!found) break;
      ApplyFields(*found, r, serial, ops);
      result = {true, true};
      break;
    case kTrayDelete:
      if (!found) break;
      if (found->icon && ops.destroy) ops.destroy(found->icon);
      icons.erase(icons.begin() + static_cast<std::ptrdiff_t>(index));
      result = {true, true};
      break;
    case kTraySetVersion:
      if (!found) break;
      if (r.hasVersion) found->version = r.version;
      result = {true, true};
      break;
    default:
      result.handled = found != nullptr;
      break;
  }
  return result;
}

std::vector<std::pair<WPARAM, LPARAM>> TrayClickMessages(const TrayIcon& icon, bool right,
                                                         bool doubleClick, POINT screen) {
  std::vector<std::pair<WPARAM, LPARAM>> out;
  if (!icon.callbackMessage) return out;
  const bool v4 = icon.version > 3;
  auto add = [&](UINT mouse) {
    if (v4)
      out.emplace_back(MAKEWPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)),
                       MAKELPARAM(static_cast<WORD>(mouse), static_cast<WORD>(icon.id)));
    else
      out.emplace_back(static_cast<WPARAM>(icon.id), static_cast<LPARAM>(mouse));
  };
  if (right) {
    add(WM_RBUTTONDOWN);
    add(WM_RBUTTONUP);
    if (v4) add(WM_CONTEXTMENU);
  } else if (doubleClick) {
    add(WM_LBUTTONDBLCLK);
    add(WM_LBUTTONUP);
  } else {
    add(WM_LBUTTONDOWN);
    add(WM_LBUTTONUP);
    if (v4) add(0x400);  // NIN_SELECT
  }
  return out;
}

std::vector<std::wstring> ParseTrayBypass(const std::wstring& text) {
  std::vector<std::wstring> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L';', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring piece = text.substr(start, end - start);
    for (wchar_t& c : piece) c = static_cast<wchar_t>(std::towlower(c));
    const size_t first = piece.find_first_not_of(L" \t\r\n");
    if (first != std::wstring::npos) {
      const size_t last = piece.find_last_not_of(L" \t\r\n");
      out.push_back(piece.substr(first, last - first + 1));
    }
    start = end + 1;
  }
  return out;
}

double TrayProcessAge(uint64_t creation, uint64_t now) {
  if (creation >= now) return 0.0;
  return static_cast<double>(now - creation) / 1e7;
}

uint64_t TrayStepAsideLimit(uint64_t nowMs, double ageSeconds) {
  if (ageSeconds < 0) ageSeconds = 0;
  if (ageSeconds >= 60.0) return 0;
  return nowMs + static_cast<uint64_t>((60.0 - ageSeconds) * 1000.0);
}

uint64_t TrayStepAsideDeadline(uint64_t nowMs, uint64_t limit, uint64_t deadline) {
  if (nowMs < limit && nowMs + 20000 > deadline) return nowMs + 20000;
  return deadline;
}

void TakeOverTrayIcons(std::vector<TrayIcon>& fresh, std::vector<TrayIcon>& old) {
  for (TrayIcon& icon : fresh) {
    for (TrayIcon& before : old) {
      if (before.owner != icon.owner || before.id != icon.id) continue;
      icon.key = before.key;
      if (before.serial == icon.serial && before.bitmap) {
        icon.bitmap = before.bitmap;
        icon.bitmapGeneration = before.bitmapGeneration;
      }
      break;
    }
  }
}

size_t WineBitmapBytes(uint32_t width, uint32_t height, uint32_t planes, uint32_t bpp) {
  const uint64_t bits = static_cast<uint64_t>(planes) * width * height * bpp;
  return static_cast<size_t>((bits + 15) / 16 * 2);
}

size_t TrayBitmapBytes(uint32_t width, uint32_t height, uint32_t planes, uint32_t bpp) {
  const uint64_t row = (static_cast<uint64_t>(width) * bpp + 15) / 16 * 2;
  return static_cast<size_t>(static_cast<uint64_t>(planes) * height * row);
}

bool ParseWineNotifyBlock(uint64_t dwData, const void* data, size_t size, uint64_t wParam,
                          WineNotifyBlock& out) {
  out = WineNotifyBlock{};
  if (!data || dwData > kTraySetVersion || size < kWineNotifyHead) return false;
  const auto* block = static_cast<const uint8_t*>(data);
  if (ReadU32(block, 0) == kTrayRecordSignature) return false;  // a Windows record
  const uint32_t owner = ReadU32(block, 0);
  // Window handles are 32-bit values; the head carries one sign-extended.
  const uint64_t widened = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(owner)));
  if (!owner || (wParam != owner && wParam != widened)) return false;
  const uint32_t width = ReadU32(block, 944), height = ReadU32(block, 948);
  const uint32_t planes = ReadU32(block, 952), bpp = ReadU32(block, 956);
  out.width = width;
  out.height = height;
  out.planes = planes;
  out.bpp = bpp;
  if (width == 0 && height == 0 && planes == 0 && bpp == 0) {
    if (size != kWineNotifyHead) return false;
  } else {
    if (width == 0 || height == 0 || width > 256 || height > 256 || planes != 1) return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
    const size_t tail = size - kWineNotifyHead;
    const uint8_t* bits = block + kWineNotifyHead;
    // Each part goes into a buffer of the size CreateBitmap reads; a part
    // as Wine sizes it may be shorter, and its missing rows stay zero.
    auto take = [](const uint8_t* from, size_t given, size_t full, std::vector<uint8_t>& into) {
      into.assign(full, 0);
      std::memcpy(into.data(), from, given < full ? given : full);
    };
    // A colour icon: its mask, then its colour bits; a monochrome one: the
    // mask alone, AND and XOR halves stacked (width, height and planes as
    // the colour icon would have them, bpp 1).
    if (bpp == 1) {
      const size_t full = TrayBitmapBytes(width, height * 2, 1, 1);
      const size_t wine = WineBitmapBytes(width, height * 2, 1, 1);
      if (tail != full && tail != wine) return false;
      take(bits, tail, full, out.maskBits);
    } else {
      const size_t fullMask = TrayBitmapBytes(width, height, 1, 1);
      const size_t fullColour = TrayBitmapBytes(width, height, planes, bpp);
      const size_t wineMask = WineBitmapBytes(width, height, 1, 1);
      const size_t wineColour = WineBitmapBytes(width, height, planes, bpp);
      size_t mask = 0;
      if (tail == fullMask + fullColour)
        mask = fullMask;
      else if (tail == wineMask + wineColour)
        mask = wineMask;
      else
        return false;
      out.hasColour = true;
      take(bits, mask, fullMask, out.maskBits);
      take(bits + mask, tail - mask, fullColour, out.colourBits);
    }
  }
  TrayNotifyRecord& r = out.record;
  r.message = static_cast<uint32_t>(dwData);
  r.declaredSize = kTrayRecordUsable;
  r.usableSize = kTrayRecordUsable;
  r.owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(wParam));
  r.id = ReadU32(block, 4);
  r.flags = ReadU32(block, 8);
  r.callbackMessage = ReadU32(block, 12);
  wchar_t tip[129] = {};
  std::memcpy(tip, block + 16, 256);
  r.tip.assign(tip, wcsnlen(tip, 128));
  r.state = ReadU32(block, 272);
  r.stateMask = ReadU32(block, 276);
  r.version = ReadU32(block, 792);
  r.hasVersion = true;
  if (r.flags & kTrayFlagGuid) {
    std::memcpy(&r.guid, block + 928, sizeof(GUID));
    r.hasGuid = true;
  }
  return true;
}
