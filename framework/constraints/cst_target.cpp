/*
 * Turns constraint texts into target objects that can test one option or build a set of options.
 * CreateCstTarget chooses the class from the text's shape and marker character, then calls Parse,
 * which strips set operator, marker, negation and outer parentheses in that order before the class
 * reads the rest. Logic expressions and macros make further targets through the same function, so
 * both parsing and evaluation recurse, and two thread-local counters bound that recursion. For
 * sets, GetOptions applies refusal and negation on top of GetOwnOptions, and ApplyToSet merges the
 * outcome into the caller's set by union, difference or intersection.
 */
#include "framework/constraints/cst_target.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_info.h"

namespace Qvpf {

namespace {

// Nesting steps of target making and macro evaluation on this thread, and the macros evaluated
// since the outermost step began.
thread_local int g_nesting = 0;
thread_local int g_macroEvaluations = 0;

// Counts one nesting step for as long as the object lives. Construction always succeeds, so a
// caller must ask Allowed() and back out itself when the limit is reached.
class NestingScope {
 public:
  NestingScope() : allowed_(g_nesting < kMaxTargetNesting) {
    // Only the outermost step resets the macro count, so all macros reached from one outer call
    // share a single budget.
    if (g_nesting == 0) g_macroEvaluations = 0;
    ++g_nesting;
  }
  // Decrements even when the step was not allowed, because the constructor increments in that case
  // too; the two must stay paired or the depth would drift for the rest of the thread.
  ~NestingScope() { --g_nesting; }
  NestingScope(const NestingScope&) = delete;
  NestingScope& operator=(const NestingScope&) = delete;
  bool Allowed() const { return allowed_; }

