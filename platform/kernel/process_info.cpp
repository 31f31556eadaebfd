#include "platform/kernel/process_info.h"

#include <cstring>
#include <mutex>
#include <set>

#include "platform/base/memory.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/sysinfo.h"
#include "platform/machine/knobs.h"

namespace qv {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  std::size_t i = 0;
  const std::size_t n = line.size();

  // The program: no escapes, a quote only groups.
  std::u16string program;
  if (i < n && line[i] == u'"') {
    ++i;
    while (i < n && line[i] != u'"') program += line[i++];
    if (i < n) ++i;
  } else {
    while (i < n && !IsBlank(line[i])) program += line[i++];
  }
  args.push_back(std::move(program));

  for (;;) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;
    std::u16string arg;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(line[i]))) {
      if (line[i] == u'\\') {
        std::size_t slashes = 0;
        while (i < n && line[i] == u'\\') {
          ++slashes;
          ++i;
        }
        if (i < n && line[i] == u'"') {
          arg.append(slashes / 2, u'\\');
          if (slashes % 2 == 1) {
            arg += u'"';
            ++i;
          }
          // With an even count the quote is handled below as a delimiter.
        } else {
          arg.append(slashes, u'\\');
        }
        continue;
      }
      if (line[i] == u'"') {
        if (quoted && i + 1 < n && line[i + 1] == u'"') {
          arg += u'"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += line[i++];
    }
    args.push_back(std::move(arg));
  }
  return args;
}

}  // namespace qv

LPWSTR GetCommandLineW() {
  std::u16string line = kDefaultProcessCommandLine;
  if (auto text = qv::ReadKnob(qv::knob::kProcessCommandLine)) {
    std::u16string fromKnob;
    if (qv::TryUtf8ToUtf16(*text, fromKnob)) line = std::move(fromKnob);
  }
  // Every text handed out stays put: callers keep the pointer as if it were the process's own.
  static std::mutex mutex;
  static std::set<std::u16string> lines;
  std::lock_guard lock(mutex);
  return const_cast<LPWSTR>(lines.insert(std::move(line)).first->c_str());
}

LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs) {
  if (!pNumArgs) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::u16string> args;
  if (!lpCmdLine || !*lpCmdLine) {
    args.push_back(qv::SplitCommandLine(GetCommandLineW()).front());
  } else {
    args = qv::SplitCommandLine(lpCmdLine);
  }

  std::size_t chars = 0;
  for (const auto& arg : args) chars += arg.size() + 1;
  const std::size_t table = (args.size() + 1) * sizeof(LPWSTR);
  auto* block = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, table + chars * sizeof(WCHAR)));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* argv = reinterpret_cast<LPWSTR*>(block);
  auto* text = reinterpret_cast<LPWSTR>(block + table);
  for (std::size_t k = 0; k < args.size(); ++k) {
    argv[k] = text;
    std::memcpy(text, args[k].data(), args[k].size() * sizeof(WCHAR));
    text[args[k].size()] = 0;
    text += args[k].size() + 1;
  }
  argv[args.size()] = nullptr;
  *pNumArgs = static_cast<int>(args.size());
  return argv;
}
