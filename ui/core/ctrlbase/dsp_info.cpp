#include "ui/core/ctrlbase/dsp_info.h"

#include <algorithm>
#include <charconv>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_info.h"
#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/device_job_helpers.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr int kStateHidden = 7;

// A decimal number of a keyword value; 0 for a text that is not wholly one.
int ParseNumber(const std::string& text) {
  int value = 0;
  const char* begin = text.data();
  if (!text.empty() && text[0] == '+') ++begin;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

unsigned ParseLength(const std::string& text) {
  const int value = ParseNumber(text);
  return value > 0 ? static_cast<unsigned>(value) : 0;
}

bool FirstValue(IDataMgr_UI* dataMgr, const std::string& feature, const std::string& keyword, std::string& value) {
  if (!dataMgr) return false;
  std::vector<std::string> values;
  if (FAILED(dataMgr->GetFeatureKeyword(feature, keyword, values)) || values.empty()) return false;
  value = values.front();
  return true;
}

// The length limits of a text: "*MaxLength:", then "*MinLength:" when present; 0 for a missing one.
void ReadLengthLimits(IDataMgr_UI* dataMgr, const std::string& feature, unsigned& maxLength, unsigned& minLength) {
  maxLength = 0;
  minLength = 0;
  std::string value;
  if (FirstValue(dataMgr, feature, "*MaxLength:", value)) maxLength = ParseLength(value);
  if (FirstValue(dataMgr, feature, "*MinLength:", value)) minLength = ParseLength(value);
}

// Writes a held text to the model when it differs from the current one; true when the model took it.
bool StoreTextIfChanged(IDataMgr_UI* dataMgr, const std::string& feature, const std::u16string& held) {
  if (!dataMgr) return false;
  std::u16string text;
  dataMgr->GetCurrentOptionW(feature, text);
  if (text == held) return false;
  return SetTextValue(dataMgr, feature, held) == S_OK;
}

}  // namespace

HRESULT SetTextValue(IDataMgr_UI* dataMgr, const std::string& feature, const std::u16string& text) {
  if (!dataMgr) return E_FAIL;
  return text.empty() ? dataMgr->SetValue(feature, std::string()) : dataMgr->SetCurrentOptionW(feature, text);
}

int FeatureLevelToDisplayState(int level, int previous) {
  switch (level) {
    case 0:
    case 6:
      return 0;
    case 7:
      return 5;
    case 8:
      return 6;
    case 9:
      return kStateHidden;
    default:
      return previous;
  }
}

int OptionLevelToDisplayState(int level, int previous, bool warningsShown, bool fixedToOption) {
  switch (level) {
    case 1:
      return 1;
    case 2:
      return warningsShown ? 2 : 1;
    case 3:
      return warningsShown ? 3 : 1;
    case 4:
      return 3;
    case 5:
      return 4;
    case 6:
      return 0;
    case 8:
      return 6;
    case 9:
      return fixedToOption ? previous : kStateHidden;
    default:
      return previous;
  }
}

// ---- CDspInfo ----

CDspInfo::CDspInfo(IDataMgr_UI* dataMgr, ICstHandler* handler) : dataMgr_(dataMgr), handler_(handler) {}

bool CDspInfo::BindFeature(const std::string& feature) {
  if (feature == feature_) return false;
  feature_ = feature;
  displayName_.clear();
  if (!dataMgr_ || !dataMgr_->GetFeatureDisplayName(feature_, displayName_)) displayName_.clear();
  state_ = 0;
  return true;
}

bool CDspInfo::UpdateFeatureState() {
  ICstHandler* handler = GetCstHandler();
  if (!handler) return false;
  const int before = state_;
  state_ = FeatureLevelToDisplayState(handler->GetFeatureState(feature_), state_);
  return state_ != before;
}

bool CDspInfo::Update(const std::string& feature) {
  const bool bound = BindFeature(feature);
  const bool featureState = UpdateFeatureState();
  const bool optionStates = UpdateOptionStates();
  return bound || featureState || optionStates;
}

ICstHandler* CDspInfo::GetCstHandler() const {
  if (handler_) return handler_;
  return dataMgr_ ? dataMgr_->GetCstHandler() : nullptr;
}

bool CDspInfo::FirstKeywordValue(const std::string& keyword, std::string& value) const {
  return FirstValue(dataMgr_, feature_, keyword, value);
}

// ---- CDspInfo_Select ----

bool CDspInfo_Select::BindFeature(const std::string& feature) {
  const bool changed = CDspInfo::BindFeature(feature);
  bool rebuild = changed;
  if (!changed) {
    rebuild = true;
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    if (dataMgr_ && dataMgr_->GetFeatureAttribute(feature_.c_str(), "NeedOptionUpdate", &type, &data, &size) == S_OK &&
        data && size > 0 && data[0] == 0)
      rebuild = false;
  }
  const bool rebuilt = rebuild && RebuildOptions();
  return changed || rebuilt;
}

