// WatermarkRecord: one watermark as the painter, the job generators, the stamping and the previews
// take it, copied whole. CWatermarkInfo reads it from the fifteen watermark settings of a device
// model and writes it back.
// - Option names become numbers by the tables below; a name outside its table fails the read.
//   "wmRepeatOnWholePage" reads "On"/"True" as 1, "Off"/"False" as 0, and is written "On"/"Off".
// - A text longer than 64 units is cut at 64 (never inside a surrogate pair); a bitmap path longer
//   than 260 units is not cut (it would name another file): the record keeps no path and draws none.
// - A time stamp (type 2) gets the current local time formatted into its text by the format's
//   pattern, under the user's locale taken as a locale object: the process's own locale is never
//   changed. At most 64 units.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/gdi/gdi_objects.h"

namespace Qvpf {

class IDeviceModelMgr;

struct WatermarkRecord {
  std::uint32_t type = 0;        // 0 text, 1 bitmap, 2 time stamp
  std::uint32_t timeFormat = 0;  // 0-7
  char16_t text[65] = {};
  char16_t bitmapPath[261] = {};
  LOGFONTW font = {};            // lfHeight and lfWidth in points
  COLORREF color = 0;
  std::int16_t angle = 0;        // degrees, counter-clockwise
  std::int16_t scale = 0;        // percent
  std::int16_t density = 0;      // percent, 100 the full colour
  std::uint32_t position = 0;    // 0-8
  std::int32_t horizontal = 0;   // tenths of a millimetre, right
  std::int32_t vertical = 0;     // tenths of a millimetre, up
  std::uint32_t border = 0;      // 0 none, 1 circle, 2 square
  std::uint8_t repeatOnWholePage = 0;
};
static_assert(sizeof(WatermarkRecord) == 784);
static_assert(offsetof(WatermarkRecord, text) == 8);
static_assert(offsetof(WatermarkRecord, bitmapPath) == 138);
static_assert(offsetof(WatermarkRecord, font) == 660);
static_assert(offsetof(WatermarkRecord, color) == 752);
static_assert(offsetof(WatermarkRecord, angle) == 756);
static_assert(offsetof(WatermarkRecord, position) == 764);
static_assert(offsetof(WatermarkRecord, border) == 776);
static_assert(offsetof(WatermarkRecord, repeatOnWholePage) == 780);

inline constexpr std::size_t kWatermarkTextUnits = 64;
inline constexpr std::size_t kWatermarkPathUnits = 260;

class CWatermarkInfo {
 public:
  static constexpr std::array<const char*, 3> kTypeNames{"Text", "Bitmap", "TimeStamp"};
  static constexpr std::array<const char*, 8> kTimeFormatNames{
      "DateAndTime",    "Date", "Time", "WeekdayDateAndTime", "WeekdayAndDate", "WeekdayDateTimeAndTimeZone",
      "DateTimeAndTimeZone", "TimeAndTimeZone"};
  static constexpr std::array<const char16_t*, 8> kTimeFormats{u"%x %X", u"%x",       u"%X",          u"%a %x %X",
                                                               u"%a %x", u"%a %x %X %Z", u"%x %X %Z", u"%X %Z"};
  static constexpr std::array<const char*, 9> kPositionNames{"LeftTop", "Top",        "RightTop", "Left",       "Center",
                                                             "Right",   "LeftBottom", "Bottom",   "RightBottom"};
  static constexpr std::array<const char*, 3> kBorderNames{"Off", "Circle", "Square"};

  explicit CWatermarkInfo(IDeviceModelMgr* model);
  virtual ~CWatermarkInfo() = default;

  bool GetRecord(WatermarkRecord& record);
  bool SetRecord(const WatermarkRecord& record);

  // The time stamp of the "wmTimeFormat" setting into the record's text; false for an unknown name.
  bool FormatTimeStamp();

  // The time format pattern `format` applied to the clock's local time under the user's locale, cut
  // to 64 units. Exposed for the tests; never changes the process's locale.
  static std::u16string FormatTime(std::u16string_view format);

  // A number's place in a table, -1 when absent; and back, null outside the table.
  template <std::size_t N>
  static int IndexOf(const std::array<const char*, N>& table, std::string_view name) {
    for (std::size_t i = 0; i < N; ++i)
      if (name == table[i]) return static_cast<int>(i);
    return -1;
  }
  template <std::size_t N>
  static const char* NameOf(const std::array<const char*, N>& table, std::uint32_t value) {
    return value < N ? table[value] : nullptr;
  }

  // Copies `text` into a record field of `units` units plus its terminator: cut at `units`, one
  // earlier when the cut would split a surrogate pair.
  static void CopyText(char16_t* field, std::size_t units, std::u16string_view text);

 private:
  bool ReadRecord();
  bool WriteRecord();

  IDeviceModelMgr* model_;
  WatermarkRecord record_{};
};

}  // namespace Qvpf
