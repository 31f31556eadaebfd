#include "ui/extrapages/sp_constraint_mgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ui/extrapages/sp_element.h"

namespace Qvpf {
namespace {

// The sets as a refresh would leave them.
class CFilledConstraints : public CSPConstraintMgr {
 public:
  CFilledConstraints(const std::string& set, const std::string& keyword) {
    if (set == "cover") coverOptions_.insert(keyword);
    if (set == "printing") coverPrinting_.insert(keyword);
    if (set == "duplex") exceptionDuplex_.insert(keyword);
    if (set == "size") paperSizes_.insert(keyword);
    if (set == "type") paperTypes_.insert(keyword);
  }
};

// Each kind is tested on its own values only: an insert on paper size and type, an exception also on
// its duplex setting, a cover also on its cover and printing options.
TEST(SPConstraintMgrTest, AnElementIsConstrainedByItsOwnValuesOnly) {
  const CSP_CoverElement front(kSPKindFrontCover, "Both", "A4", "Blue", "Thick", "Front", "Off", "Millimeter", 0, 0);
  const CSP_CoverElement back(kSPKindBackCover, "Both", "A4", "Blue", "Thick", "Front", "Off", "Millimeter", 0, 0);
  const CSP_InsertElement insert("After", "A4", "Blue", "Thick", "Off", "Millimeter", 1, 3, 0, 0);
  const CSP_ExceptionElement exception("A4", "Blue", "Thick", "Simplex", "Millimeter", 5, 6, 0, 0);
  const CSPElement other(5, "A4", "Blue", "Thick", "Millimeter", 0, 0);
  struct Case {
    const char* set;
    const char* keyword;
    bool front, back, insert, exception, other;
  } cases[] = {
      {"size", "A4", true, true, true, true, false},          {"type", "Thick", true, true, true, true, false},
      {"cover", "Both", true, true, false, false, false},     {"printing", "Front", true, true, false, false, false},
      {"duplex", "Simplex", false, false, false, true, false}, {"size", "A3", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.set) + " " + c.keyword);
    const CFilledConstraints constraints(c.set, c.keyword);
    EXPECT_EQ(constraints.IsConstrained(nullptr, &front), c.front);
    EXPECT_EQ(constraints.IsConstrained(nullptr, &back), c.back);
    EXPECT_EQ(constraints.IsConstrained(nullptr, &insert), c.insert);
    EXPECT_EQ(constraints.IsConstrained(nullptr, &exception), c.exception);
    EXPECT_EQ(constraints.IsConstrained(nullptr, &other), c.other);
  }
  // Until a refresh fills them the process's sets are empty.
  EXPECT_FALSE(GetSPConstraintMgr()->IsConstrained(nullptr, &front));
}

}  // namespace
}  // namespace Qvpf
