#pragma once
// The device seam: what the render engine asks of the plug-in about the job's device (numbered
// attributes, capabilities, the job's print type, feature values). The engine sits below the
// plug-in, so the plug-in implements this over its own functions and hands it over with the
// record's owner; engine tests fill a fake from a table.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::render {

// Capabilities the engine asks about, by the numbers the plug-in answers them under.
inline constexpr uint32_t kCapBookletOrderFaceUp = 0x400;
inline constexpr uint32_t kCapPjlTrailer = 0x40000;  // always present
inline constexpr uint32_t kCapQjclBookletCount = 0x4000000;
inline constexpr uint32_t kCapInterposerByPdl = 0xFFFF0026;
inline constexpr uint32_t kCapConstBoxPrint = 0xFFFF002A;
inline constexpr uint32_t kCapComboBookletFinishing = 0xFFFF002D;
inline constexpr uint32_t kCapSwitchBookletHeaderFooter = 0xFFFF0035;

// Attribute value types.
inline constexpr uint16_t kAttrFlags = 1;   // 32-bit flags
inline constexpr uint16_t kAttrShort = 2;   // signed 16-bit number
inline constexpr uint16_t kAttrEnum = 3;    // 16-bit enumeration
inline constexpr uint16_t kAttrNumber = 5;  // 32-bit number
inline constexpr uint16_t kAttrByte = 8;

// The document data blocks the document events handed over with the job (the first block and the
// second, marking block; empty when absent) and the two values that came with them.
struct DocumentBlocks {
  std::vector<uint8_t> first, second;
  uint32_t values[2] = {};
};

// The five job user strings of the job information, UTF-16 and terminated inside their arrays, by
// the item numbers of the job information: 5 the host's name, 2 the document name, 6 the host's
// address, 3 the job's owner, 4 the printer's name.
struct JobUserStrings {
  char16_t item5[261];
  char16_t item2[261];
  char16_t item6[16];
  char16_t item3[257];
  char16_t item4[261];
};

class IRenderDevice {
 public:
  virtual ~IRenderDevice() = default;
  // The attribute as it applies to the job, read with `type` and `size`; the zero of its type when a
  // governing attribute makes it inapplicable; -1 when it cannot be read or decided.
  virtual int32_t GetEffectiveDeviceAttribute(uint16_t id, uint16_t type, uint16_t size) = 0;
  // The raw value with the width of its type (1, 4, 5: 32 bits; 2, 3: 16 bits, zero extended, so a
  // signed number is cast back by the caller; 8: one byte); 0 when it cannot be read or for another
  // type.
  virtual uint32_t GetDeviceAttributeByType(uint16_t id, uint16_t type) = 0;
  // A text attribute; empty when it is missing.
  virtual std::u16string GetDeviceAttributeText(uint16_t id) = 0;
  virtual bool IsCapSupported(uint32_t capability) = 0;
  // The job's print type keyword ("NormalPrint", "SecurePrint", ...), at most 255 characters; none
  // without job information or for a longer text.
  virtual std::optional<std::string> GetJobPrintType() = 0;
  // The job information's fax lines (each closed by a line feed) as the fax library wrote them; none
  // without job information.
  virtual std::optional<std::string> GetJobFaxLines() { return std::nullopt; }
  // The job's 850-byte job-user record (the account pop-ups' word and texts) into `out` of `size`
  // bytes; false without job information, without that record or for another size.
  virtual bool GetJobUserItem(uint32_t, uint8_t*) { return false; }
  // The document data blocks; none without job information.
  virtual std::optional<DocumentBlocks> GetDocumentBlocks() { return std::nullopt; }
  // The job information's five user strings; none without job information.
  virtual std::optional<JobUserStrings> GetJobUserStrings() { return std::nullopt; }
  // Hands the five strings to the job information; false without job information.
  virtual bool StoreJobUserStrings(const JobUserStrings&) { return false; }
  // The device attribute an outside library's setting id stands for in the id table of `version`;
  // none for an id without one.
  virtual std::optional<uint16_t> MapExternalIdToAttribute(uint32_t, uint32_t) { return std::nullopt; }
  // A feature's current option keyword; none when the feature is missing.
  virtual std::optional<std::string> GetFeatureValue(std::string_view feature) = 0;
  // The decimal number under one of the text output's device keywords ("*RMFontStream:",
  // "*RMTextgraySegment:", "*RMTextgrayPointMin:", "*RMTextgrayPointMax:"), or the colour device
  // mode ("*RMColorDevice:": 1 "BW", 2 "COLOR", 18 "COLORONLY"); none when it is missing.
  virtual std::optional<uint32_t> GetDeviceKeywordNumber(std::string_view) { return std::nullopt; }
  // An integer feature's lowest and highest value; none when the feature or a limit is missing.
  virtual std::optional<std::pair<int32_t, int32_t>> GetFeatureLimits(std::string_view feature) = 0;
  // Whether the bypass tray's paper type may be printed on both sides; none when that paper type
  // cannot be read.
  virtual std::optional<bool> CanSelectPaperTypeWithDuplex() = 0;
  // A keyword's text of a feature ("*CustomizeFlag:"); none when it is missing.
  virtual std::optional<std::string> GetFeatureKeyword(std::string_view, std::string_view) { return std::nullopt; }
  // The "*MaxLength:" of an item of a group ("PJLInfo", "JOAU"); none when it is missing.
  virtual std::optional<uint32_t> GetItemMaxLength(std::string_view, std::string_view) { return std::nullopt; }
  // Sets an attribute for the rest of the job, for the application's overrides; false when it
  // cannot.
  virtual bool SetDeviceAttribute(uint16_t, int32_t) { return false; }
  // Drops what SetDeviceAttribute set: the attribute reads as the job's settings again.
  virtual void ClearDeviceAttribute(uint16_t) {}
};

}  // namespace qv::render
