// Base fixture of the user tests: a fresh machine, and none of the calls an earlier test of the same
// process recorded (the recorder keeps them process-wide).
#pragma once

#include "platform/testing/machine_fixture.h"
#include "platform/user/recorder.h"

namespace qv::test {

class UserTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    qv::user::Recorder::Clear();
  }
};

}  // namespace qv::test
