// ui/specialpages: the special pages of a job in the settings plug-in: their elements, the list that
// holds them and the packed "SpecialPagesSummary" value, and the length type of the margin boxes.
//
// CSPElement and its three kinds: one front or back cover, one set of sheets inserted after a page
// (page 0: before the first page), one range of pages printed on other paper or with another duplex
// setting. Attributes are option keywords of the special-pages settings (8-bit); the three texts the
// list view shows are UTF-16 and built through the data manager:
//   page    cover 54435 front / 54436 back; insert the page, or "Before"'s name for page 0;
//           exception "F" or "F-L"
//   kind    54437 cover, 54439 insert, 54440 exception
//   summary cover  D(printing) "; " then the inserter's name (when "On" and its setting is not
//                  hidden) or the paper part;
//           insert 54438 quantity "; " then the inserter or the paper part;
//           exception [D(duplex) "; "] the paper part (no duplex part for "None")
//   paper part: size ", " [54444] colour ", " [54445] type [tab number], where the size is
//           FormatCustomSize for "SpecifySize", the optional texts mark a "Custom" colour or type and
//           the tab number is "(N)" of "NumberInSequence" for the tab papers.
// Display names are those of the primary settings also for a back cover. A name the data manager
// cannot give is empty text.
#pragma once

#include <memory>
#include <string>

namespace Qvpf {

class IDataMgr_UI;

inline constexpr int kSPKindFrontCover = 1;
inline constexpr int kSPKindBackCover = 2;
inline constexpr int kSPKindInsert = 3;
inline constexpr int kSPKindException = 4;
inline constexpr int kSPStateSelected = 2;

// The tab papers, whose summary carries "NumberInSequence".
bool IsTabPaper(const std::string& type);

class CSPElement {
 public:
  CSPElement(int kind, std::string paperSize, std::string paperColor, std::string paperType, std::string units,
             int customLength, int customWidth);
  virtual ~CSPElement() = default;

  virtual int GetKind() const { return kind_; }
  virtual std::string GetCoverOption() const { return {}; }
  virtual std::string GetPaperSize() const { return paperSize_; }
  virtual std::string GetPaperColor() const { return paperColor_; }
  virtual std::string GetPaperType() const { return paperType_; }
  virtual std::string GetCoverPrintingOption() const { return {}; }
  virtual std::string GetInsertOption() const { return {}; }
  virtual std::string GetExceptionDuplex() const { return {}; }
  virtual std::string GetTray8Inserter() const { return {}; }
  virtual int GetCustomLength() const { return customLength_; }
  virtual int GetCustomWidth() const { return customWidth_; }
  virtual std::string GetUnits() const { return units_; }
  virtual int GetQuantity() const { return -1; }
  virtual int GetPage() const { return -1; }
  virtual int GetFirstPage() const { return -1; }
  virtual int GetLastPage() const { return -1; }
  virtual std::u16string GetPageText(IDataMgr_UI*) const { return {}; }
  virtual std::u16string GetKindText(IDataMgr_UI*) const { return {}; }
  virtual std::u16string GetSummaryText(IDataMgr_UI*) const { return {}; }
  virtual int GetState() const { return state_; }
  virtual void SetState(int state) { state_ = state; }
  virtual void SetFirstPage(int) {}
  virtual void SetLastPage(int) {}
  virtual void SetPage(int) {}
  virtual void SetQuantity(int) {}
  virtual void SetPaperSize(const std::string& value) { paperSize_ = value; }
  virtual void SetPaperColor(const std::string& value) { paperColor_ = value; }
  virtual void SetPaperType(const std::string& value) { paperType_ = value; }
  virtual void SetExceptionDuplex(const std::string&) {}
  virtual void SetCoverPrintingOption(const std::string&) {}
  virtual void SetInsertOption(const std::string&) {}
  virtual void SetTray8Inserter(const std::string&) {}
  virtual void SetCustomLength(int value) { customLength_ = value; }
  virtual void SetCustomWidth(int value) { customWidth_ = value; }
  // True unless `other` is of this kind with every attribute equal (the state is not compared).
  virtual bool Differs(const CSPElement* other) const;
  // A new element of the same class with every attribute, the state included; none for the base.
  virtual std::unique_ptr<CSPElement> Clone() const { return nullptr; }

  // "W x L unit" of a custom size given in 0.1 mm, in the units keyword's unit ("Millimeter",
  // "Inches", "Point"; empty text for any other), with "DecimalComma" as the decimal separator.
  static std::u16string FormatCustomSize(int width, int length, const std::string& units, IDataMgr_UI* dataMgr);
  // "(N)" for a tab paper, N the setting "NumberInSequence"; empty text for any other paper type.
  std::u16string GetTabNumberText(IDataMgr_UI* dataMgr) const;
  // A keyword that holds "Custom" anywhere.
  static bool IsCustomOption(const std::string& keyword);

