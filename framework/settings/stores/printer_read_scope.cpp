#include "framework/settings/stores/printer_read_scope.h"

#include "framework/description/support/printer_identity.h"

namespace Qvpf {

namespace {

thread_local CPrinterReadScope* innermostScope = nullptr;

}  // namespace

CPrinterReadScope::CPrinterReadScope(HANDLE printer) : printer_(printer), outer_(innermostScope) {
  innermostScope = this;
}

CPrinterReadScope::~CPrinterReadScope() { innermostScope = outer_; }

CPrinterReadScope* CPrinterReadScope::For(HANDLE printer) {
  if (!printer) return nullptr;
  for (CPrinterReadScope* scope = innermostScope; scope; scope = scope->outer_)
    if (scope->printer_ == printer) return scope;
  return nullptr;
}

std::u16string CPrinterReadScope::PrinterName(HANDLE printer) {
  CPrinterReadScope* scope = For(printer);
  if (!scope) return GetPrinterNameLevel4(printer);
  if (!scope->printerName_) scope->printerName_ = GetPrinterNameLevel4(printer);
  return *scope->printerName_;
}

const std::optional<DWORD>* CPrinterReadScope::IdentityValue(std::u16string_view name) const {
  for (const auto& [known, value] : identityValues_)
    if (known == name) return &value;
  return nullptr;
}

void CPrinterReadScope::RememberIdentityValue(std::u16string_view name, std::optional<DWORD> value) {
  for (auto& [known, kept] : identityValues_)
    if (known == name) {
      kept = value;
      return;
    }
  identityValues_.emplace_back(name, value);
}

}  // namespace Qvpf
