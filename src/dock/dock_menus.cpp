#include "dock/dock_menus.h"

#include <shobjidl.h>

#include <algorithm>
#include <cwchar>

#include "base/owners.h"
#include "base/util.h"
#include "desktop/app_identity.h"

namespace DockMenus {

namespace {

Row Item(std::wstring text, Action action, bool enabled = true) {
  Row r;
  r.text = std::move(text);
  r.action = action;
  r.enabled = enabled;
  return r;
}

Row Separator() {
  Row r;
  r.kind = kRowSeparator;
  return r;
}

Row Header(std::wstring text) {
  Row r;
  r.kind = kRowHeader;
  r.text = std::move(text);
  r.enabled = false;
  return r;
}

Row WithWindow(Row r, HWND w) {
  r.window = w;
  return r;
}

bool StartsWithNoCase(const std::wstring& s, const std::wstring& prefix) {
  if (s.size() < prefix.size()) return false;
  return CompareStringOrdinal(s.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                              static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring StripTrailingSlashes(std::wstring s) {
  while (s.size() > 3 && (s.back() == L'\\' || s.back() == L'/')) s.pop_back();
  return s;
}

// Lexical normalisation (".", "..", "/" and repeated separators); no disk access.
std::wstring FullPath(const std::wstring& path) {
  if (path.empty()) return {};
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {};
  std::wstring out(n, L'\0');
  DWORD got = GetFullPathNameW(path.c_str(), n, out.data(), nullptr);
  if (got == 0 || got >= n) return {};
  out.resize(got);
  return out;
}

}  // namespace

std::vector<Row> BuildDockMenu(const DockMenuState& state) {
  std::vector<Row> rows;
  rows.push_back(Item(state.autohide ? L"Desactivar ocultación" : L"Activar ocultación",
                      Action::ToggleAutohide));
  rows.push_back(Item(state.magnification ? L"Desactivar ampliación" : L"Activar ampliación",
                      Action::ToggleMagnification));
  Row effects = Item(L"Minimizar usando", Action::None);
  const wchar_t* names[3] = {L"Efecto genio", L"Efecto escala", L"Ninguno"};
  for (int32_t i = 0; i < 3; ++i) {
    Row e = Item(names[i], Action::SetMinimizeEffect);
    e.value = i;
    e.mark = state.minimizeEffect == i ? kMarkCheck : kMarkNone;
    effects.children.push_back(std::move(e));
  }
  rows.push_back(std::move(effects));
  rows.push_back(Separator());
  rows.push_back(Item(L"Ajustes del Dock…", Action::OpenDockSettings));
  return rows;
}

ItemMenuPlan BuildItemMenu(const ItemMenuInput& in) {
  ItemMenuPlan plan;
  std::vector<Row>& rows = plan.rows;
  using DockInput::ItemKind;
  switch (in.kind) {
    case ItemKind::Separator:
      return plan;
    case ItemKind::Trash:
      rows.push_back(Item(L"Abrir", Action::OpenRecycleBin));
      rows.push_back(Item(L"Vaciar Papelera", Action::EmptyRecycleBin, in.binFull));
      break;
    case ItemKind::PluginItem:
      if (!in.pluginHasMenu) {
        plan.sendPluginRightClick = true;
        return plan;
      }
      rows.push_back(Header(in.name));
      rows.push_back(Item(L"", Action::PluginEntries));
      break;
    case ItemKind::MinimizedWindow:
      rows.push_back(Header(in.name));
      rows.push_back(WithWindow(Item(L"Restaurar", Action::RestoreWindow), in.window));
      rows.push_back(WithWindow(Item(L"Cerrar", Action::CloseWindow), in.window));
      break;
    case ItemKind::App: {
      size_t listed = 0;
      bool anyWindow = false;
      for (const MenuWindow& w : in.windows) {
        if (!w.exists) continue;
        anyWindow = true;
        if (listed == kMaxMenuWindows) break;
        Row r = WithWindow(Item(w.title.empty() ? in.name : w.title,
                                w.minimized ? Action::RestoreWindow : Action::ActivateWindow),
                           w.hwnd);
        r.mark = w.minimized ? kMarkDiamond : (w.foreground ? kMarkCheck : kMarkNone);
        rows.push_back(std::move(r));
        ++listed;
      }
      if (anyWindow) rows.push_back(Separator());
      rows.push_back(in.pinned ? Item(L"Quitar del Dock", Action::Unpin)
                               : Item(L"Mantener en el Dock", Action::Pin));
      Row options = Item(L"Opciones", Action::None);
      std::wstring path = in.exe.empty() ? in.target : in.exe;
      Row reveal = Item(L"Mostrar en el Explorador", Action::RevealInExplorer,
                        !path.empty() && !StartsWithNoCase(path, L"shell:"));
      reveal.path = path;
      options.children.push_back(std::move(reveal));
      options.children.push_back(Item(L"Cambiar icono…", Action::ChangeIcon, !in.iconKey.empty()));
      options.children.push_back(
          Item(L"Restaurar icono original", Action::RestoreIcon, in.hasIconOverride));
      rows.push_back(std::move(options));
      if (in.running) {
        rows.push_back(Item(L"Nueva ventana", Action::NewWindow));
        rows.push_back(Item(L"Mostrar todas las ventanas", Action::ShowAllWindows));
        rows.push_back(Item(L"Ocultar", Action::Hide));
        rows.push_back(in.shiftDown ? Item(L"Forzar salida", Action::ForceQuit)
                                    : Item(L"Salir", Action::Quit));
      } else {
        rows.push_back(Item(L"Abrir", Action::Open));
      }
      break;
    }
  }
  if (!rows.empty()) {
    rows.push_back(Separator());
    rows.push_back(Item(L"Configurar Quorvane", Action::ConfigureQuorvane));
  }
  return plan;
}

const Row* FindRow(const std::vector<Row>& rows, Action action) {
  for (const Row& r : rows) {
    if (r.kind == kRowItem && r.action == action) return &r;
    if (const Row* c = FindRow(r.children, action)) return c;
  }
  return nullptr;
}

std::vector<MenuItem> ToMenuItems(const std::vector<Row>& rows,
                                  const std::function<void(const Row&)>& run,
                                  const std::function<std::vector<MenuItem>()>& pluginEntries) {
  std::vector<MenuItem> items;
  for (const Row& r : rows) {
    if (r.kind == kRowItem && r.action == Action::PluginEntries) {
      if (pluginEntries)
        for (MenuItem& m : pluginEntries()) items.push_back(std::move(m));
      continue;
    }
    MenuItem m;
    m.kind = r.kind == kRowSeparator ? MenuKind::Separator
             : r.kind == kRowHeader  ? MenuKind::Header
                                     : MenuKind::Item;
    m.text = r.text;
    m.enabled = r.enabled;
    m.mark = r.mark;
    if (!r.children.empty()) {
      m.children = ToMenuItems(r.children, run, pluginEntries);
    } else if (r.kind == kRowItem && r.action != Action::None && run) {
      Row copy = r;
      m.action = [run, copy] { run(copy); };
    }
    items.push_back(std::move(m));
  }
  return items;
}

ScreenWrite ToggleForDisplay(const std::wstring& displayId, const std::wstring& key, bool current) {
  return ScreenWrite{displayId, key, current ? 0 : 1};
}

void ApplyScreenWrite(ScreenSets& sets, const ScreenWrite& write) {
  if (write.displayId.empty() || write.key.empty()) return;
  sets[write.displayId][write.key] = write.value;
}

uint32_t Fnv1a16(const std::wstring& s) {
  uint32_t h = 2166136261u;
  for (wchar_t c : s) {
    h ^= static_cast<uint16_t>(c);
    h *= 16777619u;
  }
  return h;
}

std::wstring CustomIconFileName(const std::wstring& key, unsigned long long tick) {
  return FormatW(L"%08x-%llx.png", Fnv1a16(key), tick);
}

std::wstring IconsFolder(const std::wstring& dataDir) {
  std::wstring d = dataDir;
  while (!d.empty() && (d.back() == L'\\' || d.back() == L'/')) d.pop_back();
  return d + L"\\icons";
}

bool IsOwnedIconPath(const std::wstring& path, const std::wstring& iconsFolder) {
  std::wstring full = FullPath(path);
  std::wstring folder = StripTrailingSlashes(FullPath(iconsFolder));
  if (full.empty() || folder.empty()) return false;
  size_t slash = full.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash + 1 >= full.size()) return false;
  return EqualNoCase(full.substr(0, slash), folder);
}

IconInstall InstallCustomIcon(const std::wstring& key, const std::wstring& chosen,
                              const std::wstring& dataDir, const std::wstring& previous,
                              unsigned long long tick) {
  IconInstall result;
  if (key.empty() || chosen.empty()) {
    result.error = ERROR_INVALID_PARAMETER;
    return result;
  }
  std::wstring folder = IconsFolder(dataDir);
  CreateDirectoryW(dataDir.c_str(), nullptr);
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring dest = folder + L"\\" + CustomIconFileName(key, tick);
  if (!CopyFileW(chosen.c_str(), dest.c_str(), FALSE)) {
    result.error = GetLastError();
    return result;
  }
  if (!previous.empty() && !EqualNoCase(FullPath(previous), FullPath(dest)) &&
      IsOwnedIconPath(previous, folder))
    DeleteFileW(previous.c_str());
  result.ok = true;
  result.path = dest;
  return result;
}

bool DeleteOwnedIcon(const std::wstring& previous, const std::wstring& dataDir) {
  if (previous.empty() || !IsOwnedIconPath(previous, IconsFolder(dataDir))) return false;
  return DeleteFileW(previous.c_str()) != 0;
}

namespace {

bool ShowIconDialog(std::wstring& path) {
  Microsoft::WRL::ComPtr<IFileOpenDialog> dialog;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(dialog.GetAddressOf()));
  if (FAILED(hr) || !dialog) return false;
  COMDLG_FILTERSPEC types[1] = {{L"Imágenes PNG", L"*.png"}};
  dialog->SetFileTypes(1, types);
  dialog->SetTitle(L"Elegir icono (PNG con transparencia)");
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_FILEMUSTEXIST);
  bool ok = false;
  if (SUCCEEDED(dialog->Show(nullptr))) {
    Microsoft::WRL::ComPtr<IShellItem> item;
    if (SUCCEEDED(dialog->GetResult(&item)) && item) {
      PWSTR name = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &name)) && name) {
        path = name;
        ok = !path.empty();
        CoTaskMemFree(name);
      }
    }
  }
  return ok;
}

