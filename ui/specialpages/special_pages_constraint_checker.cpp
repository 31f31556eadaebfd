/*
 * Turns the paper and printing settings of the special-pages elements into a fixed set of
 * "True"/"False" flags kept in the data manager. The constructor evaluates the description's
 * macros into lists once, so a checker goes on using the lists that the model gave at that moment.
 * A run clears the flags, passes each element through one static table of rows, and then sets the
 * two flags that concern the list as a whole. A row picks elements by kind and condition, tests
 * them against the cached lists and raises flags; custom sizes are measured instead against limits
 * parsed from the device description. The flags themselves are the state shared between rows and
 * elements, and they are read back from the model whenever a decision depends on them.
 */
#include "ui/specialpages/special_pages_constraint_checker.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/model/device_model_mgr.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

// A flag's place here is the number that the table, Read and Write use for it, so the rest of the
// code handles integers and goes back to the name only when it calls the data manager. The order
// carries no meaning to the checks, because Rows() finds the places by name.
constexpr const char* kFlags[] = {
    "SP_CNST_6624", "SP_CNST_6626_2HOLES", "SP_CNST_6626_3HOLES", "SP_CNST_6626_4HOLES", "SP_CNST_6626_COIL",
    "SP_CNST_6697_2HOLES", "SP_CNST_6697_3HOLES", "SP_CNST_6697_4HOLES", "SP_CNST_6697_COIL", "SP_CNST_6700_2HOLES",
    "SP_CNST_6700_3HOLES", "SP_CNST_6700_4HOLES", "SP_CNST_6700_COIL", "SP_CNST_6621", "SP_CNST_6623",
    "SP_CNST_6627", "SP_CNST_6628", "SP_CNST_6629", "SP_CNST_6630", "SP_CNST_6631", "SP_CNST_6632", "SP_CNST_6633",
    "SP_CNST_6634", "SP_CNST_6644", "SP_CNST_6646_2HOLES", "SP_CNST_6646_3HOLES", "SP_CNST_6646_4HOLES",
    "SP_CNST_6646_COIL", "SP_CNST_6648_2HOLES", "SP_CNST_6648_3HOLES", "SP_CNST_6648_4HOLES", "SP_CNST_6648_COIL",
    "SP_CNST_6651_2HOLES", "SP_CNST_6651_3HOLES", "SP_CNST_6651_4HOLES", "SP_CNST_6651_COIL", "SP_CNST_6868",
    "SP_CNST_6586", "SP_CNST_6589", "SP_CNST_6595", "SP_CNST_6551", "SP_CNST_6548", "SP_CNST_6618_COVER",
    "SP_CNST_6618_OPTION", "SP_CNST_6618_PAPERTYPE", "SP_CNST_6553", "SP_CNST_6558", "SP_CNST_6566", "SP_CNST_6569",
    "SP_CNST_6574", "SP_CNST_6577", "SP_CNST_6580", "SP_CNST_6598", "SP_CNST_6601", "SP_CNST_6604", "SP_CNST_6614",
    "SP_CNST_6615", "SP_CNST_6616", "SP_CNST_6657_Z_FOLD", "SP_CNST_6657_TWO_FOLD", "SP_CNST_6657_TWO_FOLD_MULTI",
    "SP_CNST_6657_THREE_FOLD", "SP_CNST_6659_Z_FOLD", "SP_CNST_6659_TWO_FOLD", "SP_CNST_6659_TWO_FOLD_MULTI",
    "SP_CNST_6659_THREE_FOLD", "SP_CNST_6693_Z_FOLD", "SP_CNST_6693_TWO_FOLD", "SP_CNST_6693_TWO_FOLD_MULTI",
    "SP_CNST_6693_THREE_FOLD", "SP_CNST_6695_Z_FOLD", "SP_CNST_6695_TWO_FOLD", "SP_CNST_6695_TWO_FOLD_MULTI",
    "SP_CNST_6695_THREE_FOLD", "SP_CNST_6664", "SP_CNST_6681", "SP_CNST_6704", "SP_CNST_6729_Z_FOLD",
    "SP_CNST_6729_THREE_FOLD", "SP_CNST_6729_TWO_FOLD", "SP_CNST_6729_TWO_FOLD_MULTI", "SP_CNST_6731_Z_FOLD",
    "SP_CNST_6731_THREE_FOLD", "SP_CNST_6731_TWO_FOLD", "SP_CNST_6731_TWO_FOLD_MULTI", "SP_CNST_6661", "SP_CNST_6662",
    "SP_CNST_6663", "SP_CNST_6665", "SP_CNST_6666", "SP_CNST_6667", "SP_CNST_6668", "SP_CNST_6669", "SP_CNST_6670",
    "SP_CNST_6683_2HOLES", "SP_CNST_6683_3HOLES", "SP_CNST_6683_4HOLES", "SP_CNST_6683_COIL", "SP_CNST_6685_2HOLES",
    "SP_CNST_6685_3HOLES", "SP_CNST_6685_4HOLES", "SP_CNST_6685_COIL", "SP_CNST_6688_2HOLES", "SP_CNST_6688_3HOLES",
    "SP_CNST_6688_4HOLES", "SP_CNST_6688_COIL", "SP_CNST_6701", "SP_CNST_6702", "SP_CNST_6703", "SP_CNST_6705",
    "SP_CNST_6706", "SP_CNST_6707", "SP_CNST_6708", "SP_CNST_6709", "SP_CNST_6710", "SP_CNST_6721", "SP_CNST_6972",
    "SP_CNST_7017", "SP_CNST_7019", "SP_CNST_6652_FACEUP", "SP_CNST_6652_TOP", "SP_CNST_6652_LARGESTACK",
    "SP_CNST_6652_HCSTACK", "SP_CNST_6652_FACEDOWN", "SP_CNST_6652_MAILBIN", "SP_CNST_6654_FACEUP",
    "SP_CNST_6654_TOP", "SP_CNST_6654_LARGESTACK", "SP_CNST_6654_HCSTACK", "SP_CNST_6654_FACEDOWN",
    "SP_CNST_6654_MAILBIN", "SP_CNST_6689_FACEUP", "SP_CNST_6689_TOP", "SP_CNST_6689_LARGESTACK",
    "SP_CNST_6689_HCSTACK", "SP_CNST_6689_FACEDOWN", "SP_CNST_6689_MAILBIN", "SP_CNST_6691_FACEUP",
    "SP_CNST_6691_TOP", "SP_CNST_6691_LARGESTACK", "SP_CNST_6691_HCSTACK", "SP_CNST_6691_FACEDOWN",
    "SP_CNST_6691_MAILBIN", "SP_CNST_6724_FACEUP", "SP_CNST_6724_TOP", "SP_CNST_6724_LARGESTACK",
    "SP_CNST_6724_HCSTACK", "SP_CNST_6724_FACEDOWN", "SP_CNST_6724_MAILBIN", "SP_CNST_6726_FACEUP",
    "SP_CNST_6726_TOP", "SP_CNST_6726_LARGESTACK", "SP_CNST_6726_HCSTACK", "SP_CNST_6726_FACEDOWN",
    "SP_CNST_6726_MAILBIN", "SP_CNST_6851", "SP_CNST_6852", "SP_CNST_7031", "SP_CNST_7645", "SP_CNST_7108_2HOLES",
    "SP_CNST_7108_3HOLES", "SP_CNST_7108_4HOLES", "SP_CNST_7108_COIL", "SP_CNST_7109_2HOLES", "SP_CNST_7109_3HOLES",
    "SP_CNST_7109_4HOLES", "SP_CNST_7109_COIL", "SP_CNST_7085", "SP_CNST_7087", "SP_CNST_7102", "SP_CNST_7103",
    "SP_CNST_7104", "SP_CNST_7105", "SP_CNST_7106", "SP_CNST_7107", "SP_CNST_7079", "SP_CNST_7090", "SP_CNST_7091",
    "SP_CNST_7092", "SP_CNST_7093", "SP_CNST_7094", "SP_CNST_7095", "SP_CNST_7070", "SP_CNST_7074", "SP_CNST_7096",
    "SP_CNST_7097", "SP_CNST_7098", "SP_CNST_7099", "SP_CNST_7100", "SP_CNST_7101", "SP_CNST_7081", "SP_CNST_7083",
    "SP_CNST_7076", "SP_CNST_7078", "SP_CNST_7068", "SP_CNST_7072", "SP_CNST_7110_2HOLES", "SP_CNST_7110_3HOLES",
    "SP_CNST_7110_4HOLES", "SP_CNST_7110_COIL", "SP_CNST_7111_2HOLES", "SP_CNST_7111_3HOLES", "SP_CNST_7111_4HOLES",
    "SP_CNST_7111_COIL", "SP_CNST_7112_2HOLES", "SP_CNST_7112_3HOLES", "SP_CNST_7112_4HOLES", "SP_CNST_7112_COIL",
    "SP_CNST_7113_2HOLES", "SP_CNST_7113_3HOLES", "SP_CNST_7113_4HOLES", "SP_CNST_7113_COIL", "SP_CNST_7181_NONE",
    "SP_CNST_7181_TOP", "SP_CNST_7181_LARGESTACK", "SP_CNST_7181_FACEUP", "SP_CNST_7181_FACEDOWN",
    "SP_CNST_7181_HCSTACK", "SP_CNST_7181_MAILBIN", "SP_CNST_7183_NONE", "SP_CNST_7183_TOP",
    "SP_CNST_7183_LARGESTACK", "SP_CNST_7183_FACEUP", "SP_CNST_7183_FACEDOWN", "SP_CNST_7183_HCSTACK",
    "SP_CNST_7183_MAILBIN", "SP_CNST_7185_NONE", "SP_CNST_7185_TOP", "SP_CNST_7185_LARGESTACK",
    "SP_CNST_7185_FACEUP", "SP_CNST_7185_FACEDOWN", "SP_CNST_7185_HCSTACK", "SP_CNST_7185_MAILBIN", "SP_CNST_7915",
    "SP_CNST_SC16251", "SP_CNST_7965_7966_7967_7968_INDEX1_2", "SP_CNST_7965_7966_7967_7968_OHPSHEET",
    "SP_CNST_7965_7966_7967_7968_EXCEPTTHICKTYPE", "SP_CNST_6624_6644_6681_THIN_PAPER",
    "SP_CNST_PaperType_CannotInvert", "SP_CNST_PaperType_PrePrinted", "SP_CNST_PaperType_Tab",
    "SP_CNST_PaperSize_CannotInvert", "SP_CNST_PaperType_Coated", "SP_CNST_8904", "SP_CNST_8905", "SP_CNST_8906",
};
// Adding or removing a name means changing this count too, and the new name also needs a row, a
// mirror or a list-wide check, or Rows() throws.
static_assert(std::size(kFlags) == 247);

