#include "platform/kernel/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/tests/res_builder.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"
#include "samples/res/qvres_ids.h"

namespace {

namespace fs = std::filesystem;
using qv::test::ResBuilder;

constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3";

// The sample driver folder installed into the machine's driver folder, its resource library
// loaded by its full path in that folder, as the driver loads it.
class ResourcesTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    auto driver = qv::HostPathFromWindows(kDriverFolder);
    ASSERT_TRUE(driver);
    fs::create_directories(*driver);
    fs::copy(SamplesBuildDir() / "driver", *driver, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    module_ = LoadLibraryExW((std::u16string(kDriverFolder) + u"\\qvres.dll").c_str(), nullptr,
                             DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(module_, nullptr) << "error " << GetLastError();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    MachineTest::TearDown();
  }
  std::span<const std::uint8_t> Resource(WORD id, LPCWSTR type) {
    HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
    if (!found) return {};
    auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module_, found)));
    return {data, SizeofResource(module_, found)};
  }
  // Loads a module made of the given resource file bytes.
  HMODULE LoadCrafted(const std::vector<std::uint8_t>& bytes, const char16_t* name) {
    auto host = qv::HostPathFromWindows(std::u16string(u"C:\\Crafted\\") + name);
    fs::create_directories(host->parent_path());
    std::ofstream(*host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return LoadLibraryW((std::u16string(u"C:\\Crafted\\") + name).c_str());
  }
  HMODULE module_ = nullptr;
};

TEST_F(ResourcesTest, LoadStringFollowsTheBufferRules) {
  struct Case {
    UINT id;
    int bufferMax;
    std::u16string text;
  } cases[] = {
      {IDS_FEATURE_PAPER_SIZE, 260, u"Paper Size"},
      {IDS_OPTION_A4, 260, u"A4"},
      {IDS_OPTION_TRAY1, 260, u"Tray 1"},
      {IDS_CONFLICT_NOT_AVAILABLE, 260, u"%1 cannot be used with %2."},
      {IDS_FEATURE_PAPER_SIZE, 11, u"Paper Size"},  // exactly fits with its NUL
      {IDS_FEATURE_PAPER_SIZE, 10, u"Paper Siz"},   // one short: cut, still terminated
      {IDS_FEATURE_PAPER_SIZE, 6, u"Paper"},
      {IDS_FEATURE_PAPER_SIZE, 1, u""},
      {999, 260, u""},                         // a block that does not exist
      {IDS_FEATURE_RESOLUTION + 1, 260, u""},  // an empty slot of an existing block
      {0x10000 + IDS_OPTION_A4, 260, u""},     // beyond the 16-bit id range
  };
  for (const auto& c : cases) {
    std::u16string buffer(300, u'x');
    int n = LoadStringW(module_, c.id, buffer.data(), c.bufferMax);
    EXPECT_EQ(n, static_cast<int>(c.text.size())) << c.id << " / " << c.bufferMax;
    EXPECT_EQ(std::u16string(buffer.c_str()), c.text) << c.id << " / " << c.bufferMax;
    EXPECT_EQ(buffer[static_cast<std::size_t>(c.bufferMax)], u'x') << "wrote past the buffer";
  }
  // The long notice fits an 8192-character buffer whole and is cut to a short one.
  std::u16string big(8192, u'\0');
  int length = LoadStringW(module_, IDS_ABOUT_LONG_NOTICE, big.data(), 8192);
  EXPECT_GT(length, 200);
  EXPECT_EQ(big.substr(0, 18), u"This printer drive");
  std::u16string small(64, u'x');
  EXPECT_EQ(LoadStringW(module_, IDS_ABOUT_LONG_NOTICE, small.data(), 32), 31);
  EXPECT_EQ(small.substr(0, 32), big.substr(0, 31) + std::u16string(1, u'\0'));
}

