// The compression and colour-engine stand-ins, called as the renderer calls them.
#include <random>
#include <vector>

#include "platform/outside/packbits/packbits.h"
#include "platform/outside/qvmmr/qvmmr.h"
#include "platform/outside/qvtavif/qvtavif.h"
#include "platform/outside/tests/standin_fixture.h"

// After the platform headers: it defines TRUE and FALSE as macros when they are not.
#include <lcms2.h>

namespace {

using namespace qv::outside;
using Bytes = std::vector<BYTE>;

// Calls two libraries through entry points looked up by name in the loaded module: a handle-based
// PackBits bitmap compressor, and a colour converter whose output must equal that of Little CMS
// byte for byte. Both fixtures resolve typed function pointers in SetUp, so the tests start with
// the library loaded. The compressor expects load, init, compress, get, finish and free in that
// order. The converter expects load, begin, one param call per image, end, convert, delete and
// free. Besides these orders the tests make calls too early, too late or with bad arguments, and
// check the code that comes back.
class CompressionTest : public qv::test::StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    module_ = Load("qvmmr.dll");
    load_ = Entry<QvcmpLoadCompressProc>(module_, "qvcmp_LoadCompress");
    init_ = Entry<QvcmpInitBitmapProc>(module_, "qvcmp_InitBitmap");
    compress_ = Entry<QvcmpCompressBitmapProc>(module_, "qvcmp_CompressBitmap");
    get_ = Entry<QvcmpGetBitmapProc>(module_, "qvcmp_GetBitmap");
    finish_ = Entry<QvcmpFinishBitmapProc>(module_, "qvcmp_FinishBitmap");
    free_ = Entry<QvcmpFreeCompressProc>(module_, "qvcmp_FreeCompress");
  }
  // Compresses a bitmap of `rows` rows as the renderer does; the packed bytes, or nothing.
  Bytes Compress(Bytes bitmap, INT width, INT rows) {
    DWORD h = load_();
    EXPECT_NE(h, 0u);
    // Bytes per row round up to whole bytes, so a width of 128 gives 16 and a width of 9 would
    // give 2.
    EXPECT_EQ(init_(h, kQvcmpModePackBits, width, rows, (width + 7) / 8), 0);
    DWORD size = 0;
    EXPECT_EQ(compress_(h, bitmap.data(), rows, &size), 0);
    Bytes packed;
    // The get call writes the packed bytes over the bitmap itself. It edits this function's
    // by-value copy, so the caller's rows stay intact, and only the first `size` bytes are packed
    // data. When it refuses, the result stays empty.
    if (get_(h, bitmap.data()) == 0) packed.assign(bitmap.begin(), bitmap.begin() + size);
    EXPECT_EQ(finish_(h), 0);
    EXPECT_EQ(free_(h), 0);
    return packed;
  }
  HMODULE module_ = nullptr;
  QvcmpLoadCompressProc load_ = nullptr;
  QvcmpInitBitmapProc init_ = nullptr;
  QvcmpCompressBitmapProc compress_ = nullptr;
  QvcmpGetBitmapProc get_ = nullptr;
  QvcmpFinishBitmapProc finish_ = nullptr;
  QvcmpFreeCompressProc free_ = nullptr;
};

