// libFuzzer target: the values of a stored saved setting as a damaged registry or another program
// leaves them: any text for any saved feature (hexadecimal of odd length or with other characters,
// numbers out of range or with trailing text, a font record of the wrong size, an over-long
// special-pages list), or a value of another type. The edit dialog reads them through its working
// copy and shows them in its value tree.
//
// Every read answers within its buffer: the bytes of a hexadecimal value fit the room given, or the
// read fails. Building the tree never changes a setting the sheet had, and
// every node lies at most one level below the one before it.
//
// Input: values, each: a length byte and that many bytes of the value's name (UTF-8, a feature's
// keyword or any other), a byte for its type (bits 0-1: 1 DWORD, 2 binary, else text; bit 2: the
// length counts 32-byte blocks), a length byte and that many bytes (UTF-16LE units for a text, a NUL kept).
//
// Once per process the sample printer is installed in a scratch machine root (the sample driver folder
// is found from the fuzzer's own path); each input replaces the values of the user entry "Fuzz".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/description/support/text_format.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "platform/base/utf.h"
#include "platform/user/tree_view.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/data/system_ui_info.h"
#include "platform/testing/fuzz_machine.h"
#include "ui/dialogs/favorite_data_cache.h"
#include "ui/dialogs/favorite_tree.h"
#include "ui/dialogs/fuzz/fuzz_sample_driver.h"
#include "ui/dialogs/fuzz/fuzz_sample_sheet.h"
#include "ui/dialogs/ui_cmd_favorite.h"

namespace {

constexpr int kTreeItem = 2212;  // the tree's item in the edit dialog's template
constexpr char16_t kEntry[] = u"Fuzz";

// Every read of the working copy for each saved feature stays within its buffer.
void ReadEveryValue(Qvpf::CFavoriteDataCache& cache, const std::vector<std::string>& features) {
  for (const auto& feature : features) {
    std::u16string wide;
    std::string narrow;
    LONG number = 0;
    bool usedDefault = false;
    cache.GetCurrentValue(feature, wide, usedDefault);
    cache.GetCurrentValueA(feature, narrow, usedDefault);
    cache.GetCurrentValueInt(feature, number, usedDefault);
    BYTE bytes[64] = {};
    DWORD size = sizeof bytes;
    // A read that answers filled one byte for each two digits (the last alone), within the room.
    if (cache.GetCurrentValueBytes(feature, bytes, size, usedDefault) &&
        (size > sizeof bytes || size != (narrow.size() + 1) / 2))
      __builtin_trap();
  }
}

}  // namespace

std::unique_ptr<Qvpf::test::CFuzzSampleSheet> g_valuesSheet;
// The trees built with nodes, so that a run can show it reached them.
int g_valueTreesBuilt = 0;

// Installs the sample printer with the user entry "Fuzz"; false when it cannot be opened.
bool InstallFavoriteValuesPrinter(const std::filesystem::path& driver) {
  g_valuesSheet = std::make_unique<Qvpf::test::CFuzzSampleSheet>(u"Fuzz Values", driver);
  return g_valuesSheet->Ready() && Qvpf::CUICmd_Favorite(&g_valuesSheet->Data()).AddEntry(kEntry);
}

void ReleaseFavoriteValuesPrinter() { g_valuesSheet.reset(); }

int FuzzFavoriteValues(const std::uint8_t* bytes, std::size_t size) {
  if (!g_valuesSheet || size > 8192) return 0;
  Qvpf::CDataMgr& data = g_valuesSheet->Data();
  Qvpf::CUICmd_Favorite store(&data);
  const std::vector<std::string> features = store.GetSavedFeatures();
  if (features.empty()) __builtin_trap();
  // A fresh entry: what an earlier input left (a bookkeeping value of another type too) is gone.
  const std::u16string storeKey = store.GetStoreKeyPath(g_valuesSheet->Printer());
  CCurrentUserRegAccess(storeKey).DeleteSubKey(Qvpf::EncodeHexW(kEntry));
  if (!store.AddEntry(kEntry)) __builtin_trap();
  CCurrentUserRegAccess entry(storeKey + u"\\" + Qvpf::EncodeHexW(kEntry));
  for (std::size_t at = 0; at + 1 <= size;) {
    const std::size_t nameLength = std::min<std::size_t>(bytes[at], size - at - 1);
    std::u16string name;
    const bool named = qv::TryUtf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes + at + 1), nameLength), name);
    at += 1 + nameLength;
    if (at + 2 > size) break;
    const std::uint8_t kind = bytes[at] & 3;
    const std::size_t length = std::min<std::size_t>(bytes[at + 1] * ((bytes[at] & 4) ? 32u : 1u), size - at - 2);
    const std::uint8_t* value = bytes + at + 2;
    at += 2 + length;
    if (!named || name.empty() || name.find(u'\\') != std::u16string::npos) continue;
    if (kind == 1 && length >= 4) {
      entry.SetDwordValue(name, value[0] | (value[1] << 8) | (value[2] << 16) | (static_cast<DWORD>(value[3]) << 24));
    } else if (kind == 2) {
      entry.SetBinaryValue(name, value, static_cast<DWORD>(length));
    } else {
      std::u16string text;
      for (std::size_t i = 0; i + 1 < length; i += 2) text += static_cast<char16_t>(value[i] | (value[i + 1] << 8));
      entry.SetStringValue(name, text);
    }
  }

  Qvpf::CFavoriteDataCache cache(&data);
  cache.Load();
  if (!cache.ContainsName(kEntry)) __builtin_trap();
  cache.SetCurrentIndex(cache.IndexOf(kEntry));
  ReadEveryValue(cache, features);

  std::unique_ptr<std::map<std::string, std::string>> before(data.CaptureCurrentOptions());
  OEMUIPSPARAM params{};
  Qvpf::CSystemUIInfo context{nullptr, &params, nullptr, Qvpf::kDocumentSheet};
  context.SetPermission(true);
  HWND page = CreateWindowExW(0, u"Static", u"Edit", WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 200, page,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTreeItem)), nullptr, nullptr);
  Qvpf::CFavoriteDlgContext dialogContext;
  dialogContext.firstObject = &cache;
  {
    Qvpf::CTreeView_Favorite tree(&context, &data, page, "TV_D048_FavoriteTreeView", &dialogContext);
    tree.Initialize(nullptr);
    int depth = -1;
    for (const auto& record : tree.Records()) {
      if (record.depth < 0 || record.depth > depth + 1) __builtin_trap();
      depth = record.depth;
    }
    if (!tree.Records().empty()) ++g_valueTreesBuilt;
  }
  DestroyWindow(page);
  std::unique_ptr<std::map<std::string, std::string>> after(data.CaptureCurrentOptions());
  // A setting the model could not read before the build has nothing to go back to.
  if (!before || !after) __builtin_trap();
  for (const auto& [feature, option] : *before)
    if (const auto found = after->find(feature); found == after->end() || found->second != option) __builtin_trap();
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  Qvpf::test::OpenScratchMachine("qv_favorite_values_fuzz");
  bool ready = false;
  if (const auto driver = Qvpf::test::FindSampleDriverFolder(*argc > 0 ? (*argv)[0] : nullptr); !driver.empty())
    ready = InstallFavoriteValuesPrinter(driver);
  // Without the printer every input would be skipped: a run that tests nothing must not pass.
  if (!ready) {
    std::fprintf(stderr, "favorite_values_fuzz: the sample printer could not be opened\n");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzFavoriteValues(data, size);
}
#endif
