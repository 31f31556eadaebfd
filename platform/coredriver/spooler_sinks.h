// The core driver's answers to the spooler: printer events, DeviceCapabilities and the driver's
// default DEVMODE, each through the printer's core with its UI plug-in loaded.
#pragma once

#include <string>
#include <vector>

namespace qv::coredriver {

// Sets the spooler's printer-event sink to the core driver: for each event it loads the printer's
// core and UI plug-in and calls PrinterEvent(printer name, event, 0, 0). For
// PRINTER_EVENT_INITIALIZE the core first builds the printer's default DEVMODE through the plug-in's
// DevMode, as the spooler takes a new printer's default DEVMODE from its driver, so that the default
// private part is stored before the plug-in initialises the printer. What happened goes to
// PrinterEventLog.
void InstallPrinterEventSink();
std::vector<std::string> PrinterEventLog();
// Sets the spooler's DeviceCapabilities sink to the core driver: it loads the printer's core and UI
// plug-in, makes the DEVMODE the question is about (the application's merged into the printer's
// defaults, or the defaults) and asks the plug-in's DeviceCapabilities with old value 0. The
// plug-in's result word when it answers; -1 when it declines (the core's own answers are not
// modelled) or the printer or its driver cannot be loaded.
void InstallDeviceCapabilitiesSink();
// Sets the spooler's driver-default source to the core driver: the printer's core, with its UI
// plug-in loaded, builds its default DEVMODE (through the plug-in's DevMode when it takes DEVMODE
// work). Nothing when the printer or its driver cannot be loaded.
void InstallDriverDefaultDevmodeSource();
void ClearPrinterEventLog();

}  // namespace qv::coredriver
