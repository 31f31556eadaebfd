// The paper, form and margin answers the render engine asks of the plug-in's device model, through
// a stack CCWPaperUtility over the model. Sizes are the model's "PaperDimension" values
// (micrometres); paper ids are the options' "*DdmMap:" numbers. Every service takes the per-PDEV
// object first and answers 0 when it or its model is missing.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "render/engine/render_pdev.h"

namespace Qvpf {
class CDeviceModelMgrDdm;
}

// Paper ids with a meaning of their own.
inline constexpr WORD kCustomPaperId = 256;
inline constexpr WORD kInitialOutputPaperId = 267;
// Answered by GetDefaultPaper when the model names no default paper.
inline constexpr WORD kFallbackPaperId = 9;
// GetPaperIdForSize finds a paper whose size differs by less than this in both directions.
inline constexpr LONG kPaperSizeTolerance = 1000;

class CCWPaperUtility {
 public:
  explicit CCWPaperUtility(Qvpf::CDeviceModelMgrDdm* model) : model_(model) {}
  virtual ~CCWPaperUtility() = default;

  bool CurrentOption(const char* feature, std::string& option) const;
  // The numbers of an option attribute's values, in order (each value may hold several).
  bool OptionNumbers(const char* feature, const std::string& option, const char* attribute,
                     std::vector<LONG>& numbers) const;
  bool OptionText(const char* feature, const std::string& option, const char* attribute, std::string& text) const;
  // The "*DdmMap:" id of a "PaperSize" option: 256 without the attribute, 0 when it does not parse.
  WORD PaperIdOf(const std::string& keyword) const;
  WORD PaperId() const;
  WORD OutputPaperId() const;
  WORD DefaultPaper(std::string& keyword) const;
  WORD PaperIdForSize(LONG width, LONG height) const;
  bool Dimension(const std::string& keyword, LONG* width, LONG* height) const;
  bool ImageableArea(const std::string& keyword, LONG* a, LONG* b, LONG* c, LONG* d) const;
  bool FormName(const std::string& keyword, std::u16string& name) const;
  bool UserMargins(RenderUserMargins* margins) const;

 private:
  Qvpf::CDeviceModelMgrDdm* model_;
};

WORD GetPaperId(RenderPdevOwner* owner);
// The current "OutputPaperSize" id: "INITIAL" is 267; other keywords use the "*DdmMap:" of the
// "PaperSize" option of the same keyword.
WORD GetOutputPaperId(RenderPdevOwner* owner);
// The default "PaperSize" option's id, its keyword copied into `buffer` when it fits; 9 and "A4"
// when the model names none. 0 without a model.
WORD GetDefaultPaper(RenderPdevOwner* owner, LPSTR buffer, DWORD size);
// The id of the first paper whose dimension lies within 1000 units of both values and whose id is
// neither 0 nor 256; else 0.
WORD GetPaperIdForSize(RenderPdevOwner* owner, LONG width, LONG height);
BOOL GetPaperSizeKeyword(RenderPdevOwner* owner, LPSTR buffer, DWORD size);
// The "OutputPaperSize" keyword, or the "PaperSize" keyword when it is "INITIAL".
BOOL GetOutputPaperSizeKeyword(RenderPdevOwner* owner, LPSTR buffer, DWORD size);
// The paper's "FormName" when its "FormType" is 0 or 1, into 32 characters.
BOOL GetPaperFormName(RenderPdevOwner* owner, LPCSTR keyword, LPWSTR buffer);
BOOL GetPaperSizeDimension(RenderPdevOwner* owner, LPCSTR keyword, LONG* width, LONG* height);
// "PaperDimension" of the "OutputPaperSize" option, else of the "PaperSize" option of that keyword.
BOOL GetOutputPaperDimension(RenderPdevOwner* owner, LPCSTR keyword, LONG* width, LONG* height);
// Of the four "ImageableArea" numbers: a the fourth, b the first, c the third, d the second.
BOOL GetImageableArea(RenderPdevOwner* owner, LPCSTR keyword, LONG* a, LONG* b, LONG* c, LONG* d);
// With "SpecifyMargins" "On": "dmPaperSize", the paper id and four margins, from the first margins
// entry naming the current paper (when "SpecifyMarginsPaperSize" is "On"), else from the default
// entry with paper id 256. A margin that cannot be read clears the record: 0.
BOOL GetUserMargins(RenderPdevOwner* owner, RenderUserMargins* margins);
// 1 when the driver's pre-configuration enforces a value of "OutputColor" for the printer.
BOOL GetPreConfiguredOutputColor(HANDLE printer);
