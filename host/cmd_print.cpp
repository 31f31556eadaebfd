// print PRINTER [--pages N | --script FILE] [--document NAME] [--calls] [--announce] [--package FILE]
//       [--jobfile FILE] [--escape-before CODE[:HEXINPUT][,OUTSIZE]]... [--escape CODE[:HEXINPUT][,OUTSIZE]]...
//       [--ps-job FILE] [--fax NUMBER[:NAME],...]
// Prints a document of N empty pages (default 1) as an application would: CreateDCW for the
// printer, StartDocW, StartPage/EndPage per page, EndDoc, DeleteDC. With --script the pages are the
// drawing script's (host/draw_script.h) drawn on the printer DC: its `paper` makes the DC with that
// paper (a `size` that is a paper's names that paper; any other size, or none, gives A4, and a size
// that is no paper is said so), its coordinates count from the paper's corner, its `page` ends a page and starts the
// next; each drawing call reaches the driver as a DDI call (listed by --calls with its arguments). A script that fails
// names its line and aborts the job. On a Unidrv printer whose driver names a rendering plug-in, the plug-in is loaded
// and driven as the core driver does. Prints "job: ID" and "spool size: BYTES" (or "spool size: unknown (no record of
// job ID)" when the spooler keeps no record of the job); with --calls also "calls:" and, one a line (indented by two
// blanks), every plug-in slot, host step, spooler step (StartDocPrinterW, StartPagePrinter,
// EndPagePrinter, EndDocPrinter) and DDI call in the order they were made. A job-data file the job
// wrote (named by 'SRKn', see below) shows as "job data: NAME, N bytes". A job that produced no
// data, neither spooled nor in a job-data file, is an error (status 1) that says why, as is a
// printer whose driver cannot be set up (the reason its settings cannot be loaded, such as a
// description that does not parse).
//
// What the document events would send, by ExtEscape on the DC: --announce sends 'SRKl' before
// StartDoc ("announce: RESULT"); --jobfile writes FILE as the job's job-information file in the
// user's temporary folder before StartDoc and tells afterwards whether the driver took it
// ("jobfile: read and deleted" or "jobfile: left in place"). Each --escape-before is sent after
// CreateDC and before StartDoc. After StartDoc, in the order the command
// line gives them, --package sends FILE as 'SRKj' ("package: RESULT") and each --escape sends CODE
// with the input bytes and an output buffer of OUTSIZE bytes ("escape CODE: RESULT", then
// "  output: HEX BYTES" or "  output: (none)"); the input of either may be @FILE, the file's bytes.
//
// --fax hands the renderer, after StartDoc, a job-information record holding the fax lines the fax
// library writes for those destinations ("fax: RESULT"); on a direct-fax printer the job then goes
// to each destination (a second job per further destination, see `qvhost jobs list`), each with
// its cover page. A number that is empty, or a text the ANSI code page cannot hold, is refused
// before anything is printed.
//
// The document events: every GDI call above reaches the settings plug-in's DocumentEvent, whose
// escapes reach the renderer. --set FEATURE=OPTION (repeatable) makes the application's DEVMODE the
// printer's with those options, each taken through the description's rules as `model set` takes it
// (the rules' own lines, then the job's). --events lists, after the other lines, "events:" and per document
// event "  event NAME -> RESULT", under it "    escape 'CODE' in N out M -> RESULT" per ExtEscape
// made inside it (a relay job's DC and its escapes indented once more). --package-out FILE writes
// the render data package the renderer received by escape 'jKRS' ("package out: FILE, N bytes"),
// or "package out: none" when none was sent.
//
// --ps-job FILE (a PScript5 printer) writes the job as a PostScript core would make it of the
// watermark packets it received by 'oKRS' (platform/coredriver/ps_watermark_receiver.h), on the
// paper of the job's DEVMODE: "ps job: FILE, N bytes"; that file is then the job's data.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/qv_file.h"
#include "framework/jobheader/job_info.h"
#include "host/command_registry.h"
#include "host/draw_script.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "host/host_ps_job.h"
#include "host/host_render.h"
#include "host/stopping_box.h"
#include "platform/base/byte_order.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/core_sheets.h"
#include "platform/coredriver/document_event_road.h"
#include "platform/coredriver/ps_watermark_receiver.h"
#include "platform/coredriver/render_device.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/printer_dc.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/find_file.h"
#include "platform/kernel/sysinfo.h"
#include "platform/spooler/jobs.h"
#include "platform/user/message_box.h"
#include "platform/user/recorder.h"
#include "ui/docevents/jobdata/job_info_file_name.h"

