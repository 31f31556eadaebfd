#include "platform/kernel/sysinfo.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <thread>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/builtin_modules.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"

namespace qv {
namespace {

struct WindowsVersion {
  DWORD major = 6, minor = 1, build = 7601;
  WORD servicePack = 1;
  BYTE productType = VER_NT_WORKSTATION;
};

// A whole decimal number no larger than `max`; nullopt for anything else.
std::optional<DWORD> ParseNumber(std::string_view text, DWORD max) {
  DWORD value = 0;
  if (text.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

WindowsVersion ReadVersion() {
  WindowsVersion v;
  if (auto text = ReadKnob(knob::kWindowsVersion)) {
    std::string_view s = *text;
    std::size_t dot1 = s.find('.');
    std::size_t dot2 = dot1 == std::string_view::npos ? dot1 : s.find('.', dot1 + 1);
    if (dot2 != std::string_view::npos) {
      auto major = ParseNumber(s.substr(0, dot1), 0xFFFF);
      auto minor = ParseNumber(s.substr(dot1 + 1, dot2 - dot1 - 1), 0xFFFF);
      auto build = ParseNumber(s.substr(dot2 + 1), 0xFFFF);
      if (major && minor && build) {
        v.major = *major;
        v.minor = *minor;
        v.build = *build;
      }
    }
  }
  if (auto text = ReadKnob(knob::kServicePack))
    if (auto sp = ParseNumber(*text, 0xFF)) v.servicePack = static_cast<WORD>(*sp);
  if (auto text = ReadKnob(knob::kProductType)) {
    if (*text == "server") v.productType = VER_NT_SERVER;
    if (*text == "workstation") v.productType = VER_NT_WORKSTATION;
  }
  return v;
}

// The version the calling application is told. Since Windows 8.1 an application without a
// compatibility manifest for a later Windows hears Windows 8 (6.2.9200), one manifested for 8.1 at
// most 8.1 (6.3.9600); only one manifested for the running Windows hears the truth.
WindowsVersion ReportedVersion() {
  WindowsVersion v = ReadVersion();
  auto manifest = ReadKnob(knob::kHostManifest);
  WindowsVersion cap;
  cap.servicePack = 0;
  cap.productType = v.productType;
  if (manifest && *manifest == "none") {
    cap.major = 6, cap.minor = 2, cap.build = 9200;
  } else if (manifest && *manifest == "8.1") {
    cap.major = 6, cap.minor = 3, cap.build = 9600;
  } else {
    return v;
  }
  bool above = v.major > cap.major || (v.major == cap.major && v.minor > cap.minor);
  return above ? cap : v;
}

bool IsAmd64Machine() {
  auto text = ReadKnob(knob::kProcessor);
  return text && *text == "amd64";
}

void FillSystemInfo(SYSTEM_INFO* info, bool amd64) {
  std::memset(info, 0, sizeof(*info));
  info->wProcessorArchitecture = amd64 ? PROCESSOR_ARCHITECTURE_AMD64 : PROCESSOR_ARCHITECTURE_INTEL;
  info->dwPageSize = 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x10000));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<std::uintptr_t>(0x7FFEFFFF));
  DWORD processors = std::clamp<DWORD>(std::thread::hardware_concurrency(), 1, 32);
  info->dwNumberOfProcessors = processors;
  info->dwActiveProcessorMask = processors >= 32 ? 0xFFFFFFFFu : ((DWORD_PTR{1} << processors) - 1);
  info->dwProcessorType = amd64 ? PROCESSOR_AMD_X8664 : PROCESSOR_INTEL_PENTIUM;
  info->dwAllocationGranularity = 65536;
  info->wProcessorLevel = 6;
}

// The three-bit condition of one type bit (bit i is kept at bits 3i..3i+2 of the mask).
BYTE ConditionOf(ULONGLONG mask, DWORD typeBit) {
  int index = 0;
  while (index < 8 && (DWORD{1} << index) != typeBit) ++index;
  return static_cast<BYTE>((mask >> (3 * index)) & 7);
}

bool Compare(ULONGLONG actual, ULONGLONG wanted, BYTE condition) {
  switch (condition) {
    case VER_EQUAL: return actual == wanted;
    case VER_GREATER: return actual > wanted;
    case VER_GREATER_EQUAL: return actual >= wanted;
    case VER_LESS: return actual < wanted;
    case VER_LESS_EQUAL: return actual <= wanted;
    default: return false;
  }
}

bool ValidName(const std::u16string& name, std::size_t maxLength) {
  if (name.empty() || name.size() > maxLength) return false;
  return std::none_of(name.begin(), name.end(), [](char16_t c) {
    return c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
           c == u'>' || c == u'|';
  });
}

}  // namespace

