// The render engine's reader of the administrator's pre-configuration in the driver's ".cfg" file:
// from the model's section (or "default") it takes the lines that preset device attributes
// ("<feature>.enforced=", "<feature>.default=", "<feature>.display=") and the special switches
// ("<SWITCH>="), and answers, for one device attribute, the value the pre-configuration imposes.
// The feature names, switches, value words and the translation of pre-configured values into
// attribute values are fixed tables of this reader.
#pragma once

#include "platform/base/win_types.h"

// Flags of a feature entry.
inline constexpr WORD kPreConfigDefault = 1;
inline constexpr WORD kPreConfigEnforced = 2;
inline constexpr WORD kPreConfigHidden = 4;
inline constexpr WORD kPreConfigDimmed = 8;
inline constexpr WORD kPreConfigShown = 16;

struct RenderPreConfigFeature {
  WORD key;  // device attribute
  DWORD value;
  WORD flags;
};

struct RenderPreConfigSpecial {
  WORD id;
  DWORD value;
};

// Both arrays hold their entries in the reverse of the tables' order: for a key named by two rows,
// the later row's entry comes first and wins.
struct RenderPreConfig {
  WORD featureCount;
  WORD specialCount;
  RenderPreConfigFeature* features;  // global block, null when none
  RenderPreConfigSpecial* specials;  // global block, null when none
};

// Reads the section of `modelName` (blanks, '-' and '/' made '_', names compared without case),
// else "default", of the file `cfgPath`. Null when the file does not exist, cannot be read or
// yields no entry. The DDI trace switch is read again afterwards.
RenderPreConfig* ReadRenderPreConfig(LPCWSTR modelName, LPCWSTR cfgPath);
void FreeRenderPreConfig(RenderPreConfig* record);

// The attribute value the pre-configuration imposes on `key`: a switched-on special switch's preset
// first, else the feature entry; the entry must be a default or an enforced one and its value must
// have a translation for the key. True with the translated value and the entry's flags.
BOOL GetPreConfigPreset(WORD key, const RenderPreConfig* record, DWORD* value, WORD* flags);
// The same value stored in the width of an attribute type (types 1, 4, 5, 10: 4 bytes; 2 and 3:
// 2 bytes; 8: 1 byte); false for a text or paper-record type (6, 9), an unknown type or without a
// preset, the output then untouched.
BOOL GetPreConfiguredAttributeValue(WORD key, const RenderPreConfig* record, void* value, WORD valueType);

// The value size of an attribute type; 0 for an unknown type.
WORD AttributeTypeSize(WORD type);
