// ddd: the render plug-in's device-data pair (".ddd" main file and ".cdd" companion) read through the
// plug-in's own reader. The pair is named by the Windows path of its main file, or by an installed
// printer (--printer), whose dependent ".ddd" file is taken.
//   ddd dump PATH|--printer P                       header, version, format, known globals, indexes
//   ddd object PATH|--printer P TYPE POSITION        the object at that index position
//   ddd object PATH|--printer P TYPE --id N          the object with that index id
//   ddd default PATH|--printer P KEY                 a description key's default value
// Texts stored as string-resource references are shown as they resolve in this process: qvhost
// does not load the render plug-in, so its folder is unknown, the default string library is not
// loaded and references read as inverted text. `ddd default` also prints what its overrides depend
// on in this process (the flag bit, the paper region, the language code) and, for a key with an
// override, the value its default item stores.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/support/printer_identity.h"
#include "host/command_registry.h"
#include "host/host_printer.h"
#include "platform/base/memory.h"
#include "render/plugin/devicedata/ddd_body_reader.h"
#include "render/plugin/devicedata/ddd_encoding.h"
#include "render/plugin/devicedata/ddd_file.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/devicedata/ddd_typed_lookup.h"
#include "render/plugin/support/region_info.h"
#include "render/plugin/support/resource_string_library.h"

namespace {

// A null text becomes an empty string, so Dump can stream the companion name without a test of its
// own.
std::string Narrow(LPCWSTR text) { return text ? qv::Utf16ToUtf8(text) : std::string(); }
// Null and empty stay apart here: a null text prints the bare word none, an empty one prints two
// quotes with nothing between them.
std::string Quoted(LPCWSTR text) { return text ? "\"" + Narrow(text) + "\"" : std::string("none"); }

// The digit count is a minimum width, not a limit: 0x1F with 4 digits gives 0x001F, and 0x12345
// with 4 digits keeps its five. The buffer has room for the prefix, 13 digits and the NUL, so a
// width above 13 would be cut.
std::string Hex(DWORD value, int digits) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// The numbers in these texts are written out by hand and not taken from the constants, so a
// changed constant needs its text changed too. A status without a case still shows its number.
std::string StatusText(WORD status) {
  switch (status) {
    case ddd::kBad: return "status 1 (bad argument or malformed data)";
    case ddd::kNotFound: return "status 2 (not found)";
    case ddd::kNoMemory: return "status 4 (out of memory)";
    case ddd::kBadVersion: return "status 8 (version out of range)";
    default: return "status " + std::to_string(status);
  }
}

// Where the pair comes from.
struct Source {
  // Read only when printer is empty.
  std::string path;
  // A name here wins over path, and TakePath then leaves the positional arguments to the
  // subcommand.
  std::string printer;
};

// An open pair, closed when it goes out of scope.
class Pair {
 public:
  // A constructor that throws gets no destructor call, so a Pair that exists is one whose files
  // were opened, and ~Pair closes nothing else.
  explicit Pair(const Source& source) {
    std::u16string path;
    if (!source.printer.empty()) {
      // The printer is needed only to look up the file name, so access 0 is asked for and the
      // object ends with this block; the name outlives it in path.
      qvhost::Printer printer(source.printer, 0);
      path = Qvpf::FindDriverFileByExtension(printer.get(), u".ddd");
      if (path.empty()) throw qvhost::CommandError{"printer \"" + source.printer + "\" has no .ddd dependent file"};
    } else {
      path = qvhost::Wide(source.path);
    }
    // Both files are opened together because an index entry may point into either one, as its
    // selector byte tells.
    const WORD status = DddOpenFilePair(path.c_str(), &main_, &companion_);
    if (status != ddd::kOk)
      throw qvhost::CommandError{"cannot open " + qv::Utf16ToUtf8(path) + ": " + StatusText(status)};
    path_ = qv::Utf16ToUtf8(path);
  }
  ~Pair() { DddClosePair(&main_, &companion_); }
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;
  DddFile* main() { return &main_; }
  DddFile* companion() { return &companion_; }
  const std::string& path() const { return path_; }

