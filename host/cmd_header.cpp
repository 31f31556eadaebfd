// header PRINTER [--set FEATURE=OPTION ...] [--document NAME] [--item N=VALUE ...]: the job-control
// header and trailer a job on an installed printer would carry, built by the driver's header
// builder from the printer's device model (over its default DEVMODE, with the --set options set in
// memory only; nothing is saved), with the constraints of those settings resolved as when a job
// starts (the derived output bin, then the rules' changes for printing), and a job information
// record.
//
// The record holds what the document events would put there: item 3 the user name and item 5 the
// computer name of the machine ("UnknownUser" and "UnknownHost" when the machine gives none), item
// 17 the current option of "JobType" when it can be read, item 2 the --document name; then each
// --item N=VALUE sets item N (a text item takes the text, a number item a decimal or 0x-hexadecimal
// number; block items cannot be given here). Texts are kept in the machine's ANSI code page, as a
// job keeps them: the command line's UTF-8 is converted, a character without a mapping becomes its
// look-alike or "?".
//
// Output: "header", the header's lines, "trailer", the trailer's lines. Each line is shown up to and
// including its line feed, with every byte that is not printable ASCII written as an escape
// (\r, \n, \t, \xNN) and a backslash as \\, so the bytes sent can be read back exactly and no value
// can pass for another line. With --reads, then one line "reads FEATURE" per feature whose current
// option the header's makers read (and "JobType", which the job's record carries), in name order.
#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "framework/description/model/device_model_plug_in.h"
#include "framework/jobheader/jcl_maker.h"
#include "framework/jobheader/job_info.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_output.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/sysinfo.h"

