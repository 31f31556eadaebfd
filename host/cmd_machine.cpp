// machine init | show | set KEY=VALUE
#include <algorithm>
#include <charconv>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>

#include "host/command_registry.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/gdi/font_faces.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/installed_fonts.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/environment.h"
#include "platform/kernel/files.h"
#include "platform/kernel/proc_faults.h"
#include "platform/kernel/standin_services.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"
#include "platform/outside/standin_knobs.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/spooler_faults.h"
#include "platform/user/activation_context.h"
#include "platform/user/common_dialogs.h"
#include "platform/user/dialog_script.h"
#include "platform/user/html_help.h"
#include "platform/user/menu.h"
#include "platform/user/recorder.h"

namespace {

// The whole text has to be one decimal number within min and max, both included. from_chars skips
// no blanks and takes no plus sign, so " 5" and "+5" fail; "12x" fails because the parse ends
// before the text does. Empty text and a number too large for long long come back as an error in
// ec, not as a value.
bool IsNumber(std::string_view text, long long min, long long max) {
  long long value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= min && value <= max;
}

// The match is exact and case-sensitive: "Allow" is not "allow". The choices stay text even where
// they look like numbers, so "01" does not pass for "1".
bool OneOf(std::string_view text, std::initializer_list<std::string_view> choices) {
  for (auto choice : choices)
    if (text == choice) return true;
  return false;
}

// A user or computer name: no control characters nor \ / : * ? " < > |, at most `max` characters.
bool IsName(std::string_view text, std::size_t max) {
  std::u16string name;
  // The length is taken after conversion, in UTF-16 units, so an accented letter of two UTF-8
  // bytes counts once and a character outside the basic plane counts twice. Text that is not UTF-8
  // fails here, as does an empty name.
  if (!qv::TryUtf8ToUtf16(text, name) || name.empty() || name.size() > max) return false;
  for (char16_t c : name)
    if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) return false;
  return true;
}

// Splits at the first two dots and leaves the rest to the third number. "6.1.7601" has its dots at
// 1 and 3 and gives 6, 1 and 7601. "6.1.7601.0" fails, since its third part is "7601.0", and
// "6..1" fails on the empty middle part.
bool IsVersion(std::string_view text) {
  std::size_t first = text.find('.');
  // Without a first dot the second is npos as well, so the one test below catches both a missing
  // first and a missing second dot.
  std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return false;
  return IsNumber(text.substr(0, first), 0, 255) && IsNumber(text.substr(first + 1, second - first - 1), 0, 255) &&
         IsNumber(text.substr(second + 1), 0, 65535);
}

