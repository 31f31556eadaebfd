#include "platform/spooler/printer_data.h"
#include "platform/spooler/printer_data_stats.h"

#include <atomic>
#include <string>
#include <vector>

#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"
#include "platform/registry/db_statement.h"
#include "platform/registry/registry.h"
#include "platform/spooler/printers.h"
#include "platform/spooler/spooler_info_writer.h"
#include "platform/spooler/spooler_store.h"

namespace {

using qv::MachineDb;
namespace store = qv::spooler::store;

// Closes a registry key when it goes out of scope.
struct KeyCloser {
  HKEY key = nullptr;
  ~KeyCloser() {
    if (key) RegCloseKey(key);
  }
};

// The registry path (below HKLM) of a printer-data key of the printer behind `handle`.
DWORD DataKeyPath(MachineDb& db, HANDLE handle, LPCWSTR keyName, std::u16string& path, DWORD& access) {
  if (!keyName || !*keyName) return ERROR_INVALID_PARAMETER;
  store::OpenPrinter open;
  if (DWORD e = store::LookupHandle(handle, open)) return e;
  store::EnsureSchema(db);
  auto printer = store::FindPrinterNames(db, open.printer);
  if (!printer) return ERROR_INVALID_HANDLE;
  path = store::PrinterKeyPath(printer->name) + u"\\" + keyName;
  access = open.access;
  return ERROR_SUCCESS;
}

DWORD CheckWrite(DWORD access) {
  if (!(access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  auto fault = qv::Machine::Current().Knob(qv::knob::kFaultPrinterDataWrite);
  if (fault && *fault == "1") return ERROR_WRITE_FAULT;
  return ERROR_SUCCESS;
}

struct Value {
  std::u16string name;
  DWORD type = 0;
  std::vector<std::uint8_t> data;
};

DWORD ReadValues(HKEY key, std::vector<Value>& values) {
  DWORD count = 0, maxName = 0, maxData = 0;
  LSTATUS rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName, &maxData,
                                nullptr, nullptr);
  if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
  std::vector<char16_t> name(maxName + 1);
  std::vector<std::uint8_t> data(maxData);
  for (DWORD i = 0; i < count; ++i) {
    DWORD cch = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
    rc = RegEnumValueW(key, i, name.data(), &cch, nullptr, &type, data.data(), &size);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    values.push_back(
        Value{std::u16string(name.data(), cch), type, std::vector<std::uint8_t>(data.begin(), data.begin() + size)});
  }
  return ERROR_SUCCESS;
}

std::atomic<std::uint64_t> g_reads{0};

}  // namespace

std::uint64_t qv::spooler::PrinterDataReadCount() { return g_reads.load(std::memory_order_relaxed); }

DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                        LPDWORD pcbNeeded) {
  g_reads.fetch_add(1, std::memory_order_relaxed);
  if (!pcbNeeded) return ERROR_INVALID_PARAMETER;
  return qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    std::u16string path;
    DWORD access = 0;
    if (DWORD e = DataKeyPath(db, hPrinter, pKeyName, path, access)) return e;
    KeyCloser key;
    LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key.key);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    DWORD size = pData ? nSize : 0;
    rc = RegQueryValueExW(key.key, pValueName ? pValueName : u"", nullptr, pType, pData, &size);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return static_cast<DWORD>(rc);
    *pcbNeeded = size;
    return size > nSize || rc == ERROR_MORE_DATA ? ERROR_MORE_DATA : ERROR_SUCCESS;
  });
}

DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type, const BYTE* pData,
                        DWORD cbData) {
  if (!pData && cbData) return ERROR_INVALID_PARAMETER;
  return qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    // The printer is looked up inside the write transaction: a printer removed by another process
    // before the write begins is gone for the write too, and no key is left behind for it.
    qv::Transaction tx(db);
    std::u16string path;
    DWORD access = 0;
    if (DWORD e = DataKeyPath(db, hPrinter, pKeyName, path, access)) return e;
    if (DWORD e = CheckWrite(access)) return e;
    KeyCloser key;
    LSTATUS rc =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key.key, nullptr);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    rc = RegSetValueExW(key.key, pValueName ? pValueName : u"", 0, Type, pData, cbData);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    tx.Commit();
    return ERROR_SUCCESS;
  });
}

DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName) {
  return qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    qv::Transaction tx(db);
    std::u16string path;
    DWORD access = 0;
    if (DWORD e = DataKeyPath(db, hPrinter, pKeyName, path, access)) return e;
    if (DWORD e = CheckWrite(access)) return e;
    KeyCloser key;
    LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_ALL_ACCESS, &key.key);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    rc = RegDeleteValueW(key.key, pValueName ? pValueName : u"");
    if (rc == ERROR_SUCCESS) tx.Commit();
    return static_cast<DWORD>(rc);
  });
}

DWORD EnumPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPBYTE pEnumValues, DWORD cbEnumValues,
                         LPDWORD pcbEnumValues, LPDWORD pnEnumValues) {
  if (!pcbEnumValues || !pnEnumValues) return ERROR_INVALID_PARAMETER;
  *pnEnumValues = 0;
  return qv::GuardDbCall([&](MachineDb& db) -> DWORD {
    std::u16string path;
    DWORD access = 0;
    if (DWORD e = DataKeyPath(db, hPrinter, pKeyName, path, access)) return e;
    // One transaction, so that the list is one state of the key.
    qv::Transaction tx(db);
    KeyCloser key;
    LSTATUS rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key.key);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    std::vector<Value> values;
    if (DWORD e = ReadValues(key.key, values)) return e;
    DWORD e = qv::spooler::WriteInfo(sizeof(PRINTER_ENUM_VALUESW), values.size(), pEnumValues, cbEnumValues,
                                     pcbEnumValues, [&](qv::spooler::InfoWriter& w) {
                                       for (std::size_t i = 0; i < values.size(); ++i) {
                                         PRINTER_ENUM_VALUESW r{};
                                         r.pValueName = w.String(values[i].name);
                                         r.cbValueName = static_cast<DWORD>((values[i].name.size() + 1) * 2);
                                         r.dwType = values[i].type;
                                         r.pData = w.Bytes(values[i].data);
                                         r.cbData = static_cast<DWORD>(values[i].data.size());
                                         w.Store(i, r);
                                       }
                                     });
    tx.Commit();
    if (e == ERROR_INSUFFICIENT_BUFFER) return ERROR_MORE_DATA;
    if (e == ERROR_SUCCESS) *pnEnumValues = static_cast<DWORD>(values.size());
    return e;
  });
}
