// The print-ticket provider: the class factory's second object, its answers and its ticket edits.
#include "ui/core/entry/oem_pt_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/description/support/core_driver_kind.h"
#include "platform/com/com_ref.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/oem_ui.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/case_name.h"
#include "platform/testing/machine_fixture.h"
#include "ui/core/data/print_schema_document.h"
#include "ui/core/entry/ui_dll_entry.h"
#include "ui/core/entry/ui_plugin_state.h"

namespace {

using qv::ComRef;
using qv::spooler::CoreKind;
using Qvpf::kPrivateNamespace;
using Qvpf::UiState;

// Held as std::u16string so that the documents below can be put together with operator+.
const std::u16string kPsf = Qvpf::kPsfNamespace;
const std::u16string kPsk = Qvpf::kPskNamespace;

// A ticket, or with `root` another root element of the same content.
std::u16string Ticket(const std::u16string& privateDeclaration, const std::u16string& privateName,
                      const std::u16string& root = u"psf:PrintTicket") {
  // The N-up feature and the one called privateName are the candidates for removal;
  // psk:PageMediaSize is the control that has to survive. privateDeclaration is pasted straight
  // into the root's tag, so it is either empty or starts with a space.
  return u"<" + root + u" xmlns:psf=\"" + kPsf + u"\" xmlns:psk=\"" + kPsk + u"\"" + privateDeclaration +
         u" version=\"1\">"
         u"<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option name=\"psk:PagesPerSheet\"/>"
         u"</psf:Feature>"
         u"<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>"
         u"<psf:Feature name=\"" +
         privateName + u"\"/></" + root + u">";
}

class PTProviderTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The plug-in's state belongs to the process, and the exact liveObjects counts below hold only
    // if no earlier test's objects are in it.
    Qvpf::ResetUiPluginStateForTest();
  }
  void TearDown() override {
    // The objects go before the printer handle is closed and before the state is reset; a provider
    // released later would change liveObjects after the reset.
    provider_.reset();
    helper_.reset();
    if (printer_) ClosePrinter(printer_);
    Qvpf::ResetUiPluginStateForTest();
    MachineTest::TearDown();
  }

  void Install(CoreKind kind) {
    ASSERT_EQ(qv::spooler::InstallPrinter({kPrinter, u"", SamplesBuildDir() / "driver", kind}), ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(kPrinter, &printer_, &defaults));
    core_ = qv::coredriver::CoreDriver::ForPrinter(kPrinter);
    helper_ = ComRef<IUnknown>(core_->CreateHelper());
  }
  // The class id is the provider's even when a test wants IPrintOemUI2: the factory stores none,
  // so iid alone decides which object comes back. The factory reference ends with this call.
  HRESULT Create(REFIID iid, void** out) {
    ComRef<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(CLSID_OEMPTPROVIDER, IID_IClassFactory, factory.putVoid()), S_OK);
    return factory->CreateInstance(nullptr, iid, out);
  }
  // Made on first use and kept by the fixture, so the returned pointer is borrowed and good until
  // TearDown. Tests that count live objects or replace the helper's kind call Create instead.
  IPrintOemPrintTicketProvider* Provider() {
    if (!provider_) {
      EXPECT_EQ(Create(IID_IPrintOemPrintTicketProvider, provider_.putVoid()), S_OK);
    }
    return provider_.get();
  }
  ComRef<IXMLDOMDocument2> Load(const std::u16string& text) {
    ComRef<IXMLDOMDocument2> document;
    EXPECT_EQ(qv::xml::CreateXmlObject(CLSID_DOMDocument60, nullptr, IID_IXMLDOMDocument2, document.putVoid()), S_OK);
    // loadXML only reads the string, so it stays this function's to free.
    BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    VARIANT_BOOL ok = VARIANT_FALSE;
    document->loadXML(b, &ok);
    SysFreeString(b);
    EXPECT_EQ(ok, VARIANT_TRUE);
    return document;
  }
  // Serialises the whole document, which lets a test prove that nothing was edited by comparing
  // the text before and after.
  static std::u16string Xml(IXMLDOMDocument2* document) {
    BSTR xml = nullptr;
    document->get_xml(&xml);
    std::u16string text(xml, SysStringLen(xml));
    SysFreeString(xml);
    return text;
  }
  // Compares the name as written, prefix included. Since the opening quote is part of the search,
  // JobIsSetByPrintTicket is not found in name="ns0000:JobIsSetByPrintTicket".
  static bool Has(const std::u16string& xml, std::u16string_view name) {
    return xml.find(u"name=\"" + std::u16string(name) + u"\"") != std::u16string::npos;
  }

  static constexpr const char16_t* kPrinter = u"QV Office MFP C4500";
  HANDLE printer_ = nullptr;
  std::shared_ptr<qv::coredriver::CoreDriver> core_;
  ComRef<IUnknown> helper_;
  ComRef<IPrintOemPrintTicketProvider> provider_;
};