 protected:
  // The size, colour and type texts of the summary.
  std::u16string PaperText(IDataMgr_UI* dataMgr) const;
  // The inserter's name when the element takes its sheets from it, else the paper part.
  std::u16string InserterOrPaperText(IDataMgr_UI* dataMgr) const;
  // The attributes every kind compares, in the order `Differs` gives them after the kind's own.
  bool MediaDiffers(const CSPElement& other) const;

 private:
  std::string paperSize_;
  std::string paperColor_;
  std::string paperType_;
  std::string units_;
  int customLength_ = 0;
  int customWidth_ = 0;
  int kind_ = 0;
  int state_ = 0;
};

class CSP_CoverElement : public CSPElement {
 public:
  // `kind` is kSPKindFrontCover or kSPKindBackCover.
  CSP_CoverElement(int kind, std::string coverOption, std::string paperSize, std::string paperColor,
                   std::string paperType, std::string coverPrinting, std::string tray8Inserter, std::string units,
                   int customLength, int customWidth);

  std::string GetCoverOption() const override { return coverOption_; }
  std::string GetCoverPrintingOption() const override { return coverPrinting_; }
  std::string GetTray8Inserter() const override { return tray8Inserter_; }
  std::u16string GetPageText(IDataMgr_UI* dataMgr) const override;
  std::u16string GetKindText(IDataMgr_UI* dataMgr) const override;
  std::u16string GetSummaryText(IDataMgr_UI* dataMgr) const override;
  void SetCoverPrintingOption(const std::string& value) override { coverPrinting_ = value; }
  void SetTray8Inserter(const std::string& value) override { tray8Inserter_ = value; }
  bool Differs(const CSPElement* other) const override;
  std::unique_ptr<CSPElement> Clone() const override;
  void SetCoverOption(const std::string& value) { coverOption_ = value; }

 private:
  std::string coverOption_;
  std::string coverPrinting_;
  std::string tray8Inserter_;
};

class CSP_InsertElement : public CSPElement {
 public:
  CSP_InsertElement(std::string insertOption, std::string paperSize, std::string paperColor, std::string paperType,
                    std::string tray8Inserter, std::string units, int quantity, int page, int customLength,
                    int customWidth);

  std::string GetInsertOption() const override { return insertOption_; }
  std::string GetTray8Inserter() const override { return tray8Inserter_; }
  int GetQuantity() const override { return quantity_; }
  int GetPage() const override { return page_; }
  int GetFirstPage() const override { return page_; }
  std::u16string GetPageText(IDataMgr_UI* dataMgr) const override;
  std::u16string GetKindText(IDataMgr_UI* dataMgr) const override;
  std::u16string GetSummaryText(IDataMgr_UI* dataMgr) const override;
  void SetPage(int value) override { page_ = value; }
  void SetQuantity(int value) override { quantity_ = value; }
  void SetInsertOption(const std::string& value) override { insertOption_ = value; }
  void SetTray8Inserter(const std::string& value) override { tray8Inserter_ = value; }
  bool Differs(const CSPElement* other) const override;
  std::unique_ptr<CSPElement> Clone() const override;

 private:
  std::string insertOption_;
  std::string tray8Inserter_;
  int quantity_ = 0;
  int page_ = 0;
};

class CSP_ExceptionElement : public CSPElement {
 public:
  CSP_ExceptionElement(std::string paperSize, std::string paperColor, std::string paperType, std::string duplex,
                       std::string units, int firstPage, int lastPage, int customLength, int customWidth);

  std::string GetExceptionDuplex() const override { return duplex_; }
  int GetFirstPage() const override { return firstPage_; }
  int GetLastPage() const override { return lastPage_; }
  std::u16string GetPageText(IDataMgr_UI* dataMgr) const override;
  std::u16string GetKindText(IDataMgr_UI* dataMgr) const override;
  std::u16string GetSummaryText(IDataMgr_UI* dataMgr) const override;
  void SetFirstPage(int value) override { firstPage_ = value; }
  void SetLastPage(int value) override { lastPage_ = value; }
  void SetExceptionDuplex(const std::string& value) override { duplex_ = value; }
  bool Differs(const CSPElement* other) const override;
  std::unique_ptr<CSPElement> Clone() const override;

 private:
  std::string duplex_;
  int firstPage_ = 0;
  int lastPage_ = 0;
};

}  // namespace Qvpf
