// What the constraint engine answers: the verdict of checking one change (CWhyCstInfo), the list of
// changes a resolved change makes (CFinalSolutionsInfo), the display states of features and options
// (CCstFeaturesInfo, CCstOptionsInfo) and the macro switches seen while checking (CMacroSwitchMap).
// Information objects are made per operation by the caller, who deletes them; the records inside
// belong to the object that holds them.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace Qvpf {

struct CstSettingRecord {
  std::string feature;
  std::string option;
  int level = 0;
};

class CWhyCstInfo {
 public:
  CWhyCstInfo() = default;
  CWhyCstInfo(const CWhyCstInfo&) = delete;
  CWhyCstInfo& operator=(const CWhyCstInfo&) = delete;
  virtual ~CWhyCstInfo();

  // Deletes every record, level 0, key empty.
  virtual void Clear();
  virtual const std::vector<CstSettingRecord*>& GetReasons() const { return reasons_; }
  virtual const std::vector<CstSettingRecord*>& GetMacroSwitches() const { return macroSwitches_; }
  virtual const std::vector<CstSettingRecord*>& GetSolutions() const { return solutions_; }
  virtual int GetLevel() const { return level_; }
  virtual const std::string& GetMessageKey() const { return messageKey_; }
  virtual void SetLevel(int level) { level_ = level; }
  virtual void SetMessageKey(const std::string& key) { messageKey_ = key; }
  // The first reason given for a feature stays; later ones for it are dropped.
  virtual void AddReason(const std::string& feature, const std::string& option, int level);
  virtual void AddMacroSwitch(const std::string& feature, const std::string& value, int level);
  // Appends always; the same solution may be listed twice.
  virtual void AddSolution(const std::string& feature, const std::string& option, int level);

 private:
  int level_ = 0;
  std::vector<CstSettingRecord*> reasons_;
  std::vector<CstSettingRecord*> solutions_;
  std::string messageKey_;
  std::vector<CstSettingRecord*> macroSwitches_;
};

class CFinalSolutionsInfo {
 public:
  CFinalSolutionsInfo() = default;
  CFinalSolutionsInfo(const CFinalSolutionsInfo&) = delete;
  CFinalSolutionsInfo& operator=(const CFinalSolutionsInfo&) = delete;
  virtual ~CFinalSolutionsInfo();

  virtual const std::vector<CstSettingRecord*>& GetEntries() const { return entries_; }
  virtual bool Contains(const std::string& feature, const std::string& option) const;
  // Replaces the option of the feature's entry, else appends one.
  virtual void SetSolution(const std::string& feature, const std::string& option);
  virtual void Clear();
  virtual void SetWarning(bool warning) { warning_ = warning; }
  virtual bool GetWarning() const { return warning_; }
  virtual bool GetWarning115() const { return warning115_; }
  virtual void SetWarning115(bool warning115) { warning115_ = warning115; }

  // Set by the lock check when the entries are a substitute that may be applied although the
  // requested change was refused.
  bool PartialSolution = false;

 private:
  std::vector<CstSettingRecord*> entries_;
  bool warning_ = false;
  bool warning115_ = false;
};

struct CstFeatureState {
  std::string feature;
  int level = 0;
};

struct CstOptionState {
  std::string option;
  int level = 0;
  std::string messageKey;
};

// A forced display state replaces a normal one when it is 5 or more, or when the normal one is
// below 5; names only the forced arrays give are appended after the others.
class CCstFeaturesInfo {
 public:
  virtual ~CCstFeaturesInfo() = default;
  virtual const std::vector<CstFeatureState>& GetEntries() const { return entries_; }
  // A listed feature keeps the higher level.
  virtual void Add(const std::string& feature, int level);
  virtual void Merge(const CCstFeaturesInfo& forced);
  virtual void Clear() { entries_.clear(); }

 private:
  std::vector<CstFeatureState> entries_;
};

class CCstOptionsInfo {
 public:
  virtual ~CCstOptionsInfo() = default;
  virtual const std::vector<CstOptionState>& GetEntries() const { return entries_; }
  // A listed option takes a higher level with its key; an equal or lower one changes nothing.
  virtual void Add(const std::string& option, int level, const std::string& messageKey);
  virtual void Merge(const CCstOptionsInfo& forced);

 private:
  std::vector<CstOptionState> entries_;
};

// The value each macro switch had while a change was checked, by switch feature.
// Final: it has no virtual destructor.
class CMacroSwitchMap final {
 public:
  virtual int Record(const std::string& feature, const std::string& value) {
    entries_[feature] = value;
    return 0;
  }
  virtual const std::map<std::string, std::string>& GetEntries() const { return entries_; }
  virtual void Clear() { entries_.clear(); }

 private:
  std::map<std::string, std::string> entries_;
};

}  // namespace Qvpf
