/*
 * Turns the bytes at a file's cursor into a heap object of one of the numbered types, and releases
 * such objects again. DddReadObjectBody allocates a zeroed object, wraps the file in a FieldReader
 * and lets ReadBody pick the routine that takes the fields in file order. The first failure sticks
 * in the FieldReader, later steps do nothing, and the half-filled object goes to
 * DddFreeObjectBody, which relies on unread pointers still being null. The header object is read
 * with plain status checks instead, but shares the allocation and the release. BodySize, ReadBody
 * and DddFreeObjectBody each switch on the type number, so a change to a type has to be carried
 * through all three.
 */
#include "render/plugin/devicedata/ddd_body_reader.h"

#include <cstdint>
#include <cstring>

#include "platform/base/memory.h"
#include "platform/kernel/codepage.h"
#include "render/plugin/support/plugin_environment.h"

using namespace ddd;

namespace {

// Reads fields one after the other until the first failure, whose status it keeps.
class FieldReader {
 public:
  explicit FieldReader(DddFile* file) : file_(file) {}
  WORD Status() const { return status_; }
  DddFile* File() const { return file_; }
  bool Ok() const { return status_ == kOk; }
  // Passing kOk changes nothing, so callers can hand over the status of a helper without testing
  // it first.
  void Fail(WORD status) {
    if (status_ == kOk) status_ = status;
  }

  FieldReader& Byte(BYTE& value) {
    return Run([&] { return DddReadByte(file_, &value); });
  }
  FieldReader& Word(WORD& value) {
    return Run([&] { return DddReadWord(file_, &value); });
  }
  FieldReader& Short(SHORT& value) {
    // Starts at 0 because the assignment below runs even when the read was skipped or failed; the
    // field then becomes 0 instead of an indeterminate value.
    WORD raw = 0;
    Run([&] { return DddReadWord(file_, &raw); });
    value = static_cast<SHORT>(raw);
    return *this;
  }
  FieldReader& Dword(DWORD& value) {
    return Run([&] { return DddReadDword(file_, &value); });
  }
  FieldReader& Skip(DWORD count) {
    return Run([&] { return SkipBytes(count); });
  }
  FieldReader& Text(DddString& value) {
    return Run([&] { return DddReadCountedString(file_, &value); });
  }
  FieldReader& List(WORD kind, DddList& value) {
    return Run([&] { return DddReadList(file_, kind, &value); });
  }
  FieldReader& SkipList() {
    return Run([&] { return DddSkipList(file_); });
  }
  FieldReader& Value(DddValue& value) {
    return Run([&] { return DddReadValue(file_, &value); });
  }
  FieldReader& Setting(DddSettingElement& value) {
    return Run([&] { return DddReadSettingElement(file_, &value); });
  }
  FieldReader& Triple(WORD kind, DddTripleElement& value) {
    return Run([&] { return DddReadTripleElement(file_, kind, &value); });
  }
  FieldReader& InPlace(DWORD count, const BYTE*& data) {
    return Run([&] { return DddReadInPlace(file_, count, &data); });
  }
  // A 16-bit length, then that many bytes referenced in the image.
  FieldReader& Data(WORD& size, const BYTE*& data) { return Word(size).InPlace(size, data); }
  // A 16-bit length, then that many bytes skipped.
  FieldReader& SkipCounted() {
    WORD count = 0;
    // Word must have stored count before the argument of Skip is evaluated, an order that C++
    // guarantees from C++17 on.
    return Word(count).Skip(count);
  }

 private:
  // The gate behind the chained calls: once a status other than kOk is held, the step is not run,
  // so the cursor stays put and the output variables keep their values.
  template <class Step>
  FieldReader& Run(Step step) {
    if (status_ == kOk) status_ = step();
    return *this;
  }
  // Skips by way of DddReadInPlace because its count is unsigned and checked against the bytes
  // left; DddSeekRelative takes a LONG, in which a count above 0x7FFFFFFF would turn into a step
  // backwards.
  WORD SkipBytes(DWORD count) {
    const BYTE* ignored = nullptr;
    return DddReadInPlace(file_, count, &ignored);
  }

