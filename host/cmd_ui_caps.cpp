// ui caps PRINTER [DC_NAME...] [--count-only] [--devmode FILE]: DeviceCapabilities questions as an
// application asks them (the count first, then with a buffer of that many entries, unless
// --count-only), answered by the settings plug-in's capability handler over the printer's default
// settings, or over the application's DEVMODE in FILE merged as the core merges it: stored entries
// first, the model when none is usable. Per index: "DC_NAME result=N status=W source=S" with W "list"
// (the plug-in's list replaces the core's) or "ok" and S one of constant, short-entry, long-entry,
// model, kept (what the model, set up for an earlier question of this process within ten seconds,
// gave for this one), or "DC_NAME not-answered status=not-implemented" (the E_NOTIMPL the plug-in
// then returns);
// then the entries one a line ("  entry I VALUE...": paper and bin numbers, sizes as width length in
// tenths of a millimetre, names, resolutions as x y dots per inch), or for an extent the result word
// read as "  width W length L" (tenths of a millimetre).
// Without names, every capability the plug-in serves on the printer's core is asked (one it leaves
// to the core for this printer says not-answered); an unknown name is an error that lists the known
// ones.
// ui caps PRINTER --refresh [--user]: recomputes the stored entries as the printer's set-up does
// (the printer entries of eight indices, mode 1) or, with --user, as the settings apply does for the
// user (the user's copies of six indices, mode 2; none while the user's key of the printer does not
// exist, which it says).
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_dxd_files.h"
#include "host/host_model.h"
#include "platform/base/utf.h"
#include "ui/core/devcaps/dev_caps_handler.h"
#include "ui/core/devcaps/dev_caps_kept_answers.h"
#include "ui/core/devcaps/dev_caps_lists.h"