namespace {

using qvhost::FailWithError;
using qvhost::Wide;

struct PrintArgs {
  std::string printer;
  int pages = 1;
  std::string document = "qvhost print";
  bool calls = false;
  bool announce = false;
  std::string package;
  std::string jobfile;
  std::vector<std::string> escapes;
  std::vector<std::string> escapesBefore;
  std::string script;
  std::vector<std::string> settings;
  std::string psJob;
  bool events = false;
  std::string packageOut;
  std::string fax;
};

SHORT PaperCode(const std::string& name) {
  if (name == "A3") return DMPAPER_A3;
  if (name == "A5") return DMPAPER_A5;
  if (name == "Letter") return DMPAPER_LETTER;
  if (name == "Legal") return DMPAPER_LEGAL;
  return DMPAPER_A4;
}

// What the renderer said when it refused the job's page layout; empty when it said nothing so.
std::string LayoutRefusalSaid() { return qvhost::RendererSaid(u"qvrender: page layout refused: "); }

// Draws the script's pages between StartPage and EndPage; the script's error, or empty.
std::string DrawPages(HDC dc, const qvhost::DrawScript& script, const std::string& path, int& pages) {
  pages = 0;
  if (StartPage(dc) <= 0) return "StartPage failed (error " + std::to_string(GetLastError()) + ")";
  pages = 1;
  qvhost::DrawScript::Target target;
  target.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
  target.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  target.offset = POINT{GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY)};
  target.newPage = [dc, &pages] { return EndPage(dc) > 0 && StartPage(dc) > 0 && ++pages > 0; };
  target.folder = std::filesystem::absolute(path).parent_path();
  try {
    script.Run(dc, target);
  } catch (const qvhost::DrawScriptError& e) {
    // A layout the driver cannot impose fails the first page: the reason is the driver's, not the
    // script's statement.
    const std::string refusal = LayoutRefusalSaid();
    if (!refusal.empty()) return path + ": " + e.what() + ": the driver refused the job's page layout: " + refusal;
    return path + ": " + e.what();
  }
  if (EndPage(dc) <= 0) return "EndPage failed (error " + std::to_string(GetLastError()) + ")";
  return "";
}

// The text of the box whose answer stopped the job, among those the driver showed after the first
// `from` calls recorded; empty when none did (what the user was told when the driver refused a job).
std::string MessageShownSince(std::size_t from) {
  const std::vector<qv::user::RecordedCall> calls = qv::user::Recorder::Calls();
  const qv::user::RecordedCall* box = qvhost::BoxThatStoppedTheJob(calls, from);
  return box ? qvhost::Field(box->texts[0]) : std::string();
}

// The saved settings the driver said the job went without (their features left the description
// after the printer was installed): the renderer says so on Unidrv, the document events on the
// PostScript core. Once each, as notes beside the job's report.
void TellUnusedSavedSettings() {
  std::set<std::u16string> told;
  for (const auto& call : qv::user::Recorder::Calls()) {
    if (call.function != "OutputDebugStringW" || call.texts.empty()) continue;
    const std::u16string& text = call.texts[0];
    const std::size_t colon = text.find(u": the saved setting of ");
    const std::u16string_view who = std::u16string_view(text).substr(0, colon);
    if (colon == std::u16string::npos || (who != u"qvrender" && who != u"qvui")) continue;
    const std::u16string said = text.substr(colon + 2, text.find_last_not_of(u'\n') + 1 - (colon + 2));
    if (told.insert(said).second) std::cerr << "note: " << qvhost::Field(said) << "\n";
  }
}

// A job the driver stopped after asking the user (a file it could not write, Cancel chosen) says so
// with the box's own words; `what` names the call that failed.
void FailAfterMessage(const std::string& what, std::size_t callsBefore) {
  const std::string said = MessageShownSince(callsBefore);
  if (!said.empty()) throw qvhost::CommandError{what + ": the job stopped after the driver's message \"" + said + "\""};
}

// A job the user cancelled at the driver's warning (the only question a page's set-up asks), with
// the warning as the user read it.
[[noreturn]] void FailCancelledAtWarning(const std::string& what, std::size_t callsBefore) {
  const std::string shown = MessageShownSince(callsBefore);
  throw qvhost::CommandError{what + ": the job was cancelled at the driver's warning that a colour profile cannot " +
                             (shown.empty() ? "be used (`qvhost calls list` shows the warning)"
                                            : "be used: \"" + shown + "\"")};
}

// A printer setting (its data, a doc-property file, a value never stored) does not travel in the
// application's DEVMODE: taking it here would print the job without it and say nothing.
void RefuseSettingsNoDevmodeCarries(Qvpf::CDeviceModelMgr& manager, const std::vector<std::string>& pairs) {
  for (const auto& pair : pairs) {
    const std::string feature = pair.substr(0, pair.find('='));
    if (qvhost::PlugInStoreOf(manager, feature) > Qvpf::CPrinterDriverSettings::kDevmodeStore)
      throw qvhost::CommandError{"--set \"" + qvhost::Field(pair) + "\": \"" + qvhost::Field(feature) +
                                     "\" is a printer setting, which a document's DEVMODE does not carry "
                                     "(`qvhost model set` changes it for every job)",
                                 2};
  }
}

