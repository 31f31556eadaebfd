// devmode dump FILE [--core unidrv|ps]: prints a DEVMODE saved in a file (a host path), one field a
// line: the public fields that lie inside dmSize, then the plug-ins' private part as the core
// driver's offset word locates it ("private=none" when there is none). A part of the older layout
// (no repeated header, or a version before it) is shown as its content after the 12-byte header.
//
// devmode default PRINTER: the printer's core driver builds its default DEVMODE, sending the DevMode
// requests (SIZE, DEFAULT) to the driver's UI plug-in (qvui) when the core loads one, else to the
// framework's DEVMODE handler as the settings plug-in would; prints
// each request with its answer, the pushes into the core's own features (its SetOptions calls),
// whether printer data now holds the default private part, and the DEVMODE.
// devmode merge PRINTER [FILE]: the same for the DEVMODE the core makes of the printer's stored
// DEVMODE (or of FILE): SIZE, DEFAULT, CONVERT when the input carries a plug-in area, MERGE.
// The private part's bytes show as their first bytes and size unless --full is given.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <span>
#include <string>
#include <vector>

#include "framework/settings/devmode/devmode_handler.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "host/command_registry.h"
#include "platform/coredriver/ui_plugin_host.h"
#include "host/host_dxd_files.h"
#include "host/host_output.h"
#include "host/host_printer.h"
#include "platform/base/byte_order.h"
#include "platform/base/devmode.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_driver.h"
#include "platform/spooler/core_kind.h"
#include "platform/spooler/printer_data.h"

using Qvpf::GetPrivateDevmodeBlock;
using Qvpf::ReadPrivatePartHeader;

