// The TARGET of a constraint rule: which options of one feature a rule concerns, written as an
// operator and a text after the feature name ("Staple.LIST(On,Off)", "Copies#>=2", "PaperSize^<=
// WIDTH(210)", "JobName$>10", "OutputBin.!@CM_FinisherBins", "PaperSize.A4-R"). Each kind of text is
// one class of the CTarget family; CreateCstTarget picks the class and parses the text.
//
// Option sets are ordered lists without repeats: the first option of a macro's result is the one a
// "@" value resolves to.
//
// Targets nest (set expressions make a target per operand, macros make one per case and return, and
// a macro may name another macro), so every nesting step is counted per thread: past
// kMaxTargetNesting a target is not made (CreateCstTarget answers null) and a macro is not
// evaluated, so self-referring or deeply nested rules from a description end as rules that match
// nothing. Macros that name themselves more than once would still branch at every level, so one
// outermost target operation evaluates at most kMaxMacroEvaluations macros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_access.h"

namespace Qvpf {

class CCstDMM;

constexpr int kMaxTargetNesting = 64;
constexpr int kMaxMacroEvaluations = 256;

// Target kinds.
constexpr int kCstKindFeature = 0;    // bare feature name: no target
constexpr int kCstKindOption = 1;     // "." set expressions and "@" macros
constexpr int kCstKindPreOption = 2;  // "&": tested against the committed option
constexpr int kCstKindString = 3;     // "$": length of the feature's text
constexpr int kCstKindValue = 4;      // "#": numeric comparison
constexpr int kCstKindPair = 5;       // "^": paper-dimension comparison
constexpr int kCstKindTrigger = 6;    // ":": only triggers, never a condition

// Set operators.
constexpr int kCstUnion = 0;
constexpr int kCstDifference = 1;
constexpr int kCstIntersection = 2;

using CstOptionSet = std::vector<std::string>;

// Position of the next of `delimiters` at or after `start` outside parentheses: the first at which
// the ')' seen since `start` are at least the '(' seen. When none is found before the last
// character, the last character's position (0 for an empty text).
std::size_t FindTopLevelDelimiter(const std::string& text, std::size_t start, const std::string& delimiters);

class CTarget {
 public:
  CTarget(const std::string& feature, const std::string& text, int kind, CDXDAccess* access, CCstDMM* model);
  CTarget(const CTarget&) = delete;
  CTarget& operator=(const CTarget&) = delete;
  virtual ~CTarget() = default;

  // Combines the target's options into `set` by its set operator.
  virtual void ApplyToSet(CstOptionSet& set);
  virtual bool MatchesValue(const std::u16string& value);
  virtual bool MatchesOption(const std::string& option) = 0;
  // The feature and value of the first macro switch the target depends on.
  virtual bool GetMacroSwitch(std::string& feature, std::string& value);
  // For "OutputPaperSize": a set holding the current "PaperSize" option also holds "SameAsPaperSize".
  virtual void AddSameAsPaperSize(CstOptionSet& set);
  virtual void Parse();
  virtual void ParseSetOperator();
  virtual void SkipTypeOperator();
  virtual void ParseNegation();
  // The own options, or with negation the feature's other options; nothing when the own options
  // cannot be had.
  virtual void GetOptions(CstOptionSet& set);
  // Appends the own options; false when they cannot be had (a macro that cannot be evaluated).
  virtual bool GetOwnOptions(CstOptionSet& set) = 0;

  const std::string& GetText() const { return text_; }
  int GetKind() const { return kind_; }
  const std::string& GetFeature() const { return feature_; }
  int GetSetOperator() const { return setOperator_; }
  bool IsNegated() const { return negated_; }
  // A target whose text cannot be read as anything (a set expression whose only operand is the
  // text it was made from, or one nested past the bound) matches nothing and has no options.
  bool IsRefused() const { return refused_; }

 protected:
  void StripParentheses();
  static void AddUnique(CstOptionSet& set, const std::string& option);
  static bool Holds(const CstOptionSet& set, const std::string& option);