// A page that failed; a job whose page layout the driver refused points at the command that says why.
[[noreturn]] void FailPage(int page, DWORD error, const std::string& printer, std::size_t callsBefore) {
  const std::string what = "page " + std::to_string(page);
  if (error == ERROR_INVALID_PRINTER_COMMAND) {
    const std::string reason = qvhost::RendererSaid(u"qvrender: fax destinations refused: ");
    throw qvhost::CommandError{what + ": fax destinations refused" + (reason.empty() ? "" : ": " + reason)};
  }
  if (error == ERROR_CANCELLED) FailCancelledAtWarning(what, callsBefore);
  if (error == ERROR_INVALID_DATA) {
    const std::string refusal = LayoutRefusalSaid();
    if (!refusal.empty()) throw qvhost::CommandError{what + ": the driver refused the job's page layout: " + refusal};
    throw qvhost::CommandError{what + ": the driver refused the job's page layout, a setting it cannot impose "
                               "(`qvhost render imposition \"" + qvhost::Field(printer) + "\"` says which)"};
  }
  FailAfterMessage(what, callsBefore);
  FailWithError(what, error);
}

constexpr int kEscapeAnnounce = 0x53524B6C;  // 'SRKl'
constexpr int kEscapePackage = 0x53524B6A;   // 'SRKj'
constexpr int kEscapeJobInformation = 0x51565056;  // 'QVPV'
constexpr DWORD kJobInfoMarker = 0x51565053;       // 'QVPS', before the record
constexpr int kEscapeJobDataName = 0x53524B6E;  // 'SRKn'
constexpr long kMaxEscapeOutput = 1 << 20;

struct EscapeRequest {
  std::string text;
  int code = 0;
  std::vector<char> input;
  int outSize = 0;
};

std::vector<char> ReadWholeFile(const std::string& path, const char* option);

// CODE[:HEXINPUT | :@FILE][,OUTSIZE]: CODE in decimal or 0x-hexadecimal, HEXINPUT pairs of hex
// digits or FILE's bytes, OUTSIZE bytes of output (0 to 1 MiB, default 0).
EscapeRequest ParseEscape(const std::string& text, const char* option = "--escape") {
  auto BadEscape = [option](const std::string& text, const std::string& why) {
    throw qvhost::CommandError{std::string(option) + " \"" + qvhost::Field(text) + "\": " + why};
  };
  EscapeRequest request;
  request.text = text;
  std::string rest = text;
  std::string outPart;
  if (auto comma = rest.find(','); comma != std::string::npos) {
    outPart = rest.substr(comma + 1);
    rest.resize(comma);
  }
  std::string inPart;
  bool hasInput = false;
  if (auto colon = rest.find(':'); colon != std::string::npos) {
    inPart = rest.substr(colon + 1);
    rest.resize(colon);
    hasInput = true;
  }
  auto number = [&](const std::string& digits, const char* what, long long limit) {
    std::size_t used = 0;
    long long value = -1;
    try {
      value = std::stoll(digits, &used, 0);
    } catch (const std::exception&) {
      used = 0;
    }
    if (digits.empty() || used != digits.size() || value < 0 || value > limit)
      BadEscape(text, std::string("the ") + what + " is not a number from 0 to " + std::to_string(limit));
    return value;
  };
  request.code = static_cast<int>(static_cast<std::uint32_t>(number(rest, "code", 0xFFFFFFFFLL)));
  if (hasInput && !inPart.empty() && inPart[0] == '@') {
    request.input = ReadWholeFile(inPart.substr(1), option);
  } else if (hasInput) {
    if (inPart.size() % 2) BadEscape(text, "the input needs pairs of hex digits");
    for (std::size_t i = 0; i < inPart.size(); i += 2) {
      const std::string pair = inPart.substr(i, 2);
      if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        BadEscape(text, "the input needs pairs of hex digits");
      request.input.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
    }
  }
  if (!outPart.empty()) request.outSize = static_cast<int>(number(outPart, "output size", kMaxEscapeOutput));
  return request;
}

std::vector<char> ReadWholeFile(const std::string& path, const char* option) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw qvhost::CommandError{std::string(option) + " \"" + qvhost::Field(path) + "\": cannot read the file"};
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string HexBytes(const std::vector<char>& bytes) {
  std::string text;
  char digits[4];
  for (char b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(b));
    if (!text.empty()) text += ' ';
    text += digits;
  }
  return text.empty() ? "(none)" : text;
}

// Sends one escape and prints "escape CODE: RESULT" and its output; the result.
int SendEscape(HDC dc, const EscapeRequest& e) {
  std::vector<char> out(static_cast<std::size_t>(e.outSize));
  const int result = ExtEscape(dc, e.code, static_cast<int>(e.input.size()), e.input.empty() ? nullptr : e.input.data(),
                               e.outSize, out.empty() ? nullptr : out.data());
  std::cout << "escape " << e.text.substr(0, e.text.find_first_of(":,")) << ": " << result << "\n";
  std::cout << "  output: " << HexBytes(out) << "\n";
  return result;
}

