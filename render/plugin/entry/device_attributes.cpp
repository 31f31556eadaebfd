/*
 * Answers numbered device attributes for a render record and writes them back to the model. A read
 * tries the record's cache, then the model, an administrator's preset, the built-in default and a
 * fixed fallback, and then applies rules by which one attribute overrides or switches off another.
 * A static table gives each defined id its type, size and place in the default blocks, and those
 * blocks have to be laid out by the same table. The rules read their governing attributes through
 * the same read function, so a read can call itself for another id. The default set in use is one
 * pointer shared by all records. Capability keywords, external id mapping and a few device data
 * helpers stand beside this.
 */
#include "render/plugin/entry/device_attributes.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "render/plugin/devicedata/ddd_typed_lookup.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/plugin/entry/render_settings_bridge.h"
#include "render/plugin/support/render_pre_config.h"

namespace {

// ---- the definition table ----------------------------------------------------------------------

struct IdRun {
  WORD first;
  WORD last;  // a run of ids with the same type
  WORD type;
  // 0 means none. Otherwise this type is used for reading and for the size: id 346 has type 3 here
  // but is read as type 8.
  WORD alternativeType;
};

// The kind picks the default block: 0 for blockA or blockB, 1 for blockC, 2 for blockD or blockE.
// The ranges must not overlap, because a search ends in the first range that holds the id.
struct Range {
  WORD first;
  WORD last;
  BYTE kind;
  std::vector<IdRun> runs;
};

// Ids kept in the four small 32-bit tables; their definitions' offsets are not used.
struct SmallTable {
  WORD first;
  WORD last;
};
// The position in this list is the case number in SmallTableSlot, so the two must change together,
// as must the count in SmallTableOf. The bounds give 96, 256, 64 and 32 ids.
constexpr SmallTable kSmallTables[] = {{1281, 1376}, {2305, 2560}, {4097, 4160}, {4609, 4640}};

int SmallTableOf(WORD id) {
  for (int i = 0; i < 4; ++i)
    if (id >= kSmallTables[i].first && id <= kSmallTables[i].last) return i;
  return -1;
}

// The order of rows matters, because Definitions hands out block offsets in this order and not by
// id. Moving a row or adding one in the middle shifts the offsets of later ids of the same kind.
const std::vector<Range>& RangeDefinitions() {
  static const std::vector<Range> ranges = {
      {257, 303, 0, {{259, 259, 6, 0}, {270, 270, 8, 0}, {271, 271, 3, 0}, {273, 273, 1, 0}, {274, 288, 2, 0},
                     {291, 291, 8, 0}, {292, 292, 8, 0}, {293, 293, 3, 0}}},
      {304, 351, 0, {{311, 311, 1, 0}, {320, 320, 3, 0}, {330, 330, 3, 0}, {332, 332, 3, 0}, {334, 334, 3, 0},
                     {336, 336, 3, 0}, {341, 341, 3, 0}, {345, 345, 3, 0}, {346, 346, 3, 8}, {348, 348, 3, 0}}},
      {352, 399, 0, {{384, 385, 2, 0}, {392, 399, 1, 0}}},
      {400, 447, 0, {{400, 403, 1, 0}}},
      {448, 483, 0, {{454, 455, 8, 0}, {458, 458, 3, 0}, {467, 467, 8, 0}}},
      {1281, 1376, 0, {{1303, 1304, 1, 0}, {1305, 1305, 3, 0}, {1307, 1308, 1, 0}, {1311, 1311, 1, 0},
                       {1314, 1314, 3, 0}, {1317, 1318, 1, 0}, {1326, 1327, 3, 0}, {1332, 1333, 1, 0},
                       {1335, 1335, 1, 0}, {1343, 1343, 1, 0}}},
      {1, 25, 0, {{8, 8, 3, 0}, {10, 11, 2, 0}, {12, 12, 2, 0}, {13, 13, 3, 0}, {14, 14, 1, 0}, {16, 16, 3, 0}, {17, 17, 2, 0}, {20, 21, 2, 0}}},
      {1793, 1887, 1, {{1804, 1804, 3, 0}, {1824, 1824, 3, 0}, {1832, 1833, 1, 0}, {1862, 1862, 8, 0}}},
      {2305, 2560, 1, {{2305, 2306, 1, 0}}},
      {4097, 4371, 2, {{4098, 4099, 3, 0}, {4103, 4103, 3, 0}, {4108, 4108, 3, 0}, {4110, 4110, 3, 0},
                       {4113, 4113, 3, 0}, {4121, 4122, 3, 0}, {4125, 4127, 3, 0}, {4129, 4129, 3, 0},
                       {4142, 4144, 3, 0}, {4355, 4359, 3, 0}, {4362, 4363, 3, 0}, {4368, 4369, 3, 0}}},
      {4609, 4640, 2, {{4609, 4610, 1, 0}}},
      {5121, 5209, 2, {{5153, 5153, 3, 0}, {5163, 5165, 3, 0}}},
      {5633, 8216, 2, {{8205, 8205, 5, 0}, {8206, 8206, 3, 0}}},
  };
  return ranges;
}

struct Table {
  struct Built {
    WORD first, last;
    BYTE kind;
    std::vector<AttributeDefinition> entries;  // ended by id 0
  };
  std::vector<Built> ranges;
  // Block kind 0 starts with room for the model name, so its first entry, id 259, gets offset
  // kAttributeModelNameSize. The other two kinds start at 0.
  WORD blockSize[3] = {kAttributeModelNameSize, 0, 0};  // by kind
};

// Built once, on first use, and constant from then on.
const Table& Definitions() {
  static const Table table = [] {
    Table built;
    for (const auto& range : RangeDefinitions()) {
      Table::Built out{range.first, range.last, range.kind, {}};
      for (const auto& run : range.runs) {
        // The counter is wider than WORD, so a run ending at 65535 would still end instead of
        // wrapping to 0.
        for (unsigned id = run.first; id <= run.last; ++id) {
          const WORD used = run.alternativeType ? run.alternativeType : run.type;
          const WORD size = AttributeTypeSize(used);
          WORD offset = 0;
          // Ids of the small tables take no block space. In range 4097 to 4371 the ids up to 4144
          // are such ids, so 4355 is the first to take space and gets offset 0 of kind 2.
          if (SmallTableOf(static_cast<WORD>(id)) < 0) {
            offset = built.blockSize[range.kind];
            built.blockSize[range.kind] = static_cast<WORD>(offset + size);
          }
          out.entries.push_back({static_cast<WORD>(id), run.type, run.alternativeType, offset, size});
        }
      }
      // The closing entry has id 0, which is why 0 can never be a defined id.
      out.entries.push_back({0, 0, 0, 0, 0});
      built.ranges.push_back(std::move(out));
    }
    return built;
  }();
  return table;
}

// ---- defaults ------------------------------------------------------------------------------------

const AttributeDefaults* currentDefaults = nullptr;

const AttributeDefaults& Defaults() { return currentDefaults ? *currentDefaults : SampleAttributeDefaults(); }

// Version 1 has blocks of its own for kinds 0 and 2. Any other version, also the 0 used when there
// is no record, shares the second set, and kind 1 has one block for all.
std::vector<BYTE>* BlockFor(AttributeDefaults& defaults, BYTE kind, BYTE qntVersion) {
  if (kind == 0) return qntVersion == 1 ? &defaults.blockA : &defaults.blockB;
  if (kind == 1) return &defaults.blockC;
  return qntVersion == 1 ? &defaults.blockD : &defaults.blockE;
}

// The cast only lets both overloads share one choice of block; the result is const again and
// nothing is written.
const std::vector<BYTE>& BlockFor(const AttributeDefaults& defaults, BYTE kind, BYTE qntVersion) {
  return *BlockFor(const_cast<AttributeDefaults&>(defaults), kind, qntVersion);
}

// The subtracted numbers repeat the first ids in kSmallTables. Id 1335, for example, is element 54
// of table1281. Null means that the id lives in a block.
const DWORD* SmallTableSlot(const AttributeDefaults& defaults, WORD id) {
  switch (SmallTableOf(id)) {
    case 0: return &defaults.table1281[id - 1281];
    case 1: return &defaults.table2305[id - 2305];
    case 2: return &defaults.table4097[id - 4097];
    case 3: return &defaults.table4609[id - 4609];
    default: return nullptr;
  }
}

// For these ids a read goes on to the fallback, even though the blocks have room for them. Id 311
// belongs here only while the two fixed words differ.
bool HasNoBuiltinDefault(WORD id, const AttributeDefaults& defaults) {
  if (id == 14 || (id >= 392 && id <= 403)) return true;
  return id == 311 && defaults.fixedWords[0] != defaults.fixedWords[1];
}

// The built-in number of a definition, read in the definition's size.
bool DefaultNumber(const AttributeDefinition& definition, BYTE kind, BYTE qntVersion, DWORD* value) {
  const AttributeDefaults& defaults = Defaults();
  if (HasNoBuiltinDefault(definition.id, defaults)) return false;
  if (const DWORD* slot = SmallTableSlot(defaults, definition.id)) {
    *value = *slot;
    return true;
  }
  const auto& block = BlockFor(defaults, kind, qntVersion);
  // The defaults may come from a caller, so their blocks can be shorter than the table expects; an
  // entry that does not fit counts as having no default.
  if (definition.size == 0 || definition.offset + definition.size > block.size()) return false;
  DWORD read = 0;
  // The number is zeroed first and gets at most four bytes, so a 2-byte entry is not sign-extended
  // here: FF FF comes out as 65535, and NumberOf restores the sign for type 2.
  std::memcpy(&read, block.data() + definition.offset, std::min<WORD>(definition.size, 4));
  *value = read;
  return true;
}

// A text default is kept as a number counting from 1 into the texts, so 1 means texts[0] and 0
// means no text. The returned pointer belongs to the defaults and lasts only as long as they do.
LPCWSTR DefaultText(const AttributeDefinition& definition, BYTE kind, BYTE qntVersion) {
  DWORD number = 0;
  if (!DefaultNumber(definition, kind, qntVersion, &number)) return nullptr;
  const auto& texts = Defaults().texts;
  return number >= 1 && number <= texts.size() ? texts[number - 1].c_str() : nullptr;
}

// ---- reads -------------------------------------------------------------------------------------

struct CacheListEntry {
  WORD id;
  WORD type;
};
// The listed type is handed out with the cached value, while the value itself was read by
// definition. The two must agree, which for id 346 means the alternative type 8.
constexpr CacheListEntry kCacheList[] = {{455, 8}, {270, 8}, {454, 8},  {1335, 1}, {346, 8}, {20, 2},
                                         {21, 2},  {292, 8}, {17, 2},   {1307, 1}, {467, 8}, {291, 8}};
static_assert(std::size(kCacheList) == 12);

// A type without a known size counts as four bytes.
WORD NumberWidth(WORD type) {
  const WORD size = AttributeTypeSize(type);
  return size ? size : 4;
}

// Only type 2 is signed at two bytes: FF FF gives -1 as type 2 and 65535 as type 3. A width other
// than 1 or 2 reads four bytes, so the buffer must have at least four.
LONG NumberOf(const BYTE* bytes, WORD width, WORD type) {
  if (width == 1) return bytes[0];
  if (width == 2) {
    WORD v = 0;
    std::memcpy(&v, bytes, 2);
    return type == 2 ? static_cast<SHORT>(v) : static_cast<LONG>(v);
  }
  LONG v = 0;
  std::memcpy(&v, bytes, 4);
  return v;
}

// A governing attribute as a number.
bool ReadNumber(RenderPdev* record, WORD id, WORD wantedType, LONG* out) {
  // A wanted type of 0 leaves the size at 0, and the definition then decides both. On failure the
  // caller's number stays untouched.
  WORD type = wantedType, size = wantedType ? AttributeTypeSize(wantedType) : 0;
  alignas(8) BYTE value[8] = {};
  if (GetDeviceAttribute(id, record, &type, &size, value) != kAttrOk || size == 0 || size > 4) return false;
  *out = NumberOf(value, size, type);
  return true;
}

// The names are shorthand for values: Not270 holds when attribute 270 is not 1, Only270 when it is
// 1, and Attribute293 when attribute 293 is 2 or 4.
enum class Rule { Attribute293, Not270ThenAttribute293, Not270, Only270, Attribute271Is8 };
struct RuleRow {
  WORD first;
  WORD last;
  Rule rule;
  // When the id does not apply, a nonzero entry makes GetEffectiveDeviceAttribute answer 0 instead
  // of -1.
  WORD zeroSize;
};
// The governing ids 270, 271 and 293 must have no row of their own. Reading an attribute checks
// its row, which reads the governing attribute in turn; a row for 293 ruled by 293 would never
// end.
constexpr RuleRow kRules[] = {
    {273, 273, Rule::Attribute293, 4},           {274, 277, Rule::Attribute293, 2},
    {278, 281, Rule::Not270ThenAttribute293, 2}, {282, 288, Rule::Attribute293, 2},
    {291, 291, Rule::Not270ThenAttribute293, 2}, {392, 400, Rule::Not270, 4},
    {454, 454, Rule::Only270, 1},                {1303, 1304, Rule::Attribute293, 4},
    {1307, 1307, Rule::Attribute271Is8, 4},      {1308, 1308, Rule::Only270, 4},
    {1311, 1311, Rule::Only270, 4},              {1317, 1317, Rule::Not270, 4},
    {1318, 1318, Rule::Only270, 4},              {1832, 1833, Rule::Attribute293, 4},
};

// The value an id takes when there is nothing else, or when it does not apply.
bool FallbackNumber(WORD id, WORD type, LONG* value, WORD* width) {
  if (id == 270) {
    *value = 1;
    *width = 2;
    return true;
  }
  // These two ids lie outside every defined range, so without a model value or a preset their
  // reads end here.
  if (id == 29244 || id == 29245) {
    *value = 10000;
    *width = NumberWidth(type);
    return true;
  }
  *value = 0;
  // The value is already 0 at this point, also for a type that is refused. The read function
  // relies on that when it blanks an id that does not apply.
  switch (type) {
    case 1: case 4: case 5: case 7: case 10: *width = 4; return true;
    case 2: case 3: *width = 2; return true;
    case 8: *width = 1; return true;
    default: return false;
  }
}

}  // namespace