  DddFile* file_;
  WORD status_ = kOk;
};

// Doubles as the test for a known type: 0 means that there is no such object. Type 1 has a size
// here although ReadBody does not handle it.
DWORD BodySize(WORD type) {
  switch (type) {
    case 1: return sizeof(DddHeaderObject);
    case 3:
    case 4: return sizeof(DddChoiceList);
    case 5:
    case 6: return sizeof(DddFeature);
    case 7:
    case 8: return sizeof(DddSettingGroup);
    case 9: return sizeof(DddSettingSet);
    case 10: return sizeof(DddPaper);
    case 11: return sizeof(DddDeviceFont);
    case 12: return sizeof(DddImage);
    case 13:
    case 14: return sizeof(DddChoiceValue);
    case 15: return sizeof(DddTextPair);
    case 16: return sizeof(DddDataSet);
    case 17: return sizeof(DddSizeObject);
    case 18: return sizeof(DddDataObject);
    case 19: return sizeof(DddNamedByte);
    case 20: return sizeof(DddRowTable);
    case 21:
    case 24: return sizeof(DddKeyedValues);
    case 22: return sizeof(DddValueGroup);
    case 23: return sizeof(DddSettingPairs);
    case 25: return sizeof(DddNamePair);
    default: return 0;
  }
}

// Valid only when Body is the struct that BodySize chose for object->type. The cast works because
// each body struct has its DddObject head as first member.
template <class Body>
Body& As(DddObject* object) {
  return *reinterpret_cast<Body*>(object);
}

// A narrow text field of the header, zero-terminated within `size` bytes, as a new wide text.
WORD ReadHeaderText(DddFile* file, DWORD size, LPWSTR* out) {
  const BYTE* bytes = nullptr;
  // The cursor moves over the whole field, however short the text in it is, so the next header
  // field is found at its fixed place.
  WORD status = DddReadInPlace(file, size, &bytes);
  if (status != kOk) return status;
  DWORD length = 0;
  while (length < size && bytes[length]) ++length;
  const UINT page = CheckCodePage(CP_ACP);
  const auto* narrow = reinterpret_cast<LPCSTR>(bytes);
  // The first call only measures. An empty text bypasses both conversions, since
  // MultiByteToWideChar treats a length of 0 as an error, and still yields an allocated empty
  // string.
  const int chars = length ? MultiByteToWideChar(page, 0, narrow, static_cast<int>(length), nullptr, 0) : 0;
  if (length && chars <= 0) return kBad;
  // The extra character is the terminator, already zero from GPTR. Three narrow characters that
  // convert to three wide ones need a block of 4 characters, or 8 bytes.
  auto* text = static_cast<LPWSTR>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(chars) + 1) * sizeof(char16_t)));
  if (!text) return kNoMemory;
  if (chars && MultiByteToWideChar(page, 0, narrow, static_cast<int>(length), text, chars) != chars) {
    GlobalFree(text);
    return kBad;
  }
  *out = text;
  return kOk;
}

// `count` word lengths, then that many strings of those lengths, into a new array of texts.
WORD ReadStringArray(DddFile* file, WORD& count, DddString*& strings) {
  WORD status = DddReadWord(file, &count);
  // An empty array is a success that leaves strings null; FreeStringArray accepts that.
  if (status != kOk || count == 0) return status;
  // Checks that the table of lengths fits the rest of the image before memory is reserved for a
  // count taken from the file.
  if (static_cast<std::uint64_t>(count) * 2 > file->size - file->cursor) return kBad;
  // Stored in the caller's object at once, so a failure further down needs no cleanup here:
  // DddFreeObjectBody releases the array together with the strings read so far.
  strings = static_cast<DddString*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * sizeof(DddString)));
  if (!strings) return kNoMemory;
  // Two positions advance side by side, one in the table of lengths and one in the texts behind
  // it. With 3 strings and the table at offset 100, the texts begin at 106 and the length of
  // string 1 is fetched from 102.
  const DWORD lengths = file->cursor;
  if ((status = DddSeekRelative(file, 2 * static_cast<LONG>(count))) != kOk) return status;
  for (WORD i = 0; i < count; ++i) {
    const DWORD resume = file->cursor;
    WORD length = 0;
    if ((status = DddSeek(file, lengths + 2u * i)) != kOk) return status;
    if ((status = DddReadWord(file, &length)) != kOk) return status;
    // Back to where the previous string ended, or to the end of the table for the first one, since
    // fetching the length moved the cursor away.
    if ((status = DddSeek(file, resume)) != kOk) return status;
    if ((status = DddResolveString(file, length, &strings[i])) != kOk) return status;
  }
  return kOk;
}

void FreeStringArray(WORD count, DddString*& strings) {
  if (!strings) return;
  // After a failed read this also passes zero-filled entries that were never resolved to
  // DddFreeString.
  for (WORD i = 0; i < count; ++i) DddFreeString(&strings[i]);
  GlobalFree(strings);
  strings = nullptr;
}