namespace {

using Qvpf::CDevCaps;

// The status the plug-in hands the core with its answer, as a word: "list" (its list replaces the
// core's), "ok", "not-implemented" (the core answers); any other in hex.
std::string StatusWord(HRESULT hr) {
  if (hr == Qvpf::kDevCapsListStatus) return "list";
  if (hr == S_OK) return "ok";
  if (hr == E_NOTIMPL) return "not-implemented";
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

const char* SourceName(WORD index, bool postScript, CDevCaps::Source source) {
  const bool constant = index == Qvpf::kDcTrueType || index == Qvpf::kDcOrientation || index == Qvpf::kDcNup ||
                        (index == Qvpf::kDcCollate && !postScript);
  if (constant) return "constant";
  switch (source) {
    case CDevCaps::Source::ShortEntry: return "short-entry";
    case CDevCaps::Source::LongEntry: return "long-entry";
    default: return "model";
  }
}

void PrintEntries(WORD index, const std::vector<BYTE>& buffer, DWORD count) {
  const std::size_t size = Qvpf::DevCapsEntrySize(index);
  for (DWORD i = 0; i < count && (i + 1) * size <= buffer.size(); ++i) {
    const BYTE* at = buffer.data() + i * size;
    std::cout << "  entry " << (i + 1);
    if (size == 2) {
      WORD value = 0;
      std::memcpy(&value, at, 2);
      std::cout << " " << value;
    } else if (size == 8) {
      std::int32_t a = 0, b = 0;
      std::memcpy(&a, at, 4);
      std::memcpy(&b, at + 4, 4);
      std::cout << " " << a << " " << b;
    } else {
      std::u16string name(size / 2, u'\0');
      std::memcpy(name.data(), at, size);
      name.resize(std::char_traits<char16_t>::length(name.c_str()));
      std::cout << " " << qvhost::Field(qv::Utf16ToUtf8(name));
    }
    std::cout << "\n";
  }
}

// Phase 0 (stored entries), then an answer this process kept of the same question, then the model,
// as the plug-in's DeviceCapabilities asks. Where the plug-in, a new object for every question, takes
// a model the process keeps set up for the question, the command's own model answers: like a kept
// one, it is set up once for all the command's questions, over the same DEVMODE and stores. `kept`
// tells whether the kept answer was given.
bool Ask(Qvpf::CDevCaps_Handler& handler, qvhost::PrinterModel& model, WORD index, bool postScript, void* output,
         DWORD* result, bool& kept) {
  kept = false;
  if (handler.Query(0, index, output, 0, result)) return true;
  // The core's DEVMODE holds the plug-in's part inside its driver extra.
  const std::vector<BYTE>& devmode = model.Devmode();
  const auto question = Qvpf::MakeDevCapsQuestion(model.Handle(), index, postScript, model.Manager().GetDescription(),
                                                  Qvpf::DevCapsDevmode{devmode, devmode.size(), devmode.size(), 0},
                                                  model.Manager().GetPpdHelper() || model.Manager().GetGpdHelper());
  if (question && Qvpf::CDevCapsKeptAnswers::Instance().Answer(*question, output, result)) return kept = true;
  model.Manager().LoadSettings(model.Handle(), 0, false, false);
  if (!handler.Query(1, index, output, 0, result)) return false;
  if (question) Qvpf::KeepModelAnswers(handler, *question, output, *result);
  return true;
}

void Caps(const std::string& name, const std::vector<std::string>& indices, bool countOnly,
          const std::string& devmodeFile) {
  std::vector<WORD> numbers;
  for (const std::string& text : indices) {
    const WORD index = Qvpf::DevCapsIndexOfName(text);
    if (!index) {
      std::string known;
      for (const auto& name : Qvpf::DevCapsNames()) known += (known.empty() ? "" : " ") + name;
      throw qvhost::CommandError{"unknown capability \"" + qvhost::Field(text) + "\"; the capabilities: " + known, 2};
    }
    numbers.push_back(index);
  }
  std::optional<std::vector<BYTE>> devmode;
  if (!devmodeFile.empty()) {
    constexpr std::size_t kLargestDevmode = 2 * 0xFFFF;
    const auto read = qvhost::ReadHostFile(qv::Utf8ToUtf16(devmodeFile), kLargestDevmode);
    if (!read) throw qvhost::CommandError{"cannot read " + devmodeFile, 2};
    devmode.emplace(read->begin(), read->end());
  }
  qvhost::PrinterModel model(name, PRINTER_ACCESS_USE, nullptr, devmode ? &*devmode : nullptr, devmodeFile);
  const bool postScript = model.CoreName() == "ps";
  // Without names: every capability the plug-in serves on this core.
  std::vector<std::string> names = indices;
  if (names.empty()) {
    for (const auto& known : Qvpf::DevCapsNames()) {
      if (!Qvpf::IsDevCapsIndexServed(Qvpf::DevCapsIndexOfName(known), postScript)) continue;
      names.push_back(known);
      numbers.push_back(Qvpf::DevCapsIndexOfName(known));
    }
  }
  Qvpf::CDevCaps_Handler handler(&model.Manager(), postScript, model.Handle(), true);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const WORD index = numbers[i];
    const HRESULT status = Qvpf::IsDevCapsIndexServed(index, postScript) ? handler.GetStatus(index) : E_NOTIMPL;
    DWORD result = 0;
    bool kept = false;
    bool answered = status != E_NOTIMPL && Ask(handler, model, index, postScript, nullptr, &result, kept);
    std::vector<BYTE> buffer;
    if (answered && !countOnly && Qvpf::DevCapsEntrySize(index)) {
      buffer.assign(Qvpf::DevCapsEntrySize(index) * result, 0);
      answered = Ask(handler, model, index, postScript, buffer.data(), &result, kept);
    }
    if (!answered) {
      // What the plug-in returns to the core for a question it does not answer.
      std::cout << names[i] << " not-answered status=" << StatusWord(E_NOTIMPL) << "\n";
      continue;
    }
    std::cout << names[i] << " result=" << result << " status=" << StatusWord(status)
              << " source=" << (kept ? "kept" : SourceName(index, postScript, handler.LastSource(index))) << "\n";
    if (index == Qvpf::kDcMinExtent || index == Qvpf::kDcMaxExtent)
      std::cout << "  width " << (result & 0xFFFF) << " length " << (result >> 16) << "\n";
    if (!buffer.empty()) PrintEntries(index, buffer, result);
  }
}

void Refresh(const std::string& name, bool user) {
  // The printer entries live in printer data, which only a handle with the administer right may
  // write (the printer's set-up opens it with all access); the user's copies need only use.
  qvhost::PrinterModel model(name, user ? PRINTER_ACCESS_USE : PRINTER_ALL_ACCESS);
  const bool postScript = model.CoreName() == "ps";
  if (user) {
    Qvpf::CDevCaps_Handler handler(&model.Manager(), postScript, model.Handle(), true);
    // The cache writes nothing in the user's tree until the user's key of the printer exists.
    std::u16string userKey;
    if (!handler.Cache()->GetUserKey(userKey)) {
      std::cout << "no user entries written: the user's key of the printer, "
                << (userKey.empty() ? std::string("(unknown)") : "HKCU\\" + qvhost::Field(userKey))
                << ", does not exist\n";
      return;
    }
    handler.Refresh(Qvpf::kSettingsRefreshList, static_cast<DWORD>(std::size(Qvpf::kSettingsRefreshList)), 2, false);
    std::cout << "refreshed user entries (mode 2)\n";
  } else {
    Qvpf::CDevCaps_HandlerForDevice handler(&model.Manager(), postScript, model.Handle(), true);
    model.Manager().LoadSettings(model.Handle(), 0, false, false);
    handler.Refresh(Qvpf::kDeviceRefreshList, static_cast<DWORD>(std::size(Qvpf::kDeviceRefreshList)), 1, false);
    std::cout << "refreshed printer entries (mode 1)\n";
  }
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "ui", "the settings plug-in's view of an installed printer");
  static std::string printer;
  static std::vector<std::string> indices;
  static std::string devmodeFile;
  static bool countOnly = false, refresh = false, user = false;
  auto* caps = group->add_subcommand("caps", "DeviceCapabilities answers of the settings plug-in and where they came from");
  caps->add_option("PRINTER", printer, "installed printer")->required();
  caps->add_option("DC_NAME", indices, "capability names, e.g. DC_PAPERS DC_BINS (default: all the plug-in serves)");
  caps->add_flag("--count-only", countOnly, "ask without an output buffer");
  caps->add_option("--devmode", devmodeFile, "an application's DEVMODE file the questions come with");
  caps->add_flag("--refresh", refresh, "recompute the stored entries instead of asking");
  caps->add_flag("--user", user, "with --refresh: the user's copies, as the settings apply makes them");
  caps->callback([] {
    if (refresh) {
      if (!devmodeFile.empty()) throw qvhost::CommandError{"--refresh works on the printer's own settings, not --devmode"};
      Refresh(printer, user);
      return;
    }
    Caps(printer, indices, countOnly, devmodeFile);
  });
});

}  // namespace
