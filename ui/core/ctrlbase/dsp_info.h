// Display-info objects: what one control knows about its feature. The feature name and display
// name, the display state 0-7 derived from the constraint levels, the value as last read from the
// model (an option list with a current index, a free text, a number) with its limits, and the two
// writes a control starts through the constraint rules: choosing an option (SelectIndex) and
// changing a number (ChangeValue).
//
// Display states: 0 normal; 1 to 3 selectable marked options; 4 listed but not selectable; 5 shown
// with its check mark; 6 shown disabled; 7 hidden.
//
// Every index a caller passes is checked against the option list; an index beyond it reads the
// empty answers (empty names, state 0) and is never used to read an entry. A rebuilt list that is
// shorter than the held index clamps the index to its last entry.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

class CCstMessageCreator;
class ICstHandler;
class IDataMgr_UI;

// The display state of a feature for a feature level; a level that names no state (1-5, or
// outside 0-9) leaves `previous`.
int FeatureLevelToDisplayState(int level, int previous);
// The display state of an option for an option level. `warningsShown` is "WarningDisplaying" reading
// "Show"; `fixedToOption` that the driver customisation fixes the feature to this option, which
// keeps a hidden option in `previous` state. NORMAL 0, CHECKED 7 and unknown levels keep `previous`.
int OptionLevelToDisplayState(int level, int previous, bool warningsShown, bool fixedToOption);

struct DspOptionEntry {
  std::string option;
  std::u16string displayName;
  int state = 0;
};

class CDspInfo {
 public:
  // Unbound; the data manager and the handler override (may be null) stay the caller's.
  CDspInfo(IDataMgr_UI* dataMgr, ICstHandler* handler);
  CDspInfo(const CDspInfo&) = delete;
  CDspInfo& operator=(const CDspInfo&) = delete;
  virtual ~CDspInfo() = default;

  // False, nothing changed, for the feature already bound; else the name, its display name (empty
  // when unreadable) and state 0.
  virtual bool BindFeature(const std::string& feature);
  // The feature level of the constraint handler mapped to a state; true when the state changed.
  virtual bool UpdateFeatureState();
  virtual bool UpdateOptionStates() { return false; }
  // BindFeature, UpdateFeatureState and UpdateOptionStates, all three called, answers OR-ed.
  virtual bool Update(const std::string& feature);
  // Reads the value from the model; true when the held value changed.
  virtual bool LoadValue() { return false; }
  // Writes the held value with the plain setter (no rules) when the model differs; true only when the
  // model took it.
  virtual bool StoreValue() { return false; }
  virtual bool ChangeValue(CCstMessageCreator*, int) { return false; }
  virtual bool SelectIndex(CCstMessageCreator*, unsigned) { return false; }

  virtual const std::string& GetFeatureName() const { return feature_; }
  virtual const std::u16string& GetDisplayName() const { return displayName_; }
  virtual int GetState() const { return state_; }

  virtual unsigned GetCount() const { return 0; }
  virtual const std::string& GetOptionName(unsigned) const { return spareNarrow_; }
  virtual const std::u16string& GetOptionDisplayName(unsigned) const { return spareWide_; }
  virtual int GetOptionState(unsigned) const { return 0; }
  virtual unsigned GetCurrentIndex() const { return 0; }
  virtual void SetCurrentIndex(unsigned) {}
  virtual unsigned CountVisible() const { return 0; }
  virtual unsigned VisibleToIndex(unsigned) const { return 0; }
  // The number of entries before `index` that are not hidden.
  virtual unsigned GetVisiblePosition(unsigned) const { return 0; }
  // The current option's place among the listed entries for CB_SETCURSEL/LB_SETCURSEL: -1 when the
  // current option is hidden, so that no neighbour is highlighted as if it were the choice.
  WPARAM ListPositionOfCurrent() const;
  virtual unsigned IndexOfDisplayName(const std::u16string&) const { return 0; }
  virtual unsigned NextSelectable() const { return 0; }

  virtual unsigned GetMaxLength() const { return 0; }
  virtual unsigned GetMinLength() const { return 0; }
  virtual const std::u16string& GetText() const { return spareWide_; }
  virtual void SetText(const std::u16string&) {}
  virtual int GetMaxValue() const { return 0; }
  virtual int GetMinValue() const { return 0; }
  virtual int GetNumber() const { return 0; }
  virtual void SetNumber(int) {}

  virtual IDataMgr_UI* GetDataMgr() const { return dataMgr_; }
  // The override when one was given, else the data manager's handler.
  virtual ICstHandler* GetCstHandler() const;

 protected:
  // The keyword's first value; false when the keyword is missing or has no value.
  bool FirstKeywordValue(const std::string& keyword, std::string& value) const;

  IDataMgr_UI* dataMgr_;
  ICstHandler* handler_;
  std::string feature_;
  std::u16string displayName_;
  int state_ = 0;

 private:
  std::string spareNarrow_;
  std::u16string spareWide_;
};

class CDspInfo_Select : public CDspInfo {
 public:
  using CDspInfo::CDspInfo;

