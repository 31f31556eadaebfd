// A printer's device data for the render engine: the ".ddd" among the dependent files, the open
// pair with the ".cfg" beside the plug-in, the status mapping, the printer-data blocks with sizes
// that lie, and the font substitution table from printer data or from the device data's fonts.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/plugin/devicedata/tests/ddd_test_fixture.h"

namespace qv::test {
namespace {

// Each test installs a printer from a copy of the sample driver and works through the open handle.
// SetData and SetSize write a block and its size value separately, so a test can make the two
// disagree.
class DeviceDataRecordTest : public DddTest {
 protected:
  void TearDown() override {
    // The handle is closed before the base class takes its own set-up down.
    if (printer_) ClosePrinter(printer_);
    DddTest::TearDown();
  }
  // A printer over a copy of the sample driver folder; `rename` renames the sample pair.
  void Install(const std::u16string& name, const std::string& pairName = "qvsample") {
    // A new folder for every install, because copy_file fails when the target is already there.
    const auto folder = Root() / ("driver-" + std::to_string(installs_++));
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(SamplesBuildDir() / "driver")) {
      auto target = entry.path().filename().string();
      // The extension becomes upper case even under the default name, so every test here also
      // depends on a search that ignores case. The companion keeps its lower-case extension, and
      // other files keep their names.
      if (target == "qvsample.ddd") target = pairName + ".DDD";
      if (target == "qvsample.cdd") target = pairName + ".cdd";
      std::filesystem::copy_file(entry.path(), folder / target);
    }
    spooler::PrinterInstall install;
    install.printerName = name;
    install.driverFolder = folder;
    ASSERT_EQ(spooler::InstallPrinter(install), ERROR_SUCCESS);
    if (printer_) ClosePrinter(printer_);
    // Full access, because the tests write and delete printer data through this handle.
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.c_str(), &printer_, &defaults));
  }
  // Stores the bytes as they are and leaves the matching size value alone.
  void SetData(const char16_t* name, const std::string& bytes, DWORD type = REG_BINARY) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData", name, type,
                                reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }
  // Writes the number a reader is told to expect, whether or not any data of that size exists.
  void SetSize(const char16_t* name, DWORD size) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData", name, REG_DWORD, reinterpret_cast<BYTE*>(&size), 4),
              ERROR_SUCCESS);
  }
  HANDLE printer_ = nullptr;
  // Numbers the driver folders within one test.
  int installs_ = 0;
};

TEST_F(DeviceDataRecordTest, FindsTheDddInAnyCaseAndReturnsItAsListed) {
  Install(u"Upper", "X");
  // The path comes back in a block the caller frees, so the test copies it before letting go.
  LPWSTR path = FindDeviceDataFileName(printer_);
  ASSERT_NE(path, nullptr);
  const std::u16string found = path;
  GlobalFree(path);
  EXPECT_EQ(found.substr(found.rfind(u'\\') + 1), u"X.DDD");

  InstallPluginModule();
  DeviceDataRecord* record = DddOpenDeviceData(printer_);
  ASSERT_NE(record, nullptr) << "X.DDD with its companion X.cdd";
  EXPECT_TRUE(DddCloseDeviceData(record));
}