// These two flags depend on the list as a whole and not on a single element, so no row of the
// table names them; CheckElements sets them after the element pass.
constexpr const char* kInserterFlag = "SP_CNST_7645";
constexpr const char* kAnyElementFlag = "SP_CNST_7031";

// The cached lists, in the order of kMacros. The punch lists run 2, 3, 4 holes and coil so that a
// family member finds its list by its place.
enum Macro : std::uint8_t {
  // The two punch groups must stay four long and in the same hole order: Punch() reaches a list by
  // adding 0 to 3 to the first of the group. From kSefPunch2, adding 2 gives kSefPunch4.
  kLefPunch2, kLefPunch3, kLefPunch4, kLefPunchCoil,
  kSefPunch2, kSefPunch3, kSefPunch4, kSefPunchCoil,
  kLefStaple2, kSefStaple2, kLefStaple1, kSefStaple1,
  kLefRearStaple, kSefRearStaple, kLefRearStapleOnlySef, kSefRearStapleOnlyLef,
  kCTriFoldSize, kBiFoldSize, kBookletSize,
  kSizeOutTop, kSizeOutLargeStack, kSizeOutHCStack, kSizeOutFaceUp, kSizeOutFaceDown, kSizeOutMailBin,
  kSmallSizes, kBigSizes, kCannotInvertSize,
  kPunchType, kCoilPunchType, kStapleType,
  kCTriFoldType, kBiFoldType, kFoldAndStapleType,
  kDuplexType,
  kTypeOutFaceUp, kTypeOutTop, kTypeOutLargeStack, kTypeOutHCStack, kTypeOutFaceDown, kTypeOutMailBin, kTypeOutNone,
  kZFoldHalfSheetType,
  kTabSelection, kOhpSelection, kExceptThickSelection,
  kCannotInvertType, kTabType, kPrePrintedType, kCoatedType,
  // The count doubles as kNoMacro, which lies one past the last list. It must therefore not be
  // used as an index into lists_; Rows() makes sure that a test needing a list has a real one.
  kMacroCount,
  kNoMacro = kMacroCount,
};

constexpr const char* kSize = "PaperSize";
constexpr const char* kType = "PaperType";
// Each entry pairs a macro's name with the feature it is evaluated for. The entry's place must
// equal its enumerator, since the constructor fills lists_[i] from kMacros[i] and the checks read
// lists_ by enumerator.
constexpr SPCachedMacro kMacros[] = {
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole2", kSize},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole3", kSize},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole4", kSize},
    {"@CM_PaperSize_CanSelectWhen_LEF_PunchHole_Coil", kSize},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole2", kSize},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole3", kSize},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole4", kSize},
    {"@CM_PaperSize_CanSelectWhen_SEF_PunchHole_Coil", kSize},
    {"@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple2", kSize},
    {"@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple2", kSize},
    {"@CM_PaperSize_Fixed_CanSelectWhen_LEF_Staple1", kSize},
    {"@CM_PaperSize_Fixed_CanSelectWhen_SEF_Staple1", kSize},
    {"@CM_PaperSize_Can_LEF_Rear_Staple", kSize},
    {"@CM_PaperSize_Can_SEF_Rear_Staple", kSize},
    {"@CM_PaperSize_Can_LEF_Rear_Staple_And_Only_SEF", kSize},
    {"@CM_PaperSize_Can_SEF_Rear_Staple_And_Only_LEF", kSize},
    {"@CM_PaperSize_CanSelectWhen_FoldingType_CTriFold", kSize},
    {"@CM_PaperSize_CanSelectWhen_FoldingType_BiFold", kSize},
    {"@CM_PaperSize_CanSelectWhen_BookletFinishing", kSize},
    {"@CM_PaperSize_CanOutput_OutputMethod_Top", kSize},
    {"@CM_PaperSize_CanOutput_OutputMethod_LargeStack", kSize},
    {"@CM_PaperSize_CanOutput_OutputMethod_HCStack", kSize},
    {"@CM_PaperSize_CanOutput_OutputMethod_FaceUp", kSize},
    {"@CM_PaperSize_CanOutput_OutputMethod_FaceDown", kSize},
    {"@CM_PaperSize_CanOutput_OutputMethod_MailBin", kSize},
    {"@CM_PaperSize_Small", kSize},
    {"@CM_PaperSize_Big", kSize},
    {"@CM_PaperSize_Cannot_Invert", kSize},
    {"@CM_PaperType_CanSelectWhen_Punch", kType},
    {"@CM_PaperType_CanSelectWhen_CoilPunch", kType},
    {"@CM_PaperType_CanSelectWhen_Staple", kType},
    {"@CM_PaperType_CanSelectWhen_FoldingType_CTriFold", kType},
    {"@CM_PaperType_CanSelectWhen_FoldingType_BiFold", kType},
    {"@CM_PaperType_CanSelectWhen_FoldingType_FoldAndStaple", kType},
    {"@CM_PaperType_CanSelectWhen_Duplex", kType},
    {"@CM_PaperType_CanOutput_OutputMethod_FaceUp", kType},
    {"@CM_PaperType_CanOutput_OutputMethod_Top", kType},
    {"@CM_PaperType_CanOutput_OutputMethod_LargeStack", kType},
    {"@CM_PaperType_CanOutput_OutputMethod_HCStack", kType},
    {"@CM_PaperType_CanOutput_OutputMethod_FaceDown", kType},
    {"@CM_PaperType_CanOutput_OutputMethod_MailBin", kType},
    {"@CM_PaperType_CanOutput_OutputMethod_None", kType},
    {"@CM_PaperType_CanSelectWhen_ZFoldHalfSheet", kType},
    {"@CM_SPPaperSize_CanSelectBy_SPPaperType_Tab", kType},
    {"@CM_SPPaperSize_CanSelectBy_SPPaperType_OHP", kType},
    {"@CM_SPPaperSize_CanSelectBy_SPPaperType_ExceptThickType", kType},
    {"@CM_PaperType_Cannot_Invert", kType},
    {"@CM_PaperType_Tab", kType},
    {"@CM_PaperType_PrePrinted", kType},
    {"@CM_PaperType_Coated", kType},
};
// This compares only the lengths. Two entries exchanged would still compile, and each check using
// them would then read the other's list, so a new macro has to go into the enum and the array at
// the same place.
static_assert(std::size(kMacros) == kMacroCount && kMacroCount == 50);

