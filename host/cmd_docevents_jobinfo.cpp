// docevents jobinfo PRINTER [--job ID] [--set FEATURE=OPTION]... [--package FILE]: the job
// information record as the document events fill it at start of document for spooler job ID over
// the printer's settings (--set changes them in memory): field 1 the job id, field 17 the job type,
// the output destination, then the fill from the printer, the job, the settings and the job-owner
// library. One line per present field, "field N KIND SIZE VALUE" (KIND short, long, block or text;
// texts in double quotes with \", \\ and \xNN escapes; block 16 as flags=0xXXXXXXXX and its
// non-empty slots as NAME="TEXT"). --package writes the render data package (blocks 0x1002 and,
// when a feature qualifies, 0x2001) and prints "package FILE BYTES".
//
// docevents package FILE: "start version 0xXXXXXXXX blocks N area M", then "block 0xID size S"
// per block: 0x1002 followed by its "field" lines, 0x2001 by "  FEATURE=OPTION" lines, 0x2004 (the
// 768-byte header and footer record) by "  active A positions P1 ... P6" and its texts that are not
// empty ("  user name "TEXT"", user id, document, date, time) and "  page N"; any other by "  " and
// up to 32 bytes in hex; then "end total BYTES". A broken package names its fault and
// exits with status 1.
//
// docevents jobfile PRINTER ID: "name NAME" and "path PATH" of the job's job-info file.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "framework/description/support/driver_info.h"
#include "framework/description/support/locale_text_helpers.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_output.h"
#include "host/host_plugin_beside.h"
#include "host/host_printer.h"
#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/spooler/jobs.h"
#include "ui/docevents/doc_event.h"
#include "ui/docevents/header_footer_record.h"
#include "ui/docevents/job_info_fill.h"
#include "ui/docevents/jobdata/job_info_file_name.h"
#include "ui/docevents/render_send_data.h"

