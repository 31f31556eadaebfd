// Feature-value objects: one per feature whose value lives in a byte area (the feature bytes of the
// private DEVMODE part, or the data block of another setting store). Each knows where its bytes lie,
// how many elements of which data type they hold, and turns value texts or option names into those
// bytes and back. Every operation is given the data area as a span and never reaches outside it.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "platform/base/win_types.h"

// The 12-byte description of one feature's slot in a store's data block. The same bytes are kept in
// printer data as the feature-data cache, so the layout is fixed (little-endian when stored).
struct FeatureStoreEntry {
  DWORD nodeIndex = 0;       // the feature's "*Feature:" node
  WORD count = 0;            // element count
  WORD offset = 0;           // first byte of the slot in the data block
  BYTE defaultPosition = 0;  // default option node minus the feature's first child
  BYTE dmOrderPosition = 0;  // "*DMOrder:" node minus the feature's first child, 0 when none
  BYTE elementSize = 0;      // bytes per element
  BYTE type = 0;             // bits 0-5 data type, bit 6 "Encrypt", bit 7 "PickOne"
};
static_assert(sizeof(FeatureStoreEntry) == 12);
static_assert(offsetof(FeatureStoreEntry, nodeIndex) == 0);
static_assert(offsetof(FeatureStoreEntry, count) == 4);
static_assert(offsetof(FeatureStoreEntry, offset) == 6);
static_assert(offsetof(FeatureStoreEntry, defaultPosition) == 8);
static_assert(offsetof(FeatureStoreEntry, dmOrderPosition) == 9);
static_assert(offsetof(FeatureStoreEntry, elementSize) == 10);
static_assert(offsetof(FeatureStoreEntry, type) == 11);

// Data type codes ("*DataType:" names in comments) and the flag bits of the type byte.
enum FeatureDataType : BYTE {
  kFeatureTypeChar = 0,    // "CHAR", 1 byte, 8-bit text
  kFeatureTypeShort = 1,   // "SHORT", 2 bytes, signed
  kFeatureTypeLong = 2,    // "LONG", 4 bytes, signed
  kFeatureTypeFloat = 3,   // "FLOAT", 4 bytes, IEEE single
  kFeatureTypeDouble = 4,  // "DOUBLE", 8 bytes, IEEE double
  kFeatureTypeBool = 5,    // "BOOL", 1 byte, "True" / "False"
  kFeatureTypeBit = 6,     // "BIT", no bytes
  kFeatureTypeByte = 7,    // "BYTE", 1 byte, unsigned; a byte array with more than one element
  kFeatureTypeWord = 8,    // "WORD", 2 bytes, unsigned
  kFeatureTypeDword = 9,   // "DWORD", 4 bytes, unsigned
  kFeatureTypeStr = 10,    // "STR", 2 bytes per unit, UTF-16 text
};
inline constexpr BYTE kFeatureTypeMask = 0x3F;
inline constexpr BYTE kFeatureEncryptBit = 0x40;
inline constexpr BYTE kFeaturePickOneBit = 0x80;

// One row of the data-type table: "*DataType:" name, type code and element size.
struct FeatureDataTypeInfo {
  const char* name;
  BYTE code;
  BYTE elementSize;
};
// The element size of a type code, or -1 for a code outside the table.
int FeatureDataTypeElementSize(BYTE code);
// The row of a type name (exact, case-sensitive), or null.
const FeatureDataTypeInfo* FindFeatureDataType(const char* name);

// Value states kept for the stores.
inline constexpr DWORD kFeatureStateDefault = 0;  // read while a default was in play
inline constexpr DWORD kFeatureStateRead = 1;     // read from the medium
inline constexpr DWORD kFeatureStateChanged = 2;  // changed by a set
inline constexpr DWORD kFeatureStateUnread = 3;   // not read yet

class CFeatureOnDevmode {
 public:
  // The description is not owned and must outlive the object.
  CFeatureOnDevmode(CDeviceDescription_PlugIn* description, const FeatureStoreEntry& entry);
  virtual ~CFeatureOnDevmode() = default;
  CFeatureOnDevmode(const CFeatureOnDevmode&) = delete;
  CFeatureOnDevmode& operator=(const CFeatureOnDevmode&) = delete;

  virtual bool IsPickOne() const = 0;
  // The value text (or option name) into the feature's bytes of `area`; false and nothing written
  // when the text does not fit the feature's type.
  virtual bool SetValue(std::span<BYTE> area, const char* text) = 0;
  // The feature's bytes as text; the pointer stays valid as long as the object.
  virtual bool GetValue(std::span<const BYTE> area, const char** text) = 0;

