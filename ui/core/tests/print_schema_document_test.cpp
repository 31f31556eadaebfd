/*
 * Drives a helper that builds and searches Print Schema elements in an XML document, always
 * through the prefixes its root declares. The fixture creates a core driver and a print helper,
 * and Load parses a text and binds the helper object to the resulting document. Init has to
 * succeed before the other calls make sense, because it needs both the root element and the
 * helper. The tests then go from names to elements: qualified names first, followed by a feature
 * that is built, found again and removed.
 */
#include "ui/core/data/print_schema_document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/com/com_ref.h"
#include "platform/coredriver/core_driver.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

using qv::ComRef;

const std::u16string kPsf = kPsfNamespace;
const std::u16string kPsk = kPskNamespace;

// Each test starts with a helper but no document; a test that needs one calls Load first.
class PrintSchemaDocumentTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    core_ = qv::coredriver::CoreDriver::FromDescription({}, u"Nobody");
    helper_ = ComRef<IPrintCoreHelper>(core_->CreateHelper());
  }
  void Load(const std::u16string& text) {
    // A failed ASSERT leaves Load, not the test that called it, so the test's following lines
    // still run.
    ASSERT_EQ(qv::xml::CreateXmlObject(CLSID_DOMDocument60, nullptr, IID_IXMLDOMDocument2, doc_.putVoid()), S_OK);
    BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    VARIANT_BOOL ok = VARIANT_FALSE;
    doc_->loadXML(b, &ok);
    SysFreeString(b);
    // loadXML reports a parse failure through this flag, and a document that failed to parse has
    // no root for Init to find.
    ASSERT_EQ(ok, VARIANT_TRUE);
    ASSERT_EQ(schema_.Init(doc_.get(), helper_.get()), S_OK);
  }
  std::u16string Xml() {
    BSTR xml = nullptr;
    doc_->get_xml(&xml);
    std::u16string text(xml, SysStringLen(xml));
    SysFreeString(xml);
    return text;
  }
  std::u16string Attribute(IXMLDOMElement* element, const std::u16string& name) {
    ComRef<IXMLDOMAttribute> attribute;
    // The marker keeps a missing attribute apart from one that is present but empty.
    if (schema_.GetAttributeNode(element, name, attribute.put()) != S_OK) return u"<none>";
    BSTR text = nullptr;
    attribute->get_text(&text);
    std::u16string value(text, SysStringLen(text));
    SysFreeString(text);
    return value;
  }

  // Members are destroyed in reverse order, so the schema object, the document and the helper go
  // before the driver the helper was made from.
  std::shared_ptr<qv::coredriver::CoreDriver> core_;
  ComRef<IPrintCoreHelper> helper_;
  ComRef<IXMLDOMDocument2> doc_;
  CPrintSchemaDocument schema_;
};

TEST_F(PrintSchemaDocumentTest, InitNeedsADocumentWithARootAndAHelper) {
  CPrintSchemaDocument document;
  EXPECT_EQ(document.Init(nullptr, helper_.get()), E_INVALIDARG);
  ComRef<IXMLDOMDocument2> empty;
  ASSERT_EQ(qv::xml::CreateXmlObject(CLSID_DOMDocument60, nullptr, IID_IXMLDOMDocument2, empty.putVoid()), S_OK);
  // The document is also without a root here, so the null helper is refused before the root is
  // looked for; with a helper the same document gives E_FAIL.
  EXPECT_EQ(document.Init(empty.get(), nullptr), E_INVALIDARG);
  EXPECT_EQ(document.Init(empty.get(), helper_.get()), E_FAIL);
  ComRef<IXMLDOMElement> root;
  // A failed Init leaves the object without a root to hand out.
  EXPECT_EQ(document.GetRoot(root.put()), E_FAIL);
}

TEST_F(PrintSchemaDocumentTest, QualifiedNamesFollowTheRootsDeclarations) {
  // The prefix k is used in place of the customary psk, so a prefix fixed in the code would show
  // up. A namespace the root does not declare gives the bare local name, still with S_OK.
  Load(u"<psf:PrintTicket xmlns:psf=\"" + kPsf + u"\" xmlns:k=\"" + kPsk + u"\"/>");
  struct Row {
    std::u16string ns, local, qname;
  } rows[] = {{kPsk, u"PageMediaSize", u"k:PageMediaSize"},
              {kPsf, u"Feature", u"psf:Feature"},
              {u"urn:undeclared", u"X", u"X"}};
  for (const auto& row : rows) {
    std::u16string qname;
    ASSERT_EQ(schema_.MakeQName(row.ns, row.local, qname), S_OK);
    EXPECT_EQ(qname, row.qname);
  }
  EXPECT_EQ(CPrintSchemaDocument::LocalPart(u"k:Name"), u"Name");
  EXPECT_EQ(CPrintSchemaDocument::LocalPart(u"Name"), u"Name");
  // The prefix ends at the first colon, so "k:Name:x" gives "k".
  EXPECT_EQ(CPrintSchemaDocument::PrefixPart(u"k:Name:x"), u"k");
  EXPECT_EQ(CPrintSchemaDocument::PrefixPart(u"Name"), u"");
  ComRef<IXMLDOMElement> root;
  ASSERT_EQ(schema_.GetRoot(root.put()), S_OK);
  std::u16string uri;
  ASSERT_EQ(schema_.GetNamespaceURI(root.get(), u"k:Name", uri), S_OK);
  EXPECT_EQ(uri, kPsk);
  // An undeclared prefix is an ordinary miss, reported by S_FALSE and not by an error code.
  EXPECT_EQ(schema_.GetNamespaceURI(root.get(), u"zz:Name", uri), S_FALSE);
}