bool CDspInfo_Select::UpdateOptionStates() {
  ICstHandler* handler = GetCstHandler();
  if (!handler || !dataMgr_) return false;
  CCstOptionsInfo info;
  handler->GetOptionsInfo(0, 0, feature_, info);
  CDeviceModelMgr* manager = dataMgr_->GetModelMgr();
  const bool warnings = IsWarningDisplayingShow(manager);
  bool changed = false;
  for (DspOptionEntry& entry : options_) {
    const int before = entry.state;
    const CstOptionState* found = nullptr;
    for (const CstOptionState& state : info.GetEntries()) {
      if (state.option == entry.option) {
        found = &state;
        break;
      }
    }
    if (!found) {
      entry.state = 0;
    } else {
      const bool fixed =
          found->level == kCstLevelHide && CCustomizeInfo(manager).IsFixedToOption(feature_, entry.option);
      entry.state = OptionLevelToDisplayState(found->level, entry.state, warnings, fixed);
    }
    changed |= entry.state != before;
  }
  return changed;
}

bool CDspInfo_Select::LoadValue() {
  std::string option;
  if (dataMgr_) dataMgr_->GetValue(feature_, option);
  unsigned index = 0;
  for (unsigned i = 0; i < options_.size(); ++i) {
    if (options_[i].option == option) {
      index = i;
      break;
    }
  }
  if (index == current_) return false;
  current_ = index;
  return true;
}

bool CDspInfo_Select::StoreValue() {
  const DspOptionEntry* entry = Entry(current_);
  if (!entry || !dataMgr_) return false;
  std::string option;
  dataMgr_->GetValue(feature_, option);
  if (option == entry->option) return false;
  return dataMgr_->SetValue(feature_, entry->option) == S_OK;
}

bool CDspInfo_Select::SelectIndex(CCstMessageCreator* creator, unsigned visible) {
  if (options_.empty() || !dataMgr_) return false;
  const unsigned index = VisibleToIndex(visible);
  if (index == current_) return false;
  current_ = index;
  return dataMgr_->ChangeOption(feature_, options_[index].option, GetCstHandler(), creator);
}

const std::string& CDspInfo_Select::GetOptionName(unsigned index) const {
  const DspOptionEntry* entry = Entry(index);
  return entry ? entry->option : CDspInfo::GetOptionName(index);
}

const std::u16string& CDspInfo_Select::GetOptionDisplayName(unsigned index) const {
  const DspOptionEntry* entry = Entry(index);
  return entry ? entry->displayName : CDspInfo::GetOptionDisplayName(index);
}

int CDspInfo_Select::GetOptionState(unsigned index) const {
  const DspOptionEntry* entry = Entry(index);
  return entry ? entry->state : 0;
}

WPARAM CDspInfo::ListPositionOfCurrent() const {
  const unsigned current = GetCurrentIndex();
  return GetOptionState(current) == 7 ? static_cast<WPARAM>(-1) : GetVisiblePosition(current);
}

unsigned CDspInfo_Select::CountVisible() const { return GetVisiblePosition(GetCount()); }

unsigned CDspInfo_Select::VisibleToIndex(unsigned visible) const {
  unsigned seen = 0;
  for (unsigned i = 0; i < options_.size(); ++i) {
    if (options_[i].state == kStateHidden) continue;
    if (seen == visible) return i;
    ++seen;
  }
  return 0;
}

unsigned CDspInfo_Select::GetVisiblePosition(unsigned index) const {
  unsigned position = 0;
  for (unsigned i = 0; i < index && i < options_.size(); ++i)
    if (options_[i].state != kStateHidden) ++position;
  return position;
}

unsigned CDspInfo_Select::IndexOfDisplayName(const std::u16string& text) const {
  for (unsigned i = 0; i < options_.size(); ++i)
    if (options_[i].displayName == text) return i;
  return 0;
}

unsigned CDspInfo_Select::NextSelectable() const {
  const unsigned count = GetCount();
  if (count == 0) return current_;
  // A held index beyond a shrunk list starts the walk at its first entry.
  const unsigned start = current_ < count ? current_ : 0;
  unsigned index = start;
  do {
    if (options_[index].state >= 0 && options_[index].state <= 3) return index;
    index = (index + 1) % count;
  } while (index != start);
  return start;
}

void CDspInfo_Select::AddOption(const std::string& option, const std::u16string& displayName, int state) {
  options_.insert(options_.begin(), DspOptionEntry{option, displayName, state});
}

void CDspInfo_Select::ClearOptions() {
  if (options_.empty()) return;
  options_.clear();
  SetCurrentIndex(0);
}

bool CDspInfo_Select::RebuildOptions() {
  std::vector<DspOptionEntry> loaded;
  if (!LoadOptions(loaded)) return false;
  const bool same = loaded.size() == options_.size() &&
                    std::equal(loaded.begin(), loaded.end(), options_.begin(), [](const auto& a, const auto& b) {
                      return a.option == b.option && a.displayName == b.displayName;
                    });
  if (same) return false;
  options_ = std::move(loaded);
  if (current_ >= options_.size()) current_ = options_.empty() ? 0 : static_cast<unsigned>(options_.size() - 1);
  return true;
}