  // Typed setters: true only when the type and count allow the operation; they write through
  // WriteBytes, so the feature's other bytes are cleared.
  virtual bool SetString(std::span<BYTE> area, const WCHAR* text, DWORD byteLength);  // STR
  virtual bool SetReal(std::span<BYTE> area, double value);     // FLOAT (as single), DOUBLE; count 1
  virtual bool SetUnsigned(std::span<BYTE> area, DWORD value);  // BOOL, BYTE, WORD, DWORD; count 1
  virtual bool SetSigned(std::span<BYTE> area, LONG value);     // CHAR, SHORT, LONG; count 1
  // Clears the feature's bytes and copies min(length, byte size) bytes there. False for length 0 or
  // when the feature's bytes do not lie inside `area`.
  virtual bool WriteBytes(std::span<BYTE> area, const BYTE* bytes, DWORD length);

  virtual bool GetString(std::span<const BYTE> area, WCHAR* buffer, DWORD byteLength);  // STR
  virtual bool GetReal(std::span<const BYTE> area, double* value);     // FLOAT widened, DOUBLE; count 1
  virtual bool GetUnsigned(std::span<const BYTE> area, DWORD* value);  // zero-extended; count 1
  virtual bool GetSigned(std::span<const BYTE> area, LONG* value);     // sign-extended; count 1
  // Clears `length` bytes of `buffer` and copies min(length, byte size) bytes into it. False (and
  // the buffer cleared) for length 0 or when the feature's bytes do not lie inside `area`.
  virtual bool ReadBytes(std::span<const BYTE> area, BYTE* buffer, DWORD length);

  // The kept default option name, possibly empty.
  const std::string& GetCachedDefaultOptionName() const { return defaultOptionName_; }
  // Fetches the default option's name from the description on first request and keeps it.
  const std::string& GetDefaultOptionName();

  virtual bool IsEncrypted() const = 0;
  virtual bool IsByteArray() const = 0;

  void SetState(DWORD state) { state_ = state; }
  DWORD GetState() const { return state_; }
  bool IsChanged() const { return state_ != kFeatureStateUnread; }
  void ResetState() { state_ = kFeatureStateUnread; }

  WORD GetCount() const { return entry_.count; }
  DWORD GetByteSize() const { return DWORD{entry_.elementSize} * entry_.count; }
  WORD GetOffset() const { return entry_.offset; }
  BYTE GetDataType() const { return entry_.type & kFeatureTypeMask; }
  const FeatureStoreEntry& Entry() const { return entry_; }
  DxdNodeHandle Node() const { return DxdNodeHandle{0, entry_.nodeIndex}; }

 protected:
  CDeviceDescription_PlugIn* Description() const { return description_; }
  bool IsScalar() const { return entry_.count == 1; }

 private:
  CDeviceDescription_PlugIn* description_;
  FeatureStoreEntry entry_;
  DWORD state_ = kFeatureStateUnread;
  std::string defaultOptionName_;
};

// A feature that holds a value (number, text, bytes).
class CFeatureOnDevmode_any : public CFeatureOnDevmode {
 public:
  using CFeatureOnDevmode::CFeatureOnDevmode;

  bool IsPickOne() const override { return false; }
  bool SetValue(std::span<BYTE> area, const char* text) override;
  bool GetValue(std::span<const BYTE> area, const char** text) override;
  bool IsEncrypted() const override { return (Entry().type & kFeatureEncryptBit) != 0; }
  bool IsByteArray() const override { return GetDataType() == kFeatureTypeByte && GetCount() > 1; }

 private:
  const char* Keep(std::string text);

  std::set<std::string> answers_;
  std::string byteArrayText_;
};

// A feature that holds the number of one of its options.
class CFeatureOnDevmode_pickOne : public CFeatureOnDevmode {
 public:
  using CFeatureOnDevmode::CFeatureOnDevmode;

  bool IsPickOne() const override { return true; }
  bool SetValue(std::span<BYTE> area, const char* optionName) override;
  bool GetValue(std::span<const BYTE> area, const char** optionName) override;
  bool IsEncrypted() const override { return false; }
  bool IsByteArray() const override { return false; }

  // The feature's options in description order with their numbers: the option's "*Value:" when it
  // has a decimal one, else one more than the previous option's number (the first taking 1).
  const std::vector<std::pair<std::string, LONG>>& OptionNumbers();

 private:
  std::vector<std::pair<std::string, LONG>> options_;
  bool optionsBuilt_ = false;
};
