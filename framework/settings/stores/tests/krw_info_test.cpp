#include "framework/settings/stores/krw_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/printer_identity.h"
#include "framework/description/support/qv_file.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "framework/settings/stores/tests/store_test_support.h"
#include "platform/kernel/files.h"
#include "platform/kernel/profile.h"
#include "platform/registry/registry.h"
#include "platform/spooler/printer_data.h"

using Qvpf::CKrwInfo;
using Qvpf::EncodeHexW;

namespace {

// The device model's answer for "DocPropFileName".
class DocPropReader : public Qvpf::IKrwSettingReader {
 public:
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& value) override {
    if (feature != "DocPropFileName" || fileName.empty()) {
      value.clear();
      return E_FAIL;
    }
    value = fileName;
    return S_OK;
  }
  std::u16string fileName;
};

class KrwInfoTest : public qv::test::StorePrinterTest {
 protected:
  static std::vector<BYTE> Block(CKrwInfo& info) { return info.GetData(); }

  // A block of its own saved to a medium by a separate object.
  void SaveBlock(int medium, const std::vector<BYTE>& bytes) {
    CKrwInfo writer(&reader_);
    writer.SetData(bytes.data(), static_cast<DWORD>(bytes.size()));
    ASSERT_TRUE(writer.Save(printer_, medium));
  }

  DocPropReader reader_;
  const std::u16string file_ = u"C:\\Temp\\docprop.ini";
  const std::vector<BYTE> printerBlock_ = {1, 2, 3};
  const std::vector<BYTE> userBlock_ = {4, 5};
  const std::vector<BYTE> docBlock_ = {6, 0, 7, 0xFF};
};

