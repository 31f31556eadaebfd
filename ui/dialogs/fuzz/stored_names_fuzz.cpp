// libFuzzer target: the user's stored watermarks and saved settings as a damaged registry or
// another program leaves them: sub-keys of any name (hex-encoded names with upper- or lower-case
// digits, odd lengths, text that is no hex at all, names past the longest allowed), with an
// "Order" of any number, another type or size, or none; read back as the watermark list and the
// saved-setting store read them.
//
// Every name either store lists is one a sub-key holds (its encoding, without regard to case),
// storable, listed once; the watermark list has a place for each stored watermark (an empty one
// where no entry holds that position) and never more than there are sub-keys; what it leaves out
// GetUnlisted names, and nothing it lists.
//
// Input: entries, each: a flags byte (bit 0 the saved-setting store, else the watermarks; bit 1
// an "Order"; bits 2-3 its kind: DWORD, text, 2 bytes, 8 bytes), 4 bytes of order, a length byte
// and that many UTF-16LE units of the sub-key's name ("\" is written "_": it would nest a key).
//
// Once per process the sample printer is installed in a scratch machine root; the sample driver
// folder is found from the fuzzer's own path (the build tree's samples/driver).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/fuzz_machine.h"
#include "ui/core/tests/scripted_sheet_data.h"
#include "ui/dialogs/fuzz/fuzz_sample_driver.h"
#include "ui/dialogs/ui_cmd_favorite.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace {

HANDLE g_namesPrinter = nullptr;

void EmptyStore(const std::u16string& path) {
  CCurrentUserRegAccess store(path);
  std::vector<std::u16string> subKeys;
  if (store.EnumSubKeys(subKeys))
    for (const auto& subKey : subKeys) store.DeleteSubKey(subKey);
}

bool SameNoCase(const std::u16string& a, const std::u16string& b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// Every name listed once, each the decoding of one of the sub-keys written; an empty one is a
// position no entry holds.
void CheckListed(const std::vector<std::u16string>& names, const std::vector<std::u16string>& written,
                 std::size_t longest) {
  std::set<std::u16string> seen;
  for (const auto& name : names) {
    if (name.empty()) continue;
    if (name.size() > longest || !seen.insert(name).second) __builtin_trap();
    const std::u16string encoded = Qvpf::EncodeHexW(name);
    if (std::none_of(written.begin(), written.end(),
                     [&](const std::u16string& key) { return SameNoCase(key, encoded); }))
      __builtin_trap();
  }
}

}  // namespace

// The names each store listed so far, so that a run can show it reached them.
std::size_t g_watermarksListed = 0;
std::size_t g_favoritesListed = 0;

// Installs the sample printer on the current machine.
// Answers the install's error.
DWORD InstallStoredNamesPrinter(const std::filesystem::path& driver) {
  if (DWORD error = qv::spooler::InstallPrinter({u"Fuzz Names", u"", driver, qv::spooler::CoreKind::Unidrv}))
    return error;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(const_cast<LPWSTR>(u"Fuzz Names"), &g_namesPrinter, &all)) g_namesPrinter = nullptr;
  return ERROR_SUCCESS;
}

void ReleaseStoredNamesPrinter() {
  if (g_namesPrinter) ClosePrinter(g_namesPrinter);
  g_namesPrinter = nullptr;
}

int FuzzStoredNames(const std::uint8_t* bytes, std::size_t size) {
  if (!g_namesPrinter || size > 4096) return 0;
  Qvpf::test::CScriptedSheetData data;
  data.printer = g_namesPrinter;
  const std::u16string watermarkKey = Qvpf::GetUserRegistryBasePath(g_namesPrinter) + u"\\WaterMark";
  const std::u16string favoriteKey = Qvpf::CUICmd_Favorite(&data).GetStoreKeyPath(g_namesPrinter);
  if (favoriteKey.empty()) return 0;
  EmptyStore(watermarkKey);
  EmptyStore(favoriteKey);

  std::vector<std::u16string> watermarkKeys, favoriteKeys;
  for (std::size_t at = 0; at + 6 <= size;) {
    const std::uint8_t flags = bytes[at];
    const std::uint32_t order = bytes[at + 1] | (bytes[at + 2] << 8) | (bytes[at + 3] << 16) |
                                (static_cast<std::uint32_t>(bytes[at + 4]) << 24);
    const std::size_t units = std::min<std::size_t>(bytes[at + 5], (size - at - 6) / 2);
    at += 6;
    std::u16string name(units, u'\0');
    for (std::size_t i = 0; i < units; ++i, at += 2) {
      name[i] = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
      if (name[i] == u'\\' || name[i] == u'\0') name[i] = u'_';
    }
    if (name.empty()) continue;
    const bool favorite = flags & 1;
    CCurrentUserRegAccess entry((favorite ? favoriteKey : watermarkKey) + u"\\" + name);
    const BYTE raw[8] = {static_cast<BYTE>(order), static_cast<BYTE>(order >> 8), 0, 0, 0, 0, 0, 0};
    if (!(flags & 2)) {
      entry.SetStringValue(u"Marker", u"1");
    } else {
      switch ((flags >> 2) & 3) {
        case 0: entry.SetDwordValue(u"Order", order); break;
        case 1: entry.SetStringValue(u"Order", u"1"); break;
        case 2: entry.SetBinaryValue(u"Order", raw, 2); break;
        default: entry.SetBinaryValue(u"Order", raw, 8); break;
      }
    }
    (favorite ? favoriteKeys : watermarkKeys).push_back(name);
  }

  Qvpf::CWaterMarkUserDef watermarks(&data, u"WaterMark");
  std::vector<std::u16string> names;
  if (SUCCEEDED(watermarks.Enumerate(names))) {
    CheckListed(names, watermarkKeys, Qvpf::kMaxUserWatermarkName);
    g_watermarksListed +=
        static_cast<std::size_t>(std::count_if(names.begin(), names.end(), [](const auto& n) { return !n.empty(); }));
    const int count = watermarks.GetCount();
    if (count < 0 || names.size() > static_cast<std::size_t>(count) ||
        static_cast<std::size_t>(count) > watermarkKeys.size())
      __builtin_trap();
    for (const auto& unlisted : watermarks.GetUnlisted())
      if (std::find(names.begin(), names.end(), unlisted) != names.end()) __builtin_trap();
  }
  Qvpf::CUICmd_Favorite favorites(&data);
  names.clear();
  if (favorites.EnumEntries(names)) {
    for (const auto& name : names)
      if (!Qvpf::IsStorableFavoriteName(name) || !favorites.Exists(name)) __builtin_trap();
    std::vector<std::u16string> stored;
    for (const auto& name : names)
      if (!favorites.IsPredefined(name)) stored.push_back(name);
    CheckListed(stored, favoriteKeys, SIZE_MAX);
    g_favoritesListed += stored.size();
    if (std::find(names.begin(), names.end(), std::u16string()) != names.end()) __builtin_trap();
  }
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  Qvpf::test::OpenScratchMachine("qv_stored_names_fuzz");
  DWORD error = ERROR_PATH_NOT_FOUND;
  if (const auto driver = Qvpf::test::FindSampleDriverFolder(*argc > 0 ? (*argv)[0] : nullptr); !driver.empty())
    error = InstallStoredNamesPrinter(driver);
  // Without the printer every input would be skipped: a run that tests nothing must not pass.
  if (!g_namesPrinter) {
    std::fprintf(stderr, "stored_names_fuzz: the sample printer could not be installed (error %u)\n",
                 static_cast<unsigned>(error));
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzStoredNames(data, size);
}
#endif
