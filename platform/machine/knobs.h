// Names of the machine's knobs (see Machine::Knob). Each is read by the one platform function family
// that owns it, which also applies its default when the knob is unset.
#pragma once

namespace qv::knob {

// "real" (default) or a fixed UTC time "YYYY-MM-DDTHH:MM:SS.mmm"; see the kernel clock.
inline constexpr const char* kClock = "clock";
// Milliseconds the fixed clock moves forward on every reading ("0" by default: it stands still).
inline constexpr const char* kClockStep = "clock.step";
inline constexpr const char* kUser = "user";                // default "User"
inline constexpr const char* kComputer = "computer";        // default "QVPC"
inline constexpr const char* kAdministrator = "admin";      // "1" (default) or "0"
// "allow" (default) or "deny": a server whose policy lets administrators add and delete forms but
// not change them; SetFormW then fails with ERROR_ACCESS_DENIED whatever "admin" says.
inline constexpr const char* kFormsSetForm = "forms.setform";
inline constexpr const char* kAnsiCodePage = "acp";         // "1252" (default), "932", ...
inline constexpr const char* kWindowsVersion = "winver";    // "major.minor.build", default "6.1.7601"
inline constexpr const char* kServicePack = "winver.sp";    // service pack major, default "1"
inline constexpr const char* kProductType = "winver.type";  // "workstation" (default) or "server"
// The newest Windows the host application's compatibility manifest declares: "10" (default: the
// application hears the true version), "8.1" (it hears at most 6.3) or "none" (at most 6.2).
inline constexpr const char* kHostManifest = "process.manifest";
inline constexpr const char* kProcessor = "processor";  // "x86" (default) or "amd64"
inline constexpr const char* kUserLocale = "locale";    // LCID, default "1033"
// Locale values by LCTYPE name: "locale.LOCALE_IPAPERSIZE", "locale.LOCALE_IMEASURE", ...
inline constexpr const char* kLocalePrefix = "locale.";
// "1" makes every printer-data write (SetPrinterDataExW, DeletePrinterDataExW) fail with ERROR_WRITE_FAULT.
inline constexpr const char* kFaultPrinterDataWrite = "fault.printerdata.write";
// "1" makes GetTempPathW fail (0, ERROR_PATH_NOT_FOUND), as on a machine whose temporary folder
// cannot be found.
inline constexpr const char* kFaultTempPath = "fault.temppath";
// The machine's network address as its host-name lookups answer it, default "192.0.2.10".
inline constexpr const char* kNetworkAddress = "network.address";
// The process's command line (GetCommandLineW), default "C:\\Windows\\System32\\spoolsv.exe".
inline constexpr const char* kProcessCommandLine = "process.commandline";

}  // namespace qv::knob