TEST_F(KrwInfoTest, EachMediumKeepsItsOwnBlockAndLoadsFallBack) {
  CreateDirectoryW(u"C:\\Temp", nullptr);
  reader_.fileName = file_;
  CKrwInfo info(&reader_);

  // Nothing anywhere: every load fails with an empty block.
  for (int medium : {1, 2, 3, 4}) {
    SCOPED_TRACE(medium);
    EXPECT_FALSE(info.Load(printer_, medium));
    EXPECT_TRUE(Block(info).empty());
  }

  SaveBlock(1, printerBlock_);
  EXPECT_TRUE(info.Load(printer_, 4));
  EXPECT_EQ(Block(info), printerBlock_) << "doc-property file, per-user key, then printer data";
  SaveBlock(2, userBlock_);
  EXPECT_TRUE(info.Load(printer_, 3));
  EXPECT_EQ(Block(info), userBlock_);
  SaveBlock(3, docBlock_);
  for (int medium : {3, 4}) {
    EXPECT_TRUE(info.Load(printer_, medium));
    EXPECT_EQ(Block(info), docBlock_);
  }
  EXPECT_TRUE(info.Load(printer_, 2));
  EXPECT_EQ(Block(info), userBlock_);
  EXPECT_TRUE(info.Load(printer_, 1));
  EXPECT_EQ(Block(info), printerBlock_);
  // Another medium answers an empty block.
  EXPECT_TRUE(info.Load(printer_, 5));
  EXPECT_TRUE(Block(info).empty());

  // The file's keys as they are stored.
  std::u16string sizeText(64, u'\0');
  sizeText.resize(GetPrivateProfileStringW(u"KRWInfo", EncodeHexW(u"KRWInfoSize").c_str(), u"", sizeText.data(), 64,
                                           file_.c_str()));
  EXPECT_EQ(sizeText, u"0034") << "the decimal byte count 4, hex-encoded";
  EXPECT_EQ(EncodeHexW(u"abc"), u"006100620063");

  // A file without the section falls back as well, and so does a file that cannot be named.
  ASSERT_TRUE(WritePrivateProfileStringW(u"KRWInfo", nullptr, nullptr, file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Other", u"Key", u"1", file_.c_str()));
  EXPECT_TRUE(info.Load(printer_, 3));
  EXPECT_EQ(Block(info), userBlock_);
  reader_.fileName.clear();
  EXPECT_TRUE(info.Load(printer_, 4));
  EXPECT_EQ(Block(info), userBlock_);
}

TEST_F(KrwInfoTest, ADocPropFileWithoutTheSectionFallsBackToPrinterDataWhenNoUserBlockIsThere) {
  CreateDirectoryW(u"C:\\Temp", nullptr);
  reader_.fileName = file_;
  ASSERT_TRUE(WritePrivateProfileStringW(u"Other", u"Key", u"1", file_.c_str()));
  SaveBlock(1, printerBlock_);
  CKrwInfo info(&reader_);
  EXPECT_TRUE(info.Load(printer_, 3));
  EXPECT_EQ(Block(info), printerBlock_);
  ASSERT_TRUE(Qvpf::DeletePrinterDataValue(printer_, u"KRWInfo", u"KRWInfo"));
  EXPECT_FALSE(info.Load(printer_, 4));
  EXPECT_TRUE(Block(info).empty());
}

TEST_F(KrwInfoTest, SavingNeedsABlockAndTheFileName) {
  CKrwInfo info(&reader_);
  // Never set: nothing is written, and the save succeeds.
  EXPECT_TRUE(info.Save(printer_, 1));
  DWORD size = 0;
  EXPECT_FALSE(Qvpf::GetPrinterDataDword(printer_, u"KRWInfo", u"KRWInfoSize", &size));

  // Set to no bytes: the size 0 and an empty value.
  info.SetData(nullptr, 0);
  EXPECT_TRUE(info.IsSet());
  ASSERT_TRUE(info.Save(printer_, 1));
  ASSERT_TRUE(Qvpf::GetPrinterDataDword(printer_, u"KRWInfo", u"KRWInfoSize", &size));
  EXPECT_EQ(size, 0u);
  DWORD type = 0;
  DWORD needed = 99;
  EXPECT_EQ(GetPrinterDataExW(printer_, u"PrinterDriverData\\KRWInfo", u"KRWInfo", &type, nullptr, 0, &needed),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(needed, 0u);
  EXPECT_TRUE(info.Load(printer_, 1));

  // The doc-property medium needs the file's name; medium 4 and others write nothing.
  EXPECT_FALSE(info.Save(printer_, 3));
  EXPECT_TRUE(info.Save(printer_, 4));
  EXPECT_TRUE(info.Save(printer_, 0));
}

TEST_F(KrwInfoTest, BrokenSizesInAnyMediumAreNotTrusted) {
  CreateDirectoryW(u"C:\\Temp", nullptr);
  reader_.fileName = file_;
  SaveBlock(1, printerBlock_);
  SaveBlock(3, docBlock_);
  CKrwInfo info(&reader_);

  // A size the file's bytes cannot hold, a size that is no number, a struct of another size.
  for (const char16_t* size : {u"4294967295", u"12x", u"3"}) {
    SCOPED_TRACE(std::string(size, size + std::char_traits<char16_t>::length(size)));
    ASSERT_TRUE(WritePrivateProfileStringW(u"KRWInfo", EncodeHexW(u"KRWInfoSize").c_str(), EncodeHexW(size).c_str(),
                                           file_.c_str()));
    EXPECT_TRUE(info.Load(printer_, 3));
    EXPECT_EQ(Block(info), printerBlock_);
  }

  // Printer data whose size does not match its bytes.
  ASSERT_TRUE(Qvpf::SetPrinterDataDword(printer_, u"KRWInfo", u"KRWInfoSize", 0x7FFFFFFF));
  EXPECT_FALSE(info.Load(printer_, 1));
  EXPECT_TRUE(Block(info).empty());
  // And a per-user block whose size does not match falls back to it.
  ASSERT_TRUE(Qvpf::WritePerUserDword(printer_, u"KRWInfo", u"KRWInfoSize", 9));
  ASSERT_TRUE(Qvpf::WritePerUserBinary(printer_, u"KRWInfo", u"KRWInfo", userBlock_));
  EXPECT_FALSE(info.Load(printer_, 2));
}

TEST_F(KrwInfoTest, ASizeOfZeroWithoutItsDataValueIsNoBlock) {
  // Printer data: the size alone is not a stored block.
  ASSERT_TRUE(Qvpf::SetPrinterDataDword(printer_, u"KRWInfo", u"KRWInfoSize", 0));
  CKrwInfo info(&reader_);
  EXPECT_FALSE(info.Load(printer_, 1));

  // Per user: the size alone falls back to printer data.
  SaveBlock(1, printerBlock_);
  ASSERT_TRUE(Qvpf::WritePerUserDword(printer_, u"KRWInfo", u"KRWInfoSize", 0));
  EXPECT_TRUE(info.Load(printer_, 2));
  EXPECT_EQ(Block(info), printerBlock_);
  // A data value of another type is no block either.
  ASSERT_TRUE(Qvpf::WritePerUserString(printer_, u"KRWInfo", u"KRWInfo", u""));
  EXPECT_TRUE(info.Load(printer_, 2));
  EXPECT_EQ(Block(info), printerBlock_);

  // With its empty data value, the empty block is the per-user one.
  ASSERT_TRUE(Qvpf::WritePerUserBinary(printer_, u"KRWInfo", u"KRWInfo", {}));
  EXPECT_TRUE(info.Load(printer_, 2));
  EXPECT_TRUE(Block(info).empty());
  // And likewise in printer data.
  ASSERT_TRUE(Qvpf::SetPrinterDataDword(printer_, u"KRWInfo", u"KRWInfoSize", 0));
  ASSERT_TRUE(Qvpf::SetPrinterDataBytes(printer_, u"KRWInfo", u"KRWInfo", {}));
  EXPECT_TRUE(info.Load(printer_, 1));
  EXPECT_TRUE(Block(info).empty());
}

TEST_F(KrwInfoTest, ThePerUserBlockLivesUnderThePrintersUserKey) {
  SaveBlock(2, userBlock_);
  std::u16string id;
  ASSERT_TRUE(Qvpf::GetPrinterIdentity(printer_, &id));
  // "*RegSubKey:" of the sample description, the printer's identity, the block's sub-key.
  const std::u16string path = u"Software\\QV\\QV Office MFP C4500\\" + id + u"\\KRWInfo";
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0;
  BYTE bytes[8] = {};
  DWORD size = sizeof bytes;
  ASSERT_EQ(RegQueryValueExW(key, u"KRWInfoSize", nullptr, &type, bytes, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(std::vector<BYTE>(bytes, bytes + size), (std::vector<BYTE>{2, 0, 0, 0}));
  size = sizeof bytes;
  ASSERT_EQ(RegQueryValueExW(key, u"KRWInfo", nullptr, &type, bytes, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(std::vector<BYTE>(bytes, bytes + size), (std::vector<BYTE>{4, 5}));
  RegCloseKey(key);
}

}  // namespace
