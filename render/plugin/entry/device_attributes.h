// Numbered device attributes of the render engine. GetDeviceAttribute answers from the record's
// cache, else from the device model (its DEVMODE adapters, through the settings bridge), else from
// the built-in defaults of the model, and then applies the overrides and applicability rules. One
// table of 13 id ranges defines every attribute: its type, alternative type, default offset and
// size.
//
// Attribute types: 1, 4, 5, 10 32-bit numbers; 2 signed and 3 enumerated 16-bit numbers; 6 a text
// (the value is a pointer to a wide text, the size its bytes with the terminator); 8 one byte; 9 a
// zero-filled block of the size given; any other type is unknown.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "render/engine/render_pdev.h"
#include "render/plugin/devicedata/ddd_file.h"
#include "render/plugin/support/render_result.h"

struct DeviceDataRecord;

// Statuses, named for the attributes (render_result.h).
inline constexpr WORD kAttrOk = kRenderOk;
inline constexpr WORD kAttrBadArgument = kRenderInvalidArgument;
inline constexpr WORD kAttrNoMemory = kRenderNoMemory;
inline constexpr WORD kAttrNotFound = kRenderNotFound;

// One definition of the table.
struct AttributeDefinition {
  WORD id;
  WORD type;
  WORD alternativeType;  // used instead of `type` when not 0
  WORD offset;           // into the range's default block
  WORD size;
};

// The range of an id and its entry; false when the id has no definition.
bool FindAttributeDefinition(WORD id, AttributeDefinition* definition, BYTE* kind);
// Every defined id, in table order.
std::vector<WORD> DefinedAttributeIds();

// Built-in defaults of one printer model. Blocks A and B (kind 0, QNT version 1 and later) begin
// with the model's name; C serves kind 1; D and E kind 2 (version 1 and later). The four small
// tables hold the 32-bit defaults of ids 1281-1376, 2305-2560, 4097-4160 and 4609-4640. A text
// default's slot holds the 1-based number of its text. Id 311 has a default only when the two
// fixed words agree.
struct AttributeDefaults {
  std::vector<BYTE> blockA, blockB, blockC, blockD, blockE;
  std::array<DWORD, 96> table1281{};
  std::array<DWORD, 256> table2305{};
  std::array<DWORD, 64> table4097{};
  std::array<DWORD, 32> table4609{};
  DWORD fixedWords[2] = {0, 0};
  std::vector<std::u16string> texts;
};
// Bytes of the model name at the start of blocks A and B.
inline constexpr WORD kAttributeModelNameSize = 32;
// Blocks sized for every definition, the model name at the start of blocks A and B.
AttributeDefaults NewAttributeDefaults(const char* modelName);
// The sample model's defaults: 600 dpi, colour, one copy, ...
const AttributeDefaults& SampleAttributeDefaults();
// Puts a model's defaults in place of the built-in ones (null restores them). Not owned.
void SetAttributeDefaults(const AttributeDefaults* defaults);
// Writes `value` into the defaults block and slot that the id's definition names (the small table
// for ids in its ranges); false for an id without a definition.
bool SetDefaultAttributeValue(AttributeDefaults& defaults, WORD id, DWORD value, BYTE qntVersion = 2);

// Where a read took its value: the administrator's preset of the driver's ".cfg" stands in for the
// built-in default of a number the model does not hold.
enum class AttributeSource { Cache, Model, Default, Fallback, Preset };
const char* AttributeSourceName(AttributeSource source);

// `type` and `size` in and out; `value` receives the value (a text's pointer for type 6). A size
// of 1 to 4 for a cached id copies that many bytes of the cached value; a non-zero size otherwise
// replaces the definition's type and size, numbers taking at most 4 bytes; a text needs room for
// its address. With size 0 the buffer holds at least 4 bytes, or an address for a text. Status 0,
// 16 for an unknown type without a default (or a text without one), 1 for a missing argument.
WORD GetDeviceAttribute(WORD id, RenderPdev* record, WORD* type, WORD* size, void* value);
WORD GetDeviceAttributeTraced(WORD id, RenderPdev* record, WORD* type, WORD* size, void* value,
                              AttributeSource* source);
// 0 when the model's adapter took the value, or for a text or block type (left alone); 16 when the
// id has no definition or the model refused.
WORD StoreDeviceAttribute(WORD id, RenderPdev* record, DWORD value);

LONG GetDeviceAttributeLong(RenderPdev* record, WORD id);
SHORT GetDeviceAttributeShort(RenderPdev* record, WORD id);
WORD GetDeviceAttributeEnum(RenderPdev* record, WORD id);
DWORD GetDeviceAttributeFlags(RenderPdev* record, WORD id);
// Null on failure.
LPCWSTR GetDeviceAttributeString(RenderPdev* record, WORD id);
WORD SetDeviceAttributeShort(RenderPdev* record, WORD id, SHORT value);
// The attribute read with the size of `type` (1, 4, 5: 4 bytes; 2, 3: 2 bytes; 6: a text pointer;
// 8: 1 byte); 0 for another type or a failed read.
ULONG_PTR GetDeviceAttributeByType(RenderPdev* record, WORD id, WORD type);
// Stores through StoreDeviceAttribute: its status, or -1 without a record.
int SetDeviceAttribute(RenderPdev* record, WORD id, DWORD value);

// Flag of the record's flag word: the attribute cache is loaded.
inline constexpr DWORD kAttributeCacheLoaded = 0x1000;
// Resets the record's cache to the built-in list (every entry invalid) and clears the flag; with
// `load` reads every listed id, marks what was read valid and sets the flag.
void LoadDeviceAttributeCache(RenderPdev* record, BOOL load);

// The applicability of an id for the job: 1 applies, 0 does not, -1 undecided (a governing
// attribute cannot be read). `zeroSize` receives the width of the id's zero (4, 2 or 1), 0 for an
// id without a rule.
int AttributeApplies(RenderPdev* record, WORD id, WORD* zeroSize);
// The attribute as it applies to the job, or -1 when it cannot be read or decided.
LONG GetEffectiveDeviceAttribute(RenderPdev* record, WORD id, WORD valueType, WORD size);

// Capability bits answered from the description's "*CapSupport_...:" keywords ("True").
BOOL IsCapSupported(RenderPdev* record, DWORD capability);
BOOL IsCapSupportedWithData(RenderPdev* record, const DeviceDataRecord* deviceData, DWORD capability);

// The attribute id of an external (security-marking) id; 1 when mapped.
BOOL MapExternalIdToAttributeId(DWORD externalId, WORD* attributeId, DWORD tableVersion);
// 0 when `a` or `b` is null; else 1 when attribute 8206 reads as set, 2 otherwise.
int ReadSecondaryModeFlag(const void* a, RenderPdev* record, const void* b);
// 1 and the value size of a known type.
BOOL GetAttributeValueSize(WORD type, WORD* size);
// The device-data object type and id of an attribute id (`optionalId` serves 0x8001-0x800B when
// not 0).
void MapDeviceDataRecordType(WORD* outId, WORD* outType, WORD optionalId, WORD id);
// Closes both files of a pair; the OR of their statuses.
WORD CloseDeviceDataPair(DddFile* main, DddFile* companion);