namespace {

enum class FieldKind { kText, kHexWord, kWord, kShort, kDword, kHexDword };

struct PublicField {
  const char* name;
  std::size_t offset;
  FieldKind kind;
};

const PublicField kPublicFields[] = {
    {"dmDeviceName", offsetof(DEVMODEW, dmDeviceName), FieldKind::kText},
    {"dmSpecVersion", offsetof(DEVMODEW, dmSpecVersion), FieldKind::kHexWord},
    {"dmDriverVersion", offsetof(DEVMODEW, dmDriverVersion), FieldKind::kHexWord},
    {"dmSize", offsetof(DEVMODEW, dmSize), FieldKind::kWord},
    {"dmDriverExtra", offsetof(DEVMODEW, dmDriverExtra), FieldKind::kWord},
    {"dmFields", offsetof(DEVMODEW, dmFields), FieldKind::kHexDword},
    {"dmOrientation", offsetof(DEVMODEW, dmOrientation), FieldKind::kShort},
    {"dmPaperSize", offsetof(DEVMODEW, dmPaperSize), FieldKind::kShort},
    {"dmPaperLength", offsetof(DEVMODEW, dmPaperLength), FieldKind::kShort},
    {"dmPaperWidth", offsetof(DEVMODEW, dmPaperWidth), FieldKind::kShort},
    {"dmScale", offsetof(DEVMODEW, dmScale), FieldKind::kShort},
    {"dmCopies", offsetof(DEVMODEW, dmCopies), FieldKind::kShort},
    {"dmDefaultSource", offsetof(DEVMODEW, dmDefaultSource), FieldKind::kShort},
    {"dmPrintQuality", offsetof(DEVMODEW, dmPrintQuality), FieldKind::kShort},
    {"dmColor", offsetof(DEVMODEW, dmColor), FieldKind::kShort},
    {"dmDuplex", offsetof(DEVMODEW, dmDuplex), FieldKind::kShort},
    {"dmYResolution", offsetof(DEVMODEW, dmYResolution), FieldKind::kShort},
    {"dmTTOption", offsetof(DEVMODEW, dmTTOption), FieldKind::kShort},
    {"dmCollate", offsetof(DEVMODEW, dmCollate), FieldKind::kShort},
    {"dmFormName", offsetof(DEVMODEW, dmFormName), FieldKind::kText},
    {"dmLogPixels", offsetof(DEVMODEW, dmLogPixels), FieldKind::kWord},
    {"dmBitsPerPel", offsetof(DEVMODEW, dmBitsPerPel), FieldKind::kDword},
    {"dmPelsWidth", offsetof(DEVMODEW, dmPelsWidth), FieldKind::kDword},
    {"dmPelsHeight", offsetof(DEVMODEW, dmPelsHeight), FieldKind::kDword},
    {"dmNup", offsetof(DEVMODEW, dmNup), FieldKind::kDword},
    {"dmDisplayFrequency", offsetof(DEVMODEW, dmDisplayFrequency), FieldKind::kDword},
    {"dmICMMethod", offsetof(DEVMODEW, dmICMMethod), FieldKind::kDword},
    {"dmICMIntent", offsetof(DEVMODEW, dmICMIntent), FieldKind::kDword},
    {"dmMediaType", offsetof(DEVMODEW, dmMediaType), FieldKind::kDword},
    {"dmDitherType", offsetof(DEVMODEW, dmDitherType), FieldKind::kDword},
    {"dmReserved1", offsetof(DEVMODEW, dmReserved1), FieldKind::kDword},
    {"dmReserved2", offsetof(DEVMODEW, dmReserved2), FieldKind::kDword},
    {"dmPanningWidth", offsetof(DEVMODEW, dmPanningWidth), FieldKind::kDword},
    {"dmPanningHeight", offsetof(DEVMODEW, dmPanningHeight), FieldKind::kDword},
};

std::string Hex(DWORD value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// The field's value as text; empty when it does not lie inside the public part.
std::string FieldText(const qv::DevmodeView& view, const PublicField& field) {
  switch (field.kind) {
    case FieldKind::kText: {
      auto text = field.offset == offsetof(DEVMODEW, dmDeviceName) ? view.DeviceName() : view.FormName();
      return text ? qvhost::Field(*text) + "\n" : std::string();
    }
    case FieldKind::kHexWord:
      if (auto value = view.Word(field.offset)) return Hex(*value, 4) + "\n";
      return {};
    case FieldKind::kWord:
      if (auto value = view.Word(field.offset)) return std::to_string(*value) + "\n";
      return {};
    case FieldKind::kShort:
      if (auto value = view.Short(field.offset)) return std::to_string(*value) + "\n";
      return {};
    case FieldKind::kDword:
      if (auto value = view.Dword(field.offset)) return std::to_string(*value) + "\n";
      return {};
    case FieldKind::kHexDword:
      if (auto value = view.Dword(field.offset)) return Hex(*value, 8) + "\n";
      return {};
  }
  return {};
}

std::string SignatureText(DWORD signature) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((signature >> shift) & 0xFF);
    text.push_back(c >= 0x20 && c < 0x7F ? c : '.');
  }
  return text;
}

// The public fields, then the private part as the offset word of `core` ("unidrv", "ps" or "any")
// locates it.
void PrintDevmode(const std::vector<BYTE>& bytes, const std::string& core) {
  const qv::DevmodeView view(bytes);
  for (const PublicField& field : kPublicFields) {
    const std::string text = FieldText(view, field);
    if (!text.empty()) std::cout << field.name << "=" << text;
  }

  for (const qv::spooler::CoreKind kind : {qv::spooler::CoreKind::Unidrv, qv::spooler::CoreKind::PostScript}) {
    const std::string name = qv::Utf16ToUtf8(qv::spooler::CoreKindName(kind));
    if (core != "any" && core != name) continue;
    const std::span<const BYTE> part =
        GetPrivateDevmodeBlock(std::span<const BYTE>(bytes), Qvpf::CoreDriverKindFlagOf(kind));
    if (part.empty()) continue;
    const PrivatePartHeader header = *ReadPrivatePartHeader(part);
    std::cout << "private.core=" << name << "\n"
              << "private.offset=" << (part.data() - view.DriverExtraBytes().data()) << "\n"
              << "private.size=" << header.size << "\n"
              << "private.signature=" << SignatureText(header.signature) << "\n"
              << "private.version=" << Hex(header.version, 8) << "\n";
    if (!header.hasHeaderCopy || header.version < kPrivatePartOldLayoutVersion) {
      // An older part: its content follows the 12-byte header; it has no repeated header and no
      // state bytes, whatever bytes 12.. happen to hold.
      std::cout << "private.layout=older\n"
                << "private.content="
                << qvhost::BinaryText(part.subspan(kPrivatePartOldHeaderSize)) << "\n";
      return;
    }
    std::cout << "private.headerCopy=yes\n"
              << "private.repeatedSize=" << header.repeatedSize << "\n"
              << "private.repeatedVersion=" << Hex(header.repeatedVersion, 8) << "\n"
              << "private.fresh=" << int{part[kPrivatePartFreshFlag]} << "\n"
              << "private.letter=" << int{part[kPrivatePartLetterFlag]} << "\n"
              << "private.features=" << qvhost::BinaryText(part.subspan(kPrivatePartHeaderSize)) << "\n";
    return;
  }
  std::cout << "private=none\n";
}

