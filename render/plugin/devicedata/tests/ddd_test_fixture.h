// Test support for the device-data reader: a pair written with the pair writer into the driver
// folder and opened, the two string libraries of the tests beside it, and small helpers that
// compare what the reader holds with what the writer wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/memory.h"
#include "render/plugin/devicedata/ddd_body_reader.h"
#include "render/plugin/devicedata/ddd_encoding.h"
#include "render/plugin/devicedata/ddd_file.h"
#include "render/plugin/ddd_writer/ddd_pair_writer.h"
#include "render/plugin/support/tests/render_plugin_fixture.h"

namespace qv::test {

namespace dw = ddd::writer;

inline const std::u16string kPairPath = kDriverFolder + u"QVDATA.ddd";
inline const std::u16string kCompanionPath = kDriverFolder + u"QVDATA.cdd";

inline std::u16string Wide(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The text a reader string holds by its length (empty for none).
inline std::u16string TextOf(const DddString& string) {
  if (!string.text || string.length < sizeof(char16_t)) return std::u16string();
  return std::u16string(string.text, string.length / sizeof(char16_t) - 1);
}

// The string holds exactly `ascii` with its terminator counted, or nothing when `ascii` is empty.
inline void ExpectText(const DddString& string, std::string_view ascii) {
  if (ascii.empty()) {
    EXPECT_EQ(string.text, nullptr);
    EXPECT_EQ(string.length, 0u);
    return;
  }
  ASSERT_NE(string.text, nullptr);
  EXPECT_EQ(std::u16string(string.text), Wide(ascii));
  EXPECT_EQ(string.length, (ascii.size() + 1) * sizeof(char16_t));
}

// The ANSI text a writer string stored inverted.
inline std::string PlainText(const dw::CountedString& string) {
  std::string plain;
  for (char c : string.bytes) plain.push_back(static_cast<char>(~static_cast<unsigned char>(c)));
  return plain;
}

inline DWORD LittleEndian(const std::string& bytes) {
  DWORD value = 0;
  for (std::size_t i = bytes.size(); i > 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[i - 1]);
  return value;
}

// A value read from the file against the value written.
inline void ExpectValue(const DddValue& value, const dw::TypedValue& written) {
  EXPECT_EQ(value.type, written.type);
  if (written.bytes.empty()) {
    EXPECT_EQ(value.length, 0u);
    EXPECT_EQ(value.data, nullptr);
    return;
  }
  ASSERT_NE(value.data, nullptr);
  switch (written.type) {
    case ddd::kValueBool:
      EXPECT_EQ(value.length, 4u);
      EXPECT_TRUE(value.owned);
      EXPECT_EQ(*static_cast<const DWORD*>(value.data), written.bytes[0] ? 1u : 0u);
      break;
    case ddd::kValueDword:
      EXPECT_EQ(value.length, 4u);
      EXPECT_TRUE(value.owned);
      EXPECT_EQ(*static_cast<const DWORD*>(value.data), LittleEndian(written.bytes.substr(0, 4)));
      break;
    case ddd::kValueText:
      EXPECT_TRUE(value.owned);
      ExpectText(DddString{value.length, static_cast<LPWSTR>(value.data)}, PlainText(dw::CountedString{written.bytes}));
      break;
    default:
      EXPECT_FALSE(value.owned);
      ASSERT_EQ(value.length, written.bytes.size());
      EXPECT_EQ(std::memcmp(value.data, written.bytes.data(), written.bytes.size()), 0);
  }
}

// Every global block a test is handed (objects, texts, copies) must be freed by its end: the
// count of live blocks after closing the pair is the count before the test.
class DddTest : public RenderPluginTest {
 protected:
  void SetUp() override {
    RenderPluginTest::SetUp();
    blocksAtStart_ = LiveLocalGlobalBlocks();
  }
  void TearDown() override {
    DddClosePair(&main_, &companion_);
    ResetRenderPluginForTest();
    EXPECT_EQ(LiveLocalGlobalBlocks(), blocksAtStart_) << "global blocks left allocated";
    RenderPluginTest::TearDown();
  }

  // Writes both files of the pair at kPairPath.
  void WritePair(const dw::PairImage& pair) {
    WriteMachineFile(kPairPath, pair.main);
    WriteMachineFile(kCompanionPath, pair.companion);
  }
  WORD Open(const dw::DddPairWriter& writer) {
    image_ = writer.Build();
    WritePair(image_);
    return DddOpenFilePair(kPairPath.c_str(), &main_, &companion_);
  }
  WORD OpenImage(const dw::PairImage& pair) {
    WritePair(pair);
    return DddOpenFilePair(kPairPath.c_str(), &main_, &companion_);
  }

  // The plug-in module in the driver folder with both string libraries beside it, named in
  // global field 35 of `writer`.
  void InstallStringLibraries(dw::DddPairWriter& writer) {
    if (!module_) InstallPluginModule();
    WriteMachineFile(kDriverFolder + u"dddstr1.dll", ReadHostFile(RenderTestData("dddstr1.dll")));
    WriteMachineFile(kDriverFolder + u"dddstr2.dll", ReadHostFile(RenderTestData("dddstr2.dll")));
    writer.SetGlobalTexts(ddd::kGlobalStringLibraries,
                          {dw::CountedString::Text("dddstr1.dll"), dw::CountedString::Text("dddstr2.dll")});
  }

  DddFile main_{};
  DddFile companion_{};
  dw::PairImage image_;

 private:
  std::size_t blocksAtStart_ = 0;
};

}  // namespace qv::test