 private:
  DddFile main_{};
  DddFile companion_{};
  std::string path_;
};

// Adds PATH and --printer, one of which is required.
void AddSource(CLI::App* command, Source& source, std::vector<std::string>* positional, const char* positionalHelp) {
  // CLI11 binds the options to these variables and fills them during the later parse, so both must
  // outlive this call. The path has no option of its own: whether the first positional is a path
  // depends on --printer, which is known only after parsing.
  command->add_option("--printer", source.printer, "an installed printer whose .ddd dependent file is read");
  command->add_option("args", *positional, positionalHelp);
}

// Splits PATH off the positional arguments unless --printer names the pair.
void TakePath(Source& source, std::vector<std::string>& args) {
  // With --printer all positionals belong to the subcommand. "object FILE 5 2" moves FILE into the
  // source and leaves 5 and 2, the same two that "object --printer P 5 2" leaves.
  if (!source.printer.empty()) return;
  if (args.empty()) throw qvhost::CommandError{"give the path of the .ddd file or --printer"};
  source.path = args.front();
  args.erase(args.begin());
}

// Base 0 lets the prefix choose the radix: "10" is ten, "0x10" is sixteen and "010" is eight.
WORD Number(const std::string& text, const char* what) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  // Empty text needs its own test, since strtoul then stops at the NUL just as after a good
  // number. "12x" stops at the x, and "-1" wraps to a huge value that the range test refuses.
  if (text.empty() || *end || value > 0xFFFF)
    throw qvhost::CommandError{std::string(what) + " is not a number from 0 to 65535: " + text};
  return static_cast<WORD>(value);
}

// The type picks the form and the length must fit it; when it does not, the switch is left and the
// raw bytes are shown. Type 4 with the two bytes 34 12 therefore prints "bytes 34 12" and not a
// number.
std::string ValueText(BYTE type, const void* data, DWORD length) {
  if (!data || length == 0) return "none";
  const auto* bytes = static_cast<const BYTE*>(data);
  // Builds the number from its highest byte down, so neither alignment nor the byte order of the
  // machine matters. For 34 12 and a count of 2 it takes 0x12 first, then shifts and adds 0x34,
  // giving 0x1234. The caller must have checked that count bytes are there.
  auto little = [&](DWORD count) {
    DWORD value = 0;
    for (DWORD i = count; i > 0; --i) value = value << 8 | bytes[i - 1];
    return value;
  };
  switch (type) {
    case 1:
      // Unlike the number types, this one accepts a longer value and looks at its first four
      // bytes; anything but zero is true.
      if (length >= 4) return little(4) ? "true" : "false";
      break;
    case 2:
    case 3:
      // Both types print unsigned, so FF FF reads 65535.
      if (length == 2) return std::to_string(little(2));
      break;
    case 4:
    case 5:
    case 10:
      // These three also print unsigned: four FF bytes read 4294967295.
      if (length == 4) return std::to_string(little(4));
      break;
    case 7:
      if (length == 4) {
        float value = 0;
        // Copied rather than read through a cast pointer, as the data need not be aligned for a
        // float. The text has six decimals, so a half prints 0.500000.
        std::memcpy(&value, data, 4);
        return std::to_string(value);
      }
      break;
    case 8:
      if (length == 1) return std::to_string(bytes[0]);
      break;
    case 6: {
      // The length counts bytes, so a last odd byte is dropped: 7 bytes give 3 characters.
      // Trailing NULs are then removed, while a NUL in the middle stays.
      std::u16string text(length / 2, u'\0');
      std::memcpy(text.data(), data, text.size() * 2);
      while (!text.empty() && text.back() == u'\0') text.pop_back();
      return "\"" + qv::Utf16ToUtf8(text) + "\"";
    }
    default: break;
  }
  std::string hex = "bytes";
  // Hex puts 0x in front of each byte, and the substr takes it off again, so 10 becomes "0A".
  for (DWORD i = 0; i < length; ++i) hex += " " + Hex(bytes[i], 2).substr(2);
  return hex;
}

// The pointer must lead to at least two SHORTs; null stands for a block the object does not have.
std::string Block(const SHORT* block) {
  return block ? std::to_string(block[0]) + " " + std::to_string(block[1]) : std::string("none");
}

// The comma goes before each element but the first, and text that is still empty after the loop
// means a count of 0.
std::string Numbers(const DddList& list) {
  std::string text;
  for (WORD i = 0; i < list.count; ++i)
    text += (i ? "," : "") + std::to_string(DddListElements<DddNumberElement>(list)[i].value);
  return text.empty() ? "none" : text;
}

