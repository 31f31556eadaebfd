// libFuzzer target: a form file the user registers, as the form registration scans and sends it:
// header lines of any length (with or without CR, binary, without LF), "@PL>" and "@PJL ENTER
// LANGUAGE=" lines anywhere, UELs in the header, the data or the tail, NUL bytes, the driver's own
// trailer, no data at all.
//
// The scan agrees with a plain reading of the file's layout: the data start after the first line
// that begins with a start marker, provided no line before it is longer than 1024 bytes (a CR
// before the LF not counted); they end at the ESC of the last UEL in the last 1024 bytes, with no
// NUL after it, and not before they start; or at the end of the file when a line after that UEL
// begins with the own-trailer marker. A refused file has kind 0 and no data. Sent to the printer,
// the job takes exactly the data's bytes, and nothing when there are none.
//
// Input: the file's bytes. Once per process the sample printer is installed in a scratch machine
// root (the sample driver folder is found from the fuzzer's own path); each input is written as
// "C:\Forms\fuzz.frm", and the job it starts is aborted.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/kernel/win_path.h"
#include "platform/spooler/printer_install.h"
#include "platform/testing/fuzz_machine.h"
#include "ui/dialogs/form_file.h"
#include "ui/dialogs/fuzz/fuzz_sample_driver.h"

namespace {

constexpr std::string_view kUel = "\x1B%-12345X";

struct Layout {
  bool accepted = false;
  WORD kind = 0;
  DWORD start = 0;
  DWORD end = 0;
};

// The layout read off the bytes as text, line by line and by searching the tail.
Layout ExpectedLayout(std::string_view file) {
  using Form = Qvpf::CQvFormFile;
  Layout layout;
  bool started = false;
  for (std::size_t at = 0, lf; !started && (lf = file.find('\n', at)) != std::string_view::npos; at = lf + 1) {
    std::string_view line = file.substr(at, lf - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() > Form::kMaxLine) return {};
    if (line.starts_with("@PL>") || line.starts_with("@PJL ENTER LANGUAGE=")) {
      layout.kind = line.starts_with("@PL>") ? Form::kPlStart : Form::kLanguageStart;
      layout.start = static_cast<DWORD>(lf + 1);
      started = true;
    }
  }
  if (!started) return {};
  const std::size_t tailStart = file.size() - std::min<std::size_t>(file.size(), Form::kTailSearch);
  const std::string_view tail = file.substr(tailStart);
  const std::size_t uel = tail.rfind(kUel);
  if (uel == std::string_view::npos || tail.find('\0', uel) != std::string_view::npos) return {};
  if (tailStart + uel < layout.start) return {};
  const std::string_view after = tail.substr(uel + kUel.size());
  bool ownTrailer = false;
  for (std::size_t lf = after.find('\n'); lf != std::string_view::npos; lf = after.find('\n', lf + 1))
    ownTrailer = ownTrailer || after.substr(lf + 1).starts_with("@PJL COMMENT QVJOBINFO END");
  if (ownTrailer) layout.kind = Form::kOwnTrailer;
  layout.end = static_cast<DWORD>(ownTrailer ? file.size() : tailStart + uel);
  layout.accepted = true;
  return layout;
}

}  // namespace

// The sample printer the jobs go to; empty until it is installed.
std::u16string g_formPrinter;
// The inputs whose data reached a job, so that a run can show it reached them.
int g_formsSent = 0;

// Installs the sample printer on the current machine; answers the install's error.
DWORD InstallFormPrinter(const std::filesystem::path& driver) {
  if (DWORD error = qv::spooler::InstallPrinter({u"Fuzz Forms", u"", driver, qv::spooler::CoreKind::Unidrv}))
    return error;
  g_formPrinter = u"Fuzz Forms";
  return ERROR_SUCCESS;
}

int FuzzFormFile(const std::uint8_t* bytes, std::size_t size) {
  if (g_formPrinter.empty() || size > 8192) return 0;
  const std::string_view content(reinterpret_cast<const char*>(bytes), size);
  const std::u16string path = u"C:\\Forms\\fuzz.frm";
  const auto host = qv::HostPathFromWindows(path);
  if (!host) __builtin_trap();
  std::filesystem::create_directories(host->parent_path());
  {
    std::ofstream out(*host, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }

  const Layout expected = ExpectedLayout(content);
  Qvpf::CQvFormFile file;
  if (!file.Open(path, CQvFile::kModeRead, u".frm")) __builtin_trap();
  const bool accepted = file.ScanHeader();
  if (accepted != expected.accepted || file.GetKind() != expected.kind || file.GetDataStart() != expected.start ||
      file.GetDataEnd() != expected.end || file.GetDataLength() != expected.end - expected.start)
    __builtin_trap();
  if (accepted && (file.GetFileSize() != size || file.GetDataEnd() > size)) __builtin_trap();

  // The printer gets the data whole or nothing; the job is aborted when the sender goes.
  Qvpf::CFormPrinter printer;
  if (!printer.Open(g_formPrinter)) __builtin_trap();
  DOC_INFO_1W info{};
  info.pDocName = const_cast<LPWSTR>(u"fuzz");
  if (printer.StartDoc(info) == 0) __builtin_trap();
  const DWORD sent = printer.SendFile(file);
  if (sent != expected.end - expected.start) __builtin_trap();
  if (sent > 0) ++g_formsSent;
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  Qvpf::test::OpenScratchMachine("qv_form_file_fuzz");
  DWORD error = ERROR_PATH_NOT_FOUND;
  if (const auto driver = Qvpf::test::FindSampleDriverFolder(*argc > 0 ? (*argv)[0] : nullptr); !driver.empty())
    error = InstallFormPrinter(driver);
  // Without the printer every input would be skipped: a run that tests nothing must not pass.
  if (g_formPrinter.empty()) {
    std::fprintf(stderr, "form_file_fuzz: the sample printer could not be installed (error %u)\n",
                 static_cast<unsigned>(error));
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzFormFile(data, size);
}
#endif