// ---- table -------------------------------------------------------------------------------------

bool FindAttributeDefinition(WORD id, AttributeDefinition* definition, BYTE* kind) {
  if (id == 0) return false;
  for (const auto& range : Definitions().ranges) {
    if (id < range.first || id > range.last) continue;
    for (const auto& entry : range.entries) {
      if (entry.id == 0) break;
      if (entry.id == id) {
        if (definition) *definition = entry;
        if (kind) *kind = range.kind;
        return true;
      }
    }
    // No later range is tried. The outputs are written only on a hit, and either pointer may be
    // null.
    return false;
  }
  return false;
}

// The ids come in table order, not ascending: those from 1 to 25 follow the ones from 1281 to
// 1376.
std::vector<WORD> DefinedAttributeIds() {
  std::vector<WORD> ids;
  for (const auto& range : Definitions().ranges)
    for (const auto& entry : range.entries)
      if (entry.id) ids.push_back(entry.id);
  return ids;
}

AttributeDefaults NewAttributeDefaults(const char* modelName) {
  AttributeDefaults defaults;
  const auto& sizes = Definitions().blockSize;
  defaults.blockA.assign(sizes[0], 0);
  defaults.blockB.assign(sizes[0], 0);
  defaults.blockC.assign(sizes[1], 0);
  defaults.blockD.assign(sizes[2], 0);
  defaults.blockE.assign(sizes[2], 0);
  if (modelName) {
    // A long name is cut to leave its last byte at the zero set above, so it stays terminated and
    // cannot run into the first attribute.
    const std::size_t length = std::min<std::size_t>(std::strlen(modelName), kAttributeModelNameSize - 1);
    std::memcpy(defaults.blockA.data(), modelName, length);
    std::memcpy(defaults.blockB.data(), modelName, length);
  }
  return defaults;
}

