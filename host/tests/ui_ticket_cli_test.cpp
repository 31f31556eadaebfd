// qvhost ui ticket: the print-ticket provider of the sample printer's plug-in on tickets and
// capabilities documents, and documents it must never get.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

// Runs qvhost on small XML print documents and checks both the logged plug-in calls and the
// document printed after them. One builder gives the same three features under either root
// element, so the tests differ in the core driver they add and in what must survive: Unidrv loses
// two features, PostScript keeps them. Each test adds the printer first, writes its input to the
// fixture's temporary folder and passes that path to the command. The last test turns to input
// that must fail with an error and no normal output.
const std::string kPsf = "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
const std::string kPsk = "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
// Bound to the ns0000 prefix in the input and also expected back from BindPrinter, so both places
// have to use this one constant.
const std::string kPrivate = "urn:qvdriver:printschema:private:2026";

// The root name closes the element as well as opening it: "PrintTicket" gives <psf:PrintTicket
// ...> to </psf:PrintTicket>. psk:PageMediaSize stands between the two features that Unidrv drops,
// as the control that shows nothing else went with them.
std::string Document(const std::string& root) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:" + root + " xmlns:psf=\"" + kPsf + "\" xmlns:psk=\"" +
         kPsk + "\" xmlns:ns0000=\"" + kPrivate +
         "\" version=\"1\">"
         "<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option name=\"psk:PagesPerSheet\"/>"
         "</psf:Feature><psf:Feature name=\"psk:PageMediaSize\"/>"
         "<psf:Feature name=\"ns0000:JobIsSetByPrintTicket\"/></psf:" +
         root + ">\n";
}

class UiTicketCliTest : public qvhost::test::CliTest {
 protected:
  void Add(const char* core) {
    ASSERT_EQ(Run({"printer", "add", kPrinter, "--driver", (SamplesBuildDir() / "driver").string(), "--core", core})
                  .status,
              0);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const auto path = files_.Path() / name;
    // Binary mode keeps the bytes as given, which the invalid UTF-8 case relies on. The stream is
    // a temporary, so the file is closed when this statement ends, before qvhost opens it.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // Without the marker the result is "<missing>", which the psk:PageMediaSize check rejects and
  // prints.
  static std::string After(const std::string& out, const std::string& marker) {
    const auto at = out.find(marker);
    return at == std::string::npos ? "<missing>" : out.substr(at + marker.size());
  }
  static constexpr const char* kPrinter = "QV Office MFP C4500";
  qv::test::TempDir files_;
};

TEST_F(UiTicketCliTest, UnidrvTicketsAndCapabilitiesLoseTheTwoFeatures) {
  Add("unidrv");
  const auto ticket = Run({"ui", "ticket", kPrinter, Write("ticket.xml", Document("PrintTicket"))});
  ASSERT_EQ(ticket.status, 0) << ticket.err;
  // Matched as one unbroken piece, so the order of the calls counts and an extra line between them
  // fails the test.
  EXPECT_NE(ticket.out.find("call CreateInstance IID_IPrintOemPrintTicketProvider: S_OK\n"
                            "GetSupportedVersions: S_OK versions=1\n"
                            "BindPrinter 1: S_OK namespace=" +
                            kPrivate +
                            "\nPublishPrintTicketHelperInterface IPrintCoreHelperUni: S_OK\n"
                            "ConvertDevModeToPrintTicket: S_OK\n"
                            "helper CreateInstanceOfMSXMLObject MXNamespaceManager60\n"),
            std::string::npos)
      << ticket.out;
  const std::string document = After(ticket.out, "document:\n");
  // Searched without a prefix, so the feature is found even if the output binds its namespace to
  // another one.
  EXPECT_EQ(document.find("JobNUpAllDocumentsContiguously"), std::string::npos) << document;
  EXPECT_EQ(document.find("JobIsSetByPrintTicket"), std::string::npos) << document;
  EXPECT_NE(document.find("psk:PageMediaSize"), std::string::npos) << document;

  const auto caps = Run({"ui", "ticket", kPrinter, Write("caps.xml", Document("PrintCapabilities")), "--caps"});
  ASSERT_EQ(caps.status, 0) << caps.err;
  EXPECT_NE(caps.out.find("CompletePrintCapabilities: S_OK\n"), std::string::npos);
  EXPECT_EQ(After(caps.out, "document:\n").find("JobNUpAllDocumentsContiguously"), std::string::npos);

  const auto toDevmode = Run({"ui", "ticket", kPrinter, Write("t.xml", Document("PrintTicket")), "--to-devmode"});
  ASSERT_EQ(toDevmode.status, 0) << toDevmode.err;
  EXPECT_NE(toDevmode.out.find("ConvertPrintTicketToDevMode: S_OK\nhelper SetOptions resolve=1 IsSetByPrintTicket=True\n"),
            std::string::npos)
      << toDevmode.out;
}

TEST_F(UiTicketCliTest, PScriptKeepsTheDocument) {
  Add("ps");
  const auto ticket = Run({"ui", "ticket", kPrinter, Write("ticket.xml", Document("PrintTicket"))});
  ASSERT_EQ(ticket.status, 0) << ticket.err;
  // Here "document:" follows the conversion directly: no helper line comes between, unlike with
  // Unidrv.
  EXPECT_NE(ticket.out.find("PublishPrintTicketHelperInterface IPrintCoreHelperPS: S_OK\n"
                            "ConvertDevModeToPrintTicket: S_OK\ndocument:\n"),
            std::string::npos)
      << ticket.out;
  const std::string document = After(ticket.out, "document:\n");
  EXPECT_NE(document.find("psk:JobNUpAllDocumentsContiguously"), std::string::npos);
  EXPECT_NE(document.find("ns0000:JobIsSetByPrintTicket"), std::string::npos);
}

TEST_F(UiTicketCliTest, DocumentsThatAreNotTicketsAreRefusedBeforeThePlugInRuns) {
  Add("unidrv");
  // The file has to exist with known text: if the external entity were loaded, that text could
  // show up in the error output.
  const std::string secret = Write("secret.txt", "TOP-SECRET-CONTENT");
  // The rows hold an element left open, a DTD with an internal entity, an entity naming the file
  // above, 5 x 1024 x 1024 = 5242880 characters of text, and the bytes 0xFF 0xFE, which never
  // occur in UTF-8.
  struct Bad {
    const char* name;
    std::string text;
  } bad[] = {
      {"broken", "<psf:PrintTicket xmlns:psf=\"" + kPsf + "\"><psf:Feature></psf:PrintTicket>"},
      {"dtd", "<!DOCTYPE t [<!ENTITY e \"x\">]><t>&e;</t>"},
      {"external", "<!DOCTYPE t [<!ENTITY e SYSTEM \"file://" + secret + "\">]><t>&e;</t>"},
      {"huge", "<t>" + std::string(5u * 1024u * 1024u, 'x') + "</t>"},
      {"not utf-8", "<t>\xff\xfe</t>"},
  };
  for (const auto& b : bad) {
    const auto run = Run({"ui", "ticket", kPrinter, Write("bad.xml", b.text)});
    EXPECT_EQ(run.status, 1) << b.name;
    // The call log goes to standard output, so an empty one shows that no plug-in call was logged.
    EXPECT_EQ(run.out, "") << b.name;
    EXPECT_EQ(run.err.find("TOP-SECRET"), std::string::npos) << b.name;
    EXPECT_FALSE(run.err.empty()) << b.name;
  }
  const auto missing = Run({"ui", "ticket", kPrinter, (files_.Path() / "none.xml").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot be read"), std::string::npos) << missing.err;
}

}  // namespace
