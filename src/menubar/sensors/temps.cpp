#include "menubar/sensors/temps.h"

#include <aclapi.h>
#include <dxgi.h>
#include <pdh.h>
#include <pdhmsg.h>
#include <wbemcli.h>
#include <wrl/client.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwctype>

#include "base/log.h"
#include "base/util.h"
#include "platform/d3dkmt.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr wchar_t kSourceLhm[] = L"LibreHardwareMonitor";
constexpr wchar_t kSourceZones[] = L"Zonas térmicas de Windows";

// The Sensors whose thread started last; snapshots are applied to it. UI
// thread only.
Sensors* g_sensors = nullptr;

bool InRange(double v) { return v > 0 && v <= 150; }

float MaxOf(const std::vector<TempReading>& list) {
  float m = 0;
  for (const auto& r : list) m = std::max(m, r.value);
  return m;
}

template <typename T>
bool ParseWhole(std::string_view field, T& out) {
  if (field.empty()) return false;
  const char* end = field.data() + field.size();
  auto res = std::from_chars(field.data(), end, out);
  return res.ec == std::errc() && res.ptr == end;
}

// Names are almost always ASCII: widened directly, the rest through the system.
std::wstring WideName(std::string_view utf8) {
  bool ascii = true;
  for (char c : utf8) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::wstring(utf8.begin(), utf8.end());
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

}  // namespace

D2D1_COLOR_F TempColor(float celsius, const D2D1_COLOR_F& ordinary) {
  if (celsius > 90) return D2D1::ColorF(255 / 255.f, 59 / 255.f, 48 / 255.f, 1.f);
  if (celsius > 80) return D2D1::ColorF(255 / 255.f, 149 / 255.f, 0.f, 1.f);
  D2D1_COLOR_F c = ordinary;
  c.a = 1.f;
  return c;
}

// --- Shared memory -------------------------------------------------------------

bool CopyTempText(const volatile void* block, std::string& text, const std::function<void(DWORD)>& pause) {
  auto* base = static_cast<const volatile uint8_t*>(block);
  auto* seqPtr = reinterpret_cast<const volatile uint32_t*>(base);
  auto* lenPtr = reinterpret_cast<const volatile uint32_t*>(base + 4);
  for (int attempt = 0; attempt < 5; ++attempt) {
    uint32_t seq = *seqPtr;
    if (seq & 1) {
      if (pause) pause(5);
      else Sleep(5);
      continue;
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
    MemoryBarrier();
    uint32_t len = *lenPtr;
    if (len < 1 || len > kTempsMaxText) return false;
    text.resize(len);
    // The writer may change the bytes under us; the sequence check below
    // throws such a copy away.
    std::memcpy(text.data(), const_cast<const uint8_t*>(base + 8), len);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    MemoryBarrier();
    if (*seqPtr == seq) return true;
  }
  text.clear();
  return false;
}

namespace {

MappingOwnerProbe g_ownerProbe;
// One log line per name and process: the reader asks every round.
std::atomic<bool> g_untrustedLogged[2];

}  // namespace

bool TrustedTempsOwner(PSID owner) {
  return owner && IsValidSid(owner) &&
         (IsWellKnownSid(owner, WinLocalSystemSid) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
}

std::vector<BYTE> MappingOwner(HANDLE mapping) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  std::vector<BYTE> out;
  if (GetSecurityInfo(mapping, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &sd) != ERROR_SUCCESS)
    return out;
  if (owner && IsValidSid(owner)) {
    auto* bytes = static_cast<const BYTE*>(owner);
    out.assign(bytes, bytes + GetLengthSid(owner));
  }
  LocalFree(sd);
  return out;
}

void SetMappingOwnerProbe(MappingOwnerProbe probe) { g_ownerProbe = std::move(probe); }

bool ReadTempMemory(std::string& text) {
  // READ_CONTROL as well: the owner is asked before anything is read.
  constexpr DWORD kAccess = FILE_MAP_READ | READ_CONTROL;
  int which = 0;
  UniqueHandle mapping(OpenFileMappingW(kAccess, FALSE, kTempsMappingName));
  if (!mapping) {
    which = 1;
    mapping.reset(OpenFileMappingW(kAccess, FALSE, kTempsFormerMappingName));
  }
  if (!mapping) return false;
  std::vector<BYTE> owner = g_ownerProbe ? g_ownerProbe(mapping.get()) : MappingOwner(mapping.get());
  if (!TrustedTempsOwner(owner.empty() ? nullptr : owner.data())) {
    if (!g_untrustedLogged[which].exchange(true))
      Log(L"temps: %ls ignored: owned by neither the system nor the administrators",
          which ? kTempsFormerMappingName : kTempsMappingName);
    return false;
  }
  struct View {
    const void* p;
    ~View() {
      if (p) UnmapViewOfFile(p);
    }
  } view{MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, kTempsMappingBytes)};
  return view.p && CopyTempText(view.p, text);
}

