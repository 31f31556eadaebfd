// libFuzzer target: a user's stored watermark ("WaterMark" sub-key) whose values another version or
// program wrote: each of the fourteen values missing, of any registry type and any size, with any
// text, number or font bytes; loaded into the sample printer's watermark settings as selecting it does.
//
// A load either takes the definition (its name, every value of the type the store writes, a font of
// at most its 92 bytes padded with zeros) or fails with every setting as it was: never half of one.
//
// Input: per value in the store's order, a kind byte (0 missing, 1 text, 2 number, 3 binary, else the
// type the store writes) and a length byte, then that many bytes (fewer when the input ends).
//
// Once per process the sample printer is installed in a scratch machine root; the sample driver
// folder is found from the fuzzer's own path (the build tree's samples/driver).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/model/opened_printer.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "platform/coredriver/core_driver.h"
#include "platform/registry/registry.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "ui/core/data/data_mgr.h"
#include "platform/testing/fuzz_machine.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace {

constexpr char16_t kName[] = u"Fuzz";

// The sample printer, opened through its device model.
struct ValuesPrinter {
  HANDLE printer = nullptr;
  IPrintCoreHelper* helper = nullptr;
  std::vector<BYTE> devmode;
  std::unique_ptr<Qvpf::COpenedPrinter> opened;
  ~ValuesPrinter() {
    opened.reset();
    if (helper) helper->Release();
    if (printer) ClosePrinter(printer);
  }
};
std::unique_ptr<ValuesPrinter> g_valuesPrinter;

// Every watermark setting as text: what a load may change.
std::vector<std::u16string> Snapshot(Qvpf::CDataMgr& data) {
  std::vector<std::u16string> values;
  std::u16string name;
  data.GetCurrentOptionW(Qvpf::kWmName, name);
  values.push_back(name);
  for (const Qvpf::WmSetting& setting : Qvpf::kWmStoredSettings) {
    if (setting.kind == Qvpf::WmSettingKind::kFont) {
      LOGFONTW font{};
      data.GetFeatureData(setting.name, &font, sizeof font);
      values.emplace_back(reinterpret_cast<const char16_t*>(&font), sizeof font / 2);
    } else if (setting.kind == Qvpf::WmSettingKind::kInt) {
      LONG number = 0;
      data.GetCurrentOptionValue(setting.name, &number);
      values.push_back(std::u16string(1, static_cast<char16_t>(number)) + static_cast<char16_t>(number >> 16));
    } else {
      std::u16string text;
      data.GetCurrentOptionW(setting.name, text);
      values.push_back(text);
    }
  }
  return values;
}

}  // namespace

// The loads that took a definition so far, so that a run can show it reached them.
int g_valuesLoaded = 0;

// Installs and opens the sample printer on the current machine; false when it cannot.
bool OpenValuesPrinter(const std::filesystem::path& driver) {
  if (qv::spooler::InstallPrinter({u"Fuzz Values", u"", driver, qv::spooler::CoreKind::Unidrv})) return false;
  auto opened = std::make_unique<ValuesPrinter>();
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(u"Fuzz Values"), &opened->printer, &all)) return false;
  const auto core = qv::coredriver::CoreDriver::ForPrinter(u"Fuzz Values");
  if (!core) return false;
  opened->helper = core->CreateHelper();
  // No settings plug-in is loaded here: the DEVMODE gets the private part its default builds, where
  // the watermark settings are kept.
  CDevmodeHandler handler(opened->printer, CDevmodeHandler::kUserInterface);
  const DWORD part = handler.GetPrivateDevmodeSize();
  if (part == 0 || part > 0xFFFF) return false;
  std::vector<BYTE> bare = core->DefaultDevmode();
  core->SetPluginSize(static_cast<WORD>(part));
  opened->devmode = core->DefaultDevmode();
  if (opened->devmode.size() < part) return false;
  try {
    auto model = Qvpf::COpenedPrinter::Open(opened->printer, opened->helper, bare);
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = opened->printer;
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(bare.data());
    param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(opened->devmode.data());
    param.pOEMDMOut = opened->devmode.data() + opened->devmode.size() - part;
    param.cbBufSize = part;
    if (handler.BuildDefaultDevmode(&param, &model->Manager()) != S_OK) return false;
    model.reset();
    opened->opened = Qvpf::COpenedPrinter::Open(opened->printer, opened->helper, opened->devmode);
  } catch (const std::exception&) {
    return false;
  }
  g_valuesPrinter = std::move(opened);
  return true;
}

