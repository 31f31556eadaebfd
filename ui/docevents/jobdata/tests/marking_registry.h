// Test support: values of the security-marking library's machine key, as its installer writes them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/registry/registry.h"

namespace Qvpf::test {

// Sets a text value under HKLM "SOFTWARE\KORVANEL\Sigmark Basic" (or its sub-key).
inline void SetMarkingString(const std::u16string& subKey, const std::u16string& name, const std::u16string& data,
                             DWORD type = REG_SZ) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\KORVANEL\\Sigmark Basic" + subKey).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Installs the built stand-in of the library as "C:\Sigmark\qvkrw.dll" (`driveC` is the machine's
// C: folder) and registers `driverName` with it, as the library's installer would.
inline void InstallMarkingLibrary(const std::filesystem::path& driveC, const std::filesystem::path& samplesBuild,
                                  const std::u16string& driverName) {
  const auto folder = driveC / "Sigmark";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(samplesBuild / "tools" / "qvkrw.dll", folder / "qvkrw.dll",
                             std::filesystem::copy_options::overwrite_existing);
  SetMarkingString(u"", u"DRVIFInstallPath", u"C:\\Sigmark\\qvkrw.dll");
  SetMarkingString(u"\\PRINTERS", u"TYPE_1", u"\"" + driverName + u"\"");
}

}  // namespace Qvpf::test