void ReadChoiceList(FieldReader& in, DddChoiceList& body, DWORD format) {
  in.Text(body.name).Byte(body.flags).Word(body.defaultPosition).Word(body.number);
  in.List(kKindNumber, body.items).List(kKindNumber, body.second).List(kKindNumber, body.third).Word(body.dataId);
  // Older formats end before this text. Reading it regardless would consume bytes that do not
  // belong to the body.
  if (format >= kFormat1024) in.Text(body.secondText);
}

void ReadFeature(FieldReader& in, DddFeature& body, DWORD format) {
  in.Text(body.name).Word(body.sizeId).Word(body.dataWord);
  in.List(kKindNumber, body.optionEntries).List(kKindNumber, body.optionValues);
  // The two optional fields are tested separately and in file order: format 512 has the byte but
  // no second text, format 1024 has both.
  if (format >= kFormat512) in.Byte(body.settingByte);
  if (format >= kFormat1024) in.Text(body.secondText);
}

void ReadSettingGroup(FieldReader& in, DddSettingGroup& body) {
  in.Setting(body.setting).Word(body.word).Text(body.text);
  in.List(kKindFlaggedSetting, body.flaggedSettings).List(kKindSetting, body.settings);
}

void ReadPaper(FieldReader& in, DddPaper& body, DWORD format) {
  // The order of the calls is the order of the bytes in the file, with size C ahead of size B, so
  // it must not be sorted.
  in.Text(body.name)
      .Byte(body.byte)
      .Word(body.sizeA)
      .Word(body.sizeC)
      .Word(body.sizeB)
      .Word(body.flags)
      .Word(body.word);
  if (format >= kFormat512) in.Byte(body.extendedByte).Word(body.sizeD);
  if (format >= kFormat1280) in.Word(body.lateWord);
}

void ReadDeviceFont(FieldReader& in, DddDeviceFont& body, DWORD format, bool full) {
  in.Text(body.name).Text(body.secondText);
  // ReadStringArray works on the file directly and bypasses the gate in Run. Without the Ok test
  // it would go on reading after an earlier failure.
  if (in.Ok()) in.Fail(ReadStringArray(in.File(), body.nameCount, body.names));
  if (in.Ok()) in.Fail(ReadStringArray(in.File(), body.otherCount, body.others));
  in.SkipCounted();
  DWORD size = 0;
  in.Dword(size);
  // Both branches move the cursor by size bytes, so the word that follows is read from the same
  // place in either mode. A partial load leaves fontData null and fontDataSize 0.
  if (full) {
    in.InPlace(size, body.fontData);
    if (in.Ok()) body.fontDataSize = size;
  } else {
    in.Skip(size);
  }
  in.Word(body.word);
  if (format < kFormat1024 || !in.Ok()) return;
  WORD count = 0;
  in.Word(count);
  if (!in.Ok() || count == 0) return;
  // Allows at least 3 bytes per value, so a count of 10 needs 30 bytes left in the image. The
  // 64-bit product keeps the comparison exact.
  if (static_cast<std::uint64_t>(count) * 3 > in.File()->size - in.File()->cursor) return in.Fail(kBad);
  body.values = static_cast<DddValue*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * sizeof(DddValue)));
  if (!body.values) return in.Fail(kNoMemory);
  // Set only once the array exists, because DddFreeObjectBody uses it as the loop bound. If a
  // value fails to read, the entries behind it stay zero-filled and are still passed to
  // DddFreeValue.
  body.valueCount = count;
  for (WORD i = 0; i < count && in.Ok(); ++i) in.Value(body.values[i]);
}

void ReadImage(FieldReader& in, DddImage& body, bool full) {
  in.Byte(body.kind).Word(body.first).Word(body.second).SkipCounted();
  // A partial load stops here, so it accepts a body whose kind is neither 1 nor 2; only a full
  // load checks that.
  if (!full || !in.Ok()) return;
  if (body.kind != 1 && body.kind != 2) return in.Fail(kBad);
  DWORD size = 0;
  in.Dword(size);
  // Guards the subtraction below, which would wrap around for a size under 14. If the size itself
  // could not be read, the wrapped value is harmless because the chain no longer runs its steps.
  if (in.Ok() && size < 14) return in.Fail(kBad);
  // A stored size of 100 gives 86 bytes of image data. A size of exactly 14 is accepted and leaves
  // imageData null with imageSize 0.
  in.Skip(14).InPlace(size - 14, body.imageData);
  if (in.Ok()) body.imageSize = size - 14;
}

