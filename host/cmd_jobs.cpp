// jobs list | show ID [--data] | remove ID... (also: cancel) | ops ID | ops --file PATH
// `jobs list` prints a header line, then one job a line, tab-separated:
//   ID PRINTER DOCUMENT USER DATATYPE PAGES SIZE STATUS SUBMITTED
// STATUS is spooling, deleting, error or queued; SUBMITTED is UTC, YYYY-MM-DDTHH:MM:SS.mmmZ.
// `jobs show ID` prints the record as "key: value" lines; with --data it writes the job's spool
// bytes, and nothing else, with every byte that is not printable ASCII escaped as `header` shows
// them, one line per line of the job.
// `jobs remove` deletes each job with its spool file as the spooler's job control does
// (JOB_CONTROL_DELETE); a job still being spooled goes once its writer ends it.
// `jobs ops` reads a job's spool bytes (or a file holding a job or a bare QNT stream) as the printer
// does and prints one record a line, tab-separated: byte offset, kind, then key=value fields
// separated by blanks. Kinds: uel, pjl (text), qpif (size), version (text), an operator by its two
// letters with its operands and, for the raw bytes after it, data=N ('Cq' names its mask and sample
// bytes in its header), error (why). Texts are in double quotes with \" and \xNN escapes. The
// reader stops at the first byte it cannot read, after its error record (exit status 1); a job cut
// short (no 'EB', no version line, no "@PJL EOJ" after a job-control header) is such an error. The
// last line is "end ops=N bytes=M".
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_output.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/device/qnt_reader.h"
#include "platform/spooler/jobs.h"

namespace {

const char* Status(DWORD status) {
  if (status & JOB_STATUS_DELETING) return "deleting";
  if (status & JOB_STATUS_SPOOLING) return "spooling";
  if (status & JOB_STATUS_ERROR) return "error";
  return "queued";
}

std::string Time(const SYSTEMTIME& t) {
  char text[64];
  std::snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& file, const std::string& what) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw qvhost::CommandError{"cannot read " + what};
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw qvhost::CommandError{"cannot read " + what};
  return bytes;
}

void Ops(std::optional<DWORD> id, const std::optional<std::string>& path) {
  if (id.has_value() == path.has_value()) throw qvhost::CommandError{"give either a job id or --file PATH", 2};
  std::vector<uint8_t> bytes;
  if (id) {
    auto job = qv::spooler::FindJob(*id);
    if (!job) throw qvhost::CommandError{"no job " + std::to_string(*id)};
    const auto file = qv::spooler::SpoolFilePath(job->id);
    bytes = ReadBytes(file, "the spool file " + file.string());
  } else {
    bytes = ReadBytes(*path, "\"" + *path + "\"");
  }
  const qv::device::QntReading reading = qv::device::ReadQntJob(bytes);
  for (const auto& record : reading.records) std::cout << qv::device::FormatQntRecord(record) << '\n';
  std::cout << "end ops=" << reading.operators << " bytes=" << reading.bytes << '\n';
  std::cout.flush();
  if (!reading.ok) throw qvhost::CommandError{"the stream cannot be read past byte " + std::to_string(reading.bytes)};
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* jobs = app.add_subcommand("jobs", "print jobs and their spool files")->require_subcommand(1);
  jobs->add_subcommand("list", "all jobs by id, one a line after a header line")->callback([] {
    std::cout << "ID\tPRINTER\tDOCUMENT\tUSER\tDATATYPE\tPAGES\tSIZE\tSTATUS\tSUBMITTED\n";
    for (const auto& job : qv::spooler::ListJobs()) {
      std::cout << job.id << '\t' << qvhost::Field(job.printer) << '\t' << qvhost::Field(job.document) << '\t'
                << qvhost::Field(job.user) << '\t' << qvhost::Field(job.datatype) << '\t' << job.pages << '\t'
                << job.size << '\t' << Status(job.status) << '\t' << Time(job.submitted) << '\n';
    }
  });

  static DWORD opsId = 0;
  static std::string opsFile;
  auto* ops = jobs->add_subcommand("ops", "read a job's bytes as the printer does: one record a line");
  auto* opsIdOption = ops->add_option("id", opsId, "job id");
  auto* opsFileOption = ops->add_option("--file", opsFile, "a file holding a job or a bare QNT stream");
  ops->callback([opsIdOption, opsFileOption] {
    Ops(opsIdOption->count() ? std::optional<DWORD>(opsId) : std::nullopt,
        opsFileOption->count() ? std::optional<std::string>(opsFile) : std::nullopt);
  });

  static DWORD showId = 0;
  static bool showData = false;
  auto* show = jobs->add_subcommand("show", "one job's record, or with --data its spool bytes");
  show->add_option("id", showId, "job id")->required();
  show->add_flag("--data", showData, "the spool file's bytes, escaped as `header` shows them");
  show->callback([] {
    auto job = qv::spooler::FindJob(showId);
    if (!job) throw qvhost::CommandError{"no job " + std::to_string(showId)};
    auto file = qv::spooler::SpoolFilePath(job->id);
    if (showData) {
      std::ifstream in(file, std::ios::binary);
      if (!in) throw qvhost::CommandError{"cannot read the spool file " + file.string()};
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      qvhost::PrintEscapedLines(bytes);
      return;
    }
    std::cout << "id: " << job->id << "\n"
              << "printer: " << qvhost::Field(job->printer) << "\n"
              << "document: " << qvhost::Field(job->document) << "\n"
              << "user: " << qvhost::Field(job->user) << "\n"
              << "machine: " << qvhost::Field(job->machine) << "\n"
              << "datatype: " << qvhost::Field(job->datatype) << "\n"
              << "output: " << qvhost::Field(job->outputFile) << "\n"
              << "pages: " << job->pages << "\n"
              << "size: " << job->size << "\n"
              << "status: " << Status(job->status) << "\n"
              << "priority: " << job->priority << "\n"
              << "position: " << job->position << "\n"
              << "submitted: " << Time(job->submitted) << "\n"
              << "spool file: " << file.string() << "\n";
  });

  static std::vector<DWORD> removeIds;
  auto* remove = jobs->add_subcommand("remove", "delete jobs with their spool files (also: jobs cancel)");
  remove->alias("cancel");
  remove->add_option("id", removeIds, "job ids")->required();
  remove->callback([] {
    // Every id is checked before any job goes.
    std::vector<qv::spooler::JobRecord> found;
    for (DWORD id : removeIds) {
      auto job = qv::spooler::FindJob(id);
      if (!job) throw qvhost::CommandError{"no job " + std::to_string(id) + "; no job was removed"};
      found.push_back(*job);
    }
    for (const auto& job : found) {
      // An administrator removes any job; another user only their own, which the spooler checks.
      const std::string name = qv::Utf16ToUtf8(job.printer);
      std::optional<qvhost::Printer> printer;
      try {
        printer.emplace(name, PRINTER_ALL_ACCESS);
      } catch (const qvhost::CommandError&) {
        printer.emplace(name, PRINTER_ACCESS_USE);
      }
      if (!SetJobW(printer->get(), job.id, 0, nullptr, JOB_CONTROL_DELETE))
        qvhost::FailWithError("job " + std::to_string(job.id), GetLastError());
      const bool spooling = job.status & JOB_STATUS_SPOOLING;
      std::cout << "job " << job.id << (spooling ? " marked for deletion: it goes when its writer ends it\n"
                                                  : " removed with its spool file\n");
    }
  });
});

}  // namespace