// --fax NUMBER[:NAME],...: the job information holding the fax lines the fax library writes (one
// "@DESE" line per number, an "@DENA" line for a name, in the ANSI code page), as the escape input
// that hands a job-information record to the renderer.
constexpr std::size_t kFaxTextUnits = 130;  // a number's or a name's field, its terminator included
constexpr std::size_t kFaxDestinations = 100;
std::vector<char> FaxJobInformation(const std::string& list) {
  auto bad = [&list](const std::string& why) {
    throw qvhost::CommandError{"--fax \"" + qvhost::Field(list) + "\": " + why};
  };
  auto ansi = [&bad](const std::string& text) {
    const std::optional<std::string> narrow = qv::WideToMultiByte(CP_ACP, Wide(text));
    if (!narrow || narrow->find_first_of("\"\r\n") != std::string::npos)
      bad("\"" + qvhost::Field(text) + "\" cannot be written in a fax line");
    return *narrow;
  };
  // The renderer's limits, told here by the option rather than as a refused page.
  auto fits = [&bad](const std::string& text, const char* what) {
    if (Wide(text).size() >= kFaxTextUnits)
      bad(std::string("a ") + what + " longer than " + std::to_string(kFaxTextUnits - 1) + " characters");
  };
  std::string lines;
  std::size_t destinations = 0;
  for (std::size_t from = 0; from <= list.size();) {
    const std::size_t comma = std::min(list.find(',', from), list.size());
    const std::string item = list.substr(from, comma - from);
    from = comma + 1;
    const std::size_t colon = item.find(':');
    const std::string number = item.substr(0, colon);
    if (number.empty()) bad("a destination without a number");
    if (++destinations > kFaxDestinations) bad("more than " + std::to_string(kFaxDestinations) + " destinations");
    fits(number, "number");
    if (colon != std::string::npos) fits(item.substr(colon + 1), "name");
    lines += "@PJL SET JOBATTR=\"@DESE=" + ansi(number) + "\"\n";
    if (colon != std::string::npos) lines += "@PJL SET JOBATTR=\"@DENA=" + ansi(item.substr(colon + 1)) + "\"\n";
  }
  Qvpf::CJobInfo info;
  if (!info.SetString(Qvpf::kJobInfoFaxLines, lines)) bad("the destinations do not fit the job information");
  std::vector<char> input(4 + info.GetPackageSize());
  qv::StoreLE<DWORD>(reinterpret_cast<BYTE*>(input.data()), kJobInfoMarker);
  if (info.Serialise(reinterpret_cast<BYTE*>(input.data()) + 4, input.size() - 4) == 0)
    bad("the job information cannot be made");
  return input;
}

// The job-information file of the job StartDoc is about to make: the spooler names the job by its
// submission time, user and machine, so the clock stands still from here until StartDoc has run.
class JobFileWriter {
 public:
  explicit JobFileWriter(const std::vector<char>& content) {
    previous_ = qv::ReadKnob("clock");
    previousStep_ = qv::ReadKnob("clock.step");
    SYSTEMTIME now{};
    GetSystemTime(&now);
    qv::SetFixedClock(now, 0);
    pinned_ = true;
    try {
      Write(now, content);
    } catch (...) {
      Unpin();
      throw;
    }
  }
  ~JobFileWriter() { Unpin(); }
  JobFileWriter(const JobFileWriter&) = delete;
  JobFileWriter& operator=(const JobFileWriter&) = delete;

  // Gives the clock back as it was.
  void Unpin() {
    if (!pinned_) return;
    pinned_ = false;
    std::optional<SYSTEMTIME> fixed = previous_ ? qv::ParseClockText(*previous_) : std::nullopt;
    DWORD step = 0;
    if (previousStep_) {
      try {
        step = static_cast<DWORD>(std::stoul(*previousStep_));
      } catch (const std::exception&) {
        step = 0;
      }
    }
    if (fixed) qv::SetFixedClock(*fixed, step);
    else qv::UseRealClock();
  }
  bool Taken() const { return !Qvpf::PathExists(path_); }

 private:
  void Write(const SYSTEMTIME& now, const std::vector<char>& content) {
    JOB_INFO_1W job{};
    std::u16string user = qv::MachineUserName();
    std::u16string machine = u"\\\\" + qv::MachineComputerName();
    job.pUserName = user.data();
    job.pMachineName = machine.data();
    job.Submitted = now;
    Qvpf::CJobInfoFileName name;
    std::u16string fileName, folder;
    if (name.SetFromJob(job) != S_OK || name.GetFileName(fileName) != S_OK || !Qvpf::GetUserTempFolder(folder))
      throw qvhost::CommandError{"--jobfile: no temporary folder for the job-information file"};
    path_ = folder + fileName;
    CQvFile file;
    if (!file.Open(path_, CQvFile::kModeWrite) ||
        file.Write(content.data(), static_cast<DWORD>(content.size())) != content.size())
      throw qvhost::CommandError{"--jobfile: cannot write \"" + qvhost::Field(path_) + "\""};
  }