// ---- the check table

enum class Kinds : std::uint8_t { kCover, kBackCover, kInsert, kException, kAny, kCoverOrInsert, kCoverOrException };

// Conditions on the element; "from the inserter" means the Tray-8 inserter setting "On".
enum class Cond : std::uint8_t {
  // Holds for each element, so the row's kinds alone decide whether it applies.
  kNone,
  kNotFromInserter,
  kBlankNotFromInserter,
  kBlank,
  kPrinted,
  kCoverOptionBoth,
  kCoverOptionNotNone,
  // Wider than kPrinted: a printing option other than "Blank" meets it, an empty one included,
  // whereas kPrinted needs exactly "Printed".
  kNotBlank,
  kFrontOrBack,
  kThin,
  // From the inserter, and the inserter setting is not hidden (display state 9).
  kInserterShown,
  // A cover printed on both sides, an exception with a duplex setting of its own.
  kPrePrinted,
};

// How a check decides once the row's kinds and condition fit. The "NotIn" tests raise when the
// element's value is absent from the list, the "In" tests when it is present. An empty list
// therefore makes the former raise for whatever value comes and the latter for none.
enum class Test : std::uint8_t {
  // Reads no list: fitting the kinds and the condition is enough to raise the flags.
  kNone,
  kSizeNotIn,
  kTypeNotIn,
  kTypeIn,
  kSizeInNeither,
  // Not in the first list, or not in the second.
  kTypeNotInBoth,
  // A custom size: the custom-size test with the staple macro; a standard one: not in the list
  // (kStaple) or in neither list (kPairStaple).
  kStaple,
  // Looser than kStaple for a standard size, as being in either of the two lists is enough to keep
  // the flag down. A custom size gets the same measurement under both tests.
  kPairStaple,
  // A standard size in the list; a custom size: the custom-size test with the invert macro, made
  // whatever the flag reads.
  kCannotInvertSize,
};

// One decision of a row: which flags to raise, which lists to read and which flag repeats the
// result. The builders fill in names; Rows() then translates them into places, and CheckElement
// works with the places alone.
struct Check {
  // The order matters for the first name only. If that flag does not read "False", the check is
  // passed over and the others in the group are not raised either.
  std::vector<std::string> flags;  // the first is read; all are raised together
  Macro first = kNoMacro;
  Macro second = kNoMacro;
  std::string mirror;  // set to the first flag's value after the check
  // Without it, the mirror follows only when the element belongs to the row and the flag was still
  // "False". With it, even an exception passing a cover row brings the mirror into line with its
  // source.
  bool mirrorAlways = false;  // after every element, not only when the test was reached
  // The flags' and the mirror's places in kFlags, filled once the table is built.
  std::vector<int> at;
  // Stays at -1 for a check without a mirror, and CheckElement skips the copying on that value.
  int mirrorAt = -1;
};

// Kinds and condition are judged once for the row; its checks then run one by one, each with its
// own flags and lists but all with the same test.
struct Row {
  Kinds kinds;
  Cond cond;
  Test test;
  // Picks the way the flags are raised: through the constraint handler when true, by a plain write
  // when false. The custom-size test does not consult it and raises through the handler in either
  // case.
  bool throughEngine;
  std::vector<Check> checks;
};

using Checks = std::vector<Check>;

// In the same order as the four lists of each punch group in Macro, so that one index serves for
// both the suffix and the list.
constexpr const char* kHoles[] = {"2HOLES", "3HOLES", "4HOLES", "COIL"};

// A check of `flags` against the lists `first` and `second`, with no mirror.
Check Tested(std::vector<std::string> flags, Macro first = kNoMacro, Macro second = kNoMacro) {
  // The places stay unfilled here: `at` is empty and mirrorAt is -1 until Rows() has looked the
  // names up.
  Check check;
  check.flags = std::move(flags);
  check.first = first;
  check.second = second;
  return check;
}

// The name is copied into a string of the check, so the callers below may pass the c_str() of a
// temporary.
Check One(const char* flag, Macro first = kNoMacro, Macro second = kNoMacro) { return Tested({flag}, first, second); }

// Builds a single check with several flags, not several checks. For an exception the group that
// starts with SP_CNST_6589 is decided by that flag alone, and all seven are raised in one go.
Checks Together(std::initializer_list<const char*> flags) {
  Check check;
  check.flags.assign(flags.begin(), flags.end());
  return {check};
}

// A punch family: each member tests the list of its hole count (`first` and `second` are the
// two-hole lists); its mirror, when given, is the member of that family with the same suffix.
Checks Punch(const char* prefix, Macro first, Macro second = kNoMacro, const char* mirror = nullptr,
             bool mirrorAlways = false) {
  // For the prefix SP_CNST_6700_ with kSefPunch2 and kLefPunch2, i = 2 yields SP_CNST_6700_4HOLES
  // reading kSefPunch4 and kLefPunch4.
  Checks checks;
  for (int i = 0; i < 4; ++i) {
    // kNoMacro must not be counted up like a real list: adding i to it would give a value that no
    // longer equals kNoMacro, and the test for absent lists in Rows() would let it through.
    Check check = Tested({std::string(prefix) + kHoles[i]}, static_cast<Macro>(first + i),
                         second == kNoMacro ? kNoMacro : static_cast<Macro>(second + i));
    if (mirror) check.mirror = std::string(mirror) + kHoles[i];
    check.mirrorAlways = mirrorAlways;
    checks.push_back(std::move(check));
  }
  return checks;
}

// A fold family: Z and C-tri-fold use the C-tri-fold lists, the bi-fold the bi-fold lists, the
// multiple bi-fold the bi-fold size list and the fold-and-staple type list.
Checks Fold(const char* prefix, bool types) {
  // `types` selects the column. For TWO_FOLD_MULTI, false gives kBiFoldSize and true gives
  // kFoldAndStapleType; the caller has to pair false with a size test and true with a type test,
  // because the lists hold different kinds of values.
  const struct {
    const char* suffix;
    Macro size;
    Macro type;
  } members[] = {{"Z_FOLD", kCTriFoldSize, kCTriFoldType},
                 {"THREE_FOLD", kCTriFoldSize, kCTriFoldType},
                 {"TWO_FOLD", kBiFoldSize, kBiFoldType},
                 {"TWO_FOLD_MULTI", kBiFoldSize, kFoldAndStapleType}};
  Checks checks;
  // The joined name is a temporary that lives until the end of the whole expression, by which time
  // One() has made its own copy.
  for (const auto& m : members)
    checks.push_back(One((std::string(prefix) + m.suffix).c_str(), types ? m.type : m.size));
  return checks;
}