// Installing a PostScript printer is not enough to withhold the provider; the published helper is
// what switches the factory over. The same request is therefore made before and after publishing.
TEST_F(PTProviderTest, FactoryGivesTheProviderUntilAPScriptHelperWasPublished) {
  Install(CoreKind::PostScript);
  void* out = nullptr;
  ASSERT_EQ(Create(IID_IPrintOemPrintTicketProvider, &out), S_OK);
  // One and not two: the IOemUI that was tried first and refused the interface is already gone.
  EXPECT_EQ(UiState().liveObjects, 1);
  static_cast<IUnknown*>(out)->Release();
  EXPECT_EQ(UiState().liveObjects, 0);

  ComRef<IPrintOemUI2> ui;
  ASSERT_EQ(Create(IID_IPrintOemUI2, ui.putVoid()), S_OK);
  ASSERT_EQ(ui->PublishDriverInterface(helper_.get()), S_OK);
  // A non-null start value shows that a refused request clears the caller's pointer.
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(Create(IID_IPrintOemPrintTicketProvider, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // The one left is ui itself; the refused second IOemUI is destroyed and no provider was made.
  EXPECT_EQ(UiState().liveObjects, 1);
}

// Counterpart of the test above: a helper is published here too, but it is not a PScript5 one, so
// the factory still goes on to the provider after the IOemUI refuses.
TEST_F(PTProviderTest, UnidrvCoreKeepsTheProviderAvailable) {
  Install(CoreKind::Unidrv);
  ComRef<IPrintOemUI2> ui;
  ASSERT_EQ(Create(IID_IPrintOemUI2, ui.putVoid()), S_OK);
  ASSERT_EQ(ui->PublishDriverInterface(helper_.get()), S_OK);
  ComRef<IPrintOemPrintTicketProvider> provider;
  EXPECT_EQ(Create(IID_IPrintOemPrintTicketProvider, provider.putVoid()), S_OK);
}

TEST_F(PTProviderTest, VersionsBindingAndNamespaceAnswers) {
  Install(CoreKind::Unidrv);
  IPrintOemPrintTicketProvider* provider = Provider();
  INT* versions = nullptr;
  INT count = 0;
  EXPECT_EQ(provider->GetSupportedVersions(printer_, nullptr, &count), E_INVALIDARG);
  ASSERT_EQ(provider->GetSupportedVersions(printer_, &versions, &count), S_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(versions[0], 1);
  // The provider allocates the array with the COM task allocator and the caller frees it.
  CoTaskMemFree(versions);

  // The three start values differ from every answer expected below, so an output that was left
  // untouched shows up.
  OEMPTOPTS options = 7;
  INT namespaceCount = 5;
  BSTR* namespaces = reinterpret_cast<BSTR*>(1);
  // Version 2 is not the one GetSupportedVersions reported. The refusal still sets the count to 0
  // and the array to null, so a caller cleaning up after it finds nothing to free.
  EXPECT_EQ(provider->BindPrinter(printer_, 2, &options, &namespaceCount, &namespaces),
            static_cast<HRESULT>(0x80040001u));
  EXPECT_EQ(namespaceCount, 0);
  EXPECT_EQ(namespaces, nullptr);
  EXPECT_EQ(provider->BindPrinter(printer_, 1, nullptr, &namespaceCount, &namespaces), E_INVALIDARG);
  ASSERT_EQ(provider->BindPrinter(printer_, 1, &options, &namespaceCount, &namespaces), S_OK);
  EXPECT_EQ(options, 0u);
  ASSERT_EQ(namespaceCount, 1);
  EXPECT_EQ(std::u16string(namespaces[0], SysStringLen(namespaces[0])), kPrivateNamespace);
  // Ownership has two levels: the string inside is freed first, with SysFreeString, and then the
  // array that holds its pointer.
  SysFreeString(namespaces[0]);
  CoTaskMemFree(namespaces);

  BSTR uri = nullptr;
  EXPECT_EQ(provider->QueryDeviceDefaultNamespace(nullptr), E_INVALIDARG);
  ASSERT_EQ(provider->QueryDeviceDefaultNamespace(&uri), S_OK);
  EXPECT_EQ(std::u16string(uri), kPrivateNamespace);
  SysFreeString(uri);

  // Any ticket validates without being read; an empty document is one.
  ComRef<IXMLDOMDocument2> empty;
  ASSERT_EQ(qv::xml::CreateXmlObject(CLSID_DOMDocument60, nullptr, IID_IXMLDOMDocument2, empty.putVoid()), S_OK);
  // This is a success code other than S_OK, so a caller has to test it with SUCCEEDED and not by
  // comparing with S_OK.
  EXPECT_EQ(provider->ValidatePrintTicket(empty.get()), static_cast<HRESULT>(0x00040001));
  EXPECT_EQ(provider->ValidatePrintTicket(nullptr), E_INVALIDARG);
  EXPECT_EQ(provider->ExpandIntentOptions(empty.get()), S_OK);
}

TEST_F(PTProviderTest, HelperIsTakenOnceAndOnlyACoreHelperCounts) {
  Install(CoreKind::Unidrv);
  // The concrete class is needed for CoreHelper and IsPScript, which the COM interface does not
  // have.
  auto* provider = static_cast<Qvpf::COemPTProvider*>(Provider());
  EXPECT_EQ(provider->PublishPrintTicketHelperInterface(nullptr), E_INVALIDARG);
  // A genuine object of the core, yet not a helper: it is refused by the interfaces it lacks, and
  // the empty slot stays open for the real helper published next.
  ComRef<IUnknown> coreUi(core_->CreateCoreUI());
  EXPECT_EQ(provider->PublishPrintTicketHelperInterface(coreUi.get()), E_FAIL);
  EXPECT_EQ(provider->CoreHelper(), nullptr);
  ASSERT_EQ(provider->PublishPrintTicketHelperInterface(helper_.get()), S_OK);
  EXPECT_FALSE(provider->IsPScript());
  IPrintCoreHelper* first = provider->CoreHelper();
  // A second, distinct helper, so that comparing pointers tells which was kept. Publishing it
  // answers S_OK although the first stays in place.
  ComRef<IUnknown> other(core_->CreateHelper());
  EXPECT_EQ(provider->PublishPrintTicketHelperInterface(other.get()), S_OK);
  EXPECT_EQ(provider->CoreHelper(), first);
}

TEST_F(PTProviderTest, ATicketMadeDevmodeIsMarkedThroughTheHelper) {
  Install(CoreKind::Unidrv);
  IPrintOemPrintTicketProvider* provider = Provider();
  // The ticket carries no JobIsSetByPrintTicket feature, so the option set below comes from the
  // conversion itself and not from the ticket's content.
  ComRef<IXMLDOMDocument2> ticket = Load(Ticket(u"", u"psk:PageMediaSize"));
  std::vector<BYTE> devmode = core_->DefaultDevmode();
  const std::vector<BYTE> before = devmode;
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  const ULONG size = static_cast<ULONG>(devmode.size());
  BYTE privatePart[4] = {};
  // Drops what the set-up may have logged, so that the call list holds only what the provider asks
  // for.
  core_->ClearCalls();
  // Before a helper was published nothing is asked and nothing changes.
  EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket.get(), size, dm, sizeof privatePart, privatePart), S_OK);
  EXPECT_TRUE(core_->Calls().empty());
  EXPECT_EQ(devmode, before);
  ASSERT_EQ(provider->PublishPrintTicketHelperInterface(helper_.get()), S_OK);
  EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket.get(), size, dm, sizeof privatePart, privatePart), S_OK);
  EXPECT_EQ(core_->Calls(), std::vector<std::string>{"SetOptions resolve=1 IsSetByPrintTicket=True"});
  // Each row spoils exactly one of the five arguments. Both conversions take the same five in a
  // different order, so one table serves both directions.
  struct Bad {
    IXMLDOMDocument2* ticket;
    ULONG size;
    DEVMODEW* devmode;
    ULONG privateSize;
    PVOID privatePart;
  } bad[] = {{nullptr, size, dm, 4, privatePart},
             {ticket.get(), 0, dm, 4, privatePart},
             {ticket.get(), size, nullptr, 4, privatePart},
             {ticket.get(), size, dm, 0, privatePart},
             {ticket.get(), size, dm, 4, nullptr}};
  for (const auto& b : bad) {
    EXPECT_EQ(provider->ConvertPrintTicketToDevMode(b.ticket, b.size, b.devmode, b.privateSize, b.privatePart),
              E_INVALIDARG);
    EXPECT_EQ(provider->ConvertDevModeToPrintTicket(b.size, b.devmode, b.privateSize, b.privatePart, b.ticket),
              E_INVALIDARG);
  }
  // Only the capabilities document is required here; the ticket may be null, as the removal test
  // below relies on.
  EXPECT_EQ(provider->CompletePrintCapabilities(ticket.get(), nullptr), E_INVALIDARG);
}