// ---- dump -------------------------------------------------------------------------------------

// A global number as read, "none" for a stored count of 0, or "unreadable" when the field does not
// lie inside the file (a truncated or broken global block) -- never a zero it did not hold.
std::string GlobalNumber(DddFile* main, WORD field, WORD elementSize, WORD index, int hexDigits = 0) {
  DWORD value = 0;
  const WORD status = DddReadGlobalNumber(main, field, elementSize, index, &value);
  if (status == ddd::kNotFound) return "none";
  if (status != ddd::kOk) return "unreadable";
  // The last parameter is both switch and width: 0 prints decimal, 8 prints at least eight
  // hexadecimal digits.
  return hexDigits ? Hex(value, hexDigits) : std::to_string(value);
}

// The stored count of a counted global field, or false when it cannot be read.
bool GlobalCount(DddFile* main, WORD field, WORD* count) {
  *count = 0;
  // The count is the word at the start of the field, so the seek must succeed before the read;
  // otherwise the word would come from wherever the file last stood. The count is cleared
  // beforehand, so a failed seek leaves 0.
  return DddSeekGlobal(main, field) == ddd::kOk && DddReadWord(main, count) == ddd::kOk;
}

// A field that fails is reported on its own line and the next one is still tried, so a damaged
// global block costs only the lines it touches.
void PrintGlobals(DddFile* main) {
  std::cout << "global 7 " << GlobalNumber(main, 7, 1, 0) << "\n";
  std::cout << "global 26 " << GlobalNumber(main, 26, 4, 0, 8) << "\n";
  WORD count = 0;
  if (!GlobalCount(main, 27, &count)) {
    std::cout << "global 27 unreadable\n";
  } else {
    std::cout << "global 27 count " << count << (count ? ":" : "");
    for (WORD i = 0; i < count; ++i) {
      const std::string number = GlobalNumber(main, 27, 2, i);
      std::cout << " " << number;
      // The count comes from the file and can be as high as 65535. Stopping at the first
      // unreadable element keeps a broken count from printing the same word thousands of times.
      if (number == "unreadable") break;
    }
    std::cout << "\n";
  }
  for (WORD field : {28, 35}) {
    std::cout << "global " << field;
    // This reuses the count of field 27, which is fine because GlobalCount sets it anew on each
    // call, even when it fails.
    if (!GlobalCount(main, field, &count)) {
      std::cout << " unreadable\n";
      continue;
    }
    if (count == 0) std::cout << " none";
    for (WORD index = 0; index < count; ++index) {
      DddString text{};
      if (DddReadGlobalString(main, field, index, &text) != ddd::kOk) {
        std::cout << " unreadable";
        break;
      }
      std::cout << " " << Quoted(text.text);
      // The text is global memory that passes to the caller, so it is released once it has been
      // printed.
      if (text.text) GlobalFree(text.text);
    }
    std::cout << "\n";
  }
}

// An entry is a selector byte, an id word and an offset double word, seven bytes read in that
// order. A type whose count cannot be read is skipped, and the other types are still listed.
void PrintIndexes(DddFile* main) {
  for (WORD type : ddd::kTypeOrder) {
    WORD count = 0;
    if (DddTypeCount(main, type, &count) != ddd::kOk) {
      std::cout << "index " << type << " unreadable\n";
      continue;
    }
    std::cout << "index " << type << " count " << count << "\n";
    for (WORD i = 0; i < count; ++i) {
      BYTE selector = 0;
      WORD id = 0;
      DWORD offset = 0;
      // The first entry lies 2 bytes into the index of the type and the others follow in steps of
      // kIndexEntrySize. Each entry is sought afresh, so it does not depend on where the reads
      // before it ended.
      if (DddSeekTypeIndex(main, type, 2 + ddd::kIndexEntrySize * i) != ddd::kOk ||
          DddReadByte(main, &selector) != ddd::kOk || DddReadWord(main, &id) != ddd::kOk ||
          DddReadDword(main, &offset) != ddd::kOk) {
        // Entries are shown from 1, not 0. The break gives up the rest of this type only.
        std::cout << "  entry " << i + 1 << " unreadable\n";
        break;
      }
      // Any selector other than kSelectorMain is shown as companion.
      std::cout << "  " << i + 1 << " id " << id << " " << (selector == ddd::kSelectorMain ? "main" : "companion")
                << " offset " << offset << "\n";
    }
  }
}

