// Test support for the setting stores: the sample printer installed and opened, a description that
// counts the reads a store makes of it, and a store that reaches each medium through the base's
// primitives (the concrete stores decide this per medium code; the tests need one simple rule).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/stores/preservation.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/kernel/profile.h"
#include "platform/registry/reg_text.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace qv::test {

// Counts every read a store makes of the description: walks (EnumNodes), keyword lookups (FindNode),
// feature lookups by name (FindNodeByValue) and node values (GetValueOf); `reads` is their sum.
class CountingDescription : public CDeviceDescription_PlugIn_bin {
 public:
  explicit CountingDescription(std::string_view text) : CDeviceDescription_PlugIn_bin(PackText(text)) {}
  HRESULT EnumNodes(const DxdNodeHandle* parent, const char* keyword, std::vector<DxdNodeHandle>& nodes) override {
    ++reads;
    ++enumNodes;
    return CDeviceDescription_PlugIn_bin::EnumNodes(parent, keyword, nodes);
  }
  HRESULT FindNode(const DxdNodeHandle* parent, DxdNodeHandle* node, const char* keyword, DWORD n) override {
    ++reads;
    ++findNode;
    return CDeviceDescription_PlugIn_bin::FindNode(parent, node, keyword, n);
  }
  HRESULT FindNodeByValue(const DxdNodeHandle* parent, DxdNodeHandle* node, const char* keyword,
                          const char* value) override {
    ++reads;
    ++findNodeByValue;
    return CDeviceDescription_PlugIn_bin::FindNodeByValue(parent, node, keyword, value);
  }
  const char* GetValueOf(const DxdNodeHandle* node) override {
    ++reads;
    ++getValueOf;
    return CDeviceDescription_PlugIn_bin::GetValueOf(node);
  }
  void ResetCounts() { reads = enumNodes = findNode = findNodeByValue = getValueOf = 0; }
  int reads = 0;
  int enumNodes = 0;
  int findNode = 0;
  int findNodeByValue = 0;
  int getValueOf = 0;
};

// Section of every value the test store writes.
inline const std::u16string kTestSection = u"TestStore";

// Medium 0 printer data, 1 the per-user key, 2 the saved-settings entry "Mine", 4 the doc-property
// file, 8 the description default. It records the order of its writes.
class TestStore : public Qvpf::CPreservation {
 public:
  bool StoreValue(int medium, const std::string& feature, const std::string& text) override {
    stored.push_back(feature);
    const std::u16string name = qv::Utf8ToUtf16(feature);
    const std::u16string value = qv::Utf8ToUtf16(text);
    switch (medium) {
      case Qvpf::kMediumPrinterData: return WritePrinterDataValue(kTestSection, name, value);
      case Qvpf::kMediumUser: return WriteUserValue(kTestSection, name, value);
      case Qvpf::kMediumDocProp: return WriteIniValue(kTestSection, name, value);
      default: return false;
    }
  }
  bool FetchValue(int medium, const std::string& feature, std::string& text) override {
    const std::u16string name = qv::Utf8ToUtf16(feature);
    std::u16string value;
    bool ok = false;
    switch (medium) {
      case Qvpf::kMediumPrinterData: ok = ReadPrinterDataValue(kTestSection, name, value); break;
      case Qvpf::kMediumUser: ok = ReadUserValue(kTestSection, name, value); break;
      case Qvpf::kMediumFavorite: ok = ReadFavoriteValue(u"Favorite\\Mine", name, value); break;
      case Qvpf::kMediumDocProp: ok = ReadIniValue(kTestSection, name, value); break;
      case Qvpf::kMediumDefault: ok = ReadDefaultValue(name, value); break;
      default: return false;
    }
    if (ok) text = Qvpf::WideToUtf8(value);
    return ok;
  }
  void SortEntries(std::vector<FeatureStoreEntry>& entries) override {
    if (sortByDmOrder) SortEntriesByDmOrder(entries);
  }

  bool sortByDmOrder = false;
  std::vector<std::string> stored;
};

