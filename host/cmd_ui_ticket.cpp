// ui ticket PRINTER FILE [--caps] [--to-devmode]: the settings plug-in's print-ticket provider run
// on a Print Schema document as the core driver's print-ticket service runs it. The document (UTF-8
// text) is parsed into a DOM document made through the core's helper; the plug-in is loaded as the
// service loads it (its class object, then the provider for IPrintOemPrintTicketProvider), asked for
// its versions, bound to the printer and given the core's helper. Then, by the options:
// ConvertDevModeToPrintTicket with the printer's DEVMODE (FILE is a ticket), CompletePrintCapabilities
// (--caps: FILE is a capabilities document) or ConvertPrintTicketToDevMode (--to-devmode). Prints
// each step with its result ("call ..." lines for the loading), the helper calls the provider made
// ("helper ..." lines) and the document afterwards. A FILE that cannot be read, is not UTF-8, or is
// not a well-formed document without a DTD, is refused before the plug-in is loaded. Which document
// each call takes (a print ticket, or capabilities for --caps) is the plug-in's to check: a call it
// refuses fails the command, naming the document's root element.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/com/com_ref.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/oem_pt_provider.h"
#include "platform/coredriver/plugin_ini.h"
#include "platform/coredriver/ui_plugin_host.h"
#include "platform/kernel/modules.h"

namespace {

using qv::ComRef;
using qv::coredriver::HresultText;

// The longest document file read; the parser refuses longer texts anyway.
constexpr std::uintmax_t kMaxFileBytes = 16u * 1024u * 1024u;

std::u16string ReadDocumentText(const std::string& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) throw qvhost::CommandError{"\"" + qvhost::Field(file) + "\": cannot be read"};
  if (size > kMaxFileBytes) throw qvhost::CommandError{"\"" + qvhost::Field(file) + "\": larger than 16 MiB"};
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) throw qvhost::CommandError{"\"" + qvhost::Field(file) + "\": cannot be read"};
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  std::u16string text;
  if (!qv::TryUtf8ToUtf16(bytes, text)) throw qvhost::CommandError{"\"" + qvhost::Field(file) + "\": not UTF-8 text"};
  return text;
}

std::u16string XmlOf(IXMLDOMDocument2* document) {
  BSTR xml = nullptr;
  if (FAILED(document->get_xml(&xml))) return u"";
  std::u16string text(xml, SysStringLen(xml));
  SysFreeString(xml);
  return text;
}

// The root element as "psf:NAME" when it lies in the print schema framework's namespace, else as
// "{NAMESPACE}NAME" (or NAME without one).
std::u16string RootName(IXMLDOMDocument2* document) {
  IXMLDOMElement* root = nullptr;
  if (FAILED(document->get_documentElement(&root)) || !root) return u"(none)";
  auto text = [](BSTR value) {
    std::u16string out = value ? std::u16string(value, SysStringLen(value)) : std::u16string();
    SysFreeString(value);
    return out;
  };
  BSTR base = nullptr, uri = nullptr;
  root->get_baseName(&base);
  root->get_namespaceURI(&uri);
  root->Release();
  const std::u16string name = text(base), space = text(uri);
  constexpr std::u16string_view kFramework = u"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
  if (space == kFramework) return u"psf:" + name;
  return space.empty() ? name : u"{" + space + u"}" + name;
}

// The plug-in library, freed when done.
struct Library {
  HMODULE module = nullptr;
  ~Library() {
    if (module) FreeLibrary(module);
  }
};

