// A device for engine tests, filled from a table: attribute values by id (numbers, with the width
// of the type they are read as; texts apart), capabilities, feature options and the print type.
// An attribute the table leaves out reads as 0, as a missing one does on a real device.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "render/engine/record/render_device.h"

namespace qv::render::test {

// Every field is public, so a test can build the device with the constructor and then set what the
// constructor does not take, such as printType or unreadable. The device copies as a plain value,
// and each copy has tables and overrides of its own.
class FakeDevice : public IRenderDevice {
 public:
  FakeDevice() = default;
  // The tables are taken by value and moved in, so a caller may pass temporaries or keep its own
  // copy. Job information, limits, keywords and unreadable ids start empty.
  FakeDevice(std::map<uint16_t, int64_t> numbers, std::set<uint32_t> capabilities = {},
             std::map<std::string, std::string> features = {}, std::map<uint16_t, std::u16string> texts = {})
      : numbers(std::move(numbers)),
        capabilities(std::move(capabilities)),
        features(std::move(features)),
        texts(std::move(texts)) {}

  // Returns -1 only for an id in unreadable; a missing one reads as 0. The size is ignored, and no
  // attribute governs another here. The value comes zero extended: 0xFFFE read as type 2 gives
  // 65534, not -2.
  int32_t GetEffectiveDeviceAttribute(uint16_t id, uint16_t type, uint16_t) override {
    if (unreadable.count(id)) return -1;
    return static_cast<int32_t>(GetDeviceAttributeByType(id, type));
  }
  uint32_t GetDeviceAttributeByType(uint16_t id, uint16_t type) override {
    const auto it = numbers.find(id);
    // An unreadable id gives 0 here, the same as a missing one; only GetEffectiveDeviceAttribute
    // tells the two apart.
    if (it == numbers.end() || unreadable.count(id)) return 0;
    // The low 32 bits are kept first and then cut to the width of the type: 0x10000 reads as 65536
    // under type 5 but as 0 under type 3.
    const uint32_t v = static_cast<uint32_t>(it->second);
    switch (type) {
      case 1:
      case 4:
      case 5: return v;
      case 2:
      case 3: return v & 0xFFFF;
      case 8: return v & 0xFF;
      default: return 0;
    }
  }
  std::u16string GetDeviceAttributeText(uint16_t id) override {
    const auto it = texts.find(id);
    return it == texts.end() ? std::u16string() : it->second;
  }
  bool IsCapSupported(uint32_t capability) override { return capabilities.count(capability) > 0; }
  std::optional<std::string> GetJobPrintType() override { return printType; }
  std::optional<std::string> GetJobFaxLines() override { return faxLines; }
  std::optional<DocumentBlocks> GetDocumentBlocks() override { return documentBlocks; }
  bool GetJobUserItem(uint32_t size, uint8_t* out) override {
    // The size has to match the stored record exactly; otherwise nothing is written to the buffer.
    if (!jobUser || !out || size != jobUser->size()) return false;
    std::copy(jobUser->begin(), jobUser->end(), out);
    return true;
  }
  std::optional<JobUserStrings> GetJobUserStrings() override { return userStrings; }
  bool StoreJobUserStrings(const JobUserStrings& strings) override {
    // Without userStrings there is no job information to store into. What is stored goes to a
    // field of its own, so GetJobUserStrings keeps answering the original strings.
    if (!userStrings) return false;
    storedUserStrings = strings;
    return true;
  }
  std::optional<uint16_t> MapExternalIdToAttribute(uint32_t id, uint32_t version) override {
    const auto it = externalIds.find(id);
    if (it == externalIds.end() || version != mappedVersion) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> GetFeatureValue(std::string_view feature) override {
    const auto it = features.find(std::string(feature));
    if (it == features.end()) return std::nullopt;
    return it->second;
  }

  std::optional<uint32_t> GetDeviceKeywordNumber(std::string_view keyword) override {
    const auto it = keywords.find(std::string(keyword));
    if (it == keywords.end()) return std::nullopt;
    return it->second;
  }

  std::optional<std::pair<int32_t, int32_t>> GetFeatureLimits(std::string_view feature) override {
    const auto it = limits.find(std::string(feature));
    if (it == limits.end()) return std::nullopt;
    return it->second;
  }

  std::optional<bool> CanSelectPaperTypeWithDuplex() override { return bypassTypeDuplex; }
  std::optional<std::string> GetFeatureKeyword(std::string_view feature, std::string_view keyword) override {
    const auto it = featureKeywords.find(std::string(feature) + " " + std::string(keyword));
    if (it == featureKeywords.end()) return std::nullopt;
    return it->second;
  }
  std::optional<uint32_t> GetItemMaxLength(std::string_view group, std::string_view item) override {
    const auto it = itemLengths.find(std::string(group) + " " + std::string(item));
    if (it == itemLengths.end()) return std::nullopt;
    return it->second;
  }
  // Like the plug-in's overlay: the settings' value comes back when the override is dropped.
  bool SetDeviceAttribute(uint16_t id, int32_t value) override {
    if (unreadable.count(id)) return false;
    // Only the first override of an id notes the settings' value. With a setting of 3 overridden
    // by 5 and then 7, the note stays 3; noting again would save 5 and lose the setting.
    if (!settingsUnderOverride.count(id)) {
      const auto it = numbers.find(id);
      // An empty note means the table had no entry, so dropping the override erases the id instead
      // of leaving a value behind.
      settingsUnderOverride[id] = it == numbers.end() ? std::nullopt : std::optional<int64_t>(it->second);
    }
    numbers[id] = value;
    return true;
  }
  void ClearDeviceAttribute(uint16_t id) override {
    const auto it = settingsUnderOverride.find(id);
    if (it == settingsUnderOverride.end()) return;
    if (it->second) numbers[id] = *it->second;
    else numbers.erase(id);
    // The note goes with the override, so that a later SetDeviceAttribute notes the value current
    // at that time.
    settingsUnderOverride.erase(it);
  }
  std::map<uint16_t, std::optional<int64_t>> settingsUnderOverride;

  // Values are 64 bits wide so that a table can hold negative numbers as well as full unsigned
  // 32-bit ones.
  std::map<uint16_t, int64_t> numbers;
  std::map<std::string, uint32_t> keywords;
  std::map<std::string, std::pair<int32_t, int32_t>> limits;
  std::optional<bool> bypassTypeDuplex;
  std::set<uint32_t> capabilities;
  std::map<std::string, std::string> features;
  std::map<uint16_t, std::u16string> texts;
  std::set<uint16_t> unreadable;
  std::optional<std::string> printType;
  std::optional<std::string> faxLines;
  std::optional<std::vector<uint8_t>> jobUser;
  std::optional<DocumentBlocks> documentBlocks;
  // The job information's user strings (none: no job information) and what was handed back.
  std::optional<JobUserStrings> userStrings;
  std::optional<JobUserStrings> storedUserStrings;
  // An outside library's setting ids and their attributes, in the id table of `mappedVersion`.
  std::map<uint32_t, uint16_t> externalIds;
  uint32_t mappedVersion = 0x5230;
  // "feature keyword" -> text, "group item" -> maximum length.
  std::map<std::string, std::string> featureKeywords;
  std::map<std::string, uint32_t> itemLengths;
};

}  // namespace qv::render::test