// The sample printer, installed as "Office" and opened with full access.
class StorePrinterTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    spooler::PrinterInstall install;
    install.printerName = u"Office";
    install.driverName = u"QV Office MFP C4500";
    install.driverFolder = SamplesBuildDir() / "driver";
    ASSERT_EQ(spooler::InstallPrinter(install), ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    ASSERT_TRUE(OpenPrinterW(u"Office", &printer_, &defaults));
    // Doc-property files are taken only from the user's temporary folder.
    CreateDirectoryW(u"C:\\Temp", nullptr);
    machine().SetKnob("env.TMP", "C:\\Temp");
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }

  HANDLE printer_ = nullptr;
};

// Every value below a registry key, recursively: "<prefix><sub-key>\\<name>" -> "<TYPE> <text>".
inline void CollectRegistryValues(HKEY root, const std::u16string& path, const std::string& prefix,
                                  std::map<std::string, std::string>& values) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  for (DWORD i = 0;; ++i) {
    char16_t name[512];
    DWORD nameChars = 512;
    DWORD type = 0;
    DWORD size = 0;
    if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    std::vector<std::uint8_t> data(size);
    nameChars = 512;
    RegEnumValueW(key, i, name, &nameChars, nullptr, &type, data.data(), &size);
    data.resize(size);
    values[prefix + qv::Utf16ToUtf8(std::u16string(name, nameChars))] =
        qv::registry::TypeName(type) + " " + qv::registry::FormatValue(type, data);
  }
  std::vector<std::u16string> subKeys;
  for (DWORD i = 0;; ++i) {
    char16_t name[512];
    DWORD nameChars = 512;
    if (RegEnumKeyExW(key, i, name, &nameChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subKeys.emplace_back(name, nameChars);
  }
  RegCloseKey(key);
  for (const auto& sub : subKeys)
    CollectRegistryValues(root, path + u"\\" + sub, prefix + qv::Utf16ToUtf8(sub) + "\\", values);
}

// What the stores can write for the printer "Office": its printer data ("PD:" and the path below
// "PrinterDriverData") and the current user's tree below "Software" ("HKCU:").
// With `iniFile`, also every key of that INI file ("INI:[section]key").
inline std::map<std::string, std::string> StoredValues(const std::u16string& iniFile = {}) {
  std::map<std::string, std::string> values;
  if (!iniFile.empty()) {
    std::vector<char16_t> sections(1 << 16);
    GetPrivateProfileSectionNamesW(sections.data(), static_cast<DWORD>(sections.size()), iniFile.c_str());
    for (const char16_t* section = sections.data(); *section; section += std::u16string(section).size() + 1) {
      std::vector<char16_t> lines(1 << 16);
      GetPrivateProfileSectionW(section, lines.data(), static_cast<DWORD>(lines.size()), iniFile.c_str());
      for (const char16_t* line = lines.data(); *line; line += std::u16string(line).size() + 1) {
        const std::u16string text(line);
        const std::size_t equals = text.find(u'=');
        values["INI:[" + qv::Utf16ToUtf8(section) + "]" + qv::Utf16ToUtf8(text.substr(0, equals))] =
            equals == std::u16string::npos ? "" : qv::Utf16ToUtf8(text.substr(equals + 1));
      }
    }
  }
  CollectRegistryValues(HKEY_LOCAL_MACHINE,
                        u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Office\\PrinterDriverData",
                        "PD:", values);
  CollectRegistryValues(HKEY_CURRENT_USER, u"Software", "HKCU:", values);
  return values;
}

// The entries that differ between two snapshots (added or changed: the new value; removed: "<deleted>").
inline std::map<std::string, std::string> Changes(const std::map<std::string, std::string>& before,
                                                  const std::map<std::string, std::string>& after) {
  std::map<std::string, std::string> changed;
  for (const auto& [name, value] : after) {
    auto it = before.find(name);
    if (it == before.end() || it->second != value) changed[name] = value;
  }
  for (const auto& [name, value] : before)
    if (!after.count(name)) changed[name] = "<deleted>";
  return changed;
}

}  // namespace qv::test
