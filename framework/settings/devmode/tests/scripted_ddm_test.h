// The fixture of the adapter tests over a scripted model: a DEVMODE and a scripted manager, with
// reads and writes through the manager's id table as callers reach them.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "framework/settings/devmode/tests/scripted_ddm_mgr.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf::test {

class ScriptedDdmTest : public qv::test::MachineTest {
 protected:
  // Builds the adapters over these DEVMODE options; a PCL host unless the options name one.
  void Make(std::map<std::string, std::string> options = {}) {
    m_.options = std::move(options);
    if (!m_.options.count("PDLKind")) m_.options["PDLKind"] = "PCL";
    m_.EnsureAdapters();
  }
  HRESULT Get(WORD id, LONG* value) { return m_.DdmGetValue(&dm_, sizeof(dm_), id, value); }
  HRESULT Set(WORD id, LONG value) { return m_.DdmSetValue(&dm_, sizeof(dm_), id, value); }
  // The id's value, which must read.
  LONG Read(WORD id) {
    LONG value = -999;
    EXPECT_EQ(Get(id, &value), S_OK) << std::hex << id;
    return value;
  }
  DEVMODEW dm_{};
  CScriptedDdmMgr m_;
};

}  // namespace Qvpf::test
