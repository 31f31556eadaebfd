/*
 * Connects three spooler callbacks to the core driver. They share one path: open the printer by
 * name, get its core from CoreDriver::ForPrinter, load the UI plug-in, put the question to it, and
 * unload it before the printer handle is closed. A printer that does not open, or a
 * std::invalid_argument from the core, becomes the callback's own failure answer instead of
 * reaching the spooler. The event callback also writes what happened to a log guarded by a mutex.
 */
#include "platform/coredriver/spooler_sinks.h"

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>

#include "platform/base/utf.h"
#include "platform/coredriver/core_devmode.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/ui_plugin_host.h"
#include "platform/spooler/printers.h"

namespace qv::coredriver {

namespace {

std::mutex g_eventLogMutex;
std::vector<std::string> g_eventLog;

void LogEvent(std::string line) {
  std::lock_guard lock(g_eventLogMutex);
  g_eventLog.push_back(std::move(line));
}

}  // namespace

void InstallPrinterEventSink() {
  qv::spooler::SetPrinterEventSink([](std::u16string_view printerName, int event) {
    const std::string name = Utf16ToUtf8(printerName);
    // The view need not end in a NUL, but OpenPrinterW needs a terminated string, hence the copy.
    const std::u16string printerText(printerName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerText.c_str(), &printer, nullptr)) {
      LogEvent("event " + std::to_string(event) + " \"" + name + "\": no such printer");
      return;
    }
    std::shared_ptr<CoreDriver> core;
    try {
      core = CoreDriver::ForPrinter(printerText);
    } catch (const std::invalid_argument& e) {
      LogEvent("event " + std::to_string(event) + " \"" + name + "\": " + e.what());
      ClosePrinter(printer);
      return;
    }
    std::vector<std::string> log;
    std::u16string nameBuffer(printerText);
    if (event == PRINTER_EVENT_INITIALIZE) {
      // A new printer: the spooler first takes the driver's default DEVMODE, which the core builds
      // through the plug-in's DevMode (SIZE, DEFAULT), so that the plug-in has stored the printer's
      // default private part when it initialises the printer.
      core->LoadUiPlugin(printer, false);
      // The core's own load ends here, before a separate host loads the plug-in for the event
      // itself.
      core->UnloadUiPlugin();
    }
    // The host lives only within this if, so it is gone before the handle it was loaded with is
    // closed. The local log is copied out afterwards even when no host came back.
    if (auto host = UiPluginHost::Load(printer, core->Offer(), false, log)) {
      const HRESULT hr = host->Object()->PrinterEvent(nameBuffer.data(), event, 0, 0);
      log.push_back("PrinterEvent " + std::to_string(event) + ": " + HresultText(hr));
    }
    ClosePrinter(printer);
    for (auto& line : log) LogEvent("event " + std::to_string(event) + " \"" + name + "\": " + line);
  });
}

void InstallDeviceCapabilitiesSink() {
  qv::spooler::SetDeviceCapabilitiesSink(
      [](std::u16string_view device, WORD index, void* output, const DEVMODEW* devmode) -> int {
        std::u16string name(device);
        HANDLE printer = nullptr;
        if (!OpenPrinterW(name.c_str(), &printer, nullptr)) return -1;
        int answer = -1;
        try {
          std::shared_ptr<CoreDriver> core = CoreDriver::ForPrinter(name);
          if (core->LoadUiPlugin(printer, false)) {
            std::optional<std::vector<BYTE>> bytes;
            if (devmode) {
              const auto* raw = reinterpret_cast<const BYTE*>(devmode);
              // The length comes from the DEVMODE's own header: a dmSize of 220 with a
              // dmDriverExtra of 600 gives a span of 820 bytes, so the caller's buffer must really
              // be that long.
              const std::size_t total = static_cast<std::size_t>(devmode->dmSize) + devmode->dmDriverExtra;
              bytes = core->MergeDevmode(std::span<const BYTE>(raw, total));
            } else {
              bytes = core->DefaultDevmode();
            }
            if (bytes && bytes->size() >= sizeof(DEVMODEW)) {
              // Both pointers point into bytes, so the vector must stay unchanged until the
              // plug-in has answered.
              auto* publicPart = reinterpret_cast<DEVMODEW*>(bytes->data());
              BYTE* privatePart = PluginAreaOf(core->Kind(), *bytes);
              DWORD result = 0;
              const HRESULT hr = core->UiPlugin()->Object()->DeviceCapabilities(
                  nullptr, printer, name.data(), index, output, publicPart, privatePart, 0, &result);
              // A failing HRESULT leaves the -1 set at the start.
              if (SUCCEEDED(hr)) answer = static_cast<int>(result);
            }
            core->UnloadUiPlugin();
          }
        } catch (const std::invalid_argument&) {
          answer = -1;
        }
        ClosePrinter(printer);
        return answer;
      });
}

void InstallDriverDefaultDevmodeSource() {
  qv::spooler::SetDriverDefaultDevmodeSource([](std::u16string_view printerName) -> std::vector<BYTE> {
    const std::u16string name(printerName);
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.c_str(), &printer, nullptr)) return {};
    std::vector<BYTE> made;
    try {
      std::shared_ptr<CoreDriver> core = CoreDriver::ForPrinter(name);
      // Kept so that the unload matches the load; the default is built either way.
      const bool loaded = core->LoadUiPlugin(printer, false);
      // As the core hands its default out: made, then merged once through the plug-in, which brings
      // a fresh private part's defaults into the core's own features.
      made = core->DefaultDevmode();
      if (!made.empty())
        if (auto merged = core->MergeDevmode(made)) made = std::move(*merged);
      if (loaded) core->UnloadUiPlugin();
    } catch (const std::invalid_argument&) {
      made.clear();
    }
    ClosePrinter(printer);
    return made;
  });
}

std::vector<std::string> PrinterEventLog() {
  std::lock_guard lock(g_eventLogMutex);
  return g_eventLog;
}

void ClearPrinterEventLog() {
  std::lock_guard lock(g_eventLogMutex);
  g_eventLog.clear();
}

}  // namespace qv::coredriver
