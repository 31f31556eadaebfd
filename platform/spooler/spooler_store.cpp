#include "platform/spooler/spooler_store.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"
#include "platform/registry/db_statement.h"
#include "platform/registry/registry.h"
#include "platform/spooler/spooler_devmode.h"

namespace qv::spooler::store {
namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS spl_drivers(
  fold TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  core TEXT NOT NULL,
  driver_path TEXT NOT NULL,
  data_file TEXT NOT NULL,
  config_file TEXT NOT NULL,
  help_file TEXT NOT NULL,
  dependent_files TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS spl_printers(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  fold TEXT NOT NULL UNIQUE,
  driver TEXT NOT NULL,
  port TEXT NOT NULL,
  comment TEXT NOT NULL DEFAULT '',
  location TEXT NOT NULL DEFAULT '',
  attributes INTEGER NOT NULL,
  devmode BLOB);
CREATE TABLE IF NOT EXISTS spl_user_devmodes(
  printer INTEGER NOT NULL,
  user TEXT NOT NULL,
  devmode BLOB NOT NULL,
  PRIMARY KEY(printer, user));
)sql";

constexpr const char* kPrinterColumns = "id, name, driver, port, comment, location, attributes, devmode";

Printer ReadPrinter(DbStatement& st) {
  Printer p;
  p.id = st.Int(0);
  p.name = FromDb(st.Text(1));
  p.driver = FromDb(st.Text(2));
  p.port = FromDb(st.Text(3));
  p.comment = FromDb(st.Text(4));
  p.location = FromDb(st.Text(5));
  p.attributes = static_cast<DWORD>(st.Int(6));
  if (!st.IsNull(7)) p.devmode = StoredDevmode(st.Blob(7));
  return p;
}

void BindDevmode(DbStatement& st, int index, const std::optional<std::vector<std::uint8_t>>& devmode) {
  if (devmode) st.BindBlob(index, devmode->data(), devmode->size());
  else st.BindNull(index);
}

std::string JoinLines(const std::vector<std::u16string>& items) {
  std::string out;
  for (const auto& item : items) {
    out += ToDb(item);
    out += '\n';
  }
  return out;
}

std::vector<std::u16string> SplitLines(const std::string& text) {
  std::vector<std::u16string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) out.push_back(FromDb(text.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

std::mutex g_handlesMutex;
struct HandleEntry {
  OpenPrinter open;
  unsigned generation;
};
std::unordered_map<std::uintptr_t, HandleEntry> g_handles;
std::uintptr_t g_nextHandle = 0x200000;

}  // namespace

// Made once per machine; a machine that has the tables already is only read, so that a read-only
// machine.db still answers reads.
static std::atomic<unsigned> g_schemaGeneration{0};

void EnsureSchema(MachineDb& db) {
  unsigned generation = Machine::Current().Generation();
  if (g_schemaGeneration.load() == generation) return;
  DbStatement present(db,
                      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                      "name IN ('spl_drivers', 'spl_printers', 'spl_user_devmodes')");
  if (!present.Step() || present.Int(0) != 3) db.EnsureSchema("spooler.printers", kSchema);
  g_schemaGeneration.store(generation);
}

std::string ToDb(std::u16string_view text) { return Utf16ToUtf8(text); }
std::u16string FromDb(const std::string& text) { return Utf8ToUtf16(text); }
std::string Fold(std::u16string_view name) { return Utf16ToUtf8(registry::FoldName(name)); }

std::optional<Printer> FindPrinter(MachineDb& db, std::u16string_view name) {
  DbStatement st(db, (std::string("SELECT ") + kPrinterColumns + " FROM spl_printers WHERE fold = ?").c_str());
  st.Bind(1, Fold(name));
  if (!st.Step()) return std::nullopt;
  // The fold column is UTF-8, where every lone surrogate reads as U+FFFD: the names themselves are
  // compared as UTF-16, so that such a name finds no other printer.
  Printer found = ReadPrinter(st);
  if (registry::FoldName(found.name) != registry::FoldName(name)) return std::nullopt;
  return found;
}

std::optional<Printer> FindPrinter(MachineDb& db, std::int64_t id) {
  DbStatement st(db, (std::string("SELECT ") + kPrinterColumns + " FROM spl_printers WHERE id = ?").c_str());
  st.Bind(1, id);
  if (!st.Step()) return std::nullopt;
  return ReadPrinter(st);
}

std::optional<PrinterNames> FindPrinterNames(MachineDb& db, std::int64_t id) {
  DbStatement st(db, "SELECT name, driver FROM spl_printers WHERE id = ?");
  st.Bind(1, id);
  if (!st.Step()) return std::nullopt;
  return PrinterNames{FromDb(st.Text(0)), FromDb(st.Text(1))};
}

std::vector<Printer> AllPrinters(MachineDb& db) {
  DbStatement st(db, (std::string("SELECT ") + kPrinterColumns + " FROM spl_printers ORDER BY id").c_str());
  std::vector<Printer> out;
  while (st.Step()) out.push_back(ReadPrinter(st));
  return out;
}

void InsertPrinter(MachineDb& db, const Printer& p) {
  DbStatement st(db,
                 "INSERT INTO spl_printers(name, fold, driver, port, comment, location, attributes, devmode) "
                 "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
  st.Bind(1, ToDb(p.name)).Bind(2, Fold(p.name)).Bind(3, ToDb(p.driver)).Bind(4, ToDb(p.port));
  st.Bind(5, ToDb(p.comment)).Bind(6, ToDb(p.location)).Bind(7, static_cast<std::int64_t>(p.attributes));
  BindDevmode(st, 8, p.devmode);
  st.Run();
}

void UpdatePrinter(MachineDb& db, const Printer& p) {
  DbStatement st(db,
                 "UPDATE spl_printers SET port = ?, comment = ?, location = ?, attributes = ?, devmode = ? "
                 "WHERE id = ?");
  st.Bind(1, ToDb(p.port)).Bind(2, ToDb(p.comment)).Bind(3, ToDb(p.location));
  st.Bind(4, static_cast<std::int64_t>(p.attributes));
  BindDevmode(st, 5, p.devmode);
  st.Bind(6, p.id).Run();
}

void DeletePrinter(MachineDb& db, std::int64_t id) {
  DbStatement devmodes(db, "DELETE FROM spl_user_devmodes WHERE printer = ?");
  devmodes.Bind(1, id).Run();
  DbStatement printer(db, "DELETE FROM spl_printers WHERE id = ?");
  printer.Bind(1, id).Run();
}

std::optional<std::vector<std::uint8_t>> UserDevmode(MachineDb& db, std::int64_t printer, std::u16string_view user) {
  DbStatement st(db, "SELECT devmode FROM spl_user_devmodes WHERE printer = ? AND user = ?");
  st.Bind(1, printer).Bind(2, Fold(user));
  if (!st.Step()) return std::nullopt;
  return StoredDevmode(st.Blob(0));
}

void SetUserDevmode(MachineDb& db, std::int64_t printer, std::u16string_view user,
                    const std::vector<std::uint8_t>& devmode) {
  DbStatement st(db,
                 "INSERT INTO spl_user_devmodes(printer, user, devmode) VALUES(?, ?, ?) "
                 "ON CONFLICT(printer, user) DO UPDATE SET devmode = excluded.devmode");
  st.Bind(1, printer).Bind(2, Fold(user)).BindBlob(3, devmode.data(), devmode.size()).Run();
}

void ClearUserDevmode(MachineDb& db, std::int64_t printer, std::u16string_view user) {
  DbStatement st(db, "DELETE FROM spl_user_devmodes WHERE printer = ? AND user = ?");
  st.Bind(1, printer).Bind(2, Fold(user)).Run();
}

std::optional<Driver> FindDriver(MachineDb& db, std::u16string_view name) {
  DbStatement st(db,
                 "SELECT name, core, driver_path, data_file, config_file, help_file, dependent_files "
                 "FROM spl_drivers WHERE fold = ?");
  st.Bind(1, Fold(name));
  if (!st.Step()) return std::nullopt;
  Driver d;
  d.name = FromDb(st.Text(0));
  d.core = FromDb(st.Text(1));
  d.driverPath = FromDb(st.Text(2));
  d.dataFile = FromDb(st.Text(3));
  d.configFile = FromDb(st.Text(4));
  d.helpFile = FromDb(st.Text(5));
  d.dependentFiles = SplitLines(st.Text(6));
  return d;
}

void StoreDriver(MachineDb& db, const Driver& d) {
  DbStatement st(db,
                 "INSERT INTO spl_drivers(fold, name, core, driver_path, data_file, config_file, help_file, "
                 "dependent_files) VALUES(?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(fold) DO UPDATE SET "
                 "name = excluded.name, core = excluded.core, driver_path = excluded.driver_path, "
                 "data_file = excluded.data_file, config_file = excluded.config_file, "
                 "help_file = excluded.help_file, dependent_files = excluded.dependent_files");
  st.Bind(1, Fold(d.name)).Bind(2, ToDb(d.name)).Bind(3, ToDb(d.core)).Bind(4, ToDb(d.driverPath));
  st.Bind(5, ToDb(d.dataFile)).Bind(6, ToDb(d.configFile)).Bind(7, ToDb(d.helpFile));
  st.Bind(8, JoinLines(d.dependentFiles)).Run();
}

std::u16string CurrentUser() {
  auto user = Machine::Current().Knob(knob::kUser);
  return Utf8ToUtf16(user && !user->empty() ? *user : "User");
}

bool UserIsAdministrator() {
  auto admin = Machine::Current().Knob(knob::kAdministrator);
  return !admin || *admin != "0";
}

bool FormsMayBeChanged() {
  auto policy = Machine::Current().Knob(knob::kFormsSetForm);
  return !policy || *policy != "deny";
}

std::u16string PrinterKeyPath(std::u16string_view printerName) {
  std::u16string path = kPrintersKey;
  path += u'\\';
  path += printerName;
  return path;
}

HANDLE NewHandle(std::int64_t printer, DWORD access) {
  std::lock_guard lock(g_handlesMutex);
  std::uintptr_t value = g_nextHandle;
  g_nextHandle += 4;
  g_handles[value] = HandleEntry{OpenPrinter{printer, access}, Machine::Current().Generation()};
  return reinterpret_cast<HANDLE>(value);
}

DWORD LookupHandle(HANDLE handle, OpenPrinter& out) {
  HandleEntry entry{};
  {
    std::lock_guard lock(g_handlesMutex);
    auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == g_handles.end()) return ERROR_INVALID_HANDLE;
    entry = it->second;
  }
  if (!Machine::IsOpen() || entry.generation != Machine::Current().Generation()) return ERROR_INVALID_HANDLE;
  out = entry.open;
  return ERROR_SUCCESS;
}

bool ForgetHandle(HANDLE handle) {
  std::lock_guard lock(g_handlesMutex);
  return g_handles.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
}

}  // namespace qv::spooler::store