// A row of the output table: the ending of the flag's name with the size list and the type list of
// the same output method.
struct OutputMember {
  const char* suffix;
  Macro size;
  Macro type;
};
// "None" has a type list but no size list, so it is left out of this table and appears only in
// HalfSheet().
constexpr OutputMember kOutputs[] = {
    {"FACEUP", kSizeOutFaceUp, kTypeOutFaceUp},         {"TOP", kSizeOutTop, kTypeOutTop},
    {"LARGESTACK", kSizeOutLargeStack, kTypeOutLargeStack}, {"HCSTACK", kSizeOutHCStack, kTypeOutHCStack},
    {"FACEDOWN", kSizeOutFaceDown, kTypeOutFaceDown},   {"MAILBIN", kSizeOutMailBin, kTypeOutMailBin},
};

// An output family over the six output methods, each on its own size or type list.
Checks Output(const char* prefix, bool types) {
  // The element's size or type is tested six times, once for each output method, and each result
  // goes to its own flag. Output("SP_CNST_6652_", false) makes SP_CNST_6652_TOP read kSizeOutTop,
  // for instance.
  Checks checks;
  for (const auto& m : kOutputs)
    checks.push_back(One((std::string(prefix) + m.suffix).c_str(), types ? m.type : m.size));
  return checks;
}

// The Z-fold half-sheet families: the half-sheet type list with the type list of each output
// method, "None" included.
Checks HalfSheet(const char* prefix) {
  // The half-sheet list is the first list of each member and the output method's list the second.
  // Under kTypeNotInBoth a paper type must be in both to leave the flag down, so a type outside
  // the half-sheet list raises all seven flags of the family.
  const std::pair<const char*, Macro> members[] = {
      {"NONE", kTypeOutNone},       {"TOP", kTypeOutTop},         {"LARGESTACK", kTypeOutLargeStack},
      {"FACEUP", kTypeOutFaceUp},   {"FACEDOWN", kTypeOutFaceDown}, {"HCSTACK", kTypeOutHCStack},
      {"MAILBIN", kTypeOutMailBin},
  };
  Checks checks;
  for (const auto& [suffix, type] : members)
    checks.push_back(One((std::string(prefix) + suffix).c_str(), kZFoldHalfSheetType, type));
  return checks;
}