void Ticket(const std::string& name, const std::string& file, bool caps, bool toDevmode) {
  if (caps && toDevmode) throw qvhost::CommandError{"give --caps or --to-devmode, not both"};
  const std::u16string text = ReadDocumentText(file);
  qvhost::Printer printer(name, PRINTER_ACCESS_USE);
  std::shared_ptr<qv::coredriver::CoreDriver> core;
  try {
    core = qv::coredriver::CoreDriver::ForPrinter(qvhost::Wide(name));
  } catch (const std::invalid_argument& e) {
    throw qvhost::CommandError{e.what(), 2};
  }
  ComRef<IPrintCoreHelper> helper(core->CreateHelper());
  ComRef<IXMLDOMDocument2> document;
  HRESULT hr = helper->CreateInstanceOfMSXMLObject(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER,
                                                   IID_IXMLDOMDocument2, document.putVoid());
  if (FAILED(hr)) throw qvhost::CommandError{"no XML document object: " + HresultText(hr)};
  BSTR source = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  document->loadXML(source, &loaded);
  SysFreeString(source);
  if (loaded != VARIANT_TRUE)
    throw qvhost::CommandError{"\"" + qvhost::Field(file) +
                               "\": not a well-formed XML document without a DTD (or longer than the parser takes)"};
  qv::coredriver::PluginFiles files;
  if (qv::coredriver::ReadPluginFiles(printer.get(), files) != ERROR_SUCCESS || !files.uiPlugin)
    throw qvhost::CommandError{"printer \"" + qvhost::Field(name) + "\": no UI plug-in"};
  Library library;
  library.module = LoadLibraryExW(files.uiPlugin->c_str(), nullptr, 0);
  if (!library.module) qvhost::FailWithError("loading the UI plug-in", GetLastError());
  std::cout << "call LoadLibraryExW " << qvhost::Field(files.uiPlugin->substr(files.uiPlugin->find_last_of(u'\\') + 1))
            << "\n";
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(library.module, "DllGetClassObject"));
  if (!getClassObject) throw qvhost::CommandError{"the UI plug-in has no DllGetClassObject"};
  ComRef<IClassFactory> factory;
  hr = getClassObject(CLSID_OEMPTPROVIDER, IID_IClassFactory, factory.putVoid());
  std::cout << "call DllGetClassObject CLSID_OEMPTPROVIDER IID_IClassFactory: " << HresultText(hr) << "\n";
  if (FAILED(hr)) throw qvhost::CommandError{"no class object for the print-ticket provider"};
  ComRef<IPrintOemPrintTicketProvider> provider;
  hr = factory->CreateInstance(nullptr, IID_IPrintOemPrintTicketProvider, provider.putVoid());
  std::cout << "call CreateInstance IID_IPrintOemPrintTicketProvider: " << HresultText(hr) << "\n";
  if (FAILED(hr)) throw qvhost::CommandError{"the plug-in made no print-ticket provider"};

  core->ClearCalls();
  INT* versions = nullptr;
  INT count = 0;
  hr = provider->GetSupportedVersions(printer.get(), &versions, &count);
  std::cout << "GetSupportedVersions: " << HresultText(hr);
  for (INT i = 0; SUCCEEDED(hr) && i < count; ++i) std::cout << (i ? "," : " versions=") << versions[i];
  std::cout << "\n";
  CoTaskMemFree(versions);
  OEMPTOPTS options = 0;
  INT namespaceCount = 0;
  BSTR* namespaces = nullptr;
  hr = provider->BindPrinter(printer.get(), 1, &options, &namespaceCount, &namespaces);
  std::cout << "BindPrinter 1: " << HresultText(hr);
  for (INT i = 0; SUCCEEDED(hr) && namespaces && i < namespaceCount; ++i) {
    std::cout << " namespace=" << qvhost::Field(std::u16string(namespaces[i], SysStringLen(namespaces[i])));
    SysFreeString(namespaces[i]);
  }
  std::cout << "\n";
  CoTaskMemFree(namespaces);
  const char* helperName = core->Kind() == qv::spooler::CoreKind::Unidrv ? "IPrintCoreHelperUni" : "IPrintCoreHelperPS";
  hr = provider->PublishPrintTicketHelperInterface(helper.get());
  std::cout << "PublishPrintTicketHelperInterface " << helperName << ": " << HresultText(hr) << "\n";

  std::vector<BYTE> devmode = core->CurrentDevmode();
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  const ULONG privateSize = dm->dmDriverExtra;
  PVOID privatePart = devmode.data() + dm->dmSize;
  const char* call = caps ? "CompletePrintCapabilities"
                          : toDevmode ? "ConvertPrintTicketToDevMode" : "ConvertDevModeToPrintTicket";
  if (caps) {
    hr = provider->CompletePrintCapabilities(nullptr, document.get());
  } else if (toDevmode) {
    hr = provider->ConvertPrintTicketToDevMode(document.get(), static_cast<ULONG>(devmode.size()), dm, privateSize,
                                               privatePart);
  } else {
    hr = provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(devmode.size()), dm, privateSize, privatePart,
                                               document.get());
  }
  std::cout << call << ": " << HresultText(hr) << "\n";
  for (const auto& line : core->Calls()) std::cout << "helper " << line << "\n";
  if (FAILED(hr))
    throw qvhost::CommandError{"\"" + qvhost::Field(file) + "\": the plug-in's " + call + " refused it (" +
                               HresultText(hr) + "); its root element is " + qvhost::Field(RootName(document.get())) +
                               (caps ? ", --caps takes a capabilities document (psf:PrintCapabilities)"
                                     : ", a print ticket (psf:PrintTicket) is taken without --caps")};
  std::cout << "document:\n" << qv::Utf16ToUtf8(XmlOf(document.get()));
  provider.reset();
  factory.reset();
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "ui", "the settings plug-in's view of an installed printer");
  static std::string printer, file;
  static bool caps = false, toDevmode = false;
  auto* ticket = group->add_subcommand("ticket", "run the print-ticket provider on a ticket or capabilities document");
  ticket->add_option("PRINTER", printer, "installed printer")->required();
  ticket->add_option("FILE", file, "the Print Schema document (UTF-8)")->required();
  ticket->add_flag("--caps", caps, "FILE is a capabilities document: CompletePrintCapabilities");
  ticket->add_flag("--to-devmode", toDevmode, "convert the ticket to the printer's DEVMODE");
  ticket->callback([] { Ticket(printer, file, caps, toDevmode); });
});

}  // namespace
