#include "platform/spooler/jobs.h"

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/base/utf.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sysinfo.h"
#include "platform/machine/machine.h"
#include "platform/registry/db_statement.h"
#include "platform/registry/registry.h"
#include "platform/spooler/forms_names.h"
#include "platform/spooler/printer_handles.h"
#include "platform/spooler/spool_files.h"
#include "platform/spooler/spooler_faults.h"
#include "platform/spooler/spooler_info_writer.h"
#include "platform/spooler/spooler_store.h"

namespace qv::spooler {

namespace {

constexpr std::size_t kMaxJobText = 1024;  // longest document name, data type or output file taken
constexpr const char16_t* kPrintProcessor = u"winprint";

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS jobs(id INTEGER PRIMARY KEY AUTOINCREMENT, printer TEXT NOT NULL,"
    " printer_fold TEXT NOT NULL, machine TEXT NOT NULL, user TEXT NOT NULL, document TEXT NOT NULL,"
    " datatype TEXT NOT NULL, output_file TEXT NOT NULL, status INTEGER NOT NULL, priority INTEGER NOT NULL,"
    " queue_order INTEGER NOT NULL, pages INTEGER NOT NULL, size INTEGER NOT NULL, submitted INTEGER NOT NULL)";

constexpr const char16_t* kDatatypes[] = {u"RAW",          u"RAW [FF appended]", u"RAW [FF auto]", u"TEXT",
                                          u"NT EMF 1.003", u"NT EMF 1.006",      u"NT EMF 1.007",  u"NT EMF 1.008"};

// What this process holds of a job it is writing through a handle.
struct OpenJob {
  DWORD id = 0;
  std::FILE* file = nullptr;
  bool pageOpen = false;
  DWORD pages = 0;
  std::uint64_t size = 0;
  DWORD writes = 0;  // WritePrinter calls so far
  // The database's change stamp when the job's printer was last found there.
  std::optional<std::uint64_t> printerFoundAt;
};

std::optional<WriteFault> ReadWriteFault() {
  if (!Machine::IsOpen()) return std::nullopt;
  std::optional<std::string> text = Machine::Current().Knob(kFaultWritePrinterKnob);
  return text ? ParseWriteFault(*text) : std::nullopt;
}

std::mutex g_openMutex;
std::unordered_map<HANDLE, OpenJob> g_open;

// The process writing each job that is still spooling: a job whose writer is gone is never ended.
constexpr const char* kOwnerSchema =
    "CREATE TABLE IF NOT EXISTS job_owners(job INTEGER PRIMARY KEY, pid INTEGER NOT NULL, started INTEGER NOT NULL)";

void EnsureSchema(MachineDb& db) {
  db.EnsureSchema("spooler.jobs", kSchema);
  db.EnsureSchema("spooler.job_owners", kOwnerSchema);
}

// The state (field 3) and start time (clock ticks after boot, field 22) of a process's stat record;
// the start time is 0 when unreadable. The start time keeps a process id taken again by a later
// process from passing for the job's writer.
struct ProcessStat {
  char state = '?';
  std::int64_t started = 0;
};

ProcessStat ReadProcessStat(std::int64_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold spaces: the fields are counted after its last ')'.
  const std::size_t close = record.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(record.substr(close + 1));
  ProcessStat stat;
  std::string field;
  for (int i = 3; i <= 22; ++i) {
    if (!(fields >> field)) return {};
    if (i == 3) stat.state = field.empty() ? '?' : field[0];
  }
  try {
    stat.started = std::stoll(field);
  } catch (const std::exception&) {
    stat.started = 0;
  }
  return stat;
}

std::int64_t ProcessStartTime(std::int64_t pid) { return ReadProcessStat(pid).started; }

bool IsProcessAlive(std::int64_t pid, std::int64_t started) {
  if (pid <= 0) return false;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
  // A writer that ended but that its parent has not yet waited for is gone all the same.
  const ProcessStat stat = ReadProcessStat(pid);
  if (stat.state == 'Z' || stat.state == 'X') return false;
  return started == 0 || stat.started == started;
}

// Jobs still spooling whose writing process has gone are removed with their spool files, as the
// spooler removes the job of a writer that went away.
// The tables are set up first, so that a caller reading them after this finds them on a read-only
// root too.
void RemoveOrphanedJobs(MachineDb& db) {
  EnsureSchema(db);
  if (db.IsReadOnly()) return;
  std::vector<std::int64_t> orphans;
  {
    DbStatement st(db,
                   "SELECT o.job, o.pid, o.started, j.status FROM job_owners AS o LEFT JOIN jobs AS j ON j.id = o.job");
    while (st.Step()) {
      const bool spooling = (st.Int(3) & JOB_STATUS_SPOOLING) != 0;
      if (!spooling || !IsProcessAlive(st.Int(1), st.Int(2))) orphans.push_back(st.Int(0));
    }
  }
  if (orphans.empty()) return;
  Transaction tx(db);
  for (std::int64_t job : orphans) {
    DbStatement check(db, "SELECT status FROM jobs WHERE id = ?");
    check.Bind(1, job);
    if (check.Step() && (check.Int(0) & JOB_STATUS_SPOOLING) != 0) {
      std::error_code ec;
      std::filesystem::remove(SpoolFilePath(static_cast<DWORD>(job)), ec);
      DbStatement(db, "DELETE FROM jobs WHERE id = ?").Bind(1, job).Run();
    }
    DbStatement(db, "DELETE FROM job_owners WHERE job = ?").Bind(1, job).Run();
  }
  tx.Commit();
}

SYSTEMTIME ToSystemTime(std::int64_t ticks) {
  FILETIME fileTime = qv::ToFileTime(static_cast<ULONGLONG>(ticks));
  SYSTEMTIME time{};
  FileTimeToSystemTime(&fileTime, &time);
  return time;
}

std::optional<std::u16string> PrinterOf(HANDLE printer) {
  std::u16string name;
  if (PrinterNameOfHandle(printer, name) != ERROR_SUCCESS) return std::nullopt;
  return name;
}

std::string Fold(std::u16string_view text) { return Utf16ToUtf8(qv::registry::FoldName(text)); }

// Reads an optional caller text; false when it is longer than we take.
bool ReadText(LPCWSTR text, std::u16string& out) {
  out.clear();
  if (!text || !*text) return true;
  return forms_names::ReadName(text, kMaxJobText, out);
}

constexpr const char* kSelect =
    "SELECT id, printer, machine, user, document, datatype, output_file, status, priority, pages, size, submitted,"
    " (SELECT COUNT(*) FROM jobs AS o WHERE o.printer_fold = jobs.printer_fold AND o.queue_order <= jobs.queue_order)"
    " FROM jobs";

JobRecord ReadJob(DbStatement& st) {
  JobRecord job;
  job.id = static_cast<DWORD>(st.Int(0));
  job.printer = Utf8ToUtf16(st.Text(1));
  job.machine = Utf8ToUtf16(st.Text(2));
  job.user = Utf8ToUtf16(st.Text(3));
  job.document = Utf8ToUtf16(st.Text(4));
  job.datatype = Utf8ToUtf16(st.Text(5));
  job.outputFile = Utf8ToUtf16(st.Text(6));
  job.status = static_cast<DWORD>(st.Int(7));
  job.priority = static_cast<DWORD>(st.Int(8));
  job.pages = static_cast<DWORD>(st.Int(9));
  job.size = static_cast<std::uint64_t>(st.Int(10));
  job.submitted = ToSystemTime(st.Int(11));
  job.position = static_cast<DWORD>(st.Int(12));
  return job;
}

std::optional<JobRecord> SelectJob(MachineDb& db, DWORD id) {
  RemoveOrphanedJobs(db);
  EnsureSchema(db);
  DbStatement st(db, (std::string(kSelect) + " WHERE id = ?").c_str());
  st.Bind(1, static_cast<std::int64_t>(id));
  if (!st.Step()) return std::nullopt;
  JobRecord job = ReadJob(st);
  // A job this process is writing knows its size and pages better than its stored record.
  std::lock_guard lock(g_openMutex);
  for (const auto& [handle, open] : g_open) {
    if (open.id == id) {
      job.size = open.size;
      job.pages = open.pages;
    }
  }
  return job;
}

void UpdateProgress(MachineDb& db, const OpenJob& job, std::optional<DWORD> status) {
  if (status) {
    DbStatement(db, "UPDATE jobs SET pages = ?, size = ?, status = ? WHERE id = ?")
        .Bind(1, job.pages)
        .Bind(2, static_cast<std::int64_t>(job.size))
        .Bind(3, *status)
        .Bind(4, job.id)
        .Run();
  } else {
    // A page's progress: nothing cached reads it.
    const MachineDb::RowsNoCacheReads progress(db);
    DbStatement(db, "UPDATE jobs SET pages = ?, size = ? WHERE id = ?")
        .Bind(1, job.pages)
        .Bind(2, static_cast<std::int64_t>(job.size))
        .Bind(3, job.id)
        .Run();
  }
}

DWORD Report(DWORD error) {
  SetLastError(error);
  return error;
}

BOOL ReportBool(DWORD error) { return Report(error) == ERROR_SUCCESS ? TRUE : FALSE; }

// Reports a failed StartDocPrinterW: job id 0.
DWORD NoJob(DWORD error) {
  Report(error);
  return 0;
}

// Whether the handle still stands for a printer. A job writes a page in many small pieces, so the
// answer is kept with the open job for as long as the database stays as it was.
bool PrinterStillThere(HANDLE printer) {
  store::OpenPrinter open;
  if (store::LookupHandle(printer, open) != ERROR_SUCCESS) return false;
  std::optional<std::uint64_t> foundAt;
  {
    std::lock_guard lock(g_openMutex);
    if (auto it = g_open.find(printer); it != g_open.end()) foundAt = it->second.printerFoundAt;
  }
  std::uint64_t now = 0;
  const DWORD error = GuardDbCall([&](MachineDb& db) -> DWORD {
    now = db.DataStamp();
    if (foundAt == now) return ERROR_SUCCESS;
    std::u16string name;
    return PrinterNameOfHandle(printer, name);
  });
  if (error != ERROR_SUCCESS) return false;
  std::lock_guard lock(g_openMutex);
  if (auto it = g_open.find(printer); it != g_open.end()) it->second.printerFoundAt = now;
  return true;
}

// Runs `body` on the handle's open job; ERROR_SPL_NO_STARTDOC when it has none.
template <typename Body>
DWORD WithOpenJob(HANDLE printer, Body body) {
  if (!PrinterStillThere(printer)) return ERROR_INVALID_HANDLE;
  std::lock_guard lock(g_openMutex);
  auto it = g_open.find(printer);
  if (it == g_open.end()) return ERROR_SPL_NO_STARTDOC;
  return body(it->second);
}

bool HasOpenJob(HANDLE printer) {
  std::lock_guard lock(g_openMutex);
  return g_open.count(printer) != 0;
}

DWORD FinishJob(HANDLE printer, bool abort) {
  OpenJob job;
  {
    std::lock_guard lock(g_openMutex);
    auto it = g_open.find(printer);
    if (it == g_open.end()) return ERROR_SPL_NO_STARTDOC;
    job = it->second;
    g_open.erase(it);
  }
  bool closed = std::fclose(job.file) == 0;
  // A job deleted while it was being spooled goes once its writer is done with it.
  if (!abort) {
    GuardDbCall([&](MachineDb& db) -> DWORD {
      EnsureSchema(db);
      DbStatement st(db, "SELECT status FROM jobs WHERE id = ?");
      st.Bind(1, job.id);
      abort = st.Step() && (static_cast<DWORD>(st.Int(0)) & JOB_STATUS_DELETING);
      return ERROR_SUCCESS;
    });
  }
  if (abort) {
    std::error_code ec;
    std::filesystem::remove(SpoolFilePath(job.id), ec);
    return GuardDbCall([&](MachineDb& db) -> DWORD {
      EnsureSchema(db);
      DbStatement(db, "DELETE FROM jobs WHERE id = ?").Bind(1, job.id).Run();
      DbStatement(db, "DELETE FROM job_owners WHERE job = ?").Bind(1, job.id).Run();
      return ERROR_SUCCESS;
    });
  }
  DWORD error = GuardDbCall([&](MachineDb& db) -> DWORD {
    EnsureSchema(db);
    // Spooling is over; with no device behind the queue the job stays there, complete.
    UpdateProgress(db, job, closed ? 0 : JOB_STATUS_ERROR);
    DbStatement(db, "DELETE FROM job_owners WHERE job = ?").Bind(1, job.id).Run();
    return ERROR_SUCCESS;
  });
  return error ? error : (closed ? ERROR_SUCCESS : ERROR_WRITE_FAULT);
}

// The fields that JOB_INFO_1W and JOB_INFO_2W share. The strings go into the buffer in field order,
// so a level's own strings that come after pDocument are written after this.
template <class Info>
void FillCommonJobFields(const JobRecord& job, InfoWriter& w, Info& info) {
  info.JobId = job.id;
  info.pPrinterName = w.String(job.printer);
  info.pMachineName = w.String(job.machine);
  info.pUserName = w.String(job.user);
  info.pDocument = w.String(job.document);
  info.Status = job.status;
  info.Priority = job.priority;
  info.Position = job.position;
  info.TotalPages = job.pages;
  info.Submitted = job.submitted;
}

DWORD PackJob(const JobRecord& job, DWORD level, LPBYTE buffer, DWORD size, LPDWORD pcbNeeded) {
  if (level == 1) {
    return WriteInfoChecked(sizeof(JOB_INFO_1W), 1, buffer, size, pcbNeeded, [&](InfoWriter& w) {
      JOB_INFO_1W info{};
      FillCommonJobFields(job, w, info);
      info.pDatatype = w.String(job.datatype);
      w.Store(0, info);
    });
  }
  return WriteInfoChecked(sizeof(JOB_INFO_2W), 1, buffer, size, pcbNeeded, [&](InfoWriter& w) {
    JOB_INFO_2W info{};
    FillCommonJobFields(job, w, info);
    info.pNotifyName = w.String(job.user);
    info.pDatatype = w.String(job.datatype);
    info.pPrintProcessor = w.String(kPrintProcessor);
    info.pParameters = w.String(u"");
    info.Size = job.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(job.size);
    w.Store(0, info);
  });
}

// Moves a job to `position` (1-based) among its printer's jobs.
void MoveJob(MachineDb& db, const JobRecord& job, DWORD position) {
  std::vector<std::int64_t> ids;
  DbStatement list(db, "SELECT id FROM jobs WHERE printer_fold = ? AND id <> ? ORDER BY queue_order");
  list.Bind(1, Fold(job.printer)).Bind(2, job.id);
  while (list.Step()) ids.push_back(list.Int(0));
  ids.insert(ids.begin() + (position - 1), job.id);
  DbStatement update(db, "UPDATE jobs SET queue_order = ? WHERE id = ?");
  for (std::size_t i = 0; i < ids.size(); ++i) {
    update.Reset();
    update.Bind(1, static_cast<std::int64_t>(i + 1)).Bind(2, ids[i]).Run();
  }
}

}  // namespace

std::filesystem::path SpoolFilePath(DWORD id) {
  char name[32];
  std::snprintf(name, sizeof(name), "%05u.spl", static_cast<unsigned>(id));
  return Machine::Current().SpoolDir() / name;
}

std::vector<JobRecord> ListJobs() {
  std::vector<JobRecord> jobs;
  DWORD error = GuardDbCall([&](MachineDb& db) -> DWORD {
    RemoveOrphanedJobs(db);
    DbStatement st(db, (std::string(kSelect) + " ORDER BY id").c_str());
    while (st.Step()) jobs.push_back(ReadJob(st));
    return ERROR_SUCCESS;
  });
  if (error) throw std::runtime_error("cannot read the jobs of machine.db (error " + std::to_string(error) + ")");
  return jobs;
}

std::optional<JobRecord> FindJob(DWORD id) {
  std::optional<JobRecord> job;
  DWORD error = GuardDbCall([&](MachineDb& db) -> DWORD {
    job = SelectJob(db, id);
    return ERROR_SUCCESS;
  });
  if (error) throw std::runtime_error("cannot read the jobs of machine.db (error " + std::to_string(error) + ")");
  return job;
}

void EndJobOfClosingHandle(HANDLE hPrinter) { FinishJob(hPrinter, false); }

std::vector<DWORD> DeleteJobsOfPrinter(MachineDb& db, std::u16string_view printer) {
  RemoveOrphanedJobs(db);
  std::vector<DWORD> gone;
  DbStatement list(db, "SELECT id FROM jobs WHERE printer_fold = ? AND (status & ?) = 0");
  list.Bind(1, Fold(printer)).Bind(2, JOB_STATUS_SPOOLING);
  while (list.Step()) gone.push_back(static_cast<DWORD>(list.Int(0)));
  DbStatement(db, "UPDATE jobs SET status = status | ? WHERE printer_fold = ? AND (status & ?) <> 0")
      .Bind(1, JOB_STATUS_DELETING)
      .Bind(2, Fold(printer))
      .Bind(3, JOB_STATUS_SPOOLING)
      .Run();
  DbStatement(db, "DELETE FROM jobs WHERE printer_fold = ? AND (status & ?) = 0")
      .Bind(1, Fold(printer))
      .Bind(2, JOB_STATUS_SPOOLING)
      .Run();
  return gone;
}

}  // namespace qv::spooler

using namespace qv::spooler;
using qv::GuardDbCall;

DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  auto printer = PrinterOf(hPrinter);
  if (!printer) return NoJob(ERROR_INVALID_HANDLE);
  if (Level != 1) return NoJob(ERROR_INVALID_LEVEL);
  if (SpoolerCallFails("StartDocPrinterW")) return NoJob(ERROR_INVALID_PRINTER_STATE);
  const auto* doc = reinterpret_cast<const DOC_INFO_1W*>(pDocInfo);
  if (!doc) return NoJob(ERROR_INVALID_PARAMETER);
  std::u16string document, output, datatype;
  if (!ReadText(doc->pDocName, document) || !ReadText(doc->pOutputFile, output) || !ReadText(doc->pDatatype, datatype))
    return NoJob(ERROR_INVALID_PARAMETER);
  if (datatype.empty()) datatype = u"RAW";
  bool known = false;
  for (const char16_t* name : kDatatypes) {
    if (qv::registry::FoldName(name) == qv::registry::FoldName(datatype)) {
      datatype = name;
      known = true;
    }
  }
  if (!known) return NoJob(ERROR_INVALID_DATATYPE);
  {
    std::lock_guard lock(g_openMutex);
    if (g_open.count(hPrinter)) return NoJob(ERROR_INVALID_PRINTER_STATE);
  }
  DWORD id = 0;
  std::FILE* file = nullptr;
  DWORD error = GuardDbCall([&](qv::MachineDb& db) -> DWORD {
    // A machine this process may only read cannot take a spool file.
    if (db.IsReadOnly()) return ERROR_ACCESS_DENIED;
    EnsureSchema(db);
    qv::Transaction tx(db);
    qv::DbStatement order(db, "SELECT COALESCE(MAX(queue_order), 0) + 1 FROM jobs WHERE printer_fold = ?");
    order.Bind(1, Fold(*printer));
    order.Step();
    std::int64_t queueOrder = order.Int(0);
    qv::DbStatement insert(db,
                           "INSERT INTO jobs(printer, printer_fold, machine, user, document, datatype, output_file,"
                           " status, priority, queue_order, pages, size, submitted)"
                           " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?)");
    insert.Bind(1, qv::Utf16ToUtf8(*printer)).Bind(2, Fold(*printer));
    insert.Bind(3, qv::Utf16ToUtf8(u"\\\\" + qv::MachineComputerName()));
    insert.Bind(4, qv::Utf16ToUtf8(qv::MachineUserName()));
    insert.Bind(5, qv::Utf16ToUtf8(document)).Bind(6, qv::Utf16ToUtf8(datatype)).Bind(7, qv::Utf16ToUtf8(output));
    insert.Bind(8, JOB_STATUS_SPOOLING)
        .Bind(9, DEF_PRIORITY)
        .Bind(10, queueOrder)
        .Bind(11, static_cast<std::int64_t>(qv::ClockNow()));
    insert.Run();
    id = static_cast<DWORD>(sqlite3_last_insert_rowid(db.Handle()));
    const std::int64_t pid = ::getpid();
    qv::DbStatement(db, "INSERT OR REPLACE INTO job_owners(job, pid, started) VALUES(?, ?, ?)")
        .Bind(1, static_cast<std::int64_t>(id))
        .Bind(2, pid)
        .Bind(3, ProcessStartTime(pid))
        .Run();
    file = std::fopen(SpoolFilePath(id).c_str(), "wb");
    if (!file) return ERROR_CANTWRITE;
    tx.Commit();
    return ERROR_SUCCESS;
  });
  if (error) return NoJob(error);
  std::lock_guard lock(g_openMutex);
  OpenJob& job = g_open[hPrinter];
  job = OpenJob{};
  job.id = id;
  job.file = file;
  Report(ERROR_SUCCESS);
  return id;
}