int64_t TempTicksNow() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  int64_t t = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return t + kTicksAtFileTimeEpoch;
}

TempText ParseTempText(std::string_view bytes, int64_t nowTicks) {
  TempText out;
  bool haveT = false;
  int64_t lastT = 0;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t lf = bytes.find('\n', pos);
    std::string_view line = bytes.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    pos = lf == std::string_view::npos ? bytes.size() : lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() < 2 || line[1] != '|') continue;
    std::string_view rest = line.substr(2);
    size_t bar = rest.find('|');
    if (line[0] == 'T') {
      int64_t t = 0;
      if (bar == std::string_view::npos && ParseWhole(rest, t)) {
        haveT = true;
        lastT = t;
      }
    } else if (line[0] == 'C' || line[0] == 'G') {
      if (bar == std::string_view::npos) continue;
      std::string_view name = rest.substr(0, bar), value = rest.substr(bar + 1);
      double v = 0;
      if (value.find('|') != std::string_view::npos || !ParseWhole(value, v)) continue;
      // The range holds for the stored float: a tiny double narrows to 0.
      float stored = static_cast<float>(v);
      if (!InRange(stored) || out.cpu.size() + out.gpu.size() >= kTempsMaxReadings) continue;
      (line[0] == 'C' ? out.cpu : out.gpu).push_back({WideName(name), stored});
    }
  }
  if (haveT) {
    // Compared without a signed subtraction, which any T far enough from now
    // overflows; once lastT <= now the difference fits an unsigned count.
    out.fresh = lastT <= nowTicks &&
                static_cast<uint64_t>(nowTicks) - static_cast<uint64_t>(lastT) < static_cast<uint64_t>(kTempsFreshTicks);
  }
  if (!out.fresh) {
    out.cpu.clear();
    out.gpu.clear();
  }
  return out;
}

// --- Pure pieces of a round -----------------------------------------------------

std::optional<float> PerfDataTemperature(unsigned long tenths) {
  if (tenths < 1 || tenths > 1999) return std::nullopt;
  return static_cast<float>(tenths) / 10.f;
}

std::wstring ZoneName(const std::wstring& instance) {
  size_t dot = instance.rfind(L'.');
  return L"Zona térmica " + (dot == std::wstring::npos ? instance : instance.substr(dot + 1));
}

std::optional<TempReading> ZoneReading(const ZoneSample& sample) {
  if (sample.status != 0 || !(sample.kelvin >= 200 && sample.kelvin <= 450)) return std::nullopt;
  return TempReading{ZoneName(sample.instance), static_cast<float>(sample.kelvin - 273.15)};
}

bool WmiDue(int failures) { return failures <= 2 || failures % 10 == 0; }

