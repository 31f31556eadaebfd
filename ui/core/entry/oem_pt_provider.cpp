/*
 * Checks the arguments and the document's root, then edits tickets and capabilities in place or
 * marks a DEVMODE through the core helper. PublishPrintTicketHelperInterface has to store that
 * helper first: without it the conversions still return S_OK but change nothing. The helper's
 * kind, kept in pscript_, decides whether features are taken out of a document.
 */
#include "ui/core/entry/oem_pt_provider.h"

#include <memory>
#include <string>

#include "platform/kernel/sync.h"
#include "platform/user/debug_output.h"
#include "ui/core/entry/ui_plugin_state.h"
#include "ui/core/data/print_schema_document.h"

namespace Qvpf {
namespace {

// The longest namespace text BindPrinter hands out.
constexpr std::size_t kMaxNamespaceLength = 10000;

// Stops at the terminator or at the limit, whichever comes first: u"abc" gives 3 with a limit of
// 10 and 2 with a limit of 2.
std::size_t BoundedLength(const char16_t* text, std::size_t limit) {
  std::size_t n = 0;
  while (n < limit && text[n]) ++n;
  return n;
}

// Each call takes the one kind of document its name says: anything else (another root, another
// namespace, no root) is refused before it is read or edited, with a debug line saying so.
bool IsDocumentOfKind(IXMLDOMDocument2* document, std::u16string_view root, const char16_t* call) {
  if (HasPrintSchemaRoot(document, root)) return true;
  const std::u16string line =
      u"qv: " + std::u16string(call) + u": the document's root is not psf:" + std::u16string(root) + u"; refused\n";
  OutputDebugStringW(line.c_str());
  return false;
}

constexpr std::u16string_view kTicketRoot = u"PrintTicket";
constexpr std::u16string_view kCapabilitiesRoot = u"PrintCapabilities";

}  // namespace

COemPTProvider::COemPTProvider() { NoteUiObjectMade(); }

COemPTProvider::~COemPTProvider() {
  // Gives back the reference that QueryInterface added when the helper was published.
  if (coreHelper_) coreHelper_->Release();
  NoteUiObjectDestroyed();
}

HRESULT COemPTProvider::GetSupportedVersions(HANDLE, INT** versions, INT* count) {
  if (!versions || !count) return E_INVALIDARG;
  // The COM task allocator is used because the array passes to the caller, who frees it with
  // CoTaskMemFree.
  auto* array = static_cast<INT*>(CoTaskMemAlloc(sizeof(INT)));
  if (!array) return E_OUTOFMEMORY;
  array[0] = 1;
  *versions = array;
  *count = 1;
  return S_OK;
}

HRESULT COemPTProvider::BindPrinter(HANDLE printer, INT version, OEMPTOPTS* options, INT* namespaceCount,
                                    BSTR** namespaces) {
  if (!printer || !options || !namespaceCount || !namespaces) return E_INVALIDARG;
  *namespaceCount = 0;
  *namespaces = nullptr;
  // The count and the array pointer are cleared by now, so a refused version or a failed
  // allocation leaves the caller with 0 and null.
  if (version != 1) return E_VERSION_NOT_SUPPORTED;
  printer_ = printer;
  *options = 0;
  auto* array = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR)));
  if (!array) return E_OUTOFMEMORY;
  array[0] = SysAllocStringLen(kPrivateNamespace,
                               static_cast<UINT>(BoundedLength(kPrivateNamespace, kMaxNamespaceLength)));
  if (!array[0]) {
    // The outputs are set after both allocations have succeeded, so the array still belongs to
    // this method here and has to be freed.
    CoTaskMemFree(array);
    return E_OUTOFMEMORY;
  }
  *namespaces = array;
  *namespaceCount = 1;
  return S_OK;
}

