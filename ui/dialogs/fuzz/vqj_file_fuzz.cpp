// libFuzzer target: a saved-settings exchange file (".vqj") from another machine or another program,
// imported by the edit dialog's import button: ANSI, UTF-8 or UTF-16 text with or without its mark,
// sections repeated or in other case, lines without "=", very long lines and values, NUL bytes,
// names of any length and character, values the model refuses.
//
// The import never changes the sheet's settings nor the store (an imported entry reaches the store
// only when the dialog is confirmed). A file that is read joins the list once, under a name the store
// can hold and without control characters, with values only of saved features; a duplicate is a name
// the list already has. A refused file adds nothing. A section's lines split into pairs at their
// first "=", and a pair is found exactly when one was split.
//
// Input: byte 0: bit 0 puts a header with this model's "Model Name" in front, so that mutated files
// still reach the reading; the rest is the file's bytes.
//
// Once per process the sample printer is installed in a scratch machine root (the sample driver folder
// is found from the fuzzer's own path), with one user entry, "Mine", in its store.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/fuzz_machine.h"
#include "ui/dialogs/favorite_file.h"
#include "ui/dialogs/favorite_file_flow.h"
#include "ui/dialogs/fuzz/fuzz_sample_driver.h"
#include "ui/dialogs/fuzz/fuzz_sample_sheet.h"
#include "ui/dialogs/ui_cmd_favorite.h"

namespace {

constexpr char16_t kVqjPath[] = u"C:\\Shared\\fuzz.vqj";

std::u16string DriverNameOf(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> level2(needed);
  if (needed == 0 || !GetPrinterW(printer, 2, level2.data(), needed, &needed)) return {};
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(level2.data());
  return info->pDriverName ? info->pDriverName : u"";
}

// The pairs of a section's text as the reader splits them: each split key has no "=".
void CheckSectionLines(const std::uint8_t* bytes, std::size_t size) {
  std::u16string section;
  for (std::size_t i = 0; i + 1 < size; i += 2) section += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  Qvpf::ProfilePairs pairs;
  const bool found = Qvpf::CFavoriteINIFileInfo::ParseSectionLines(section, pairs);
  if (found != !pairs.empty()) __builtin_trap();
  for (const auto& [key, value] : pairs)
    if (key.find('=') != std::string::npos) __builtin_trap();
}

}  // namespace

std::unique_ptr<Qvpf::test::CFuzzSampleSheet> g_vqjSheet;
std::string g_vqjModelLine;
// The files that joined the list, so that a run can show it reached the reading.
int g_vqjImported = 0;

// Installs the sample printer with the user entry "Mine"; false when it cannot be opened.
bool InstallVqjPrinter(const std::filesystem::path& driver) {
  g_vqjSheet = std::make_unique<Qvpf::test::CFuzzSampleSheet>(u"Fuzz Exchange", driver);
  if (!g_vqjSheet->Ready()) return false;
  Qvpf::CUICmd_Favorite store(&g_vqjSheet->Data());
  if (!store.AddEntry(u"Mine") || !store.SetEntryValue(u"Mine", "Duplex", u"DuplexLongEdge")) return false;
  g_vqjModelLine = "[Header]\r\nModel Name=" + qv::Utf16ToUtf8(DriverNameOf(g_vqjSheet->Printer())) + "\r\n";
  const auto host = qv::HostPathFromWindows(kVqjPath);
  if (!host) return false;
  std::filesystem::create_directories(host->parent_path());
  return true;
}

void ReleaseVqjPrinter() { g_vqjSheet.reset(); }

int FuzzVqjFile(const std::uint8_t* bytes, std::size_t size) {
  if (!g_vqjSheet || size == 0 || size > 65536) return 0;
  CheckSectionLines(bytes + 1, size - 1);
  {
    std::ofstream out(*qv::HostPathFromWindows(kVqjPath), std::ios::binary | std::ios::trunc);
    if (bytes[0] & 1) out << g_vqjModelLine;
    out.write(reinterpret_cast<const char*>(bytes + 1), static_cast<std::streamsize>(size - 1));
  }
  Qvpf::CDataMgr& data = g_vqjSheet->Data();
  Qvpf::CUICmd_Favorite store(&data);
  std::vector<std::u16string> storedBefore, storedAfter;
  store.EnumEntries(storedBefore);
  std::unique_ptr<std::map<std::string, std::string>> sheetBefore(data.CaptureCurrentOptions());

  Qvpf::CStoreSavedSettingList list(store, u"Mine");
  const std::vector<std::u16string> listed = list.EntryNames();
  Qvpf::CFavoriteFileFlow flow(&data, nullptr, store, list);
  const Qvpf::FavoriteReadResult result = flow.ReadFile(kVqjPath);

  std::unique_ptr<std::map<std::string, std::string>> sheetAfter(data.CaptureCurrentOptions());
  if (!sheetBefore || !sheetAfter) __builtin_trap();
  for (const auto& [feature, option] : *sheetBefore)
    if (const auto found = sheetAfter->find(feature); found == sheetAfter->end() || found->second != option)
      __builtin_trap();
  store.EnumEntries(storedAfter);
  if (storedBefore != storedAfter) __builtin_trap();

  using Result = Qvpf::FavoriteReadResult;
  if (result != Result::kAdded && result != Result::kDuplicate) {
    if (!list.Appended().empty() || !flow.LastEntry().name.empty()) __builtin_trap();
    return 0;
  }
  if (list.Appended().size() != 1) __builtin_trap();
  const Qvpf::SavedSettingEntry& entry = list.Appended().front();
  if (!Qvpf::IsStorableFavoriteName(entry.name) ||
      std::any_of(entry.name.begin(), entry.name.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }))
    __builtin_trap();
  const bool duplicate = std::find(listed.begin(), listed.end(), entry.name) != listed.end();
  if (duplicate != (result == Result::kDuplicate)) __builtin_trap();
  const std::vector<std::string> saved = store.GetSavedFeatures();
  for (const auto& [feature, value] : entry.values)
    if (std::find(saved.begin(), saved.end(), feature) == saved.end()) __builtin_trap();
  ++g_vqjImported;
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  Qvpf::test::OpenScratchMachine("qv_vqj_file_fuzz");
  bool ready = false;
  if (const auto driver = Qvpf::test::FindSampleDriverFolder(*argc > 0 ? (*argv)[0] : nullptr); !driver.empty())
    ready = InstallVqjPrinter(driver);
  // Without the printer every input would be skipped: a run that tests nothing must not pass.
  if (!ready) {
    std::fprintf(stderr, "vqj_file_fuzz: the sample printer could not be opened\n");
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzVqjFile(data, size);
}
#endif