void Dump(const std::string& file, const std::string& core) {
  // The largest DEVMODE there can be: a 16-bit dmSize and a 16-bit dmDriverExtra.
  constexpr std::size_t kLargestDevmode = 2 * 0xFFFF;
  const auto read = qvhost::ReadHostFile(qv::Utf8ToUtf16(file), kLargestDevmode);
  if (!read) throw qvhost::CommandError{"cannot read " + file, 2};
  const std::vector<BYTE> bytes(read->begin(), read->end());
  if (!qv::DevmodeView(bytes).IsValid()) throw qvhost::CommandError{file + " does not hold a whole DEVMODE", 2};
  PrintDevmode(bytes, core);
}

const char* RequestName(DWORD mode) {
  switch (mode) {
    case OEMDM_SIZE: return "SIZE";
    case OEMDM_DEFAULT: return "DEFAULT";
    case OEMDM_CONVERT: return "CONVERT";
    case OEMDM_MERGE: return "MERGE";
    default: return "?";
  }
}

// The printer's core driver with its DevMode requests answered by its UI plug-in (or, without one, by
// the framework as the settings plug-in answers them); every request and every helper call of the core is printed as it happens.
class HookedCore {
 public:
  explicit HookedCore(const std::string& name) : printer_(name, PRINTER_ACCESS_USE) {
    try {
      core_ = qv::coredriver::CoreDriver::ForPrinter(qvhost::Wide(name));
    } catch (const std::invalid_argument& e) {
      throw qvhost::CommandError{e.what(), 2};
    }
    helper_ = core_->CreateHelper();
    // The driver's UI plug-in answers when the core loads one; else the framework answers as the
    // plug-in does.
    IPrintOemUI2* plugin = nullptr;
    HANDLE module = nullptr;
    if (core_->LoadUiPlugin(printer_.get(), false, false) && core_->UiPlugin()->TakesDevmodeWork()) {
      plugin = core_->UiPlugin()->Object();
      module = core_->UiPlugin()->Module();
      core_->ClearCalls();
    } else {
      handler_ = std::make_unique<CDevmodeHandler>(printer_.get(), CDevmodeHandler::kUserInterface);
    }
    core_->SetDevModeHook(
        [this, plugin](DWORD mode, OEMDMPARAM* param) {
          PrintCoreCalls();
          const HRESULT hr = plugin ? plugin->DevMode(mode, param)
                                    : Qvpf::AnswerDevModeRequestAsUserInterface(*handler_, mode, param, helper_);
          std::cout << "request " << RequestName(mode) << " -> " << Hex(static_cast<DWORD>(hr), 8);
          if (mode == OEMDM_SIZE) std::cout << " size=" << param->cbBufSize;
          std::cout << "\n";
          PrintCoreCalls();
          return hr;
        },
        printer_.get(), module);
  }
  ~HookedCore() {
    core_->SetDevModeHook(nullptr);
    core_->UnloadUiPlugin();
    handler_.reset();
    helper_->Release();
  }
  HookedCore(const HookedCore&) = delete;
  HookedCore& operator=(const HookedCore&) = delete;