TempSnapshot SensorRound(TempSources& sources, const std::optional<std::string>& text, int64_t nowTicks,
                         int& failures) {
  TempSnapshot s;
  s.gpuSensors = sources.KernelGpu();
  auto finish = [&s] {
    s.cpu = MaxOf(s.cpuSensors);
    s.gpu = MaxOf(s.gpuSensors);
    s.cpuValid = !s.cpuSensors.empty();
    s.gpuValid = !s.gpuSensors.empty();
    return s;
  };

  if (text) {
    TempText t = ParseTempText(*text, nowTicks);
    if (t.fresh) {
      if (s.gpuSensors.empty()) s.gpuSensors = std::move(t.gpu);
      if (!t.cpu.empty()) {
        s.cpuSensors = std::move(t.cpu);
        s.source = kSourceLhm;
        failures = 0;
        return finish();
      }
    }
  }

  if (WmiDue(failures)) {
    for (const wchar_t* ns : {L"ROOT\\LibreHardwareMonitor", L"ROOT\\OpenHardwareMonitor"}) {
      std::vector<WmiSensor> items;
      if (!sources.Wmi(ns, items)) continue;
      std::vector<TempReading> cpu, gpu;
      for (const auto& item : items) {
        float value = static_cast<float>(item.value);
        if (!InRange(value)) continue;
        std::wstring id = Lower(item.identifier);
        TempReading r{item.name, value};
        if (id.find(L"cpu/") != std::wstring::npos) cpu.push_back(std::move(r));
        else if (id.find(L"gpu") != std::wstring::npos) gpu.push_back(std::move(r));
      }
      if (s.gpuSensors.empty()) s.gpuSensors = std::move(gpu);
      if (!cpu.empty()) {
        s.cpuSensors = std::move(cpu);
        s.source = wcsrchr(ns, L'\\') + 1;
        failures = 0;
        return finish();
      }
    }
  }

  std::vector<ZoneSample> zones;
  if (sources.ThermalZones(zones)) {
    for (const auto& z : zones)
      if (auto r = ZoneReading(z)) s.cpuSensors.push_back(std::move(*r));
  }
  if (!s.cpuSensors.empty()) s.source = kSourceZones;
  ++failures;
  return finish();
}

bool SnapshotChanged(const TempSnapshot& old, const TempSnapshot& next) {
  return old.cpuValid != next.cpuValid || old.gpuValid != next.gpuValid ||
         std::fabs(next.cpu - old.cpu) >= 0.5f || std::fabs(next.gpu - old.gpu) >= 0.5f ||
         old.cpuSensors.size() != next.cpuSensors.size();
}

// --- The system's sources ---------------------------------------------------------

namespace {

class Bstr {
 public:
  explicit Bstr(const wchar_t* s) : b_(SysAllocString(s)) {}
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return b_; }

 private:
  BSTR b_;
};

