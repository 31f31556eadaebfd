// Test support for the output sink: a fresh machine with the sample printer installed, its
// resource library loaded for the boxes' texts, the work-file base back at its default, and the
// message boxes recorded from a clean slate.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/win_path.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/recorder.h"
#include "render/engine/sink/work_file_registry.h"

namespace qv::test {

inline constexpr const char16_t* kSamplePrinter = u"QV Office MFP C4500";
inline constexpr const char16_t* kSampleBase = u"Software\\QV\\QV Office MFP C4500\\";

class SinkTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    SetWorkFileRegistryBase(kDefaultWorkFileRegistryBase);
    spooler::PrinterInstall install;
    install.printerName = kSamplePrinter;
    install.driverFolder = SamplesBuildDir() / "driver";
    ASSERT_EQ(spooler::InstallPrinter(install), ERROR_SUCCESS);
    module_ = LoadLibraryExW(u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvres.dll", nullptr,
                             DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module_, nullptr);
    user::Recorder::Clear();
  }
  void TearDown() override {
    if (printer_) {
      EndDocPrinter(printer_);
      ClosePrinter(printer_);
    }
    if (module_) FreeLibrary(module_);
    SetWorkFileRegistryBase(kDefaultWorkFileRegistryBase);
    MachineTest::TearDown();
  }

  // A printer handle with a raw job started, as the host hands it to the engine.
  HANDLE StartJob() {
    EXPECT_TRUE(OpenPrinterW(kSamplePrinter, &printer_, nullptr));
    std::u16string document = u"job", datatype = u"RAW";
    DOC_INFO_1W doc{document.data(), nullptr, datatype.data()};
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_NE(job_, 0u);
    return printer_;
  }
  std::string JobBytes() const {
    std::ifstream in(spooler::SpoolFilePath(job_), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static std::vector<user::RecordedCall> Boxes() {
    std::vector<user::RecordedCall> boxes;
    for (auto& call : user::Recorder::Calls())
      if (call.function == "MessageBoxW") boxes.push_back(call);
    return boxes;
  }

  // The file behind a Windows path on the machine's drive.
  static std::optional<std::string> MachineFile(const std::u16string& path) {
    auto host = HostPathFromWindows(path);
    if (!host || !std::filesystem::is_regular_file(*host)) return std::nullopt;
    std::ifstream in(*host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  HMODULE module_ = nullptr;
  HANDLE printer_ = nullptr;
  DWORD job_ = 0;
};

}  // namespace qv::test
