/*
 * Exercises the DOM document and the namespace manager through their public interfaces, with both
 * made by CreateXmlObject. The document tests share a fixture that creates an empty document for
 * each test and offers short ways to load text, read it back and count elements by name. A
 * parameterized suite built on that fixture feeds in texts that must be refused and checks that
 * the earlier document survives. Two small owner types release interface references and strings at
 * the end of their scope, so a failed ASSERT, which returns early, does not leak them.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/case_name.h"
#include "platform/xml/msxml.h"

namespace {

// Owns one reference and releases it.
template <class T>
struct Ref {
  T* p = nullptr;
  Ref() = default;
  // A copy would release the same reference a second time.
  Ref(const Ref&) = delete;
  ~Ref() {
    if (p) p->Release();
  }
  // Hands out the address without releasing what p holds, so a Ref that already owns an object
  // must not be filled again. Passing one repeatedly is fine only while the calls fail and leave
  // it null.
  T** out() { return &p; }
  T* operator->() const { return p; }
};

// As a temporary in a call it lives until the end of the full expression, so the string stays
// valid for the whole call and is freed right after.
struct Bstr {
  BSTR b = nullptr;
  explicit Bstr(std::u16string_view text = u"") : b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(b); }
  operator BSTR() const { return b; }
};

// Takes over the string and frees it, so the caller must not use b afterwards. Null gives an empty
// text.
std::u16string Take(BSTR b) {
  std::u16string text = b ? std::u16string(b, SysStringLen(b)) : u"";
  SysFreeString(b);
  return text;
}

// Six elements: the root, three psf:Feature, one psf:Option inside the first of them, and Other,
// which holds the third. The counts and indexes in the tests below depend on this shape.
constexpr char16_t kTicket[] =
    u"<?xml version=\"1.0\"?>"
    u"<psf:PrintTicket xmlns:psf=\"http://f\" xmlns:psk=\"http://k\" xmlns:ns0000=\"urn:qv\" version=\"1\">"
    u"<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option name=\"psk:PagesPerSheet\"/></psf:Feature>"
    u"<psf:Feature name=\"ns0000:JobIsSetByPrintTicket\"/>"
    u"<Other><psf:Feature name=\"psk:Inner\"/></Other>"
    u"</psf:PrintTicket>";

class XmlDocumentTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so tests can use doc without
  // checking it for null.
  void SetUp() override {
    ASSERT_EQ(qv::xml::CreateXmlObject(CLSID_DOMDocument60, nullptr, IID_IXMLDOMDocument2,
                                       reinterpret_cast<void**>(doc.out())),
              S_OK);
  }
  // Judges by the flag and not by the HRESULT. The flag starts as false, so a call that never sets
  // it counts as a refusal.
  bool Load(std::u16string_view text) {
    VARIANT_BOOL ok = VARIANT_FALSE;
    doc->loadXML(Bstr(text), &ok);
    return ok == VARIANT_TRUE;
  }
  std::u16string Xml() {
    BSTR xml = nullptr;
    EXPECT_EQ(doc->get_xml(&xml), S_OK);
    return Take(xml);
  }
  LONG Count(std::u16string_view name) {
    Ref<IXMLDOMNodeList> list;
    EXPECT_EQ(doc->getElementsByTagName(Bstr(name), list.out()), S_OK);
    // Starts at -1 so that a get_length that writes nothing is not mistaken for an empty list.
    LONG length = -1;
    list->get_length(&length);
    return length;
  }
  Ref<IXMLDOMDocument2> doc;
};

TEST_F(XmlDocumentTest, FactoryServesTheTwoClassesOnly) {
  // Starts as a non-null value so that the check below proves the factory clears the output when
  // it fails.
  void* out = reinterpret_cast<void*>(1);
  // Class and interface ids have the same type, so an interface id can serve as a class the
  // factory does not know.
  EXPECT_EQ(qv::xml::CreateXmlObject(IID_IXMLDOMNode, nullptr, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(qv::xml::CreateXmlObject(CLSID_DOMDocument60, doc.p, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(qv::xml::CreateXmlObject(CLSID_MXNamespaceManager60, nullptr, IID_IXMLDOMDocument2, &out), E_NOINTERFACE);
  Ref<IMXNamespaceManager> manager;
  EXPECT_EQ(qv::xml::CreateXmlObject(CLSID_MXNamespaceManager60, nullptr, IID_IMXNamespaceManager,
                                     reinterpret_cast<void**>(manager.out())),
            S_OK);
}

TEST_F(XmlDocumentTest, TagNamesMatchAsWrittenInDocumentOrder) {
  ASSERT_TRUE(Load(kTicket));
  EXPECT_EQ(Count(u"psf:Feature"), 3);
  EXPECT_EQ(Count(u"Feature"), 0);  // prefixes are not resolved here
  EXPECT_EQ(Count(u"*"), 6);
  Ref<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.out()), S_OK);
  Ref<IXMLDOMNodeList> features;
  ASSERT_EQ(root->getElementsByTagName(Bstr(u"psf:Feature"), features.out()), S_OK);
  Ref<IXMLDOMNode> last;
  // Index 2 is the feature inside Other. Finding it shows that the search covers all descendants,
  // not just children, and keeps document order.
  ASSERT_EQ(features->get_item(2, last.out()), S_OK);
  Ref<IXMLDOMElement> lastElement;
  ASSERT_EQ(last->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(lastElement.out())), S_OK);
  Ref<IXMLDOMAttribute> name;
  ASSERT_EQ(lastElement->getAttributeNode(Bstr(u"name"), name.out()), S_OK);
  BSTR text = nullptr;
  ASSERT_EQ(name->get_text(&text), S_OK);
  EXPECT_EQ(Take(text), u"psk:Inner");
  Ref<IXMLDOMNode> none;
  // With three matches, 3 is the first index past the end.
  EXPECT_EQ(features->get_item(3, none.out()), S_FALSE);
  EXPECT_EQ(none.p, nullptr);
}

TEST_F(XmlDocumentTest, RemovedChildStaysUsableAndLeavesTheTree) {
  ASSERT_TRUE(Load(kTicket));
  Ref<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.out()), S_OK);
  Ref<IXMLDOMNodeList> features;
  ASSERT_EQ(root->getElementsByTagName(Bstr(u"psf:Feature"), features.out()), S_OK);
  Ref<IXMLDOMNode> first;
  ASSERT_EQ(features->get_item(0, first.out()), S_OK);
  Ref<IXMLDOMNode> removed;
  ASSERT_EQ(root->removeChild(first.p, removed.out()), S_OK);
  EXPECT_EQ(Count(u"psf:Feature"), 2);
  // The only psf:Option sat inside the removed feature and left the tree with it.
  EXPECT_EQ(Count(u"psf:Option"), 0);
  BSTR xml = nullptr;
  ASSERT_EQ(removed->get_xml(&xml), S_OK);
  // The removed node still has its own subtree, although the document no longer finds it.
  EXPECT_NE(Take(xml).find(u"PagesPerSheet"), std::u16string::npos);
  // Not a child any more, and never one of the inner element.
  EXPECT_EQ(root->removeChild(first.p, nullptr), E_INVALIDARG);
  EXPECT_EQ(root->removeChild(nullptr, nullptr), E_INVALIDARG);
  // It can go back in, and out again.
  EXPECT_EQ(root->appendChild(first.p, nullptr), S_OK);
  EXPECT_EQ(Count(u"psf:Feature"), 3);
  EXPECT_EQ(root->removeChild(first.p, nullptr), S_OK);
  EXPECT_EQ(Count(u"psf:Feature"), 2);
}

TEST_F(XmlDocumentTest, CreatedNodesReuseDeclarationsInScope) {
  ASSERT_TRUE(Load(u"<psf:PrintTicket xmlns:psf=\"http://f\"/>"));
  Ref<IXMLDOMElement> root;
  ASSERT_EQ(doc->get_documentElement(root.out()), S_OK);
  VARIANT element;
  VariantInit(&element);
  element.vt = VT_I4;
  element.lVal = NODE_ELEMENT;
  Ref<IXMLDOMNode> feature;
  ASSERT_EQ(doc->createNode(element, Bstr(u"psf:Feature"), Bstr(u"http://f"), feature.out()), S_OK);
  ASSERT_EQ(root->appendChild(feature.p, nullptr), S_OK);
  Ref<IXMLDOMElement> featureElement;
  ASSERT_EQ(feature->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(featureElement.out())), S_OK);
  // Copying the VARIANT is enough because it holds a plain integer and owns nothing; only the node
  // type changes.
  VARIANT attribute = element;
  attribute.lVal = NODE_ATTRIBUTE;
  Ref<IXMLDOMNode> name;
  ASSERT_EQ(doc->createNode(attribute, Bstr(u"name"), nullptr, name.out()), S_OK);
  // The '<' is given raw and must come back escaped as &lt; in the XML text below.
  ASSERT_EQ(name->put_text(Bstr(u"a<b")), S_OK);
  Ref<IXMLDOMAttribute> nameAttribute;
  ASSERT_EQ(name->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(nameAttribute.out())), S_OK);
  ASSERT_EQ(featureElement->setAttributeNode(nameAttribute.p, nullptr), S_OK);
  Ref<IXMLDOMNode> type;
  ASSERT_EQ(doc->createNode(attribute, Bstr(u"xsi:type"), Bstr(u"http://i"), type.out()), S_OK);
  ASSERT_EQ(type->put_text(Bstr(u"xsd:string")), S_OK);
  Ref<IXMLDOMAttribute> typeAttribute;
  ASSERT_EQ(type->QueryInterface(IID_IXMLDOMAttribute, reinterpret_cast<void**>(typeAttribute.out())), S_OK);
  ASSERT_EQ(featureElement->setAttributeNode(typeAttribute.p, nullptr), S_OK);
  // Set once, an attribute is no longer detached.
  EXPECT_EQ(featureElement->setAttributeNode(typeAttribute.p, nullptr), E_INVALIDARG);
  const std::u16string xml = Xml();
  // No xmlns:psf appears on the feature because the root already gives psf the same URI. Nothing
  // in scope declares xsi, so setting that attribute adds the declaration to the element.
  EXPECT_NE(xml.find(u"<psf:Feature xmlns:xsi=\"http://i\" name=\"a&lt;b\" xsi:type=\"xsd:string\"/>"),
            std::u16string::npos)
      << std::string(xml.begin(), xml.end());
  // A prefix without a namespace, an unknown node type and a bad name are refused.
  Ref<IXMLDOMNode> bad;
  EXPECT_EQ(doc->createNode(element, Bstr(u"psf:X"), nullptr, bad.out()), E_INVALIDARG);
  EXPECT_EQ(doc->createNode(element, Bstr(u"1x"), nullptr, bad.out()), E_INVALIDARG);
  VARIANT text = element;
  text.lVal = NODE_TEXT;
  EXPECT_EQ(doc->createNode(text, Bstr(u"x"), nullptr, bad.out()), E_INVALIDARG);
  // An element cannot go inside itself.
  EXPECT_EQ(feature->appendChild(root.p, nullptr), E_INVALIDARG);
}

// Texts a ticket must never be: loadXML refuses each and the document keeps what it held.
struct BadText {
  const char* name;
  std::u16string text;
};

class XmlBadInputTest : public XmlDocumentTest, public ::testing::WithParamInterface<BadText> {};

TEST_P(XmlBadInputTest, IsRefusedAndKeepsTheDocument) {
  // Without a document loaded first, the count below could not tell keeping the old content from
  // clearing it.
  ASSERT_TRUE(Load(u"<kept/>"));
  EXPECT_FALSE(Load(GetParam().text));
  EXPECT_EQ(Count(u"kept"), 1);
}

// Each text should fail for one reason. The external DTD case is well formed apart from its
// DOCTYPE. Huge is the limit plus 7 characters of tags. DeeplyNested has 100000 * 3 + 100000 * 4 =
// 700000 characters, well under the limit, so its depth has to be what gets it refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, XmlBadInputTest,
    ::testing::Values(
        BadText{"NotWellFormed", u"<a><b></a>"}, BadText{"Empty", u""}, BadText{"NoElement", u"<?xml version=\"1.0\"?>"},
        BadText{"InternalDtd", u"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"},
        BadText{"ExternalEntity", u"<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>"},
        BadText{"ExternalDtd", u"<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/x.dtd\"><a/>"},
        BadText{"UndeclaredEntity", u"<a>&e;</a>"},
        BadText{"Huge", u"<a>" + std::u16string(kMaxXmlTextLength, u'x') + u"</a>"},
        // Nesting deep enough to exhaust a recursive walk of the tree.
        BadText{"DeeplyNested",
                [] {
                  std::u16string text;
                  for (int i = 0; i < 100000; ++i) text += u"<a>";
                  for (int i = 0; i < 100000; ++i) text += u"</a>";
                  return text;
                }()}),
    qv::test::CaseName());

// The text handed to loadXML is already characters: whatever encoding its declaration names, the
// document loads and keeps its characters as they are.
TEST_F(XmlDocumentTest, EncodingDeclarationsDoNotChangeTheCharacters) {
  // Of the three characters in the text, the first exists in ISO-8859-1, the second in
  // windows-1252 but not in ISO-8859-1, and the third in neither. A parser that followed the
  // declaration could not return all of them unchanged. Each round loads over the document of the
  // round before.
  for (const char16_t* encoding : {u"UTF-8", u"UTF-16", u"utf-16", u"ISO-8859-1", u"windows-1252", u"x-unknown"}) {
    const std::u16string declaration = u"<?xml version=\"1.0\" encoding=\"" + std::u16string(encoding) + u"\"?>";
    ASSERT_TRUE(Load(declaration + u"<a>\u00e9\u20ac\u4e2d</a>")) << std::string(declaration.begin(), declaration.end());
    BSTR text = nullptr;
    ASSERT_EQ(doc->get_text(&text), S_OK);
    EXPECT_EQ(Take(text), u"\u00e9\u20ac\u4e2d") << std::string(declaration.begin(), declaration.end());
  }
}

TEST(XmlNamespaceManagerTest, AnswersPrefixesAndUrisOfTheContext) {
  Ref<IXMLDOMDocument2> doc;
  ASSERT_EQ(qv::xml::CreateXmlObject(CLSID_DOMDocument60, nullptr, IID_IXMLDOMDocument2,
                                     reinterpret_cast<void**>(doc.out())),
            S_OK);
  VARIANT_BOOL ok = VARIANT_FALSE;
  // The outer element gives both a and b the URI urn:a; the inner one redeclares only a, as urn:c.
  ASSERT_EQ(doc->loadXML(Bstr(u"<r xmlns:a=\"urn:a\" xmlns:b=\"urn:a\"><c xmlns:a=\"urn:c\"/></r>"), &ok), S_OK);
  Ref<IXMLDOMNodeList> list;
  ASSERT_EQ(doc->getElementsByTagName(Bstr(u"c"), list.out()), S_OK);
  Ref<IXMLDOMNode> inner;
  ASSERT_EQ(list->get_item(0, inner.out()), S_OK);
  Ref<IMXNamespaceManager> manager;
  ASSERT_EQ(qv::xml::CreateXmlObject(CLSID_MXNamespaceManager60, nullptr, IID_IMXNamespaceManager,
                                     reinterpret_cast<void**>(manager.out())),
            S_OK);
  // The deep push merges from the outside in: a and b start as urn:a, then the inner element turns
  // a into urn:c.
  ASSERT_EQ(manager->pushNodeContext(inner.p, VARIANT_TRUE), S_OK);
  WCHAR buffer[16];
  int cch = 16;
  // The nearer declaration of "a" wins; "b" still gives urn:a.
  ASSERT_EQ(manager->getURI(u"a", nullptr, buffer, &cch), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"urn:c");
  // The call before left cch at 5, the length of urn:c, so the capacity has to be set again.
  cch = 16;
  ASSERT_EQ(manager->getPrefix(u"urn:a", 0, buffer, &cch), S_OK);
  EXPECT_EQ(std::u16string(buffer), u"b");
  EXPECT_EQ(cch, 1);
  // Sizes: a null buffer asks, a short one is refused with the size.
  cch = 0;
  EXPECT_EQ(manager->getURI(u"a", nullptr, nullptr, &cch), S_OK);
  // Five characters and the terminator.
  EXPECT_EQ(cch, 6);
  cch = 3;
  EXPECT_EQ(manager->getURI(u"a", nullptr, buffer, &cch), E_INVALIDARG);
  EXPECT_EQ(cch, 6);
  // Unknown prefixes and URIs: S_FALSE and an empty text.
  cch = 16;
  EXPECT_EQ(manager->getURI(u"zz", nullptr, buffer, &cch), S_FALSE);
  EXPECT_EQ(cch, 0);
  EXPECT_EQ(buffer[0], u'\0');
  cch = 16;
  EXPECT_EQ(manager->getPrefix(u"urn:none", 0, buffer, &cch), S_FALSE);
  // Only the node's own declarations without deep; popping goes back to the base context.
  ASSERT_EQ(manager->popContext(), S_OK);
  ASSERT_EQ(manager->pushNodeContext(inner.p, VARIANT_FALSE), S_OK);
  cch = 16;
  // b is declared on the outer element only, so a push that is not deep does not bring it into
  // scope.
  EXPECT_EQ(manager->getURI(u"b", nullptr, buffer, &cch), S_FALSE);
  cch = 16;
  // Passing a node makes the lookup climb the tree from there, whatever contexts the manager
  // holds.
  EXPECT_EQ(manager->getURI(u"b", inner.p, buffer, &cch), S_OK);  // in scope at the node itself
  ASSERT_EQ(manager->popContext(), S_OK);
  // Only the base context is left now, and it cannot be popped.
  EXPECT_EQ(manager->popContext(), E_FAIL);
  cch = 64;
  WCHAR longer[64];
  // The xml prefix comes from the base context, so it still answers after the pops. Its URI has 36
  // characters and would not fit the 16 of the first buffer.
  EXPECT_EQ(manager->getURI(u"xml", nullptr, longer, &cch), S_OK);
}

}  // namespace