void ReadChoiceValue(FieldReader& in, DddChoiceValue& body, bool full) {
  in.Text(body.name).Word(body.targetType).Word(body.targetId);
  // The short form steps over the same three fields that the full form keeps, since the value and
  // the data id stand behind them and are needed in both modes.
  if (full) in.Word(body.number).List(kKindNumber, body.first).List(kKindNumber, body.second);
  else in.Skip(2).SkipList().SkipList();
  in.Value(body.value).Word(body.dataId);
}

void ReadKeyedValues(FieldReader& in, DddKeyedValues& body) {
  WORD count = 0;
  in.Text(body.name).Skip(4).Word(count);
  if (!in.Ok() || count == 0) return;
  // Five bytes per entry are the 2 of the key plus the 3 that ReadDeviceFont also assumes as the
  // least for a value.
  if (static_cast<std::uint64_t>(count) * 5 > in.File()->size - in.File()->cursor) return in.Fail(kBad);
  body.entries = static_cast<DddKeyedValue*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * sizeof(DddKeyedValue)));
  if (!body.entries) return in.Fail(kNoMemory);
  // As with the font's values, the count is published only after the allocation, and entries left
  // unread after a failure stay zero-filled.
  body.count = count;
  for (WORD i = 0; i < count && in.Ok(); ++i) in.Word(body.entries[i].key).Value(body.entries[i].value);
}

void ReadValueGroup(FieldReader& in, DddValueGroup& body) {
  in.Word(body.first).Word(body.second).Byte(body.kind).Word(body.width);
  // The stored width still has to be read to move the cursor past it; for kind 1 its value is then
  // replaced.
  if (in.Ok() && body.kind == 1) body.width = 4;
  in.Byte(body.byte).Word(body.third).Word(body.fourth).List(kKindText, body.texts).List(kKindValue, body.values);
}

void ReadBody(FieldReader& in, DddObject* object, DWORD format, bool full) {
  // Dispatches on the type that NewObject recorded. The cursor already stands behind the length
  // and the record number, so each routine begins with the first field of its own.
  switch (object->type) {
    case 3:
    case 4: return ReadChoiceList(in, As<DddChoiceList>(object), format);
    case 5:
    case 6: return ReadFeature(in, As<DddFeature>(object), format);
    case 7:
    case 8: return ReadSettingGroup(in, As<DddSettingGroup>(object));
    case 9: {
      auto& body = As<DddSettingSet>(object);
      in.List(kKindFlaggedSetting, body.flaggedSettings).Triple(kKindTripleNumber, body.triple);
      return;
    }
    case 10: return ReadPaper(in, As<DddPaper>(object), format);
    case 11: return ReadDeviceFont(in, As<DddDeviceFont>(object), format, full);
    case 12: return ReadImage(in, As<DddImage>(object), full);
    case 13:
    case 14: return ReadChoiceValue(in, As<DddChoiceValue>(object), full);
    case 15: {
      auto& body = As<DddTextPair>(object);
      in.Word(body.word).List(kKindFlaggedSetting, body.flaggedSettings).Text(body.first).Text(body.second);
      if (format >= kFormat1280) in.Word(body.lateWord);
      return;
    }
    case 16: {
      auto& body = As<DddDataSet>(object);
      in.List(kKindFlaggedSetting, body.flaggedSettings)
          .Byte(body.first)
          .Byte(body.second)
          .Data(body.dataSize, body.data);
      return;
    }
    case 17: {
      auto& body = As<DddSizeObject>(object);
      // Row by row: the first two values fill blocks[0], the next two blocks[1].
      in.Short(body.blocks[0][0]).Short(body.blocks[0][1]).Short(body.blocks[1][0]).Short(body.blocks[1][1]);
      return;
    }
    case 18: {
      auto& body = As<DddDataObject>(object);
      in.Data(body.size, body.data);
      return;
    }
    case 19: {
      auto& body = As<DddNamedByte>(object);
      in.Text(body.name).Byte(body.value);
      if (format >= kFormat1024) in.Text(body.secondText);
      return;
    }
    case 20: {
      auto& body = As<DddRowTable>(object);
      in.Word(body.word).Byte(body.byte).Word(body.rowSize).Skip(4).Word(body.rowCount);
      // The cast makes the product unsigned. Two WORDs would otherwise be multiplied as int, which
      // overflows for large tables, while the largest product, 65535 x 65535 = 4294836225, still
      // fits a DWORD.
      in.InPlace(static_cast<DWORD>(body.rowCount) * body.rowSize, body.rows);
      return;
    }
    case 21:
    case 24: return ReadKeyedValues(in, As<DddKeyedValues>(object));
    case 22: return ReadValueGroup(in, As<DddValueGroup>(object));
    case 23: {
      auto& body = As<DddSettingPairs>(object);
      in.List(kKindFlaggedSetting, body.flaggedSettings).List(kKindTriple, body.triples);
      return;
    }
    case 25: {
      auto& body = As<DddNamePair>(object);
      in.Text(body.name).Text(body.secondText);
      return;
    }
    // Reached by type 1, which has a size in BodySize but whose fields are read by
    // DddReadHeaderObject instead.
    default: in.Fail(kBad);
  }
}

