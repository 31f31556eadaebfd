// UI commands: short-lived objects that a control builds on the stack to carry out one user-level
// operation on the settings, run once through Execute.
//
// - CUICmd_SettingsBackup captures every setting and puts them back (the dialog commands of the
//   pages, open_dlg_command.h, run their dialogs inside one).
// - CUICmd_Default resets the features of one page or dialog (and of its descendants) to their
//   defaults, through the constraint road without messages, in at most two passes so that a
//   feature a first-pass solution moved is reset again. CUICmd_DefaultAll resets every stored
//   feature of the sheet's kind and then applies the rules of a document sheet's opening.
// - Both resets keep the 17 header/footer features while "IsEnableChangeHF" reads "True".
//
// The tab lists the page reset looks layouts up in are kept per device description, so that a
// process serving printers of two descriptions resets each with its own tabs.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

class IDataMgr_UI;

class CUICommand {
 public:
  CUICommand() = default;
  CUICommand(const CUICommand&) = delete;
  CUICommand& operator=(const CUICommand&) = delete;
  virtual ~CUICommand();
  virtual int Execute() = 0;
};

class CUICmd_SettingsBackup : public CUICommand {
 public:
  explicit CUICmd_SettingsBackup(IDataMgr_UI* dataMgr) : dataMgr_(dataMgr) {}
  // Captures every feature's current option; 1.
  int Execute() override;
  // Sets every captured feature back; 1.
  virtual int Restore();
  // Drops the captured settings.
  void Discard() { captured_.reset(); }
  const std::map<std::string, std::string>* Captured() const { return captured_.get(); }

 private:
  IDataMgr_UI* dataMgr_;
  std::unique_ptr<std::map<std::string, std::string>> captured_;
};

using FeatureList = std::list<std::string>;

class CUICmd_DefaultBase : public CUICommand {
 public:
  CUICmd_DefaultBase(IDataMgr_UI* dataMgr, int sheetKind, BYTE all)
      : dataMgr_(dataMgr), sheetKind_(sheetKind), all_(all) {}

  virtual void DropInvocationFeatures(FeatureList& list);
  virtual void KeepStoredFeatures(FeatureList& list);
  virtual void KeepPersistentFeatures(FeatureList& list);
  // A keyword map of a core, or a stored kind other than "TEMPORARY".
  virtual bool IsPersistentFeature(const std::string& feature);
  // Each feature to its default: "SpecialPagesSummary" through the special-pages list, a text
  // feature as text, any other through the constraint road without messages (`silent`) or set plainly.
  virtual void ResetFeatures(const FeatureList& list, bool silent);
  // "*DataType:" split into a "STR" (or "BYTE") base and its count; false without a count.
  virtual bool IsStringFeature(const std::string& feature);
  virtual bool IsByteFeature(const std::string& feature);
  virtual void ResetText(const std::string& feature);
  virtual void ResetOption(const std::string& feature, bool silent);
  // A keyword map of a core, or a stored kind other than "NODATA".
  virtual bool HasStoredData(const std::string& feature);
  virtual bool IsInvocationFeature(const std::string& feature);

  // The 17 header/footer features leave the list while "IsEnableChangeHF" reads "True".
  void DropHeaderFooter(FeatureList& list);
  // The document sheet drops the "PRINTER_PROPERTY" features, the device sheet keeps only them.
  void FilterByFeatureType(FeatureList& list);
  // Drops the features stored outside the driver ("EXTERNAL").
  void FilterExternal(FeatureList& list);

 protected:
  bool FirstKeyword(const std::string& feature, const char* keyword, std::string& value);
  bool IsDataType(const std::string& feature, const char* base);

  IDataMgr_UI* dataMgr_;
  int sheetKind_;
  BYTE all_;
};

class CUICmd_Default : public CUICmd_DefaultBase {
 public:
  CUICmd_Default(IDataMgr_UI* dataMgr, int sheetKind, std::string layoutName)
      : CUICmd_DefaultBase(dataMgr, sheetKind, 0), layoutName_(std::move(layoutName)) {}
  // Up to two passes over the features that differ from their defaults; 1.
  int Execute() override;
  virtual void CollectLayouts(const std::string& layout, FeatureList& layouts);
  virtual void CollectLayoutFeatures(const std::string& layout, FeatureList& list);
  // The features of `features` whose current option differs from their default; their count.
  virtual std::size_t CollectChanged(const FeatureList& features, FeatureList& changed);
  virtual void CollectFeatures(FeatureList& list);

 protected:
  std::string layoutName_;
};

class CUICmd_Default_FuncID1646 : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  void CollectFeatures(FeatureList& list) override;
};

class CUICmd_Default_PrintPosition : public CUICmd_Default {
 public:
  using CUICmd_Default::CUICmd_Default;
  void CollectFeatures(FeatureList& list) override;
};

class CUICmd_DefaultAll : public CUICmd_DefaultBase {
 public:
  CUICmd_DefaultAll(IDataMgr_UI* dataMgr, int sheetKind) : CUICmd_DefaultBase(dataMgr, sheetKind, 1) {}
  int Execute() override;
  virtual void CollectFeatures(FeatureList& list);
  // On the document sheet, the solutions of ("DocProp", "OPEN").
  virtual void ApplyOpenSolutions();
};

// Whether a feature is one of the user's own settings rather than a pseudo feature the sheet
// drives ("DocProp", "PrintPositionBitmap", "PJLOutputBin", "OpenAdvancedPaperSelection",
// "PageLayout_Poster").
bool IsUserSettingFeature(const std::string& feature);

}  // namespace Qvpf
