/*
 * Maps each capability index to an answer object, made on first use and then kept, and turns
 * exceptions into "not answered". Query lets the object choose between stored entries and the
 * model, ComputeOnly goes straight to the model, and Refresh renews the stored entries and then
 * clears the model's change flags. CDevCaps_HandlerForDevice does the same on a model of its own,
 * set up from the printer's DEVMODE when one can be read. The objects hold bare pointers to the
 * model and the cache, so they must be destroyed before both.
 */
#include "ui/core/devcaps/dev_caps_handler.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "platform/base/byte_order.h"
#include "platform/base/devmode.h"
#include "platform/kernel/clock.h"
#include "platform/spooler/printers.h"
#include "ui/core/devcaps/dev_caps_kept_answers.h"
#include "ui/core/devcaps/dev_caps_lists.h"

namespace Qvpf {

namespace {

// NeedsCapabilityRefresh names the same four features in a list of its own; the two must stay in
// step.
constexpr const char* kChangeFeatures[] = {"CapsOtherChanged", "CapsInputBinsChanged", "CapsExtentChanged",
                                           "CapsPapersChanged"};

// Where each core keeps its own private size inside the driver extra, and the driver extra it needs.
constexpr std::size_t kUniCoreSizeOffset = 8;
// The offset plus the two bytes of the size WORD: 8 + 2 here, 114 + 2 for PostScript.
constexpr std::size_t kUniCoreMinExtra = 10;
constexpr std::size_t kPsCoreSizeOffset = 114;
constexpr std::size_t kPsCoreMinExtra = 116;

}  // namespace

// ComputeOnly and Refresh ask this before Find, whose own switch also makes objects for some
// PostScript indices that are answered false here.
bool IsDevCapsIndexServed(WORD index, bool postScript) {
  switch (index) {
    case kDcPapers: case kDcPaperSize: case kDcDuplex: case kDcPaperNames: case kDcCollate: case kDcStaple:
      return true;
    case kDcMinExtent: case kDcMaxExtent: case kDcBins: case kDcBinNames: case kDcEnumResolutions:
    case kDcTrueType: case kDcOrientation: case kDcColorDevice: case kDcNup:
      return !postScript;
    default:
      return false;
  }
}

CDevCaps_Handler::CDevCaps_Handler(CDeviceModelMgr* model, bool postScript, HANDLE printer, bool stamp)
    : model_(model), postScript_(postScript), printer_(printer),
      cache_(std::make_unique<CDevCapsCache>(printer, stamp)) {}

// For the derived class, whose constructor sets the model and the cache itself.
CDevCaps_Handler::CDevCaps_Handler(bool postScript, HANDLE printer) : postScript_(postScript), printer_(printer) {}

CDevCaps_Handler::~CDevCaps_Handler() {
  objects_.clear();
  cache_.reset();
}

CDevCaps* CDevCaps_Handler::Find(WORD index) {
  // One object can serve several indices: after a question for papers, one for paper names finds
  // the same object again.
  for (auto& object : objects_)
    if (object->IsCapability(index)) return object.get();
  CDevCapsCache* cache = cache_.get();
  std::unique_ptr<CDevCaps> made;
  switch (index) {
    case kDcPapers: case kDcPaperSize: case kDcPaperNames:
      if (postScript_) made = std::make_unique<CDevCap_PaperCaps_PS>(model_, cache, printer_);
      else made = std::make_unique<CDevCap_PaperCaps_Uni>(model_, cache);
      break;
    case kDcMinExtent: case kDcMaxExtent: made = std::make_unique<CDevCap_xxxExtentCaps>(model_, cache); break;
    case kDcBins: case kDcBinNames: made = std::make_unique<CDevCap_InputBinCaps>(model_, cache, printer_); break;
    case kDcDuplex: made = std::make_unique<CDevCap_Duplex>(model_, cache); break;
    case kDcEnumResolutions: made = std::make_unique<CDevCap_EnumResolutions>(model_, cache); break;
    // This object and those for orientation, collate and n-up get no cache, so short entries are
    // not used for them.
    case kDcTrueType: made = std::make_unique<CDevCap_TrueType>(model_); break;
    case kDcOrientation: made = std::make_unique<CDevCap_OrientationCaps>(model_); break;
    case kDcCollate:
      if (postScript_) made = std::make_unique<CDevCap_CollateCaps_PS>(model_);
      else made = std::make_unique<CDevCap_CollateCaps>(model_);
      break;
    case kDcStaple: made = std::make_unique<CDevCap_Staple>(model_, cache); break;
    case kDcColorDevice:
      // On PostScript no object is made, and the index goes unanswered.
      if (!postScript_) made = std::make_unique<CDevCap_ColorDevice>(model_, cache);
      break;
    case kDcNup: made = std::make_unique<CDevCap_NupCaps>(model_); break;
    default: break;
  }
  if (!made) return nullptr;
  objects_.push_back(std::move(made));
  // The pointer stays good while the container grows, since the object itself does not move, but
  // not beyond a Forget for one of its indices.
  return objects_.back().get();
}

// The callers are COM methods: an answer that cannot be built (out of memory) is not answered, and the
// core driver gives its own.
bool CDevCaps_Handler::Query(int phase, WORD index, void* output, DWORD oldValue, DWORD* result) {
  if (!result || !model_) return false;
  try {
    CDevCaps* object = Find(index);
    return object && object->Query(index, phase, output, oldValue, result);
  } catch (const std::exception&) {
    Forget(index);
    return false;
  }
}

bool CDevCaps_Handler::ComputeOnly(WORD index, void* output, DWORD* result) {
  // Stored entries are bypassed, so indices that are not served must be turned away here.
  if (!result || !model_ || !IsDevCapsIndexServed(index, postScript_)) return false;
  try {
    CDevCaps* object = Find(index);
    // An answer that leaves the output buffer alone is given null, whatever the caller passed.
    return object && object->Compute(index, object->AnswersInOutput() ? output : nullptr, 0, result);
  } catch (const std::exception&) {
    Forget(index);
    return false;
  }
}

HRESULT CDevCaps_Handler::GetStatus(WORD index) {
  try {
    CDevCaps* object = model_ ? Find(index) : nullptr;
    return object ? object->GetStatus(index) : E_NOTIMPL;
  } catch (const std::exception&) {
    return E_NOTIMPL;
  }
}

CDevCaps::Source CDevCaps_Handler::LastSource(WORD index) {
  // Searches without Find, so that asking for the source does not make an object; an index not
  // asked about yet gives None.
  for (auto& object : objects_)
    if (object->IsCapability(index)) return object->LastSource();
  return CDevCaps::Source::None;
}

void CDevCaps_Handler::Refresh(const WORD* indices, DWORD count, int mode, bool changedOnly) {
  if (!model_) return;
  // The settings changed: answers kept from the model before may no longer hold.
  CDevCapsKeptAnswers::Instance().Forget();
  bool complete = true;
  for (DWORD i = 0; i < count; ++i) {
    // A skipped index does not count as incomplete and does not hold back the reset of the flags.
    if (!IsDevCapsIndexServed(indices[i], postScript_)) continue;
    try {
      // Only an exception marks the refresh incomplete; a false result is not looked at.
      if (CDevCaps* object = Find(indices[i])) object->Refresh(indices[i], mode, changedOnly);
    } catch (const std::exception&) {
      // This entry keeps its earlier answer and the others are still refreshed; the change flags
      // stay set so that the next refresh tries this one again.
      Forget(indices[i]);
      complete = false;
    }
  }
  // A full refresh leaves the flags as they are.
  if (changedOnly && complete) ResetChangeFlags();
}

// Drops the whole object, so a failure for paper names also discards what was built for papers and
// paper sizes.
void CDevCaps_Handler::Forget(WORD index) {
  // A list that failed half-way is not kept: the next question builds it again.
  std::erase_if(objects_, [&](const std::unique_ptr<CDevCaps>& object) { return object->IsCapability(index); });
}

void CDevCaps_Handler::ResetChangeFlags() {
  // Uses model_ unchecked; Refresh has already returned when there is none.
  for (const char* feature : kChangeFeatures) model_->SetCurrentOption(feature, "Off");
}

// The plug-in's part follows the core's private data in the driver extra and begins with a DWORD
// giving its own size. For a non-PostScript core with dmSize 220, extra 200 and 60 in the WORD at
// 228, it starts at 280 and may be 4 to 140 bytes long.
std::optional<std::size_t> CDevCaps_HandlerForDevice::PrivatePartOffset(const BYTE* devmode, std::size_t total,
                                                                       bool postScript) {
  // Both size fields must lie within the bytes before they are read; dmDriverExtra is the later
  // one.
  if (total < offsetof(DEVMODEW, dmDriverExtra) + 2) return std::nullopt;
  const std::size_t size = qv::LoadLE<WORD>(devmode + offsetof(DEVMODEW, dmSize));
  const std::size_t extra = qv::LoadLE<WORD>(devmode + offsetof(DEVMODEW, dmDriverExtra));
  if (size < offsetof(DEVMODEW, dmDriverExtra) + 2 || size + extra > total) return std::nullopt;
  const std::size_t wordOffset = postScript ? kPsCoreSizeOffset : kUniCoreSizeOffset;
  const std::size_t minExtra = postScript ? kPsCoreMinExtra : kUniCoreMinExtra;
  std::size_t coreSize = 0;
  // With too little extra to hold the WORD, the core size stays 0 and the part is looked for right
  // at the start of the extra.
  if (extra > minExtra) coreSize = qv::LoadLE<WORD>(devmode + size + wordOffset);
  // The part must start inside the driver extra, and its own size field must keep it there.
  const std::size_t start = size + coreSize;
  // Also covers an empty driver extra, as 0 >= 0. The second test makes room for the DWORD read
  // next.
  if (coreSize >= extra || start + sizeof(DWORD) > size + extra) return std::nullopt;
  const DWORD partSize = qv::LoadLE<DWORD>(devmode + start);
  // The part's size includes the DWORD itself, so less than four is not a part.
  if (partSize < sizeof(DWORD) || partSize > size + extra - start) return std::nullopt;
  return start;
}

CDevCaps_HandlerForDevice::CDevCaps_HandlerForDevice(CDeviceModelMgr* model, bool postScript, HANDLE printer,
                                                     bool stamp)
    : CDevCaps_Handler(postScript, printer) {
  DWORD needed = 0;
  // Failure is the expected outcome of the sizing call.
  if (!GetPrinterW(printer, 8, nullptr, 0, &needed) && needed >= sizeof(PRINTER_INFO_8W)) {
    std::vector<BYTE> info(needed);
    if (GetPrinterW(printer, 8, info.data(), needed, &needed)) {
      const DEVMODEW* devmode = reinterpret_cast<const PRINTER_INFO_8W*>(info.data())->pDevMode;
      // The DEVMODE lies inside the answer's buffer; its sizes are checked against what is left.
      const auto* begin = reinterpret_cast<const BYTE*>(devmode);
      const BYTE* end = info.data() + info.size();
      if (devmode && begin >= info.data() && begin + offsetof(DEVMODEW, dmDriverExtra) + 2 <= end) {
        WORD dmSize = 0, dmExtra = 0;
        std::memcpy(&dmSize, begin + offsetof(DEVMODEW, dmSize), 2);
        std::memcpy(&dmExtra, begin + offsetof(DEVMODEW, dmDriverExtra), 2);
        const std::size_t total = static_cast<std::size_t>(dmSize) + dmExtra;
        // Copied because the buffer goes away with this block, while the own model is given
        // pointers into the DEVMODE.
        if (total <= static_cast<std::size_t>(end - begin) && dmSize >= offsetof(DEVMODEW, dmDriverExtra) + 2)
          devmode_.assign(begin, begin + total);
      }
    }
  }
  if (devmode_.empty() || !model) {
    // Without a usable DEVMODE the handler works on the caller's model, which must then outlive
    // it.
    model_ = model;
  } else {
    ownModel_ = std::make_unique<CDeviceModelMgr>();
    model_ = ownModel_.get();
    const auto offset = PrivatePartOffset(devmode_.data(), devmode_.size(), postScript);
    ownModel_->SetPrinterHandle(model->GetPrinterHandle());
    // These pointers lead into devmode_, which must not be resized from here on. Without a plug-in
    // part the model gets an empty span.
    ownModel_->SetPrivateDevmode(offset ? std::span<BYTE>(devmode_).subspan(*offset) : std::span<BYTE>());
    ownModel_->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmode_.data()));
    if (postScript) ownModel_->SetPpdHelper(model->GetPpdHelper());
    else ownModel_->SetGpdHelper(model->GetGpdHelper());
    ownModel_->SetDescription(model->GetDescription());
    // The DEVMODE, helper and description are all handed over before the model is initialized, and
    // the settings are loaded after that.
    ownModel_->Initialize(1);
    ownModel_->LoadSettings(printer, 0, false, false);
    // The change flags are carried over from the caller's model, so that a changed-only refresh
    // sees them; one that cannot be read leaves the own model's value.
    for (const char* feature : kChangeFeatures) {
      std::string option;
      if (model->GetCurrentOption(feature, option) == S_OK) ownModel_->SetCurrentOption(feature, option);
    }
  }
  cache_ = std::make_unique<CDevCapsCache>(printer, stamp);
}

