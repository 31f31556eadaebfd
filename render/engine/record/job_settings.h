#pragma once
// render/engine/record: the engine's lowest layer: the job settings record, the device seam the
// settings are read through and the byte sink that writers fill.
//
// JobSettings: the render engine's digest of the job's settings that the drawing code, the
// imposition and the job framing read, filled from the device's attributes when the document
// starts and again when output starts.
#include <cstdint>
#include <string>
#include <vector>

#include "render/engine/record/render_device.h"

namespace qv::render {

inline constexpr uint32_t kQntVersionOldest = 0x01010501;
inline constexpr uint32_t kQntVersionNewest = 0x01020013;

inline constexpr int32_t kPrintTypeNormal = 0;
inline constexpr int32_t kPrintTypeSecure = 1;
inline constexpr int32_t kPrintTypeSample = 2;
inline constexpr int32_t kPrintTypeSaveToMailBox = 3;
inline constexpr int32_t kPrintTypeDelayed = 5;

inline constexpr int kJobTextUnits = 261;
inline constexpr int kInsertEntries = 20;

// Fields in their stored order; all zero until the first fill, which writes only what it lists.
struct JobSettings {
  uint32_t qntVersion;
  uint32_t reserved1;
  int16_t osMajorVersion, osMinorVersion;
  uint32_t colourMode;  // 0 decided per page, 1 black and white, 2 colour
  uint32_t driverColourDetect;
  uint32_t twoColour;
  uint16_t twoColourValue;
  uint32_t twoColourKind;
  int16_t sides;  // 1 simplex, 2 duplex
  uint16_t pagesPerSheet;
  int16_t prologueDeferred;
  uint32_t skipBlankPages;
  uint32_t reserved2;
  uint32_t poster;
  int16_t posterColumns, posterRows;
  uint32_t posterMarks;
  uint32_t booklet;
  uint32_t bookletBinding;
  int16_t bookletSheetsPerSet;
  uint32_t bookletReverse;
  uint32_t separateCover;
  uint32_t bookletCountInHeader;
  uint32_t sheetDrawFront, sheetDrawBack;
  int32_t sheetDrawFlag, sheetDrawValue;
  uint32_t trayPaperSize;
  uint32_t sourcePerSheet;
  uint32_t reserved3;
  uint32_t perPageDuplex;
  uint32_t reserved4;
  int32_t pageFlagA, pageFlagB;  // -1 when the device's level does not take them
  int32_t formRegistration;
  int32_t formOverlay;
  int32_t coverMode;  // 0 none, 1 printed front cover, 2 blank front cover
  uint32_t sheetDrawTrayFlag;
  uint32_t sheetDrawBooklet;
  uint16_t sheetDrawTrays[6];
  int32_t pageImagesEnabled;
  int16_t bindingValueA, bindingValueB;
  int32_t edgeToEdge;
  int32_t customMargins;
  int16_t copies;
  uint32_t deferredPages;
  uint32_t driverCopies;
  uint32_t reverseOrder;
  uint32_t spoolToFile;
  uint16_t coverTray;
  uint32_t reserved5[3];
  // Sent by escape after the document starts; the fill leaves it alone.
  uint32_t formCopySuppressed;
  uint32_t pjlTrailer;
  int32_t collate;
  uint32_t tonerSave;
  int32_t printType;
  int32_t slipSheet;
  char16_t documentName[kJobTextUnits];
  char16_t outputFileName[kJobTextUnits];
  void* hostHandle;
  int32_t reserved6;
  uint32_t documentValueA, documentValueB;
  int32_t backCover;
  int32_t sheetInserts;
  uint16_t backCoverTray;
  int16_t insertTray;
  uint16_t insertAfterSheet[kInsertEntries];  // 0 marks an empty entry
  uint32_t externalFilter;
  int32_t emphasisMode;
  uint32_t attribute29253Flag;
  int16_t transparentMethod;
};

// The device's QNT level held to the range the engine writes.
uint32_t ClampQntVersion(uint32_t version);
// Attribute 8205 as it applies to the job, clamped; the oldest level without a device or when the
// attribute cannot be read.
uint32_t GetEffectiveQntVersion(IRenderDevice* device);
// Whether the job's level is at least `version` (unsigned compare).
bool IsQntVersionAtLeast(const JobSettings& settings, uint32_t version);

// Fills the settings from the device in their fixed order. 0, or -1 when a step failed (an
// unexpected number of sides); a failed step does not stop the ones after it. Without a device every
// attribute reads as missing, so the fill writes the defaults and answers -1.
int32_t FillJobSettings(JobSettings& settings, IRenderDevice* device);
void ClearJobSettings(JobSettings& settings);
// One "name value" line per field in the stored order, the reserved ones left out: the version as
// 0x%08X, texts quoted, arrays comma-separated.
std::vector<std::string> JobSettingsLines(const JobSettings& settings);

}  // namespace qv::render