PickIconFn& Picker() {
  static PickIconFn fn;
  return fn;
}

}  // namespace

PickIconFn SetIconPicker(PickIconFn fn) {
  PickIconFn old = std::move(Picker());
  Picker() = std::move(fn);
  return old;
}

bool PickIconFile(std::wstring& path) {
  path.clear();
  if (Picker()) return Picker()(path) && !path.empty();
  return ShowIconDialog(path);
}

std::vector<DWORD> ForceQuitTargets(const std::vector<WindowProcess>& windows, DWORD ownPid) {
  std::vector<DWORD> hosts;
  for (const WindowProcess& w : windows)
    if (w.frameHost && w.windowPid) hosts.push_back(w.windowPid);
  std::vector<DWORD> out;
  for (const WindowProcess& w : windows) {
    DWORD pid = w.appPid ? w.appPid : (w.frameHost ? 0 : w.windowPid);
    if (pid == 0 || pid == ownPid) continue;
    if (std::find(hosts.begin(), hosts.end(), pid) != hosts.end()) continue;
    if (std::find(out.begin(), out.end(), pid) != out.end()) continue;
    out.push_back(pid);
  }
  return out;
}

WindowProcess WindowProcessOf(HWND hwnd, const std::function<DWORD(HWND)>& hostedPid) {
  WindowProcess wp;
  GetWindowThreadProcessId(hwnd, &wp.windowPid);
  if (wp.windowPid == 0) return wp;
  wp.frameHost = EndsWithNoCase(ProcessImagePath(wp.windowPid), L"\\applicationframehost.exe");
  if (wp.frameHost) {
    DWORD hosted = hostedPid ? hostedPid(hwnd) : AppIdentityForWindow(hwnd).pid;
    wp.appPid = hosted != wp.windowPid ? hosted : 0;
  } else {
    wp.appPid = wp.windowPid;
  }
  return wp;
}

int TerminateProcesses(const std::vector<DWORD>& pids) {
  int ended = 0;
  for (DWORD pid : pids) {
    UniqueHandle h(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
    if (!h) continue;
    if (TerminateProcess(h.get(), 1)) ++ended;
  }
  return ended;
}

}  // namespace DockMenus