TEST_F(DeviceDataRecordTest, OpensThePairWithThePreConfigurationBesideThePlugin) {
  Install(u"Office");
  InstallPluginModule();
  DeviceDataRecord* record = DddOpenDeviceData(printer_);
  ASSERT_NE(record, nullptr);
  // Starts at 9 so that the 0 checked below must have been written by the call.
  WORD status = 9;
  LPWSTR name = GetDeviceDataHeaderName(record, &status);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name), u"QV Office MFP C4500");
  EXPECT_EQ(status, 0);
  GlobalFree(name);
  EXPECT_EQ(GetDeviceDataDeviceByte(record), 1);
  // qvsample.cfg: "ColorMode.default=gray", "staple.default=2", "punch.display=show".
  ASSERT_NE(record->preConfig, nullptr);
  // The first two entries set defaults, gray giving 1 and the staple entry 2. The third only
  // concerns display, so key 341 has no preset and the call returns false.
  DWORD value = 0;
  WORD flags = 0;
  EXPECT_TRUE(GetPreConfigPreset(270, record->preConfig, &value, &flags));
  EXPECT_EQ(value, 1u);
  EXPECT_TRUE(GetPreConfigPreset(320, record->preConfig, &value, &flags));
  EXPECT_EQ(value, 2u);
  EXPECT_FALSE(GetPreConfigPreset(341, record->preConfig, &value, &flags));
  EXPECT_TRUE(DddCloseDeviceData(record));

  // Without the plug-in's folder there is no ".cfg"; the pair still opens.
  ResetRenderPluginForTest();
  // The printer is unchanged, so the missing settings come from the reset alone; the record has to
  // open without them.
  record = DddOpenDeviceData(printer_);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->preConfig, nullptr);
  EXPECT_EQ(record->dmeTable, nullptr);
  EXPECT_TRUE(DddCloseDeviceData(record));
}

TEST_F(DeviceDataRecordTest, APairThatWillNotOpenGivesNoRecord) {
  Install(u"Broken");
  InstallPluginModule();
  // The installed ".ddd" overwritten with bytes that are no device data.
  LPWSTR path = FindDeviceDataFileName(printer_);
  ASSERT_NE(path, nullptr);
  // The search goes by file name, so the path is still found and the failure comes from opening
  // the contents.
  WriteMachineFile(path, std::string(100, 'x'));
  GlobalFree(path);
  EXPECT_EQ(DddOpenDeviceData(printer_), nullptr);
  EXPECT_EQ(DddOpenDeviceData(nullptr), nullptr);
  EXPECT_FALSE(DddCloseDeviceData(nullptr));
  // Without a record the status must turn from 0 to 1, and the device byte is -1, which no stored
  // byte can be mistaken for.
  WORD status = 0;
  EXPECT_EQ(GetDeviceDataHeaderName(nullptr, &status), nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(GetDeviceDataDeviceByte(nullptr), -1);
}

TEST_F(DeviceDataRecordTest, StatusMapping) {
  // The values 0, 1 and 2 pass through, 4 becomes 3, and the others tried give the general failure
  // 1. The 3 shows that the codes are not combined as bits: it is neither 1 with 2 nor passed on.
  const std::pair<WORD, WORD> cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {8, 1}, {16, 1}, {3, 1}};
  for (const auto& [reader, mapped] : cases) EXPECT_EQ(MapDeviceDataStatus(reader), mapped) << reader;
}