// The version matters only for kinds 0 and 2; a value in a small table or in blockC is shared by
// all versions. For a text id the value is the text's number, counted from 1.
bool SetDefaultAttributeValue(AttributeDefaults& defaults, WORD id, DWORD value, BYTE qntVersion) {
  AttributeDefinition definition{};
  BYTE kind = 0;
  if (!FindAttributeDefinition(id, &definition, &kind)) return false;
  // The const lookup is reused for writing. The cast is valid because defaults itself came in as
  // non-const.
  if (const DWORD* slot = SmallTableSlot(defaults, id)) {
    *const_cast<DWORD*>(slot) = value;
    return true;
  }
  auto* block = BlockFor(defaults, kind, qntVersion);
  // Defaults that did not come from NewAttributeDefaults may have empty blocks, and the value is
  // then refused.
  if (definition.offset + definition.size > block->size()) return false;
  std::memcpy(block->data() + definition.offset, &value, std::min<WORD>(definition.size, 4));
  return true;
}

const AttributeDefaults& SampleAttributeDefaults() {
  static const AttributeDefaults sample = [] {
    AttributeDefaults d = NewAttributeDefaults("QV Office MFP C4500");
    d.texts = {u"QV Office MFP C4500"};
    // Equal words let id 311 keep its built-in value.
    d.fixedWords[0] = d.fixedWords[1] = 1;
    const std::pair<WORD, DWORD> values[] = {
        {259, 1},  {8, 1},    {12, 1},    {10, 2100}, {11, 100},  {16, 1},    {17, 1},    {20, 600},  {21, 600},
        {270, 2},  {271, 1},  {273, 0},   {291, 0},   {292, 1},   {293, 1},   {311, 1},   {320, 0},  {330, 1},
        {336, 0},  {346, 1},  {348, 600}, {13, 7}, {384, 1},  {385, 100}, {1343, 0},  {454, 0},   {455, 1},   {467, 0},   {1307, 0},  {1332, 1},  {1333, 1},  {1335, 1},
        {1804, 0}, {1824, 0}, {4098, 0},  {4099, 1},  {4103, 1},  {4359, 0},  {8205, 0x01020013},  {8206, 0}};
    // Version 2 stands for every version other than 1. Writing both gives the two block sets the
    // same values.
    for (BYTE version : {1, 2})
      for (const auto& [id, value] : values) SetDefaultAttributeValue(d, id, value, version);
    return d;
  }();
  return sample;
}