  // The base binding, then the option list rebuilt when the feature changed or may have new options
  // (unless its "NeedOptionUpdate" reads false).
  bool BindFeature(const std::string& feature) override;
  // Each entry's state from the first options-info entry of its option; 0 when there is none.
  bool UpdateOptionStates() override;
  // The entry of the model's current option (0 when none is).
  bool LoadValue() override;
  bool StoreValue() override;
  // The entry at the visible position chosen through the rules; false for the current entry or an
  // empty list, else what the data manager's ChangeOption answers.
  bool SelectIndex(CCstMessageCreator* creator, unsigned visible) override;

  unsigned GetCount() const override { return static_cast<unsigned>(options_.size()); }
  const std::string& GetOptionName(unsigned index) const override;
  const std::u16string& GetOptionDisplayName(unsigned index) const override;
  int GetOptionState(unsigned index) const override;
  unsigned GetCurrentIndex() const override { return current_; }
  void SetCurrentIndex(unsigned index) override { current_ = index; }
  unsigned CountVisible() const override;
  // The index of the n-th entry (from 0) that is not hidden; 0 when there are fewer.
  unsigned VisibleToIndex(unsigned visible) const override;
  unsigned GetVisiblePosition(unsigned index) const override;
  // The first entry with this display name; 0 when none.
  unsigned IndexOfDisplayName(const std::u16string& text) const override;
  // From the current entry forward, wrapping, the first entry in state 0-3; the start when none.
  unsigned NextSelectable() const override;

  // Inserts at the front.
  virtual void AddOption(const std::string& option, const std::u16string& displayName, int state);
  virtual void ClearOptions();
  // Replaces the list when the model's differs in names or display names; true when replaced.
  virtual bool RebuildOptions();
  // The model's options with their display names, states 0; false when they cannot be listed.
  virtual bool LoadOptions(std::vector<DspOptionEntry>& options);

 protected:
  const DspOptionEntry* Entry(unsigned index) const { return index < options_.size() ? &options_[index] : nullptr; }

  std::vector<DspOptionEntry> options_;
  unsigned current_ = 0;
};

class CDspInfo_Text : public CDspInfo {
 public:
  using CDspInfo::CDspInfo;

  // The base binding, then the limits from "*MaxLength:" and "*MinLength:" (0 for a missing one).
  bool BindFeature(const std::string& feature) override;
  bool LoadValue() override;
  bool StoreValue() override;

  unsigned GetMaxLength() const override { return maxLength_; }
  unsigned GetMinLength() const override { return minLength_; }
  const std::u16string& GetText() const override { return text_; }
  void SetText(const std::u16string& text) override { text_ = text; }

 private:
  unsigned maxLength_ = 0;
  unsigned minLength_ = 0;
  std::u16string text_;
};

class CDspInfo_Value : public CDspInfo {
 public:
  using CDspInfo::CDspInfo;

  // The base binding, then the limits from "*MaxValue:" and "*MinValue:"; the longest value text is
  // the longest input. Without "*MaxValue:" both values are 0.
  bool BindFeature(const std::string& feature) override;
  // A number the model cannot give keeps the held value and answers false.
  bool LoadValue() override;
  bool StoreValue() override;
  // False for the held number; else the number is held and set through the rules.
  bool ChangeValue(CCstMessageCreator* creator, int number) override;

  unsigned GetMaxLength() const override { return maxTextLength_; }
  unsigned GetMinLength() const override { return minLength_; }
  int GetMaxValue() const override { return maxValue_; }
  int GetMinValue() const override { return minValue_; }
  int GetNumber() const override { return value_; }
  void SetNumber(int value) override { value_ = value; }

 private:
  unsigned maxTextLength_ = 1;
  unsigned minLength_ = 1;
  int maxValue_ = 0;
  int minValue_ = 0;
  int value_ = 0;
};

// An option list with a free text: the current index follows the entry whose display name is the
// text, the entry count when none is.
class CDspInfo_SelectText : public CDspInfo_Select {
 public:
  using CDspInfo_Select::CDspInfo_Select;

  bool BindFeature(const std::string& feature) override;
  // The text from the model and the index from the text, on every load; true when either changed.
  bool LoadValue() override;
  bool StoreValue() override;

  unsigned GetMaxLength() const override { return maxLength_; }
  unsigned GetMinLength() const override { return minLength_; }
  const std::u16string& GetText() const override { return text_; }
  void SetText(const std::u16string& text) override { text_ = text; }

 private:
  unsigned maxLength_ = 0;
  unsigned minLength_ = 0;
  std::u16string text_;
};

// Writes a wide text with the plain setter (no rules). The model's wide setter refuses an empty
// text, so an empty one is written as the empty option.
HRESULT SetTextValue(IDataMgr_UI* dataMgr, const std::string& feature, const std::u16string& text);

// The display info for a feature by its keywords: options with "*MaxLength:" a select-text, options
// a select, else "*MaxValue:" a value, "*MaxLength:" a text, otherwise the plain base. New and
// unbound; the caller owns it.
CDspInfo* CreateDspInfo(IDataMgr_UI* dataMgr, const std::string& feature, ICstHandler* handler);

}  // namespace Qvpf
