// render env [PRINTER]: what the rendering plug-in learns about its surroundings in this process,
// as the render engine would be told: program name and host tests, user, region answers, Windows
// version code, ANSI code page, the plug-in's folder with its DDI trace switch, word, ids, what
// the trace writes and where, and its log path.
//
// The plug-in's folder exists only when the plug-in is loaded: with PRINTER, qvhost loads the
// driver folder's "qvrender.dll" (without running its entry) as the core driver would; otherwise,
// or when that file is missing, "plugin-folder none" is printed with the reason and the trace is
// off. The log path is only worked out: no folder is made. With PRINTER also the resource-string
// library is named, loaded from the plug-in folder, and its custom paper name and language code
// are shown. Naming it writes: when only the description names the library, the name is stored in
// the printer data "ResourseStringdll", as the plug-in does, and the output says so.
//
// render attr PRINTER ID...: the device attributes the render engine reads, over the printer's device
// model and the sample model's built-in defaults. The record's attribute cache is loaded first, as the
// engine loads it for a job; then each id prints where its value came from (cache, model, default or
// fallback), its type and value, its value as it applies to the job, and the value the driver's
// ".cfg" presets for it (read beside the loaded plug-in through the printer's device data).
//
// render pdev PRINTER: the render engine's record made as the plug-in's EnablePDEV makes it, over
// the printer's device model with its stored settings and the driver folder's plug-in and device
// data, with buffers for a whole GDIINFO and DEVINFO; then GDIINFO, DEVINFO, the page and output
// paper records, the user margins and the surface size GetPDEVAdjustment would answer. The record
// is disabled again before the command ends.
//
// render jobsettings PRINTER [--set FEATURE=OPTION]...: the record made as for `render pdev` (the
// settings given set in memory first), then a document opened on it whose job information holds
// the job type the printer's "JobType" gives, as the document events put it there, and the job
// settings record filled as the document start fills it: one "name value" line per field in the
// record's order, then the fill's result ("fill 0", or "fill -1" when a step failed, such as an
// unexpected number of sides). The document brings no data blocks, so the marking pass
// (spoolToFile) and the document values stay off; the names and the host handle are set when the
// job's output begins, later than this fill, and show empty.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "host/host_render.h"
#include "platform/base/memory.h"
#include "platform/base/utf.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/modules.h"
#include "platform/registry/registry.h"
#include "platform/spooler/printer_data.h"
#include "platform/user/recorder.h"
#include "render/engine/record/job_settings.h"
#include "render/engine/render_engine.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/oem_pdev.h"
#include "render/plugin/entry/paper_utility.h"
#include "render/plugin/entry/render_pdev_enable.h"
#include "render/plugin/support/ddi_trace_log.h"
#include "render/plugin/support/extended_hook_host.h"
#include "render/plugin/support/plugin_environment.h"
#include "render/plugin/support/plugin_state.h"
#include "render/plugin/support/printer_info.h"
#include "render/plugin/support/region_info.h"
#include "render/plugin/support/resource_string_library.h"
#include "render/plugin/support/system_queries.h"
#include "stdexcept"

using qvhost::HostPdev;
using qvhost::EnableRecord;
using qvhost::LoadRenderPlugin;
using qvhost::PluginLoad;

namespace {

std::string Narrow(const std::u16string& text) { return qv::Utf16ToUtf8(text); }

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(value));
  return text;
}

const char* YesNo(BOOL value) { return value ? "yes" : "no"; }

// Where the render plug-in came from, or why there is none.
void PrintProcess() {
  LPWSTR exe = GetProcessExeNameAlloc();
  std::cout << "exe-name " << (exe ? Narrow(exe) : std::string("none")) << "\n";
  GlobalFree(exe);
  std::cout << "splwow64 " << YesNo(IsSplwow64Process()) << "\n";
  std::cout << "extended-hooks " << YesNo(IsExtendedHookHost()) << "\n";
  char16_t user[257] = {};
  DWORD size = 257;
  GetLogonUserName(user, &size);
  std::cout << "user " << qvhost::Field(user) << "\n";
}