class SystemTempSources : public TempSources {
 public:
  SystemTempSources() {
    CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                     reinterpret_cast<void**>(locator_.GetAddressOf()));
  }
  ~SystemTempSources() override {
    if (query_) PdhCloseQuery(query_);
  }

  std::vector<TempReading> KernelGpu() override {
    std::vector<TempReading> out;
    HMODULE gdi = GetModuleHandleW(L"gdi32.dll");
    if (!gdi) return out;
    auto enumAdapters = reinterpret_cast<platform::D3dkmtEnumAdapters2Fn>(
        reinterpret_cast<void*>(GetProcAddress(gdi, "D3DKMTEnumAdapters2")));
    auto query = reinterpret_cast<platform::D3dkmtQueryAdapterInfoFn>(
        reinterpret_cast<void*>(GetProcAddress(gdi, "D3DKMTQueryAdapterInfo")));
    auto close = reinterpret_cast<platform::D3dkmtCloseAdapterFn>(
        reinterpret_cast<void*>(GetProcAddress(gdi, "D3DKMTCloseAdapter")));
    if (!enumAdapters || !query || !close) return out;
    platform::D3dkmtEnumAdapters2 e{};
    if (enumAdapters(&e) != 0 || e.NumAdapters == 0) return out;
    std::vector<platform::D3dkmtAdapterInfo> adapters(e.NumAdapters);
    e.pAdapters = adapters.data();
    if (enumAdapters(&e) != 0) return out;
    size_t count = std::min<size_t>(e.NumAdapters, adapters.size());
    for (size_t i = 0; i < count; ++i) {
      platform::D3dkmtAdapterPerfData perf{};
      platform::D3dkmtQueryAdapterInfo q{adapters[i].hAdapter, platform::kKmtQaiTypeAdapterPerfData, &perf,
                                         sizeof(perf)};
      if (query(&q) == 0) {
        if (auto t = PerfDataTemperature(perf.Temperature))
          out.push_back({AdapterName(adapters[i].AdapterLuid), *t});
      }
      platform::D3dkmtCloseAdapter c{adapters[i].hAdapter};
      close(&c);
    }
    return out;
  }

  bool Wmi(const wchar_t* ns, std::vector<WmiSensor>& out) override {
    if (!locator_) return false;
    ComPtr<IWbemServices> services;
    Bstr nsName(ns);
    if (FAILED(locator_->ConnectServer(nsName, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                       services.GetAddressOf())))
      return false;
    CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                      RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    ComPtr<IEnumWbemClassObject> rows;
    Bstr wql(L"WQL");
    Bstr select(L"SELECT Name, Value, Identifier FROM Sensor WHERE SensorType='Temperature'");
    if (FAILED(services->ExecQuery(wql, select, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                   rows.GetAddressOf())))
      return false;
    while (true) {
      ComPtr<IWbemClassObject> row;
      ULONG got = 0;
      if (FAILED(rows->Next(2000, 1, row.GetAddressOf(), &got)) || got == 0 || !row) break;
      WmiSensor s;
      VARIANT v;
      VariantInit(&v);
      if (SUCCEEDED(row->Get(L"Name", 0, &v, nullptr, nullptr)) && v.vt == VT_BSTR && v.bstrVal)
        s.name = v.bstrVal;
      VariantClear(&v);
      if (SUCCEEDED(row->Get(L"Value", 0, &v, nullptr, nullptr)))
        s.value = v.vt == VT_R4 ? v.fltVal : v.vt == VT_R8 ? v.dblVal : 0;
      VariantClear(&v);
      if (SUCCEEDED(row->Get(L"Identifier", 0, &v, nullptr, nullptr)) && v.vt == VT_BSTR && v.bstrVal)
        s.identifier = v.bstrVal;
      VariantClear(&v);
      out.push_back(std::move(s));
    }
    return true;
  }

  bool ThermalZones(std::vector<ZoneSample>& out) override {
    if (!triedQuery_) {
      triedQuery_ = true;
      if (PdhOpenQueryW(nullptr, 0, &query_) != ERROR_SUCCESS) {
        query_ = nullptr;
      } else if (PdhAddEnglishCounterW(query_, L"\\Thermal Zone Information(*)\\Temperature", 0, &counter_) !=
                 ERROR_SUCCESS) {
        PdhCloseQuery(query_);
        query_ = nullptr;
      }
    }
    if (!query_) return false;
    if (PdhCollectQueryData(query_) != ERROR_SUCCESS) return false;
    DWORD size = 0, count = 0;
    if (static_cast<DWORD>(PdhGetFormattedCounterArrayW(counter_, PDH_FMT_DOUBLE, &size, &count, nullptr)) !=
            static_cast<DWORD>(PDH_MORE_DATA) ||
        size == 0)
      return false;
    std::vector<BYTE> buffer(size);
    auto* items = reinterpret_cast<PDH_FMT_COUNTERVALUE_ITEM_W*>(buffer.data());
    if (PdhGetFormattedCounterArrayW(counter_, PDH_FMT_DOUBLE, &size, &count, items) != ERROR_SUCCESS)
      return false;
    for (DWORD i = 0; i < count; ++i)
      out.push_back({items[i].szName ? items[i].szName : L"", items[i].FmtValue.doubleValue,
                     items[i].FmtValue.CStatus});
    return true;
  }

 private:
  static std::wstring AdapterName(LUID luid) {
    ComPtr<IDXGIFactory1> factory;
    if (SUCCEEDED(CreateDXGIFactory1(IID_PPV_ARGS(&factory)))) {
      ComPtr<IDXGIAdapter1> adapter;
      for (UINT i = 0; factory->EnumAdapters1(i, adapter.ReleaseAndGetAddressOf()) == S_OK; ++i) {
        DXGI_ADAPTER_DESC1 desc{};
        if (SUCCEEDED(adapter->GetDesc1(&desc)) && desc.AdapterLuid.LowPart == luid.LowPart &&
            desc.AdapterLuid.HighPart == luid.HighPart)
          return desc.Description;
      }
    }
    return L"GPU";
  }

  ComPtr<IWbemLocator> locator_;
  bool triedQuery_ = false;
  PDH_HQUERY query_ = nullptr;
  PDH_HCOUNTER counter_ = nullptr;
};

}  // namespace