// Without a readable header nothing is printed and the command fails. The globals and indexes that
// follow report their failures inside the listing instead.
void Dump(const Source& source) {
  Pair pair(source);
  DddHeaderObject* header = nullptr;
  const WORD status = DddReadHeaderObject(pair.main(), &header);
  if (status != ddd::kOk) throw qvhost::CommandError{"cannot read the header: " + StatusText(status)};
  std::cout << "file " << pair.path() << "\n";
  std::cout << "companion " << Narrow(header->companionName) << "\n";
  std::cout << "first-name " << Quoted(header->firstName) << "\n";
  std::cout << "second-name " << Quoted(header->secondName) << "\n";
  std::cout << "version " << static_cast<int>(header->major) << "." << static_cast<int>(header->minor) << "."
            << header->build << "\n";
  std::cout << "format " << header->format << "\n";
  // DddFreeObject takes the address of a generic object pointer, so the header goes in through its
  // head member. The names printed above belong to the header, which is why it is freed only now.
  DddObject* object = &header->head;
  DddFreeObject(&object, kDddTypeHeader);
  PrintGlobals(pair.main());
  PrintIndexes(pair.main());
}

// ---- object -----------------------------------------------------------------------------------

void PrintObject(DddObject* object) {
  // The first lines apply to every object; the switch adds what the body of the type holds. A type
  // without a case ends after the common lines, so a new body layout needs its own case here.
  std::cout << "type " << object->type << "\n";
  std::cout << "record " << object->record << "\n";
  std::cout << "file " << (object->selector == ddd::kSelectorMain ? "main" : "companion") << "\n";
  if (LPCWSTR name = DddObjectName(object)) std::cout << "name " << Quoted(name) << "\n";
  switch (object->type) {
    case 3:
    case 4: {
      // The cast trusts the type number alone, so a type may share a case only if its body has the
      // same layout.
      const auto* list = DddBodyAs<DddChoiceList>(object);
      std::cout << "default-position " << list->defaultPosition << "\n";
      std::cout << "items " << Numbers(list->items) << "\n";
      std::cout << "data-object " << list->dataId << "\n";
      break;
    }
    case 5:
    case 6: {
      const auto* feature = DddBodyAs<DddFeature>(object);
      std::cout << "size-object " << feature->sizeId << ": " << Block(DddFeatureSizeBlock(object, 0)) << " / "
                << Block(DddFeatureSizeBlock(object, 1)) << "\n";
      WORD word = 0;
      // A missing word just leaves its line out, whereas a missing byte below is explained.
      if (DddFeatureDataWord(object, &word) == ddd::kOk) std::cout << "data-word " << Hex(word, 4) << "\n";
      BYTE byte = 0;
      if (DddFeatureDataByte(object, &byte) == ddd::kOk) std::cout << "data-byte " << static_cast<int>(byte) << "\n";
      else std::cout << "data-byte unavailable (format below 512)\n";
      std::cout << "option-entries " << Numbers(feature->optionEntries) << "\n";
      std::cout << "option-values " << Numbers(feature->optionValues) << "\n";
      break;
    }
    case 10: {
      const SHORT* first = nullptr;
      const SHORT* second = nullptr;
      std::cout << "min-size " << Block(DddPaperMinSize(object)) << "\n";
      std::cout << "max-size " << Block(DddPaperMaxSize(object)) << "\n";
      // Both pointers start as null, so a margin block that the call does not set prints none.
      DddPaperMargins(object, &first, &second);
      std::cout << "margins " << Block(first) << " / " << Block(second) << "\n";
      std::cout << "imageable " << Block(DddPaperImageableMin(object)) << " / " << Block(DddPaperImageableMax(object))
                << "\n";
      // 0xFFFF is the answer for no flags and would otherwise look like sixteen set bits.
      const WORD flags = DddPaperFlags(object);
      std::cout << "flags " << (flags == 0xFFFF ? std::string("none (0xFFFF)") : Hex(flags, 4)) << "\n";
      BYTE byte = 0;
      // The two pointers still hold the margins when this call begins, so the failure branch must
      // not print them.
      if (DddPaperExtendedInfo(object, &byte, &first, &second) != ddd::kOk)
        std::cout << "extended unavailable (format below 512)\n";
      else if (DddBodyAs<DddPaper>(object)->sizeD == 0)  // no D size object: the blocks hold nothing
        std::cout << "extended " << static_cast<int>(byte) << ": none\n";
      else std::cout << "extended " << static_cast<int>(byte) << ": " << Block(first) << " / " << Block(second) << "\n";
      break;
    }
    case 11: {
      LPCWSTR name = nullptr;
      // No count is asked for: names are numbered from 1 and the first status other than kOk ends
      // the list.
      for (WORD n = 1; DddDeviceFontName(object, n, &name) == ddd::kOk; ++n)
        std::cout << "font-name " << Quoted(name) << "\n";
      std::cout << "font-data " << DddFontListSize(object) << " bytes\n";
      break;
    }
    case 13:
    case 14: {
      const auto* value = DddBodyAs<DddChoiceValue>(object);
      // Only two zeros together mean no target; if just one of them is 0, both numbers are
      // printed.
      if (value->targetType == 0 && value->targetId == 0) std::cout << "target none\n";
      else std::cout << "target " << value->targetType << " " << value->targetId << "\n";
      std::cout << "value-type " << static_cast<int>(value->value.type) << "\n";
      std::cout << "value " << ValueText(value->value.type, value->value.data, value->value.length) << "\n";
      std::cout << "data-object " << value->dataId << "\n";
      break;
    }
    case 17: {
      const auto* size = DddBodyAs<DddSizeObject>(object);
      std::cout << "blocks " << Block(size->blocks[0]) << " / " << Block(size->blocks[1]) << "\n";
      break;
    }
    case 18: std::cout << "data " << DddBodyAs<DddDataObject>(object)->size << " bytes\n"; break;
    default: break;
  }
}

