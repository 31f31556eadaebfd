// Test support: the accounting tool installed as its setup would leave it, its built stand-in in
// C:\Tools\ and its class registered under that path, so that the probe and CoCreateInstance find it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/guid.h"
#include "platform/outside/qvacct/account_tool.h"
#include "platform/registry/registry.h"

namespace qv::test {

// `driveC` is the machine's drive C; `samplesBuild` the samples' build folder with its tools.
inline void InstallAccountTool(const std::filesystem::path& driveC, const std::filesystem::path& samplesBuild) {
  std::filesystem::create_directories(driveC / "Tools");
  std::filesystem::copy_file(samplesBuild / "tools" / "qvacct.dll", driveC / "Tools" / "qvacct.dll",
                             std::filesystem::copy_options::overwrite_existing);
  HKEY key = nullptr;
  const std::u16string server = u"C:\\Tools\\qvacct.dll";
  const std::u16string path =
      u"SOFTWARE\\Classes\\CLSID\\" + qv::GuidToString(qv::outside::kAccountToolClass) + u"\\InprocServer32";
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                           static_cast<DWORD>((server.size() + 1) * 2)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

}  // namespace qv::test