// Checks a comma-separated list by handing each piece to the recorder's own ParseAnswer, and stops
// at the first piece it refuses. No blanks are trimmed around the commas.
bool IsScript(std::string_view text) {
  std::size_t start = 0;
  // An empty script is valid as a whole. The test comes before the loop, which would otherwise
  // pass one empty piece to ParseAnswer.
  if (text.empty()) return true;
  for (;;) {
    std::size_t end = text.find(',', start);
    // The last piece has no comma behind it, so its length is npos, which substr reads as "to the
    // end". For "2,42" the pieces are start 0 with length 1, then start 2 to the end. A comma at
    // the very end leaves one more, empty piece to be parsed.
    if (!qv::user::Recorder::ParseAnswer(text.substr(start, end == std::string_view::npos ? end : end - start)))
      return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// Text of an environment variable's name or value: UTF-8 without control characters.
bool IsEnvironmentText(std::string_view text) {
  std::u16string wide;
  if (!qv::TryUtf8ToUtf16(text, wide)) return false;
  // Tabs and line breaks fall under the 0x20 limit, so a value that passes stays on its one
  // KEY=VALUE line. Empty text passes too; callers that need some text test for that themselves.
  for (char16_t c : wide)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// One row of the knob table, shared by `set`, which refuses what `valid` rejects, and by `show`,
// which falls back to `defaultValue` for it. The default itself is not run through `valid`:
// several knobs default to empty text that their own check would refuse.
struct KnobSpec {
  std::string name;
  std::string defaultValue;
  std::string format;  // what a valid value looks like, for the error text
  std::function<bool(std::string_view)> valid;
};

// The table is built on the first call and not changed afterwards, so references and pointers into
// it hold for the rest of the run. Its order is the order in which `show` prints.
const std::vector<KnobSpec>& Knobs() {
  using namespace qv::knob;
  // A row added here is at once accepted by `set` and printed by `show`; neither has a list of its
  // own.
  static const std::vector<KnobSpec> knobs = {
      {kClock, "real", "\"real\" or YYYY-MM-DDTHH:MM:SS[.mmm] (UTC)",
       [](std::string_view v) { return v == "real" || qv::ParseClockText(v).has_value(); }},
      {kClockStep, "0", "milliseconds, 0 .. 86400000", [](std::string_view v) { return IsNumber(v, 0, 86400000); }},
      {kUser, "User", "a user name of at most 256 characters", [](std::string_view v) { return IsName(v, 256); }},
      {kComputer, "QVPC", "a computer name of at most 15 characters", [](std::string_view v) { return IsName(v, 15); }},
      {kAdministrator, "1", "0 or 1",
       [](std::string_view v) {
         return OneOf(v, {"0", "1"});
       }},
      {kFormsSetForm, "allow", "allow or deny (changing a spooler form)",
       [](std::string_view v) {
         return OneOf(v, {"allow", "deny"});
       }},
      {kAnsiCodePage, "1252", "a code page number", [](std::string_view v) { return IsNumber(v, 1, 65535); }},
      {kWindowsVersion, "6.1.7601", "major.minor.build", IsVersion},
      {kServicePack, "1", "0 .. 255", [](std::string_view v) { return IsNumber(v, 0, 255); }},
      {kProductType, "workstation", "workstation or server",
       [](std::string_view v) {
         return OneOf(v, {"workstation", "server"});
       }},
      {kHostManifest, "10", "10, 8.1 or none (the newest Windows the application's manifest declares)",
       [](std::string_view v) {
         // Compared as text, not as a version number: "10.0" is refused.
         return OneOf(v, {"10", "8.1", "none"});
       }},
      {kProcessCommandLine, "C:\\Windows\\System32\\spoolsv.exe",
       "the command line of the process the plug-ins run in (printable text)",
       [](std::string_view v) { return !v.empty() && IsEnvironmentText(v); }},
      {kProcessor, "x86", "x86 or amd64",
       [](std::string_view v) {
         return OneOf(v, {"x86", "amd64"});
       }},
      {kUserLocale, "1033", "an LCID, 1 .. 65535", [](std::string_view v) { return IsNumber(v, 1, 65535); }},
      {"locale.LOCALE_ICOUNTRY", "1", "a country code", [](std::string_view v) { return IsNumber(v, 0, 99999); }},
      {"locale.LOCALE_IMEASURE", "1", "0 (metric) or 1 (U.S.)",
       [](std::string_view v) {
         return OneOf(v, {"0", "1"});
       }},
      {"locale.LOCALE_SDECIMAL", ".", "1 to 3 characters",
       [](std::string_view v) {
         // Measured in UTF-16 units after conversion, not in bytes: a no-break space is two bytes
         // of UTF-8 but counts as one character here.
         std::u16string text;
         return qv::TryUtf8ToUtf16(v, text) && !text.empty() && text.size() <= 3;
       }},
      {"locale.LOCALE_STHOUSAND", ",", "1 to 3 characters, no digits",
       [](std::string_view v) {
         std::u16string text;
         // Besides digits, control characters are refused, which the format text does not mention.
         return qv::TryUtf8ToUtf16(v, text) && !text.empty() && text.size() <= 3 &&
                std::none_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20 || (c >= u'0' && c <= u'9'); });
       }},
      {"locale.LOCALE_IDATE", "0", "0, 1 or 2",
       [](std::string_view v) {
         return OneOf(v, {"0", "1", "2"});
       }},
      {"locale.LOCALE_IPAPERSIZE", "1", "a DMPAPER number", [](std::string_view v) { return IsNumber(v, 1, 65535); }},
      {kFaultPrinterDataWrite, "0", "0 or 1 (1: printer-data writes fail)",
       [](std::string_view v) {
         return OneOf(v, {"0", "1"});
       }},
      {qv::user::kFaultCreateActCtx, "0", "0 or 1 (1: CreateActCtxW fails)",
       [](std::string_view v) {
         return OneOf(v, {"0", "1"});
       }},
      {kNetworkAddress, "192.0.2.10", "the machine's network address (printable text)",
       [](std::string_view v) { return !v.empty() && v.size() < 256 && IsEnvironmentText(v); }},
      {qv::kFaultGetProcAddressKnob, "", "LIBRARY:ENTRY,... (GetProcAddress of ENTRY in LIBRARY fails)",
       [](std::string_view v) { return qv::ParseProcFaults(v).has_value(); }},
      {kFaultTempPath, "0", "0 or 1 (1: the temporary folder cannot be found)",
       [](std::string_view v) {
         return OneOf(v, {"0", "1"});
       }},
      {qv::kFaultWriteFileKnob, "",
       "PATTERN:N (the n-th write through a handle of a file whose name matches fails) or PATTERN:N:K (it "
       "writes K bytes, then fails as on a full disk)",
       [](std::string_view v) { return qv::ParseFileWriteFault(v).has_value(); }},
      {qv::spooler::kFaultWritePrinterKnob, "", "N (the n-th WritePrinter of a job fails) or N:K (it takes K bytes)",
       [](std::string_view v) { return qv::spooler::ParseWriteFault(v).has_value(); }},
      {qv::spooler::kFaultSpoolerKnob, "",
       "OpenPrinterW,GetPrinterW:LEVEL,StartDocPrinterW,StartPagePrinter (the named spooler calls fail)",
       [](std::string_view v) { return qv::spooler::ParseSpoolerFaults(v).has_value(); }},
      {qv::user::kMessageBoxScript, "", "answers such as IDYES,IDNO+CHECK,2", IsScript},
      {qv::user::kShellExecuteScript, "", "results such as 2,42", IsScript},
      {qv::user::kHtmlHelpScript, "", "HtmlHelpW answers: window handles as numbers, 0 for null", IsScript},
      {qv::user::kDialogScript, "",
       "steps such as click:#1001;type:#1002=3;ok (sheets also page:2;apply;tree:Paper/Size=A4), one script per "
       "modal loop, separated by |",
       [](std::string_view v) { return !qv::user::DialogScriptsProblem(v); }},
      {qv::user::kMenuScript, "", "popup menu answers: ids, item paths such as Options/Sub1, or none; separated by ;",
       [](std::string_view v) { return qv::user::MenuScriptValid(v); }},
      {qv::user::kFileDialogScript, "", "file dialog answers: Windows paths or cancel, separated by | (or by ; without |)",
       [](std::string_view v) { return !qv::user::FileDialogScriptProblem(v); }},
      {qv::user::kChooseColorScript, "", "colour dialog answers: R,G,B or cancel, separated by ;",
       [](std::string_view v) { return !qv::user::ChooseColorScriptProblem(v); }},
      {qv::user::kChooseFontScript, "", "font dialog answers: FACE,SIZE[,bold][,italic] or cancel, separated by ;",
       [](std::string_view v) { return !qv::user::ChooseFontScriptProblem(v); }},
      {qv::gdi::kDisplayDpiKnob, "96", "dots per inch, 24 .. 960",
       [](std::string_view v) { return IsNumber(v, 24, 960); }},
      {qv::gdi::kInstalledFontsKnob, qv::gdi::FormatInstalledFonts(qv::gdi::DefaultInstalledFonts()).value_or(""),
       "faces family|face|full name|truetype, device or truetype+psopentype, separated by ;",
       [](std::string_view v) { return qv::gdi::ParseInstalledFonts(v).has_value(); }},
      {qv::gdi::kFontFolderKnob, "/usr/share/fonts/truetype",
       "a host folder holding liberation2/ and dejavu/ (the font files text is drawn with)",
       [](std::string_view v) { return !v.empty() && v.front() == '/'; }},
  };
  // A second static, because these rows are partly made in a loop, which an initializer list
  // cannot hold. It is initialized after `knobs`, which it copies, so the fixed rows come first.
  static const std::vector<KnobSpec> all = [] {
    std::vector<KnobSpec> list = knobs;
    // The outside libraries' stand-ins: a fail knob each, then what their users would answer.
    for (const char* key : qv::outside::kStandInKeys)
      list.push_back({std::string(qv::kStandInKnobPrefix) + key + ".fail", "",
                      "ENTRY[#N]=RESULT,... (the Nth call of ENTRY, or every call, answers RESULT)",
                      [](std::string_view v) { return qv::ParseStandInFailures(v).has_value(); }});
    // Looks only for non-empty printable text; the shape named in a row's format text is not
    // parsed here. That it refuses empty text does no harm to the knobs with an empty default,
    // since `set` takes an empty value as a reset before any check.
    auto text = [](std::string_view v) { return !v.empty() && IsEnvironmentText(v); };
    list.push_back({qv::outside::kAdcProfileKnob, "", "a Windows path (empty: qvadc.ini beside the library)", text});
    list.push_back({qv::outside::kFaxSendKnob, "cancel", "cancel or NAME:NUMBER;...", text});
    list.push_back({qv::outside::kMarkingProfileKnob, "", "a Windows path (empty: the library's defaults)", text});
    // The check is kept in the static table long after this initializer has returned, so it must
    // hold `text` by value; a reference would dangle.
    list.push_back({qv::outside::kMonitorClientKnob, "QVCLIENT01", "a client id of at most 63 characters",
                    [=](std::string_view v) { return text(v) && v.size() <= 63; }});
    list.push_back({qv::outside::kAccountAnswerKnob, "cancel", "cancel or UserID=u;Password=p;AccountID=a", text});
    return list;
  }();
  return all;
}

// Exact match on the full key, or null when the table has none. Environment variables ("env."
// keys) have no rows, so callers must deal with them before they ask here.
const KnobSpec* FindKnob(std::string_view name) {
  for (const auto& knob : Knobs())
    if (knob.name == name) return &knob;
  return nullptr;
}

// The constant is there for its initializer, which passes the command's setup to Register during
// static initialization. The setup only declares the subcommands; their callbacks run later, when
// the command line has been parsed.
const bool registered = qvhost::Register([](CLI::App& app) {
  auto* machine = qvhost::Subcommand(app, "machine", "machine root and its knobs");
  machine->add_subcommand("init", "create the machine root and print its folder")->callback([] {
    qv::gdi::EnsureFontSubstitutes();
    std::cout << qv::Machine::Current().Root().string() << "\n";
  });
  // Goes through the table, so stored "env." variables are not printed.
  machine->add_subcommand("show", "print every knob as KEY=VALUE with its effective value")->callback([] {
    auto& m = qv::Machine::Current();
    for (const auto& knob : Knobs()) {
      // A display resolution stored as "10" lies below its minimum of 24, so it is shown as 96,
      // just as if nothing were stored.
      auto value = m.Knob(knob.name);
      // A stored value that is not valid is ignored by its reader, so the default is in effect.
      std::cout << knob.name << "=" << (value && knob.valid(*value) ? *value : knob.defaultValue) << "\n";
    }
  });
  // Static because the parser fills it and the callback reads it after this setup function has
  // returned; a local would be gone by then.
  static std::vector<std::string> assignments;
  auto* set = machine->add_subcommand("set", "set knobs: KEY=VALUE ... (an empty VALUE restores the default)");
  set->add_option("assignment", assignments, "KEY=VALUE")->required();
  set->callback([] {
    // Check every assignment before changing anything.
    std::vector<std::pair<std::string, std::string>> changes;
    for (const auto& assignment : assignments) {
      // Only the first '=' separates, so a value may hold more of them: "env.OPTS=a=b" gives the
      // key "env.OPTS" and the value "a=b". With nothing before the '=' the key is empty and ends
      // as an unknown knob.
      std::size_t eq = assignment.find('=');
      if (eq == std::string::npos) throw qvhost::CommandError{"expected KEY=VALUE, got \"" + assignment + "\""};
      std::string key = assignment.substr(0, eq), value = assignment.substr(eq + 1);
      // rfind from position 0 can match only at the start, which makes this a prefix test.
      if (key.rfind(qv::kEnvironmentKnobPrefix, 0) == 0) {
        // An environment variable of the machine: "env.<NAME>", the name kept in upper case.
        std::string name = key.substr(std::string_view(qv::kEnvironmentKnobPrefix).size());
        if (name.empty() || !IsEnvironmentText(name))
          throw qvhost::CommandError{"bad variable name in \"" + qvhost::Field(key) + "\": expected env.NAME"};
        // An empty value passes and later clears the variable.
        if (!IsEnvironmentText(value))
          throw qvhost::CommandError{"bad value for " + key + ": expected text without control characters"};
        // Only a to z are raised, other letters stay as typed. "env.Path" and "env.PATH" thus
        // become the same stored key.
        for (char& c : name)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        changes.emplace_back(qv::kEnvironmentKnobPrefix + name, value);
        continue;
      }
      const KnobSpec* knob = FindKnob(key);
      if (!knob) throw qvhost::CommandError{"unknown knob \"" + key + "\" (see: qvhost machine show)"};
      // An empty value skips the check because it asks for the default, which is possible for
      // every knob, even one whose check refuses empty text.
      if (!value.empty() && !knob->valid(value))
        throw qvhost::CommandError{"bad value \"" + value + "\" for " + key + ": expected " + knob->format};
      // Changes keep the order of the command line, and a key given twice is kept twice and
      // applied in that order.
      changes.emplace_back(key, value);
    }
    auto& m = qv::Machine::Current();
    // All changes share one transaction. An exception from the loop leaves before Commit is
    // reached.
    qv::Transaction tx(m.Db());
    std::string done;
    for (const auto& [key, value] : changes) {
      if (value.empty()) m.ClearKnob(key);
      else m.SetKnob(key, value);
      // Builds the report as it goes, such as "set A=1, B to its default". Variables appear under
      // their upper-case key, as stored.
      done += (done.empty() ? "" : ", ") + qvhost::Field(key) +
              (value.empty() ? " to its default" : "=" + qvhost::Field(value));
    }
    // Comes before the output, so the "set" line is printed only once the commit has returned.
    tx.Commit();
    std::cout << "set " << done << "\n";
  });
});

}  // namespace
