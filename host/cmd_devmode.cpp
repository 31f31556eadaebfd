// devmode dump FILE [--core unidrv|ps]: prints a DEVMODE saved in a file (a host path), one field a
// line: the public fields that lie inside dmSize, then the plug-ins' private part as the core
// driver's offset word locates it ("private=none" when there is none). A part of the older layout
// (no repeated header, or a version before it) is shown as its content after the 12-byte header.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/description/support/text_format.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "host/command_registry.h"
#include "host/host_dxd_files.h"
#include "host/host_printer.h"
#include "platform/base/byte_order.h"
#include "platform/base/devmode.h"
#include "platform/base/utf.h"
#include "platform/spooler/core_kind.h"

using Qvpf::BytesToHexA;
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

void Dump(const std::string& file, const std::string& core) {
  // The largest DEVMODE there can be: a 16-bit dmSize and a 16-bit dmDriverExtra.
  constexpr std::size_t kLargestDevmode = 2 * 0xFFFF;
  const auto read = qvhost::ReadHostFile(qv::Utf8ToUtf16(file), kLargestDevmode);
  if (!read) throw qvhost::CommandError{"cannot read " + file, 2};
  const std::vector<BYTE> bytes(read->begin(), read->end());
  const qv::DevmodeView view(bytes);
  if (!view.IsValid()) throw qvhost::CommandError{file + " does not hold a whole DEVMODE", 2};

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
                << BytesToHexA(part.data() + kPrivatePartOldHeaderSize, part.size() - kPrivatePartOldHeaderSize)
                << "\n";
      return;
    }
    std::cout << "private.headerCopy=yes\n"
              << "private.repeatedSize=" << header.repeatedSize << "\n"
              << "private.repeatedVersion=" << Hex(header.repeatedVersion, 8) << "\n"
              << "private.fresh=" << int{part[kPrivatePartFreshFlag]} << "\n"
              << "private.letter=" << int{part[kPrivatePartLetterFlag]} << "\n"
              << "private.features="
              << BytesToHexA(part.data() + kPrivatePartHeaderSize, part.size() - kPrivatePartHeaderSize) << "\n";
    return;
  }
  std::cout << "private=none\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* devmode = app.add_subcommand("devmode", "DEVMODEs saved in files")->require_subcommand(1);
  auto* dump =
      devmode->add_subcommand("dump", "print a DEVMODE file's public fields and private part, one 'name=value' a line");
  auto file = std::make_shared<std::string>();
  auto core = std::make_shared<std::string>("any");
  dump->add_option("FILE", *file, "the DEVMODE file (public part, then the driver-extra bytes)")->required();
  dump->add_option("--core", *core, "the core driver whose offset word locates the private part")
      ->check(CLI::IsMember({"unidrv", "ps", "any"}));
  dump->callback([file, core] { Dump(*file, *core); });
});

}  // namespace
