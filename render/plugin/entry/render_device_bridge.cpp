// The device seam's answers, declared with the per-PDEV object that holds them.
#include <cstddef>
#include <cstdlib>
#include <string>

#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/document_info.h"
#include "render/plugin/entry/oem_pdev.h"
#include "render/plugin/entry/render_job_services.h"
#include "render/plugin/entry/render_keywords.h"
#include "render/plugin/entry/render_settings_bridge.h"

namespace {
// The plug-in's text buffers: print types and option keywords fit 256 bytes with the terminator.
constexpr DWORD kTextBuffer = 256;
}  // namespace

namespace {
// An override read with the width of its type, as a stored attribute is.
uint32_t OverrideOfType(int32_t value, uint16_t type) {
  // Types 2 and 3 keep the low 16 bits and type 8 the low 8, so 0x1FF reads as 0xFF under type 8;
  // other types keep all 32 bits.
  const auto v = static_cast<uint32_t>(value);
  if (type == 2 || type == 3) return v & 0xFFFF;
  return type == 8 ? v & 0xFF : v;
}
}  // namespace

// An override wins over the job's setting, and `size` then plays no part; without one the call
// goes on to the global function of the same name.
int32_t Qvpf::CRenderDeviceBridge::GetEffectiveDeviceAttribute(uint16_t id, uint16_t type, uint16_t size) {
  if (const auto it = overrides_.find(id); it != overrides_.end()) {
    const uint32_t v = OverrideOfType(it->second, type);
    // Type 2 is signed: an override of -1 was cut to 0xFFFF, and the cast through int16_t makes it
    // -1 again instead of 65535.
    return type == 2 ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
  }
  return ::GetEffectiveDeviceAttribute(owner_->renderPdev, id, type, size);
}

uint32_t Qvpf::CRenderDeviceBridge::GetDeviceAttributeByType(uint16_t id, uint16_t type) {
  if (type == 6) return 0;  // texts come through GetDeviceAttributeText
  // No sign is restored here: an override of -1 under type 2 comes back as 65535, unlike in
  // GetEffectiveDeviceAttribute.
  if (const auto it = overrides_.find(id); it != overrides_.end()) return OverrideOfType(it->second, type);
  return static_cast<uint32_t>(::GetDeviceAttributeByType(owner_->renderPdev, id, type));
}

// Overrides are numbers and are not looked at here. An id without a text gives an empty string,
// which the caller cannot tell from a text that is empty.
std::u16string Qvpf::CRenderDeviceBridge::GetDeviceAttributeText(uint16_t id) {
  LPCWSTR text = GetDeviceAttributeString(owner_->renderPdev, id);
  // The profile paths are numbers in the table but texts in the model: the model's text answers
  // for an id whose definition is not a text.
  if (!text && !GetDeviceModelAttributeText(owner_, id, &text)) text = nullptr;
  return text ? std::u16string(text) : std::u16string();
}

bool Qvpf::CRenderDeviceBridge::IsCapSupported(uint32_t capability) {
  return ::IsCapSupported(owner_->renderPdev, capability) != FALSE;
}

std::optional<std::string> Qvpf::CRenderDeviceBridge::GetJobPrintType() {
  char text[kTextBuffer] = {};
  if (!GetJobPrintTypeText(owner_, sizeof text, text)) return std::nullopt;
  return std::string(text);
}

// Reads the job record directly and not through a kTextBuffer array, so the lines are not held to
// 256 bytes.
std::optional<std::string> Qvpf::CRenderDeviceBridge::GetJobFaxLines() {
  Qvpf::COemPDEVUni* pdev = BridgePdev(owner_);
  Qvpf::DocumentInfoUni* info = pdev ? pdev->GetDocumentInfo() : nullptr;
  if (!info) return std::nullopt;
  return std::string(info->JobInfo().GetStringA(Qvpf::kJobInfoFaxLines));
}