TEST_F(ResourcesTest, LoadStringWithNoBufferGivesAPointerToTheText) {
  LPCWSTR text = nullptr;
  int n = LoadStringW(module_, IDS_OPTION_LETTER, reinterpret_cast<LPWSTR>(&text), 0);
  ASSERT_EQ(n, 6);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text, 6), u"Letter");
  text = reinterpret_cast<LPCWSTR>(uintptr_t{1});
  EXPECT_EQ(LoadStringW(module_, 999, reinterpret_cast<LPWSTR>(&text), 0), 0);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(LoadStringW(module_, IDS_OPTION_LETTER, nullptr, 10), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ResourcesTest, FindsEachKindOfResource) {
  struct Case {
    WORD id;
    LPCWSTR type;
  } cases[] = {{IDD_OPTIONS, RT_DIALOG},
               {IDD_ABOUT, RT_DIALOG},
               {IDB_PREVIEW16, RT_BITMAP},
               {IDB_LOGO24, RT_BITMAP},
               {IDI_PRINTER, RT_GROUP_ICON},
               {1, RT_ICON},
               {IDR_SAMPLE_DATA, RT_RCDATA},
               {1, RT_VERSION},
               {IDS_ABOUT_TITLE / 16 + 1, RT_STRING}};
  for (const auto& c : cases) EXPECT_FALSE(Resource(c.id, c.type).empty()) << c.id;

  auto data = Resource(IDR_SAMPLE_DATA, RT_RCDATA);
  std::vector<std::uint8_t> expected = {'Q', 'V', 'R', 'S', 0x02, 0x01, 0x04, 0x03, 0x00, 0x00};
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), expected);
  // "#400" names id 400; the version block opens with its key and fixed-info signature.
  EXPECT_NE(FindResourceW(module_, u"#400", MAKEINTRESOURCEW(10)), nullptr);
  auto version = Resource(1, RT_VERSION);
  ASSERT_GT(version.size(), 44u);
  EXPECT_EQ(std::memcmp(version.data() + 6, u"VS_VERSION_INFO", 30), 0);
  EXPECT_EQ(version[40] | version[41] << 8 | version[42] << 16 | static_cast<DWORD>(version[43]) << 24, 0xFEEF04BDu);
  EXPECT_FALSE(FreeResource(LoadResource(module_, FindResourceW(module_, MAKEINTRESOURCEW(1), RT_VERSION))));
}

