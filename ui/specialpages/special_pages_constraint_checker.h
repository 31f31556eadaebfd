// CSPConstraintChecker: the description's rules cannot see the special pages, so the checker turns
// them into 247 two-valued flags ("SP_CNST_" features of the description, "True" or "False"), each
// saying that at least one special page meets a fixed condition on its kind, its settings and the
// paper lists that macros of the description select. The rules read the flags like any setting; the
// output-bin rule reads "SP_CNST_6868" and the job header the tab and coated paper flags.
//
// A run (`CheckAllElements`) writes "False" into every flag, walks the checks of its table for each
// element of the sheet's list (list 0) in list order, then sets "SP_CNST_7645" (a cover or insert
// takes its sheets from the inserter) and "SP_CNST_7031" (the list holds an element). The checks
// are one table walked by one engine (special_pages_constraint_checker.cpp); a check:
// - acts only on its kinds (cover: front or back) and when its condition on the element holds;
// - reads its flag first and goes on only when it reads exactly "False", so a flag the description
//   lacks (it reads as "") is left alone and a raised flag stays raised for the run; where several
//   flags are raised together only the first is read;
// - raises with SetValue, or for the paper type and cannot-invert flags through the engine
//   (ChangeOptionSilently), so that the rules that depend on them apply at once, without messages;
//   a flag the engine refuses stays "False";
// - the mirror flags of the 7110 to 7113 families copy their source after its check reached its
//   test, those of 7108 and 7109 after every element.
// The custom-size test ("SpecifySize") of the staple checks and of the cannot-invert size check
// reads the limits from the "*Return:" text of the macro's "*ConstraintMacro:" entry and writes its
// flag in every case: raised (through the engine) or "False", whatever it read before.
//
// The 50 paper lists are evaluated once per run, in the constructor; a macro that the description
// lacks or that does not evaluate gives an empty list, so every "not in" test on it raises its flag.
// Nothing is shown and nothing returned: the model keeps what was written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/specialpages/special_pages_list_info.h"

namespace Qvpf {

class IDataMgr_UI;

// A cached macro and the feature it is evaluated on.
struct SPCachedMacro {
  const char* name;  // with its leading "@"
  const char* feature;
};

// The 247 flags in the order ResetAllFlags writes them.
std::span<const char* const> SPConstraintFlags();
// The 50 macros of the cache, in the order of their lists.
std::span<const SPCachedMacro> SPCachedMacros();

inline constexpr const char* kSPCustomStapleMacro = "@CM_PaperSize_Custom_CanSelectWhen_Staple";
inline constexpr const char* kSPCustomInvertMacro = "@CM_PaperSize_Custom_CanInvert";

// The limits of a custom-size macro, as its "*Return:" text gives them ("^(minimum width, minimum
// length, maximum width, maximum length)" then conditions such as "^>=WIDTH(2100)"): micrometres
// when the description agrees with the elements' tenths of a millimetre. All 0 and no condition
// when the text gives none.
struct SPCustomSizeLimits {
  enum class Compare : std::uint8_t { kNone, kGreater, kGreaterEqual, kLess, kLessEqual };
  std::int64_t minWidth = 0;
  std::int64_t minLength = 0;
  std::int64_t maxWidth = 0;
  std::int64_t maxLength = 0;
  Compare widthCompare = Compare::kNone;
  std::int64_t widthNumber = 0;
  Compare lengthCompare = Compare::kNone;
  std::int64_t lengthNumber = 0;
  bool operator==(const SPCustomSizeLimits&) const = default;
};

// Reads a "*Return:" text: the part between its first "^" and its last "-" (from the start without
// a "^", to the end without a "-"); after its first "(" four comma-separated integers, the fourth
// ending at ")" (decimal, leading blanks allowed; text that is no number, or one beyond 64 bits,
// reads 0; without all four the limits stay 0); then each "^" condition up to and including the next
// ")": ">", ">=", "<" or "<=" first, "WIDTH" or "LENGTH" in it, the number between its first "(" and
// the next ")"; a later condition replaces an earlier one of the same dimension, and a "^" without a
// ")" after it ends the reading.
SPCustomSizeLimits ParseCustomSizeReturn(std::string_view text);

// Whether a custom size in tenths of a millimetre raises the flag: length or width times 100
// (64-bit) outside the limits, or both conditions present with a number above 0 and met.
bool CustomSizeRaises(const SPCustomSizeLimits& limits, int length, int width);

class CSPConstraintChecker {
 public:
  // Fills the macro cache through the data manager (not owned).
  explicit CSPConstraintChecker(IDataMgr_UI* dataMgr);
  CSPConstraintChecker(const CSPConstraintChecker&) = delete;
  CSPConstraintChecker& operator=(const CSPConstraintChecker&) = delete;

  // A run over the sheet's list (list 0).
  void CheckAllElements();
  // The same over the given elements.
  void CheckElements(const SPElementList& elements);
  // "False" into each of the 247 flags.
  void ResetAllFlags();
  // The keywords the cache holds for a macro of the table (name with "@"); empty for any other.
  const std::vector<std::string>& MacroList(std::string_view macro) const;

 private:
  struct Facts;
  void CheckElement(const CSPElement& element);
  // A flag by its place in SPConstraintFlags: its value ("" when it cannot be read), a plain write,
  // a raise.
  std::string Read(int flag) const;
  void Write(int flag, const char* value);
  void Raise(int flag, bool throughEngine);
  void CustomSizeTest(int flag, const char* macro, const Facts& facts);
  SPCustomSizeLimits ReadCustomLimits(const char* macro) const;

  IDataMgr_UI* dataMgr_;
  // By the macros' order in SPCachedMacros.
  std::vector<std::vector<std::string>> lists_;
};

}  // namespace Qvpf