std::unique_ptr<TempSources> MakeSystemTempSources() { return std::make_unique<SystemTempSources>(); }

// --- Sensors ---------------------------------------------------------------------------

Sensors::~Sensors() { Stop(); }

unsigned Sensors::PeriodMs() const { return param_ ? param_->periodMs : 0; }

void Sensors::Start(unsigned periodMs) {
  if (running) return;
  auto param = std::make_unique<ThreadParam>();
  param->stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  param->periodMs = std::max(periodMs, 1000u);
  param->makeSources = makeSources;
  if (!param->stop) return;
  UniqueHandle thread(CreateThread(nullptr, 0, ThreadProc, param.get(), CREATE_SUSPENDED, nullptr));
  if (!thread) return;
  SetThreadPriority(thread.get(), THREAD_PRIORITY_BELOW_NORMAL);
  thread_ = std::move(thread);
  // Freed by Stop once the thread has ended, else left to the thread.
  param_ = param.release();
  g_sensors = this;
  running = true;
  ResumeThread(thread_.get());
}

void Sensors::Stop() {
  if (!running) return;
  if (param_) {
    SetEvent(param_->stop.get());
    if (WaitForSingleObject(thread_.get(), 3000) == WAIT_OBJECT_0) delete param_;
  }
  // else the thread still uses its parameter: it is left to it rather than freed under it.
  param_ = nullptr;
  thread_.reset();
  running = false;
  Clear();
  if (g_sensors == this) g_sensors = nullptr;
  if (onChanged) onChanged();
}

void Sensors::Clear() {
  cpuValid = gpuValid = false;
  cpu = gpu = 0;
  cpuSensors.clear();
  gpuSensors.clear();
  source.clear();
}

void Sensors::Apply(const TempSnapshot& snapshot) {
  if (!running) return;
  TempSnapshot old;
  old.cpuValid = cpuValid;
  old.gpuValid = gpuValid;
  old.cpu = cpu;
  old.gpu = gpu;
  old.cpuSensors.resize(cpuSensors.size());
  bool changed = SnapshotChanged(old, snapshot);
  cpuValid = snapshot.cpuValid;
  gpuValid = snapshot.gpuValid;
  cpu = snapshot.cpu;
  gpu = snapshot.gpu;
  cpuSensors = snapshot.cpuSensors;
  gpuSensors = snapshot.gpuSensors;
  source = snapshot.source;
  if (changed && onChanged) onChanged();
}

DWORD WINAPI Sensors::ThreadProc(void* raw) {
  auto* param = static_cast<ThreadParam*>(raw);
  HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  Log(L"temps: sensor thread started");
  {
    std::unique_ptr<TempSources> sources = param->makeSources ? param->makeSources() : nullptr;
    if (!sources) sources = MakeSystemTempSources();
    int failures = 0;
    do {
      std::optional<std::string> text;
      std::string copy;
      if (ReadTempMemory(copy)) text = std::move(copy);
      auto snapshot = std::make_shared<const TempSnapshot>(SensorRound(*sources, text, TempTicksNow(), failures));
      PostToUi([snapshot] {
        if (g_sensors) g_sensors->Apply(*snapshot);
      });
    } while (WaitForSingleObject(param->stop.get(), param->periodMs) == WAIT_TIMEOUT);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}
