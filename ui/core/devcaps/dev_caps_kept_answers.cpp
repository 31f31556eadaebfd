/*
 * Remembers computed DeviceCapabilities answers for the whole process, so that a repeated question
 * needs no model. A question is first built from the printer, the current user, the description
 * and the DEVMODE; without one, nothing can be looked up or kept. Looking up drops stale answers
 * and then compares whole questions, while keeping replaces an equal question's answer, so each
 * question has at most one. One mutex guards the shared list.
 */
#include "ui/core/devcaps/dev_caps_kept_answers.h"

#include <algorithm>
#include <cstring>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sysinfo.h"
#include "ui/core/devcaps/dev_caps_cache.h"
#include "ui/core/devcaps/dev_caps_lists.h"

namespace Qvpf {

std::optional<DevCapsQuestion> MakeDevCapsQuestion(HANDLE printer, WORD index, bool postScript,
                                                   const CDeviceDescription_PlugIn* description, DevCapsDevmode devmode,
                                                   bool coreHelper) {
  if (!printer || !description) return std::nullopt;
  DevCapsQuestion question;
  std::u16string userKey;
  if (GetPerUserPrinterKeyPath(printer, userKey) && CCurrentUserRegAccess(userKey).KeyExists()) return std::nullopt;
  question.printer = GetPrinterNameLevel4(printer);
  // Room for the longest Windows user name, 256 characters, and its terminating null.
  WCHAR user[257] = {};
  DWORD userSize = 257;
  if (question.printer.empty() || !GetUserNameW(user, &userSize)) return std::nullopt;
  question.user = user;
  question.postScript = postScript;
  question.description = description->InstanceId();
  question.descriptionKey = description->GetCacheKey();
  question.devmode = std::move(devmode);
  question.coreHelper = coreHelper;
  question.index = index;
  return question;
}

// Keep multiplies this by the count to know how much to copy: three paper sizes of 8 bytes make
// 24. The name lists have fixed-width entries of 2-byte characters.
std::size_t DevCapsEntrySize(WORD index) {
  switch (index) {
    case kDcPapers: case kDcBins: return 2;
    case kDcPaperSize: case kDcEnumResolutions: return 8;
    case kDcPaperNames: return 2 * kPaperNameChars;
    case kDcBinNames: return 2 * kBinNameChars;
    default: return 0;
  }
}

CDevCapsKeptAnswers& CDevCapsKeptAnswers::Instance() {
  static CDevCapsKeptAnswers answers;
  return answers;
}

bool CDevCapsKeptAnswers::Answer(const DevCapsQuestion& question, void* output, DWORD* result) {
  if (!result) return false;
  SYSTEMTIME now{};
  GetSystemTime(&now);
  std::lock_guard lock(mutex_);
  // Stale answers go first, so that a question after the window always reaches the model.
  std::erase_if(kept_, [&](const Kept& kept) { return !IsWithinFreshWindow(kept.made, now); });
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (!(it->question == question)) continue;
    // A list kept from a count-only question cannot fill a buffer, so the question goes unanswered
    // here and the caller has to compute it.
    if (output && DevCapsEntrySize(question.index) && !it->data) continue;
    // The size of the caller's buffer is not known here: it must hold all the kept bytes.
    if (output && it->data && !it->data->empty()) std::memcpy(output, it->data->data(), it->data->size());
    *result = it->result;
    return true;
  }
  return false;
}

void CDevCapsKeptAnswers::Keep(const DevCapsQuestion& question, const void* output, DWORD result,
                               const SYSTEMTIME& made) {
  const std::size_t entrySize = DevCapsEntrySize(question.index);
  // Only lists are limited: a single value of 0xFFFFFFFF is still kept, while a list with that
  // count is not.
  if (entrySize && result > kMaxKeptEntries) return;
  Kept kept{question, std::nullopt, result, made};
  if (output && entrySize) {
    const auto* bytes = static_cast<const BYTE*>(output);
    // A list of zero entries gets empty data rather than none, so it can still answer a question
    // with a buffer.
    kept.data.emplace(bytes, bytes + entrySize * result);
  } else if (output || !entrySize) {
    kept.data.emplace();  // a single value: nothing of the buffer is written
  }
  std::lock_guard lock(mutex_);
  const auto same = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& old) { return old.question == question; });
  // A count-only answer that agrees with one kept with its data keeps that data.
  if (same != kept_.end() && !kept.data && same->data && same->result == result) {
    same->made = kept.made;
    return;
  }
  // Going before the size check, a replacement in a full list of 32 leaves 31 and pushes no other
  // answer out.
  if (same != kept_.end()) kept_.erase(same);
  if (kept_.size() >= kMaxKept) kept_.erase(kept_.begin());
  kept_.push_back(std::move(kept));
}

void CDevCapsKeptAnswers::Forget() {
  std::lock_guard lock(mutex_);
  kept_.clear();
}

}  // namespace Qvpf