DddObject* NewObject(WORD type, DddFile* file, WORD selector) {
  const DWORD size = BodySize(type);
  // An unknown type gives null just as exhausted memory does, and callers report null as
  // kNoMemory; DddReadObjectBody therefore rejects unknown types beforehand. The zero fill is what
  // lets a partly read object be released.
  auto* object = size ? static_cast<DddObject*>(GlobalAlloc(GPTR, size)) : nullptr;
  if (object) {
    object->type = type;
    object->file = file;
    object->selector = selector;
  }
  return object;
}

}  // namespace

WORD DddReadHeaderObject(DddFile* file, DddHeaderObject** out) {
  if (!out) return kBad;
  *out = nullptr;
  if (!DddIsOpen(file)) return kBad;
  auto* header = reinterpret_cast<DddHeaderObject*>(NewObject(1, file, kSelectorMain));
  if (!header) return kNoMemory;
  const BYTE* version = nullptr;
  const BYTE* format = nullptr;
  // From here on each step runs only while status is kOk, and the steps follow the layout of the
  // header, as each starts where the last one left the cursor.
  WORD status = DddSeek(file, kFirstNameOffset);
  if (status == kOk) status = ReadHeaderText(file, kNameSize, &header->firstName);
  if (status == kOk) status = DddReadInPlace(file, kVersionSize, &version);
  DWORD versionWord = 0;
  if (status == kOk) status = DddParseVersion(reinterpret_cast<const char*>(version), kVersionSize, &versionWord);
  if (status == kOk) status = DddSeekRelative(file, 4);
  if (status == kOk) status = DddReadInPlace(file, 4, &format);
  if (status == kOk) {
    // Most significant byte first, seven bits in each; a byte of 0x80 or more is malformed.
    for (int i = 0; i < 4 && status == kOk; ++i) {
      if (format[i] >= 0x80) status = kBad;
      // Each byte adds 7 bits: 0, 0, 8, 0 gives 8 << 7 = 1024, and 0, 0, 4, 0 gives 512. A byte
      // with its top bit set would spill into the group of its neighbour.
      header->format = header->format << 7 | format[i];
    }
  }
  if (status == kOk) status = ReadHeaderText(file, kNameSize, &header->secondName);
  if (status == kOk && file->companionName) {
    std::size_t length = 0;
    while (file->companionName[length]) ++length;
    // The object gets a copy of its own, because DddUnmapFile frees the name held by the file. The
    // memcpy leaves out the terminator, which the zero-filled block already has.
    header->companionName = static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 1) * sizeof(char16_t)));
    if (!header->companionName) status = kNoMemory;
    else std::memcpy(header->companionName, file->companionName, length * sizeof(char16_t));
  }
  // The one exit for failures after the allocation. Texts not reached yet are null and are skipped
  // by the release.
  if (status != kOk) {
    DddFreeObjectBody(&header->head);
    return status;
  }
  // Unpacks what DddParseVersion packed: 0x01020003 becomes major 1, minor 2, build 3. The cast to
  // BYTE cuts the major number off the minor one.
  header->major = static_cast<BYTE>(versionWord >> 24);
  header->minor = static_cast<BYTE>(versionWord >> 16);
  header->build = static_cast<WORD>(versionWord);
  *out = header;
  return kOk;
}