// Returns the table with names only. It is meant to be reached through Rows(), which checks it and
// fills in the places that CheckElement needs.
std::vector<Row> BuildRows() {
  // Short names to keep the rows readable. They hide the outer enumerators of the same name inside
  // this function only.
  constexpr Kinds kCover = Kinds::kCover, kInsert = Kinds::kInsert, kException = Kinds::kException,
                  kAny = Kinds::kAny;
  // kNo and kNone are easily confused in the rows below: kNo stands in the condition column and
  // lets each element of the right kinds through, while kNone stands in the test column and raises
  // without reading a list.
  constexpr Cond kNo = Cond::kNone, kNotInserter = Cond::kNotFromInserter,
                 kBlankNotInserter = Cond::kBlankNotFromInserter;
  constexpr Test kNone = Test::kNone, kSizeNotIn = Test::kSizeNotIn, kTypeNotIn = Test::kTypeNotIn,
                 kStaple = Test::kStaple, kPairStaple = Test::kPairStaple, kNeither = Test::kSizeInNeither;
  // A check for sizes found in neither of the two double-staple lists; a custom size is measured
  // instead.
  const Checks staple2Pair{One("SP_CNST_6621", kLefStaple2, kSefStaple2)};
  // The columns are kinds, condition, test, engine and checks. The first row reads: a front or
  // back cover that does not come from the inserter raises SP_CNST_6624 when its paper type is not
  // in kPunchType. Rows run from top to bottom for each element, and a raise through the engine
  // may move other flags, so moving a row across one of the engine rows near the end can change
  // what its checks read. Several checks in one row are independent decisions; flags that must go
  // up together belong in one check.
  return {
      {kCover, kNotInserter, kTypeNotIn, false, {One("SP_CNST_6624", kPunchType)}},
      {kCover, kBlankNotInserter, kNeither, false, Punch("SP_CNST_6700_", kSefPunch2, kLefPunch2)},
      {kInsert, kNo, kTypeNotIn, false, {One("SP_CNST_6623", kStapleType)}},
      {kInsert, kNo, kPairStaple, false, staple2Pair},
      {kInsert, kNo, kPairStaple, false, {One("SP_CNST_6629", kLefStaple1, kSefStaple1)}},
      {kInsert, kNo, kPairStaple, false, {One("SP_CNST_6634", kLefStaple2, kSefStaple2)}},
      {kInsert, kNo, kStaple, false, {One("SP_CNST_6627", kLefStaple2), One("SP_CNST_6628", kSefStaple2)}},
      {kInsert, kNo, kSizeNotIn, false, {One("SP_CNST_6630", kLefRearStaple), One("SP_CNST_6631", kSefRearStaple)}},
      {kInsert, kNo, kStaple, false, {One("SP_CNST_6632", kLefStaple2), One("SP_CNST_6633", kSefStaple2)}},
      {kInsert, kNotInserter, kTypeNotIn, false, {One("SP_CNST_6644", kPunchType)}},
      {kInsert, kNotInserter, kSizeNotIn, false, Punch("SP_CNST_6646_", kLefPunch2, kNoMacro, "SP_CNST_7110_")},
      {kInsert, kNotInserter, kSizeNotIn, false, Punch("SP_CNST_6648_", kSefPunch2, kNoMacro, "SP_CNST_7111_")},
      {kInsert, kNo, kNeither, false, Punch("SP_CNST_6651_", kSefPunch2, kLefPunch2)},
      {Kinds::kCoverOrInsert, Cond::kInserterShown, kNone, false, {One("SP_CNST_6868")}},
      {kException, kNo, kNone, false,
       Together({"SP_CNST_6589", "SP_CNST_6586", "SP_CNST_6595", "SP_CNST_6598", "SP_CNST_6601", "SP_CNST_6604",
                 "SP_CNST_7019"})},
      {kCover, kNo, kNone, false, Together({"SP_CNST_6551", "SP_CNST_6548", "SP_CNST_6553", "SP_CNST_7017"})},
      {kCover, Cond::kCoverOptionBoth, kNone, false, Together({"SP_CNST_6614", "SP_CNST_6615", "SP_CNST_6616"})},
      {kCover, Cond::kPrinted, kNone, false, {One("SP_CNST_6618_OPTION")}},
      {kCover, Cond::kCoverOptionNotNone, kNone, false, {One("SP_CNST_6618_COVER")}},
      {kCover, kNo, kTypeNotIn, false, {One("SP_CNST_6618_PAPERTYPE", kDuplexType)}},
      {kInsert, kNo, kNone, false,
       Together({"SP_CNST_6558", "SP_CNST_6566", "SP_CNST_6569", "SP_CNST_6574", "SP_CNST_6577", "SP_CNST_6580",
                 "SP_CNST_6972"})},
      {kInsert, kNo, kSizeNotIn, false, Fold("SP_CNST_6657_", false)},
      {kInsert, kNo, kTypeNotIn, false, Fold("SP_CNST_6659_", true)},
      {kException, kNo, kSizeNotIn, false, Fold("SP_CNST_6693_", false)},
      {kException, kNo, kTypeNotIn, false, Fold("SP_CNST_6695_", true)},
      {kCover, Cond::kBlank, kSizeNotIn, false, Fold("SP_CNST_6729_", false)},
      {kCover, kNo, kTypeNotIn, false, Fold("SP_CNST_6731_", true)},
      {kException, kNo, kTypeNotIn, false, {One("SP_CNST_6664", kStapleType)}},
      {kException, kNo, kTypeNotIn, false, {One("SP_CNST_6681", kPunchType)}},
      {kCover, kNo, kTypeNotIn, false, {One("SP_CNST_6704", kStapleType)}},
      {kException, kNo, kSizeNotIn, false, {One("SP_CNST_6661", kSefRearStaple)}},
      {kException, kNo, kStaple, false, {One("SP_CNST_6662", kSefStaple2)}},
      {kException, kNo, kPairStaple, false, {One("SP_CNST_6663", kLefStaple1, kSefStaple1)}},
      {kException, kNo, kSizeNotIn, false, {One("SP_CNST_6665", kLefRearStaple)}},
      {kException, kNo, kPairStaple, false, {One("SP_CNST_6666", kLefStaple2, kSefStaple2)}},
      {kException, kNo, kStaple, false, {One("SP_CNST_6667", kLefStaple2)}},
      {kException, kNo, kPairStaple, false, {One("SP_CNST_6668", kLefStaple2, kSefStaple2)}},
      {kException, kNo, kStaple, false, {One("SP_CNST_6669", kLefStaple2), One("SP_CNST_6670", kSefStaple2)}},
      {kException, kNo, kSizeNotIn, false, Punch("SP_CNST_6683_", kLefPunch2, kNoMacro, "SP_CNST_7112_")},
      {kException, kNo, kSizeNotIn, false, Punch("SP_CNST_6685_", kSefPunch2, kNoMacro, "SP_CNST_7113_")},
      {kException, kNo, kNeither, false, Punch("SP_CNST_6688_", kSefPunch2, kLefPunch2)},
      {kCover, kBlankNotInserter, kSizeNotIn, false, {One("SP_CNST_6701", kSefRearStapleOnlyLef)}},
      {kCover, kBlankNotInserter, kStaple, false, {One("SP_CNST_6702", kSefStaple2)}},
      {kCover, kNo, kPairStaple, false, {One("SP_CNST_6703", kLefStaple1, kSefStaple1)}},
      {kCover, kBlankNotInserter, kSizeNotIn, false, {One("SP_CNST_6705", kLefRearStapleOnlySef)}},
      {kCover, kNo, kPairStaple, false, {One("SP_CNST_6706", kLefStaple2, kSefStaple2)}},
      {kCover, kBlankNotInserter, kStaple, false, {One("SP_CNST_6707", kLefStaple2)}},
      {kCover, kNo, kPairStaple, false, {One("SP_CNST_6708", kLefStaple2, kSefStaple2)}},
      {kCover, kBlankNotInserter, kStaple, false, {One("SP_CNST_6709", kLefStaple2), One("SP_CNST_6710", kSefStaple2)}},
      {kCover, kBlankNotInserter, kSizeNotIn, false, {One("SP_CNST_6721", kBiFoldSize)}},
      {kInsert, kNo, kSizeNotIn, false, Output("SP_CNST_6652_", false)},
      {kInsert, kNo, kTypeNotIn, false, Output("SP_CNST_6654_", true)},
      {kException, kNo, kSizeNotIn, false, Output("SP_CNST_6689_", false)},
      {kException, kNo, kTypeNotIn, false, Output("SP_CNST_6691_", true)},
      {kCover, kBlankNotInserter, kSizeNotIn, false, Output("SP_CNST_6724_", false)},
      {kCover, kNo, kTypeNotIn, false, Output("SP_CNST_6726_", true)},
      {kAny, kNo, kNeither, false, {Tested({"SP_CNST_6851", "SP_CNST_6852"}, kSmallSizes, kBigSizes)}},
      {kCover, kBlankNotInserter, kSizeNotIn, false,
       Punch("SP_CNST_6626_", kLefPunch2, kNoMacro, "SP_CNST_7108_", true)},
      {kCover, kBlankNotInserter, kSizeNotIn, false,
       Punch("SP_CNST_6697_", kSefPunch2, kNoMacro, "SP_CNST_7109_", true)},
      {kException, kNo, kTypeNotIn, false, {One("SP_CNST_7085", kFoldAndStapleType)}},
      {kException, kNo, kSizeNotIn, false, {One("SP_CNST_7087", kBookletSize)}},
      {kException, kNo, kStaple, false, {One("SP_CNST_7102", kLefStaple2), One("SP_CNST_7103", kSefStaple2)}},
      {kException, kNo, kSizeNotIn, false, {One("SP_CNST_7104", kLefRearStaple), One("SP_CNST_7105", kSefRearStaple)}},
      {kException, kNo, kStaple, false, {One("SP_CNST_7106", kLefStaple2), One("SP_CNST_7107", kSefStaple2)}},
      {kCover, kNo, kTypeNotIn, false, {One("SP_CNST_7079", kFoldAndStapleType)}},
      {kCover, kBlankNotInserter, kStaple, false, {One("SP_CNST_7090", kLefStaple2), One("SP_CNST_7091", kSefStaple2)}},
      {kCover, kBlankNotInserter, kSizeNotIn, false,
       {One("SP_CNST_7092", kLefRearStaple), One("SP_CNST_7093", kSefRearStaple)}},
      {kCover, kBlankNotInserter, kStaple, false, {One("SP_CNST_7094", kLefStaple2), One("SP_CNST_7095", kSefStaple2)}},
      {kInsert, kNo, kTypeNotIn, false, {One("SP_CNST_7070", kFoldAndStapleType)}},
      {kInsert, kNo, kSizeNotIn, false, {One("SP_CNST_7074", kBookletSize)}},
      {kInsert, kNo, kStaple, false, {One("SP_CNST_7096", kLefStaple2), One("SP_CNST_7097", kSefStaple2)}},
      {kInsert, kNo, kSizeNotIn, false, {One("SP_CNST_7098", kLefRearStaple), One("SP_CNST_7099", kSefRearStaple)}},
      {kInsert, kNo, kStaple, false, {One("SP_CNST_7100", kLefStaple2), One("SP_CNST_7101", kSefStaple2)}},
      {kException, kNo, kSizeNotIn, false, {One("SP_CNST_7081", kBiFoldSize)}},
      {kException, kNo, kTypeNotIn, false, {One("SP_CNST_7083", kBiFoldType)}},
      {kCover, kBlankNotInserter, kSizeNotIn, false, {One("SP_CNST_7076", kBiFoldSize)}},
      {kCover, kNo, kTypeNotIn, false, {One("SP_CNST_7078", kBiFoldType)}},
      {kInsert, kNo, kSizeNotIn, false, {One("SP_CNST_7068", kBiFoldSize)}},
      {kInsert, kNo, kTypeNotIn, false, {One("SP_CNST_7072", kBiFoldType)}},
      {kCover, kNo, Test::kTypeNotInBoth, false, HalfSheet("SP_CNST_7181_")},
      {kException, kNo, Test::kTypeNotInBoth, false, HalfSheet("SP_CNST_7183_")},
      {kInsert, kNo, Test::kTypeNotInBoth, false, HalfSheet("SP_CNST_7185_")},
      {kCover, Cond::kNotBlank, Test::kTypeIn, false,
       {One("SP_CNST_7965_7966_7967_7968_INDEX1_2", kTabSelection),
        One("SP_CNST_7965_7966_7967_7968_OHPSHEET", kOhpSelection),
        One("SP_CNST_7965_7966_7967_7968_EXCEPTTHICKTYPE", kExceptThickSelection)}},
      {kCover, Cond::kFrontOrBack, kNone, false, {One("SP_CNST_7915")}},
      {Kinds::kBackCover, Cond::kNotBlank, kNone, false, {One("SP_CNST_SC16251")}},
      {kAny, Cond::kThin, kNone, false, {One("SP_CNST_6624_6644_6681_THIN_PAPER")}},
      {kAny, kNo, Test::kCannotInvertSize, true, {One("SP_CNST_PaperSize_CannotInvert", kCannotInvertSize)}},
      {kAny, kNo, Test::kTypeIn, true, {One("SP_CNST_PaperType_CannotInvert", kCannotInvertType)}},
      {kAny, kNo, Test::kTypeIn, true, {One("SP_CNST_PaperType_Tab", kTabType)}},
      {Kinds::kCoverOrException, Cond::kPrePrinted, Test::kTypeIn, true,
       {One("SP_CNST_PaperType_PrePrinted", kPrePrintedType)}},
      {kAny, kNo, Test::kTypeIn, true, {One("SP_CNST_PaperType_Coated", kCoatedType)}},
      {kCover, kNotInserter, kTypeNotIn, false, {One("SP_CNST_8904", kCoilPunchType)}},
      {kInsert, kNotInserter, kTypeNotIn, false, {One("SP_CNST_8905", kCoilPunchType)}},
      {kException, kNo, kTypeNotIn, false, {One("SP_CNST_8906", kCoilPunchType)}},
  };
}