// A negative id means that --id was not given and the object is found by position. The source and
// arguments are copies because TakePath changes them.
void ShowObject(Source source, std::vector<std::string> args, int id) {
  TakePath(source, args);
  // This counts what is left after the path has been taken: TYPE alone with --id, TYPE and
  // POSITION without it.
  if (args.size() != (id >= 0 ? 1u : 2u))
    throw qvhost::CommandError{id >= 0 ? "give TYPE with --id" : "give TYPE and POSITION, or TYPE and --id"};
  // TYPE is checked before any file is opened. POSITION is parsed later, in the branch that needs
  // it, and if it throws there the Pair still closes its files.
  const WORD type = Number(args[0], "TYPE");
  Pair pair(source);
  DddObject* object = nullptr;
  // The 0 after the id asks for the object itself; StoredDefault passes an item position in the
  // same place to get one of its items. The id fits a WORD because the option accepts nothing
  // above 0xFFFF.
  const WORD status =
      id >= 0 ? DddLoadObjectDirect(TRUE, pair.main(), pair.companion(), type, static_cast<WORD>(id), 0, &object)
              : DddLoadObject(TRUE, pair.main(), pair.companion(), type, Number(args[1], "POSITION"), &object);
  if (status != ddd::kOk) throw qvhost::CommandError{"no object: " + StatusText(status)};
  PrintObject(object);
  DddFreeObject(&object, kDddOwnType);
}

// ---- default ----------------------------------------------------------------------------------

// The value the default item of choice list (type, id) stores, before any override.
std::string StoredDefault(DddFile* main, DddFile* companion, WORD type, WORD id) {
  // The list is loaded first because it tells which of its items is the default. It can be freed
  // as soon as that position is copied out.
  DddObject* list = nullptr;
  if (DddLoadObjectDirect(FALSE, main, companion, type, id, 0, &list) != ddd::kOk) return "unreadable";
  const WORD position = DddBodyAs<DddChoiceList>(list)->defaultPosition;
  DddFreeObject(&list, kDddOwnType);
  DddObject* item = nullptr;
  // Position 0 has to be caught before the load: it would fetch the list again, and the cast below
  // would then read a list body as an item value.
  if (position == 0 || DddLoadObjectDirect(FALSE, main, companion, type, id, position, &item) != ddd::kOk)
    return "unreadable";
  const DddValue& value = DddBodyAs<DddChoiceValue>(item)->value;
  // The value is a reference into the item, so its text has to be built before the item is freed.
  const std::string text = ValueText(value.type, value.data, value.length);
  DddFreeObject(&item, kDddOwnType);
  return text;
}

