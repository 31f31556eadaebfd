#include "framework/description/support/local_host_address.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kernel/modules.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::GetLocalIpv4Address;
using Qvpf::GetLocalIpv6Address;

namespace {

namespace fs = std::filesystem;
const fs::path kTestData = QV_DESCRIPTION_TESTDATA;

using ConfigureProc = void (*)(const char*, const char*, const char*);
using OutstandingProc = int (*)();

class LocalHostAddressTest : public qv::test::MachineTest {
 protected:
  // Puts a sockets library into System32 and keeps it loaded, so that its script stays set.
  void InstallSockets(const char* variant) {
    const auto system32 = machine().DriveC() / "Windows" / "System32";
    fs::create_directories(system32);
    fs::copy_file(kTestData / variant, system32 / "Ws2_32.dll", fs::copy_options::overwrite_existing);
    module_ = LoadLibraryW(u"Ws2_32");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    MachineTest::TearDown();
  }
  void Script(const char* v4, const char* v6, const char* fail = "") {
    reinterpret_cast<ConfigureProc>(GetProcAddress(module_, "FakeWs2Configure"))(v4, v6, fail);
  }
  int Outstanding() { return reinterpret_cast<OutstandingProc>(GetProcAddress(module_, "FakeWs2Outstanding"))(); }

  HMODULE module_ = nullptr;
};

struct AddressCase {
  const char* addresses;
  const char* fail;
  WORD error;
  const char* answer;
};

TEST_F(LocalHostAddressTest, Ipv4PrefersRoutableThenLinkLocalAddresses) {
  InstallSockets("ws2_32_full.so");
  const AddressCase cases[] = {
      {"10.1.2.3", "", 0, "10.1.2.3"},
      {"127.0.0.1,192.168.0.7", "", 0, "192.168.0.7"},
      {"169.254.9.9,127.0.0.1", "", 0, "169.254.9.9"},
      {"169.254.9.9,169.254.1.1", "", 0, "169.254.1.1"},  // a second link-local address is a candidate
      {"169.254.3.3", "", 0, "169.254.3.3"},
      {"127.0.0.1", "", kHostAddressLoopbackOnly, ""},
      {"", "", kHostAddressNone, ""},
      {"10.1.2.3", "startup", kHostAddressStartupFailed, ""},
      {"10.1.2.3", "version", kHostAddressStartupFailed, ""},
      {"10.1.2.3", "hostname", kHostAddressNoHostName, ""},
      {"10.1.2.3", "hostbyname", kHostAddressNoHostEntry, ""},
  };
  for (const auto& c : cases) {
    Script(c.addresses, "", c.fail);
    std::string address = "stale";
    WORD error = 99;
    EXPECT_EQ(GetLocalIpv4Address(&address, &error), c.error == 0) << c.addresses << " " << c.fail;
    EXPECT_EQ(error, c.error) << c.addresses << " " << c.fail;
    EXPECT_EQ(address, c.answer) << c.addresses << " " << c.fail;
    EXPECT_EQ(Outstanding(), 0) << "every start is cleaned up";
  }
}

TEST_F(LocalHostAddressTest, Ipv6SkipsLoopbackAndSpecialLinkLocalAddresses) {
  InstallSockets("ws2_32_full.so");
  const AddressCase cases[] = {
      {"2001:db8::5", "", 0, "20010db8000000000000000000000005"},
      {"4:10.0.0.1,::1,2001:db8::7", "", 0, "20010db8000000000000000000000007"},
      {"fe80::1,fe80::abcd,::1", "", 0, "fe80000000000000000000000000abcd"},
      {"fe80::ffff:ffff:fffd,fe80::2,fe80::3", "", 0, "fe800000000000000000000000000002"},
      {"fe80::1", "", kHostAddressLoopbackOnly, ""},
      {"::1", "", kHostAddressLoopbackOnly, ""},
      {"4:10.0.0.1", "", kHostAddressNone, ""},
      {"2001:db8::5", "addrinfo", kHostAddressAddrInfoFailed, ""},
      {"2001:db8::5", "numeric", kHostAddressAddrInfoFailed, ""},
      {"2001:db8::5", "hostname", kHostAddressNoHostName, ""},
  };
  for (const auto& c : cases) {
    Script("", c.addresses, c.fail);
    std::string address = "stale";
    WORD error = 99;
    EXPECT_EQ(GetLocalIpv6Address(&address, &error), c.error == 0) << c.addresses << " " << c.fail;
    EXPECT_EQ(error, c.error) << c.addresses << " " << c.fail;
    EXPECT_EQ(address, c.answer) << c.addresses << " " << c.fail;
    EXPECT_EQ(Outstanding(), 0) << "every start and address list is returned";
  }
}

TEST_F(LocalHostAddressTest, MissingLibraryOrEntryPointGivesCodeEight) {
  std::string address = "stale";
  WORD error = 0;
  EXPECT_FALSE(GetLocalIpv4Address(&address, &error));
  EXPECT_EQ(error, kHostAddressNoLibrary);
  EXPECT_EQ(address, "");
  EXPECT_FALSE(GetLocalIpv6Address(&address, &error));
  EXPECT_EQ(error, kHostAddressNoLibrary);

  InstallSockets("ws2_32_partial.so");
  Script("10.1.2.3", "2001:db8::5");
  EXPECT_FALSE(GetLocalIpv4Address(&address, &error));
  EXPECT_EQ(error, kHostAddressNoLibrary);
  EXPECT_FALSE(GetLocalIpv6Address(&address, &error));
  EXPECT_EQ(error, kHostAddressNoLibrary);
  EXPECT_EQ(Outstanding(), 0);
}

}  // namespace
