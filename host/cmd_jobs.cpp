// jobs list | show ID [--data]
// `jobs list` prints one job a line, tab-separated:
//   ID PRINTER DOCUMENT USER DATATYPE PAGES SIZE STATUS SUBMITTED
// STATUS is spooling, error or queued; SUBMITTED is UTC, YYYY-MM-DDTHH:MM:SS.mmmZ.
// `jobs show ID` prints the record as "key: value" lines; with --data it writes the job's spool
// bytes, and nothing else, to standard output.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "host/command_registry.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/spooler/jobs.h"

namespace {

const char* Status(DWORD status) {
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

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* jobs = app.add_subcommand("jobs", "print jobs and their spool files")->require_subcommand(1);
  jobs->add_subcommand("list", "all jobs by id")->callback([] {
    for (const auto& job : qv::spooler::ListJobs()) {
      std::cout << job.id << '\t' << qvhost::Field(job.printer) << '\t' << qvhost::Field(job.document) << '\t'
                << qvhost::Field(job.user) << '\t' << qvhost::Field(job.datatype) << '\t' << job.pages << '\t'
                << job.size << '\t' << Status(job.status) << '\t' << Time(job.submitted) << '\n';
    }
  });

  static DWORD showId = 0;
  static bool showData = false;
  auto* show = jobs->add_subcommand("show", "one job's record, or with --data its spool bytes");
  show->add_option("id", showId, "job id")->required();
  show->add_flag("--data", showData, "write the spool file's bytes to standard output");
  show->callback([] {
    auto job = qv::spooler::FindJob(showId);
    if (!job) throw qvhost::CommandError{"no job " + std::to_string(showId)};
    auto file = qv::spooler::SpoolFilePath(job->id);
    if (showData) {
      std::ifstream in(file, std::ios::binary);
      if (!in) throw qvhost::CommandError{"cannot read the spool file " + file.string()};
      std::cout << in.rdbuf();
      std::cout.flush();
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
});

}  // namespace