std::optional<std::string> ReadKnob(std::string_view name) {
  if (!Machine::IsOpen()) return std::nullopt;
  try {
    return Machine::Current().Knob(name);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::u16string MachineUserName() {
  if (auto text = ReadKnob(knob::kUser)) {
    std::u16string name;
    if (TryUtf8ToUtf16(*text, name) && ValidName(name, UNLEN)) return name;
  }
  return u"User";
}

std::u16string MachineComputerName() {
  std::u16string name = u"QVPC";
  if (auto text = ReadKnob(knob::kComputer)) {
    std::u16string fromKnob;
    if (TryUtf8ToUtf16(*text, fromKnob) && ValidName(fromKnob, MAX_COMPUTERNAME_LENGTH)) name = fromKnob;
  }
  for (char16_t& c : name)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return name;
}

}  // namespace qv

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  qv::WindowsVersion v = qv::ReportedVersion();
  std::memset(reinterpret_cast<BYTE*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
  info->dwMajorVersion = v.major;
  info->dwMinorVersion = v.minor;
  info->dwBuildNumber = v.build;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  if (v.servicePack > 0) {
    std::u16string csd = u"Service Pack " + qv::Utf8ToUtf16(std::to_string(v.servicePack));
    std::copy(csd.begin(), csd.end(), info->szCSDVersion);
  }
  if (size == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<OSVERSIONINFOEXW*>(info);
    ex->wServicePackMajor = v.servicePack;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = VER_SUITE_SINGLEUSERTS;
    ex->wProductType = v.productType;
  }
  return TRUE;
}

ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) {
  if (condition == 0) return conditionMask;
  condition &= 7;
  for (int index = 0; index < 8; ++index) {
    if (typeMask & (DWORD{1} << index)) {
      conditionMask &= ~(ULONGLONG{7} << (3 * index));
      conditionMask |= static_cast<ULONGLONG>(condition) << (3 * index);
    }
  }
  return conditionMask;
}

BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask) {
  if (!info || typeMask == 0 || conditionMask == 0) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return FALSE;
  }
  qv::WindowsVersion v = qv::ReportedVersion();
  bool holds = true;

  // Major, minor, service-pack major and minor form one number, compared with the condition of the most
  // significant part asked for.
  const DWORD versionBits[] = {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR, VER_SERVICEPACKMINOR};
  const ULONGLONG actualParts[] = {v.major, v.minor, v.servicePack, 0};
  const ULONGLONG wantedParts[] = {info->dwMajorVersion, info->dwMinorVersion, info->wServicePackMajor,
                                   info->wServicePackMinor};
  ULONGLONG actual = 0, wanted = 0;
  BYTE versionCondition = 0;
  for (int i = 0; i < 4; ++i) {
    actual <<= 16;
    wanted <<= 16;
    if (!(typeMask & versionBits[i])) continue;
    actual |= actualParts[i] & 0xFFFF;
    wanted |= wantedParts[i] & 0xFFFF;
    if (versionCondition == 0) versionCondition = qv::ConditionOf(conditionMask, versionBits[i]);
  }
  if (versionCondition != 0) holds = qv::Compare(actual, wanted, versionCondition);

  if (holds && (typeMask & VER_BUILDNUMBER))
    holds = qv::Compare(v.build, info->dwBuildNumber, qv::ConditionOf(conditionMask, VER_BUILDNUMBER));
  if (holds && (typeMask & VER_PLATFORMID))
    holds = qv::Compare(VER_PLATFORM_WIN32_NT, info->dwPlatformId, qv::ConditionOf(conditionMask, VER_PLATFORMID));
  if (holds && (typeMask & VER_PRODUCT_TYPE))
    holds = qv::Compare(v.productType, info->wProductType, qv::ConditionOf(conditionMask, VER_PRODUCT_TYPE));
  if (holds && (typeMask & VER_SUITENAME)) {
    BYTE condition = qv::ConditionOf(conditionMask, VER_SUITENAME);
    WORD suite = VER_SUITE_SINGLEUSERTS;
    if (condition == VER_AND) holds = (suite & info->wSuiteMask) == info->wSuiteMask;
    else if (condition == VER_OR) holds = (suite & info->wSuiteMask) != 0;
    else holds = false;
  }
  if (!holds) {
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
  }
  return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
  if (info) qv::FillSystemInfo(info, false);
}

void GetNativeSystemInfo(LPSYSTEM_INFO info) {
  if (info) qv::FillSystemInfo(info, qv::IsAmd64Machine());
}

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = qv::MachineUserName();
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = 0;
  *size = needed;
  return TRUE;
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name = qv::MachineComputerName();
  if (!buffer || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = 0;
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

namespace {

// The driver finds GetNativeSystemInfo by name in KERNEL32 (it is absent from old systems).
[[maybe_unused]] const bool systemInfoExported = [] {
  qv::RegisterBuiltinModule(u"kernel32.dll", {{"GetNativeSystemInfo", reinterpret_cast<FARPROC>(&GetNativeSystemInfo)},
                                              {"GetSystemInfo", reinterpret_cast<FARPROC>(&GetSystemInfo)}});
  return true;
}();

}  // namespace