bool CDspInfo_Select::LoadOptions(std::vector<DspOptionEntry>& options) {
  if (!dataMgr_) return false;
  std::vector<std::string> names;
  if (FAILED(dataMgr_->EnumOptions(feature_, names, 0))) return false;
  for (const std::string& name : names) {
    DspOptionEntry entry{name, {}, 0};
    if (!dataMgr_->GetOptionDisplayName(feature_, name, entry.displayName)) entry.displayName.clear();
    options.push_back(std::move(entry));
  }
  return true;
}

// ---- CDspInfo_Text ----

bool CDspInfo_Text::BindFeature(const std::string& feature) {
  if (!CDspInfo::BindFeature(feature)) return false;
  text_.clear();
  ReadLengthLimits(dataMgr_, feature_, maxLength_, minLength_);
  return true;
}

bool CDspInfo_Text::LoadValue() {
  std::u16string text;
  if (dataMgr_) dataMgr_->GetCurrentOptionW(feature_, text);
  if (text == text_) return false;
  text_ = std::move(text);
  return true;
}

bool CDspInfo_Text::StoreValue() { return StoreTextIfChanged(dataMgr_, feature_, text_); }

// ---- CDspInfo_Value ----

bool CDspInfo_Value::BindFeature(const std::string& feature) {
  if (!CDspInfo::BindFeature(feature)) return false;
  minLength_ = 1;
  maxTextLength_ = 1;
  maxValue_ = 0;
  minValue_ = 0;
  std::string text;
  if (FirstKeywordValue("*MaxValue:", text)) {
    maxValue_ = ParseNumber(text);
    maxTextLength_ = static_cast<unsigned>(text.size());
  }
  if (FirstKeywordValue("*MinValue:", text)) {
    minValue_ = ParseNumber(text);
    if (text.size() > maxTextLength_) maxTextLength_ = static_cast<unsigned>(text.size());
  }
  return true;
}

bool CDspInfo_Value::LoadValue() {
  LONG number = 0;
  if (!dataMgr_ || dataMgr_->GetCurrentOptionValue(feature_, &number) != S_OK) return false;
  if (number == value_) return false;
  value_ = number;
  return true;
}

bool CDspInfo_Value::StoreValue() {
  if (!dataMgr_) return false;
  LONG number = 0;
  if (dataMgr_->GetCurrentOptionValue(feature_, &number) == S_OK && number == value_) return false;
  return dataMgr_->SetCurrentOptionInt(feature_, value_) == S_OK;
}

bool CDspInfo_Value::ChangeValue(CCstMessageCreator* creator, int number) {
  if (number == value_ || !dataMgr_) return false;
  value_ = number;
  return dataMgr_->ChangeOptionInt(feature_, number, GetCstHandler(), creator);
}

// ---- CDspInfo_SelectText ----

bool CDspInfo_SelectText::BindFeature(const std::string& feature) {
  const bool newFeature = feature != feature_;
  const bool changed = CDspInfo_Select::BindFeature(feature);
  // The limits belong to the feature, so they are read again only for a new one.
  if (newFeature) {
    text_.clear();
    ReadLengthLimits(dataMgr_, feature_, maxLength_, minLength_);
  }
  return changed;
}

bool CDspInfo_SelectText::LoadValue() {
  std::u16string text;
  if (dataMgr_) dataMgr_->GetCurrentOptionW(feature_, text);
  const bool textChanged = text != text_;
  text_ = std::move(text);
  unsigned index = GetCount();
  for (unsigned i = 0; i < options_.size(); ++i) {
    if (options_[i].displayName == text_) {
      index = i;
      break;
    }
  }
  const bool indexChanged = index != current_;
  current_ = index;
  return textChanged || indexChanged;
}

bool CDspInfo_SelectText::StoreValue() { return StoreTextIfChanged(dataMgr_, feature_, text_); }

// ---- CreateDspInfo ----

CDspInfo* CreateDspInfo(IDataMgr_UI* dataMgr, const std::string& feature, ICstHandler* handler) {
  const auto has = [&](const char* keyword) {
    std::string value;
    return FirstValue(dataMgr, feature, keyword, value);
  };
  std::vector<std::string> options;
  if (dataMgr && SUCCEEDED(dataMgr->EnumOptions(feature, options, 0)) && !options.empty()) {
    if (has("*MaxLength:")) return new CDspInfo_SelectText(dataMgr, handler);
    return new CDspInfo_Select(dataMgr, handler);
  }
  if (has("*MaxValue:")) return new CDspInfo_Value(dataMgr, handler);
  if (has("*MaxLength:")) return new CDspInfo_Text(dataMgr, handler);
  return new CDspInfo(dataMgr, handler);
}

}  // namespace Qvpf