void ShowDefault(Source source, std::vector<std::string> args) {
  TakePath(source, args);
  if (args.size() != 1) throw qvhost::CommandError{"give one KEY"};
  const WORD key = Number(args[0], "KEY");
  Pair pair(source);
  WORD type = 0, id = 0;
  // The mapping is done here for the printed line and for StoredDefault; DddGetDefaultValue gets
  // the key itself.
  DddMapKey(key, 0, &type, &id);
  std::cout << "key " << key << "\n";
  std::cout << "object " << type << " " << id << "\n";
  void* value = nullptr;
  BYTE valueType = 0;
  DWORD length = 0;
  const WORD status = DddGetDefaultValue(pair.main(), pair.companion(), key, &value, &valueType, &length);
  // The key and its object are already printed by now, so a failure still shows what the key was
  // mapped to.
  if (status != ddd::kOk) throw qvhost::CommandError{"no default value: " + StatusText(status)};
  std::cout << "value-type " << static_cast<int>(valueType) << "\n";
  std::cout << "value " << ValueText(valueType, value, length) << "\n";
  GlobalFree(value);
  // Printed next to the effective value, so that the two lines show whether an override changed
  // it.
  if (key == 8 || key == 1824 || key == 327 || key == 1804)
    std::cout << "stored-value " << StoredDefault(pair.main(), pair.companion(), type, id) << "\n";
  // What the overrides of keys 8, 1824, 327 and 1804 depended on in this process.
  if (key == 8 || key == 1824 || key == 327) {
    // Bit 22 is the mask 0x00400000 in element 0 of the flags field.
    const bool bit = DddGetIndexedValue(pair.main(), ddd::kGlobalFlags, 4, 0) & (1u << 22);
    std::cout << "letter-defaults-bit " << (bit ? "set" : "clear") << "\n";
    std::cout << "paper-region " << GetPaperRegion(TRUE) << (GetPaperRegion(TRUE) == 1 ? " (letter)" : " (other)")
              << "\n";
  } else if (key == 1804) {
    WORD code = 0;
    if (GetResourceLanguageCode(&code)) std::cout << "language-code " << code << "\n";
    else std::cout << "language-code unreadable (no resource-string library loaded)\n";
  }
}

// Initialising this constant at program start is what adds the command; nothing else in the file
// refers to it.
const bool registered = qvhost::Register([](CLI::App& app) {
  auto* ddd = qvhost::Subcommand(app, "ddd", "device data (.ddd/.cdd): the rendering plug-in's typed records");

  auto* dump = ddd->add_subcommand("dump", "header, version, format, known global fields and type indexes");
  // The parse runs after this function has returned, so the option targets live on the heap and
  // the callback shares them.
  auto dumpSource = std::make_shared<Source>();
  auto dumpArgs = std::make_shared<std::vector<std::string>>();
  AddSource(dump, *dumpSource, dumpArgs.get(), "PATH: Windows path of the .ddd file");
  dump->callback([dumpSource, dumpArgs] {
    Source source = *dumpSource;
    std::vector<std::string> args = *dumpArgs;
    TakePath(source, args);
    // With --printer even a path ends up here, since TakePath then removes nothing.
    if (!args.empty()) throw qvhost::CommandError{"unexpected argument " + args.front()};
    Dump(source);
  });

  auto* object = ddd->add_subcommand("object", "one object, by index position or by --id");
  auto objectSource = std::make_shared<Source>();
  auto objectArgs = std::make_shared<std::vector<std::string>>();
  // -1 marks an option that was not given; the range check below keeps a user from typing it.
  auto objectId = std::make_shared<int>(-1);
  AddSource(object, *objectSource, objectArgs.get(), "[PATH] TYPE [POSITION]");
  object->add_option("--id", *objectId, "load by index id instead of position")->check(CLI::Range(0, 0xFFFF));
  object->callback([objectSource, objectArgs, objectId] { ShowObject(*objectSource, *objectArgs, *objectId); });

  auto* value = ddd->add_subcommand("default", "the default value of a description key");
  auto defaultSource = std::make_shared<Source>();
  auto defaultArgs = std::make_shared<std::vector<std::string>>();
  AddSource(value, *defaultSource, defaultArgs.get(), "[PATH] KEY");
  value->callback([defaultSource, defaultArgs] { ShowDefault(*defaultSource, *defaultArgs); });
});

}  // namespace