// Only the address is kept, so the caller must keep the object alive while it is set, and also
// while texts read from it are in use. Null goes back to the sample defaults.
void SetAttributeDefaults(const AttributeDefaults* defaults) { currentDefaults = defaults; }

const char* AttributeSourceName(AttributeSource source) {
  switch (source) {
    case AttributeSource::Cache: return "cache";
    case AttributeSource::Model: return "model";
    case AttributeSource::Default: return "default";
    case AttributeSource::Preset: return "preset";
    default: return "fallback";
  }
}

// ---- reads and writes --------------------------------------------------------------------------

WORD GetDeviceAttribute(WORD id, RenderPdev* record, WORD* type, WORD* size, void* value) {
  return GetDeviceAttributeTraced(id, record, type, size, value, nullptr);
}

// type and size work both ways. A size of 0 asks for the definition's type and size, and any other
// size puts the caller's pair in their place. On success they tell what was written to value,
// except that a cache hit with a size of 1 to 4 leaves them as they came.
WORD GetDeviceAttributeTraced(WORD id, RenderPdev* record, WORD* type, WORD* size, void* value,
                              AttributeSource* source) {
  if (!type || !size || !value) return kAttrBadArgument;
  auto setSource = [&](AttributeSource s) {
    if (source) *source = s;
  };
  // 1. The record's cache.
  if (record && id != 0) {
    // Entries not marked valid are passed over. That lets LoadDeviceAttributeCache list its ids
    // first and then read each from its real source.
    for (const auto& entry : record->attributeCache) {
      if (entry.id == 0) break;
      if (entry.id != id || entry.valid != 1) continue;
      // A caller's size of 1 to 4 is served with exactly that many bytes of the stored number,
      // whatever the entry's own width. Any other size gets the width of the entry's type.
      if (*size >= 1 && *size <= 4) {
        std::memcpy(value, &entry.value, *size);
      } else {
        *type = entry.type;
        *size = NumberWidth(entry.type) == 1 ? 1 : (entry.type == 2 || entry.type == 3) ? 2 : 4;
        std::memcpy(value, &entry.value, *size);
      }
      setSource(AttributeSource::Cache);
      return kAttrOk;
    }
  }
  // 2. The definition, or the caller's type and size.
  AttributeDefinition definition{};
  BYTE kind = 0;
  const bool defined = FindAttributeDefinition(id, &definition, &kind);
  // Type 3 with two bytes stands for an undefined id when the caller gave no size either.
  WORD finalType = 3, finalSize = 2;
  if (defined) {
    finalType = definition.alternativeType ? definition.alternativeType : definition.type;
    finalSize = definition.size;
  }
  if (*size != 0) {
    finalType = *type;
    finalSize = *size;
  }
  const BYTE version = record ? record->qntVersion : 0;
  RenderPdevOwner* owner = RecordOwner(record);

  // 3. and 4. Texts and blocks.
  if (finalType == 9) {
    // Type 9 has no stored value and is answered with zeros, so the buffer must hold the full
    // final size.
    std::memset(value, 0, finalSize);
    *type = finalType;
    *size = finalSize;
    setSource(AttributeSource::Default);
    return kAttrOk;
  }
  if (finalType == 6) {
    // The value is the text's address: a caller's buffer too small for it is refused.
    if (*size != 0 && *size < sizeof(LPCWSTR)) return kAttrBadArgument;
    LPCWSTR text = nullptr;
    AttributeSource from = AttributeSource::Model;
    if (!GetDeviceModelAttributeText(owner, id, &text)) {
      text = defined ? DefaultText(definition, kind, version) : nullptr;
      from = AttributeSource::Default;
    }
    if (!text) {
      // A text without a default has no value: the outputs stay as they were.
      setSource(AttributeSource::Fallback);
      return kAttrNotFound;
    }
    // What is copied is an address, while the size reported is that of the text in bytes with its
    // terminator: 19 characters give 40. It is capped at 65535 to fit a WORD.
    std::memcpy(value, &text, sizeof text);
    *type = finalType;
    *size = static_cast<WORD>(std::min<std::size_t>(std::char_traits<char16_t>::length(text) * 2 + 2, 0xFFFF));
    setSource(from);
    return kAttrOk;
  }

  // 3. and 4. Numbers, at most 4 bytes and never more than the caller's size.
  WORD width = std::min<WORD>(finalSize ? finalSize : 4, NumberWidth(finalType));
  LONG number = 0;
  AttributeSource from = AttributeSource::Model;
  // Presets come with the device data, so without a record or its data that step is skipped.
  const auto* data = record ? static_cast<const DeviceDataRecord*>(record->deviceData) : nullptr;
  DWORD preset = 0;
  // The model holds the job's own choice, which a preset does not overrule; an attribute no setting
  // reaches ("fonttype", "font_subst") is still the administrator's to preset.
  const bool modelHolds = GetDeviceModelAttribute(owner, id, &number);
  if (!modelHolds && data && GetPreConfigPreset(id, data->preConfig, &preset, nullptr)) {
    number = static_cast<LONG>(preset);
    from = AttributeSource::Preset;
  } else if (!modelHolds) {
    DWORD builtin = 0;
    if (defined && DefaultNumber(definition, kind, version, &builtin)) {
      number = static_cast<LONG>(builtin);
      from = AttributeSource::Default;
    } else {
      WORD fallbackWidth = 0;
      // Types without a fallback, such as an unknown one, end here with the caller's outputs
      // unchanged.
      if (!FallbackNumber(id, finalType, &number, &fallbackWidth)) return kAttrNotFound;
      width = std::min<WORD>(fallbackWidth, *size ? *size : 4);
      from = AttributeSource::Fallback;
    }
  }

  // 5. Overrides; 6. applicability of the other ids.
  LONG governing = 0;
  // Attribute 346 counts only while attribute 20 is 600: a stored 1 stays 1 at 600 and becomes 0
  // at 1200. If attribute 20 cannot be read, the number stays as found.
  if (id == 346) {
    if (ReadNumber(record, 20, 3, &governing) && governing != 600) number = 0;
  } else if (id == 8205) {
    if (ReadNumber(record, 336, 3, &governing) && governing == 1) number = 0x1010802;
  } else if (AttributeApplies(record, id, nullptr) != 1) {
    // Both "does not apply" and "governing attribute unreadable" end here. The call still
    // succeeds, so only the source tells this 0 from a stored one. With the sample defaults
    // attribute 293 is 1, so id 274 reads as 0.
    WORD fallbackWidth = 0;
    // The answer and the width are ignored on purpose: only the number is wanted, and the width
    // worked out above stays in force.
    FallbackNumber(id, finalType, &number, &fallbackWidth);
    from = AttributeSource::Fallback;
  }

  // 7.
  std::memcpy(value, &number, width);
  *type = finalType;
  *size = width;
  setSource(from);
  return kAttrOk;
}

