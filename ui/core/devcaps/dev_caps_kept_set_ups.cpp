#include "ui/core/devcaps/dev_caps_kept_set_ups.h"

#include <algorithm>
#include <exception>
#include <span>
#include <utility>

#include "framework/description/support/printer_identity.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/spooler/printers.h"
#include "ui/core/devcaps/dev_caps_model_set_up.h"

namespace Qvpf {

KeptFileMark KeptFileMark::Of(const std::u16string& path) {
  KeptFileMark mark;
  mark.path = path;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return mark;
  mark.exists = true;
  mark.size = std::uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
  mark.lastWrite = data.ftLastWriteTime;
  return mark;
}

bool KeptFileMark::operator==(const KeptFileMark& other) const {
  return path == other.path && exists == other.exists && size == other.size &&
         lastWrite.dwLowDateTime == other.lastWrite.dwLowDateTime &&
         lastWrite.dwHighDateTime == other.lastWrite.dwHighDateTime;
}

void CDevCapsSetUp::PrinterCloser::operator()(HANDLE printer) const { ClosePrinter(printer); }

std::unique_ptr<CDevCapsSetUp> CDevCapsSetUp::Make(const DevCapsQuestion& question,
                                                   CDeviceDescription_PlugIn* description, CDeviceModelMgr& asker) {
  // A model is built over the core's own model, which only an asker holding the core's helper has.
  if (!description || !question.coreHelper) return nullptr;
  try {
    std::unique_ptr<CDevCapsSetUp> setUp(new CDevCapsSetUp);
    // With the default rights, as the host opens the asker's handle: a question only reads, and must not
    // write the printer's shared data where the asker could not.
    HANDLE printer = nullptr;
    if (!OpenPrinterW(question.printer.c_str(), &printer, nullptr) || !printer) return nullptr;
    setUp->printer_.reset(printer);
    // Taken before the model reads anything: whatever changes from here on drops the set-up.
    setUp->mark_ = qv::CurrentMachineStateMark();
    if (!setUp->mark_) return nullptr;
    const std::u16string config = FindDriverFileByExtension(printer, u".cfg");
    if (!config.empty()) setUp->files_.push_back(KeptFileMark::Of(config));
    setUp->question_ = question;
    setUp->devmode_ = question.devmode;
    DEVMODEW* publicDevmode = setUp->devmode_.Public();

    CDeviceModelMgr& model = setUp->model_;
    // The asker's helper is bound before the build, as the asking object's own model has it.
    setUp->BindHelpers(asker.GetPpdHelper(), asker.GetGpdHelper());
    std::string namedBefore;
    KeptFileMark markBefore;
    // The doc-property file the DEVMODE names is marked before the settings read it: an edit in
    // between then drops the set-up instead of being taken for what was read.
    const auto markDocPropFile = [&] {
      LPCSTR named = nullptr;
      if (publicDevmode &&
          model.GetOptionFromDevmode(publicDevmode, static_cast<DWORD>(setUp->devmode_.bytes.size()), "DocPropFileName",
                                     &named) == S_OK &&
          named)
        namedBefore = named;
      if (!namedBefore.empty()) markBefore = KeptFileMark::Of(qv::Utf8ToUtf16(namedBefore));
    };
    if (SetModelUpForQuestion(model, printer, publicDevmode, setUp->devmode_.Private(), description, markDocPropFile) !=
        S_OK)
      return nullptr;
    std::string docProp;
    if (model.GetCurrentOption("DocPropFileName", docProp) == S_OK && !docProp.empty())
      setUp->files_.push_back(docProp == namedBefore ? markBefore : KeptFileMark::Of(qv::Utf8ToUtf16(docProp)));
    setUp->handler_ = std::make_unique<CDevCaps_Handler>(&model, question.postScript, printer, true);
    setUp->Return();
    return setUp;
  } catch (const std::exception&) {
    return nullptr;  // the asking object sets its own model up instead
  }
}

CDevCapsSetUp::~CDevCapsSetUp() { handler_.reset(); }

void CDevCapsSetUp::BindHelpers(IPrintCoreHelperPS* pscript, IPrintCoreHelperUni* unidrv) {
  model_.SetPpdHelper(pscript);
  model_.SetGpdHelper(unidrv);
  // Straight to the built core model: initialising again would also rebind the DEVMODEs, and add a
  // public model where the set-up had none.
  if (!model_.IsInitialized()) return;
  CDeviceModel* core = model_.Models().GetModel(kCoreModelId);
  if (!core) return;  // a built model always has one; never dereferenced on trust
  if (model_.Models().IsGpd()) core->SetGpdHelper(unidrv);
  else core->SetPpdHelper(pscript);
}

CDevCaps_Handler& CDevCapsSetUp::Lend(CDeviceModelMgr& asker) {
  BindHelpers(asker.GetPpdHelper(), asker.GetGpdHelper());
  return *handler_;
}

void CDevCapsSetUp::Return() { BindHelpers(nullptr, nullptr); }

bool CDevCapsSetUp::Serves(const DevCapsQuestion& question) const {
  return static_cast<const DevCapsAsker&>(question_) == question;
}

bool CDevCapsSetUp::IsCurrent() const {
  if (qv::CurrentMachineStateMark() != mark_) return false;
  return std::all_of(files_.begin(), files_.end(),
                     [](const KeptFileMark& file) { return KeptFileMark::Of(file.path) == file; });
}

CDevCapsKeptSetUps& CDevCapsKeptSetUps::Instance() {
  // Never destroyed at exit: its models would outlive the description and the machine they use.
  static auto* setUps = new CDevCapsKeptSetUps;
  return *setUps;
}

std::unique_ptr<CDevCapsSetUp> CDevCapsKeptSetUps::Take(const DevCapsQuestion& question) {
  std::unique_ptr<CDevCapsSetUp> found;
  std::vector<std::unique_ptr<CDevCapsSetUp>> dropped;
  {
    std::lock_guard lock(mutex_);
    // The process loads one description at a time: models over an earlier one never serve again.
    for (auto it = kept_.begin(); it != kept_.end();) {
      if ((*it)->Question().description == question.description) {
        ++it;
        continue;
      }
      dropped.push_back(std::move(*it));
      it = kept_.erase(it);
    }
    const auto it = std::find_if(kept_.begin(), kept_.end(), [&](const auto& setUp) { return setUp->Serves(question); });
    if (it == kept_.end()) return nullptr;
    found = std::move(*it);
    kept_.erase(it);
  }
  // Checked and, when stale, dropped outside the lock: both read the machine.
  if (!found->IsCurrent()) return nullptr;
  return found;
}

std::unique_ptr<CDevCapsSetUp> CDevCapsKeptSetUps::TakeOrMake(const DevCapsQuestion& question,
                                                              CDeviceDescription_PlugIn* description,
                                                              CDeviceModelMgr& asker) {
  if (!on_) return nullptr;
  if (std::unique_ptr<CDevCapsSetUp> kept = Take(question)) {
    ++reused_;
    return kept;
  }
  std::unique_ptr<CDevCapsSetUp> made = CDevCapsSetUp::Make(question, description, asker);
  if (made) ++made_;
  return made;
}

void CDevCapsKeptSetUps::Keep(std::unique_ptr<CDevCapsSetUp> setUp) {
  if (!setUp || !setUp->IsCurrent()) return;
  std::vector<std::unique_ptr<CDevCapsSetUp>> dropped;
  {
    std::lock_guard lock(mutex_);
    for (auto it = kept_.begin(); it != kept_.end();) {
      if ((*it)->Serves(setUp->Question())) {
        dropped.push_back(std::move(*it));
        it = kept_.erase(it);
      } else {
        ++it;
      }
    }
    if (kept_.size() >= kMaxKept) {
      dropped.push_back(std::move(kept_.front()));
      kept_.erase(kept_.begin());
    }
    kept_.push_back(std::move(setUp));
  }
}

void CDevCapsKeptSetUps::Forget() {
  std::vector<std::unique_ptr<CDevCapsSetUp>> dropped;
  std::lock_guard lock(mutex_);
  dropped.swap(kept_);
}

std::size_t CDevCapsKeptSetUps::Count() {
  std::lock_guard lock(mutex_);
  return kept_.size();
}

}  // namespace Qvpf