void CloseValuesPrinter() { g_valuesPrinter.reset(); }

int FuzzWatermarkValues(const std::uint8_t* bytes, std::size_t size) {
  if (!g_valuesPrinter || size > 4096) return 0;
  Qvpf::CDataMgr data;
  data.SetModelMgr(&g_valuesPrinter->opened->Manager());
  data.SetPrinterHandle(g_valuesPrinter->printer);
  Qvpf::CWaterMarkUserDef store(&data, u"WaterMark");
  store.DeleteKey(kName);
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, store.SubKeyPath(kName).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return 0;
  const DWORD order = 0;
  RegSetValueExW(key, u"Order", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&order), sizeof order);
  std::size_t at = 0;
  std::vector<BYTE> font;  // the font value when it is binary
  bool fontBinary = false;
  for (const Qvpf::WmSetting& setting : Qvpf::kWmStoredSettings) {
    const std::uint8_t kind = at < size ? bytes[at] : 4;
    const std::size_t length = at + 1 < size ? std::min<std::size_t>(bytes[at + 1], size - at - 2) : 0;
    at = std::min(size, at + 2);
    const std::vector<BYTE> value(bytes + at, bytes + at + length);
    at += length;
    DWORD type = kind == 1 ? REG_SZ : kind == 2 ? REG_DWORD : kind == 3 ? REG_BINARY : 0;
    if (kind > 3)
      type = setting.kind == Qvpf::WmSettingKind::kFont ? REG_BINARY
             : setting.kind == Qvpf::WmSettingKind::kInt ? REG_DWORD
                                                          : REG_SZ;
    if (kind == 0) continue;
    std::u16string name(setting.name, setting.name + std::char_traits<char>::length(setting.name));
    RegSetValueExW(key, name.c_str(), 0, type, value.data(), static_cast<DWORD>(value.size()));
    if (setting.kind == Qvpf::WmSettingKind::kFont && type == REG_BINARY) {
      fontBinary = true;
      font = value;
    }
  }
  RegCloseKey(key);

  const std::vector<std::u16string> before = Snapshot(data);
  const HRESULT loaded = store.Load(&data, kName);
  const std::vector<std::u16string> after = Snapshot(data);
  if (FAILED(loaded)) {
    if (after != before) __builtin_trap();  // a refused definition is never half applied
    return 0;
  }
  ++g_valuesLoaded;
  if (after[0] != kName) __builtin_trap();
  if (fontBinary) {
    // At most the font's own bytes, the rest zero.
    font.resize(sizeof(LOGFONTW), 0);
    const std::u16string& loadedFont = after[1 + 4];
    if (std::memcmp(loadedFont.data(), font.data(), sizeof(LOGFONTW)) != 0) __builtin_trap();
  }
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  Qvpf::test::OpenScratchMachine("qv_watermark_values_fuzz");
  bool opened = false;
  if (*argc > 0) {
    for (auto dir = std::filesystem::absolute((*argv)[0]).parent_path(); !dir.empty(); dir = dir.parent_path()) {
      if (std::filesystem::exists(dir / "samples" / "driver" / "qvsample.dxd")) {
        opened = OpenValuesPrinter(dir / "samples" / "driver");
        break;
      }
      if (dir == dir.parent_path()) break;
    }
  }
  // Without the printer every input would be skipped: a run that tests nothing must not pass.
  if (!opened) {
    std::fprintf(stderr, "watermark_values_fuzz: the sample printer could not be opened\n");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzWatermarkValues(data, size);
}
#endif