// The write goes to the owner's model, not to the record's cache, which reads ask first.
WORD StoreDeviceAttribute(WORD id, RenderPdev* record, DWORD value) {
  AttributeDefinition definition{};
  if (!FindAttributeDefinition(id, &definition, nullptr)) return kAttrNotFound;
  const WORD type = definition.alternativeType ? definition.alternativeType : definition.type;
  // Texts and type 9 cannot be passed as a number. They are accepted without being stored, so
  // kAttrOk alone does not prove a write.
  if (type == 6 || type == 9) return kAttrOk;
  return SetDeviceModelAttribute(RecordOwner(record), id, static_cast<LONG>(value)) ? kAttrOk : kAttrNotFound;
}

namespace {

// The size is never 0, so the wanted type wins over the definition. A failed read gives 0, which
// looks the same as a stored 0.
template <typename T>
T ReadTyped(RenderPdev* record, WORD id, WORD type) {
  WORD t = type, s = sizeof(T);
  T value{};
  return GetDeviceAttribute(id, record, &t, &s, &value) == kAttrOk ? value : T{};
}

}  // namespace

LONG GetDeviceAttributeLong(RenderPdev* record, WORD id) { return ReadTyped<LONG>(record, id, 1); }
SHORT GetDeviceAttributeShort(RenderPdev* record, WORD id) { return ReadTyped<SHORT>(record, id, 2); }
WORD GetDeviceAttributeEnum(RenderPdev* record, WORD id) { return ReadTyped<WORD>(record, id, 3); }
DWORD GetDeviceAttributeFlags(RenderPdev* record, WORD id) { return ReadTyped<DWORD>(record, id, 5); }