void PrintRegionAndSystem() {
  std::cout << "paper-region " << GetPaperRegion(TRUE) << "\n";
  std::cout << "region-class " << static_cast<int>(GetRegionClass(FALSE)) << "\n";
  std::cout << "region-class-flagged " << static_cast<int>(GetRegionClass(TRUE)) << "\n";
  std::cout << "region-flag " << static_cast<int>(GetRegionFlag()) << "\n";
  WORD code = 0;
  if (GetWindowsVersionCode(&code) == 1) std::cout << "version-code " << code << "\n";
  else std::cout << "version-code unknown\n";
  std::cout << "xp-or-later " << YesNo(IsWindowsXpOrLater()) << "\n";
  std::cout << "ansi-code-page " << GetACP() << "\n";
}

bool IsFolder(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The entries whose DEVMODE label blocks the switch word lets through; empty when none.
std::string DevmodeBlockEntries(DWORD word, bool haveIds) {
  if (!(word & kDdiTraceOn) || (!(word & kDdiTraceDevmodeBlocks) && !haveIds)) return {};
  const struct {
    DWORD bit;
    const char* name;
  } entries[] = {{kDdiTraceEnablePdev, "DrvEnablePDEV"},
                 {kDdiTraceResetPdev, "DrvResetPDEV"},
                 {kDdiTraceStartDoc, "DrvStartDoc"},
                 {kDdiTraceStartPage, "DrvStartPage"}};
  const DWORD filter = word & kDdiTraceEntryFilter;
  std::string names;
  for (const auto& entry : entries) {
    if (filter && !(filter & entry.bit)) continue;
    if (!names.empty()) names += " ";
    names += entry.name;
  }
  return names;
}

// The log path, with what stands in its way: "(missing)" when the file is not there yet (the
// first line makes it and its folders), or the folder that cannot be made because a file has
// its name.
std::string LogPathReport(const std::u16string& path) {
  std::string report = Narrow(path);
  std::u16string folder;
  for (std::size_t slash = path.find(u'\\', path.find(u'\\') + 1); slash != std::u16string::npos;
       slash = path.find(u'\\', slash + 1)) {
    folder = path.substr(0, slash);
    if (Exists(folder) && !IsFolder(folder))
      return report + " (the folder " + Narrow(folder) + " cannot be made: a file has its name; nothing is written)";
  }
  if (!Exists(path)) report += " (missing)";
  return report;
}

void PrintTrace(const std::string& noFolderReason) {
  char16_t folder[260] = {};
  if (!GetPluginFolder(folder, sizeof(folder))) {
    std::cout << "plugin-folder none (" << noFolderReason << ")\n";
  } else {
    const std::u16string switchFile = std::u16string(folder) + u"TRQBMVK.CFG";
    std::cout << "plugin-folder " << Narrow(folder) << "\n";
    std::cout << "trace-switch " << Narrow(switchFile) << (Exists(switchFile) ? "" : " (missing)") << "\n";
  }
  const DWORD word = GetDdiTraceWord();
  const std::vector<WORD> ids = GetDdiTraceIds();
  std::cout << "trace-word " << Hex(word) << "\n";
  std::cout << "trace-ids";
  for (WORD id : ids) std::cout << " " << id;
  std::cout << "\n";
  const bool lines = (word & (kDdiTraceOn | kDdiTraceInOut)) == (kDdiTraceOn | kDdiTraceInOut);
  std::cout << "trace-lines " << (lines ? "on" : "off") << "\n";
  const std::string blocks = DevmodeBlockEntries(word, !ids.empty());
  std::cout << "trace-devmode-blocks " << (blocks.empty() ? std::string("off") : blocks) << "\n";
  if (!lines && blocks.empty()) std::cout << "trace-output none\n";
  else std::cout << "trace-output " << ((word & kDdiTraceToDebugger) ? "debugger" : "file") << "\n";
  std::u16string path;
  if (PeekDdiTraceLogPath(path)) std::cout << "trace-log " << LogPathReport(path) << "\n";
  else std::cout << "trace-log unknown (the Windows folder cannot be read)\n";
}

// The printer data "ResourseStringdll" as text; empty when missing or not a text.
std::u16string StoredStringLibraryName(HANDLE printer) {
  DWORD type = 0, needed = 0;
  char16_t data[261] = {};
  if (GetPrinterDataExW(printer, u"PrinterDriverData", u"ResourseStringdll", &type, reinterpret_cast<LPBYTE>(data),
                        sizeof(data) - sizeof(char16_t), &needed) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  return data;
}

void PrintStringLibrary(HANDLE printer, bool havePluginFolder) {
  const std::u16string storedBefore = StoredStringLibraryName(printer);
  char16_t name[260] = {};
  const bool named = FindResourceStringDll(printer, name, 260);
  if (!named) {
    std::cout << "resource-string-dll none\n";
  } else if (!storedBefore.empty()) {
    std::cout << "resource-string-dll " << qvhost::Field(name) << " (from printer data \"ResourseStringdll\")\n";
  } else {
    const bool stored = StoredStringLibraryName(printer) == name;
    std::cout << "resource-string-dll " << qvhost::Field(name) << " (from the description; "
              << (stored ? "stored as" : "could not be stored as") << " printer data \"ResourseStringdll\")\n";
  }
  const bool loaded = LoadResourceStringLibrary(printer) == 0;
  std::cout << "resource-string-library ";
  if (loaded) {
    std::cout << "loaded\n";
  } else if (!named) {
    std::cout << "not loaded (no library name)\n";
  } else if (!havePluginFolder) {
    std::cout << "not loaded (plug-in folder unknown)\n";
  } else {
    char16_t folder[260] = {};
    GetPluginFolder(folder, sizeof(folder));
    const std::u16string path = std::u16string(folder) + name;
    std::cout << "not loaded ("
              << (Exists(path) ? qvhost::Field(path) + " cannot be loaded"
                               : "no " + qvhost::Field(name) + " in " + qvhost::Field(folder))
              << ")\n";
  }
  char16_t custom[64] = {};
  MakeCustomSizeName(0, custom, 64);
  std::cout << "custom-size-name " << qvhost::Field(custom) << "\n";
  WORD language = 0;
  if (GetResourceLanguageCode(&language)) std::cout << "language-code " << language << "\n";
  else std::cout << "language-code none\n";
  if (loaded) UnloadResourceStringLibrary();
}

void Env(const std::optional<std::string>& printerName) {
  std::unique_ptr<qvhost::Printer> printer;
  if (printerName) printer = std::make_unique<qvhost::Printer>(*printerName, PRINTER_ACCESS_USE);
  PluginLoad plugin = printer ? LoadRenderPlugin(printer->get()) : PluginLoad("no printer given");
  PrintProcess();
  PrintRegionAndSystem();
  PrintTrace(plugin.missing);
  if (printer) PrintStringLibrary(printer->get(), plugin.module != nullptr);
}

std::string AttributeValueText(WORD type, WORD size, const BYTE* value) {
  if (type == 6) {
    LPCWSTR text = nullptr;
    std::memcpy(&text, value, sizeof text);
    return "\"" + qvhost::Field(text ? text : u"") + "\"";
  }
  if (type == 9) return "block of " + std::to_string(size) + " zero bytes";
  if (size == 1) return std::to_string(value[0]);
  if (size == 2) {
    WORD word = 0;
    std::memcpy(&word, value, 2);
    return type == 2 ? std::to_string(static_cast<SHORT>(word)) : std::to_string(word);
  }
  LONG number = 0;
  std::memcpy(&number, value, 4);
  return std::to_string(number);
}

void Attributes(const std::string& printerName, const std::vector<std::string>& idTexts) {
  std::vector<WORD> ids;
  for (const auto& text : idTexts) ids.push_back(qvhost::ParseAttributeId(text));
  qvhost::PrinterModel model(printerName, PRINTER_ACCESS_USE, std::make_unique<Qvpf::CDeviceModelMgrDdm>());
  auto& manager = static_cast<Qvpf::CDeviceModelMgrDdm&>(model.Manager());
  manager.LoadSettings(model.Handle(), 0, false, false);
  PluginLoad plugin = LoadRenderPlugin(model.Handle());
  DeviceDataRecord* deviceData = DddOpenDeviceData(model.Handle());
  if (!deviceData) std::cout << "device-data none (no pair among the driver's files opens)\n";
  else if (!deviceData->preConfig)
    std::cout << "pre-configuration none (" << (plugin.module ? "no preset for the model" : plugin.missing) << ")\n";

  HostPdev pdev(manager);
  pdev.printer = model.Handle();
  RenderPdevHolder record(NewRenderPdev(&pdev));
  if (!record) throw std::runtime_error("out of memory for the rendering record");
  record->printer = model.Handle();
  record->qntVersion = QntVersionByte();
  // The record holds the pair as EnablePDEV's does, so the administrator's presets are read.
  record->deviceData = deviceData;
  pdev.renderPdev = record.get();
  LoadDeviceAttributeCache(record.get(), TRUE);

  for (WORD id : ids) {
    WORD type = 0, size = 0;
    alignas(8) BYTE value[64] = {};
    AttributeSource source{};
    std::cout << id;
    const WORD status = GetDeviceAttributeTraced(id, record.get(), &type, &size, value, &source);
    if (status != kAttrOk) {
      std::cout << " unreadable (status " << status << ")\n";
      continue;
    }
    std::cout << " source " << AttributeSourceName(source) << " type " << type << " value "
              << AttributeValueText(type, size, value);
    if (type == 6 || type == 9) {
      std::cout << " effective -";
    } else {
      const LONG effective = GetEffectiveDeviceAttribute(record.get(), id, type, size);
      // -1 is also a value an attribute may hold: it means undecided only when a governing
      // attribute of the id's rule cannot be read.
      const bool undecided = effective == -1 && AttributeApplies(record.get(), id, nullptr) == -1;
      std::cout << " effective " << (undecided ? std::string("undecided") : std::to_string(effective));
    }
    DWORD preset = 0;
    WORD flags = 0;
    if (deviceData && GetPreConfigPreset(id, deviceData->preConfig, &preset, &flags))
      std::cout << " preset " << preset << ((flags & kPreConfigEnforced) ? " (enforced)" : " (default)");
    else
      std::cout << " preset none";
    std::cout << "\n";
  }
  pdev.renderPdev = nullptr;
  record->deviceData = nullptr;
  DddCloseDeviceData(deviceData);
}

std::string PaperText(const RenderPaperRecord& paper) {
  // Sizes in the internal unit of 1/18432 inch, and in 0.1 mm.
  auto both = [](LONG units) {
    return std::to_string(units) + " (" + std::to_string((InternalUnitsToMicrons(units) + 50) / 100) + ")";
  };
  std::string text = "keyword \"" + std::string(paper.keyword) + "\" form \"" + qvhost::Field(paper.formName) + "\"";
  text += " size " + both(paper.width) + " x " + both(paper.height);
  text += " imageable " + both(paper.imageable[0]) + " " + both(paper.imageable[1]) + " " + both(paper.imageable[2]) +
          " " + both(paper.imageable[3]);
  text += " rotated " + std::to_string(paper.rotated ? 1 : 0) + " default " + std::to_string(paper.defaultPaper ? 1 : 0);
  return text;
}

constexpr HDEV kHostDevice = 0x0D000001;

void EnablePdev(const std::string& printerName) {
  qvhost::PrinterModel model(printerName, PRINTER_ACCESS_USE, std::make_unique<Qvpf::CDeviceModelMgrDdm>());
  auto& manager = static_cast<Qvpf::CDeviceModelMgrDdm&>(model.Manager());
  manager.LoadSettings(model.Handle(), 0, false, false);
  PluginLoad plugin = LoadRenderPlugin(model.Handle());
  if (!plugin.module) std::cout << "plugin none (" << plugin.missing << "): no resource-string library\n";
  HostPdev pdev(manager);
  pdev.printer = model.Handle();
  GDIINFO gdi{};
  DEVINFO dev{};
  RenderPdev* record = EnableRecord(pdev, manager, printerName, gdi, dev);
  std::cout << "gdiinfo version " << Hex(gdi.ulVersion) << " technology " << gdi.ulTechnology << "\n"
            << "  size-mm " << gdi.ulHorzSize << " x " << gdi.ulVertSize << " res " << gdi.ulHorzRes << " x "
            << gdi.ulVertRes << "\n"
            << "  bits " << gdi.cBitsPixel << " planes " << gdi.cPlanes << " colours " << Hex(gdi.ulNumColors)
            << " logpixels " << gdi.ulLogPixelsX << " x " << gdi.ulLogPixelsY << "\n"
            << "  textcaps " << Hex(gdi.flTextCaps) << " aspect " << gdi.ulAspectX << " " << gdi.ulAspectY << " "
            << gdi.ulAspectXY << " stylestep " << gdi.xStyleStep << " " << gdi.yStyleStep << " " << gdi.denStyleStep
            << "\n"
            << "  physoffset " << gdi.ptlPhysOffset.x << " " << gdi.ptlPhysOffset.y << " physsize "
            << gdi.szlPhysSize.cx << " x " << gdi.szlPhysSize.cy << "\n"
            << "  halftone pattern " << gdi.ulHTPatternSize << " format " << gdi.ulHTOutputFormat << " flags "
            << Hex(gdi.flHTFlags) << "\n";
  std::cout << "devinfo graphicscaps " << Hex(dev.flGraphicsCaps) << " fonts " << dev.cFonts << " dither "
            << dev.iDitherFormat << " palette " << (dev.hpalDefault ? "made" : "none") << "\n";
  std::cout << "page-paper " << PaperText(record->pagePaper) << "\n";
  std::cout << "output-paper " << PaperText(record->outputPaper) << "\n";
  // The enable keeps no mark of whether the margins were filled; asking again gives its answer.
  RenderUserMargins m{};
  if (GetUserMargins(&pdev, &m))
    std::cout << "user-margins dmPaperSize " << m.dmPaperSize << " paper " << m.paperId << " left " << m.left
              << " right " << m.right << " top " << m.top << " bottom " << m.bottom << "\n";
  else
    std::cout << "user-margins none (\"SpecifyMargins\" is not \"On\", or a margin cannot be read)\n";
  LONG a = 0, b = 0, pair[2] = {};
  if (GetSurfaceSizeImpl(kHostDevice, model.Handle(), &pdev, &a, &b, pair))
    std::cout << "surface printable " << a << " x " << b << " paper " << pair[0] << " x " << pair[1] << "\n";
  else
    std::cout << "surface none\n";
  DrvDisablePDEVImpl(record);
  pdev.renderPdev = nullptr;
}

void JobSettingsOf(const std::string& printerName, const std::vector<std::string>& sets) {
  qvhost::PrinterModel model(printerName, PRINTER_ACCESS_USE, std::make_unique<Qvpf::CDeviceModelMgrDdm>());
  auto& manager = static_cast<Qvpf::CDeviceModelMgrDdm&>(model.Manager());
  manager.LoadSettings(model.Handle(), 0, false, false);
  qvhost::SetOptionPairs(manager, sets);
  PluginLoad plugin = LoadRenderPlugin(model.Handle());
  HostPdev pdev(manager);
  pdev.printer = model.Handle();
  GDIINFO gdi{};
  DEVINFO dev{};
  RenderPdev* record = EnableRecord(pdev, manager, printerName, gdi, dev);
  pdev.NewDocumentInfo();
  std::string jobType;
  if (manager.GetCurrentOption("JobType", jobType) == S_OK)
    pdev.GetDocumentInfo()->JobInfo().SetString(Qvpf::kJobInfoJobType, jobType);
  qv::render::ClearJobSettings(record->jobSettings);
  const int32_t result = qv::render::FillJobSettings(record->jobSettings, pdev.device);
  for (const std::string& line : qv::render::JobSettingsLines(record->jobSettings)) std::cout << line << "\n";
  std::cout << "fill " << result << "\n";
  DrvDisablePDEVImpl(record);
  pdev.renderPdev = nullptr;
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* render = qvhost::Subcommand(app, "render", "the rendering plug-in's side");
  auto* env = render->add_subcommand("env", "what the rendering plug-in learns about its surroundings");
  env->footer(
      "With PRINTER this writes, as the plug-in does: when only the description names the resource-\n"
      "string library, its name is stored in the printer data \"ResourseStringdll\".");
  auto printer = std::make_shared<std::string>();
  env->add_option("printer", *printer,
                  "installed printer whose plug-in and string library to use");
  env->callback([env, printer] { Env(env->count("printer") ? std::optional<std::string>(*printer) : std::nullopt); });

  auto* attr = render->add_subcommand("attr", "device attributes as the render engine reads them");
  attr->footer(
      "Each attribute with its source (cache, model, default, fallback), type, value, the value as it\n"
      "applies to the job, and the driver's pre-configured value.");
  auto attrPrinter = std::make_shared<std::string>();
  auto attrIds = std::make_shared<std::vector<std::string>>();
  attr->add_option("printer", *attrPrinter, "installed printer")->required();
  attr->add_option("ids", *attrIds, "attribute ids (decimal or 0x hexadecimal)")->required();
  attr->callback([attrPrinter, attrIds] { Attributes(*attrPrinter, *attrIds); });

  auto* pdevCommand = render->add_subcommand("pdev", "the render engine's record as EnablePDEV makes it");
  pdevCommand->footer(
      "Made over the printer's model and device data: GDIINFO, DEVINFO, the page and output paper\n"
      "records (internal units, 0.1 mm in brackets), the user margins and the surface size.");
  auto pdevPrinter = std::make_shared<std::string>();
  pdevCommand->add_option("printer", *pdevPrinter, "installed printer")->required();
  pdevCommand->callback([pdevPrinter] { EnablePdev(*pdevPrinter); });

  auto* jobSettings =
      render->add_subcommand("jobsettings", "the job settings record as a document start fills it, one field a line");
  jobSettings->footer(
      "The document's job information holds the printer's job type (\"JobType\"); it brings no data\n"
      "blocks, so spoolToFile and the document values stay 0, and the names are set later, as output\n"
      "begins.");
  auto jobPrinter = std::make_shared<std::string>();
  auto jobSets = std::make_shared<std::vector<std::string>>();
  jobSettings->add_option("printer", *jobPrinter, "installed printer")->required();
  jobSettings->add_option("--set", *jobSets, "FEATURE=OPTION set in memory first (repeatable)");
  jobSettings->callback([jobPrinter, jobSets] { JobSettingsOf(*jobPrinter, *jobSets); });
});

}  // namespace

