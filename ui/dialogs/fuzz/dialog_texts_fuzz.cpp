// libFuzzer target: the texts of the dialogs that come from a translator or a device and are used
// as formats or addresses: the About dialog's version line (string 8303 with two numbers and a
// text), the tree tab's caption with the printer's name, the custom-size menu entry with its width
// and length, the printer's web address from the device, a name cut to the bytes its code page
// allows; the version resource of a file the About dialog reads (a core's file is any file); and
// the "*Bitmap:" reference of a predefined saved setting, whose icon the selector draws.
//
// Each filled text stays within its buffer (127, 255 and 256 units) and never ends in half a
// surrogate pair; a format without "%" is shown as written; an accepted web address is a host name
// or bracketed address with at most a port, never a path, a user, a scheme or a blank; a cut name
// is a start of the name within the limit; a version resource gives texts no longer than itself;
// an icon is named only by whole decimal digits (1 to 65535) after the reference's last "." or "=".
//
// Input: byte 0: which text; byte 1: the byte limit of the cut (and the version numbers' seed);
// the rest UTF-16LE: the format (or address, or name), then after a U+0000 the insert text; or
// the version resource's bytes, or the "*Bitmap:" reference's bytes. Once per process a scratch machine root is
// opened, where each version resource is written as a resource library.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/description/support/locale_text_helpers.h"
#include "platform/kernel/codepage.h"
#include "ui/core/tests/control_test_data.h"
#include "platform/testing/fuzz_machine.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/dsp_advanced.h"
#include "ui/dialogs/favorite_selector.h"
#include "ui/dialogs/paper_output_controls.h"
#include "ui/dialogs/ui_cmd_favorite.h"

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Whether every high surrogate of `text` starts a pair.
bool PairsWhole(const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (IsHighSurrogate(text[i]) && (i + 1 == text.size() || !IsLowSurrogate(text[++i]))) return false;
  return true;
}

// Within `limit` units, no pair split when the format and the insert held only whole ones, and,
// for a format without any "%", the start of the format itself.
void CheckFilled(const std::u16string& format, const std::u16string& insert, const std::u16string& filled,
                 std::size_t limit) {
  if (filled.size() > limit) __builtin_trap();
  if (PairsWhole(format) && PairsWhole(insert) && !PairsWhole(filled)) __builtin_trap();
  if (format.find(u'%') == std::u16string::npos && format.compare(0, filled.size(), filled) != 0) __builtin_trap();
}

void CheckWebAddress(const std::u16string& address) {
  if (!Qvpf::IsWebHostAddress(address)) return;
  for (char16_t c : address)
    if (c == u'/' || c == u'@' || c == u'\\' || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c < 0x20 ||
        c > 0x7E)
      __builtin_trap();
  if (address.find(u"://") != std::u16string::npos) __builtin_trap();
}

}  // namespace

// The version resources read with a product version so far, so that a run can show it reached them.
int g_productVersionsRead = 0;
// The icons named by a reference so far.
int g_iconsNamed = 0;

namespace {

// The version resource `block` as the About dialog reads it from a file.
void CheckVersionResource(const std::uint8_t* block, std::size_t size) {
  static constexpr char16_t kFile[] = u"C:\\fuzz\\version.dll";
  if (!Qvpf::test::WriteResourceLibrary(kFile, 16, 1, std::vector<std::uint8_t>(block, block + size))) return;
  const Qvpf::VersionResource version = Qvpf::ReadVersionResource(kFile);
  if (version.productVersion.size() * 2 > size || version.legalCopyRight.size() * 2 > size) __builtin_trap();
  if (!version.productVersion.empty()) ++g_productVersionsRead;
}

// A model with one predefined saved setting, "Preset", whose picture is `reference`.
class CPresetModel : public Qvpf::test::CControlData {
 public:
  std::string reference;
  HRESULT GetOptionKeyword(const std::string& feature, const std::string& option, const std::string& keyword,
                           std::vector<std::string>& out) override {
    if (feature != "FavoriteDefaultList" || option != "Preset1" || keyword != "*Bitmap:") return E_FAIL;
    out = {"qvres.dll", reference};
    return S_OK;
  }
};

void CheckIconReference(const std::string& reference) {
  CPresetModel model;
  model.reference = reference;
  model.features["FavoriteDefaultList"] = {u"Saved", {}, {{"Preset1", u"Preset"}}};
  Qvpf::CUICmd_Favorite store(&model);
  const UINT id = Qvpf::FavoriteIconId(&model, store, u"Preset", true);
  if (id == 0) return;
  std::size_t start = reference.size();
  while (start > 0 && reference[start - 1] >= '0' && reference[start - 1] <= '9') --start;
  const std::string digits = reference.substr(start);
  if (id > 0xFFFF || digits.empty() || digits.size() > 5 || std::stoul(digits) != id) __builtin_trap();
  if (start > 0 && reference[start - 1] != '.' && reference[start - 1] != '=') __builtin_trap();
  ++g_iconsNamed;
}

}  // namespace

int FuzzDialogTexts(const std::uint8_t* bytes, std::size_t size) {
  if (size < 2 || size > 8192) return 0;
  std::u16string all((size - 2) / 2, u'\0');
  if (!all.empty()) std::memcpy(all.data(), bytes + 2, all.size() * 2);
  const std::size_t split = all.find(u'\0');
  const std::u16string format = all.substr(0, split);
  const std::u16string insert = split == std::u16string::npos ? std::u16string() : all.substr(split + 1);
  switch (bytes[0] % 7) {
    case 0: {
      const std::vector<Qvpf::VersionInsert> inserts = {{false, static_cast<long long>(bytes[1]) << 24, {}},
                                                        {false, -static_cast<long long>(bytes[1]), {}},
                                                        {true, 0, insert}};
      CheckFilled(format, insert, Qvpf::FormatVersionLine(format, inserts), 127);
      break;
    }
    case 1: CheckFilled(format, insert, Qvpf::FormatCaptionWithPrinter(format, insert), 255); break;
    case 2: CheckFilled(format, insert, Qvpf::FormatCustomSizeText(format, insert, insert), 256); break;
    case 3: CheckWebAddress(all); break;
    case 5: CheckVersionResource(bytes + 2, size - 2); break;
    case 6: CheckIconReference(std::string(reinterpret_cast<const char*>(bytes + 2), size - 2)); break;
    default: {
      static constexpr UINT kCodePages[] = {932, 1252, 65001, 936};
      std::u16string name = all;
      Qvpf::TruncateToByteLength(name, kCodePages[bytes[1] & 3], bytes[1]);
      if (all.compare(0, name.size(), name) != 0) __builtin_trap();
      const int used = name.empty() ? 0
                                    : WideCharToMultiByte(kCodePages[bytes[1] & 3], 0, name.data(),
                                                          static_cast<int>(name.size()), nullptr, 0, nullptr, nullptr);
      if (used > bytes[1]) __builtin_trap();
      break;
    }
  }
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_dialog_texts_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzDialogTexts(data, size);
}
#endif