// Which features a ticket and a capabilities document keep, by core and by how the private
// namespace is declared.
struct RemovalCase {
  const char* name;
  CoreKind core;
  // Text for the root's tag that binds a prefix to the private namespace; empty when the document
  // declares none.
  std::u16string privateDeclaration;
  std::u16string privateName;
  // Whether both the N-up feature and privateName are expected to disappear; false means the
  // document must come back unchanged.
  bool removed;
};

class PTProviderRemovalTest : public PTProviderTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(PTProviderRemovalTest, UnidrvDropsTheTwoFeaturesAndPScriptKeepsTheDocument) {
  const RemovalCase& c = GetParam();
  Install(c.core);
  IPrintOemPrintTicketProvider* provider = Provider();
  ASSERT_EQ(provider->PublishPrintTicketHelperInterface(helper_.get()), S_OK);
  std::vector<BYTE> devmode = core_->DefaultDevmode();
  BYTE privatePart[4] = {};
  // Pass 0 edits a ticket through ConvertDevModeToPrintTicket, pass 1 a capabilities document
  // through CompletePrintCapabilities. Each pass loads its own document because the edit happens
  // in place.
  for (int document = 0; document < 2; ++document) {
    ComRef<IXMLDOMDocument2> ticket =
        Load(Ticket(c.privateDeclaration, c.privateName, document == 0 ? u"psf:PrintTicket" : u"psf:PrintCapabilities"));
    const std::u16string before = Xml(ticket.get());
    if (document == 0) {
      EXPECT_EQ(provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(devmode.size()),
                                                      reinterpret_cast<DEVMODEW*>(devmode.data()), sizeof privatePart,
                                                      privatePart, ticket.get()),
                S_OK);
    } else {
      EXPECT_EQ(provider->CompletePrintCapabilities(nullptr, ticket.get()), S_OK);
    }
    const std::u16string after = Xml(ticket.get());
    // Comparing the full text is stricter than looking for the features: any other change on a
    // PScript5 core would fail as well.
    if (!c.removed) {
      EXPECT_EQ(after, before) << c.name << " document " << document;
      continue;
    }
    EXPECT_FALSE(Has(after, u"psk:JobNUpAllDocumentsContiguously")) << c.name;
    EXPECT_FALSE(Has(after, c.privateName)) << c.name;
    EXPECT_TRUE(Has(after, u"psk:PageMediaSize")) << c.name;
  }
}