BOOL StartPagePrinter(HANDLE hPrinter) {
  if (SpoolerCallFails("StartPagePrinter")) return ReportBool(ERROR_INVALID_PRINTER_STATE);
  return ReportBool(WithOpenJob(hPrinter, [](OpenJob& job) -> DWORD {
    job.pageOpen = true;
    ++job.pages;
    return ERROR_SUCCESS;
  }));
}

BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  if (pcWritten) *pcWritten = 0;
  const std::optional<WriteFault> fault = ReadWriteFault();
  return ReportBool(WithOpenJob(hPrinter, [&](OpenJob& job) -> DWORD {
    if (!pcWritten || (!pBuf && cbBuf > 0)) return ERROR_INVALID_PARAMETER;
    DWORD wanted = cbBuf;
    ++job.writes;
    if (fault && fault->nth == job.writes) {
      if (!fault->takes) return ERROR_WRITE_FAULT;
      wanted = std::min(cbBuf, *fault->takes);
    }
    std::size_t written = wanted ? std::fwrite(pBuf, 1, wanted, job.file) : 0;
    if (written == wanted && wanted && std::fflush(job.file) != 0) written = 0;
    job.size += written;
    *pcWritten = static_cast<DWORD>(written);
    return written == wanted ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
  }));
}

BOOL EndPagePrinter(HANDLE hPrinter) {
  OpenJob snapshot;
  DWORD error = WithOpenJob(hPrinter, [&](OpenJob& job) -> DWORD {
    job.pageOpen = false;
    snapshot = job;
    return ERROR_SUCCESS;
  });
  if (error) return ReportBool(error);
  return ReportBool(GuardDbCall([&](qv::MachineDb& db) -> DWORD {
    EnsureSchema(db);
    UpdateProgress(db, snapshot, std::nullopt);
    return ERROR_SUCCESS;
  }));
}