// The table once per process. Every flag it names must be one of the 247, and each of the 247 must
// be written by a check, a mirror or a list-wide check: a misspelt name fails every run at once
// rather than leaving one flag quietly unset. Likewise a list test must name the lists it reads.
const std::vector<Row>& Rows() {
  // A function-local static is built on the first call, and the language makes concurrent first
  // calls wait for it. If the lambda throws, the static remains unbuilt and the next call tries
  // again.
  static const std::vector<Row> rows = [] {
    std::vector<Row> built = BuildRows();
    // Marks which flags have an owner. It is filled as a side effect of place() and examined after
    // the last row.
    std::vector<bool> written(std::size(kFlags), false);
    // Finds a flag's place by name and marks it as written in the same step, so a flag cannot be
    // used by the table without being counted.
    auto place = [&](const std::string& flag) {
      const auto found = std::find(std::begin(kFlags), std::end(kFlags), flag);
      if (found == std::end(kFlags)) throw std::logic_error("special-pages check names no flag: " + flag);
      const auto index = static_cast<int>(found - std::begin(kFlags));
      written[static_cast<std::size_t>(index)] = true;
      return index;
    };
    // The two list-wide flags are claimed by hand, as no row does it. Without these calls the last
    // test would report them as unwritten. They also prove that both names exist, which FlagIndex
    // relies on.
    place(kInserterFlag);
    place(kAnyElementFlag);
    // How many lists a test reads. A new test that falls to the default is held to need one list;
    // if it reads two, it must get its own case, or a kNoMacro second list would go unnoticed.
    const auto needs = [](Test test) {
      switch (test) {
        case Test::kNone: return 0;
        case Test::kSizeInNeither:
        case Test::kTypeNotInBoth:
        case Test::kPairStaple: return 2;
        default: return 1;
      }
    };
    for (Row& row : built) {
      for (Check& check : row.checks) {
        // A kNoMacro let through here would index lists_ one past its end in CheckElement.
        if ((needs(row.test) > 0 && check.first == kNoMacro) || (needs(row.test) > 1 && check.second == kNoMacro))
          throw std::logic_error("special-pages check reads no list: " + check.flags.front());
        // Filled in the order of the names, so at.front() is the place of the flag that decides
        // the check.
        for (const std::string& flag : check.flags) check.at.push_back(place(flag));
        if (!check.mirror.empty()) check.mirrorAt = place(check.mirror);
      }
    }
    // The opposite direction of the name lookup: place() catches a name in the table that is not a
    // flag, and this catches a flag that the table does not name.
    if (std::find(written.begin(), written.end(), false) != written.end())
      throw std::logic_error("special-pages checks leave flags unwritten");
    return built;
  }();
  return rows;
}

// Gives the array's length for an unknown name, which is no valid place. The callers pass only the
// two list-wide names, and Rows(), run by the constructor, has already confirmed both.
int FlagIndex(const char* flag) {
  return static_cast<int>(std::find_if(std::begin(kFlags), std::end(kFlags),
                                       [flag](const char* f) { return std::strcmp(f, flag) == 0; }) -
                          std::begin(kFlags));
}

// An element whose kind is none of the four matches the rows marked kAny and no others.
bool Applies(Kinds kinds, int kind) {
  const bool cover = kind == kSPKindFrontCover || kind == kSPKindBackCover;
  switch (kinds) {
    case Kinds::kCover: return cover;
    case Kinds::kBackCover: return kind == kSPKindBackCover;
    case Kinds::kInsert: return kind == kSPKindInsert;
    case Kinds::kException: return kind == kSPKindException;
    case Kinds::kAny: return true;
    case Kinds::kCoverOrInsert: return cover || kind == kSPKindInsert;
    case Kinds::kCoverOrException: return cover || kind == kSPKindException;
  }
  return false;
}

// The flags are compared as text. A check goes ahead only on exactly "False", so an empty reading
// stops it just as "True" does.
constexpr const char* kTrue = "True";
constexpr const char* kFalse = "False";
constexpr int kStateHidden = 9;

// ---- the custom-size text

using Compare = SPCustomSizeLimits::Compare;

// Leading blanks, an optional sign and decimal digits, as far as they go; 0 without a digit or for
// a number beyond 64 bits.
std::int64_t ReadInteger(std::string_view text) {
  // Parsing stops at the first character that does not fit and keeps what it has: " 297000x" gives
  // 297000, "-5" gives -5, and "x5" gives 0.
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t value = 0;
  bool digits = false;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    const auto digit = static_cast<std::uint64_t>(text[at] - '0');
    // The test comes before the multiplication, so `value` cannot pass the signed maximum. With
    // 922337203685477580 read so far, a further 7 is still accepted and a further 8 returns 0. It
    // also means that the negation at the end cannot overflow.
    if (value > (kMax - digit) / 10) return 0;
    value = value * 10 + digit;
    digits = true;
  }
  // Tells a text without digits apart from one that reads as zero only inside this function; the
  // caller receives 0 for both.
  if (!digits) return 0;
  return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

bool Meets(Compare compare, std::int64_t number, std::int64_t value) {
  // A number that is absent or could not be read arrives here as 0, and such a condition counts as
  // not met whatever the comparison is.
  if (number <= 0) return false;
  switch (compare) {
    case Compare::kGreater: return value > number;
    case Compare::kGreaterEqual: return value >= number;
    case Compare::kLess: return value < number;
    case Compare::kLessEqual: return value <= number;
    case Compare::kNone: return false;
  }
  return false;
}

}  // namespace

// The span refers to the static array, so it stays valid for the life of the program, and its
// order is that of the places used here.
std::span<const char* const> SPConstraintFlags() { return kFlags; }

// Listed in the order of Macro, with the same lifetime as the flag names above.
std::span<const SPCachedMacro> SPCachedMacros() { return kMacros; }