LPCWSTR GetDeviceAttributeString(RenderPdev* record, WORD id) {
  WORD type = 6, size = 0;
  LPCWSTR text = nullptr;
  // A defined id keeps its definition (size 0); an undefined one is asked for as a text.
  AttributeDefinition definition{};
  if (!FindAttributeDefinition(id, &definition, nullptr)) size = sizeof text;
  // With size 0, an id defined as a number answers in its own type and leaves number bytes in
  // text. The type test keeps those bytes from being returned as an address.
  if (GetDeviceAttribute(id, record, &type, &size, &text) != kAttrOk || type != 6) return nullptr;
  return text;
}

// The sign is carried along, so -1 reaches the model as -1 and not as 65535.
WORD SetDeviceAttributeShort(RenderPdev* record, WORD id, SHORT value) {
  return StoreDeviceAttribute(id, record, static_cast<DWORD>(static_cast<LONG>(value)));
}

// Failure, an unknown type and a stored 0 all come back as 0. Type 6 returns the address of the
// text.
ULONG_PTR GetDeviceAttributeByType(RenderPdev* record, WORD id, WORD type) {
  switch (type) {
    case 1: case 4: case 5: {
      WORD t = type, s = 4;
      DWORD value = 0;
      return GetDeviceAttribute(id, record, &t, &s, &value) == kAttrOk ? value : 0;
    }
    // A negative short comes back as its unsigned bits, -1 as 65535, so the caller has to cast it
    // to SHORT.
    case 2: case 3: {
      WORD t = type, s = 2, value = 0;
      return GetDeviceAttribute(id, record, &t, &s, &value) == kAttrOk ? value : 0;
    }
    case 8: {
      WORD t = type, s = 1;
      BYTE value = 0;
      return GetDeviceAttribute(id, record, &t, &s, &value) == kAttrOk ? value : 0;
    }
    case 6: return reinterpret_cast<ULONG_PTR>(GetDeviceAttributeString(record, id));
    default: return 0;
  }
}

// Answers -1 without a record and otherwise the code of the store.
int SetDeviceAttribute(RenderPdev* record, WORD id, DWORD value) {
  if (!record) return -1;
  return StoreDeviceAttribute(id, record, value);
}

