// CDevCapsKeptAnswers: DeviceCapabilities answers computed from the device model, kept for the
// process. The core driver makes a new plug-in object for every question, and an application opening
// its print dialog asks a dozen; without this each of them would set the model up again (description
// model, settings stores, paper lists) for the same printer and DEVMODE.
//
// - An answer is kept under its question: printer, user, core kind, description (its instance and
//   cache key), the whole DEVMODE given (public and private part, or none), whether the asker holds
//   the core's helper, and the index.
// - It is fresh for as long as a short entry is (ten seconds within the same hour of the system
//   clock), so it is never older than what the stored entries would answer; a refresh of the stored
//   entries (the settings changed) forgets every kept answer at once.
// - Answers are kept only while the user's key of the printer does not exist: with it, the stored
//   entries the answers leave serve the next questions, and they stay as the stores' rules make them.
// - A question with a buffer takes only an answer kept with its data; a count-only question takes
//   any. Only the bytes the answer wrote are kept and given back.
// - At most kMaxKept answers: the oldest is dropped first. Safe under concurrent use.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "ui/core/devcaps/dev_caps.h"
#include "ui/core/devcaps/dev_caps_model_set_up.h"

class CDeviceDescription_PlugIn;

namespace Qvpf {

// Who asks, over what: everything a model-computed answer depends on but its index and the stores
// (which only change between refreshes or after the freshness window).
struct DevCapsAsker {
  std::u16string printer;
  std::u16string user;
  bool postScript = false;
  std::uint64_t description = 0;  // the description's instance
  DWORD descriptionKey = 0;
  DevCapsDevmode devmode;
  // Whether the asker holds the core driver's helper: without one its model has no core model, and
  // answers otherwise.
  bool coreHelper = false;

  bool operator==(const DevCapsAsker&) const = default;
};

struct DevCapsQuestion : DevCapsAsker {
  WORD index = 0;

  bool operator==(const DevCapsQuestion&) const = default;
};

// The question of `index` asked on `printer` by the current user over `description` and the DEVMODE
// given (empty for none), by an asker with or without the core's helper; none when the printer's name,
// the user or the description cannot be told, and none while the user's key of the printer exists: the
// answers then go to the user's stored entries, which answer the next questions as the stores' rules say.
std::optional<DevCapsQuestion> MakeDevCapsQuestion(HANDLE printer, WORD index, bool postScript,
                                                   const CDeviceDescription_PlugIn* description, DevCapsDevmode devmode,
                                                   bool coreHelper);

// The answers a model set up for one question gives as well, kept beside it: an application opening
// its print dialog asks most of them in a row, each from a new plug-in object.
inline constexpr WORD kKeptAlongside[] = {kDcPapers,  kDcPaperSize, kDcPaperNames,      kDcMinExtent,
                                          kDcMaxExtent, kDcBins,    kDcBinNames,  kDcDuplex,
                                          kDcEnumResolutions, kDcCollate, kDcStaple, kDcColorDevice};

// The bytes a list answer writes per entry into the caller's buffer; 0 for single values, whose
// buffer is not written.
std::size_t DevCapsEntrySize(WORD index);

class CDevCapsKeptAnswers {
 public:
  static constexpr std::size_t kMaxKept = 32;
  // A list longer than any the model can give (its counts are 16-bit) is not kept: such a count is no
  // answer to copy.
  static constexpr DWORD kMaxKeptEntries = 0xFFFF;

  static CDevCapsKeptAnswers& Instance();

  // Writes a fresh kept answer to `output` (when given) and `result`; false when none is kept.
  bool Answer(const DevCapsQuestion& question, void* output, DWORD* result);
  // Keeps the answer computed at `made`; `output` is the caller's buffer after the answer (or null).
  void Keep(const DevCapsQuestion& question, const void* output, DWORD result, const SYSTEMTIME& made);
  // Every kept answer is dropped (the settings changed, or the plug-in is unloaded).
  void Forget();

 private:
  struct Kept {
    DevCapsQuestion question;
    std::optional<std::vector<BYTE>> data;  // none for a count-only answer
    DWORD result = 0;
    SYSTEMTIME made{};
  };
  std::mutex mutex_;
  std::vector<Kept> kept_;  // oldest first
};

}  // namespace Qvpf
