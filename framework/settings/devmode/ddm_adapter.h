// CDdmAdapter: one object that serves a fixed set of numeric setting ids (DDM ids) and converts
// between a caller's number, text or font description and the features of the device model or the
// fields of a DEVMODE. The manager (`CDeviceModelMgrDdm`) finds the adapter of an id and calls it
// with the caller's arguments unchanged; an adapter answers for itself, also for ids it does not
// serve.
//
// Also here: the table-driven adapter of features whose options stand for two ids at once
// (`CDdmAdpt_MultiIDs`) and `DdmDebugPrint`.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "platform/gdi/gdi_objects.h"

namespace Qvpf {

class CDeviceModelMgr;

// What an id's value is; the numbers are also those of a feature's "*InputType:".
enum DdmValueType : int {
  kDdmTypePickOne = 0,  // a number chosen from a list (a feature with options)
  kDdmTypeInteger = 1,  // a plain number
  kDdmTypeText = 2,     // a text, made with a capacity in bytes
  kDdmTypeLogfont = 3,  // a font description
  kDdmTypePerId = 4,    // decided per id by the adapter class
};

// What `GetValueSize` reports the size of.
enum DdmValueClass : int {
  kDdmClassNumber = 0,  // a 32-bit number (4 bytes)
  kDdmClassText = 1,    // a text (characters)
  kDdmClassFont = 2,    // a font description (bytes of a LOGFONTA)
};

inline constexpr DWORD kDdmNarrowFontSize = sizeof(LOGFONTA);

class CDdmAdapter {
 public:
  // `capacityBytes` only for texts: the value size is then capacityBytes / 2 characters.
  CDdmAdapter(CDeviceModelMgr* manager, int valueType, DWORD capacityBytes = 0);
  CDdmAdapter(const CDdmAdapter&) = delete;
  CDdmAdapter& operator=(const CDdmAdapter&) = delete;
  virtual ~CDdmAdapter();

  // True when `GetIds` lists the id.
  virtual bool ServesId(WORD id);
  virtual HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value);
  virtual HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value);
  // A text of `length` 8-bit characters of the ANSI code page (the text is read no further than
  // `length` or its terminator); only for ids whose `GetValueInfo` reports a text whose capacity in
  // characters is at least `length`.
  virtual HRESULT SetStringA(DEVMODEW* devmode, DWORD size, WORD id, LPCSTR text, DWORD length);
  // The text in the adapter's string pool: valid as long as the adapter; equal texts share a copy.
  virtual HRESULT GetStringRef(DEVMODEW* devmode, DWORD size, WORD id, LPCWSTR* text);
  // `length` is the buffer's size in bytes. Shorter than the capacity in characters: fails and sets
  // `length` to that capacity. A text that does not fit is cut (always terminated) and succeeds,
  // unless nothing of it fits.
  virtual HRESULT GetStringA(DEVMODEW* devmode, DWORD size, WORD id, LPSTR buffer, DWORD* length);
  virtual HRESULT SetFontW(WORD id, LOGFONTW font);
  virtual HRESULT SetFontA(WORD id, LOGFONTA font);
  virtual HRESULT GetFontW(WORD id, LOGFONTW* font);
  virtual HRESULT GetFontA(WORD id, LOGFONTA* font);
  // Appends the ids the adapter serves.
  virtual void GetIds(std::vector<WORD>& ids) = 0;
  virtual DWORD GetValueSize(WORD id, int* valueClass);
  virtual bool GetValueList(WORD id, std::vector<LONG>& values);
  virtual HRESULT GetStringW(DEVMODEW* devmode, DWORD size, WORD id, std::u16string& text);
  virtual HRESULT SetStringW(DEVMODEW* devmode, DWORD size, WORD id, const std::u16string& text);
  // The feature behind the id (empty in the base), the value type and the size in bytes.
  virtual bool GetValueInfo(WORD id, std::string& feature, int* valueType, DWORD* bytes);
  // The feature lists the option among its option names.
  virtual bool HasOption(const std::string& feature, const std::string& option);

  int ValueType() const { return valueType_; }

 protected:
  CDeviceModelMgr* Manager() const { return manager_; }
  // The option of `feature` in the DEVMODE as the manager reads it; E_FAIL when it gives none.
  HRESULT ReadOption(DEVMODEW* devmode, DWORD size, const char* feature, std::string& option);
  HRESULT WriteOption(DEVMODEW* devmode, DWORD size, const char* feature, const std::string& option);
  // Another id's value through the manager's id table.
  HRESULT ReadId(DEVMODEW* devmode, DWORD size, WORD id, LONG* value);

 private:
  CDeviceModelMgr* manager_;
  std::set<std::u16string> pool_;
  int valueType_;
  DWORD valueSize_ = 0;
  int valueClass_ = kDdmClassNumber;
};

// One row of a multi-id table: the option and the value each id has while it is current.
struct DdmMultiIdRow {
  const char* option;
  LONG first;
  LONG second;
  LONG third;
};

// The feature and its ids (a third id of 0 is not used).
struct DdmMultiIdTable {
  const char* feature;
  WORD first;
  WORD second;
  WORD third;
};

class CDdmAdpt_MultiIDs : public CDdmAdapter {
 public:
  CDdmAdpt_MultiIDs(CDeviceModelMgr* manager, const DdmMultiIdTable* table, const DdmMultiIdRow* rows,
                    std::size_t rowCount);

  void GetIds(std::vector<WORD>& ids) override;
  // The column of the id in the first row whose option is current.
  HRESULT GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) override;
  // The option of the first row whose column of the id holds the value.
  HRESULT SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) override;
  // The column of the id, each number once, in row order.
  bool GetValueList(WORD id, std::vector<LONG>& values) override;

 protected:
  // 0, 1 or 2; -1 for an id that is none of the table's.
  int Column(WORD id) const;
  static LONG Cell(const DdmMultiIdRow& row, int column);
  // Writes the option of the first row whose column holds the value; E_FAIL when none does.
  HRESULT SetByRows(DEVMODEW* devmode, DWORD size, WORD id, LONG value);
  const DdmMultiIdTable& Table() const { return *table_; }
  const DdmMultiIdRow* Rows() const { return rows_; }
  std::size_t RowCount() const { return rowCount_; }

 private:
  const DdmMultiIdTable* table_;
  const DdmMultiIdRow* rows_;
  std::size_t rowCount_;
};

// Formats printf-style into at most 260 wide characters and writes them with OutputDebugStringW;
// false when the text had to be cut or the format is null (then nothing is written).
bool DdmDebugPrint(const char* format, ...);

}  // namespace Qvpf