bool Qvpf::CRenderDeviceBridge::GetJobUserItem(uint32_t size, uint8_t* out) {
  Qvpf::COemPDEVUni* pdev = BridgePdev(owner_);
  Qvpf::DocumentInfoUni* info = pdev ? pdev->GetDocumentInfo() : nullptr;
  return info && info->ReadAccountRecord(size, out);
}

// The record's strings are the document information's 2,112-byte block, slot for slot.
static_assert(sizeof(qv::render::JobUserStrings) == Qvpf::kJobStringsBlockSize);
// The size check alone would still pass if two members changed places. These offsets pin the order
// that the reinterpret_casts in GetJobUserStrings and StoreJobUserStrings rely on.
static_assert(offsetof(qv::render::JobUserStrings, item2) == 522 &&
              offsetof(qv::render::JobUserStrings, item6) == 1044);
static_assert(offsetof(qv::render::JobUserStrings, item3) == 1076 &&
              offsetof(qv::render::JobUserStrings, item4) == 1590);

std::optional<qv::render::JobUserStrings> Qvpf::CRenderDeviceBridge::GetJobUserStrings() {
  qv::render::JobUserStrings strings{};
  if (!Qvpf::CopyJobUserStrings(owner_, reinterpret_cast<BYTE*>(&strings))) return std::nullopt;
  return strings;
}

bool Qvpf::CRenderDeviceBridge::StoreJobUserStrings(const qv::render::JobUserStrings& strings) {
  // Only a result of exactly 1 counts as stored; another nonzero value is reported as a failure.
  return Qvpf::StoreJobUserStrings(owner_, reinterpret_cast<const BYTE*>(&strings)) == 1;
}

std::optional<uint16_t> Qvpf::CRenderDeviceBridge::MapExternalIdToAttribute(uint32_t id, uint32_t version) {
  WORD attribute = 0;
  if (!::MapExternalIdToAttributeId(id, &attribute, version)) return std::nullopt;
  return attribute;
}

std::optional<qv::render::DocumentBlocks> Qvpf::CRenderDeviceBridge::GetDocumentBlocks() {
  Qvpf::COemPDEVUni* pdev = BridgePdev(owner_);
  // This test has to come first: GetDocumentBlockSizes and CopyDocumentBlocks both return TRUE
  // without document information, so the caller would otherwise get empty blocks instead of
  // nullopt.
  if (!pdev || !pdev->GetDocumentInfo()) return std::nullopt;
  // Must start at 0, because a missing block leaves its size unwritten. With a block C of 40 bytes
  // and no block D the sizes are {40, 0}, bufferD is null, and both values are still read because
  // one buffer is enough.
  DWORD sizes[2] = {};
  if (!GetDocumentBlockSizes(owner_, &sizes[0], &sizes[1])) return std::nullopt;
  qv::render::DocumentBlocks blocks;
  blocks.first.resize(sizes[0]);
  blocks.second.resize(sizes[1]);
  // The values come only with a block: without one no buffer is offered and they stay 0.
  DocumentBlocksRequest request{sizes[0], sizes[0] ? blocks.first.data() : nullptr, sizes[1],
                                sizes[1] ? blocks.second.data() : nullptr};
  DWORD values[2] = {};
  if (!CopyDocumentBlocks(owner_, &request, values)) return std::nullopt;
  blocks.first.resize(request.sizeC);
  blocks.second.resize(request.sizeD);
  blocks.values[0] = values[0];
  blocks.values[1] = values[1];
  return blocks;
}

std::optional<std::string> Qvpf::CRenderDeviceBridge::GetFeatureValue(std::string_view feature) {
  char text[kTextBuffer] = {};
  // The helper takes C strings and a string_view need not end in a null, hence the std::string
  // copy; it lives until the call returns.
  if (!GetFeatureValueText(owner_, std::string(feature).c_str(), sizeof text, text)) return std::nullopt;
  return std::string(text);
}