BOOL EndDocPrinter(HANDLE hPrinter) {
  // A job still being spooled ends even when its printer was removed meanwhile: the removal
  // marked it deleting, and ending it is what removes it.
  if (!HasOpenJob(hPrinter) && !PrinterOf(hPrinter)) return ReportBool(ERROR_INVALID_HANDLE);
  return ReportBool(FinishJob(hPrinter, false));
}

BOOL AbortPrinter(HANDLE hPrinter) {
  if (!HasOpenJob(hPrinter) && !PrinterOf(hPrinter)) return ReportBool(ERROR_INVALID_HANDLE);
  return ReportBool(FinishJob(hPrinter, true));
}

BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded) {
  auto printer = PrinterOf(hPrinter);
  if (!printer) return ReportBool(ERROR_INVALID_HANDLE);
  if (Level != 1 && Level != 2) return ReportBool(ERROR_INVALID_LEVEL);
  return ReportBool(GuardDbCall([&](qv::MachineDb& db) -> DWORD {
    auto job = SelectJob(db, JobId);
    if (!job || qv::registry::FoldName(job->printer) != qv::registry::FoldName(*printer))
      return ERROR_INVALID_PARAMETER;
    return PackJob(*job, Level, pJob, cbBuf, pcbNeeded);
  }));
}