CDevCaps_HandlerForDevice::~CDevCaps_HandlerForDevice() {
  // Done here and not left to the base destructor, which runs only after ownModel_ is gone and
  // would destroy the objects behind their model.
  objects_.clear();
  cache_.reset();
  ownModel_.reset();
}

// One flag that is on settles it. Without a model only the forms time decides, and a missing or
// unusable saved time also asks for a refresh.
bool NeedsCapabilityRefresh(HANDLE printer, CDeviceModelMgr* model) {
  for (const char* feature : {"CapsOtherChanged", "CapsInputBinsChanged", "CapsExtentChanged", "CapsPapersChanged"}) {
    std::string option;
    if (model && model->GetCurrentOption(feature, option) == S_OK && option == "On") return true;
  }
  // A new cache object carries no distrust from earlier forms checks; it is only read from here.
  CDevCapsCache cache(printer, true);
  return !cache.IsPrinterFormsTimeValid();
}

void KeepModelAnswers(CDevCaps_Handler& handler, const DevCapsQuestion& asked, const void* output, DWORD result) {
  CDevCapsKeptAnswers& kept = CDevCapsKeptAnswers::Instance();
  SYSTEMTIME now{};
  GetSystemTime(&now);
  kept.Keep(asked, output, result, now);
  DevCapsQuestion question = asked;
  for (WORD index : kKeptAlongside) {
    // The answer just kept is enough if it came with data or has none to give. A list that was
    // asked only for its count is computed again, this time with its data.
    if (index == asked.index && (output || !DevCapsEntrySize(index))) continue;
    question.index = index;
    DWORD count = 0;
    // The first pass asks for the count alone, which sizes the buffer of the second.
    if (!handler.ComputeOnly(index, nullptr, &count)) continue;
    const std::size_t entrySize = DevCapsEntrySize(index);
    // One byte more than the entries, so that even an empty list is kept as an answer with its data.
    std::vector<BYTE> data(entrySize * count + 1);
    if (entrySize && !handler.ComputeOnly(index, data.data(), &count)) continue;
    // All answers share the one time taken at the start, so they age together.
    kept.Keep(question, data.data(), count, now);
  }
}

}  // namespace Qvpf