void LoadDeviceAttributeCache(RenderPdev* record, BOOL load) {
  if (!record) return;
  // The old entries must go before the reads below, or those reads would be answered from the old
  // cache.
  std::memset(record->attributeCache, 0, sizeof record->attributeCache);
  for (std::size_t i = 0; i < std::size(kCacheList); ++i) {
    record->attributeCache[i].id = kCacheList[i].id;
    record->attributeCache[i].type = kCacheList[i].type;
  }
  record->flags &= ~kAttributeCacheLoaded;
  // Without load the ids stay listed but not valid, so reads go to the real sources.
  if (!load) return;
  for (std::size_t i = 0; i < std::size(kCacheList); ++i) {
    WORD type = 0, size = 0;
    alignas(8) BYTE value[8] = {};
    // A failed read leaves its entry not valid, and later reads of that id take the long way. The
    // loaded flag is set all the same.
    if (GetDeviceAttribute(kCacheList[i].id, record, &type, &size, value) != kAttrOk || size == 0 || size > 4)
      continue;
    DWORD stored = 0;
    std::memcpy(&stored, value, size);
    record->attributeCache[i].value = stored;
    // From here on the entry also serves the rest of this loop: 270 is loaded before 454, whose
    // rule needs it. Cached values already include overrides, so 346 keeps the result of attribute
    // 20 as it was at loading.
    record->attributeCache[i].valid = 1;
  }
  record->flags |= kAttributeCacheLoaded;
}

// Answers 1 when the id applies or has no rule, 0 when it does not apply, and -1 when its
// governing attribute cannot be read.
int AttributeApplies(RenderPdev* record, WORD id, WORD* zeroSize) {
  if (zeroSize) *zeroSize = 0;
  const RuleRow* row = nullptr;
  // The search does not stop at a hit, so with overlapping rows the last one would count. The
  // present rows do not overlap.
  for (const auto& candidate : kRules)
    if (id >= candidate.first && id <= candidate.last) row = &candidate;
  if (!row) return 1;
  if (zeroSize) *zeroSize = row->zeroSize;
  LONG value = 0;
  auto attribute293 = [&]() -> int {
    if (!ReadNumber(record, 293, 0, &value)) return -1;
    return value == 2 || value == 4 ? 1 : 0;
  };
  switch (row->rule) {
    case Rule::Attribute293: return attribute293();
    case Rule::Not270ThenAttribute293:
      if (!ReadNumber(record, 270, 0, &value)) return -1;
      // A 270 of 1 settles the matter without reading 293. With the sample values, 270 is 2 and
      // 293 is 1, so id 278 passes the first test and fails the second.
      return value == 1 ? 0 : attribute293();
    case Rule::Not270:
      if (!ReadNumber(record, 270, 0, &value)) return -1;
      return value == 1 ? 0 : 1;
    case Rule::Only270:
      if (!ReadNumber(record, 270, 0, &value)) return -1;
      return value == 1 ? 1 : 0;
    case Rule::Attribute271Is8:
      if (!ReadNumber(record, 271, 0, &value)) return -1;
      return value == 8 ? 1 : 0;
  }
  return -1;
}

// Unlike the plain read, this tells an id that cannot be answered by returning -1. A stored -1
// looks the same to the caller.
LONG GetEffectiveDeviceAttribute(RenderPdev* record, WORD id, WORD valueType, WORD size) {
  if (valueType == 6 || valueType == 9 || size > 4) return -1;
  WORD type = valueType, answered = size;
  alignas(8) BYTE value[8] = {};
  if (GetDeviceAttribute(id, record, &type, &answered, value) != kAttrOk || answered == 0 || answered > 4) return -1;
  LONG number = NumberOf(value, answered, type);
  LONG governing = 0;
  // Ids 346 and 8205 have no rule row; they return from their own blocks before the rules are
  // asked.
  if (id == 346) {
    if (ReadNumber(record, 20, 2, &governing) && governing != 600) number = 0;
    return number;
  }
  if (id == 8205) {
    if (ReadNumber(record, 336, 2, &governing) && governing == 1) number = 0x1010802;
    return number;
  }
  WORD zero = 0;
  switch (AttributeApplies(record, id, &zero)) {
    case 1: return number;
    case 0: return zero ? 0 : -1;
    default: return -1;
  }
}

// ---- capabilities --------------------------------------------------------------------------------

namespace {

// The field is compared as a whole value and not as a mask, so two capabilities joined by OR match
// no row.
struct CapabilityKeyword {
  DWORD bit;
  const char* keyword;
};
constexpr CapabilityKeyword kCapabilities[] = {
    {0x400, "*CapSupport_BOOKLET_ORDER_FACEUP:"},
    {0x800, "*CapSupport_RYOBI_FONT:"},
    {0x1000, "*CapSupport_HEISEI_FONT:"},
    {0x2000000, "*CapSupport_JBA:"},
    {0x4000000, "*CapSupport_QJCL_BKTP:"},
    {0x20000000, "*CapSupport_FONTHDR_WO_METRICS:"},
    {0xFFFF0024, "*CapSupport_ENABLE_KRW_INTERACTION:"},
    {0xFFFF0026, "*CapSupport_INTERPOSER_BY_PDL:"},
    {0xFFFF002A, "*CapSupport_CONST_BOXPRINT:"},
    {0xFFFF002D, "*CapSupport_COMBO_BKLT_FINISHING:"},
    {0xFFFF0035, "*CapSupport_SWITCH_BOOKLET_HEADERFOOTER:"},
    {0xFFFF003C, "*CapSupport_PCL_NEWSECTION_COMMAND:"},
};

}  // namespace