TEST_F(DeviceDataRecordTest, PrinterDataBlocksWithLyingSizes) {
  Install(u"Office");
  // Every block gets its own kind of mismatch: more data than stated, an exact fit, data beside a
  // size of 0, and a size with no data. The font table gets no size value at all.
  SetSize(u"PrinterDataSize", 10);
  SetData(u"PrinterData", std::string(20, 'p'));  // more than the size value says
  SetSize(u"UserSettingInfoSize", 8);
  SetData(u"UserSettingInfo", "12345678");
  SetSize(u"PaperMarginArraySize", 0);
  SetData(u"PaperMarginArray", "abc");
  SetSize(u"SysTTFontListSize", 64);  // no data value

  struct Case {
    const char* name;
    DWORD index;
    bool withBuffer;
    DWORD bufferSize;
    BOOL ok;
    // The size left after the call. Success reports the size value and not the data length, so 20
    // stored bytes with a stated 10 give 10; a failure leaves 0.
    DWORD outSize;
  };
  const Case cases[] = {
      {"size query", kUserSettingInfoBlock, false, 0, TRUE, 8},
      {"exact buffer", kUserSettingInfoBlock, true, 8, TRUE, 8},
      {"buffer below the size value", kUserSettingInfoBlock, true, 7, FALSE, 0},
      {"data beyond the size value, buffer of the size value", kPrinterDataBlock, true, 10, FALSE, 0},
      {"data beyond the size value, buffer holding it", kPrinterDataBlock, true, 32, TRUE, 10},
      {"size value 0", kPaperMarginArrayBlock, true, 32, FALSE, 0},
      {"no size value", kFontSubTableBlock, false, 0, FALSE, 0},
      {"no data value", kSysTTFontListBlock, true, 64, FALSE, 0},
      {"index past the blocks", 5, true, 32, FALSE, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer is exactly the size given, so a read past it is an error the sanitizer reports.
    std::vector<BYTE> buffer(c.bufferSize ? c.bufferSize : 1);
    // Goes in as the room in the buffer and comes out as the result. With a null buffer the call
    // only asks for the size.
    DWORD size = c.bufferSize;
    EXPECT_EQ(ReadPrinterDataBlock(printer_, c.index, c.withBuffer ? buffer.data() : nullptr, &size), c.ok);
    EXPECT_EQ(size, c.outSize);
  }
  EXPECT_FALSE(ReadPrinterDataBlock(printer_, kPrinterDataBlock, nullptr, nullptr));
  DWORD size = 4;
  EXPECT_FALSE(ReadPrinterDataBlock(nullptr, kPrinterDataBlock, nullptr, &size));
}

TEST_F(DeviceDataRecordTest, FontSubstitutionTableFromPrinterDataOrTheDeviceData) {
  Install(u"Office");
  InstallPluginModule();
  // The length is spelled out because the text contains zeros: 6 units for "Arial", 8 for "QV
  // Mono", each with its terminator, and 1 for the empty text that ends the table, 15 in all.
  const std::u16string stored = std::u16string(u"Arial\0QV Mono\0\0", 15);
  SetSize(u"FontSubTableSize", static_cast<DWORD>(stored.size() * 2));
  SetData(u"FontSubTable", std::string(reinterpret_cast<const char*>(stored.data()), stored.size() * 2));
  DWORD size = 0;
  LPBYTE table = GetFontSubstitutionTable(printer_, &size);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(size, stored.size() * 2);
  EXPECT_EQ(std::memcmp(table, stored.data(), size), 0);
  GlobalFree(table);

  // Size 0: the device data's fonts, each text followed by its font's name.
  SetSize(u"FontSubTableSize", 0);
  table = GetFontSubstitutionTable(printer_, &size);
  ASSERT_NE(table, nullptr);
  // The texts with their terminators come to 68 units, and the closing zero makes 69, or 138
  // bytes.
  const std::u16string built(u"Arial\0QV Sans\0Helvetica\0QV Sans\0Courier New\0QV Mono\0Courier\0QV Mono\0\0", 69);
  EXPECT_EQ(size, built.size() * 2);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(table), size / 2), built);
  // The block is larger than the 138 bytes in use, so the length of the table has to come from
  // size and not from GlobalSize.
  EXPECT_EQ(GlobalSize(table), 1279u);
  GlobalFree(table);
  EXPECT_EQ(GetFontSubstitutionTable(nullptr, &size), nullptr);

  // Printer data that cannot be read as its size value says gives way to the device data's table.
  struct Lie {
    const char* name;
    DWORD sizeValue;
    std::string data;  // empty: no data value
  };
  // A size value past the largest table is no allocation size, whatever data lies beside it.
  const Lie lies[] = {{"data beyond its size value", 10, std::string(40, 'f')},
                      {"size value beyond any table", 0xFFFFFFFF, std::string(40, 'f')},
                      {"size value one past the largest table", kMaxFontSubTableBytes + 1, std::string(40, 'f')},
                      {"size value without data", 64, ""}};
  for (const auto& lie : lies) {
    SCOPED_TRACE(lie.name);
    // The delete must succeed, so each pass needs data left by the one before; the first finds the
    // table stored above. The entry without data therefore has to stay last.
    ASSERT_EQ(DeletePrinterDataExW(printer_, u"PrinterDriverData", u"FontSubTable"), ERROR_SUCCESS);
    SetSize(u"FontSubTableSize", lie.sizeValue);
    if (!lie.data.empty()) SetData(u"FontSubTable", lie.data);
    // Cleared so that the length compared below comes from this call and not from the last pass.
    size = 0;
    table = GetFontSubstitutionTable(printer_, &size);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(table), size / 2), built);
    GlobalFree(table);
  }
}

