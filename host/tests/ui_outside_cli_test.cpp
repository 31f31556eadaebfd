// qvhost ui fax and ui jobowner: the sample printer's fax and job-owner libraries through the
// settings plug-in's proxies, loaded beside the installed plug-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

class UiOutsideCliTest : public qvhost::test::CliTest {
 protected:
  // A failed ASSERT here makes GoogleTest skip the test body, so no test runs without its printer.
  void SetUp() override {
    CliTest::SetUp();
    ASSERT_EQ(Run({"printer", "add", kPrinter, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  }
  // ASSERT cannot stand in a function that returns a string. EXPECT records the failure with the
  // error text, and the output still goes back for the caller to compare.
  std::string Out(const std::vector<std::string>& args) {
    const auto run = Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
  static constexpr const char* kPrinter = "QV Sample";
  // The fax commands print this line first, even when the operation is then refused or cancelled,
  // so the expected outputs begin with it.
  static constexpr const char* kEntries =
      "loaded 1 entries SetHelpFax uiPhonebook StartDocFax StartDocFaxEx FreeAllocatedMemory_Fax\n";
};

TEST_F(UiOutsideCliTest, FaxJobStartsWithItsLinesAndDestinations) {
  ASSERT_EQ(Run({"machine", "set", "standin.qvfax.send=Ann:123;Bob:456"}).status, 0);
  // Each NAME:NUMBER pair becomes two text lines, the number before the name: Ann:123 gives
  // @DESE=123, then @DENA=Ann. The names come again, in the same order, in the list line.
  EXPECT_EQ(Out({"ui", "fax", kPrinter, "--start-ex"}),
            std::string(kEntries) +
                "start result 1 flags 0x2C\n"
                "text \"@PJL SET JOBATTR=\\\"@DESE=123\\\"\"\n"
                "text \"@PJL SET JOBATTR=\\\"@DENA=Ann\\\"\"\n"
                "text \"@PJL SET JOBATTR=\\\"@DESE=456\\\"\"\n"
                "text \"@PJL SET JOBATTR=\\\"@DENA=Bob\\\"\"\n"
                "number 0 flags 0 1 0\n"
                "list \"Ann\" \"Bob\"\n"
                "text1 \"\"\ntext2 \"\"\ntext3 \"\"\ntext4 \"\"\ntext5 \"\"\ntext6 \"\"\ntext7 \"\"\n");
  const std::string calls = Out({"calls", "list"});
  std::size_t frees = 0;
  // The log was read before the later commands run, so the count covers this one start: a missing
  // release and a double one both fail.
  for (std::size_t at = calls.find("FreeAllocatedMemory_Fax\t"); at != std::string::npos;
       at = calls.find("FreeAllocatedMemory_Fax\t", at + 1))
    ++frees;
  EXPECT_EQ(frees, 1u) << calls;

  // The phonebook key written, then a cancelled start under the settings the flags follow.
  EXPECT_EQ(Out({"ui", "fax", kPrinter, "--phonebook"}),
            std::string(kEntries) +
                "phonebook key \"Software\\\\QV\\\\Fax\\\\Phonebook\" folder "
                "\"C:\\\\Users\\\\Public\\\\Documents\\\\QV Office\\\\Phonebook\" result 1\n");
  ASSERT_EQ(Run({"machine", "set", "standin.qvfax.send=cancel"}).status, 0);
  ASSERT_EQ(Run({"model", "set", kPrinter, "PDLKind=PS", "PhonebookExpansion=True"}).status, 0);
  EXPECT_EQ(Out({"ui", "fax", kPrinter, "--start"}), std::string(kEntries) + "start result 0 flags 0x32\ncancelled\n");
  // The two ways to start exclude each other. Run is called directly because Out expects status 0.
  EXPECT_EQ(Run({"ui", "fax", kPrinter, "--start", "--start-ex"}).status, 2);
}

// With "SetHelpFax" refusing, the proxy writes no key and starts nothing: none is printed.
TEST_F(UiOutsideCliTest, AStoppedFaxOperationPrintsNothingItDidNotDo) {
  // Ann stays set as a destination, so the empty result comes from the refusal and not from having
  // nobody to send to.
  ASSERT_EQ(Run({"machine", "set", "standin.qvfax.send=Ann:123", "standin.qvfax.fail=SetHelpFax=0"}).status, 0);
  EXPECT_EQ(Out({"ui", "fax", kPrinter, "--phonebook", "--start-ex"}),
            std::string(kEntries) + "phonebook key \"\" folder \"\" result 0\nstart result 0\n");
  // The printed text cannot tell whether the library was entered, so the call log must show
  // neither function.
  const std::string calls = Out({"calls", "list"});
  EXPECT_EQ(calls.find("uiPhonebook"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("StartDocFaxEx"), std::string::npos) << calls;
}

TEST_F(UiOutsideCliTest, JobOwnerIsTheUserAtTheHostOrTheTypedName) {
  ASSERT_EQ(Run({"machine", "set", "user=alice", "computer=PC1", "network.address=192.0.2.7"}).status, 0);
  EXPECT_EQ(Out({"ui", "jobowner", kPrinter}), "owner 1 \"alice@PC1\"\nhost 1 \"192.0.2.7\"\n");
  struct Case {
    std::vector<std::string> settings;
    const char* owner;
  } cases[] = {
      {{"SpecifyJobOwnerName_Admin=EnterName", "JobOwnerName_User=Ann Lee"}, "owner 1 \"Ann Lee\"\n"},
      {{"SpecifyJobOwnerName_Admin=EnterName"}, "owner 0 \"\"\n"},  // nothing typed
      {{"SpecifyJobOwnerName_Admin=LoginName", "SpecifyJobOwnerName_User=EnterName"}, "owner 1 \"alice@PC1\"\n"},
  };
  // Settings given on the command line must hold for that run only: the second row expects an
  // empty owner although the first typed Ann Lee. In the third, LoginName in the _Admin setting
  // outweighs EnterName in the _User one.
  for (const Case& c : cases) {
    std::vector<std::string> args = {"ui", "jobowner", kPrinter};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    SCOPED_TRACE(c.settings.front());
    EXPECT_EQ(Out(args), std::string(c.owner) + "host 1 \"192.0.2.7\"\n");
  }
  const auto refused = Run({"ui", "jobowner", kPrinter, "SpecifyJobOwnerName_Admin=Nobody"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("SpecifyJobOwnerName_Admin=Nobody"), std::string::npos) << refused.err;
}

// A library that fills the whole 256-byte buffer without a NUL: read to the buffer's end, no further.
TEST_F(UiOutsideCliTest, JobOwnerTextIsReadNoFurtherThanItsBuffer) {
  const std::filesystem::path driver = Root() / "filling-driver";
  // The library is replaced in a copy, because other tests install from the sample folder.
  std::filesystem::copy(SamplesBuildDir() / "driver", driver, std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(QV_FAKE_DH, driver / "qvdh.dll", std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(Run({"printer", "add", "QV Filling", "--driver", driver.string()}).status, 0);
  // Exactly 256 letters between the quotes: one lost, or one read past the end, breaks the
  // equality for owner or host.
  const std::string filled = "\"" + std::string(256, 'A') + "\"\n";
  EXPECT_EQ(Out({"ui", "jobowner", "QV Filling"}), "owner 1 " + filled + "host 1 " + filled);
}

}  // namespace