namespace {

// The text in the ANSI code page, as the job information record holds its texts.
std::string AnsiText(std::u16string_view text) {
  auto narrow = qv::WideToMultiByte(CP_ACP, text);
  return narrow ? *narrow : std::string();
}

// A text given on the command line (UTF-8), in the ANSI code page.
std::string AnsiFromArgument(const std::string& text, const std::string& what) {
  std::u16string wide;
  if (!qv::TryUtf8ToUtf16(text, wide))
    throw qvhost::CommandError{what + " is not UTF-8 text: \"" + qvhost::Field(text) + "\"", 2};
  return AnsiText(wide);
}

void SetItem(Qvpf::CJobInfo& record, const std::string& pair) {
  const auto equals = pair.find('=');
  int item = 0;
  try {
    item = equals == std::string::npos ? 0 : std::stoi(pair.substr(0, equals));
  } catch (...) {
    item = 0;
  }
  if (item < 1 || item > Qvpf::kJobInfoItemCount)
    throw qvhost::CommandError{"expected ITEM=VALUE with ITEM 1 to 33, got \"" + qvhost::Field(pair) + "\"", 2};
  const std::string value = pair.substr(equals + 1);
  bool stored = false;
  switch (Qvpf::CJobInfo::KindOf(item)) {
    case Qvpf::JobInfoKind::kText:
      stored = record.SetString(item, AnsiFromArgument(value, "item " + std::to_string(item)));
      break;
    case Qvpf::JobInfoKind::kShort:
    case Qvpf::JobInfoKind::kLong: {
      std::size_t used = 0;
      unsigned long number = 0;
      try {
        number = std::stoul(value, &used, 0);
      } catch (...) {
        used = 0;
      }
      if (used == 0 || used != value.size())
        throw qvhost::CommandError{
            "item " + std::to_string(item) + " takes a number, got \"" + qvhost::Field(value) + "\"", 2};
      stored = Qvpf::CJobInfo::KindOf(item) == Qvpf::JobInfoKind::kShort
                   ? number <= 0xFFFF && record.SetShort(item, static_cast<SHORT>(number))
                   : number <= 0xFFFFFFFFul && record.SetLong(item, static_cast<DWORD>(number));
      break;
    }
    case Qvpf::JobInfoKind::kBlock:
      throw qvhost::CommandError{"item " + std::to_string(item) + " is a block of bytes; it cannot be given here", 2};
  }
  if (!stored) {
    const bool text = Qvpf::CJobInfo::KindOf(item) == Qvpf::JobInfoKind::kText;
    throw qvhost::CommandError{"item " + std::to_string(item) + " does not hold \"" + qvhost::Field(value) + "\" (" +
                                   (text ? "longer than the item" : "out of the item's range") + ")",
                               2};
  }
}

// The job information items --item takes, by number and kind, with the names of those the driver
// fills itself.
std::string ItemList() {
  static const std::pair<int, const char*> kNames[] = {
      {Qvpf::kJobInfoDocumentName, "document name"},     {Qvpf::kJobInfoUserName, "user name"},
      {Qvpf::kJobInfoHostName, "computer name"},         {Qvpf::kJobInfoPagesPerSheet, "pages per sheet"},
      {Qvpf::kJobInfoMonitorJobId, "monitor job id"},    {Qvpf::kJobInfoHostAddress, "host address"},
      {Qvpf::kJobInfoJobType, "job type"},               {Qvpf::kJobInfoSecureUserId, "secure print user id"},
      {Qvpf::kJobInfoSecurePasscode, "secure passcode"}, {Qvpf::kJobInfoMailAddress, "mail address"},
      {Qvpf::kJobInfoFaxLines, "fax lines"},             {Qvpf::kJobInfoOutputMethod, "output method"},
      {Qvpf::kJobInfoAccountPopupFlags, "pop-up flags"},  {Qvpf::kJobInfoPopupOwner, "pop-up owner"},
  };
  std::string text = "Job information items (--item N=VALUE):\n";
  std::string line = " ";
  for (int item = 1; item <= Qvpf::kJobInfoItemCount; ++item) {
    const Qvpf::JobInfoKind kind = Qvpf::CJobInfo::KindOf(item);
    std::string entry = " " + std::to_string(item) + (kind == Qvpf::JobInfoKind::kText      ? " text"
                                                      : kind == Qvpf::JobInfoKind::kBlock ? " bytes (not here)"
                                                                                          : " number");
    for (const auto& [number, name] : kNames)
      if (number == item) entry += std::string(" (") + name + ")";
    entry += item < Qvpf::kJobInfoItemCount ? "," : "";
    if (line.size() + entry.size() > 96) {
      text += line + "\n";
      line = " ";
    }
    line += entry;
  }
  return text + line;
}

void ShowHeader(const std::string& name, const std::vector<std::string>& pairs, const std::string& document,
                bool hasDocument, const std::vector<std::string>& items, bool reads) {
  qvhost::PrinterModel model(name, PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  // The rendering plug-in loads the stored settings of a job (store kind 4) before it builds the
  // header, through the manager as the plug-in does; without them every stored setting would read
  // as unset.
  manager.LoadSettings(model.Handle(), 4, false, false);
  for (const std::string& note : qvhost::MissingFeatureNotes(manager)) std::cerr << note << "\n";
  qvhost::SetOptionPairs(manager, pairs);
  // As a job starts, the plug-in resolves the constraints of the job's settings: the output bin the
  // finishing settings imply, then the rules' changes for printing (an enforced job type, say).
  manager.ResolveConstraintsAfterLoad();

  Qvpf::CJobInfo record;
  std::string jobType;
  if (manager.GetCurrentOption("JobType", jobType) == S_OK) record.SetString(Qvpf::kJobInfoJobType, jobType);
  if (hasDocument && !record.SetString(Qvpf::kJobInfoDocumentName, AnsiFromArgument(document, "the document name")))
    throw qvhost::CommandError{"the document name is longer than a job's document name can be", 2};
  for (const auto& item : items) SetItem(record, item);

  Qvpf::CJclMaker maker(&manager, &record);
  std::string header, trailer;
  maker.MakeHeader(header);
  maker.MakeTrailer(trailer);
  std::cout << "header\n";
  qvhost::PrintEscapedLines(header);
  std::cout << "trailer\n";
  qvhost::PrintEscapedLines(trailer);
  if (reads) {
    // The job type reaches the makers through the job's record, which takes it from the model.
    std::set<std::string> read = maker.FeaturesRead();
    read.insert("JobType");
    for (const std::string& feature : read) std::cout << "reads " << qvhost::Field(feature) << "\n";
  }
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* header = app.add_subcommand("header", "the job-control header and trailer a job on a printer would carry");
  static std::string printer;
  static std::vector<std::string> pairs;
  static std::string document;
  static std::vector<std::string> items;
  static bool reads = false;
  header->add_option("PRINTER", printer, "installed printer")->required();
  header->add_option("--set", pairs, "FEATURE=OPTION set in memory before the header is built");
  auto* documentOption = header->add_option("--document", document, "the document name (job item 2)");
  header->add_option("--item", items, "ITEM=VALUE: a job information item (1 to 33; the items are listed below)");
  header->add_flag("--reads", reads, "then \"reads FEATURE\" for each feature the header's makers read");
  header->footer(ItemList());
  header->callback(
      [documentOption] { ShowHeader(printer, pairs, document, documentOption->count() > 0, items, reads); });
});

}  // namespace
