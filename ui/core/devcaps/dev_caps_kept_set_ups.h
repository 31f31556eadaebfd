// CDevCapsSetUp: a device model set up for the DeviceCapabilities questions on one printer and
// DEVMODE, with the answer objects over it. CDevCapsKeptSetUps keeps such set-ups for the process.
//
// The core makes a new plug-in object for every question, and each would set its own model up again
// for the same printer and DEVMODE: the stores, a feature object per feature and the defaults pass
// over them, most of a question's cost. A kept set-up answers in its place for as long as nothing it
// was made from may have changed:
// - the question without its index (printer, user, core kind, description instance and key, the
//   DEVMODE's bytes and where its private part lies, whether the asker holds the core's helper);
// - what the machine stores (the registry with the printer's data and the per-user keys, the
//   spooler's records such as the driver and the forms, the knobs such as the user and the locale):
//   the machine's state mark, taken before the set-up read anything, must be unchanged, so any
//   write of any process drops it;
// - the files it reads besides: the driver's ".cfg" and the doc-property file its DEVMODE names
//   (existence, size and last-write time).
// A set-up is made by the one sequence that sets the asking object's own model up
// (SetModelUpForQuestion), over its own copy of the DEVMODE laid out as the host's, and with its own
// handle of the printer, as the caller's closes after the question. It holds the asking object's
// core helper only while it answers (Lend ... Return).
//
// A settings change needs no call here: what it saves (printer data, the user's registry, a
// doc-property file, the stored answers its refresh writes) moves a mark, and a changed DEVMODE is
// another question.
// TakeOrMake hands a set-up to one question at a time, Keep keeps it again. At most kMaxKept are kept (a
// few printers or DEVMODEs), the least recently used dropped first. Forget drops them all (the
// plug-in's unload); it must run before the description they use goes. Safe under concurrent use.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "platform/base/win_types.h"
#include "platform/machine/state_mark.h"
#include "ui/core/devcaps/dev_caps_handler.h"
#include "ui/core/devcaps/dev_caps_kept_answers.h"

namespace Qvpf {

// A file as a kept set-up saw it: missing, or its size and last-write time.
struct KeptFileMark {
  std::u16string path;
  bool exists = false;
  std::uint64_t size = 0;
  FILETIME lastWrite{};

  static KeptFileMark Of(const std::u16string& path);
  bool operator==(const KeptFileMark& other) const;
};

class CDevCapsSetUp {
 public:
  // Sets a model up as the plug-in's own is set up for a question (SetModelUpForQuestion) over a copy
  // of `question.devmode`. `asker` is the asking object's model: its core helper serves the set-up.
  // Null when the printer cannot be opened by name or the model does not build.
  static std::unique_ptr<CDevCapsSetUp> Make(const DevCapsQuestion& question, CDeviceDescription_PlugIn* description,
                                             CDeviceModelMgr& asker);
  ~CDevCapsSetUp();
  CDevCapsSetUp(const CDevCapsSetUp&) = delete;
  CDevCapsSetUp& operator=(const CDevCapsSetUp&) = delete;

  // The answers over the set-up's model, with `asker`'s core helper until Return (the question says
  // whether it holds one, as the set-up's maker did).
  CDevCaps_Handler& Lend(CDeviceModelMgr& asker);
  // The helpers go back: the asking object releases them when it goes.
  void Return();

  // Made for the same asker (the index aside).
  bool Serves(const DevCapsQuestion& question) const;
  const DevCapsQuestion& Question() const { return question_; }
  // Nothing it was made from changed since: the machine's state mark and its files.
  bool IsCurrent() const;

 private:
  CDevCapsSetUp() = default;
  void BindHelpers(IPrintCoreHelperPS* pscript, IPrintCoreHelperUni* unidrv);

  struct PrinterCloser {
    void operator()(HANDLE printer) const;
  };
  DevCapsQuestion question_;
  DevCapsDevmode devmode_;  // the model's own copy, which it reads and writes
  std::unique_ptr<void, PrinterCloser> printer_;
  std::optional<qv::MachineStateMark> mark_;
  std::vector<KeptFileMark> files_;
  CDeviceModelMgr model_;
  std::unique_ptr<CDevCaps_Handler> handler_;  // over model_: goes first
};

class CDevCapsKeptSetUps {
 public:
  static constexpr std::size_t kMaxKept = 4;

  static CDevCapsKeptSetUps& Instance();

  // The kept set-up that serves `question` and is still current, taken out until Keep (a stale one
  // is dropped); else one made now (CDevCapsSetUp::Make); null when none can be made.
  std::unique_ptr<CDevCapsSetUp> TakeOrMake(const DevCapsQuestion& question, CDeviceDescription_PlugIn* description,
                                            CDeviceModelMgr& asker);
  // Keeps `setUp` as the most recently used, unless it is no longer current; one kept for the same
  // question before goes.
  void Keep(std::unique_ptr<CDevCapsSetUp> setUp);
  void Forget();

  // How many set-ups are kept, and how many TakeOrMake made and gave from the kept ones (for tests).
  std::size_t Count();
  // For tests: while off, TakeOrMake gives none, so the asking object sets its own model up: the
  // answers a kept set-up must give.
  void SetOnForTest(bool on) { on_ = on; }
  std::uint64_t Made() const { return made_; }
  std::uint64_t Reused() const { return reused_; }

 private:
  std::unique_ptr<CDevCapsSetUp> Take(const DevCapsQuestion& question);

  std::mutex mutex_;
  std::vector<std::unique_ptr<CDevCapsSetUp>> kept_;  // least recently used first
  std::atomic<std::uint64_t> made_{0}, reused_{0};
  std::atomic<bool> on_{true};
};

}  // namespace Qvpf