// The first two cases differ in how the private feature is written, with a prefix bound to the
// private namespace or bare with no declaration; Unidrv has to drop both. The third repeats the
// first on PostScript, so the core alone accounts for the opposite result.
INSTANTIATE_TEST_SUITE_P(
    Documents, PTProviderRemovalTest,
    ::testing::Values(
        RemovalCase{"UnidrvPrefixed", CoreKind::Unidrv, u" xmlns:ns0000=\"" + std::u16string(kPrivateNamespace) + u"\"",
                    u"ns0000:JobIsSetByPrintTicket", true},
        RemovalCase{"UnidrvUndeclared", CoreKind::Unidrv, u"", u"JobIsSetByPrintTicket", true},
        RemovalCase{"PScript", CoreKind::PostScript,
                    u" xmlns:ns0000=\"" + std::u16string(kPrivateNamespace) + u"\"", u"ns0000:JobIsSetByPrintTicket",
                    false}),
    qv::test::CaseName());

TEST_F(PTProviderTest, ADocumentWithoutRootOrANestedFeatureIsLeftAlone) {
  Install(CoreKind::Unidrv);
  IPrintOemPrintTicketProvider* provider = Provider();
  ASSERT_EQ(provider->PublishPrintTicketHelperInterface(helper_.get()), S_OK);
  ComRef<IXMLDOMDocument2> empty;
  ASSERT_EQ(qv::xml::CreateXmlObject(CLSID_DOMDocument60, nullptr, IID_IXMLDOMDocument2, empty.putVoid()), S_OK);
  // ValidatePrintTicket accepts such an empty document, but this entry looks at the root element
  // and refuses when there is none.
  EXPECT_EQ(provider->CompletePrintCapabilities(nullptr, empty.get()), E_INVALIDARG) << "no root: no capabilities";
  // Only a direct child of the root is removed.
  ComRef<IXMLDOMDocument2> nested =
      Load(u"<psf:PrintCapabilities xmlns:psf=\"" + kPsf + u"\" xmlns:psk=\"" + kPsk +
           u"\"><psf:Feature name=\"psk:Outer\"><psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"/>"
           u"</psf:Feature></psf:PrintCapabilities>");
  const std::u16string before = Xml(nested.get());
  EXPECT_EQ(provider->CompletePrintCapabilities(nullptr, nested.get()), S_OK);
  EXPECT_EQ(Xml(nested.get()), before);
  // A nested feature of the name, met first, does not hide the root's own.
  ComRef<IXMLDOMDocument2> both =
      Load(u"<psf:PrintCapabilities xmlns:psf=\"" + kPsf + u"\" xmlns:psk=\"" + kPsk +
           u"\"><psf:Feature name=\"psk:Outer\"><psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"/>"
           u"</psf:Feature><psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"/></psf:PrintCapabilities>");
  EXPECT_EQ(provider->CompletePrintCapabilities(nullptr, both.get()), S_OK);
  // Only the root's own copy went, which leaves exactly the text of the nested document. A search
  // that stopped at the first match in document order would meet the nested feature and miss the
  // one to remove.
  EXPECT_EQ(Xml(both.get()), Xml(nested.get()));
}

// Each entry takes only its own kind of document: a ticket to convert either way, capabilities to
// complete (with an optional ticket); any other root is refused and the document left as it was.
class PTProviderKindTest : public PTProviderTest, public ::testing::WithParamInterface<CoreKind> {};

// Runs every entry against right and wrong roots. A refusal has to come before any effect: no call
// to the core, no changed DEVMODE, no removed feature.
TEST_P(PTProviderKindTest, EachEntryRefusesADocumentThatIsNotItsKindAndLeavesItAlone) {
  Install(GetParam());
  IPrintOemPrintTicketProvider* provider = Provider();
  ASSERT_EQ(provider->PublishPrintTicketHelperInterface(helper_.get()), S_OK);
  std::vector<BYTE> devmode = core_->DefaultDevmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  const ULONG size = static_cast<ULONG>(devmode.size());
  BYTE privatePart[4] = {};
  enum Entry { kToDevmode, kToTicket, kCapabilities, kCapabilitiesForTicket };
  // The wrong roots fail in different ways: PrintTicket without the prefix is in no namespace,
  // psf:PrintTickets has the right namespace but a longer name, and psf:PrintCapabilities is valid
  // but of the other kind.
  const struct {
    Entry entry;
    std::u16string root;
    bool taken;
  } cases[] = {
      {kToDevmode, u"psf:PrintTicket", true},
      {kToDevmode, u"psf:PrintCapabilities", false},
      {kToDevmode, u"PrintTicket", false},
      {kToTicket, u"psf:PrintTicket", true},
      {kToTicket, u"psf:PrintCapabilities", false},
      {kToTicket, u"psf:PrintTickets", false},
      {kCapabilities, u"psf:PrintCapabilities", true},
      {kCapabilities, u"psf:PrintTicket", false},
      {kCapabilities, u"html", false},
      // The capabilities are right; the ticket they are for is not one.
      {kCapabilitiesForTicket, u"psf:PrintTicket", true},
      {kCapabilitiesForTicket, u"psf:PrintCapabilities", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.root.begin(), c.root.end()) + " to entry " + std::to_string(c.entry));
    ComRef<IXMLDOMDocument2> document = Load(Ticket(u"", u"JobIsSetByPrintTicket", c.root));
    // Copied on each pass because the DEVMODE is shared by all rows, and an accepted kToDevmode
    // row may already have marked it.
    const std::vector<BYTE> devmodeBefore = devmode;
    core_->ClearCalls();
    // Neither of the two expected answers, so a row whose entry was not called could not pass.
    HRESULT hr = E_FAIL;
    // The document an entry might alter. For kCapabilitiesForTicket that is the capabilities
    // document and not the ticket under test, so the switch points it there.
    IXMLDOMDocument2* edited = document.get();
    ComRef<IXMLDOMDocument2> capabilities;
    switch (c.entry) {
      case kToDevmode:
        hr = provider->ConvertPrintTicketToDevMode(document.get(), size, dm, sizeof privatePart, privatePart);
        break;
      case kToTicket:
        hr = provider->ConvertDevModeToPrintTicket(size, dm, sizeof privatePart, privatePart, document.get());
        break;
      case kCapabilities: hr = provider->CompletePrintCapabilities(nullptr, document.get()); break;
      case kCapabilitiesForTicket:
        capabilities = Load(Ticket(u"", u"JobIsSetByPrintTicket", u"psf:PrintCapabilities"));
        edited = capabilities.get();
        hr = provider->CompletePrintCapabilities(document.get(), capabilities.get());
        break;
    }
    // An accepted row checks the answer only; what the edit does to a document is covered by the
    // removal test.
    if (c.taken) {
      EXPECT_EQ(hr, S_OK);
      continue;
    }
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_TRUE(core_->Calls().empty()) << "nothing asked of the core";
    EXPECT_EQ(devmode, devmodeBefore);
    // The N-up feature serves as the marker: on Unidrv it would be missing had the edit run before
    // the refusal.
    EXPECT_TRUE(Has(Xml(edited), u"psk:JobNUpAllDocumentsContiguously")) << "the document is left alone";
  }
}

// Both cores are run because the check of the root must not depend on whether the core's documents
// get edited: PScript5 refuses the same rows as Unidrv.
INSTANTIATE_TEST_SUITE_P(Cores, PTProviderKindTest, ::testing::Values(CoreKind::Unidrv, CoreKind::PostScript),
                         [](const ::testing::TestParamInfo<CoreKind>& info) {
                           return info.param == CoreKind::Unidrv ? "Unidrv" : "PostScript";
                         });

}  // namespace
