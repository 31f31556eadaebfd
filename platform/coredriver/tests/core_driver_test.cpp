/*
 * Exercises the core driver for both kinds of printer, Unidrv described by a GPD and PostScript
 * described by a PPD. A typical test installs a printer, takes its core, and then works either
 * through the COM-style helper interfaces or through whole DEVMODE buffers, checking returned
 * codes, bytes and the calls the core recorded. Other tests write small description files under
 * Root() and read them directly. The last group puts a recording hook in place of the plug-in's
 * DevMode and checks which requests arrive, in which order and with which buffers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/coredriver/core_description.h"
#include "platform/coredriver/core_devmode.h"
#include "platform/coredriver/core_driver.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/font_enum.h"
#include "platform/gdi/installed_fonts.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/testing/machine_fixture.h"
#include "platform/xml/msxml.h"

namespace {

using qv::coredriver::CoreDriver;
using qv::coredriver::CoreKind;

// Gives each test a machine with printers installed on demand. Helpers handed out here belong to
// the fixture, so a test must not release them itself.
class CoreDriverTest : public qv::test::MachineTest {
 protected:
  // The printer names made here are repeated as literals in later tests, so they have to change
  // together. The install is checked with EXPECT because gtest's ASSERT macros need a function
  // that returns void.
  std::shared_ptr<CoreDriver> Install(CoreKind kind) {
    auto core = kind;
    std::u16string name = kind == CoreKind::Unidrv ? u"QV Office (Unidrv)" : u"QV Office (PS)";
    EXPECT_EQ(qv::spooler::InstallPrinter({name, u"", SamplesBuildDir() / "driver", core}), ERROR_SUCCESS);
    return CoreDriver::ForPrinter(name);
  }

  // A helper with one reference, released at the end of the test.
  template <class Interface>
  Interface* Helper(const std::shared_ptr<CoreDriver>& core) {
    // The downcast is not checked at run time, so the interface asked for must match the kind that
    // was installed. Tests that run over both kinds ask for the common IPrintCoreHelper.
    IPrintCoreHelper* helper = core->CreateHelper();
    helpers_.push_back(helper);
    return static_cast<Interface*>(helper);
  }
  void TearDown() override {
    // The helpers are released before the base fixture takes the machine down.
    for (auto* helper : helpers_) helper->Release();
    MachineTest::TearDown();
  }
  std::vector<IPrintCoreHelper*> helpers_;
};

// Copies the strings, so the result no longer depends on the helper's list when a later call fills
// the same pointer again.
std::vector<std::string> Names(LPCSTR* list, DWORD count) { return {list, list + count}; }

// Without a DEVMODE the helper gets null and size 0, which asks about the settings the core itself
// holds. A failure comes back as the code in angle brackets, for example "<-2147024809>" for
// E_INVALIDARG, so a comparison with an option name fails and shows the code.
std::string OptionOf(IPrintCoreHelper* helper, const char* feature, std::vector<BYTE>* devmode = nullptr) {
  LPCSTR option = nullptr;
  HRESULT hr = devmode ? helper->GetOption(reinterpret_cast<DEVMODEW*>(devmode->data()),
                                           static_cast<DWORD>(devmode->size()), feature, &option)
                       : helper->GetOption(nullptr, 0, feature, &option);
  return SUCCEEDED(hr) ? option : "<" + std::to_string(hr) + ">";
}

// The feature list is compared whole and in order, so a feature added to or moved in the sample
// GPD or its includes has to be entered here too.
TEST_F(CoreDriverTest, UnidrvSeesTheGpdFeaturesWithIncludesAndNoAttributes) {
  auto core = Install(CoreKind::Unidrv);
  auto* helper = Helper<IPrintCoreHelperUni>(core);
  LPCSTR* features = nullptr;
  DWORD count = 0;
  ASSERT_EQ(helper->EnumFeatures(&features, &count), S_OK);
  EXPECT_EQ(Names(features, count),
            (std::vector<std::string>{"Orientation", "InputBin", "PaperSize", "MediaType", "Duplex", "ColorMode",
                                      "Resolution", "OutputBin", "Collate"}));
  LPCSTR* options = nullptr;
  ASSERT_EQ(helper->EnumOptions("Duplex", &options, &count), S_OK);
  EXPECT_EQ(Names(options, count), (std::vector<std::string>{"NONE", "VERTICAL", "HORIZONTAL"}));
  EXPECT_EQ(helper->EnumOptions("Stapling", &options, &count), E_INVALIDARG);
  EXPECT_EQ(OptionOf(helper, "PaperSize"), "LETTER");
  // A Unidrv helper must not pass itself off as the PostScript interface, because a caller would
  // then use methods it does not have.
  void* ps = nullptr;
  EXPECT_EQ(helper->QueryInterface(IID_IPrintCoreHelperPS, &ps), E_NOINTERFACE);

  const auto& paper = core->Description().features[core->Description().FindFeature("PaperSize")];
  const auto& custom = paper.options[paper.FindOption("CUSTOMSIZE")];
  // Both values are optional, so they are checked before they are dereferenced.
  ASSERT_TRUE(custom.paperSize && custom.imageableArea);
  // Lengths are in thousandths of a millimetre, 25400 to the inch: 8.5 inches make 215900, and the
  // left margin of 5080 is 0.2 inch.
  EXPECT_EQ(custom.paperSize->cx, 215900);
  EXPECT_EQ(custom.imageableArea->left, 5080);
}

TEST_F(CoreDriverTest, PostScriptAddsItsOwnPercentFeaturesAndAnswersAttributes) {
  auto core = Install(CoreKind::PostScript);
  auto* helper = Helper<IPrintCoreHelperPS>(core);
  LPCSTR* features = nullptr;
  DWORD count = 0;
  ASSERT_EQ(helper->EnumFeatures(&features, &count), S_OK);
  auto names = Names(features, count);
  // Guards the end() - 3 below, which would run off the front of a shorter list.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names.front(), "OptionalTray");
  // The features the core adds itself carry a percent sign and come after those of the PPD.
  EXPECT_EQ((std::vector<std::string>(names.end() - 3, names.end())),
            (std::vector<std::string>{"%Orientation", "%PagePerSheet", "%PageOrder"}));

  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  ASSERT_EQ(helper->GetFeatureAttribute("PageSize", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(type, kADT_UNICODE);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), u"Paper Size");
  // The size is in bytes and counts the closing NUL: ten characters and the NUL make 11 * 2 = 22.
  EXPECT_EQ(size, (std::u16string(u"Paper Size").size() + 1) * 2);
  ASSERT_EQ(helper->GetFeatureAttribute("FinisherUnit", "OpenGroupType", &type, &data, &size), S_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data)), "InstallableOptions");
  ASSERT_EQ(helper->GetFeatureAttribute("Duplex", "OpenGroupType", &type, &data, &size), S_OK);
  // One byte is just the closing NUL: the attribute exists for this feature and is answered with
  // S_OK, with no group name in it.
  EXPECT_EQ(size, 1u);
  // The core's own features have no display names of their own.
  EXPECT_EQ(helper->GetFeatureAttribute("%PageOrder", "DisplayName", &type, &data, &size), E_INVALIDARG);

  ASSERT_EQ(helper->GetOptionAttribute("PageSize", "A4", "PaperDimension", &type, &data, &size), S_OK);
  ASSERT_EQ(type, kADT_SIZE);
  ASSERT_EQ(size, 8u);
  // A point is 25400 / 72 units, rounded to the nearest: 595 points give 209902.8 and so 209903,
  // and 842 points give 297038.9 and so 297039.
  EXPECT_EQ(qv::LoadLE<LONG>(data), 209903);  // 595 pt
  EXPECT_EQ(qv::LoadLE<LONG>(data + 4), 297039);
  ASSERT_EQ(helper->GetOptionAttribute("PageSize", "A4", "ImageableArea", &type, &data, &size), S_OK);
  EXPECT_EQ(type, kADT_RECT);
  // Left, bottom, right, top; the edges measured from the paper's left and top edges.
  EXPECT_EQ(qv::LoadLE<LONG>(data), 4233);        // 12 pt
  // The four edges are LONGs at offsets 0, 4, 8 and 12, with bottom before right, which is not the
  // order of a Windows RECT. Reading them through a RECT would swap the edges.
  EXPECT_EQ(qv::LoadLE<LONG>(data + 4), 292806);  // 830 pt from the top
  EXPECT_EQ(qv::LoadLE<LONG>(data + 8), 205669);  // 583 pt
  EXPECT_EQ(qv::LoadLE<LONG>(data + 12), 4233);
  ASSERT_EQ(helper->GetBaseAttribute("LanguageLevel", &type, &data, &size), S_OK);
  EXPECT_EQ(type, kADT_DWORD);
  EXPECT_EQ(qv::LoadLE<DWORD>(data), 3u);
  EXPECT_EQ(helper->GetBaseAttribute("NoSuchAttribute", &type, &data, &size), E_INVALIDARG);
}

// The documented answers: lists end with a null entry, a font without a substitute is a success with
// no device font, the feature's user-interface type is "OpenUIType", and a null attribute name asks
// for the names of the attributes.
TEST_F(CoreDriverTest, HelperAnswersListsFontsAndAttributeNamesAsDocumented) {
  auto core = Install(CoreKind::PostScript);
  auto* helper = Helper<IPrintCoreHelperPS>(core);
  LPCSTR* list = nullptr;
  DWORD count = 0;
  ASSERT_EQ(helper->EnumFeatures(&list, &count), S_OK);
  ASSERT_GT(count, 0u);
  // The count leaves out the closing null entry, so the entry at index count can be read.
  EXPECT_EQ(list[count], nullptr);
  ASSERT_EQ(helper->EnumOptions("Duplex", &list, &count), S_OK);
  ASSERT_GT(count, 0u);
  EXPECT_EQ(list[count], nullptr);

  qv::gdi::SetInstalledFonts({{u"QV Plain", {{u"QV Plain", u"QV Plain", true, false}}},
                              {u"Courier", {{u"Courier", u"Courier", false, false}}}});
  // Starts as a value that is neither null nor a real answer, so a call that returned S_OK without
  // writing would show up in the null check.
  LPCWSTR deviceFont = u"unchanged";
  EXPECT_EQ(helper->GetFontSubstitution(u"QV Plain", &deviceFont), S_OK);
  EXPECT_EQ(deviceFont, nullptr);
  ASSERT_EQ(helper->SetFontSubstitution(u"QV Plain", u"Helvetica"), S_OK);
  ASSERT_EQ(helper->GetFontSubstitution(u"QV Plain", &deviceFont), S_OK);
  ASSERT_NE(deviceFont, nullptr);
  EXPECT_EQ(std::u16string(deviceFont), u"Helvetica");
  // A font that is not installed, or is not TrueType, fails; so do missing arguments.
  EXPECT_EQ(helper->GetFontSubstitution(u"QV No Such Font", &deviceFont), E_FAIL);
  EXPECT_EQ(helper->GetFontSubstitution(u"Courier", &deviceFont), E_FAIL);
  EXPECT_EQ(helper->GetFontSubstitution(nullptr, &deviceFont), E_INVALIDARG);
  EXPECT_EQ(helper->GetFontSubstitution(u"QV Plain", nullptr), E_INVALIDARG);

  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  ASSERT_EQ(helper->GetFeatureAttribute("Duplex", "OpenUIType", &type, &data, &size), S_OK);
  EXPECT_EQ(type, kADT_ASCII);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data)), "PickOne");
  EXPECT_EQ(helper->GetFeatureAttribute("Duplex", "UIType", &type, &data, &size), E_INVALIDARG);

  // Each lambda captures type, data and size by reference, so the loop reads what the call it has
  // just made wrote there. The expected strings carry explicit lengths because they hold NULs and
  // would otherwise end at the first one; for the feature case 12 + 14 + 14 + 11 + 1 = 52.
  struct Case {
    const char* what;
    std::function<HRESULT()> ask;
    std::string names;  // each name with its NUL, then the closing NUL
  } cases[] = {
      {"feature", [&] { return helper->GetFeatureAttribute("PageSize", nullptr, &type, &data, &size); },
       std::string("DisplayName\0DefaultOption\0OpenGroupType\0OpenUIType\0\0", 52)},
      {"core feature", [&] { return helper->GetFeatureAttribute("%PageOrder", nullptr, &type, &data, &size); },
       std::string("DefaultOption\0OpenGroupType\0OpenUIType\0\0", 40)},
      {"option", [&] { return helper->GetOptionAttribute("PageSize", "A4", nullptr, &type, &data, &size); },
       std::string("DisplayName\0Invocation\0PaperDimension\0ImageableArea\0\0", 53)},
  };
  for (const auto& c : cases) {
    // Cleared so that the value left by the case before cannot pass the check.
    type = 0;
    ASSERT_EQ(c.ask(), S_OK) << c.what;
    EXPECT_EQ(type, kADT_ASCII) << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), c.names) << c.what;
  }
  ASSERT_EQ(helper->GetBaseAttribute(nullptr, &type, &data, &size), S_OK);
  std::string base(reinterpret_cast<const char*>(data), size);
  // The substr below starts at size - 2, which would wrap round for anything shorter.
  ASSERT_GE(size, 2u);
  EXPECT_EQ(base.substr(size - 2), std::string("\0\0", 2));
  // The search text is 14 bytes long and takes in the NUL, so a longer name that merely begins
  // with LanguageLevel does not match.
  EXPECT_NE(base.find(std::string("LanguageLevel\0", 14)), std::string::npos);
  EXPECT_EQ(helper->GetFeatureAttribute("NoSuchFeature", nullptr, &type, &data, &size), E_INVALIDARG);
}

TEST_F(CoreDriverTest, HelperMakesTheXmlObjectsAndRecordsEachRequest) {
  auto core = Install(CoreKind::Unidrv);
  auto* helper = Helper<IPrintCoreHelperUni>(core);
  // The call list is compared whole at the end, so anything recorded up to this point is dropped
  // first.
  core->ClearCalls();
  IXMLDOMDocument2* document = nullptr;
  ASSERT_EQ(helper->CreateInstanceOfMSXMLObject(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                                IID_IXMLDOMDocument2, reinterpret_cast<void**>(&document)),
            S_OK);
  ASSERT_NE(document, nullptr);
  document->Release();
  IMXNamespaceManager* manager = nullptr;
  ASSERT_EQ(helper->CreateInstanceOfMSXMLObject(CLSID_MXNamespaceManager60, nullptr, CLSCTX_INPROC_SERVER,
                                                IID_IMXNamespaceManager, reinterpret_cast<void**>(&manager)),
            S_OK);
  manager->Release();
  void* other = nullptr;
  // An interface identifier stands in here for a class the helper does not make. The request is
  // refused but still recorded, under a general name.
  EXPECT_EQ(helper->CreateInstanceOfMSXMLObject(IID_IPrintCoreHelper, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                &other),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(core->Calls(), (std::vector<std::string>{"CreateInstanceOfMSXMLObject DOMDocument60",
                                                     "CreateInstanceOfMSXMLObject MXNamespaceManager60",
                                                     "CreateInstanceOfMSXMLObject (other class)"}));
}

// A printer's information context: the PPD's "*Font" entries on PScript5, nothing of its own on Unidrv.
TEST_F(CoreDriverTest, PrinterInformationContextsEnumerateTheCoresFonts) {
  // Both printers are installed at once and addressed by name from here on, so the returned cores
  // are not kept.
  Install(CoreKind::PostScript);
  Install(CoreKind::Unidrv);
  qv::gdi::SetInstalledFonts({{u"Arial", {{u"Arial", u"Arial", true, false}}}});
  auto families = [](const char16_t* printer) {
    std::vector<std::string> names;
    HDC ic = CreateICW(nullptr, printer, nullptr, nullptr);
    EXPECT_NE(ic, nullptr);
    // The callback captures nothing, which lets it convert to a plain function pointer; the vector
    // travels through the LPARAM instead. Returning 1 keeps the enumeration going, while 0 would
    // end it after the first font.
    EnumFontFamiliesW(
        ic, nullptr,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
          reinterpret_cast<std::vector<std::string>*>(param)->push_back(
              qv::Utf16ToUtf8(font->lfFaceName) + (type == DEVICE_FONTTYPE ? " device" : " tt"));
          return 1;
        },
        reinterpret_cast<LPARAM>(&names));
    DeleteDC(ic);
    return names;
  };
  EXPECT_EQ(families(u"QV Office (PS)"),
            (std::vector<std::string>{"Arial tt", "Courier device", "Helvetica device", "Times-Roman device"}));
  EXPECT_EQ(families(u"QV Office (Unidrv)"), (std::vector<std::string>{"Arial tt"}));
  EXPECT_EQ(CreateICW(nullptr, u"No Such Printer", nullptr, nullptr), nullptr);
  // Read straight after the failed CreateICW, before another call can replace the last error.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
}

TEST_F(CoreDriverTest, PluginAreaOffsetSitsWhereEachCoreKeepsIt) {
  for (CoreKind kind : {CoreKind::Unidrv, CoreKind::PostScript}) {
    auto core = Install(kind);
    // The size has to be set before the default DEVMODE is built, since the area is part of that
    // buffer.
    core->SetPluginSize(64);
    std::vector<BYTE> dm = core->DefaultDevmode();
    qv::DevmodeView view(dm);
    ASSERT_TRUE(view.IsValid());
    auto extra = view.DriverExtraBytes();
    // Position, within the driver extra, of the word that holds the plug-in area's offset; the two
    // cores keep it in different places.
    std::size_t wordAt = kind == CoreKind::Unidrv ? 8 : 114;
    WORD offset = qv::LoadLE<WORD>(extra.data() + wordAt);
    // The offset counts from the start of the driver extra, and the area must end exactly where
    // the extra ends: with an extra of 564 bytes and an area of 64, the word would hold 500.
    EXPECT_EQ(offset + 64u, extra.size());
    EXPECT_EQ(view.DeviceName(), kind == CoreKind::Unidrv ? u"QV Office (Unidrv)" : u"QV Office (PS)");
    EXPECT_EQ(view.Short(offsetof(DEVMODEW, dmPaperSize)), DMPAPER_LETTER);
  }
}

TEST_F(CoreDriverTest, SetOptionsMovesPublicFieldsAndResolvesConflictsOnRequest) {
  auto core = Install(CoreKind::PostScript);
  auto* helper = Helper<IPrintCoreHelperPS>(core);
  std::vector<BYTE> dm = core->DefaultDevmode();
  auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
  // The 99 is none of the results expected below, so a call that left result unwritten could not
  // pass for one without a conflict.
  DWORD written = 0, result = 99;

  PRINT_FEATURE_OPTION pairs[] = {{"PageSize", "A4"}, {"Duplex", "DuplexTumble"}};
  ASSERT_EQ(helper->SetOptions(devmode, static_cast<DWORD>(dm.size()), TRUE, pairs, 2, &written, &result), S_OK);
  EXPECT_EQ(written, 2u);
  EXPECT_EQ(result, SETOPTIONS_RESULT_NO_CONFLICT);
  // The view reads dm itself, which SetOptions changes in place; each PostScript option must also
  // show in its public field, DuplexTumble as DMDUP_HORIZONTAL.
  qv::DevmodeView view(dm);
  EXPECT_EQ(view.Short(offsetof(DEVMODEW, dmPaperSize)), DMPAPER_A4);
  EXPECT_EQ(view.Short(offsetof(DEVMODEW, dmDuplex)), DMDUP_HORIZONTAL);

  // Transparencies cannot be printed on both sides: the core moves Duplex when asked to resolve.
  PRINT_FEATURE_OPTION transparency[] = {{"MediaType", "Transparency"}};
  // Works on a copy, so that dm still holds DuplexTumble without a conflict when the same request
  // is made again with resolving switched on.
  std::vector<BYTE> unresolved = dm;
  ASSERT_EQ(helper->SetOptions(reinterpret_cast<DEVMODEW*>(unresolved.data()), static_cast<DWORD>(unresolved.size()),
                               FALSE, transparency, 1, &written, &result),
            S_OK);
  // An unresolved conflict is still S_OK: the caller learns of it only from result, and Duplex
  // stays as it was.
  EXPECT_EQ(result, SETOPTIONS_RESULT_CONFLICT_REMAINED);
  EXPECT_EQ(OptionOf(helper, "Duplex", &unresolved), "DuplexTumble");
  ASSERT_EQ(helper->SetOptions(devmode, static_cast<DWORD>(dm.size()), TRUE, transparency, 1, &written, &result), S_OK);
  EXPECT_EQ(result, SETOPTIONS_RESULT_CONFLICT_RESOLVED);
  EXPECT_EQ(OptionOf(helper, "Duplex", &dm), "None");
  EXPECT_EQ(OptionOf(helper, "MediaType", &dm), "Transparency");
  // The last call recorded is the OptionOf just above; the word devmode marks a question about a
  // passed buffer and not about the core's own settings.
  EXPECT_EQ(core->Calls().back(), "GetOption MediaType devmode");
}

TEST_F(CoreDriverTest, RefusedOrCrashingCallsChangeNothing) {
  auto core = Install(CoreKind::Unidrv);
  auto* helper = Helper<IPrintCoreHelperUni>(core);
  // Makes the core turn down one valid option, so that a list can fail part of the way through.
  core->RefuseOption("Duplex", "VERTICAL");
  std::vector<BYTE> before = core->CurrentDevmode();
  PRINT_FEATURE_OPTION pairs[] = {{"PaperSize", "A4"}, {"Duplex", "VERTICAL"}};
  DWORD written = 9, result = 0;
  EXPECT_EQ(helper->SetOptions(nullptr, 0, TRUE, pairs, 2, &written, &result), E_FAIL);
  // The pairs are taken in order: PaperSize succeeds and is counted, then Duplex is refused. The
  // count reports that one success although nothing is kept, so a caller must not read it as a
  // number of stored settings.
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(core->CurrentDevmode(), before);
  PRINT_FEATURE_OPTION unknown[] = {{"PaperSize", "A0"}};
  // An option the description does not list is E_INVALIDARG, unlike the E_FAIL for a known option
  // that the core refuses.
  EXPECT_EQ(helper->SetOptions(nullptr, 0, TRUE, unknown, 1, &written, &result), E_INVALIDARG);
  EXPECT_EQ(core->CurrentDevmode(), before);

  core->CrashIn("SetOptions");
  PRINT_FEATURE_OPTION a4[] = {{"PaperSize", "A4"}};
  // The crash is raised as a C++ exception, which lets the test go on and check that the half-made
  // call left the settings alone.
  EXPECT_THROW(helper->SetOptions(nullptr, 0, TRUE, a4, 1, &written, &result), qv::AccessViolation);
  EXPECT_EQ(core->CurrentDevmode(), before);
  EXPECT_EQ(OptionOf(helper, "PaperSize"), "LETTER");
}

TEST_F(CoreDriverTest, DevmodesThatLieAboutTheirSizeAreRefused) {
  auto core = Install(CoreKind::PostScript);
  auto* helper = Helper<IPrintCoreHelperPS>(core);
  std::vector<BYTE> dm = core->DefaultDevmode();
  const DWORD full = static_cast<DWORD>(dm.size());
  // Takes the bytes by value, so each case is spoiled in its own copy and dm stays valid for the
  // next.
  auto setWord = [](std::vector<BYTE> bytes, std::size_t offset, WORD value) {
    qv::StoreLE<WORD>(bytes.data() + offset, value);
    return bytes;
  };
  // The announced cbSize is held apart from the bytes, because some cases spoil the buffer and
  // others only the announcement. An extra of 100 bytes ends before the PostScript core's offset
  // word at 114; the word at sizeof(DEVMODEW) is the first of the driver extra; and 72 bytes end
  // just after dmSize and dmDriverExtra.
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD cbSize;
  } cases[] = {
      {"buffer shorter than dmSize + dmDriverExtra", dm, full - 1},
      {"driver extra too small for the core's part", setWord(dm, offsetof(DEVMODEW, dmDriverExtra), 100), full},
      {"dmSize beyond the buffer", setWord(dm, offsetof(DEVMODEW, dmSize), 0xFFF0), full},
      {"another core's signature", setWord(dm, sizeof(DEVMODEW), 0x4141), full},
      {"only the size fields", dm, 72},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    LPCSTR option = nullptr;
    EXPECT_EQ(helper->GetOption(reinterpret_cast<DEVMODEW*>(c.bytes.data()), c.cbSize, "PageSize", &option),
              E_INVALIDARG);
    PRINT_FEATURE_OPTION a4[] = {{"PageSize", "A4"}};
    std::vector<BYTE> copy = c.bytes;
    DWORD written = 0, result = 0;
    EXPECT_EQ(helper->SetOptions(reinterpret_cast<DEVMODEW*>(copy.data()), c.cbSize, TRUE, a4, 1, &written, &result),
              E_INVALIDARG);
    // A refused SetOptions must leave the caller's buffer byte for byte as it was, including in
    // the case where only the announced size is wrong.
    EXPECT_EQ(copy, c.bytes);
  }
}

TEST_F(CoreDriverTest, PpdImageableAreasAreMeasuredFromThePapersTopEdge) {
  // The PPD counts from the bottom-left corner: 30 points kept clear at the bottom, 12 at the top.
  const auto path = (Root() / "margins.ppd").string();
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before ReadPpd opens it.
  std::ofstream(path, std::ios::binary)
      << "*PPD-Adobe: \"4.3\"\n*OpenUI *PageSize/Page Size: PickOne\n*DefaultPageSize: A4\n"
         "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
         "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"12 30 583 830\"\n"
         "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n";
  const auto description = qv::coredriver::ReadPpd(path);
  const int page = description.FindFeature("PageSize");
  // The index is checked before it is used, since a feature that is not found has no valid place
  // in the vector.
  ASSERT_GE(page, 0);
  ASSERT_EQ(description.features[page].options.size(), 1u);
  const auto& area = description.features[page].options[0].imageableArea;
  ASSERT_TRUE(area.has_value());
  // The PPD gives left 12, bottom 30, right 583 and top 830. The unequal margins matter: with
  // equal ones, a mix-up of top and bottom would go unseen. The bottom edge is 842 - 30 = 812
  // points from the top, which gives 286456.
  EXPECT_EQ(area->left, 4233);
  EXPECT_EQ(area->top, 4233);       // 842 - 830 points
  EXPECT_EQ(area->right, 205669);   // 583 points
  EXPECT_EQ(area->bottom, 286456);  // 842 - 30 points
}

TEST_F(CoreDriverTest, BrokenCoreDescriptionsAreClearErrors) {
  // Each text breaks one rule: a brace missing or left over, no feature at all, a feature without
  // options, a file that includes itself, or a PPD with no valid header or with nothing after it.
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"unbalanced.gpd", "*Feature: A\n{\n *Option: X { *Name: \"x\" }\n"},
      {"extra-brace.gpd", "*Feature: A\n{\n *Option: X\n}\n}\n"},
      {"no-features.gpd", "*ModelName: \"x\"\n"},
      {"no-options.gpd", "*Feature: A\n{\n *Name: \"A\"\n}\n"},
      {"self-include.gpd", "*Include: \"self-include.gpd\"\n"},
      {"garbage.ppd", "\x01\x02 not a ppd"},
      {"empty.ppd", "*PPD-Adobe: \"4.3\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = (Root() / c.name).string();
    std::ofstream(path, std::ios::binary) << c.text;
    // The file's extension alone decides which of the two readers gets it.
    bool ppd = std::string(c.name).ends_with(".ppd");
    EXPECT_THROW(ppd ? qv::coredriver::ReadPpd(path) : qv::coredriver::ReadGpd(path), std::invalid_argument);
  }
  // A name that is not installed gives the same exception type as a broken description, so callers
  // can handle both with one catch.
  EXPECT_THROW(CoreDriver::ForPrinter(u"No Such Printer"), std::invalid_argument);
}

TEST_F(CoreDriverTest, HostileGpdIncludesEndAtTheLoadBounds) {
  // Writes a file under Root() and returns its full path, so it can be used directly as the
  // argument of errorOf.
  auto put = [&](const std::string& name, const std::string& text) {
    std::ofstream(Root() / name, std::ios::binary) << text;
    return (Root() / name).string();
  };
  // Turns the outcome into text: the exception's message, or "loaded" when the file was accepted.
  // An exception of another type passes through and fails the test.
  auto errorOf = [](const std::string& path) -> std::string {
    try {
      qv::coredriver::ReadGpd(path);
    } catch (const std::invalid_argument& e) {
      return e.what();
    }
    return "loaded";
  };
  // Fan-out: files of about 2.3 KB, each including the next eight times. The description loader's
  // set of 17 files nests deeper than GPD includes may; 9 files stay within the depth and would
  // open 8^8 files unbounded.
  const std::string padding = "*Pad: \"" + std::string(2300, 'p') + "\"\n";
  // Builds a chain in which each file includes the next one eight times and the last includes
  // nothing. Level n is thus opened 8^n times: with 9 files the deepest level alone would mean 8^8
  // = 16777216 opens.
  auto fanOut = [&](int files) {
    for (int i = 0; i < files; ++i) {
      std::string text = padding;
      if (i + 1 < files)
        for (int k = 0; k < 8; ++k) text += "*Include: \"fan" + std::to_string(i + 1) + ".gpd\"\n";
      put("fan" + std::to_string(i) + ".gpd", text);
    }
    return errorOf((Root() / "fan0.gpd").string());
  };
  EXPECT_NE(fanOut(17).find("includes nested too deeply"), std::string::npos);
  // The second set reuses the names of the first. It must rewrite fan8.gpd, now the last file,
  // without includes; otherwise the old chain would go on and the depth limit would answer instead
  // of the file limit.
  EXPECT_NE(fanOut(9).find("opens more than 1024 files"), std::string::npos);

  // Copies: a file with a 64 KiB value included 4096 times from one file would be 268 MB of entries.
  put("wide.gpd", "*Wide: \"" + std::string(64 * 1024, 'w') + "\"\n");
  std::string copies;
  for (int i = 0; i < 4096; ++i) copies += "*Include: \"wide.gpd\"\n";
  EXPECT_NE(errorOf(put("copies.gpd", copies)).find("more than"), std::string::npos);

  // Many small entries: bounded by the entry count before the bytes.
  std::string small;
  for (int i = 0; i < 1000; ++i) small += "*A: 1\n";
  put("small.gpd", small);
  std::string many;
  // 300 includes stay below the limit of 1024 files, while 300 * 1000 entries pass the limit of
  // 200000 by the 201st include at the latest.
  for (int i = 0; i < 300; ++i) many += "*Include: \"small.gpd\"\n";
  EXPECT_NE(errorOf(put("many.gpd", many)).find("more than 200000 entries"), std::string::npos);

  // The #DEFINE set of the description loader is no GPD: a clear error at once.
  std::string define = "#DEFINE X " + std::string(64 * 1024, 'x') + "\n*V: X";
  // With the loop the value names X 4096 times; expanded, each would stand for 64 KiB, about 268
  // MB in all. The reader has to stop at the first character, before any such work.
  for (int i = 1; i < 4096; ++i) define += ".X";
  EXPECT_NE(errorOf(put("define.gpd", define + "\n")).find("must start with '*'"), std::string::npos);
}

}  // namespace

namespace {

// The user-interface helper keeps every SetOptions call with exactly the bytes announced, and
// refuses buffers that are not feature/option pairs ending in an empty string.
TEST_F(CoreDriverTest, CoreUiRecordsEachSetOptionsWithItsBytes) {
  auto core = Install(CoreKind::PostScript);
  IPrintCoreUI2* ui = core->CreateCoreUI();
  // A successful QueryInterface adds a reference, which the Release below gives back. The last
  // line of the test depends on this balance.
  void* same = nullptr;
  ASSERT_EQ(ui->QueryInterface(IID_IPrintCoreUI2, &same), S_OK);
  EXPECT_EQ(same, ui);
  ui->Release();
  void* other = nullptr;
  EXPECT_EQ(ui->QueryInterface(IID_IPrintCoreHelperPS, &other), E_NOINTERFACE);

  // An arbitrary pointer value; this test only compares it with what was recorded.
  auto* sheet = reinterpret_cast<POEMUIOBJ>(0x1234);
  // The literals are split after some NULs because a digit that follows \0 would be read as part
  // of the octal escape: "\016384" would start with the character \016. The explicit lengths keep
  // the embedded NULs, for example 10 + 6 + 1 = 17 for the first case.
  struct Case {
    std::string bytes;
    DWORD flags;
    HRESULT hr;
  } cases[] = {
      {std::string("%PSMemory\0"
                   "16384\0\0",
                   17),
       SETOPTIONS_FLAG_KEEP_CONFLICT, S_OK},
      {std::string("A\0"
                   "1\0B\0"
                   "2\0\0",
                   9),
       SETOPTIONS_FLAG_RESOLVE_CONFLICT, S_OK},
      {std::string("%PSMemory\0"
                   "16384\0",
                   16),
       SETOPTIONS_FLAG_KEEP_CONFLICT, E_INVALIDARG},    // no closing string
      {std::string("Lonely\0\0", 8), 0, E_INVALIDARG},  // a feature alone
      {std::string("A\0"
                   "1\0\0trailing",
                   13),
       0, E_INVALIDARG},                        // bytes after the end
      {std::string("\0", 1), 0, E_INVALIDARG},  // no pair
  };
  for (const auto& c : cases) {
    DWORD result = 99;
    EXPECT_EQ(ui->SetOptions(sheet, c.flags, c.bytes.data(), static_cast<DWORD>(c.bytes.size()), &result), c.hr)
        << c.bytes;
    if (c.hr == S_OK) {
      EXPECT_EQ(result, SETOPTIONS_RESULT_NO_CONFLICT);
    }
  }
  DWORD result = 0;
  EXPECT_EQ(ui->SetOptions(sheet, 0, nullptr, 0, &result), E_INVALIDARG);

  const auto calls = core->CoreUiSetOptionsCalls();
  // Refused calls are recorded as well as accepted ones, so there is one entry for each case and
  // one for the call with the null buffer.
  ASSERT_EQ(calls.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(calls[i].uiObject, sheet);
    EXPECT_EQ(calls[i].flags, cases[i].flags);
    EXPECT_EQ(std::string(calls[i].bytes.begin(), calls[i].bytes.end()), cases[i].bytes);
  }
  EXPECT_TRUE(calls.back().bytes.empty());
  // The first case also shows the readable form in the general call list, with flags as a number
  // and the pair joined by an equals sign.
  EXPECT_EQ(core->Calls().front(), "CoreUI.SetOptions flags=2 %PSMemory=16384");

  // A scripted answer, and a crash inside the core, as a test asks for them.
  core->AnswerCoreUiSetOptions(E_FAIL, SETOPTIONS_RESULT_CONFLICT_REMAINED);
  // The buffer is the valid one from the first case, so both the failure and the result word can
  // only come from the scripted answer.
  EXPECT_EQ(ui->SetOptions(sheet, 2, cases[0].bytes.data(), 17, &result), E_FAIL);
  EXPECT_EQ(result, SETOPTIONS_RESULT_CONFLICT_REMAINED);
  core->CrashIn("CoreUI.SetOptions");
  EXPECT_THROW(ui->SetOptions(sheet, 2, cases[0].bytes.data(), 17, &result), qv::AccessViolation);
  // The count is zero only if the failed QueryInterface and the crashed call left no reference
  // behind.
  EXPECT_EQ(ui->Release(), 0u);
}

}  // namespace

namespace {

// What one DevMode request carried, as the hook saw it.
struct Request {
  DWORD mode;
  bool publicIn;
  bool privateIn;
  std::ptrdiff_t outAt;  // pOEMDMOut from the start of pPublicDMOut; -1 without one
  // The size as the core passed it in, recorded before the hook writes its own.
  DWORD bufSize;
};

// A DevMode entry that answers a 16-byte area, fills it with `fill` at DEFAULT and records each
// request.
struct RecordingHook {
  std::vector<Request> requests;
  BYTE fill = 0x5A;
  HRESULT Answer(DWORD mode, OEMDMPARAM* param) {
    // The request is noted before it is answered, so the record shows the core's input and not the
    // hook's output. The offset is a plain pointer difference, which has meaning only because both
    // output pointers lie in one buffer.
    const BYTE* out = reinterpret_cast<const BYTE*>(param->pPublicDMOut);
    requests.push_back({mode, param->pPublicDMIn != nullptr, param->pOEMDMIn != nullptr,
                        out && param->pOEMDMOut ? static_cast<const BYTE*>(param->pOEMDMOut) - out : -1,
                        param->cbBufSize});
    if (mode == OEMDM_SIZE) param->cbBufSize = 16;
    if (mode == OEMDM_DEFAULT) std::memset(param->pOEMDMOut, fill, param->cbBufSize);
    // Only the first byte is marked; the rest keeps the default fill, so a test can tell a merge
    // that ran from a default that was merely left in place.
    if (mode == OEMDM_MERGE) static_cast<BYTE*>(param->pOEMDMOut)[0] = 0x77;
    return S_OK;
  }
  std::vector<DWORD> Modes() const {
    std::vector<DWORD> modes;
    for (const Request& r : requests) modes.push_back(r.mode);
    return modes;
  }
};

}  // namespace

TEST_F(CoreDriverTest, WithoutAHookDevmodesAreBuiltAsBefore) {
  for (CoreKind kind : {CoreKind::Unidrv, CoreKind::PostScript}) {
    auto core = Install(kind);
    core->SetPluginSize(24);
    // The expected bytes are built directly from the description, with the same name and a 24-byte
    // area, and compared whole.
    const std::vector<BYTE> built = qv::coredriver::BuildDefaultDevmode(
        core->Description(), kind == CoreKind::Unidrv ? u"QV Office (Unidrv)" : u"QV Office (PS)", 24);
    EXPECT_EQ(core->DefaultDevmode(), built);
    // A merge keeps the input's public fields and the default (zero) plug-in area.
    std::vector<BYTE> input = built;
    qv::MutableDevmodeView(input).SetShort(offsetof(DEVMODEW, dmCopies), 3);
    const auto merged = core->MergeDevmode(input);
    ASSERT_TRUE(merged);
    EXPECT_EQ(qv::DevmodeView(*merged).Short(offsetof(DEVMODEW, dmCopies)), 3);
    // With no hook to fill it, the last 24 bytes, which are the plug-in's, must stay zero.
    EXPECT_TRUE(std::all_of(merged->end() - 24, merged->end(), [](BYTE b) { return b == 0; }));
  }
}

// An application's DEVMODE sets the core's own features through the public fields it names, over
// its own part; a value no option stands for changes nothing and its field is put back in step.
TEST_F(CoreDriverTest, AMergeTakesThePublicFieldsTheApplicationNamed) {
  struct Case {
    CoreKind kind;
    const char* orientation;  // the core's feature standing for dmOrientation
    const char* landscape;
    const char* longEdge;
  };
  for (const Case& c : {Case{CoreKind::Unidrv, "Orientation", "LANDSCAPE_CC90", "VERTICAL"},
                        Case{CoreKind::PostScript, "%Orientation", "Landscape", "DuplexNoTumble"}}) {
    auto core = Install(c.kind);
    auto* helper = Helper<IPrintCoreHelper>(core);
    const std::vector<BYTE> defaults = core->DefaultDevmode();
    std::vector<BYTE> application = defaults;
    qv::MutableDevmodeView view(application);
    // Replaces the whole field mask, so only these three count as named by the application.
    view.SetDword(offsetof(DEVMODEW, dmFields), DM_ORIENTATION | DM_DUPLEX | DM_COPIES);
    view.SetShort(offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE);
    view.SetShort(offsetof(DEVMODEW, dmDuplex), DMDUP_VERTICAL);
    view.SetShort(offsetof(DEVMODEW, dmCopies), 4);
    auto merged = core->MergeDevmode(application);
    ASSERT_TRUE(merged);
    EXPECT_EQ(OptionOf(helper, c.orientation, &*merged), c.landscape);
    // The same public value, DMDUP_VERTICAL, has a different option name on each core: VERTICAL on
    // Unidrv and DuplexNoTumble on PostScript.
    EXPECT_EQ(OptionOf(helper, "Duplex", &*merged), c.longEdge);
    EXPECT_EQ(qv::DevmodeView(*merged).Short(offsetof(DEVMODEW, dmOrientation)), DMORIENT_LANDSCAPE);
    EXPECT_EQ(qv::DevmodeView(*merged).Short(offsetof(DEVMODEW, dmCopies)), 4);

    // Fields the application does not name leave the core's features alone, and a value that no
    // option stands for is no setting.
    view.SetDword(offsetof(DEVMODEW, dmFields), DM_ORIENTATION);
    view.SetShort(offsetof(DEVMODEW, dmOrientation), 7);
    merged = core->MergeDevmode(application);
    ASSERT_TRUE(merged);
    // The expected value is the core's own current option, since nothing in this test has changed
    // it.
    EXPECT_EQ(OptionOf(helper, c.orientation, &*merged), OptionOf(helper, c.orientation));
    EXPECT_EQ(OptionOf(helper, "Duplex", &*merged), OptionOf(helper, "Duplex"));
    // The 7 must not survive: the field is written back from the option that is really in force.
    EXPECT_EQ(qv::DevmodeView(*merged).Short(offsetof(DEVMODEW, dmOrientation)), DMORIENT_PORTRAIT);
  }
}

// A colour option set back after monochrome survives the merge of its own DEVMODE: on Unidrv dmColor
// follows the option both ways, so the field the DEVMODE names does not take it back to monochrome,
// and automatic colour, which prints in colour too, is not taken for the plain colour option.
TEST_F(CoreDriverTest, TheColourFieldFollowsTheColourOptionBothWays) {
  struct Case {
    CoreKind kind;
    const char* feature;
    std::vector<std::pair<const char*, short>> options;  // in the order they are set
  };
  // The steps build on one another, each starting from the DEVMODE the last one left. Going from
  // AutoColor to 24bpp leaves dmColor at DMCOLOR_COLOR, so only the option itself shows the
  // change. The zeros in the PostScript row are placeholders that are not compared.
  const Case cases[] = {
      {CoreKind::Unidrv,
       "ColorMode",
       {{"Mono", DMCOLOR_MONOCHROME},
        {"24bpp", DMCOLOR_COLOR},
        {"AutoColor", DMCOLOR_COLOR},
        {"24bpp", DMCOLOR_COLOR}}},
      {CoreKind::PostScript, "ColorModel", {{"Gray", 0}, {"CMYK", 0}, {"AutoColor", 0}, {"CMYK", 0}}},
  };
  for (const Case& c : cases) {
    auto core = Install(c.kind);
    auto* helper = Helper<IPrintCoreHelper>(core);
    std::vector<BYTE> dm = core->DefaultDevmode();
    auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
    DWORD written = 0, result = 0;
    for (const auto& [option, expected] : c.options) {
      SCOPED_TRACE(option);
      PRINT_FEATURE_OPTION pair[] = {{c.feature, option}};
      ASSERT_EQ(helper->SetOptions(devmode, static_cast<DWORD>(dm.size()), FALSE, pair, 1, &written, &result), S_OK);
      // The PostScript core keeps its colour model apart from dmColor.
      if (c.kind == CoreKind::Unidrv) {
        EXPECT_EQ(qv::DevmodeView(dm).Short(offsetof(DEVMODEW, dmColor)), expected);
      }
      // Merges the DEVMODE just written into fresh defaults; the option must come through although
      // dmColor could stand for more than one of them.
      auto merged = core->MergeDevmode(dm);
      ASSERT_TRUE(merged);
      EXPECT_EQ(OptionOf(helper, c.feature, &*merged), option);
    }
  }
}

// A colour mode option that says whether it prints colour ("*Color?:") sets dmColor by that word,
// whatever its name, and an application's dmColor keeps such an option as it stands.
TEST_F(CoreDriverTest, AColourOptionsOwnFlagDecidesTheColourField) {
  const auto path = (Root() / "colour.gpd").string();
  std::ofstream(path, std::ios::binary)
      << "*Feature: ColorMode\n{\n *DefaultOption: Grey\n"
         " *Option: Grey\n {\n  *Name: \"Grey\"\n  *Color?: FALSE\n }\n"
         " *Option: PageByPage\n {\n  *Name: \"Colour where a page has it\"\n  *Color?: TRUE\n }\n"
         " *Option: Vivid\n {\n  *Name: \"Colour\"\n  *Color?: TRUE\n }\n}\n";
  const qv::coredriver::CoreDescription description = qv::coredriver::ReadGpd(path);
  // The default option is Grey, whose flag is FALSE, so the field starts as monochrome.
  std::vector<BYTE> dm = qv::coredriver::BuildDefaultDevmode(description, u"Colour", 0);
  EXPECT_EQ(qv::DevmodeView(dm).Short(offsetof(DEVMODEW, dmColor)), DMCOLOR_MONOCHROME);
  // The numbers are option positions in file order: 0 is Grey, 1 is PageByPage and 2 is Vivid.
  // Ending on 0 checks the way back from colour to monochrome.
  for (const auto& [index, colour] : {std::pair<BYTE, short>{1, DMCOLOR_COLOR}, {2, DMCOLOR_COLOR}, {0, DMCOLOR_MONOCHROME}}) {
    SCOPED_TRACE(index);
    // The list holds one option index for each feature, and this description has a single feature.
    ASSERT_TRUE(qv::coredriver::WriteOptionIndexes(description, dm, {index}));
    EXPECT_EQ(qv::DevmodeView(dm).Short(offsetof(DEVMODEW, dmColor)), colour);
    // Reads dmColor back into the option. For index 2 the value DMCOLOR_COLOR fits PageByPage as
    // well, but the option already agrees with the field and must stay at 2 instead of moving to
    // the first match.
    qv::coredriver::TakeNamedPublicFields(description, dm, DM_COLOR);
    EXPECT_EQ(qv::coredriver::ReadOptionIndexes(description, dm), std::vector<BYTE>{index});
  }
}

TEST_F(CoreDriverTest, TheHookGetsTheFourRequestsInTheCoresOrder) {
  for (CoreKind kind : {CoreKind::Unidrv, CoreKind::PostScript}) {
    auto core = Install(kind);
    RecordingHook hook;
    // The lambda holds a reference to a local of this loop turn, so it must be replaced before the
    // turn ends; the later SetDevModeHook calls do that.
    core->SetDevModeHook([&hook](DWORD mode, OEMDMPARAM* param) { return hook.Answer(mode, param); });
    // Setting the hook builds the current DEVMODE through it: SIZE, then DEFAULT into the area at
    // the DEVMODE's end, over the core's DEVMODE without the area.
    ASSERT_EQ(hook.Modes(), (std::vector<DWORD>{OEMDM_SIZE, OEMDM_DEFAULT}));
    const std::vector<BYTE> current = core->CurrentDevmode();
    EXPECT_FALSE(hook.requests[0].publicIn);
    EXPECT_TRUE(hook.requests[1].publicIn);
    // The plug-in's output area is the last 16 bytes of the very buffer pPublicDMOut points to,
    // with 16 being the size the hook gave in answer to SIZE.
    EXPECT_EQ(hook.requests[1].outAt, static_cast<std::ptrdiff_t>(current.size() - 16));
    EXPECT_EQ(hook.requests[1].bufSize, 16u);
    EXPECT_TRUE(std::all_of(current.end() - 16, current.end(), [](BYTE b) { return b == 0x5A; }));

    // An application's DEVMODE with the plug-in area: CONVERT before MERGE, both given its area.
    hook.requests.clear();
    // A new fill makes the fresh default area differ from the incoming one, which still holds
    // 0x5A.
    hook.fill = 0x11;
    auto merged = core->MergeDevmode(current);
    ASSERT_TRUE(merged);
    EXPECT_EQ(hook.Modes(), (std::vector<DWORD>{OEMDM_SIZE, OEMDM_DEFAULT, OEMDM_CONVERT, OEMDM_MERGE}));
    EXPECT_TRUE(hook.requests[2].privateIn && hook.requests[3].privateIn);
    EXPECT_EQ(hook.requests[3].outAt, static_cast<std::ptrdiff_t>(merged->size() - 16));
    // The 0x77 can only come from MERGE, so its output is what the core returned and not the
    // default made two requests earlier.
    EXPECT_EQ((*merged)[merged->size() - 16], 0x77);

    // One with only the public fields: no CONVERT.
    hook.requests.clear();
    std::vector<BYTE> publicOnly(current.begin(), current.begin() + sizeof(DEVMODEW));
    // The cut buffer still carries the old dmDriverExtra; it is set to 0 so that the header
    // announces no more bytes than are left.
    qv::StoreLE<WORD>(publicOnly.data() + offsetof(DEVMODEW, dmDriverExtra), 0);
    ASSERT_TRUE(core->MergeDevmode(publicOnly));
    EXPECT_EQ(hook.Modes(), (std::vector<DWORD>{OEMDM_SIZE, OEMDM_DEFAULT, OEMDM_MERGE}));

    // A refused DEFAULT leaves the area zero; a refused MERGE keeps the default area.
    core->SetDevModeHook([](DWORD mode, OEMDMPARAM* param) {
      if (mode == OEMDM_SIZE) param->cbBufSize = 8;
      // SIZE still succeeds, so the core makes room for 8 bytes, and each later request is
      // refused.
      return mode == OEMDM_SIZE ? S_OK : E_FAIL;
    });
    const std::vector<BYTE> refused = core->CurrentDevmode();
    EXPECT_TRUE(std::all_of(refused.end() - 8, refused.end(), [](BYTE b) { return b == 0; }));
    // Not a DEVMODE at all.
    EXPECT_FALSE(core->MergeDevmode(std::vector<BYTE>(10, 0xFF)));
    core->SetDevModeHook(nullptr);
  }
}