  std::string text_;
  int kind_;
  std::string feature_;
  CCstDMM* model_;
  CDXDAccess* access_;
  int setOperator_ = kCstUnion;
  bool negated_ = false;
  bool refused_ = false;
};

// "." ":" and plain option words, one or a LIST(...).
class CTarget_Option : public CTarget {
 public:
  using CTarget::CTarget;
  bool MatchesOption(const std::string& option) override;
  bool GetOwnOptions(CstOptionSet& set) override;
  // DEFAULT, CURRENT, DEFAULT_PAPERSIZE, CURRENT_PAPERSIZE, CURRENT_OUTPUTPAPERSIZE, USER_PAPERSIZE
  // become the options they name; a failed lookup adds nothing; other words are options.
  virtual void ResolveOptionWord(const std::string& word, CstOptionSet& set);
};

// "&": the feature's committed option, whatever option is asked about.
class CTarget_PreOption : public CTarget_Option {
 public:
  using CTarget_Option::CTarget_Option;
  bool MatchesOption(const std::string& option) override;
};

// "$": the number of characters of the feature's text value. Negation is not applied.
class CTarget_String : public CTarget {
 public:
  using CTarget::CTarget;
  bool MatchesValue(const std::u16string& value) override;
  bool MatchesOption(const std::string&) override { return false; }
  bool GetOwnOptions(CstOptionSet&) override { return true; }
  void Parse() override;
  virtual void Prepare();

 private:
  int comparison_ = 5;
  std::uint32_t bound_ = 0;
};

// "#": the option read as a number, against a bound or a RANGE(low,high).
class CTarget_Value : public CTarget {
 public:
  using CTarget::CTarget;
  bool MatchesOption(const std::string& option) override;
  bool GetOwnOptions(CstOptionSet&) override { return true; }
  void Parse() override;
  virtual void Prepare();
  virtual bool ParseRange(double& first, double& second);

 private:
  double low_ = 0;
  double high_ = 0;
  int comparison_ = 5;
};

// "^": the shorter (W) and longer (L) side of the paper size against bounds: "(w,l)",
// "WIDTH(w)", "LENGTH(l)" or "RANGE(w,l,w2,l2)".
class CTarget_PairValue : public CTarget {
 public:
  using CTarget::CTarget;
  bool MatchesOption(const std::string& option) override;
  bool GetOwnOptions(CstOptionSet& set) override;
  void Parse() override;
  virtual void Prepare();
  virtual bool ParseNumber(double& number);
  virtual bool ParsePair(double& first, double& second);
  virtual bool ParseRange(double numbers[4]);

 private:
  // The comparison without negation; `readable` tells whether the size's dimension was read.
  bool Compare(const std::string& option, bool& readable);

  double width_ = 0;
  double length_ = 0;
  double widthMax_ = 0;
  double lengthMax_ = 0;
  int comparison_ = 13;
};

// "@name": a "*ConstraintMacro:" (else "*Macro:") of the description whose switches over settings
// choose a "*Return:" target text.
class CTarget_Macro : public CTarget {
 public:
  using CTarget::CTarget;
  bool MatchesOption(const std::string& option) override;
  bool GetMacroSwitch(std::string& feature, std::string& value) override;
  bool GetOwnOptions(CstOptionSet& set) override;
  bool GetMacroOptions(CstOptionSet& set) { return GetOwnOptions(set); }
  virtual bool FindMacro(DxdNodeHandle& node);
  // The "*Return:" text the node's switches lead to; false when none does and the node has no
  // "*Return:".
  virtual bool EvaluateNode(const DxdNodeHandle& node, std::string& result);
  virtual bool FindCase(const DxdNodeHandle& switchNode, const std::string& switchFeature, const std::string& value,
                        DxdNodeHandle& caseNode);
  // The switch's feature name and its value: the current option, else for "$name" the global
  // keyword "*name:", else "E_FAIL".
  virtual bool GetSwitchValue(const DxdNodeHandle& switchNode, std::string& feature, std::string& value);

 private:
  // The target the macro returns, over this target's feature; null when it cannot be had.
  std::unique_ptr<CTarget> Evaluate();
};

// A set expression: operands joined by top-level '+' and '-' (else '*'), each its own target.
class CTarget_Logic : public CTarget {
 public:
  using CTarget::CTarget;
  bool MatchesOption(const std::string& option) override;
  bool GetMacroSwitch(std::string& feature, std::string& value) override;
  void ParseNegation() override;
  bool GetOwnOptions(CstOptionSet& set) override;
  void Parse() override;
  virtual void SplitOperands();

 private:
  std::string source_;  // the text the target was made from
  std::vector<std::unique_ptr<CTarget>> operands_;
};

// Some character of "-+*" after the first non-blank one is followed by one that is not a digit.
bool IsLogicExpression(const std::string& text);

// The target of `text` over `feature`, parsed; null past the nesting bound.
CTarget* CreateCstTarget(const std::string& feature, const std::string& text, CDXDAccess* access, CCstDMM* model);

}  // namespace Qvpf