// Keywords must match whole, with the leading asterisk and the closing colon. The readers return 0
// for success, the reverse of the BOOL functions used elsewhere in this class.
std::optional<uint32_t> Qvpf::CRenderDeviceBridge::GetDeviceKeywordNumber(std::string_view keyword) {
  const RenderPdev* record = owner_->renderPdev;
  if (keyword == "*RMFontStream:") {
    DWORD value = 0;
    if (GetFontStreamSetting(record, &value) == 0) return value;
    return std::nullopt;
  }
  if (keyword == "*RMColorDevice:") {
    DWORD mode = 0;
    if (GetColorDeviceMode(record, &mode) == 0) return mode;
    return std::nullopt;
  }
  // The three text gray readers share one signature with a WORD output, so one pointer serves
  // them. It stays null for an unknown keyword, which then ends in nullopt.
  WORD (*read)(const RenderPdev*, WORD*) = nullptr;
  if (keyword == "*RMTextgraySegment:") read = GetTextGraySegment;
  else if (keyword == "*RMTextgrayPointMin:") read = GetTextGrayPointMin;
  else if (keyword == "*RMTextgrayPointMax:") read = GetTextGrayPointMax;
  WORD value = 0;
  if (read && read(record, &value) == 0) return value;
  return std::nullopt;
}

// Both limits must be found, or there is no answer: a feature with only a minimum gives nullopt.
// Texts "1" and "999" give the pair (1, 999); a text that does not start with a number counts as
// 0.
std::optional<std::pair<int32_t, int32_t>> Qvpf::CRenderDeviceBridge::GetFeatureLimits(std::string_view feature) {
  const std::string name(feature);
  char low[kTextBuffer] = {}, high[kTextBuffer] = {};
  if (!GetFeatureKeywordText(owner_, name.c_str(), "*MinValue:", sizeof low, low) ||
      !GetFeatureKeywordText(owner_, name.c_str(), "*MaxValue:", sizeof high, high))
    return std::nullopt;
  return std::make_pair(static_cast<int32_t>(std::strtol(low, nullptr, 10)),
                        static_cast<int32_t>(std::strtol(high, nullptr, 10)));
}

// Three outcomes: nullopt when the setting cannot be read, otherwise whether the current paper
// type is among those allowed with duplex. The global function returns 0 for success.
std::optional<bool> Qvpf::CRenderDeviceBridge::CanSelectPaperTypeWithDuplex() {
  DWORD allowed = 0;
  if (::CanSelectPaperTypeWithDuplex(owner_->renderPdev, &allowed) != 0) return std::nullopt;
  return allowed != 0;
}

std::optional<std::string> Qvpf::CRenderDeviceBridge::GetFeatureKeyword(std::string_view feature,
                                                                        std::string_view keyword) {
  char text[kTextBuffer] = {};
  if (!GetFeatureKeywordText(owner_, std::string(feature).c_str(), std::string(keyword).c_str(), sizeof text, text))
    return std::nullopt;
  return std::string(text);
}

std::optional<uint32_t> Qvpf::CRenderDeviceBridge::GetItemMaxLength(std::string_view group, std::string_view item) {
  DWORD length = 0;
  // The length is handed on only after success, so that the initial 0 is not taken for a real
  // limit.
  if (!GetFeatureMaxLength(owner_, std::string(group).c_str(), std::string(item).c_str(), &length)) return std::nullopt;
  return length;
}

// The application's overrides lie over the job's settings without changing them; the engine drops
// them when the job is over.
bool Qvpf::CRenderDeviceBridge::SetDeviceAttribute(uint16_t id, int32_t value) {
  // A second call for the same id replaces the first value. All 32 bits are kept, as the type is
  // known only when the attribute is read.
  overrides_[id] = value;
  return true;
}

// After this the job's own setting shows through again; an id without an override is left as it
// is.
void Qvpf::CRenderDeviceBridge::ClearDeviceAttribute(uint16_t id) { overrides_.erase(id); }
