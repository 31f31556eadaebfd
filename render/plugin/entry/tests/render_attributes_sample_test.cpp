// The sample printer enabled through the plug-in as Unidrv does: its description's render keywords,
// capability keywords, registry path and library paths, and device attributes from its device model
// and the sample model's defaults.
#include <string>

#include "platform/base/memory.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/render_keywords.h"
#include "render/plugin/entry/render_settings_bridge.h"
#include "render/plugin/entry/tests/render_entry_fixture.h"
#include "render/plugin/support/printer_info.h"

namespace qv::test {
namespace {

class RenderAttributesSampleTest : public RenderEntryTest {
 protected:
  RenderPdev* EnableSample() {
    TestPdev& pdev = NewPdev();
    EXPECT_EQ(Enable(pdev), S_OK);
    Qvpf::COemPDEVUni* object = Pdev(pdev);
    return object ? object->Record() : nullptr;
  }
};

TEST_F(RenderAttributesSampleTest, KeywordsOfTheSampleDescription) {
  RenderPdev* record = EnableSample();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(GetDeviceModeClass(record), 1);
  DWORD value = 0;
  EXPECT_EQ(GetColorDeviceMode(record, &value), 0);
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(GetFontStreamSetting(record, &value), 0);
  EXPECT_EQ(value, 2097152u);  // a 2 MiB glyph memory
  WORD copies = 0, gray = 0;
  EXPECT_EQ(GetMaxCopies(record, &copies), 0);
  EXPECT_EQ(copies, 999);
  EXPECT_EQ(GetTextGrayPointMax(record, &gray), 0);
  EXPECT_EQ(gray, 24);
  LONG minimum = 0, maximum = 0;
  EXPECT_TRUE(GetFeatureMinMax(record->owner, "Copies", &minimum, &maximum));
  EXPECT_EQ(minimum, 1);
  EXPECT_EQ(maximum, 999);
  EXPECT_FALSE(GetFeatureMinMax(record->owner, "Resolution", &minimum, &maximum));

  EXPECT_TRUE(IsCapSupported(record, 0x2000000));   // "*CapSupport_JBA:" True
  EXPECT_TRUE(IsCapSupported(record, 0x4000000));   // "*CapSupport_QJCL_BKTP:" True
  EXPECT_FALSE(IsCapSupported(record, 0x800));      // "*CapSupport_RYOBI_FONT:" False
  EXPECT_FALSE(IsCapSupported(record, 0x1000));     // absent

  LPWSTR path = nullptr;
  ASSERT_EQ(GetDriverRegistryKeyPath(record, &path), 0);
  EXPECT_EQ(std::u16string(path), u"Software\\QV\\QV Office MFP C4500\\");
  GlobalFree(path);

  LPWSTR folder = GetDriverDllFolder(printer_);
  ASSERT_NE(folder, nullptr);
  LPWSTR library = BuildDriverDllPath(record, printer_, 1);
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(std::u16string(library), std::u16string(folder) + u"qvtav.dll");
  GlobalFree(library);
  GlobalFree(folder);
  EXPECT_EQ(BuildDriverDllPath(record, printer_, 2), nullptr);

  // The sample's bypass paper type (Plain) is one the duplex rule lists.
  DWORD result = 77;
  EXPECT_EQ(CanSelectPaperTypeWithDuplex(record, &result), 0);
  EXPECT_EQ(result, 1u);
}

TEST_F(RenderAttributesSampleTest, AttributesFromTheModelAndTheSampleDefaults) {
  RenderPdev* record = EnableSample();
  ASSERT_NE(record, nullptr);
  // The enable loaded the cache; emptied, every read goes to the model again.
  EXPECT_TRUE(record->flags & kAttributeCacheLoaded);
  LoadDeviceAttributeCache(record, FALSE);
  WORD type = 0, size = 0;
  SHORT resolution = 0;
  AttributeSource source{};
  ASSERT_EQ(GetDeviceAttributeTraced(20, record, &type, &size, &resolution, &source), kAttrOk);
  EXPECT_EQ(source, AttributeSource::Model);
  EXPECT_EQ(resolution, 600);
  EXPECT_EQ(GetDeviceAttributeLong(record, 1335), 1);
  EXPECT_EQ(std::u16string(GetDeviceAttributeString(record, 259)), u"QV Office MFP C4500");
  // 346 keeps its default at 600 dpi and reads 0 once the model's resolution is 1200.
  EXPECT_EQ(GetEffectiveDeviceAttribute(record, 346, 8, 1), 1);
  ASSERT_EQ(StoreDeviceAttribute(20, record, 1200), kAttrOk);
  EXPECT_EQ(GetDeviceAttributeShort(record, 20), 1200);
  EXPECT_EQ(GetEffectiveDeviceAttribute(record, 346, 8, 1), 0);
  LoadDeviceAttributeCache(record, TRUE);
  EXPECT_TRUE(record->flags & kAttributeCacheLoaded);
  EXPECT_EQ(GetDeviceAttributeShort(record, 20), 1200);
}

}  // namespace
}  // namespace qv::test