TEST_F(PrintSchemaDocumentTest, BuildsFeaturesOptionsAndValuesAndFindsThemAgain) {
  // All four prefixes are declared up front because attribute names and type values below are
  // expected with them.
  Load(u"<psf:PrintCapabilities xmlns:psf=\"" + kPsf + u"\" xmlns:psk=\"" + kPsk + u"\" xmlns:xsi=\"" +
       kXsiNamespace + u"\" xmlns:xsd=\"" + kXsdNamespace + u"\"/>");
  ComRef<IXMLDOMElement> feature;
  // An element cannot be created without a parent, even if the document has a root.
  ASSERT_EQ(schema_.CreateFeature(nullptr, kPsk, u"X", feature.put()), E_INVALIDARG);
  ComRef<IXMLDOMElement> root;
  ASSERT_EQ(schema_.GetRoot(root.put()), S_OK);
  ASSERT_EQ(schema_.CreateFeature(root.get(), kPsk, u"PageMediaSize", feature.put()), S_OK);
  ComRef<IXMLDOMElement> named;
  ASSERT_EQ(schema_.CreateOption(feature.get(), kPsk, u"ISOA4", kPsk, u"None", named.put()), S_OK);
  ComRef<IXMLDOMElement> unnamed;
  // Empty names leave the attributes out. The option then gets its name from the OptionName
  // property added below, the second way FindOption can recognise an option.
  ASSERT_EQ(schema_.CreateOption(feature.get(), u"", u"", u"", u"", unnamed.put()), S_OK);
  ComRef<IXMLDOMElement> scored;
  ASSERT_EQ(schema_.CreateScoredProperty(unnamed.get(), kPsk, u"OptionName", scored.put()), S_OK);
  ComRef<IXMLDOMElement> value;
  ASSERT_EQ(schema_.CreateValue(scored.get(), kXsdNamespace, u"string", u"Letter", value.put()), S_OK);
  ComRef<IXMLDOMElement> number;
  ASSERT_EQ(schema_.SetIntegerText(scored.get(), kXsdNamespace, u"integer", -42, number.put()), S_OK);

  EXPECT_EQ(Attribute(feature.get(), u"name"), u"psk:PageMediaSize");
  EXPECT_EQ(Attribute(named.get(), u"psf:constrained"), u"psk:None");
  EXPECT_EQ(Attribute(unnamed.get(), u"name"), u"<none>");
  EXPECT_EQ(Attribute(value.get(), u"xsi:type"), u"xsd:string");
  // Checks the serialized text, so prefix, type attribute and the negative number are seen
  // together as a reader of the document would get them.
  EXPECT_NE(Xml().find(u"<psf:Value xsi:type=\"xsd:integer\">-42</psf:Value>"), std::u16string::npos);

  ComRef<IXMLDOMElement> found;
  ASSERT_EQ(schema_.FindFeature(nullptr, kPsk, u"PageMediaSize", found.put()), S_OK);
  EXPECT_EQ(schema_.FindFeature(nullptr, kPsk, u"Nothing", found.put()), S_FALSE);
  // A miss leaves the reference empty, although the previous call had put the feature there.
  EXPECT_EQ(found.get(), nullptr);
  ComRef<IXMLDOMElement> option;
  ASSERT_EQ(schema_.FindOption(feature.get(), kPsk, u"ISOA4", option.put()), S_OK);
  EXPECT_EQ(Attribute(option.get(), u"name"), u"psk:ISOA4");
  // Found by the value of its OptionName scored property.
  ASSERT_EQ(schema_.FindOption(feature.get(), kPsk, u"Letter", option.put()), S_OK);
  EXPECT_EQ(Attribute(option.get(), u"name"), u"<none>");
  EXPECT_EQ(schema_.FindOption(feature.get(), kPsk, u"Legal", option.put()), S_FALSE);
  ASSERT_EQ(schema_.FirstOption(feature.get(), option.put()), S_OK);
  EXPECT_EQ(Attribute(option.get(), u"name"), u"psk:ISOA4");
  // The root has options further down, inside the feature, so S_FALSE shows that just direct
  // children are considered.
  EXPECT_EQ(schema_.FirstOption(root.get(), option.put()), S_FALSE);
  LONG count = 0;
  ASSERT_EQ(schema_.CountElements(nullptr, kPsf, u"Option", &count), S_OK);
  EXPECT_EQ(count, 2);

  ASSERT_EQ(schema_.RemoveNode(nullptr, feature.get()), S_OK);
  // The feature is already detached, and a node without a parent cannot be removed again. Its two
  // options left the document with it, which the zero count confirms.
  EXPECT_EQ(schema_.RemoveNode(nullptr, feature.get()), E_INVALIDARG);
  ASSERT_EQ(schema_.CountElements(nullptr, kPsf, u"Option", &count), S_OK);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace Qvpf