  qv::coredriver::CoreDriver& Core() { return *core_; }
  HANDLE Printer() const { return printer_.get(); }
  std::string CoreName() const { return core_->Kind() == qv::spooler::CoreKind::Unidrv ? "unidrv" : "ps"; }
  // The core's helper calls since the last print: the pushes into its own features.
  void PrintCoreCalls() {
    for (const std::string& call : core_->Calls())
      if (call.rfind("SetOptions", 0) == 0) std::cout << "core " << call << "\n";
    core_->ClearCalls();
  }

 private:
  qvhost::Printer printer_;
  std::shared_ptr<qv::coredriver::CoreDriver> core_;
  IPrintCoreHelper* helper_ = nullptr;
  std::unique_ptr<CDevmodeHandler> handler_;
};

// Where the printer's default private part is stored, after the requests.
void PrintStoredDefault(HANDLE printer) {
  DWORD type = 0;
  DWORD needed = 0;
  const DWORD status = GetPrinterDataExW(printer, u"PrinterDriverData", u"Default OEM Devmode", &type, nullptr, 0, &needed);
  std::cout << "stored.printerData=" << (status == ERROR_MORE_DATA || status == ERROR_SUCCESS ? std::to_string(needed) + " bytes" : "none")
            << "\n";
}

void Default(const std::string& name) {
  HookedCore hooked(name);
  // Setting the hook made the core build its default DEVMODE through the requests.
  const std::vector<BYTE> devmode = hooked.Core().CurrentDevmode();
  PrintStoredDefault(hooked.Printer());
  PrintDevmode(devmode, hooked.CoreName());
}

void Merge(const std::string& name, const std::string& file) {
  HookedCore hooked(name);
  std::vector<BYTE> input;
  if (file.empty()) {
    input = qvhost::StoredDevmode(hooked.Printer());
    if (input.empty()) input = hooked.Core().CurrentDevmode();
  } else {
    constexpr std::size_t kLargestDevmode = 2 * 0xFFFF;
    const auto read = qvhost::ReadHostFile(qv::Utf8ToUtf16(file), kLargestDevmode);
    if (!read) throw qvhost::CommandError{"cannot read " + file, 2};
    input.assign(read->begin(), read->end());
  }
  std::cout << "merge\n";
  const auto merged = hooked.Core().MergeDevmode(input);
  if (!merged) throw qvhost::CommandError{(file.empty() ? std::string("the stored DEVMODE") : file) + " does not hold a whole DEVMODE", 2};
  PrintDevmode(*merged, hooked.CoreName());
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* devmode = app.add_subcommand("devmode", "DEVMODE files, and a printer's DEVMODE through the DevMode requests")->require_subcommand(1);
  auto* dump =
      devmode->add_subcommand("dump", "a DEVMODE file's public fields and private part, 'name=value' lines");
  auto file = std::make_shared<std::string>();
  auto core = std::make_shared<std::string>("any");
  dump->add_option("FILE", *file, "the DEVMODE file (public part, then the driver-extra bytes)")->required();
  dump->add_option("--core", *core, "the core driver whose offset word locates the private part")
      ->check(CLI::IsMember({"unidrv", "ps", "any"}));
  qvhost::AddFullFlag(dump);
  dump->callback([file, core] { Dump(*file, *core); });

  auto* byDefault = devmode->add_subcommand(
      "default", "the printer's default DEVMODE, built by its core driver");
  auto defaultPrinter = std::make_shared<std::string>();
  byDefault->add_option("PRINTER", *defaultPrinter, "the printer")->required();
  qvhost::AddFullFlag(byDefault);
  byDefault->callback([defaultPrinter] { Default(*defaultPrinter); });

  auto* merge = devmode->add_subcommand(
      "merge", "merge the printer's stored DEVMODE, or FILE, as its core driver does");
  auto mergePrinter = std::make_shared<std::string>();
  auto mergeFile = std::make_shared<std::string>();
  merge->add_option("PRINTER", *mergePrinter, "the printer")->required();
  merge->add_option("FILE", *mergeFile, "a DEVMODE file (public part, then the driver-extra bytes)");
  qvhost::AddFullFlag(merge);
  merge->callback([mergePrinter, mergeFile] { Merge(*mergePrinter, *mergeFile); });
});

}  // namespace