// Reads text shaped like X^R(100000,148000,320000,450000)^>WIDTH(297000)-Y. The part between the
// first caret and the last dash is kept; the first bracket gives minimum width 100000, minimum
// length 148000, maximum width 320000 and maximum length 450000, and the rest gives the width
// condition "greater than 297000". Text without a complete bracket of four yields
// default-constructed limits.
SPCustomSizeLimits ParseCustomSizeReturn(std::string_view text) {
  const SPCustomSizeLimits none;
  const std::size_t caret = text.find('^');
  // Without a caret the part starts at the beginning of the text, and without a dash it runs to
  // the end, so the bare bracket is accepted too.
  const std::size_t from = caret == std::string_view::npos ? 0 : caret + 1;
  const std::size_t dash = text.rfind('-');
  const std::size_t to = dash == std::string_view::npos ? text.size() : dash;
  // Covers empty text and a last dash that stands before or directly after the first caret. It
  // also keeps the subtraction below from wrapping around.
  if (to <= from) return none;
  const std::string_view part = text.substr(from, to - from);

  const std::size_t open = part.find('(');
  if (open == std::string_view::npos) return none;
  std::int64_t numbers[4] = {};
  std::size_t at = open + 1;
  for (int i = 0; i < 4; ++i) {
    const std::size_t close = part.find(')', at);
    if (close == std::string_view::npos) return none;
    // The first three numbers end at a comma and the fourth at the closing bracket. A comma found
    // only beyond that bracket means fewer than four numbers, as in "(1,2)", and the whole text is
    // given up instead of being filled partly.
    const std::size_t end = i < 3 ? part.find(',', at) : close;
    if (end == std::string_view::npos || end > close) return none;
    // An empty or unreadable entry becomes 0 and does not reject the text.
    numbers[i] = ReadInteger(part.substr(at, end - at));
    // After the fourth number this stands just behind the closing bracket, where the search for
    // conditions begins.
    at = end + 1;
  }
  SPCustomSizeLimits limits;
  // The text names the width before the length, and both minimums before the maximums.
  limits.minWidth = numbers[0];
  limits.minLength = numbers[1];
  limits.maxWidth = numbers[2];
  limits.maxLength = numbers[3];

  // Each condition runs from a caret to the next closing bracket. An incomplete one ends the
  // search but keeps the limits and conditions found so far; when two conditions name the same
  // side, the later one wins.
  for (;;) {
    const std::size_t hat = part.find('^', at);
    if (hat == std::string_view::npos) break;
    const std::size_t close = part.find(')', hat + 1);
    if (close == std::string_view::npos) break;
    // The closing bracket is included in the piece, so the search for it below succeeds whenever
    // an opening one was found.
    const std::string_view condition = part.substr(hat + 1, close - hat);
    at = close + 1;
    // Skips the piece and goes on with the next caret. The position has already moved past the
    // bracket, so the loop advances in this case as well.
    if (condition.empty() || (condition[0] != '>' && condition[0] != '<')) continue;
    const bool orEqual = condition.size() > 1 && condition[1] == '=';
    const Compare compare = condition[0] == '>' ? (orEqual ? Compare::kGreaterEqual : Compare::kGreater)
                                                : (orEqual ? Compare::kLessEqual : Compare::kLess);
    const std::size_t numberAt = condition.find('(');
    // Without an opening bracket the number is 0, which Meets() treats as a condition that does
    // not hold.
    const std::int64_t number =
        numberAt == std::string_view::npos
            ? 0
            : ReadInteger(condition.substr(numberAt + 1, condition.find(')', numberAt) - numberAt - 1));
    // WIDTH is looked for first, so a condition containing both words sets the width. One with
    // neither word is dropped.
    if (condition.find("WIDTH") != std::string_view::npos) {
      limits.widthCompare = compare;
      limits.widthNumber = number;
    } else if (condition.find("LENGTH") != std::string_view::npos) {
      limits.lengthCompare = compare;
      limits.lengthNumber = number;
    }
  }
  return limits;
}

// True when the size falls outside the range, or lies inside it and meets both the length and the
// width condition. The ends of the range are allowed: against a maximum length of 297000, a length
// of 2970 becomes 297000 and passes, while 2971 becomes 297100 and raises.
bool CustomSizeRaises(const SPCustomSizeLimits& limits, int length, int width) {
  // In 64 bits: a length above 21474836 tenths would wrap in 32 and pass the range.
  const std::int64_t l = static_cast<std::int64_t>(length) * 100;
  // The factor of 100 brings the element's tenths to the unit of the limits, so it has to be
  // applied to both sides before any comparison.
  const std::int64_t w = static_cast<std::int64_t>(width) * 100;
  if (l > limits.maxLength || l < limits.minLength || w > limits.maxWidth || w < limits.minWidth) return true;
  // Both sides must agree. A side with no comparison, or with a number that is not positive, makes
  // this false, so a lone width condition cannot raise the flag.
  return Meets(limits.lengthCompare, limits.lengthNumber, l) && Meets(limits.widthCompare, limits.widthNumber, w);
}

// ---- the checker

struct CSPConstraintChecker::Facts {
  // One element's settings, copied before the table is walked. Each row then judges the same
  // values, even when a flag raised by an earlier row makes the engine change something in the
  // model.
  int kind = 0;
  std::string size;
  std::string type;
  std::string coverOption;
  std::string printing;
  std::string duplex;
  bool fromInserter = false;
  // Set when the size is "SpecifySize". It leads the staple and invert tests to measure the length
  // and width; the other size tests go on looking the name up in their lists.
  bool custom = false;
  int length = 0;
  int width = 0;
};

CSPConstraintChecker::CSPConstraintChecker(IDataMgr_UI* dataMgr)
    : dataMgr_(dataMgr), lists_(kMacroCount) {
  (void)Rows();
  // Without a data manager the lists stay empty and the reset and check methods return at once.
  // The table is still verified, as Rows() has run before this line.
  if (!dataMgr_) return;
  for (std::size_t i = 0; i < kMacroCount; ++i) {
    std::vector<std::string> list;
    // A macro that cannot be evaluated leaves an empty list, even if the call had put something
    // into it before it failed.
    if (FAILED(dataMgr_->EvaluateMacro(kMacros[i].name, kMacros[i].feature, list))) list.clear();
    lists_[i] = std::move(list);
  }
}

// Looks a list up by the macro's full name, leading sign included. The reference points into this
// checker and must not outlive it; an unknown name gets a static empty list.
const std::vector<std::string>& CSPConstraintChecker::MacroList(std::string_view macro) const {
  static const std::vector<std::string> kEmpty;
  for (std::size_t i = 0; i < kMacroCount; ++i)
    if (macro == kMacros[i].name) return lists_[i];
  return kEmpty;
}

void CSPConstraintChecker::ResetAllFlags() {
  if (!dataMgr_) return;
  // Uses the plain write, so clearing does not go through the constraint handler as an engine
  // raise does.
  for (std::size_t i = 0; i < std::size(kFlags); ++i) Write(static_cast<int>(i), kFalse);
}

// Works on the elements of list 0. The map and its entry are dereferenced directly, so both must
// exist before this is called.
void CSPConstraintChecker::CheckAllElements() { CheckElements(GetSPListInfoMap()->GetListInfo(0)->Elements()); }

void CSPConstraintChecker::CheckElements(const SPElementList& elements) {
  if (!dataMgr_) return;
  // Has to come before the first element. A check that requires "False" would otherwise stop at a
  // "True" left by the previous run, and elements deleted since then would still show in the
  // flags.
  ResetAllFlags();
  for (const auto& element : elements)
    if (element) CheckElement(*element);
  const int inserter = FlagIndex(kInserterFlag);
  // Written once more after the element pass, so that the result rests on the loop below alone,
  // whatever the engine's rules did to this flag in the meantime.
  Write(inserter, kFalse);
  for (const auto& element : elements) {
    // Exceptions do not count here, even with the inserter setting "On". The first cover or insert
    // that uses it settles the flag, and the loop ends.
    if (element && element->GetKind() != kSPKindException && element->GetTray8Inserter() == "On") {
      Raise(inserter, false);
      break;
    }
  }
  // Asks only whether the list has entries, and comes last so that nothing in the element pass can
  // change it afterwards.
  if (!elements.empty()) Raise(FlagIndex(kAnyElementFlag), false);
}