HRESULT COemPTProvider::PublishPrintTicketHelperInterface(IUnknown* helper) {
  if (!helper) return E_INVALIDARG;
  // The first helper stays for the object's life; a later one is accepted without being queried,
  // so no second reference is taken.
  if (coreHelper_) return S_OK;
  void* found = nullptr;
  if (SUCCEEDED(helper->QueryInterface(IID_IPrintCoreHelperUni, &found)) && found) {
    // The void pointer is cast to the very interface that was asked for before it becomes the base
    // pointer; the reference is kept until the destructor.
    coreHelper_ = static_cast<IPrintCoreHelperUni*>(found);
    pscript_ = 0;
    return S_OK;
  }
  found = nullptr;
  if (SUCCEEDED(helper->QueryInterface(IID_IPrintCoreHelperPS, &found)) && found) {
    coreHelper_ = static_cast<IPrintCoreHelperPS*>(found);
    pscript_ = 1;
    return S_OK;
  }
  // Neither interface was found: coreHelper_ stays null, and a later call can still supply one.
  return E_FAIL;
}

HRESULT COemPTProvider::QueryDeviceDefaultNamespace(BSTR* namespaceUri) {
  if (!namespaceUri) return E_INVALIDARG;
  *namespaceUri = SysAllocString(kPrivateNamespace);
  return *namespaceUri ? S_OK : E_OUTOFMEMORY;
}

HRESULT COemPTProvider::ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG devmodeSize, DEVMODEW* devmode,
                                                    ULONG privateSize, PVOID privatePart) {
  if (!ticket || !devmode || !privatePart || devmodeSize == 0 || privateSize == 0) return E_INVALIDARG;
  if (!IsDocumentOfKind(ticket, kTicketRoot, u"ConvertPrintTicketToDevMode")) return E_INVALIDARG;
  // The mark is written by the core helper; with none published the conversion succeeds unmarked.
  if (!coreHelper_) return S_OK;
  const PRINT_FEATURE_OPTION mark{"IsSetByPrintTicket", "True"};
  DWORD written = 0;
  DWORD result = 0;
  // The mark is best effort: the conversion stands whatever the core answers.
  qv::GuardCoreCall([&] { return coreHelper_->SetOptions(devmode, devmodeSize, TRUE, &mark, 1, &written, &result); });
  return S_OK;
}

void COemPTProvider::RemoveUnidrvFeatures(IXMLDOMDocument2* document) {
  if (!coreHelper_) return;
  // The editor lives for this one call and works on the caller's document; when none can be made
  // the document stays as it is.
  std::unique_ptr<CPrintTicketEditor> editor(CPrintTicketEditor::Create(document, coreHelper_));
  if (!editor) return;
  editor->RemoveFeature(kPskNamespace, u"JobNUpAllDocumentsContiguously");
  editor->RemoveFeature(kPrivateNamespace, kJobIsSetByPrintTicket);
}

HRESULT COemPTProvider::ConvertDevModeToPrintTicket(ULONG devmodeSize, DEVMODEW* devmode, ULONG privateSize,
                                                    PVOID privatePart, IXMLDOMDocument2* ticket) {
  if (!devmode || !privatePart || !ticket || devmodeSize == 0 || privateSize == 0) return E_INVALIDARG;
  if (!IsDocumentOfKind(ticket, kTicketRoot, u"ConvertDevModeToPrintTicket")) return E_INVALIDARG;
  // pscript_ starts at 0, so before a helper is published the call goes on to
  // RemoveUnidrvFeatures, which returns at once for want of a helper.
  if (pscript_) return S_OK;
  RemoveUnidrvFeatures(ticket);
  return S_OK;
}

HRESULT COemPTProvider::CompletePrintCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2* capabilities) {
  if (!capabilities) return E_INVALIDARG;
  if (!IsDocumentOfKind(capabilities, kCapabilitiesRoot, u"CompletePrintCapabilities")) return E_INVALIDARG;
  // The ticket the capabilities are asked for is optional.
  if (ticket && !IsDocumentOfKind(ticket, kTicketRoot, u"CompletePrintCapabilities")) return E_INVALIDARG;
  if (pscript_) return S_OK;
  RemoveUnidrvFeatures(capabilities);
  return S_OK;
}

HRESULT COemPTProvider::ExpandIntentOptions(IXMLDOMDocument2*) { return S_OK; }

HRESULT COemPTProvider::ValidatePrintTicket(IXMLDOMDocument2* ticket) {
  // The ticket's content is not looked at: one that is given is reported as free of conflicts.
  return ticket ? S_NO_CONFLICT : E_INVALIDARG;
}

}  // namespace Qvpf
