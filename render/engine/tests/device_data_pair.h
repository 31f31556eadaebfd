// Device-data pairs for the engine's tests: written into the test machine's files and opened as a
// record's device data.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/kernel/win_path.h"
#include "render/plugin/ddd_writer/ddd_pair_writer.h"
#include "render/plugin/devicedata/ddd_file.h"
#include "render/plugin/devicedata/device_data_record.h"

namespace qv::test {

// `bytes` into the machine file at the Windows `path`, its folders made.
inline void WriteMachineFile(const std::u16string& path, const std::string& bytes) {
  const auto host = HostPathFromWindows(path);
  ASSERT_TRUE(host);
  std::filesystem::create_directories(host->parent_path());
  std::ofstream(*host, std::ios::binary | std::ios::trunc) << bytes;
}

// The pair's main file at `path` (ending in ".ddd") and its companion beside it, opened into
// `data`; DddClosePair closes them.
inline void OpenPairImage(const std::u16string& path, const ::ddd::writer::PairImage& image, DeviceDataRecord* data) {
  WriteMachineFile(path, image.main);
  WriteMachineFile(path.substr(0, path.size() - 3) + u"cdd", image.companion);
  ASSERT_EQ(DddOpenFilePair(path.c_str(), &data->main, &data->companion), 0);
}

}  // namespace qv::test