namespace {

// Deletes the job's record, or marks it deleting while it is still being spooled; `gone` tells
// whether its spool file is to be removed once the change is committed.
DWORD DeleteJob(qv::MachineDb& db, HANDLE printer, const JobRecord& job, bool& gone) {
  DWORD access = 0;
  if (HandleAccess(printer, access) != ERROR_SUCCESS) return ERROR_INVALID_HANDLE;
  if (!(access & PRINTER_ACCESS_ADMINISTER) &&
      qv::registry::FoldName(job.user) != qv::registry::FoldName(qv::MachineUserName()))
    return ERROR_ACCESS_DENIED;
  if (job.status & JOB_STATUS_SPOOLING) {
    qv::DbStatement(db, "UPDATE jobs SET status = status | ? WHERE id = ?")
        .Bind(1, JOB_STATUS_DELETING)
        .Bind(2, job.id)
        .Run();
    return ERROR_SUCCESS;
  }
  qv::DbStatement(db, "DELETE FROM jobs WHERE id = ?").Bind(1, job.id).Run();
  gone = true;
  return ERROR_SUCCESS;
}

}  // namespace

BOOL SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command) {
  auto printer = PrinterOf(hPrinter);
  if (!printer) return ReportBool(ERROR_INVALID_HANDLE);
  if (Command != 0 && Command != JOB_CONTROL_DELETE && Command != JOB_CONTROL_CANCEL)
    return ReportBool(ERROR_NOT_SUPPORTED);
  if (Level > 2 || (Level == 0 && Command == 0)) return ReportBool(ERROR_INVALID_LEVEL);
  if (Level != 0 && !pJob) return ReportBool(ERROR_INVALID_PARAMETER);
  DWORD priority = 0, position = 0;
  LPCWSTR documentText = nullptr;
  if (Level == 1) {
    const auto* info = reinterpret_cast<const JOB_INFO_1W*>(pJob);
    priority = info->Priority;
    position = info->Position;
    documentText = info->pDocument;
  } else if (Level == 2) {
    const auto* info = reinterpret_cast<const JOB_INFO_2W*>(pJob);
    priority = info->Priority;
    position = info->Position;
    documentText = info->pDocument;
  }
  std::u16string document;
  if (Level != 0 && (priority < MIN_PRIORITY || priority > MAX_PRIORITY || !ReadText(documentText, document)))
    return ReportBool(ERROR_INVALID_PARAMETER);
  bool gone = false;
  const DWORD error = GuardDbCall([&](qv::MachineDb& db) -> DWORD {
    qv::Transaction tx(db);
    auto job = SelectJob(db, JobId);
    if (!job || qv::registry::FoldName(job->printer) != qv::registry::FoldName(*printer))
      return ERROR_INVALID_PARAMETER;
    if (Level != 0) {
      if (position != JOB_POSITION_UNSPECIFIED) {
        qv::DbStatement count(db, "SELECT COUNT(*) FROM jobs WHERE printer_fold = ?");
        count.Bind(1, Fold(job->printer));
        count.Step();
        if (position > static_cast<DWORD>(count.Int(0))) return ERROR_INVALID_PARAMETER;
        MoveJob(db, *job, position);
      }
      qv::DbStatement update(
          db, "UPDATE jobs SET priority = ?, document = CASE WHEN ? THEN ? ELSE document END WHERE id = ?");
      update.Bind(1, priority).Bind(2, documentText ? 1 : 0).Bind(3, qv::Utf16ToUtf8(document)).Bind(4, JobId);
      update.Run();
    }
    if (Command != 0)
      if (DWORD error = DeleteJob(db, hPrinter, *job, gone)) return error;
    tx.Commit();
    return ERROR_SUCCESS;
  });
  if (gone) {
    std::error_code ec;
    std::filesystem::remove(SpoolFilePath(JobId), ec);
  }
  return ReportBool(error);
}