namespace {

struct JobInfoOptions {
  std::string printer;
  long long job = 0;
  std::vector<std::string> pairs;
  std::string package;
};

std::string Hex32(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::string Quoted(std::string_view bytes) {
  std::string text = "\"";
  for (char c : qvhost::EscapeBytes(bytes)) {
    if (c == '"') text += '\\';
    text += c;
  }
  return text + "\"";
}

const char* KindName(DWORD kind) {
  switch (static_cast<Qvpf::JobInfoKind>(kind)) {
    case Qvpf::JobInfoKind::kShort: return "short";
    case Qvpf::JobInfoKind::kLong: return "long";
    case Qvpf::JobInfoKind::kBlock: return "block";
    case Qvpf::JobInfoKind::kText: return "text";
  }
  return nullptr;
}

std::string AccountText(const Qvpf::AccountBlock& block) {
  static const char* const kSlotNames[2][5] = {
      {"owner", "account-id", "owner-password", "billing-id", "billing-password"},
      {"popup-owner", "popup-account-id", "popup-owner-password", "popup-billing-id", "popup-billing-password"}};
  std::string text = "flags=" + Hex32(block.flags);
  for (int set = 0; set < 2; ++set)
    for (int slot = 0; slot < 5; ++slot)
      if (!block.sets[set][slot].empty())
        text += std::string(" ") + kSlotNames[set][slot] + "=" + Quoted(qv::Utf16ToUtf8(block.sets[set][slot]));
  return text;
}

// One entry's value as its type word says; false when the value does not fit the type.
bool ValueText(DWORD item, DWORD kind, std::span<const BYTE> value, std::string& text) {
  switch (static_cast<Qvpf::JobInfoKind>(kind)) {
    case Qvpf::JobInfoKind::kShort:
      if (value.size() != 2) return false;
      text = std::to_string(static_cast<SHORT>(qv::LoadLE<WORD>(value.data())));
      return true;
    case Qvpf::JobInfoKind::kLong:
      if (value.size() != 4) return false;
      text = std::to_string(qv::LoadLE<DWORD>(value.data()));
      return true;
    case Qvpf::JobInfoKind::kText:
      if (value.empty() || value.back() != 0) return false;
      text = Quoted(std::string_view(reinterpret_cast<const char*>(value.data()), value.size() - 1));
      return true;
    case Qvpf::JobInfoKind::kBlock: {
      Qvpf::AccountBlock block;
      text = item == Qvpf::kJobInfoAccountBlock && block.Parse(value.data(), value.size()) ? AccountText(block)
                                                                                        : qvhost::BinaryText(value);
      return true;
    }
  }
  return false;
}

// The entries of a 'QvJI' record, one "field" line each, as the renderer reads them: by number,
// whatever their order. False with the fault when the record is broken.
bool PrintFields(std::span<const BYTE> blob, const std::string& indent, std::string& fault) {
  if (blob.size() < Qvpf::kJobInfoHeaderBytes || qv::LoadLE<DWORD>(blob.data()) != Qvpf::kJobInfoSignature ||
      qv::LoadLE<DWORD>(blob.data() + 4) != Qvpf::kJobInfoVersion) {
    fault = "no job information record ('QvJI' version 2)";
    return false;
  }
  const DWORD count = qv::LoadLE<DWORD>(blob.data() + 8);
  std::size_t at = Qvpf::kJobInfoHeaderBytes;
  for (DWORD i = 1; i <= count; ++i) {
    const std::string entry = "entry " + std::to_string(i);
    if (blob.size() - at < Qvpf::kJobInfoEntryHeaderBytes) {
      fault = entry + " runs past the end";
      return false;
    }
    const DWORD item = qv::LoadLE<DWORD>(blob.data() + at);
    const DWORD kind = qv::LoadLE<DWORD>(blob.data() + at + 4);
    const DWORD size = qv::LoadLE<DWORD>(blob.data() + at + 8);
    at += Qvpf::kJobInfoEntryHeaderBytes;
    if (size > blob.size() - at) {
      fault = entry + " runs past the end";
      return false;
    }
    const std::span<const BYTE> value = blob.subspan(at, size);
    at += size;
    std::string text;
    if (!KindName(kind) || !ValueText(item, kind, value, text)) {
      fault = entry + " (field " + std::to_string(item) + ") does not hold a value of type " + std::to_string(kind);
      return false;
    }
    std::cout << indent << "field " << item << " " << KindName(kind) << " " << size << " " << text << "\n";
  }
  return true;
}

std::vector<BYTE> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw qvhost::CommandError{"\"" + qvhost::Field(path) + "\": cannot read the file"};
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ShowJobInfo(const JobInfoOptions& o) {
  if (o.job < 0 || o.job > 0xFFFFFFFFll) throw qvhost::CommandError{"--job takes a spooler job id", 2};
  qvhost::PrinterModel model(o.printer, PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  // The job's own settings, as the document events' private model of the job holds them.
  manager.LoadSettings(model.Handle(), 4, false, false);
  qvhost::SetOptionPairs(manager, o.pairs);

  Qvpf::CJobInfo record;
  record.Bind(&manager);
  const auto jobId = static_cast<DWORD>(o.job);
  record.SetLong(Qvpf::kJobInfoJobId, jobId);
  std::string jobType;
  if (manager.GetCurrentOption("JobType", jobType) == S_OK) record.SetString(Qvpf::kJobInfoJobType, jobType);
  // The job-owner library is found beside the settings plug-in, as in the printing application.
  qvhost::PluginBeside beside(model.Handle());
  Qvpf::FillOutputDestination(record, model.Handle());
  Qvpf::FillFromJob(record, model.Handle(), jobId);
  const std::vector<BYTE> serialised = record.Serialise();
  std::string fault;
  PrintFields(serialised, "", fault);

  if (o.package.empty()) return;
  Qvpf::CRenderSendData package;
  package.AddBlock(Qvpf::kRenderBlockJobInfo, static_cast<DWORD>(serialised.size()), serialised.data());
  std::vector<BYTE> oem;
  if (Qvpf::CollectOemData(&manager, oem))
    package.AddBlock(Qvpf::kRenderBlockOemData, static_cast<DWORD>(oem.size()), oem.data());
  DWORD size = 0;
  const BYTE* bytes = nullptr;
  package.GetBuffer(&size, &bytes);
  std::ofstream out(o.package, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(reinterpret_cast<const char*>(bytes), size))
    throw qvhost::CommandError{"--package \"" + qvhost::Field(o.package) + "\": cannot write the file"};
  std::cout << "package " << o.package << " " << size << "\n";
}

void ShowPackage(const std::string& path) {
  const std::vector<BYTE> package = ReadFileBytes(path);
  auto broken = [&](const std::string& fault) {
    throw qvhost::CommandError{"\"" + qvhost::Field(path) + "\": " + fault, 1};
  };
  if (package.size() < 16) broken("shorter than a start block (" + std::to_string(package.size()) + " bytes)");
  const BYTE* data = package.data();
  const DWORD startSize = qv::LoadLE<DWORD>(data + 4);
  if (qv::LoadLE<DWORD>(data) != Qvpf::kRenderDataStartId || startSize < Qvpf::kRenderDataStartSize ||
      qv::LoadLE<DWORD>(data + 8) < Qvpf::kRenderDataVersion)
    broken("bad start block");
  if (startSize > package.size() - 8) broken("the start block runs past the end");
  std::cout << "start version " << Hex32(qv::LoadLE<DWORD>(data + 8)) << " blocks " << qv::LoadLE<DWORD>(data + 12)
            << " area " << qv::LoadLE<DWORD>(data + 16) << "\n";
  std::size_t at = 8 + startSize;
  for (int number = 1;; ++number) {
    if (package.size() - at < Qvpf::kRenderDataBlockHeaderBytes) broken("no end block");
    const DWORD id = qv::LoadLE<DWORD>(data + at);
    const DWORD size = qv::LoadLE<DWORD>(data + at + 4);
    at += Qvpf::kRenderDataBlockHeaderBytes;
    if (id == Qvpf::kRenderDataEndId) break;
    const std::size_t padded = (static_cast<std::size_t>(size) + 3) & ~std::size_t{3};
    if (padded > package.size() - at) broken("block " + std::to_string(number) + " runs past the end");
    const std::vector<BYTE> bytes(data + at, data + at + size);
    at += padded;
    std::cout << "block " << Hex32(id) << " size " << size << "\n";
    if (id == Qvpf::kRenderBlockJobInfo) {
      std::string fault;
      if (!PrintFields(bytes, "  ", fault)) broken("block " + std::to_string(number) + ": " + fault);
    } else if (id == Qvpf::kRenderBlockOemData) {
      // NUL-terminated names in pairs, an empty name closes the list.
      std::size_t i = 0;
      auto next = [&] {
        std::string name;
        while (i < bytes.size() && bytes[i] != 0) name += static_cast<char>(bytes[i++]);
        ++i;
        return name;
      };
      while (i < bytes.size()) {
        const std::string feature = next();
        if (feature.empty()) break;
        const std::string option = next();
        std::cout << "  " << qvhost::EscapeBytes(feature) << "=" << qvhost::EscapeBytes(option) << "\n";
      }
    } else if (id == Qvpf::kRenderBlockHeaderFooter && bytes.size() == Qvpf::HeaderFooterRecord::kSize) {
      const auto record =
          Qvpf::HeaderFooterRecord::FromBytes(std::span<const BYTE, Qvpf::HeaderFooterRecord::kSize>(bytes.data(), bytes.size()));
      std::cout << "  active " << record.active << " positions";
      for (std::int16_t position : record.positions) std::cout << " " << position;
      std::cout << "\n";
      const std::pair<const char*, const std::u16string*> texts[] = {{"user name", &record.userName},
                                                                      {"user id", &record.userId},
                                                                      {"document", &record.documentName},
                                                                      {"date", &record.date},
                                                                      {"time", &record.time}};
      for (const auto& [name, text] : texts)
        if (!text->empty()) std::cout << "  " << name << " " << Quoted(qv::Utf16ToUtf8(*text)) << "\n";
      std::cout << "  page " << record.pageNumber << "\n";
    } else {
      std::cout << "  " << qvhost::BinaryText(std::span<const BYTE>(bytes.data(), std::min<std::size_t>(bytes.size(), 32)))
                << "\n";
    }
  }
  std::cout << "end total " << package.size() << "\n";
}

void ShowJobFile(const std::string& printer, long long job) {
  if (job <= 0 || job > 0xFFFFFFFFll) throw qvhost::CommandError{"ID must be a spooler job id", 2};
  qvhost::Printer handle(printer, PRINTER_ACCESS_USE);
  CJobInfoBuffer info(handle.get(), static_cast<DWORD>(job), 1);
  if (!info.Load())
    throw qvhost::CommandError{"the printer \"" + qvhost::Field(printer) + "\" has no job " + std::to_string(job)};
  Qvpf::CJobInfoFileName fileName;
  fileName.SetFromJob(*reinterpret_cast<const JOB_INFO_1W*>(info.Buffer()));
  std::u16string name;
  fileName.GetFileName(name);
  std::u16string folder;
  Qvpf::GetUserTempFolder(folder);
  std::cout << "name " << qv::Utf16ToUtf8(name) << "\n";
  std::cout << "path " << qv::Utf16ToUtf8(folder + name) << "\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group =
      qvhost::Subcommand(app, "docevents", "the document events: the mini-GDI's test card, the page stamping");
  {
    auto* command = group->add_subcommand("jobinfo", "the job information record the start of document fills");
    static JobInfoOptions options;
    command->add_option("PRINTER", options.printer, "installed printer")->required();
    command->add_option("--job", options.job, "spooler job id");
    command->add_option("--set", options.pairs, "FEATURE=OPTION, in memory");
    command->add_option("--package", options.package, "write the render data package to this file");
    command->callback([] { ShowJobInfo(options); });
  }
  {
    auto* command = group->add_subcommand("package", "read a render data package file");
    static std::string file;
    command->add_option("FILE", file, "package file")->required();
    command->callback([] { ShowPackage(file); });
  }
  {
    auto* command = group->add_subcommand("jobfile", "the job-info file name of a spooler job");
    static std::string printer;
    static long long job = 0;
    command->add_option("PRINTER", printer, "installed printer")->required();
    command->add_option("ID", job, "spooler job id")->required();
    command->callback([] { ShowJobFile(printer, job); });
  }
});

}  // namespace
