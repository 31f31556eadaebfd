#include "framework/description/model/master_units.h"

#include <gtest/gtest.h>

#include "framework/description/model/tests/scripted_model_mgr.h"

namespace Qvpf {
namespace {

TEST(MasterUnitsTest, ConvertsWithTruncatingDivisions) {
  const struct {
    DWORD value;
    DWORD units;
    DWORD micrometres;
  } rows[] = {
      {9921, 1200, 209994},
      {14031, 1200, 296989},
      {600, 600, 25400},
      {1200, 1200, 25400},
      {100, 150, 25400},  // 150 / 100 truncates to 1
      {0, 1200, 0},
      // Units below 100 would divide by zero: taken as 1200.
      {9921, 99, 209994},
      {9921, 0, 209994},
      {1200, 50, 25400},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(MasterUnitsToMicrometres(row.value, row.units), row.micrometres) << row.value << " " << row.units;
  }
}

TEST(MasterUnitsTest, ParsesNumberPairs) {
  const struct {
    const char* text;
    bool ok;
    long first;
    long second;
  } rows[] = {
      {"(1200, 1200)", true, 1200, 1200},
      {"PAIR(600,-300)", true, 600, -300},
      {"( +5 ,  7x)", true, 5, 7},
      {"(5 7)", false, 0, 0},
      {"5, 7)", false, 0, 0},
      {"(5, 7", false, 0, 0},
      {"(, 7)", false, 0, 0},
      {"(a, 7)", false, 0, 0},
      {"", false, 0, 0},
      {"(99999999999, 1)", true, 0x7FFFFFFF, 1},
  };
  for (const auto& row : rows) {
    long first = -1, second = -1;
    EXPECT_EQ(ParseNumberPair(row.text, &first, &second), row.ok) << row.text;
    if (row.ok) {
      EXPECT_EQ(first, row.first) << row.text;
      EXPECT_EQ(second, row.second) << row.text;
    }
  }
}

TEST(MasterUnitsTest, DeviceMasterUnitsWithFallback) {
  const struct {
    const char* attribute;  // null: missing
    DWORD units;
  } rows[] = {{"(600, 600)", 600}, {"(2400,1200)", 2400}, {nullptr, 1200}, {"(50, 50)", 1200},
              {"(0, 0)", 1200},    {"(-600, 600)", 1200}, {"600", 1200}};
  for (const auto& row : rows) {
    test::CScriptedModelMgr manager;
    if (row.attribute) manager.deviceAttributes["*MasterUnits:"] = row.attribute;
    EXPECT_EQ(ReadMasterUnits(&manager), row.units) << (row.attribute ? row.attribute : "(missing)");
  }
  EXPECT_EQ(ReadMasterUnits(nullptr), 1200u);
}

}  // namespace
}  // namespace Qvpf