// Each flag is read from the model every time: the rules of a flag raised through the engine may
// move others, in chains, so no copy kept here could be trusted to still hold.
std::string CSPConstraintChecker::Read(int flag) const {
  std::string value;
  // A failed read gives an empty text, which differs from "False", so the check that asked is not
  // reached and raises nothing.
  if (FAILED(dataMgr_->GetValue(kFlags[static_cast<std::size_t>(flag)], value))) value.clear();
  return value;
}

// Sets the value directly on the data manager, with no constraint handler involved. It serves the
// resets, the plain raises, the mirrors and the lowering in the custom-size test.
void CSPConstraintChecker::Write(int flag, const char* value) {
  dataMgr_->SetValue(kFlags[static_cast<std::size_t>(flag)], value);
}

// Only ever sets "True"; lowering a flag is done with Write().
void CSPConstraintChecker::Raise(int flag, bool throughEngine) {
  if (!throughEngine) {
    Write(flag, kTrue);
    return;
  }
  // Passes the constraint handler along, so rules that depend on the flag can act and move other
  // flags. That is why later checks read their flags afresh.
  dataMgr_->ChangeOptionSilently(kFlags[static_cast<std::size_t>(flag)], kTrue, dataMgr_->GetCstHandler());
}

// Fetches the limits from the description on each call and caches nothing. A model, description,
// node or return text that cannot be obtained ends in default limits.
SPCustomSizeLimits CSPConstraintChecker::ReadCustomLimits(const char* macro) const {
  CDeviceModelMgr* model = dataMgr_->GetModelMgr();
  CDeviceDescription_PlugIn* description = model ? model->GetDescription() : nullptr;
  if (!description) return {};
  DxdNodeHandle node{};
  // The node is searched by the macro's name without its first character, so the name passed in
  // must not be empty.
  if (description->FindNodeByValue(nullptr, &node, "*ConstraintMacro:", macro + 1) != S_OK) return {};
  const char* value = nullptr;
  DWORD size = 0;
  if (description->FindValue(&node, &value, &size, "*Return:", 0) != S_OK || !value) return {};
  // A reported size is taken to include one closing byte, which is left out; with a size of 0 the
  // text must be null-terminated for strlen. The parser keeps only numbers, so nothing refers to
  // the description's text afterwards.
  return ParseCustomSizeReturn(std::string_view(value, size > 0 ? size - 1 : std::strlen(value)));
}

// Decides and writes in one step, lowering the flag as well as raising it, unlike the list tests,
// which only raise. A raise here always goes through the engine, even for the staple rows, whose
// own engine column is false.
void CSPConstraintChecker::CustomSizeTest(int flag, const char* macro, const Facts& facts) {
  if (CustomSizeRaises(ReadCustomLimits(macro), facts.length, facts.width)) Raise(flag, true);
  else Write(flag, kFalse);
}

// Runs one element through the whole table. For a blank front cover that is not from the inserter
// and whose size is not in kLefPunch2, SP_CNST_6626_2HOLES goes from "False" to "True", and its
// mirror SP_CNST_7108_2HOLES is then set to match. The flags must have been reset before the first
// element, which CheckElements does.
void CSPConstraintChecker::CheckElement(const CSPElement& element) {
  Facts f;
  f.kind = element.GetKind();
  f.size = element.GetPaperSize();
  f.type = element.GetPaperType();
  f.coverOption = element.GetCoverOption();
  f.printing = element.GetCoverPrintingOption();
  f.duplex = element.GetExceptionDuplex();
  f.fromInserter = element.GetTray8Inserter() == "On";
  f.custom = f.size == "SpecifySize";
  f.length = element.GetCustomLength();
  f.width = element.GetCustomWidth();

  // Compares whole strings, so a value counts as listed only when it is spelled exactly as the
  // macro returned it.
  const auto in = [this](Macro macro, const std::string& value) {
    const auto& list = lists_[macro];
    return std::find(list.begin(), list.end(), value) != list.end();
  };
  // Judges the copied settings, except for kInserterShown, which also asks the data manager for
  // the current state of the inserter feature.
  const auto holds = [&](Cond cond) {
    switch (cond) {
      case Cond::kNone: return true;
      case Cond::kNotFromInserter: return !f.fromInserter;
      case Cond::kBlankNotFromInserter: return f.printing == "Blank" && !f.fromInserter;
      case Cond::kBlank: return f.printing == "Blank";
      case Cond::kPrinted: return f.printing == "Printed";
      case Cond::kCoverOptionBoth: return f.coverOption == "Both";
      case Cond::kCoverOptionNotNone: return f.coverOption != "None";
      case Cond::kNotBlank: return f.printing != "Blank";
      case Cond::kFrontOrBack: return f.printing == "Front" || f.printing == "Back";
      case Cond::kThin: return f.type == "Thin";
      case Cond::kInserterShown:
        // The state is asked for only when the element uses the inserter, since && stops at a
        // false left side.
        return f.fromInserter && dataMgr_->GetFeatureState("SPTray8Inserter") != kStateHidden;
      case Cond::kPrePrinted: return f.kind == kSPKindException ? f.duplex != "None" : f.printing == "Both";
    }
    return false;
  };
  // True when the check's flags are to be raised; the custom-size test writes its flag itself.
  const auto meets = [&](Test test, const Check& check) {
    switch (test) {
      case Test::kNone: return true;
      case Test::kSizeNotIn: return !in(check.first, f.size);
      case Test::kTypeNotIn: return !in(check.first, f.type);
      case Test::kTypeIn: return in(check.first, f.type);
      case Test::kSizeInNeither: return !in(check.first, f.size) && !in(check.second, f.size);
      // False only for a type found in both lists; a type in just one of them still raises.
      case Test::kTypeNotInBoth: return !in(check.first, f.type) || !in(check.second, f.type);
      case Test::kStaple:
      case Test::kPairStaple:
        // "SpecifySize" names no actual dimensions, so the lists are not consulted and the length
        // and width are measured against the staple macro's limits.
        if (f.custom) {
          CustomSizeTest(check.at.front(), kSPCustomStapleMacro, f);
          // The flag has already been written by the measurement. Returning true would make the
          // caller raise it after all, undoing a "False" just decided.
          return false;
        }
        return !in(check.first, f.size) && (test == Test::kStaple || !in(check.second, f.size));
      // Only standard sizes get this far, because the loop below sends custom ones to the
      // measurement before it calls this.
      case Test::kCannotInvertSize: return in(check.first, f.size);
    }
    return false;
  };

  for (const Row& row : Rows()) {
    // Worked out once for the row, before its checks. The row is not skipped when this is false,
    // since mirrors marked mirrorAlways still have to be brought into line.
    const bool acts = Applies(row.kinds, f.kind) && holds(row.cond);
    for (const Check& check : row.checks) {
      // Records that the check was really made, whichever way it turned out; a mirror is updated
      // after a negative result too.
      bool reached = false;
      // Stands ahead of the branch that reads the flag, so a custom size is measured against the
      // invert limits even if the flag is already "True".
      if (acts && row.test == Test::kCannotInvertSize && f.custom) {
        CustomSizeTest(check.at.front(), kSPCustomInvertMacro, f);
        reached = true;
      } else if (acts && Read(check.at.front()) == kFalse) {
        // This branch is entered only while the first flag reads "False". Once an element has
        // raised it, later elements pass the check over, so a plain list check cannot take back
        // what an earlier element found.
        reached = true;
        if (meets(row.test, check))
          for (int flag : check.at) Raise(flag, row.throughEngine);
      }
      // The copy is written only when it differs: a mirror already equal to its source stays.
      if (check.mirrorAt >= 0 && (reached || check.mirrorAlways)) {
        // Read again after the test instead of being deduced from it, because a raise may have
        // gone through the engine or the custom-size test may have written the flag itself.
        const std::string value = Read(check.at.front());
        if (Read(check.mirrorAt) != value) Write(check.mirrorAt, value.c_str());
      }
    }
  }
}

}  // namespace Qvpf