std::string qvhost::RendererSaid(std::u16string_view prefix) {
  std::string reason;
  for (const auto& call : qv::user::Recorder::Calls())
    if (call.function == "OutputDebugStringW" && !call.texts.empty() && call.texts[0].starts_with(prefix)) {
      const std::u16string rest = call.texts[0].substr(prefix.size());
      reason = Field(rest.substr(0, rest.find_last_not_of(u'\n') + 1));
    }
  return reason;
}

WORD qvhost::ParseAttributeId(const std::string& text) {
  char* end = nullptr;
  const unsigned long id = std::strtoul(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || id == 0 || id > 0xFFFF)
    throw qvhost::CommandError{"expected an attribute id from 1 to 65535, got \"" + qvhost::Field(text) + "\"", 2};
  return static_cast<WORD>(id);
}

qvhost::PluginLoad::PluginLoad(PluginLoad&& other) noexcept
    : module(other.module), missing(std::move(other.missing)), owner_(other.owner_) {
  other.module = nullptr;
  other.owner_ = false;
}

RenderPdev* qvhost::EnableRecord(HostPdev& pdev, Qvpf::CDeviceModelMgrDdm& manager, const std::string& printerName,
                                 GDIINFO& gdi, DEVINFO& dev) {
  HSURF patterns[HS_DDI_MAX] = {};
  RenderPdev* record = DrvEnablePDEVImpl(manager.GetPublicDevmode(), nullptr, HS_DDI_MAX, patterns, sizeof gdi, &gdi,
                                         sizeof dev, &dev, kHostDevice, nullptr, pdev.printer, &pdev);
  if (!record) {
    throw qvhost::CommandError{"the render engine made no record for \"" + qvhost::Field(printerName) +
                                   "\" (its device data, page set-up or font substitution table failed)",
                               1};
  }
  pdev.renderPdev = record;
  return record;
}

qvhost::PluginLoad::~PluginLoad() {
  if (!owner_) return;
  ResetRenderPluginForTest();
  if (module) FreeLibrary(module);
}

PluginLoad qvhost::LoadRenderPlugin(HANDLE printer) {
  PluginLoad load;
  LPWSTR folder = GetDriverDllFolder(printer);
  if (!folder) {
    load.missing = "the driver folder is unknown";
    return load;
  }
  const std::u16string folderText(folder);
  GlobalFree(folder);
  const std::u16string path = folderText + u"qvrender.dll";
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    load.missing = "no qvrender.dll in " + qv::Utf16ToUtf8(folderText);
    return load;
  }
  load.module = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (load.module) SetPluginModule(load.module);
  else load.missing = qv::Utf16ToUtf8(path) + " cannot be loaded";
  return load;
}