  std::optional<std::string> previous_, previousStep_;
  std::u16string path_;
  bool pinned_ = false;
};

// When the printer's DC cannot be made, the reason the driver's settings cannot be loaded (a
// description that does not parse, say), read as the settings commands read it.
void ExplainUnusableDriver(const std::string& printer) {
  try {
    qvhost::PrinterModel model(printer, PRINTER_ACCESS_USE);
  } catch (const qvhost::CommandError& e) {
    throw qvhost::CommandError{"printer \"" + qvhost::Field(printer) + "\": its driver cannot be set up: " +
                               e.message};
  } catch (const std::exception& e) {
    throw qvhost::CommandError{"printer \"" + qvhost::Field(printer) + "\": its driver cannot be set up: " +
                               e.what()};
  }
  // A rendering plug-in that refuses a job says why on the debug output.
  const auto calls = qv::user::Recorder::Calls();
  for (auto call = calls.rbegin(); call != calls.rend(); ++call)
    if (call->function == "OutputDebugStringW" && !call->texts.empty() && call->texts[0].starts_with(u"qvrender: "))
      throw qvhost::CommandError{"printer \"" + qvhost::Field(printer) + "\": the rendering plug-in refused the job: " +
                                 qvhost::Field(call->texts[0].substr(10))};
}

// The job as a PostScript core would write it with the watermark pieces it received.
void WritePsJobFile(const std::string& file, const std::string& printer, const std::vector<std::string>& settings,
                    int pages) {
  qvhost::PrinterModel model(printer, PRINTER_ACCESS_USE);
  qvhost::SetOptionPairs(model.Manager(), settings);
  // The DEVMODE the job ran with, as the core kept it; without packets, the printer's with --set.
  const std::vector<BYTE>& kept = qv::coredriver::ReceivedPsWatermarkPieces().Devmode();
  const auto page = qvhost::PsJobPageOf(model.Manager(), kept.empty() ? model.Devmode() : kept);
  if (!page) throw qvhost::CommandError{"--ps-job: the paper of \"" + qvhost::Field(printer) + "\" cannot be read"};
  const std::string text = qv::coredriver::WritePsJob(qv::coredriver::ReceivedPsWatermarkPieces(), *page, pages);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())))
    throw qvhost::CommandError{"--ps-job \"" + qvhost::Field(file) + "\": cannot write the file"};
  std::cout << "ps job: " << file << ", " << text.size() << " bytes\n";
}

// The job-data file a job made by the document events writes instead of the spool file: named
// by 'SRKn' in the temporary folder. What was there before the escape tells a file the job wrote
// from one it left alone.
class JobDataFile {
 public:
  // A name the driver would take (a plain, terminated file name); none otherwise.
  static std::optional<JobDataFile> Named(const std::vector<char>& input) {
    std::u16string folder;
    bool terminated = false;
    const std::u16string name =
        qv::LoadUtf16LE(reinterpret_cast<const std::uint8_t*>(input.data()), input.size(), &terminated);
    if (!terminated || name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos ||
        name.find(u"..") != std::u16string::npos || !Qvpf::GetUserTempFolder(folder))
      return std::nullopt;
    JobDataFile file;
    file.name_ = name;
    file.path_ = folder + name;
    WIN32_FIND_DATAW data{};
    if (Qvpf::GetFileFindData(file.path_, &data)) file.before_ = data;
    return file;
  }
  // Its size when the job wrote it (created or changed it) with data; 0 otherwise.
  unsigned long long Written() const {
    WIN32_FIND_DATAW now{};
    if (!Qvpf::GetFileFindData(path_, &now)) return 0;
    const unsigned long long size = (static_cast<unsigned long long>(now.nFileSizeHigh) << 32) | now.nFileSizeLow;
    if (before_ && before_->ftLastWriteTime.dwLowDateTime == now.ftLastWriteTime.dwLowDateTime &&
        before_->ftLastWriteTime.dwHighDateTime == now.ftLastWriteTime.dwHighDateTime &&
        before_->nFileSizeLow == now.nFileSizeLow && before_->nFileSizeHigh == now.nFileSizeHigh)
      return 0;
    return size;
  }
  const std::u16string& Name() const { return name_; }

 private:
  std::u16string name_, path_;
  std::optional<WIN32_FIND_DATAW> before_;
};

