// The pretend device that the auto-configuration stand-in answers for, as a test or `qvhost adc
// device` writes it: an INI text, one answer a line, every answer with an optional ";code=N" (the
// library's code for that read; 0 and 8 are answers, any other code a failure).
//
//   [device]
//   reachable=yes|no         no: SelectDevice answers 16 (no device)
//   address=192.0.2.20       "_QVZADC_NetworkAddress" (at most 256 bytes; 256 leave no NUL)
//   community=public         "_QVZADC_CommunityName" (at most 32 bytes; 32 leave no NUL)
//   open=0                   OpenDevice: 0 gives a handle, any other code none
//   select=0                 the code SelectDevice answers
//   [bool]    NAME=0|1[;code=N]
//   [int]     NAME=NUMBER[;code=N]          (32-bit)
//   [string]  NAME=TEXT[;code=N]            (other string attributes, below 256 bytes)
//   [trays]
//   code=0                   the code of the tray count
//   count=N                  the count the device claims (default: highest index + 1)
//   N=WIDTH,LENGTH,TYPE,COLOUR[;code=N]
//
// N is the 0-based device tray index; indices below the count that are not listed answer a
// zero-filled record. Widths and lengths may be zero or negative; media names hold at most 64
// bytes (64 leave no NUL). A bad line is named by its number and the device answers as unreachable.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qv::outside {

struct AdcAnswerText {
  std::string value;
  std::int32_t code = 0;
};

struct AdcPretendTray {
  std::int32_t width = 0, length = 0;
  std::string type, colour;
  std::int32_t code = 0;
};

struct AdcPretendDevice {
  bool reachable = true;
  AdcAnswerText address, community;
  std::int32_t openCode = 0, selectCode = 0;
  std::map<std::string, AdcAnswerText> booleans, integers, strings;  // values already checked
  std::int32_t trayCountCode = 0;
  std::optional<std::uint32_t> trayCount;  // when the device claims its own count
  std::map<std::uint32_t, AdcPretendTray> trays;

  // The count the device answers: its own, else the highest index + 1.
  std::uint32_t TrayCount() const;
};

// nullopt with `problem` ("line N: ...") for a text that is not such a device.
std::optional<AdcPretendDevice> ParseAdcDevice(std::string_view text, std::string& problem);
// The INI text of a device; ParseAdcDevice reads it back unchanged.
std::string FormatAdcDevice(const AdcPretendDevice& device);

// One "KEY=VALUE" line of a section into the device (e.g. section "int", key "FinisherType",
// value "5;code=8"); false with `problem` when it is not a valid answer.
bool SetAdcDeviceLine(AdcPretendDevice& device, const std::string& section, const std::string& key,
                      std::string_view value, std::string& problem);

}  // namespace qv::outside