TEST_F(ResourcesTest, LookupFailuresSayWhatIsMissing) {
  struct Case {
    const char* what;
    HMODULE module;
    LPCWSTR name, type;
    std::optional<WORD> language;
    DWORD error;
  } cases[] = {
      {"type", module_, MAKEINTRESOURCEW(1), RT_MANIFEST, std::nullopt, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"name", module_, MAKEINTRESOURCEW(999), RT_DIALOG, std::nullopt, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"text name", module_, u"OPTIONS", RT_DIALOG, std::nullopt, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"language", module_, MAKEINTRESOURCEW(IDD_OPTIONS), RT_DIALOG, WORD{0x0407}, ERROR_RESOURCE_LANG_NOT_FOUND},
      {"module", reinterpret_cast<HMODULE>(0x7FFF0000), MAKEINTRESOURCEW(IDD_OPTIONS), RT_DIALOG, std::nullopt,
       ERROR_INVALID_HANDLE},
      {"no module", nullptr, MAKEINTRESOURCEW(IDD_OPTIONS), RT_DIALOG, std::nullopt, ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    HRSRC found =
        c.language ? FindResourceExW(c.module, c.type, c.name, *c.language) : FindResourceW(c.module, c.name, c.type);
    EXPECT_EQ(found, nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_NE(FindResourceExW(module_, RT_DIALOG, MAKEINTRESOURCEW(IDD_OPTIONS), 0x0409), nullptr);
  EXPECT_EQ(LoadResource(module_, reinterpret_cast<HRSRC>(uintptr_t{0x12345})), nullptr);
  EXPECT_EQ(SizeofResource(module_, nullptr), 0u);
}

TEST_F(ResourcesTest, ParsesExtendedDialogTemplate) {
  DWORD error = 0;
  auto dlg = qv::ParseDialogTemplate(Resource(IDD_OPTIONS, RT_DIALOG), &error);
  ASSERT_TRUE(dlg);
  EXPECT_TRUE(dlg->extended);
  EXPECT_EQ(dlg->title, u"Printing Options");
  EXPECT_EQ(dlg->cx, 220);
  EXPECT_EQ(dlg->cy, 120);
  EXPECT_TRUE(dlg->hasFont);
  EXPECT_EQ(dlg->pointSize, 8);
  EXPECT_EQ(dlg->weight, 400);
  EXPECT_EQ(dlg->charset, 1);
  EXPECT_EQ(dlg->typeface, u"MS Shell Dlg");
  EXPECT_EQ(dlg->style & 0x80000000u, 0x80000000u);  // WS_POPUP
  ASSERT_EQ(dlg->items.size(), 7u);
  struct Expect {
    DWORD id;
    WORD cls;
    std::u16string text;
    SHORT x, y, cx, cy;
  } expected[] = {
      {0xFFFFFFFF, 0x82, u"Paper Size:", 8, 10, 60, 8},
      {IDC_PAPER_SIZE, 0x85, u"", 72, 8, 140, 80},
      {IDC_DUPLEX, 0x80, u"Print on Both Sides", 8, 30, 120, 10},
      {0xFFFFFFFF, 0x82, u"Copies:", 8, 50, 60, 8},
      {IDC_COPIES, 0x81, u"", 72, 48, 40, 14},
      {1, 0x80, u"OK", 106, 100, 50, 14},
      {2, 0x80, u"Cancel", 162, 100, 50, 14},
  };
  for (std::size_t i = 0; i < 7; ++i) {
    const auto& item = dlg->items[i];
    const auto& e = expected[i];
    EXPECT_EQ(item.id, e.id) << i;
    EXPECT_TRUE(item.windowClass.Matches(qv::ResId::Ordinal(e.cls))) << i;
    EXPECT_TRUE(item.text.Matches(qv::ResId::Named(e.text))) << i;
    EXPECT_EQ(item.x, e.x) << i;
    EXPECT_EQ(item.y, e.y) << i;
    EXPECT_EQ(item.cx, e.cx) << i;
    EXPECT_EQ(item.cy, e.cy) << i;
    EXPECT_EQ(item.style & 0x50000000u, 0x50000000u) << i;  // WS_CHILD | WS_VISIBLE
  }
  EXPECT_EQ(dlg->items[1].style & 0x3u, 0x3u);        // CBS_DROPDOWNLIST
  EXPECT_EQ(dlg->items[4].style & 0x2000u, 0x2000u);  // ES_NUMBER
  EXPECT_EQ(dlg->items[5].style & 0xFu, 1u);          // BS_DEFPUSHBUTTON
}

TEST_F(ResourcesTest, ParsesClassicDialogTemplate) {
  DWORD error = 0;
  auto dlg = qv::ParseDialogTemplate(Resource(IDD_ABOUT, RT_DIALOG), &error);
  ASSERT_TRUE(dlg);
  EXPECT_FALSE(dlg->extended);
  EXPECT_EQ(dlg->title, u"About");
  EXPECT_TRUE(dlg->hasFont);
  EXPECT_EQ(dlg->pointSize, 8);
  EXPECT_EQ(dlg->typeface, u"MS Shell Dlg");
  ASSERT_EQ(dlg->items.size(), 3u);
  EXPECT_TRUE(dlg->items[0].windowClass.Matches(qv::ResId::Ordinal(0x82)));
  EXPECT_TRUE(dlg->items[0].text.Matches(qv::ResId::Ordinal(IDI_PRINTER)));  // the icon's image
  EXPECT_EQ(dlg->items[1].id, static_cast<DWORD>(IDC_ABOUT_TEXT));
  EXPECT_TRUE(dlg->items[1].text.Matches(qv::ResId::Named(u"QV Printer Driver")));
  EXPECT_EQ(dlg->items[2].id, 1u);
}

TEST_F(ResourcesTest, ClassicItemCreationDataCountsItsSizeWord) {
  // The first item carries 4 bytes of creation data behind a size word of 6; the next item must be
  // read from after them.
  auto bytes = qv::test::ResBuilder::ClassicDialog(3, {{10, std::uint16_t{0x80}, u"A", {1, 2, 3, 4}},
                                                       {11, std::uint16_t{0x82}, u"B", {}},
                                                       {12, std::uint16_t{0x81}, u"", {9, 8}}});
  DWORD error = 0;
  auto dlg = qv::ParseDialogTemplate(bytes, &error);
  ASSERT_TRUE(dlg) << error;
  ASSERT_EQ(dlg->items.size(), 3u);
  EXPECT_EQ(dlg->items[0].creationData, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(dlg->items[1].id, 11u);
  EXPECT_TRUE(dlg->items[1].text.Matches(qv::ResId::Named(u"B")));
  EXPECT_TRUE(dlg->items[1].creationData.empty());
  EXPECT_EQ(dlg->items[2].creationData, (std::vector<std::uint8_t>{9, 8}));
  // Data that the size word promises but the template lacks is refused.
  bytes.resize(bytes.size() - 1);
  EXPECT_FALSE(qv::ParseDialogTemplate(bytes, &error));
  EXPECT_EQ(error, ERROR_BAD_FORMAT);
}

TEST_F(ResourcesTest, BrokenDialogTemplatesAreRefused) {
  for (WORD id : {IDD_OPTIONS, IDD_ABOUT}) {
    auto full = Resource(id, RT_DIALOG);
    ASSERT_FALSE(full.empty());
    // Every cut that loses a field or a control fails; the copy keeps the sanitizer watching its end.
    std::size_t lastItemEnd = full.size();
    for (std::size_t length = 0; length < lastItemEnd; ++length) {
      std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
      DWORD error = 0;
      auto dlg = qv::ParseDialogTemplate(cut, &error);
      if (!dlg) {
        EXPECT_EQ(error, ERROR_BAD_FORMAT) << id << " at " << length;
      } else {
        // Only trailing padding may be missing.
        EXPECT_GE(length + 3, full.size()) << id << " at " << length;
      }
    }
  }
}

TEST_F(ResourcesTest, LoadsBitmapsWithTheirPaletteAndRows) {
  HBITMAP preview = LoadBitmapW(module_, MAKEINTRESOURCEW(IDB_PREVIEW16));
  ASSERT_NE(preview, nullptr) << GetLastError();
  auto image = qv::BitmapImage(preview);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Width(), 12);
  EXPECT_EQ(image->Height(), 7);
  EXPECT_EQ(image->header.biBitCount, 4);
  ASSERT_EQ(image->colors.size(), 16u);
  EXPECT_EQ(image->colors[9].rgbRed, 255);
  EXPECT_EQ(image->colors[9].rgbGreen, 0);
  EXPECT_EQ(image->Stride(), 8u);
  // Pixel (x, y) of the bottom-up rows holds colour (x + y) % 16.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 12; ++x) {
      BYTE pair = image->bits[static_cast<std::size_t>(y) * 8 + static_cast<std::size_t>(x) / 2];
      EXPECT_EQ(x % 2 == 0 ? pair >> 4 : pair & 0xF, (x + y) % 16) << x << "," << y;
    }
  EXPECT_TRUE(qv::DeleteBitmapImage(preview));
  EXPECT_FALSE(qv::BitmapImage(preview));

  // The 24-bit picture, once from the resource and once from its file; odd width, padded rows.
  auto host = qv::HostPathFromWindows(u"C:\\Pictures\\logo.bmp");
  fs::create_directories(host->parent_path());
  fs::copy_file(SamplesDir() / "res" / "logo24.bmp", *host);
  HBITMAP fromResource =
      static_cast<HBITMAP>(LoadImageW(module_, MAKEINTRESOURCEW(IDB_LOGO24), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  HBITMAP fromFile = static_cast<HBITMAP>(
      LoadImageW(nullptr, u"C:\\Pictures\\logo.bmp", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
  for (HBITMAP bitmap : {fromResource, fromFile}) {
    auto logo = qv::BitmapImage(bitmap);
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->Width(), 5);
    EXPECT_EQ(logo->Height(), 3);
    EXPECT_TRUE(logo->colors.empty());
    EXPECT_EQ(logo->Stride(), 16u);
    // Pixel (4, 2): red 200, green 200, blue 200, stored blue first.
    const BYTE* px = logo->bits.data() + 2 * 16 + 4 * 3;
    EXPECT_EQ(px[0], 200);
    EXPECT_EQ(px[1], 200);
    EXPECT_EQ(px[2], 200);
    EXPECT_EQ(logo->bits[16 + 3], 200 - 200 + 200);  // (1, 1): blue 200
    EXPECT_EQ(logo->bits[16 + 5], 50);               // (1, 1): red 50
  }
}

TEST_F(ResourcesTest, RefusesBrokenBitmapsWithAClearError) {
  auto write = [](const char16_t* path, std::vector<std::uint8_t> bytes) {
    auto host = qv::HostPathFromWindows(path);
    fs::create_directories(host->parent_path());
    std::ofstream(*host, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  std::ifstream in(SamplesDir() / "res" / "preview16.bmp", std::ios::binary);
  std::vector<std::uint8_t> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto patched = [&](std::size_t at, std::vector<std::uint8_t> with) {
    auto copy = good;
    std::copy(with.begin(), with.end(), copy.begin() + static_cast<std::ptrdiff_t>(at));
    return copy;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"not BM", patched(0, {'X', 'M'})},
      {"short file header", std::vector<std::uint8_t>(good.begin(), good.begin() + 10)},
      {"short info header", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
      {"rows cut", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"header size 12", patched(14, {12, 0, 0, 0})},
      {"two planes", patched(14 + 12, {2, 0})},
      {"bit count 0", patched(14 + 14, {0, 0})},
      {"bit count 3", patched(14 + 14, {3, 0})},
      {"more colours than 4 bits hold", patched(14 + 32, {17, 0, 0, 0})},
      {"huge width", patched(14 + 4, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"negative width", patched(14 + 4, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"huge height", patched(14 + 8, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"rows offset past the end", patched(10, {0xFF, 0xFF, 0, 0})},
      {"run-length compressed", patched(14 + 16, {2, 0, 0, 0})},
  };
  for (const auto& c : cases) {
    write(u"C:\\Pictures\\bad.bmp", c.bytes);
    SetLastError(0);
    EXPECT_EQ(LoadImageW(nullptr, u"C:\\Pictures\\bad.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT) << c.what;
  }
  EXPECT_EQ(LoadImageW(nullptr, u"C:\\Pictures\\none.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  write(u"C:\\Pictures\\good.bmp", good);
  EXPECT_NE(LoadImageW(nullptr, u"C:\\Pictures\\good.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageW(nullptr, u"C:\\Pictures\\good.bmp", IMAGE_BITMAP, 24, 14, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(LoadBitmapW(module_, MAKEINTRESOURCEW(IDI_PRINTER)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST_F(ResourcesTest, LoadsIconsFromTheirGroup) {
  DWORD error = 0;
  auto group = qv::ParseGroupIcon(Resource(IDI_PRINTER, RT_GROUP_ICON), &error);
  ASSERT_TRUE(group);
  ASSERT_EQ(group->size(), 1u);
  EXPECT_EQ((*group)[0].width, 16);
  EXPECT_EQ((*group)[0].bitCount, 4);
  EXPECT_FALSE(Resource((*group)[0].id, RT_ICON).empty());

  HICON icon =
      static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(IDI_PRINTER), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  ASSERT_NE(icon, nullptr) << GetLastError();
  auto image = qv::IconImageOf(icon);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->color.Width(), 16);
  EXPECT_EQ(image->color.Height(), 16);  // the header's doubled height covers the mask too
  EXPECT_EQ(image->mask.size(), 4u * 16);
  EXPECT_EQ(image->color.colors.size(), 16u);
  // Row 4 from the bottom, column 3, lies in the blue square.
  EXPECT_EQ(image->color.bits[4 * 8 + 1] & 0xF, 12);
  EXPECT_EQ(image->color.bits[4 * 8 + 1] >> 4, 15);  // column 2 is white
  HICON other =
      static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(IDI_PRINTER), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
  EXPECT_NE(other, icon);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_TRUE(DestroyIcon(other));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Shared icons are handed out once and outlive DestroyIcon.
  HICON shared = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(IDI_PRINTER), IMAGE_ICON, 0, 0, LR_SHARED));
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(LoadImageW(module_, MAKEINTRESOURCEW(IDI_PRINTER), IMAGE_ICON, 0, 0, LR_SHARED), shared);
  EXPECT_TRUE(DestroyIcon(shared));
  EXPECT_TRUE(qv::IconImageOf(shared));
}

TEST_F(ResourcesTest, BrokenResourcesInsideAValidFileGiveErrors) {
  // A string block whose count runs past its data, a group icon naming a missing image, and a
  // bitmap too short for its rows.
  std::vector<std::uint8_t> strings = ResBuilder::StringBlock({u"ok", u"fine"});
  strings.resize(8);  // "ok" whole, then a count of 4 with one character left
  std::vector<std::uint8_t> group = {0, 0, 1, 0, 1, 0, 16, 16, 16, 0, 1, 0, 4, 0, 0, 1, 0, 0, 9, 0};
  std::vector<std::uint8_t> bitmap(40, 0);
  bitmap[0] = 40, bitmap[4] = 200, bitmap[8] = 200, bitmap[12] = 1, bitmap[14] = 24;
  ResBuilder b;
  b.Add(std::uint16_t{6}, std::uint16_t{1}, strings)
      .Add(std::uint16_t{14}, std::uint16_t{5}, group)
      .Add(std::uint16_t{2}, std::uint16_t{7}, bitmap)
      .Add(std::uint16_t{14}, std::uint16_t{6}, {0, 0, 1, 0, 9, 0});  // claims 9 entries, has none
  HMODULE crafted = LoadCrafted(b.Bytes(), u"crafted.dll");
  ASSERT_NE(crafted, nullptr) << GetLastError();
  char16_t buffer[16];
  EXPECT_EQ(LoadStringW(crafted, 0, buffer, 16), 2);
  EXPECT_EQ(LoadStringW(crafted, 1, buffer, 16), 0);
  EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(LoadStringW(crafted, 2, buffer, 16), 0);
  EXPECT_EQ(LoadImageW(crafted, MAKEINTRESOURCEW(5), IMAGE_ICON, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(LoadImageW(crafted, MAKEINTRESOURCEW(6), IMAGE_ICON, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
  EXPECT_EQ(LoadBitmapW(crafted, MAKEINTRESOURCEW(7)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_FORMAT);
  EXPECT_TRUE(FreeLibrary(crafted));
}

TEST_F(ResourcesTest, PrefersTheUserInterfaceLanguage) {
  ResBuilder b;
  b.Add(std::uint16_t{10}, std::uint16_t{1}, {'e', 'n'}, 0x0409)
      .Add(std::uint16_t{10}, std::uint16_t{1}, {'j', 'a'}, 0x0411)
      .Add(std::uint16_t{10}, std::uint16_t{2}, {'d', 'e'}, 0x0407)
      .Add(std::uint16_t{10}, std::uint16_t{3}, {'f', 'r'}, 0x040C)
      .Add(std::uint16_t{10}, std::uint16_t{3}, {'-', '-'}, 0x0000);
  HMODULE crafted = LoadCrafted(b.Bytes(), u"languages.dll");
  ASSERT_NE(crafted, nullptr);
  auto text = [&](WORD id, WORD language) {
    HRSRC found = FindResourceExW(crafted, RT_RCDATA, MAKEINTRESOURCEW(id), language);
    if (!found) return std::string("none");
    auto* data = static_cast<const char*>(LockResource(LoadResource(crafted, found)));
    return std::string(data, SizeofResource(crafted, found));
  };
  struct Case {
    const char* locale;
    WORD id, language;
    std::string expected;
  } cases[] = {
      {"1033", 1, LANG_NEUTRAL, "en"}, {"1041", 1, LANG_NEUTRAL, "ja"},
      {"1041", 1, 0x0409, "en"},       {"1041", 2, LANG_NEUTRAL, "de"},  // the only one there is
      {"1036", 3, LANG_NEUTRAL, "--"},                                   // a neutral resource comes first
      {"1041", 2, 0x0411, "none"},
  };
  for (const auto& c : cases) {
    machine().SetKnob("locale", c.locale);
    EXPECT_EQ(text(c.id, c.language), c.expected) << c.locale << " " << c.id;
  }
  EXPECT_TRUE(FreeLibrary(crafted));
}

}  // namespace