 private:
  bool allowed_;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// strtod reads the longest numeric prefix and reports nothing here: "12mm" gives 12, while text
// with no leading number gives 0. Callers cannot tell a real 0 from unreadable text.
double ToDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// The text after its leading '>', '<' and '=' characters.
std::string AfterComparison(const std::string& text) {
  const std::size_t start = text.find_first_not_of("<>=");
  return start == std::string::npos ? std::string() : text.substr(start);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool Contains(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// The comparison a target's text opens with: 0 ">", 1 ">=", 2 "<", 3 "<="; -1 for none. Each kind
// of target numbers its comparisons from this.
int ParseComparison(const std::string& text) {
  const bool greater = StartsWith(text, ">");
  if (!greater && !StartsWith(text, "<")) return -1;
  const bool orEqual = text.size() > 1 && text[1] == '=';
  // ">" starts at 0 and "<" at 2, with 1 added for "=", so "<=20" gives 2 + 1 = 3.
  return (greater ? 0 : 2) + (orEqual ? 1 : 0);
}

// The two numbers of the text's first "(a,b)"; false when it has none.
bool ParseParenPair(const std::string& text, double& first, double& second) {
  const std::size_t open = text.find('(');
  if (open == std::string::npos) return false;
  const std::size_t comma = text.find(',', open + 1);
  if (comma == std::string::npos) return false;
  const std::size_t close = text.find(')', comma + 1);
  if (close == std::string::npos) return false;
  first = ToDouble(text.substr(open + 1, comma - open - 1));
  second = ToDouble(text.substr(comma + 1, close - comma - 1));
  return true;
}

// The items of "LIST(a,b,...)": between the '(' after "LIST" and each next ',' or ')'. False when
// the text holds no "LIST" followed by '('.
bool ListItems(const std::string& text, std::vector<std::string>& items) {
  const std::size_t list = text.find("LIST");
  if (list == std::string::npos) return false;
  const std::size_t open = text.find('(', list);
  if (open == std::string::npos) return false;
  std::size_t start = open + 1;
  while (start <= text.size()) {
    const std::size_t end = text.find_first_of(",)", start);
    // Without a closing ')' the rest of the text becomes the last item. Empty items, as in
    // "LIST(A,,B)", are kept, so the caller has to skip them.
    items.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos || text[end] == ')') break;
    start = end + 1;
  }
  return true;
}

// First value of a feature keyword through the model view.
bool FirstFeatureValue(CCstDMM* model, const std::string& feature, const std::string& keyword, std::string& value) {
  std::vector<std::string> values;
  if (!model || model->GetFeatureAttributeValues(feature, keyword, values) != S_OK || values.empty()) return false;
  value = values.front();
  return true;
}

}  // namespace

// Finds the first delimiter from start at which every parenthesis opened since start has closed
// again. The last position is returned both when the delimiter is there and when none was found,
// so callers compare the result with it or check the last character themselves. "(A)+(B)" searched
// from 0 for ")" gives 2, not 6, which shows that the first parenthesis does not enclose the whole
// text.
std::size_t FindTopLevelDelimiter(const std::string& text, std::size_t start, const std::string& delimiters) {
  if (text.empty()) return 0;
  const std::size_t last = text.size() - 1;
  std::size_t opens = 0;
  std::size_t closes = 0;
  std::size_t next = text.find_first_of(delimiters, start);
  for (std::size_t pos = start; pos < last; ++pos) {
    // Parentheses are counted before the delimiter test, so a ')' that is itself the delimiter
    // already counts as closed and can be returned.
    if (text[pos] == '(') ++opens;
    if (text[pos] == ')') ++closes;
    if (pos == next) {
      if (closes >= opens) return pos;
      next = text.find_first_of(delimiters, pos + 1);
    }
  }
  return last;
}

// "LIST(...)" or "!LIST(...)" whose parenthesis closes at the text's end.
static bool IsWholeList(const std::string& text) {
  const std::size_t start = !text.empty() && text[0] == '!' ? 1 : 0;
  if (text.compare(start, 5, "LIST(") != 0 || text.back() != ')') return false;
  // start + 4 is the position of the '(' after "LIST", so the count begins with that parenthesis.
  // "LIST(A)+LIST(B)" stops at the first ')' and is not a whole list.
  return FindTopLevelDelimiter(text, start + 4, ")") == text.size() - 1;
}

// ---- CTarget ----

CTarget::CTarget(const std::string& feature, const std::string& text, int kind, CDXDAccess* access, CCstDMM* model)
    : text_(text), kind_(kind), feature_(feature), model_(model), access_(access) {}

bool CTarget::Holds(const CstOptionSet& set, const std::string& option) {
  return std::find(set.begin(), set.end(), option) != set.end();
}

void CTarget::AddUnique(CstOptionSet& set, const std::string& option) {
  if (!Holds(set, option)) set.push_back(option);
}

// Merges this target's options into the set by its own leading operator. The options are gathered
// before the set is touched. A target that yields none leaves the set as it is under union or
// difference, but empties it under intersection.
void CTarget::ApplyToSet(CstOptionSet& set) {
  CstOptionSet options;
  GetOptions(options);
  switch (setOperator_) {
    case kCstDifference: std::erase_if(set, [&](const std::string& o) { return Holds(options, o); }); break;
    case kCstIntersection: std::erase_if(set, [&](const std::string& o) { return !Holds(options, o); }); break;
    default:
      for (const std::string& option : options) AddUnique(set, option);
      break;
  }
}

bool CTarget::MatchesValue(const std::u16string&) { return false; }

bool CTarget::GetMacroSwitch(std::string&, std::string&) { return false; }

// Adds "SameAsPaperSize" to an output paper set that already holds the current PaperSize option,
// since that choice then stands for a size in the set. It must run after the set's sizes are
// filled in, because it looks the paper up there.
void CTarget::AddSameAsPaperSize(CstOptionSet& set) {
  if (feature_ != "OutputPaperSize" || Holds(set, "SameAsPaperSize") || !model_) return;
  std::string paper;
  if (model_->GetCurrentOption("PaperSize", paper) == S_OK && Holds(set, paper)) set.push_back("SameAsPaperSize");
}

// The order follows how a text is written: "-!(A4)" loses '-' (difference), has no type marker,
// loses '!' (negated), then its parentheses, leaving "A4". Each step looks only at the first
// character left by the one before.
void CTarget::Parse() {
  ParseSetOperator();
  SkipTypeOperator();
  ParseNegation();
  StripParentheses();
}

void CTarget::ParseSetOperator() {
  if (text_.empty()) return;
  switch (text_[0]) {
    case '+': setOperator_ = kCstUnion; break;
    case '-': setOperator_ = kCstDifference; break;
    case '*': setOperator_ = kCstIntersection; break;
    default: setOperator_ = kCstUnion; return;
  }
  text_.erase(0, 1);
}

void CTarget::SkipTypeOperator() {
  // The marker has already served CreateCstTarget in choosing the class, so it is dropped here
  // without being recorded.
  if (!text_.empty() && std::string(".#^$:&").find(text_[0]) != std::string::npos) text_.erase(0, 1);
}

void CTarget::ParseNegation() {
  if (!text_.empty() && text_[0] == '!') {
    negated_ = true;
    text_.erase(0, 1);
  }
}

void CTarget::StripParentheses() {
  if (text_.size() < 2 || text_.front() != '(' || text_.back() != ')') return;
  // Strips only a pair that encloses everything. "(A)+(B)" also begins with '(' and ends with ')',
  // but its first parenthesis closes earlier, and stripping would leave "A)+(B".
  if (FindTopLevelDelimiter(text_, 0, ")") == text_.size() - 1) text_ = text_.substr(1, text_.size() - 2);
}

// Adds the options this target stands for. Negation yields the feature's option names that are not
// in the own set. If the own set cannot be determined, nothing is added, negated or not, so an
// unreadable target does not turn into all options.
void CTarget::GetOptions(CstOptionSet& set) {
  if (refused_) return;
  CstOptionSet own;
  if (!GetOwnOptions(own)) return;
  if (!negated_) {
    for (const std::string& option : own) AddUnique(set, option);
    return;
  }
  std::vector<std::string> all;
  if (!model_ || model_->GetOptionNames(feature_, all, 0) != S_OK) return;
  for (const std::string& option : all)
    if (!Holds(own, option)) AddUnique(set, option);
}

// ---- CTarget_Option, CTarget_PreOption ----

bool CTarget_Option::MatchesOption(const std::string& option) {
  if (refused_) return false;
  CstOptionSet own;
  GetOwnOptions(own);
  // Comparing with negated_ flips the answer when it is true: an option in the own set matches a
  // plain target and fails a negated one.
  return Holds(own, option) != negated_;
}

bool CTarget_Option::GetOwnOptions(CstOptionSet& set) {
  std::vector<std::string> items;
  if (ListItems(text_, items)) {
    for (const std::string& item : items)
      if (!item.empty()) ResolveOptionWord(item, set);
  } else {
    ResolveOptionWord(text_, set);
  }
  AddSameAsPaperSize(set);
  return true;
}

// Replaces a reserved word by the options it stands for now; other text is taken as an option name
// as written. A reserved word whose lookup fails adds nothing, rather than being used as a name.
void CTarget_Option::ResolveOptionWord(const std::string& word, CstOptionSet& set) {
  std::string option;
  bool found = false;
  if (word == "DEFAULT") {
    found = FirstFeatureValue(model_, feature_, "*FactoryDefault:", option);
  } else if (word == "CURRENT") {
    found = model_ && model_->GetCommittedOption(feature_, option) == S_OK;
  } else if (word == "DEFAULT_PAPERSIZE") {
    found = FirstFeatureValue(model_, "PaperSize", "*FactoryDefault:", option);
  } else if (word == "CURRENT_PAPERSIZE") {
    found = model_ && model_->GetCommittedOption("PaperSize", option) == S_OK;
  } else if (word == "CURRENT_OUTPUTPAPERSIZE") {
    found = model_ && model_->GetCommittedOption("OutputPaperSize", option) == S_OK;
  } else if (word == "USER_PAPERSIZE") {
    std::vector<std::string> user;
    if (model_ && model_->GetOptionNames("PaperSize", user, 28) == S_OK)
      for (const std::string& size : user) AddUnique(set, size);
    // This word can stand for several sizes, which are added above, so it leaves before the
    // single-option step at the end.
    return;
  } else {
    option = word;
    found = true;
  }
  if (found) AddUnique(set, option);
}

// Ignores the option passed in and tests the feature's committed option instead. Without a
// committed option the answer is false, even for a negated target.
bool CTarget_PreOption::MatchesOption(const std::string&) {
  std::string committed;
  if (refused_ || !model_ || model_->GetCommittedOption(feature_, committed) != S_OK) return false;
  return CTarget_Option::MatchesOption(committed);
}

// ---- CTarget_String ----

void CTarget_String::Parse() {
  CTarget::Parse();
  const int comparison = ParseComparison(text_);
  // Shifts the shared numbering by one, so 1 to 4 are the comparisons and 5 means none: ">=8"
  // parses as 1 and is stored as 2.
  comparison_ = comparison < 0 ? 5 : comparison + 1;
  Prepare();
}

void CTarget_String::Prepare() {
  if (comparison_ == 5) return;
  const std::string number = AfterComparison(text_);
  // A negative or over-long bound is read as the largest length rather than wrapped.
  errno = 0;
  // strtoull accepts a minus sign and wraps the result without setting errno, so
  // "-18446744073709551615" would come back as 1. That is why the sign is checked separately from
  // the range.
  const unsigned long long value = std::strtoull(number.c_str(), nullptr, 10);
  const bool negative =
      number.find_first_not_of(' ') != std::string::npos && number[number.find_first_not_of(' ')] == '-';
  bound_ = (errno == ERANGE || negative || value > std::numeric_limits<std::uint32_t>::max())
               ? std::numeric_limits<std::uint32_t>::max()
               : static_cast<std::uint32_t>(value);
}

bool CTarget_String::MatchesValue(const std::u16string& value) {
  // The length is counted in UTF-16 code units, so a character outside the basic plane counts as
  // two.
  const std::uint64_t n = value.size();
  switch (comparison_) {
    case 1: return n > bound_;
    case 2: return n >= bound_;
    case 3: return n < bound_;
    case 4: return n <= bound_;
    default: return true;
  }
}

// ---- CTarget_Value ----

void CTarget_Value::Parse() {
  CTarget::Parse();
  const int comparison = ParseComparison(text_);
  // Keeps 0 to 3 from ParseComparison and adds 4 for a range and 5 for no comparison. An opening
  // '<' or '>' takes precedence over the word "RANGE".
  comparison_ = comparison >= 0 ? comparison : Contains(text_, "RANGE") ? 4 : 5;
  Prepare();
}

void CTarget_Value::Prepare() {
  if (comparison_ <= 3) {
    low_ = ToDouble(AfterComparison(text_));
  } else if (comparison_ == 4 && !ParseRange(low_, high_)) {
    // A range without a readable "(a,b)" falls back to no comparison, so MatchesOption does not
    // use bounds that were never read.
    comparison_ = 5;
  }
}

bool CTarget_Value::ParseRange(double& first, double& second) { return ParseParenPair(text_, first, second); }

bool CTarget_Value::MatchesOption(const std::string& option) {
  if (refused_) return false;
  const double x = ToDouble(option);
  bool match = false;
  switch (comparison_) {
    case 0: match = x > low_; break;
    case 1: match = x >= low_; break;
    case 2: match = x < low_; break;
    case 3: match = x <= low_; break;
    // Both ends belong to the range: with "RANGE(10,20)", 10 and 20 match and 20.5 does not.
    case 4: match = low_ <= x && x <= high_; break;
    default: match = false; break;  // no comparison: holds for no option, negated for every one
  }
  return match != negated_;
}

// ---- CTarget_PairValue ----

void CTarget_PairValue::Parse() {
  CTarget::Parse();
  const int comparison = ParseComparison(text_);
  if (comparison < 0) {
    comparison_ = Contains(text_, "RANGE") ? 12 : 13;
  } else {
    // The base moves the four comparisons into separate blocks: 0 to 3 test both sides, 4 to 7 the
    // width, 8 to 11 the length. ">=LENGTH(297)" becomes 8 + 1 = 9. Prepare and Compare depend on
    // this numbering.
    const int base = Contains(text_, "WIDTH") ? 4 : Contains(text_, "LENGTH") ? 8 : 0;
    comparison_ = base + comparison;
  }
  Prepare();
}

void CTarget_PairValue::Prepare() {
  bool read = true;
  if (comparison_ <= 3) {
    read = ParsePair(width_, length_);
  } else if (comparison_ <= 7) {
    read = ParseNumber(width_);
  } else if (comparison_ <= 11) {
    read = ParseNumber(length_);
  } else if (comparison_ == 12) {
    // The four numbers are smallest width, smallest length, largest width, largest length, in that
    // order. "RANGE(100,148,216,356)" accepts a 210 by 297 size, as 100 <= 210 <= 216 and 148 <=
    // 297 <= 356.
    double numbers[4] = {};
    read = ParseRange(numbers);
    width_ = numbers[0];
    length_ = numbers[1];
    widthMax_ = numbers[2];
    lengthMax_ = numbers[3];
  }
  // When the numbers cannot be read the target becomes one without a comparison, so partly filled
  // bounds are not used.
  if (!read) comparison_ = 13;
}

bool CTarget_PairValue::ParseNumber(double& number) {
  const std::size_t open = text_.find('(');
  if (open == std::string::npos) return false;
  const std::size_t close = text_.find(')', open + 1);
  if (close == std::string::npos) return false;
  number = ToDouble(text_.substr(open + 1, close - open - 1));
  return true;
}

bool CTarget_PairValue::ParsePair(double& first, double& second) { return ParseParenPair(text_, first, second); }

bool CTarget_PairValue::ParseRange(double numbers[4]) {
  std::size_t start = text_.find('(');
  if (start == std::string::npos) return false;
  for (int i = 0; i < 4; ++i) {
    // Each number ends at the next comma, the fourth at ')'. That separator then becomes the start
    // of the next number.
    const std::size_t end = text_.find(i < 3 ? ',' : ')', start + 1);
    if (end == std::string::npos) return false;
    numbers[i] = ToDouble(text_.substr(start + 1, end - start - 1));
    start = end;
  }
  return true;
}

// Tests one size by its "PaperDimension" values. readable tells a size that fails the comparison
// from one whose dimensions cannot be obtained; MatchesOption needs the difference, because
// negation may turn only the first into a match.
bool CTarget_PairValue::Compare(const std::string& option, bool& readable) {
  readable = false;
  if (refused_ || !model_) return false;
  const std::string dimensionFeature = feature_ == "OutputPaperSize" ? "OutputPaperSize" : "PaperSize";
  std::vector<std::string> dimension;
  if (model_->GetOptionAttributeValues(dimensionFeature, option, "PaperDimension", dimension) != S_OK ||
      dimension.size() < 2)
    return false;
  readable = true;
  const double a = ToDouble(dimension[0]);
  const double b = ToDouble(dimension[1]);
  // The shorter side is taken as width and the longer as length, whatever order the dimensions
  // come in: 297 by 210 is compared as w = 210, l = 297. The bounds from the text are not
  // reordered, so they must give the shorter side first.
  const double w = std::min(a, b);
  const double l = std::max(a, b);
  switch (comparison_) {
    case 0: return w > width_ && l > length_;
    case 1: return w >= width_ && l >= length_;
    case 2: return w < width_ && l < length_;
    case 3: return w <= width_ && l <= length_;
    case 4: return w > width_;
    case 5: return w >= width_;
    case 6: return w < width_;
    case 7: return w <= width_;
    case 8: return l > length_;
    case 9: return l >= length_;
    case 10: return l < length_;
    case 11: return l <= length_;
    case 12: return width_ <= w && w <= widthMax_ && length_ <= l && l <= lengthMax_;
    default: return false;  // no comparison: holds for no size, negated for every readable one
  }
}

bool CTarget_PairValue::MatchesOption(const std::string& option) {
  bool readable = false;
  const bool match = Compare(option, readable);
  return readable && match != negated_;
}

// The own set is the sizes the comparison holds for; negation is applied by GetOptions.
bool CTarget_PairValue::GetOwnOptions(CstOptionSet& set) {
  std::vector<std::string> sizes;
  if (model_ && model_->GetOptionNames("PaperSize", sizes, 0) == S_OK)
    for (const std::string& size : sizes)
      if (bool readable = false; Compare(size, readable)) AddUnique(set, size);
  AddSameAsPaperSize(set);
  return true;
}

// ---- CTarget_Macro ----

bool CTarget_Macro::FindMacro(DxdNodeHandle& node) {
  if (!access_ || text_.size() < 2) return false;
  const std::string name = text_.substr(1);
  return access_->FindNodeByValue(nullptr, "*ConstraintMacro:", name, &node) ||
         access_->FindNodeByValue(nullptr, "*Macro:", name, &node);
}

// Reads the feature a switch depends on and its value. The current option comes first; failing
// that, a name such as "$Model" is read from the device attribute "*Model:", and a failed read
// there makes the switch unusable.
bool CTarget_Macro::GetSwitchValue(const DxdNodeHandle& switchNode, std::string& feature, std::string& value) {
  if (!access_ || !model_ || !access_->GetNodeValue(&switchNode, feature)) return false;
  if (model_->GetCurrentOption(feature, value) == S_OK) return true;
  if (!feature.empty() && feature[0] == '$') {
    return model_->GetDeviceAttributeText("*" + feature.substr(1) + ":", value) == S_OK;
  }
  // A feature with no current option still counts as a usable switch, with this literal text as
  // its value, so a case written as "E_FAIL" can match it.
  value = "E_FAIL";
  return true;
}

// Returns the first case whose text, read as a target for the switch's feature, yields the value;
// a case may therefore be a list or a negation. Cases without text are skipped, and the search
// ends when no further node exists or a target cannot be made. EvaluateNode has checked access_
// before calling.
bool CTarget_Macro::FindCase(const DxdNodeHandle& switchNode, const std::string& switchFeature,
                             const std::string& value, DxdNodeHandle& caseNode) {
  for (DWORD n = 0;; ++n) {
    DxdNodeHandle node;
    std::string text;
    if (!access_->FindNode(&switchNode, "*Case:", n, &node)) return false;
    if (!access_->GetNodeValue(&node, text)) continue;
    std::unique_ptr<CTarget> target(CreateCstTarget(switchFeature, text, access_, model_));
    if (!target) return false;
    CstOptionSet options;
    target->ApplyToSet(options);
    if (Holds(options, value)) {
      caseNode = node;
      return true;
    }
  }
}

// Walks the macro depth first. Switches are tried in order, and the matching case is evaluated
// like a macro body of its own. If that branch returns nothing, the next switch is tried, and the
// node's own "*Return:" is used only after all switches, as the default.
bool CTarget_Macro::EvaluateNode(const DxdNodeHandle& node, std::string& result) {
  NestingScope scope;
  if (!scope.Allowed() || !access_) return false;
  for (DWORD n = 0;; ++n) {
    DxdNodeHandle switchNode;
    if (!access_->FindNode(&node, "*Switch:", n, &switchNode)) break;
    std::string feature;
    std::string value;
    if (!GetSwitchValue(switchNode, feature, value)) continue;
    // Recorded before the cases are searched, so a switch that was read is noted even when no case
    // matches. model_ is not null here, since GetSwitchValue succeeds only with a model.
    if (CMacroSwitchMap* map = model_->GetMacroSwitchMap()) map->Record(feature, value);
    DxdNodeHandle caseNode;
    if (FindCase(switchNode, feature, value, caseNode) && EvaluateNode(caseNode, result)) return true;
  }
  return access_->FindValue(&node, "*Return:", 0, result);
}

// Runs the macro and makes a target for this feature from the text it returns; null means no
// result. The depth limit alone would not bound the work: if each macro returned an expression
// naming two others, evaluations would double at every level, so the total is limited too.
std::unique_ptr<CTarget> CTarget_Macro::Evaluate() {
  NestingScope scope;
  DxdNodeHandle macro;
  std::string returned;
  if (refused_ || !scope.Allowed() || ++g_macroEvaluations > kMaxMacroEvaluations || !FindMacro(macro) ||
      !EvaluateNode(macro, returned))
    return nullptr;
  return std::unique_ptr<CTarget>(CreateCstTarget(feature_, returned, access_, model_));
}

// The scope covers the returned target's own evaluation too: a macro that returns itself nests.
bool CTarget_Macro::MatchesOption(const std::string& option) {
  NestingScope scope;
  if (!scope.Allowed()) return false;
  std::unique_ptr<CTarget> returned = Evaluate();
  // No result means no match, even when negated; flipping it would make an unresolved macro match
  // every option.
  if (!returned) return false;
  return returned->MatchesOption(option) != negated_;
}

bool CTarget_Macro::GetOwnOptions(CstOptionSet& set) {
  NestingScope scope;
  if (!scope.Allowed()) return false;
  std::unique_ptr<CTarget> returned = Evaluate();
  if (!returned) return false;
  returned->ApplyToSet(set);
  AddSameAsPaperSize(set);
  return true;
}

// Reports the feature and value of the macro's first switch only; the cases are not evaluated.
bool CTarget_Macro::GetMacroSwitch(std::string& feature, std::string& value) {
  NestingScope scope;
  DxdNodeHandle macro;
  DxdNodeHandle switchNode;
  return !refused_ && scope.Allowed() && FindMacro(macro) && access_->FindNode(&macro, "*Switch:", 0, &switchNode) &&
         GetSwitchValue(switchNode, feature, value);
}

// ---- CTarget_Logic ----

void CTarget_Logic::Parse() {
  // Kept before anything is stripped, so SplitOperands can tell whether parsing shortened the
  // text.
  source_ = text_;
  CTarget::Parse();
  SplitOperands();
}

// Takes '!' for the whole expression only when the parenthesis after it closes at the very end.
// "!(A+B)" is negated as a whole, while in "!A+B" or "!(A)+(B)" the '!' stays in the text for the
// first operand.
void CTarget_Logic::ParseNegation() {
  if (text_.empty() || text_[0] != '!') return;
  const std::size_t open = text_.find_first_not_of(' ', 1);
  if (open == std::string::npos || text_[open] != '(' || text_.back() != ')') return;
  if (FindTopLevelDelimiter(text_, open, ")") != text_.size() - 1) return;
  negated_ = true;
  text_.erase(0, 1);
}

void CTarget_Logic::SplitOperands() {
  std::vector<std::size_t> splits;
  // Splitting at '+' and '-' first makes '*' bind tighter. "A+B*C" splits into "A" and "+B*C"; the
  // second part is a logic expression again and splits into "B" and "*C".
  for (const char* operators : {"+-", "*"}) {
    int depth = 0;
    for (std::size_t pos = 0; pos < text_.size(); ++pos) {
      const char c = text_[pos];
      if (c == '(') ++depth;
      if (c == ')' && depth > 0) --depth;
      if (depth == 0 && std::string(operators).find(c) != std::string::npos) splits.push_back(pos);
    }
    if (!splits.empty()) break;
  }
  // Without a top-level operator the whole reduced text is the only operand. When parsing took
  // nothing off (no set operator, negation or outer parentheses), that operand is the whole text
  // this target was made from and would be read again forever. A list, negated or not, whose
  // option names hold '-', '+' or '*' ("LIST(A4-R,B5)") is that list of names; any other such
  // text matches nothing.
  if (splits.empty() && text_ == source_) {
    if (IsWholeList(text_)) {
      auto list = std::make_unique<CTarget_Option>(feature_, text_, kind_, access_, model_);
      list->Parse();
      operands_.push_back(std::move(list));
      return;
    }
    refused_ = true;
    return;
  }
  std::size_t start = 0;
  // The end of the text serves as a final split, so the loop also makes the operand after the last
  // operator.
  splits.push_back(text_.size());
  for (std::size_t split : splits) {
    // Each piece after the first keeps its leading operator, which the operand's own Parse stores
    // as its set operator for MatchesOption and ApplyToSet to use.
    std::unique_ptr<CTarget> operand(CreateCstTarget(feature_, text_.substr(start, split - start), access_, model_));
    // An operand that cannot be read leaves the expression unreadable: negated, it must not match
    // everything.
    if (!operand || operand->IsRefused()) {
      operands_.clear();
      refused_ = true;
      return;
    }
    operands_.push_back(std::move(operand));
    start = split;
  }
}

// Folds the operands from left to right, starting from no match, which gives for one option what
// GetOwnOptions builds for a set. For option A4, "A4+B5-A4" goes true, stays true at B5, and ends
// false.
bool CTarget_Logic::MatchesOption(const std::string& option) {
  if (refused_) return false;
  bool result = false;
  for (const auto& operand : operands_) {
    const bool match = operand->MatchesOption(option);
    switch (operand->GetSetOperator()) {
      case kCstDifference:
        if (match) result = false;
        break;
      case kCstIntersection: result = result && match; break;
      default:
        if (match) result = true;
        break;
    }
  }
  return result != negated_;
}

bool CTarget_Logic::GetOwnOptions(CstOptionSet& set) {
  if (refused_) return false;
  // Order matters: each operand changes the set left by those before it, so a difference or
  // intersection affects only options added earlier.
  for (const auto& operand : operands_) operand->ApplyToSet(set);
  AddSameAsPaperSize(set);
  return true;
}

// The first operand able to name a macro switch answers for the whole expression.
bool CTarget_Logic::GetMacroSwitch(std::string& feature, std::string& value) {
  for (const auto& operand : operands_)
    if (operand->GetMacroSwitch(feature, value)) return true;
  return false;
}

// ---- factory ----

bool IsLogicExpression(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  for (std::size_t pos = first + 1; pos + 1 < text.size(); ++pos)
    if (std::string("-+*").find(text[pos]) != std::string::npos && !IsDigit(text[pos + 1])) return true;
  return false;
}

// Makes and parses the target for a text. The caller owns the result and must handle null, which
// is returned when nesting is too deep. The scope stays open during Parse, because a logic target
// calls back here for its operands.
CTarget* CreateCstTarget(const std::string& feature, const std::string& text, CDXDAccess* access, CCstDMM* model) {
  NestingScope scope;
  if (!scope.Allowed()) return nullptr;
  CTarget* target = nullptr;
  // Tested before '@', so that "@A+@B" is split into two macros instead of being looked up as a
  // single name.
  if (IsLogicExpression(text)) {
    target = new CTarget_Logic(feature, text, kCstKindOption, access, model);
  } else if (text.find('@') != std::string::npos) {
    target = new CTarget_Macro(feature, text, kCstKindOption, access, model);
  } else {
    // Skips the set operator and blanks to reach the type marker: "-#>10" is decided by '#'. The
    // text is passed on whole, since Parse still needs the operator.
    const std::size_t decider = text.find_first_not_of("-+* ");
    const char c = decider == std::string::npos ? '\0' : text[decider];
    switch (c) {
      case '#': target = new CTarget_Value(feature, text, kCstKindValue, access, model); break;
      case '^': target = new CTarget_PairValue(feature, text, kCstKindPair, access, model); break;
      case '$': target = new CTarget_String(feature, text, kCstKindString, access, model); break;
      case ':': target = new CTarget_Option(feature, text, kCstKindTrigger, access, model); break;
      case '&': target = new CTarget_PreOption(feature, text, kCstKindPreOption, access, model); break;
      default: target = new CTarget_Option(feature, text, kCstKindOption, access, model); break;
    }
  }
  target->Parse();
  return target;
}

}  // namespace Qvpf