WORD DddReadObjectBody(DddFile* file, WORD type, BOOL full, BYTE selector, DddObject** out) {
  if (!out) return kBad;
  *out = nullptr;
  // The lower bound keeps out type 1, which BodySize knows but which has its own reader.
  if (!DddIsOpen(file) || type < 3 || BodySize(type) == 0) return kBad;
  if ((type == 19 && file->format < kFormat512) || (type == 25 && file->format < kFormat8192)) return kBad;
  DddObject* object = NewObject(type, file, selector);
  if (!object) return kNoMemory;
  FieldReader in(file);
  // Passes over the 4-byte record length; its value is not used, as the field reads are bounded by
  // the image instead.
  in.Skip(4).Word(object->record);
  ReadBody(in, object, file->format, full != FALSE);
  // Tested once, after all fields, since the reader has kept the first failure. The object is
  // released with whatever it had received by then.
  if (!in.Ok()) {
    DddFreeObjectBody(object);
    return in.Status();
  }
  *out = object;
  return kOk;
}

// Takes finished and half-read objects alike. Pointers into the file image, such as fontData or
// the data of type 16, are left alone because the image belongs to the DddFile.
void DddFreeObjectBody(DddObject* object) {
  if (!object) return;
  switch (object->type) {
    case 1: {
      auto& body = As<DddHeaderObject>(object);
      for (LPWSTR text : {body.firstName, body.secondName, body.companionName})
        if (text) GlobalFree(text);
      break;
    }
    case 3:
    case 4: {
      auto& body = As<DddChoiceList>(object);
      DddFreeString(&body.name);
      DddFreeList(&body.items);
      DddFreeList(&body.second);
      DddFreeList(&body.third);
      DddFreeString(&body.secondText);
      break;
    }
    case 5:
    case 6: {
      auto& body = As<DddFeature>(object);
      DddFreeString(&body.name);
      DddFreeList(&body.optionEntries);
      DddFreeList(&body.optionValues);
      DddFreeString(&body.secondText);
      break;
    }
    case 7:
    case 8: {
      auto& body = As<DddSettingGroup>(object);
      DddFreeValue(&body.setting.value);
      DddFreeString(&body.text);
      DddFreeList(&body.flaggedSettings);
      DddFreeList(&body.settings);
      break;
    }
    case 9: DddFreeList(&As<DddSettingSet>(object).flaggedSettings); break;
    case 10: DddFreeString(&As<DddPaper>(object).name); break;
    case 11: {
      auto& body = As<DddDeviceFont>(object);
      DddFreeString(&body.name);
      DddFreeString(&body.secondText);
      // The counts may be nonzero while the arrays are null, when the allocation failed;
      // FreeStringArray checks the pointer first.
      FreeStringArray(body.nameCount, body.names);
      FreeStringArray(body.otherCount, body.others);
      if (body.values) {
        for (WORD i = 0; i < body.valueCount; ++i) DddFreeValue(&body.values[i]);
        GlobalFree(body.values);
      }
      break;
    }
    case 13:
    case 14: {
      auto& body = As<DddChoiceValue>(object);
      DddFreeString(&body.name);
      DddFreeList(&body.first);
      DddFreeList(&body.second);
      DddFreeValue(&body.value);
      break;
    }
    case 15: {
      auto& body = As<DddTextPair>(object);
      DddFreeList(&body.flaggedSettings);
      DddFreeString(&body.first);
      DddFreeString(&body.second);
      break;
    }
    case 16: DddFreeList(&As<DddDataSet>(object).flaggedSettings); break;
    case 19: {
      auto& body = As<DddNamedByte>(object);
      DddFreeString(&body.name);
      DddFreeString(&body.secondText);
      break;
    }
    case 21:
    case 24: {
      auto& body = As<DddKeyedValues>(object);
      DddFreeString(&body.name);
      if (body.entries) {
        for (WORD i = 0; i < body.count; ++i) DddFreeValue(&body.entries[i].value);
        GlobalFree(body.entries);
      }
      break;
    }
    case 22: {
      auto& body = As<DddValueGroup>(object);
      DddFreeList(&body.texts);
      DddFreeList(&body.values);
      break;
    }
    case 23: {
      auto& body = As<DddSettingPairs>(object);
      DddFreeList(&body.flaggedSettings);
      DddFreeList(&body.triples);
      break;
    }
    case 25: {
      auto& body = As<DddNamePair>(object);
      DddFreeString(&body.name);
      DddFreeString(&body.secondText);
      break;
    }
    // Types 12, 17, 18 and 20 come here: they hold only numbers and pointers into the image, so
    // the object block is all there is to free.
    default: break;
  }
  // Has to come last, as the type and the pointers used above lie in this block.
  GlobalFree(object);
}