BOOL IsCapSupported(RenderPdev* record, DWORD capability) {
  switch (capability) {
    // These answers are fixed and need neither the table nor the printer description.
    case 0x10: case 0x10000: case 0x20000: case 0x40000: return TRUE;
    case 0x2000: return FALSE;
    default: break;
  }
  for (const auto& row : kCapabilities) {
    if (row.bit != capability) continue;
    char text[32] = {};
    if (!GetDescriptionKeywordText(RecordOwner(record), row.keyword, sizeof text, text)) return FALSE;
    // Five bytes take in the terminator, so only the exact text "True" counts; "true" and "True1"
    // do not.
    return std::memcmp(text, "True", 5) == 0;
  }
  return FALSE;
}

// The device data only has to be there; its contents play no part in the answer.
BOOL IsCapSupportedWithData(RenderPdev* record, const DeviceDataRecord* deviceData, DWORD capability) {
  return deviceData ? IsCapSupported(record, capability) : FALSE;
}

// ---- external ids ----------------------------------------------------------------------------------

namespace {

struct IdPair {
  DWORD external;
  WORD attribute;
};
// Version 0x5002's own list, searched first.
constexpr IdPair kVersion5002[] = {{448, 1307}, {449, 1308}, {450, 1311}, {451, 1318}};
struct ExternalRange {
  DWORD first;
  DWORD last;
  std::vector<IdPair> pairs;
};
// As with the attribute ranges, these must not overlap. A mapping does not promise a definition:
// 0x106 gives 262, which the definition table does not have.
const std::vector<ExternalRange>& ExternalRanges() {
  // The security-marking library's paper size (8) and output paper size (262) are the driver's
  // settings of the same numbers, as the settings side's marking handler reads them too.
  static const std::vector<ExternalRange> ranges = {
      {0x001, 0x0FF, {{0x008, 8}}},
      {0x100, 0x1FF, {{0x101, 20}, {0x102, 21}, {0x106, 262}, {0x110, 270}, {0x111, 292}}},
      {0x400, 0x4FF, {{0x401, 1303}, {0x402, 1304}, {0x410, 1832}, {0x411, 1833}}},
      {0x1000, 0x10FF, {{0x1001, 8205}, {0x1002, 8206}}},
  };
  return ranges;
}

}  // namespace

BOOL MapExternalIdToAttributeId(DWORD externalId, WORD* attributeId, DWORD tableVersion) {
  if (!attributeId) return FALSE;
  // This list has to come first. Its ids 448 to 451 are 0x1C0 to 0x1C3 and fall into the range
  // 0x100 to 0x1FF, which lacks them and would end the search with FALSE. Ids not in the list go
  // on to the common ranges.
  if (tableVersion == 0x5002) {
    for (const auto& pair : kVersion5002) {
      if (pair.external == externalId) {
        *attributeId = pair.attribute;
        return TRUE;
      }
    }
  }
  for (const auto& range : ExternalRanges()) {
    if (externalId < range.first || externalId > range.last) continue;
    for (const auto& pair : range.pairs) {
      if (pair.external == externalId) {
        *attributeId = pair.attribute;
        return TRUE;
      }
    }
    return FALSE;
  }
  return FALSE;
}

// Answers 0 if either outer pointer is null, 1 if attribute 8206 is nonzero, and 2 if it is zero
// or cannot be read. The two pointers are tested but not read.
int ReadSecondaryModeFlag(const void* a, RenderPdev* record, const void* b) {
  if (!a || !b) return 0;
  LONG value = 0;
  return ReadNumber(record, 8206, 0, &value) && value != 0 ? 1 : 2;
}

// FALSE means a type without a known size or a null size pointer; the output is then left alone.
BOOL GetAttributeValueSize(WORD type, WORD* size) {
  const WORD known = AttributeTypeSize(type);
  if (!known || !size) return FALSE;
  *size = known;
  return TRUE;
}

// An optionalId of 0 means that there is none, and id takes its place in the lookup. Either output
// may be null.
void MapDeviceDataRecordType(WORD* outId, WORD* outType, WORD optionalId, WORD id) {
  WORD type = 0, mapped = 0;
  DddMapKey(id, optionalId ? optionalId : id, &type, &mapped);
  if (outId) *outId = mapped;
  if (outType) *outType = type;
}

// Both files are unmapped even if the first one fails. A missing file counts as ddd::kBad, and
// since the codes are joined by OR, the result is 0 only if both are 0.
WORD CloseDeviceDataPair(DddFile* main, DddFile* companion) {
  const WORD second = companion ? DddUnmapFile(companion) : ddd::kBad;
  const WORD first = main ? DddUnmapFile(main) : ddd::kBad;
  return static_cast<WORD>(first | second);
}