// Why a job came out empty: a driver that cannot be set up (its reason thrown), else who had the
// pages, from the call log of the job: the core driver (on the PostScript core, whose rendering
// side is not part of this system) or the rendering plug-in.
std::string NoDataReason(const std::string& printer) {
  ExplainUnusableDriver(printer);
  std::size_t toCore = 0, toPlugin = 0;
  for (const std::string& call : qv::coredriver::RenderCalls()) {
    if (call == "DrvSendPage -> core") ++toCore;
    else if (call == "DrvSendPage -> plug-in") ++toPlugin;
  }
  auto pages = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " page" : " pages"); };
  if (toCore) {
    std::string reason = "the core driver wrote no page data for " + pages(toCore);
    try {
      if (qv::coredriver::CoreDriver::ForPrinter(qvhost::Wide(printer))->Kind() == qv::spooler::CoreKind::PostScript)
        reason += " (the PostScript core's rendering side is not part of this system)";
    } catch (const std::exception&) {
    }
    return reason;
  }
  if (toPlugin) return "the rendering plug-in wrote no page data for " + pages(toPlugin);
  return "the driver wrote no data for its pages";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  static PrintArgs args;
  auto* print = app.add_subcommand("print", "print empty pages or a drawing script's through the printer's driver");
  print->add_option("printer", args.printer, "printer name")->required();
  CLI::Option* pagesOption =
      print->add_option("--pages", args.pages, "number of pages (default 1)")->check(CLI::Range(0, 10000));
  print->add_option("--document", args.document, "document name");
  print->add_flag("--calls", args.calls,
                  "list the plug-in's slots, host and spooler steps and DDI calls in order");
  print->add_option("--fax", args.fax, "after StartDoc, fax destinations NUMBER[:NAME],... in the job information");
  print->add_flag("--announce", args.announce, "announce the job's data with escape 'SRKl' before StartDoc");
  CLI::Option* packageOption =
      print->add_option("--package", args.package, "after StartDoc, send this file as the render data package (escape 'SRKj')");
  print->add_option("--jobfile", args.jobfile,
                    "before StartDoc, leave this file as the job's information file (.fif)");
  CLI::Option* escapeOption = print->add_option(
      "--escape", args.escapes,
      "send CODE[:HEXINPUT|:@FILE][,OUTSIZE] after StartDoc, in turn with --package");
  print->add_option("--escape-before", args.escapesBefore,
                    "send CODE[:HEXINPUT|:@FILE][,OUTSIZE] after CreateDC, before StartDoc");
  print->add_option("--set", args.settings,
                    "the DEVMODE with FEATURE=OPTION, taken through the rules (repeatable)");
  print->add_flag("--events", args.events, "list the document events and the escapes made inside them");
  print->add_option("--package-out", args.packageOut, "write the render data package the renderer received");
  print->add_option("--ps-job", args.psJob, "write the job as PostScript with the watermark pieces received");
  print->add_option("--script", args.script, "draw the pages with this drawing script (statements below)")
      ->excludes(pagesOption);
  print->footer(
      std::string("With --script the job's paper is the script's: its 'paper', else the paper its 'size' is,\n"
                  "else A4.\n") +
      qvhost::DrawScriptGrammar());
  print->callback([print, packageOption, escapeOption] {
    std::optional<qvhost::DrawScript> script;
    if (!args.script.empty()) {
      try {
        script = qvhost::DrawScript::Read(args.script);
      } catch (const qvhost::DrawScriptError& e) {
        throw qvhost::CommandError{e.what()};
      }
    }
    std::vector<EscapeRequest> escapes;
    for (const std::string& text : args.escapes) escapes.push_back(ParseEscape(text));
    std::vector<EscapeRequest> escapesBefore;
    for (const std::string& text : args.escapesBefore) escapesBefore.push_back(ParseEscape(text, "--escape-before"));
    std::optional<std::vector<char>> package;
    if (!args.package.empty()) package = ReadWholeFile(args.package, "--package");
    std::optional<std::vector<char>> faxInformation;
    if (!args.fax.empty()) faxInformation = FaxJobInformation(args.fax);
    std::optional<std::vector<char>> jobfile;
    if (!args.jobfile.empty()) jobfile = ReadWholeFile(args.jobfile, "--jobfile");
    std::u16string printer = Wide(args.printer);
    std::u16string document = Wide(args.document);
    qv::coredriver::ClearRenderCalls();
    // The job-information file is in place before the DC exists, so an error here leaves nothing open.
    std::optional<JobFileWriter> jobFileWriter;
    if (jobfile) jobFileWriter.emplace(*jobfile);
    // The script's paper goes into the printer's own DEVMODE, as an application's settings dialog
    // gives it, so the job keeps the printer's settings (its layout, copies, colour) beside it;
    // --set options are chosen on the printer's model first.
    std::vector<BYTE> devmode;
    if (!args.settings.empty()) {
      qvhost::PrinterModel model(args.printer, PRINTER_ACCESS_USE);
      Qvpf::CDeviceModelMgr& manager = model.Manager();
      RefuseSettingsNoDevmodeCarries(manager, args.settings);
      // The options go through the description's rules as the settings pages take them. A printer
      // setting the rules would move with them would not reach the job, so the change is refused; a
      // temporary one (a unit of the sheet's) is nothing a job reads, and is only told.
      qvhost::SetOptionPairsThroughRules(
          model, args.settings,
          [&manager](const std::string& feature) {
            const int store = qvhost::PlugInStoreOf(manager, feature);
            return store > Qvpf::CPrinterDriverSettings::kDevmodeStore &&
                           store != Qvpf::CPrinterDriverSettings::kTemporaryStore
                       ? std::string("a printer setting, which a document's DEVMODE does not carry "
                                     "(`qvhost model set` changes it for every job)")
                       : std::string();
          },
          "nothing was printed");
      devmode = model.Devmode();
    } else {
      // The DEVMODE a DC made without one gets: the user's own default, else the printer's.
      const qvhost::Printer opened(args.printer, PRINTER_ACCESS_USE);
      devmode = qv::coredriver::ApplicationDefaultDevmode(opened.get());
    }
    if (devmode.size() < sizeof(DEVMODEW)) devmode.clear();
    if (devmode.empty()) devmode.resize(sizeof(DEVMODEW));
    DEVMODEW& paper = *reinterpret_cast<DEVMODEW*>(devmode.data());
    if (!paper.dmSize) paper.dmSize = sizeof(DEVMODEW);
    if (script) {
      // The script's paper, or the one its size is; a size that is no paper is drawn on A4.
      std::string name = script->PaperName();
      if (name.empty()) {
        name = "A4";
        std::cout << "paper: A4 (the script's size " << script->SizeInPoints().cx << " x " << script->SizeInPoints().cy
                  << " points is no paper; it is drawn from the A4 sheet's corner)\n";
      }
      paper.dmFields = (paper.dmFields & ~(DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME)) | DM_PAPERSIZE;
      paper.dmPaperSize = PaperCode(name);
    }
    const DEVMODEW* asked = (script || !args.settings.empty()) ? &paper : nullptr;
    std::optional<std::vector<BYTE>> received;
    // The watcher holds `received`: it goes with it, also when the command fails.
    struct WatcherReset {
      ~WatcherReset() { qv::coredriver::SetDocEventEscapeWatcher(nullptr); }
    } watcherReset;
    if (!args.packageOut.empty())
      qv::coredriver::SetDocEventEscapeWatcher([&received](int code, std::span<const BYTE> in, int result) {
        if (code == kEscapePackage && result > 0) received.emplace(in.begin(), in.end());
      });
    if (args.events) qv::coredriver::StartDocEventTrace();
    qv::coredriver::ReceivedPsWatermarkPieces().Clear();
    HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, asked);
    if (!dc) {
      const DWORD error = GetLastError();
      ExplainUnusableDriver(args.printer);
      FailWithError("printer \"" + qvhost::Field(args.printer) + "\"", error);
    }
    if (args.announce) {
      const char announce[8] = {1, 0, 0, 0, 0, 0, 0, 0};
      std::cout << "announce: " << ExtEscape(dc, kEscapeAnnounce, sizeof announce, announce, 0, nullptr) << "\n";
    }
    for (const EscapeRequest& e : escapesBefore) SendEscape(dc, e);
    DOCINFOW doc{sizeof(DOCINFOW), document.c_str(), nullptr, nullptr, 0};
    const std::size_t callsBefore = qv::user::Recorder::Calls().size();
    int job = StartDocW(dc, &doc);
    if (jobFileWriter) jobFileWriter->Unpin();
    if (job <= 0) {
      DWORD error = GetLastError();
      DeleteDC(dc);
      const std::string said = error == ERROR_PRINT_CANCELLED ? std::string() : MessageShownSince(callsBefore);
      if (!said.empty())
        throw qvhost::CommandError{"StartDoc on \"" + args.printer + "\": the driver refused the job: \"" + said +
                                   "\""};
      FailWithError("StartDoc on \"" + args.printer + "\"", error);
    }
    if (jobFileWriter) std::cout << "jobfile: " << (jobFileWriter->Taken() ? "read and deleted" : "left in place") << "\n";
    if (faxInformation)
      std::cout << "fax: "
                << ExtEscape(dc, kEscapeJobInformation, static_cast<int>(faxInformation->size()), faxInformation->data(),
                             0, nullptr)
                << "\n";
    std::vector<JobDataFile> jobDataFiles;
    // The package and the escapes go in the order the command line gives them.
    std::size_t nextEscape = 0;
    auto sendEscape = [&] {
      const EscapeRequest& e = escapes[nextEscape++];
      // Looked at before the driver writes it.
      std::optional<JobDataFile> named = e.code == kEscapeJobDataName ? JobDataFile::Named(e.input) : std::nullopt;
      if (SendEscape(dc, e) == 1 && named) jobDataFiles.push_back(std::move(*named));
    };
    for (const CLI::Option* option : print->parse_order()) {
      if (option == packageOption && package) {
        // Sent once, whatever the command line repeats.
        std::vector<char> bytes = std::move(*package);
        package.reset();
        std::cout << "package: "
                  << ExtEscape(dc, kEscapePackage, static_cast<int>(bytes.size()), bytes.data(), 0, nullptr)
                  << "\n";
      } else if (option == escapeOption && nextEscape < escapes.size()) {
        sendEscape();
      }
    }
    while (nextEscape < escapes.size()) sendEscape();
    // The pages the job holds: the script's own count when it draws them.
    int pages = args.pages;
    if (script) {
      const std::string failure = DrawPages(dc, *script, args.script, pages);
      if (!failure.empty()) {
        // A page's first drawing sets the page up, where the driver may ask and the user cancel.
        const DWORD error = GetLastError();
        AbortDoc(dc);
        DeleteDC(dc);
        if (error == ERROR_CANCELLED) FailCancelledAtWarning("page " + std::to_string(pages), callsBefore);
        throw qvhost::CommandError{failure + "; the job was aborted"};
      }
    }
    for (int page = 0; !script && page < args.pages; ++page) {
      if (StartPage(dc) <= 0 || EndPage(dc) <= 0) {
        DWORD error = GetLastError();
        AbortDoc(dc);
        DeleteDC(dc);
        FailPage(page + 1, error, args.printer, callsBefore);
      }
    }
    if (EndDoc(dc) <= 0) {
      DWORD error = GetLastError();
      // A document EndDoc could not end is given up, so that no half job stays with the spooler.
      AbortDoc(dc);
      DeleteDC(dc);
      // A job the renderer refused whole at its end (a form of several pages) says why.
      const std::string refusal = error == ERROR_NOT_SUPPORTED ? LayoutRefusalSaid() : std::string();
      if (!refusal.empty()) throw qvhost::CommandError{"EndDoc: the driver refused the job's page layout: " + refusal};
      const std::string reason = error == ERROR_NOT_SUPPORTED ? qvhost::RendererSaid(u"qvrender: ") : std::string();
      if (!reason.empty()) throw qvhost::CommandError{"EndDoc: the driver refused the job: " + reason};
      FailAfterMessage("EndDoc", callsBefore);
      FailWithError("EndDoc", error);
    }
    DeleteDC(dc);
    auto record = qv::spooler::FindJob(static_cast<DWORD>(job));
    std::cout << "job: " << job << "\n";
    TellUnusedSavedSettings();
    if (record) std::cout << "spool size: " << record->size << "\n";
    else std::cout << "spool size: unknown (no record of job " << job << ")\n";
    // Jobs the driver started on its own beside the document's (the marked outputs of a job with
    // security marking, each a raw job): those after the document's on the same printer.
    std::size_t ownJobs = 0;
    for (const auto& other : qv::spooler::ListJobs())
      if (other.id > static_cast<DWORD>(job) && other.printer == qvhost::Wide(args.printer)) {
        std::cout << "raw job: " << other.id << ", " << other.size << " bytes\n";
        ++ownJobs;
      }
    unsigned long long jobData = 0;
    for (const JobDataFile& file : jobDataFiles)
      if (const unsigned long long size = file.Written()) {
        std::cout << "job data: " << qvhost::Field(file.Name()) << ", " << size << " bytes\n";
        jobData += size;
      }
    if (args.calls) {
      std::cout << "calls:\n";
      for (const auto& call : qv::coredriver::RenderCalls()) std::cout << "  " << call << "\n";
    }
    if (args.events) {
      std::cout << "events:\n";
      for (const std::string& line : qv::coredriver::TakeDocEventTrace()) std::cout << "  " << line << "\n";
    }
    if (!args.packageOut.empty()) {
      if (!received) {
        std::cout << "package out: none\n";
      } else {
        std::ofstream out(args.packageOut, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(reinterpret_cast<const char*>(received->data()), static_cast<std::streamsize>(received->size())))
          throw qvhost::CommandError{"--package-out \"" + qvhost::Field(args.packageOut) + "\": cannot write the file"};
        std::cout << "package out: " << args.packageOut << ", " << received->size() << " bytes\n";
      }
    }
    if (!args.psJob.empty()) WritePsJobFile(args.psJob, args.printer, args.settings, pages);
    // A job the driver made nothing of, neither spooled data nor a job-data file, has not been printed.
    if (record && record->size == 0 && jobData == 0 && ownJobs == 0 && args.psJob.empty() &&
        (script || args.pages > 0))
      throw qvhost::CommandError{"job " + std::to_string(job) + " holds no data: " + NoDataReason(args.printer) +
                                 "; nothing was printed"};
  });
});

}  // namespace
