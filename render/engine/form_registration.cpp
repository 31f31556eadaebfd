#include "render/engine/form_registration.h"

#include <string>

#include "platform/base/win_errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/resources.h"
#include "platform/user/debug_output.h"
#include "render/engine/group_replay.h"
#include "render/engine/page_framing.h"
#include "render/engine/page_pipeline.h"
#include "render/engine/sink/folder_path.h"
#include "render/engine/sink/output_sink.h"
#include "render/engine/sink/retry_box.h"
#include "render/plugin/support/resource_string_library.h"

namespace {

constexpr uint16_t kFormFolderAttribute = 1829;
constexpr uint16_t kFormNameAttribute = 338;
constexpr UINT kFormFileExtensionText = 26104;
constexpr std::size_t kMaxFileName = 260;
constexpr int kExtensionChars = 3;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/' || c == u'\u00A5'; }

// The form name becomes a file name in the form folder: it must not lead out of it.
bool IsPlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (IsSeparator(c) || c == u':' || c < 0x20) return false;
  return true;
}

std::u16string FormFileExtension() {
  char16_t text[kExtensionChars + 1] = {};
  HMODULE library = GetResourceStringLibrary();
  if (!library || LoadStringW(library, kFormFileExtensionText, text, kExtensionChars + 1) <= 0) return u"";
  return text;
}

}  // namespace

std::u16string CopyToFolderFileName(std::u16string_view folder, std::u16string_view form,
                                    std::u16string_view extension) {
  if (!IsPlainFileName(form)) return u"";
  // The platform keeps no 8.3 names: the folder's short path is the path itself.
  std::u16string name(folder);
  if (name.empty() || !IsSeparator(name.back())) name += u'\\';
  name += form;
  name += u'.';
  name += extension.substr(0, kExtensionChars);
  return name.size() > kMaxFileName ? u"" : name;
}

int OpenCopyToFolderFile(RenderPdev* record, std::u16string* path) {
  if (!record || !record->output.sink) return -1;
  OutputSink* sink = record->output.sink;
  const std::u16string folder = EngineAttributeText(record, kFormFolderAttribute);
  // Without a folder there is nowhere to copy to; the form itself still reaches the device.
  if (folder.empty()) return 0;
  const int32_t made = CreateFolderPath(sink->module, folder.c_str());
  if (made == kFolderBoxAnsweredOk) return 0;
  if (made != 0) return -1;
  const std::u16string name =
      CopyToFolderFileName(folder, EngineAttributeText(record, kFormNameAttribute), FormFileExtension());
  if (name.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return -1;
  }
  sink->messageId = kCopyFileBoxTextId;
  if (SwitchToFileCopy(sink, name.c_str()) != 0) return -1;
  if (path) *path = name;
  return 0;
}

int WriteFormRegistration(RenderPdev* record, const FormJobSteps& steps) {
  if (!record || !steps.writePrologue || !steps.finishStream || !record->output.sink ||
      !(record->state.recordMode & kRecordRangeOpen))
    return -1;
  if ((record->state.recordMode & kRecordGroupOpen) && EndGroup(record) != 0) return -1;
  // The device stores one sheet as the form (an N-up form's pages are on it): a job of more sheets
  // is refused whole rather than registered with its other sheets left out.
  const PageJobState& state = record->state;
  if (state.rangeCount > 1) {
    const std::string text = "qvrender: a registered form is one sheet; this job has " +
                             std::to_string(state.rangeCount) + " sheets\n";
    OutputDebugStringW(std::u16string(text.begin(), text.end()).c_str());
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  const qv::render::JobSettings& job = record->jobSettings;
  OutputSink* sink = record->output.sink;
  std::u16string copy;
  if (!job.formCopySuppressed && OpenCopyToFolderFile(record, &copy) != 0) return -1;
  // A stream without its header is no form the device can store: a failed prologue fails the job.
  int result = steps.writePrologue(record, 0);
  if (result == 0)
    result = ReplayPageGroup(record, record->state.rangeFirst, kReplayBeginPage, ReplayPlacement{}, -1,
                             static_cast<int>(job.colourMode), -1);
  if (result == 0) result = SendEndFormRegistration(record);
  if (result == 0) result = steps.finishStream(record);
  if (copy.empty()) return result == 0 ? 0 : -1;
  if (EndFileCopy(sink) != 0) result = -1;
  // A copy of a job that failed is no form: it must not be taken for one later.
  if (result != 0) DeleteFileW(copy.c_str());
  return result == 0 ? 0 : -1;
}