TEST_F(CompressionTest, PacksEachRowWithPackBits) {
  // A run of n equal bytes becomes the header 257 - n and the byte once: 16 zeros give 241, which
  // is 0xF1.
  EXPECT_EQ(Compress(Bytes(16, 0), 128, 1), (Bytes{0xF1, 0x00}));
  // Eight zeros give 257 - 8 = 0xF9, then a literal stretch of eight bytes is headed by its length
  // less one, 7.
  EXPECT_EQ(Compress({0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 128, 1),
            (Bytes{0xF9, 0x00, 0x07, 1, 2, 3, 4, 5, 6, 7, 8}));
  // Width 32 makes rows of four bytes, so the eight equal bytes pack as two runs of four (257 - 4
  // = 0xFD) and not as one run of eight.
  EXPECT_EQ(Compress(Bytes(8, 0xFF), 32, 2), (Bytes{0xFD, 0xFF, 0xFD, 0xFF})) << "runs stop at each row's end";

  // The fixed seed repeats the same bitmaps on each run, so a failing trial number can be
  // reproduced.
  std::mt19937 random(7);
  for (int trial = 0; trial < 10; ++trial) {
    // Widths run from 8 to 907 and rows from 1 to 20, which includes widths that are no multiple
    // of eight.
    INT width = 8 + static_cast<INT>(random() % 900), rows = 1 + static_cast<INT>(random() % 20);
    std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
    Bytes bitmap(rowBytes * static_cast<std::size_t>(rows));
    // About three bytes in four become zero, which mixes runs with literal stretches.
    for (auto& b : bitmap) b = random() % 4 ? 0 : static_cast<BYTE>(random());
    Bytes packed = Compress(bitmap, width, rows), unpacked;
    if (packed.empty()) continue;  // not smaller: the renderer keeps the raw rows
    ASSERT_TRUE(qv::packbits::UnpackRows(packed, rowBytes, static_cast<std::size_t>(rows), unpacked));
    EXPECT_EQ(unpacked, bitmap) << trial;
  }
}

TEST_F(CompressionTest, RefusesBadCallsWithoutTouchingTheData) {
  DWORD h = load_();
  Bytes data(4, 0xAB);
  DWORD size = 77;
  // A fresh handle has no bitmap size yet, so even well-formed arguments meet the state check.
  EXPECT_EQ(compress_(h, data.data(), 1, &size), kQvcmpWrongState) << "before InitBitmap";
  EXPECT_EQ(init_(h, 2, 32, 1, 4), kQvcmpBadArgument) << "mode 2";
  EXPECT_EQ(init_(h, 1, 32, 1, 5), kQvcmpBadArgument) << "bytes per line not (width + 7) / 8";
  EXPECT_EQ(init_(h, 1, 0, 1, 0), kQvcmpBadArgument);
  // The largest width: its (width + 7) / 8 needs more than 31 bits on the way, and the length a
  // 32-bit sum would give (negative) must not pass either.
  EXPECT_EQ(init_(h, 1, 0x7FFFFFFF, 1, 0), kQvcmpBadArgument);
  // 0x7FFFFFFF + 7 is 0x80000006. Read as a signed 32-bit number and divided by 8 it gives
  // -268435455, the length that a wrapped sum would accept.
  EXPECT_EQ(init_(h, 1, 0x7FFFFFFF, 1, static_cast<INT>(0x80000006u) / 8), kQvcmpBadArgument);
  // The unsigned sum 0x80000006 divided by 8 and rounded down is 0x10000000.
  EXPECT_EQ(init_(h, 1, 0x7FFFFFFF, 1, 0x10000000), 0) << "the largest width with its true length";
  EXPECT_EQ(init_(h + 4, 1, 32, 1, 4), kQvcmpBadHandle);
  // A second init without a finish in between is accepted, and its single row is the limit the
  // compress calls below are held to.
  ASSERT_EQ(init_(h, 1, 32, 1, 4), 0);
  EXPECT_EQ(get_(h, data.data()), kQvcmpWrongState) << "nothing compressed yet";
  EXPECT_EQ(compress_(h, nullptr, 1, &size), kQvcmpBadArgument);
  EXPECT_EQ(compress_(h, data.data(), 1, nullptr), kQvcmpBadArgument);
  EXPECT_EQ(compress_(h, data.data(), 2, &size), kQvcmpBadArgument) << "more rows than announced";
  Bytes literal{1, 2, 3, 4};
  // The refused compress calls above leave the handle ready, so this one succeeds. Four differing
  // bytes need one header and four literals, hence the size of 5.
  ASSERT_EQ(compress_(h, literal.data(), 1, &size), 0);
  EXPECT_EQ(size, 5u);
  // Compressing succeeds and reports its size even when the result is larger than the input; only
  // fetching it is refused, and the bitmap keeps its bytes.
  EXPECT_EQ(get_(h, literal.data()), kQvcmpNotSmaller) << "five bytes never go into a four-byte bitmap";
  EXPECT_EQ(literal, (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(finish_(h), 0);
  EXPECT_EQ(free_(h), 0);
  EXPECT_EQ(free_(h), kQvcmpBadHandle) << "freed twice";
  EXPECT_EQ(size, 5u);
}

class ColourTest : public qv::test::StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    std::filesystem::create_directories(machine().DriveC() / "qv");
    // Load copies only the library it is asked for, so the engine file that TAV_LoadTAV32 opens
    // must be put in place separately. Despite its extension it is a colour profile, which Little
    // CMS opens directly in the conversion test.
    std::filesystem::copy_file(SamplesBuildDir() / "driver" / "qvtav.dll", machine().DriveC() / "qv" / "qvtav.dll");
    module_ = Load("qvtavif.dll");
    load_ = Entry<TavLoadTAV32Proc>(module_, "TAV_LoadTAV32");
    free_ = Entry<TavFreeTAV32Proc>(module_, "TAV_FreeTAV32");
    begin_ = Entry<TavCreateParamBegin32Proc>(module_, "TAV_CreateParam_Begin32");
    param_ = Entry<TavCreateParam32Proc>(module_, "TAV_CreateParam32");
    end_ = Entry<TavCreateParamEnd32Proc>(module_, "TAV_CreateParam_End32");
    delete_ = Entry<TavDeleteParam32Proc>(module_, "TAV_DeleteParam32");
    convert_ = Entry<TavColorConvert32Proc>(module_, "TAV_ColorConvert32");
  }
  HMODULE module_ = nullptr;
  TavLoadTAV32Proc load_ = nullptr;
  TavFreeTAV32Proc free_ = nullptr;
  TavCreateParamBegin32Proc begin_ = nullptr;
  TavCreateParam32Proc param_ = nullptr;
  TavCreateParamEnd32Proc end_ = nullptr;
  TavDeleteParam32Proc delete_ = nullptr;
  TavColorConvert32Proc convert_ = nullptr;
};

TEST_F(ColourTest, TheEngineFileMustBeAnRgbProfile) {
  // Wrong content, a missing file and a null path end alike in handle 0, which is why 0 can never
  // be tested as a usable handle.
  Put("qv/notes.dll", "this is text, not a profile\n");
  EXPECT_EQ(load_(u"C:\\qv\\notes.dll"), 0u);
  EXPECT_EQ(load_(u"C:\\qv\\missing.dll"), 0u);
  EXPECT_EQ(load_(nullptr), 0u);
  DWORD h = load_(u"C:\\qv\\qvtav.dll");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(free_(h), 0);
  EXPECT_EQ(free_(h), kTavBadHandle);
}

TEST_F(ColourTest, GreySeriesNeedNoConversionAndColourSeriesMatchLittleCms) {
  DWORD h = load_(u"C:\\qv\\qvtav.dll");
  ASSERT_NE(h, 0u);
  EXPECT_EQ(begin_(h, 4), kTavBadArgument);
  EXPECT_EQ(begin_(h, 0), kTavBadArgument);
  // The two refused begin calls must not leave a series half open.
  EXPECT_EQ(param_(h, nullptr, 0, 0), kTavWrongState) << "no series begun";

  // A pixel is grey when its three bytes are equal. grey1 holds two such pixels and grey2 holds 4
  // x 2 of them.
  Bytes grey1{10, 10, 10, 200, 200, 200}, grey2(3 * 4 * 2, 128);
  ASSERT_EQ(begin_(h, kTavPerceptual), 0);
  EXPECT_EQ(param_(h, grey1.data(), 2, 1), 0);
  EXPECT_EQ(param_(h, grey2.data(), 4, 2), 0);
  EXPECT_EQ(end_(h), kTavNoConversion);
  // A series that ends with no conversion needed is still deleted like any other.
  EXPECT_EQ(delete_(h), 0);

  std::mt19937 random(3);
  // A row of 61 pixels takes 183 bytes, no multiple of four. Little CMS is given all 1037 pixels
  // as one stretch, so equal output also shows that rows follow each other without padding.
  Bytes image(3 * 61 * 17);
  for (auto& b : image) b = static_cast<BYTE>(random());
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  std::string engineFile = (machine().DriveC() / "qv" / "qvtav.dll").string();
  cmsHPROFILE engine = cmsOpenProfileFromFile(engineFile.c_str(), "r");
  ASSERT_NE(engine, nullptr);
  const std::pair<BYTE, cmsUInt32Number> modes[] = {{kTavPerceptual, INTENT_PERCEPTUAL},
                                                    {kTavRelative, INTENT_RELATIVE_COLORIMETRIC},
                                                    {kTavSaturation, INTENT_SATURATION}};
  for (auto [mode, intent] : modes) {
    ASSERT_EQ(begin_(h, mode), 0);
    // The grey image goes in first, so the result of end must depend on the whole series and not
    // on one image.
    EXPECT_EQ(param_(h, grey1.data(), 2, 1), 0);
    EXPECT_EQ(param_(h, image.data(), 61, 17), 0);
    ASSERT_EQ(end_(h), 0) << "a colour pixel needs the conversion";
    Bytes ours(image.size()), theirs(image.size());
    ASSERT_EQ(convert_(h, image.data(), ours.data(), 61, 17), 0);
    // Both sides use blue, green, red byte order, from sRGB to the engine profile, with the intent
    // paired to the mode and no extra flags.
    cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_BGR_8, engine, TYPE_BGR_8, intent, 0);
    ASSERT_NE(transform, nullptr);
    cmsDoTransform(transform, image.data(), theirs.data(), 61 * 17);
    cmsDeleteTransform(transform);
    EXPECT_EQ(ours, theirs) << "mode " << int(mode);
    // Without this check, two conversions that merely copied the image would also agree.
    EXPECT_NE(ours, image);
    EXPECT_EQ(convert_(h, image.data(), nullptr, 61, 17), kTavBadArgument);
    // 0x10000 times 0x10000 is 2^32, which becomes 0 in 32-bit arithmetic, so the limit has to
    // hold before the product wraps.
    EXPECT_EQ(convert_(h, image.data(), ours.data(), 0x10000, 0x10000), kTavBadArgument) << "too many pixels";
    EXPECT_EQ(delete_(h), 0);
  }
  cmsCloseProfile(engine);
  cmsCloseProfile(srgb);
  // The arguments are valid here, so only the deleted parameters can cause the refusal.
  EXPECT_EQ(convert_(h, image.data(), image.data(), 61, 17), kTavWrongState) << "after DeleteParam";
  EXPECT_EQ(free_(h), 0);
  EXPECT_EQ(begin_(h, kTavPerceptual), kTavBadHandle) << "after FreeTAV";
}

}  // namespace
