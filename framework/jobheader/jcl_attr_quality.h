// The attribute makers of image quality and colour: colour or grey rendering, toner saving,
// smoothing and enhancement switches, colour balance, the halftone screens, the colour-processing
// curves and the imaging engine's resolution and rendering mode. Each is named CJclAttr and the
// first code it sends; the builder runs them in its fixed order. All of them send nothing on a
// PostScript device, and unless its comment says otherwise nothing for a fax or form job.
//
// The screen, colour-processing and resolution makers turn a handful of settings into bit words
// (one bit per option value) and send the values of the first row of a device-tuning table, chosen
// by the imaging engine type ("pfsst_ImagerType"), whose masks each share a bit with their word.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "framework/jobheader/jcl_attr_option.h"

namespace Qvpf {

extern const JclKeywordRule kJclRuleRENDERMODE;
extern const JclKeywordRule kJclRuleECONOMODE;
extern const JclKeywordRule kJclRuleRET;
extern const JclKeywordRule kJclRuleIREC;
extern const JclKeywordRule kJclRuleTRAP;
extern const JclKeywordRule kJclRuleDSHP;
extern const JclKeywordRule kJclRuleTGRT;
extern const JclKeywordRule kJclRuleGGRT;
extern const JclKeywordRule kJclRuleSBKP;
extern const JclKeywordRule kJclRuleAOTB;
extern const JclKeywordRule kJclRulePBLK;
extern const JclKeywordRule kJclRuleEMOD;
extern const JclKeywordRule kJclRuleFSCM;

// Plain RENDERMODE: COLOR or GRAYSCALE by "OutputColor" (GRAYSCALE when it cannot be read).
using CJclAttrRENDERMODE = CJclAttrKeywordOf<kJclRuleRENDERMODE>;
// Plain ECONOMODE by "TonerSave": ON, OFF, MODE1 ... MODE3.
using CJclAttrECONOMODE = CJclAttrKeywordOf<kJclRuleECONOMODE>;
// Plain RET by "ImageEnhancement" (ON only while the feature is selectable).
using CJclAttrRET = CJclAttrKeywordOf<kJclRuleRET>;
// IREC by "BitmapSmoothing" (ON only while selectable; OFF for any other value).
using CJclAttrIREC = CJclAttrKeywordOf<kJclRuleIREC>;
// ON/OFF switches: trapping, MTF correction, text and line smoothing, barcode mode.
using CJclAttrTRAP = CJclAttrKeywordOf<kJclRuleTRAP>;
using CJclAttrDSHP = CJclAttrKeywordOf<kJclRuleDSHP>;
using CJclAttrTGRT = CJclAttrKeywordOf<kJclRuleTGRT>;
using CJclAttrGGRT = CJclAttrKeywordOf<kJclRuleGGRT>;
using CJclAttrAOTB = CJclAttrKeywordOf<kJclRuleAOTB>;
// SBKP (also for fax jobs): skip blank pages ON, any other value OFF.
using CJclAttrSBKP = CJclAttrKeywordOf<kJclRuleSBKP>;
// PBLK, QNT only: print colour as grey (ON only while selectable).
using CJclAttrPBLK = CJclAttrKeywordOf<kJclRulePBLK>;
// EMOD, QNT only and for every job type: leaf-save printing.
using CJclAttrEMOD = CJclAttrKeywordOf<kJclRuleEMOD>;
// FSCM (also for fax jobs): transparency processing NORMAL, ROP or BOTH.
using CJclAttrFSCM = CJclAttrKeywordOf<kJclRuleFSCM>;

// One bit of a setting word: the option that sets it.
struct JclSettingBit {
  const char* option;
  std::uint16_t bit;
};

// One row of a screen table: masks of the words adjustment, colour, quality, image type, screen,
// guarantee, halftone; the TSCR, GSCR and ISCR values (0 sends nothing).
struct JclScreenRow {
  std::uint16_t masks[7];
  std::int32_t values[3];
};
// One row of a colour-processing table: masks of adjustment, colour, quality, image type,
// guarantee; the TCPR, GCPR, ICPR, TUCR, GUCR and IUCR values.
struct JclColorProcessRow {
  std::uint16_t masks[5];
  std::int32_t values[6];
};
// One row of a resolution table: masks of quality, colour, halftone, guarantee; resolution, bits
// per pixel, rendering mode (1 RASTER, 2 WYRFAST, 4 WYRQUALITY), quality (1 STANDARD,
// 2 HIGHQUALITY, 0 none).
struct JclResolutionRow {
  std::uint16_t masks[4];
  std::int32_t resolution;
  std::int32_t bitsPerPixel;
  std::int32_t mode;
  std::int32_t quality;
};

// The tables of an engine type; empty for an engine type that has none.
std::span<const JclScreenRow> JclScreenTable(const std::string& engine);
std::span<const JclColorProcessRow> JclColorProcessTable(const std::string& engine);
std::span<const JclResolutionRow> JclResolutionTable(const std::string& engine);

// Shared reads of the table makers.
class CJclAttrQualityBase : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;

  // The setting words; `withDefault` reads a feature's "DefaultOption" when its current option
  // cannot be read.
  std::uint16_t AdjustmentWord(bool withDefault);
  // "Auto" 1, "Gray" 2; `fallback` is the word of an unreadable "OutputColor".
  std::uint16_t ColorWord(bool withDefault, std::uint16_t fallback);
  std::uint16_t QualityWord(bool withDefault);
  std::uint16_t ImageTypeWord(bool withDefault);
  std::uint16_t ScreenWord(bool withDefault);
  std::uint16_t GuaranteeWord(bool withDefault);
  std::uint16_t HalftoneWord(bool withDefault);

 protected:
  bool Option(const char* feature, bool withDefault, std::string& option);
  std::uint16_t Word(const char* feature, bool withDefault, std::span<const JclSettingBit> bits);
};

// Colour balance AJCH ... AJKL (also for fax jobs, whose colour rows are sent at level 0): each
// level from -3 to +3 sent as 0 to 6; the first level outside that range ends the walk.
class CJclAttrAJCH : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// GRGU: grey guarantee, turned off where the engine cannot keep it.
class CJclAttrGRGU : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// GREN (also for fax jobs): gradation correction on the "Orrin" engines.
class CJclAttrGREN : public CJclAttrOptionMaker {
 public:
  using CJclAttrOptionMaker::CJclAttrOptionMaker;
  void Make(std::string& output) override;
};

// TSCR, GSCR, ISCR: the halftone screens of text, graphics and images.
class CJclAttrTSCR : public CJclAttrQualityBase {
 public:
  using CJclAttrQualityBase::CJclAttrQualityBase;
  void Make(std::string& output) override;
};

// TCPR, GCPR, ICPR, TUCR, GUCR, IUCR: the colour-processing curves.
class CJclAttrTCPR : public CJclAttrQualityBase {
 public:
  using CJclAttrQualityBase::CJclAttrQualityBase;
  void Make(std::string& output) override;
};

// Plain RESOLUTION, BITSPERPIXEL and IMAGEADAPT, attributes DRDM and DDQM: the engine's resolution
// and rendering mode.
class CJclAttrRESOLUTION : public CJclAttrQualityBase {
 public:
  using CJclAttrQualityBase::CJclAttrQualityBase;
  void Make(std::string& output) override;
};

}  // namespace Qvpf
