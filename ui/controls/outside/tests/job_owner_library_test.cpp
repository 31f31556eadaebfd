#include "ui/controls/outside/job_owner_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/base/utf.h"
#include "platform/kernel/modules.h"
#include "platform/machine/call_log.h"
#include "platform/testing/machine_fixture.h"
#include "ui/controls/outside/outside_library_path.h"

namespace {

using Qvpf::CJobOwnerLibrary;

// A model that answers the current options, the typed name and "*DHDLL:" it is given.
class OwnerModel : public Qvpf::CDeviceModelMgr {
 public:
  // A feature missing from a map is answered with E_FAIL, which is how a case plays an unreadable
  // setting. An entry with an empty string is a setting that can be read but holds nothing.
  std::map<std::string, std::string> current;
  std::map<std::string, std::u16string> wide;
  std::optional<std::string> library = "qvdh.dll";

  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    auto it = current.find(feature);
    if (it == current.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override {
    auto it = wide.find(feature);
    if (it == wide.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetDeviceAttributeText(const std::string& attribute, std::string& text) override {
    // An empty optional plays a device description without the library's name.
    if (attribute != "*DHDLL:" || !library) return E_FAIL;
    text = *library;
    return S_OK;
  }
};

class JobOwnerLibraryTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    machine().SetKnob("user", "alice");
    machine().SetKnob("computer", "PC1");
  }
  void TearDown() override {
    // The path override is cleared before its module is freed, so that it does not keep a dead
    // handle for the next test.
    Qvpf::SetOutsideLibraryModule(nullptr);
    if (own_) FreeLibrary(own_);
    MachineTest::TearDown();
  }
  // Puts the plug-in's module file "q.dll" (any module serves) into `folder` (a Windows folder under
  // C:\, without its trailing '\'), with the job-owner stand-in beside it as `libraryName`.
  void PlacePlugin(const std::string& folder, const std::string& libraryName = "qvdh.dll") {
    // Drops the "C:\" prefix, since the host folder is built below the directory that plays drive
    // C.
    std::string relative = folder.substr(3);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::filesystem::path host = machine().DriveC() / relative;
    std::filesystem::create_directories(host);
    const auto driver = SamplesBuildDir() / "driver";
    // copy_file fails when the target exists, so a folder has to be removed before it is used for
    // a second placement.
    std::filesystem::copy_file(driver / "qvres.dll", host / "q.dll");
    std::filesystem::copy_file(driver / "qvdh.dll", host / libraryName);
    // Only the module's path matters here, so the file is mapped without running its entry point
    // or loading its imports.
    own_ = LoadLibraryExW(qv::Utf8ToUtf16(folder + "\\q.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(own_, nullptr) << folder;
    Qvpf::SetOutsideLibraryModule(own_);
  }
  // The job-owner library's calls, as "ENTRY ARGUMENTS" lines.
  static std::string Calls() {
    std::string out;
    // The first logged text is the library's name and the second its arguments; calls of other
    // libraries are left out.
    for (const auto& call : qv::ProcessLoggedCalls())
      if (!call.texts.empty() && qv::Utf16ToUtf8(call.texts[0]) == "qvdh.dll")
        out += call.function + " " + qv::Utf16ToUtf8(call.texts[1]) + "\n";
    return out;
  }

  // The module loaded by PlacePlugin. The fixture owns it, and TearDown frees it unless a test has
  // done so and set it to null.
  HMODULE own_ = nullptr;
};

// A folder "C:\l\ddd...\ddd" of exactly `length` characters.
std::string FolderOfLength(std::size_t length) {
  // Grows by parts of at most 60 letters, which keeps each folder name short while the whole path
  // gets long. For 252: 4 characters, four times 61 make 248, and a last part of a backslash and
  // three letters fills the rest. The length must be at least 4.
  std::string folder = "C:\\l";
  while (folder.size() < length)
    folder += "\\" + std::string(std::min<std::size_t>(60, length - folder.size() - 1), 'd');
  return folder;
}

TEST_F(JobOwnerLibraryTest, OwnerComesFromTheModeTheSettingsChoose) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> current;
    std::map<std::string, std::u16string> typed;
    std::optional<std::string> library;
    std::string folder;
    bool result;
    // Untouched and emptied differ: another mode clears the buffer, while a refused name or a
    // failed load leaves it as it was.
    std::string text;   // the buffer afterwards, "~" for untouched
    std::string calls;  // the library's calls
  };
  // The beginning of the log line for the LoginName entry; the case adds the owner and the text.
  const std::string hostCall = "DHGetQJCLStringOfJobOwnerStringFromUserHostName code=5 one=1 zero=0 ";
  const Case cases[] = {
      {"the administrator's EnterName with nothing typed",
       {{"SpecifyJobOwnerName_Admin", "EnterName"}, {"SpecifyJobOwnerName_User", "LoginName"}},
       {{"JobOwnerName_User", u""}},
       "qvdh.dll",
       "C:\\qv",
       false,
       "~",
       "DHGetQJCLStringOfJobOwnerFromInputW code=5 owner=\"\" one=1 zero=0\n"},
      {"the administrator's EnterName with a typed name",
       {{"SpecifyJobOwnerName_Admin", "EnterName"}},
       {{"JobOwnerName_User", u"Ann Lee"}},
       "qvdh.dll",
       "C:\\qv",
       true,
       "Ann Lee",
       "DHGetQJCLStringOfJobOwnerFromInputW code=5 owner=\"Ann Lee\" one=1 zero=0 text=\"Ann Lee\"\n"},
      {"EnterName without a typed name to read",
       {{"SpecifyJobOwnerName_Admin", "EnterName"}},
       {},
       "qvdh.dll",
       "C:\\qv",
       false,
       "~",
       ""},
      {"no administrator's mode, the user's LoginName",
       {{"SpecifyJobOwnerName_User", "LoginName"}},
       {},
       "qvdh.dll",
       "C:\\qv",
       true,
       "alice@PC1",
       hostCall + "owner=\"alice@PC1\" text=\"alice@PC1\"\n"},
      {"a typed name of 32 characters",
       {{"SpecifyJobOwnerName_Admin", "EnterName"}},
       {{"JobOwnerName_User", std::u16string(32, u'a')}},
       "qvdh.dll",
       "C:\\qv",
       true,
       std::string(32, 'a'),
       "DHGetQJCLStringOfJobOwnerFromInputW code=5 owner=\"" + std::string(32, 'a') + "\" one=1 zero=0 text=\"" +
           std::string(32, 'a') + "\"\n"},
      {"a typed name of 33 characters",
       {{"SpecifyJobOwnerName_Admin", "EnterName"}},
       {{"JobOwnerName_User", std::u16string(33, u'a')}},
       "qvdh.dll",
       "C:\\qv",
       false,
       "~",
       "DHGetQJCLStringOfJobOwnerFromInputW code=5 owner=\"" + std::string(33, 'a') + "\" one=1 zero=0\n"},
      {"a typed name with a control character",
       {{"SpecifyJobOwnerName_Admin", "EnterName"}},
       {{"JobOwnerName_User", u"Ann\tLee"}},
       "qvdh.dll",
       "C:\\qv",
       false,
       "~",
       "DHGetQJCLStringOfJobOwnerFromInputW code=5 owner=\"Ann\tLee\" one=1 zero=0\n"},
      {"another mode", {{"SpecifyJobOwnerName_Admin", "None"}}, {}, "qvdh.dll", "C:\\qv", false, "", ""},
      {"no mode at all", {}, {}, "qvdh.dll", "C:\\qv", false, "", ""},
      {"no *DHDLL:", {{"SpecifyJobOwnerName_Admin", "LoginName"}}, {}, std::nullopt, "C:\\qv", false, "~", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is kept for the whole process, so the calls of the previous case must go first.
    qv::ClearLoggedCalls();
    PlacePlugin(c.folder);
    OwnerModel model;
    model.current = c.current;
    model.wide = c.typed;
    model.library = c.library;
    char buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), '~');
    // Ends the string even if nothing writes to the buffer, so that reading it below stays inside
    // the array.
    buffer[63] = '\0';
    {
      CJobOwnerLibrary library(&model);
      EXPECT_EQ(library.GetJobOwnerString(buffer, sizeof buffer), c.result);
    }
    // For an untouched buffer only the first character is compared, as the rest is filler too.
    EXPECT_EQ(c.text == "~" ? std::string(buffer, 1) : std::string(buffer), c.text);
    EXPECT_EQ(Calls(), c.calls);
    Qvpf::SetOutsideLibraryModule(nullptr);
    FreeLibrary(own_);
    // Null keeps TearDown from freeing the module a second time.
    own_ = nullptr;
    // Takes the first folder below the drive. For C:\qv no further backslash is found, and the
    // huge count that results makes substr take the rest, "qv".
    std::filesystem::remove_all(machine().DriveC() / (c.folder.substr(3, c.folder.find('\\', 3) - 3)));
  }
}

// The job-control header makers take the string code 2, 0, 1, whatever the record held.
TEST(JobOwnerStringCodeTest, FillsTwoZeroOne) {
  // The sevens differ from all three expected values, so a value left unwritten would show.
  Qvpf::JobOwnerStringCode record{7, 7, 7};
  Qvpf::InitJobOwnerStringCode(record);
  EXPECT_EQ(record, (Qvpf::JobOwnerStringCode{2, 0, 1}));
}

// One proxy serves several calls in a row: the first loads the library, later ones use the same
// module, and a refused call does not unload it.
TEST_F(JobOwnerLibraryTest, LibraryStaysLoadedAndAnswersTheHostAddress) {
  PlacePlugin("C:\\qv");
  machine().SetKnob("network.address", "192.0.2.7");
  OwnerModel model;
  model.current = {{"SpecifyJobOwnerName_Admin", "LoginName"}};
  CJobOwnerLibrary library(&model);
  EXPECT_FALSE(library.IsLoaded()) << "loaded on first use";
  char buffer[64] = {};
  ASSERT_TRUE(library.GetJobOwnerString(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "alice@PC1");
  ASSERT_TRUE(library.GetHostAddressString(buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "192.0.2.7");
  // A buffer too short or of size 0 gets nothing.
  EXPECT_FALSE(library.GetHostAddressString(buffer, 4));
  // The size-0 call must leave the buffer alone, so the address from the earlier call is still
  // there afterwards.
  EXPECT_FALSE(library.GetJobOwnerString(buffer, 0));
  EXPECT_STREQ(buffer, "192.0.2.7");
  machine().SetKnob("standin.qvdh.fail", "DHGetQJCLStringOfHostAddress=0");
  EXPECT_FALSE(library.GetHostAddressString(buffer, sizeof buffer));
  EXPECT_TRUE(library.IsLoaded());
  library.Unload();
  EXPECT_FALSE(library.IsLoaded());
}

TEST_F(JobOwnerLibraryTest, APathLongerThanTheBufferLoadsNothingUnderACutName) {
  // The platform loads no module from a path of 260 characters or more, so the longest module path
  // is 259. Here it fits, but its folder and "qvdh.dll" pass 259 characters; cut to the buffer the
  // name would read "qvdh.d", which is there to be loaded.
  const std::string folder = FolderOfLength(259 - std::string("\\qvdh.d").size());
  ASSERT_LE(folder.size() + std::string("\\q.dll").size(), 259u);
  // The folder has 252 characters. With \q.dll that is 258, which loads, but \qvdh.dll would make
  // 261. Cut to 259 the path would end in \qvdh.d, the very file placed here.
  PlacePlugin(folder, "qvdh.d");
  machine().SetKnob("network.address", "192.0.2.7");
  OwnerModel model;
  CJobOwnerLibrary library(&model);
  char buffer[64] = {};
  EXPECT_FALSE(library.GetHostAddressString(buffer, sizeof buffer));
  EXPECT_FALSE(library.IsLoaded());
  // No logged call proves that the file with the cut name was not used in place of the right one.
  EXPECT_EQ(Calls(), "");
}

}  // namespace