TEST_F(DeviceDataRecordTest, ObjectsCopiedFlatWithNameValueAndValueType) {
  Install(u"Office");
  // No plug-in module is installed here, so the record opens without its settings, which copying
  // objects does not need.
  DeviceDataRecord* record = DddOpenDeviceData(printer_);
  ASSERT_NE(record, nullptr);
  // What a copy yields by object type: a list gives only its name, types 5 and 10 add their record
  // number as a 16-bit value of type 3, a choice value adds its own typed value, and type 11 is
  // refused.
  struct Case {
    WORD type;
    WORD status;
    bool value;  // a value block is expected
    WORD count;  // 0xFFFF: the choice value's own value type
  };
  const Case cases[] = {{3, 0, false, 0}, {5, 0, true, 3}, {10, 0, true, 3}, {13, 0, true, 0xFFFF}, {11, 1, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    DddObject* object = nullptr;
    ASSERT_EQ(DddLoadObject(TRUE, &record->main, &record->companion, c.type, 1, &object), ddd::kOk);
    // Junk in all three outputs shows that a refusal clears them and that a list really sets its
    // missing value to null and 0.
    void* data = reinterpret_cast<void*>(1);
    void* extra = reinterpret_cast<void*>(1);
    WORD count = 77;
    EXPECT_EQ(CopyDeviceDataObject(object, &data, &extra, &count), c.status);
    if (c.status != 0) {
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(extra, nullptr);
      EXPECT_EQ(count, 0);
    } else {
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(std::u16string(static_cast<LPCWSTR>(data)), std::u16string(DddObjectName(object)));
      EXPECT_NE(data, DddObjectName(object)) << "a copy, not the object's own text";
      if (c.type == 13) {
        const DddValue& typed = reinterpret_cast<const DddChoiceValue*>(object)->value;
        EXPECT_EQ(count, typed.type);
        ASSERT_NE(extra, nullptr);
        // Compares the bytes with the value inside the object, so the copy must keep the stored
        // form for whatever type it has.
        EXPECT_EQ(std::memcmp(extra, typed.data, typed.length), 0);
      } else if (c.value) {
        EXPECT_EQ(count, c.count);
        ASSERT_NE(extra, nullptr);
        WORD number = 0;
        // Reads the number through memcpy since the block is untyped; its size of 2 confirms that
        // nothing else is stored with it.
        std::memcpy(&number, extra, 2);
        EXPECT_EQ(number, object->record);
        EXPECT_EQ(GlobalSize(extra), 2u);
      } else {
        EXPECT_EQ(extra, nullptr);
        EXPECT_EQ(count, 0);
      }
      // Name and value are separate blocks owned by the caller, and the object keeps its own
      // memory.
      GlobalFree(data);
      if (extra) GlobalFree(extra);
    }
    // Comes after the comparisons, which still read the object's name, value and record number.
    DddFreeObject(&object, kDddOwnType);
  }
  void* data = nullptr;
  void* extra = nullptr;
  WORD count = 0;
  // A null object is refused with the same status 1 as a type that cannot be copied.
  EXPECT_EQ(CopyDeviceDataObject(nullptr, &data, &extra, &count), 1);
  EXPECT_TRUE(DddCloseDeviceData(record));
}

}  // namespace
}  // namespace qv::test
