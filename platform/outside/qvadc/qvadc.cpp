// Stand-in of the outside auto-configuration library. The device it talks to is a profile: the
// INI file named by the knob kAdcProfileKnob, else qvadc.ini beside the library.
//   [device]   reachable=yes|no, address=..., community=..., code=0|8 (the select answer)
//   [boolean]  NAME=0|1[,CODE]        [integer]  NAME=NUMBER[,CODE]
//   [trays]    INDEX=WIDTH,LENGTH,MEDIA TYPE,MEDIA COLOUR[,CODE], indices from 0 without a gap
#include "platform/outside/qvadc/qvadc.h"

#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/outside/standin_knobs.h"
#include "platform/outside/support/standin.h"

namespace {

using namespace qv::outside;

const qvout::Library kLibrary{"qvadc.dll", "qvadc"};

struct Answer {
  std::int64_t value = 0;
  INT code = kAdcOk;
};

struct Tray {
  std::int32_t width = 0, length = 0;
  std::string type, colour;
  INT code = kAdcOk;
};

struct DeviceProfile {
  bool reachable = true;
  std::string address, community;
  INT selectCode = kAdcOk;
  std::map<std::string, Answer> booleans, integers;
  std::vector<Tray> trays;
};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::optional<INT> ParseCode(const std::string& text) {
  auto code = qvout::ParseInteger(text);
  if (!code || *code < 0 || *code > 0x7FFFFFFF) return std::nullopt;
  return static_cast<INT>(*code);
}

std::optional<Answer> ParseAnswer(const std::string& text) {
  auto parts = Split(text, ',');
  if (parts.size() > 2) return std::nullopt;
  Answer answer;
  auto value = qvout::ParseInteger(parts[0]);
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  answer.value = *value;
  if (parts.size() == 2) {
    auto code = ParseCode(parts[1]);
    if (!code) return std::nullopt;
    answer.code = *code;
  }
  return answer;
}

std::optional<DeviceProfile> Interpret(const qvout::Profile& profile, std::string& problem) {
  DeviceProfile device;
  auto bad = [&](const std::string& where) {
    problem = where;
    return std::nullopt;
  };
  if (const auto* reachable = profile.Find("device", "reachable")) {
    if (*reachable != "yes" && *reachable != "no") return bad("[device] reachable: expected yes or no");
    device.reachable = *reachable == "yes";
  }
  if (const auto* address = profile.Find("device", "address")) device.address = *address;
  if (const auto* community = profile.Find("device", "community")) device.community = *community;
  if (device.address.size() >= kAdcAddressBytes) return bad("[device] address: too long");
  if (device.community.size() >= kAdcCommunityBytes) return bad("[device] community: too long");
  if (const auto* code = profile.Find("device", "code")) {
    auto parsed = ParseCode(*code);
    if (!parsed) return bad("[device] code: expected a number");
    device.selectCode = *parsed;
  }
  for (const char* kind : {"boolean", "integer"}) {
    auto section = profile.sections.find(kind);
    if (section == profile.sections.end()) continue;
    for (const auto& [name, text] : section->second) {
      auto answer = ParseAnswer(text);
      if (!answer) return bad("[" + std::string(kind) + "] " + name + ": expected NUMBER or NUMBER,CODE");
      (std::string(kind) == "boolean" ? device.booleans : device.integers)[name] = *answer;
    }
  }
  if (auto trays = profile.sections.find("trays"); trays != profile.sections.end()) {
    for (std::size_t i = 0; i < trays->second.size(); ++i) {
      auto it = trays->second.find(std::to_string(i));
      if (it == trays->second.end()) return bad("[trays]: expected the indices 0 to " + std::to_string(trays->second.size() - 1));
      auto parts = Split(it->second, ',');
      auto width = parts.size() >= 4 ? qvout::ParseInteger(parts[0]) : std::nullopt;
      auto length = parts.size() >= 4 ? qvout::ParseInteger(parts[1]) : std::nullopt;
      std::optional<INT> code = parts.size() == 5 ? ParseCode(parts[4]) : std::optional<INT>(kAdcOk);
      if (!width || !length || !code || parts.size() > 5 || *width < 0 || *width > INT32_MAX || *length < 0 ||
          *length > INT32_MAX || parts[2].size() >= kAdcTrayNameBytes || parts[3].size() >= kAdcTrayNameBytes)
        return bad("[trays] " + it->first + ": expected WIDTH,LENGTH,TYPE,COLOUR[,CODE]");
      device.trays.push_back({static_cast<std::int32_t>(*width), static_cast<std::int32_t>(*length), parts[2],
                              parts[3], *code});
    }
  }
  return device;
}

struct Device {
  DeviceProfile profile;
  bool selected = false;
  WORD language = 0, mode = 0;
  std::string tryAddress, community;
};

qvout::HandleTable<Device>& Devices() {
  static qvout::HandleTable<Device> table;
  return table;
}

// The device of a handle that was selected; the code to answer otherwise.
Device* Selected(DWORD handle, INT& code) {
  Device* device = Devices().Find(handle);
  code = !device ? kAdcBadHandle : !device->selected ? kAdcNotSelected : kAdcOk;
  return code == kAdcOk ? device : nullptr;
}

bool Answers(INT code) { return code == kAdcOk || code == kAdcAlsoOk; }

// A boolean (as 0 or 1) or integer answer of the profile; written only with the codes 0 and 8.
template <class T>
INT GetValue(std::map<std::string, Answer> DeviceProfile::*answers, const char* entry, DWORD handle, LPCSTR name,
             DWORD index, T* value) {
  qvout::Call call(kLibrary, entry, kAdcBadArgument);
  call.Arg("handle", handle).Arg("name", name).Arg("index", index);
  if (call.Failed()) return call.Fail<INT>();
  INT code = kAdcOk;
  Device* device = Selected(handle, code);
  if (!device) return call.Return(code);
  if (!name || !value || index != 0) return call.Return(kAdcBadArgument);
  const auto& known = device->profile.*answers;
  auto it = known.find(name);
  if (it == known.end()) return call.Return(kAdcUnknownAttribute);
  std::int64_t answer = std::is_same_v<T, WORD> ? (it->second.value ? 1 : 0) : it->second.value;
  if (Answers(it->second.code)) *value = static_cast<T>(answer);
  call.Arg("value", answer);
  return call.Return(it->second.code);
}

}  // namespace

QV_STANDIN_ATTACH

QV_STANDIN_EXPORT DWORD QVZADC_OpenDevice(LPCSTR additionalResources, LPCSTR deviceLibrary, DWORD zero) {
  qvout::Call call(kLibrary, "QVZADC_OpenDevice", 0);
  call.Arg("resources", additionalResources).Arg("device", deviceLibrary).Arg("zero", zero);
  if (call.Failed()) return call.Fail<DWORD>();
  if (!additionalResources || !deviceLibrary) return call.Return(DWORD{0});
  std::string source, problem;
  auto profile = qvout::LoadProfile(kAdcProfileKnob, "qvadc.ini", source, problem);
  std::optional<DeviceProfile> device;
  if (profile) {
    device = Interpret(*profile, problem);
    if (!device) problem = source + ": " + problem;
  }
  if (!device) {
    call.Note("problem", problem);
    return call.Return(DWORD{0});
  }
  auto opened = std::make_unique<Device>();
  opened->profile = std::move(*device);
  return call.Return(Devices().Add(std::move(opened)));
}

QV_STANDIN_EXPORT INT QVZADC_CloseDevice(DWORD handle) {
  qvout::Call call(kLibrary, "QVZADC_CloseDevice", kAdcBadArgument);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  return call.Return(Devices().Remove(handle) ? kAdcOk : kAdcBadHandle);
}

QV_STANDIN_EXPORT INT QVZADC_SelectDevice(DWORD handle, HWND owner, LPCSTR port, LPCSTR driver, LPCSTR sysObjectId) {
  qvout::Call call(kLibrary, "QVZADC_SelectDevice", kAdcBadArgument);
  call.Arg("handle", handle).Arg("owner", owner).Arg("port", port).Arg("driver", driver).Arg("object", sysObjectId);
  if (call.Failed()) return call.Fail<INT>();
  Device* device = Devices().Find(handle);
  if (!device) return call.Return(kAdcBadHandle);
  if (!port || !driver || !sysObjectId) return call.Return(kAdcBadArgument);
  const DeviceProfile& p = device->profile;
  if (!p.reachable || (!device->tryAddress.empty() && device->tryAddress != p.address))
    return call.Return(kAdcNoDevice);
  device->selected = Answers(p.selectCode);
  return call.Return(p.selectCode);
}

QV_STANDIN_EXPORT INT QVZADC_SetAttribute(DWORD handle, LPCSTR name, const void* value) {
  qvout::Call call(kLibrary, "QVZADC_SetAttribute", kAdcBadArgument);
  call.Arg("handle", handle).Arg("name", name);
  if (call.Failed()) return call.Fail<INT>();
  Device* device = Devices().Find(handle);
  if (!device) return call.Return(kAdcBadHandle);
  if (!name || !value) return call.Return(kAdcBadArgument);
  std::string attribute = name;
  if (attribute == "_QVZADC_LangId" || attribute == "_QVZADC_Mode") {
    WORD number = 0;
    std::memcpy(&number, value, sizeof number);
    call.Arg("value", number);
    (attribute == "_QVZADC_LangId" ? device->language : device->mode) = number;
  } else if (attribute == "_QVZADC_EWSTryAddress" || attribute == "_QVZADC_CommunityName") {
    auto text = static_cast<const char*>(value);
    std::size_t limit = attribute == "_QVZADC_EWSTryAddress" ? kAdcAddressBytes : kAdcCommunityBytes;
    if (strnlen(text, limit) >= limit) return call.Return(kAdcBadArgument);
    call.Arg("value", text);
    (attribute == "_QVZADC_EWSTryAddress" ? device->tryAddress : device->community) = text;
  } else {
    return call.Return(kAdcUnknownAttribute);
  }
  return call.Return(kAdcOk);
}

QV_STANDIN_EXPORT INT QVZADC_GetValueBoolean(DWORD handle, LPCSTR name, DWORD index, WORD* value) {
  return GetValue(&DeviceProfile::booleans, "QVZADC_GetValueBoolean", handle, name, index, value);
}

QV_STANDIN_EXPORT INT QVZADC_GetValueInteger(DWORD handle, LPCSTR name, DWORD index, LONG* value) {
  return GetValue(&DeviceProfile::integers, "QVZADC_GetValueInteger", handle, name, index, value);
}

QV_STANDIN_EXPORT INT QVZADC_GetValueString(DWORD handle, LPCSTR name, DWORD index, LPSTR buffer) {
  qvout::Call call(kLibrary, "QVZADC_GetValueString", kAdcBadArgument);
  call.Arg("handle", handle).Arg("name", name).Arg("index", index);
  if (call.Failed()) return call.Fail<INT>();
  INT code = kAdcOk;
  Device* device = Selected(handle, code);
  if (!device) return call.Return(code);
  if (!name || !buffer || index != 0) return call.Return(kAdcBadArgument);
  std::string attribute = name;
  const std::string* text = attribute == "_QVZADC_NetworkAddress"  ? &device->profile.address
                            : attribute == "_QVZADC_CommunityName" ? &device->profile.community
                                                                   : nullptr;
  if (!text) return call.Return(kAdcUnknownAttribute);
  // Interpret() kept every text below its buffer's size.
  std::memcpy(buffer, text->c_str(), text->size() + 1);
  call.Arg("value", text->c_str());
  return call.Return(kAdcOk);
}

QV_STANDIN_EXPORT INT QVZADC_GetNumberOfInputTrayInfo(DWORD handle, WORD* count) {
  qvout::Call call(kLibrary, "QVZADC_GetNumberOfInputTrayInfo", kAdcBadArgument);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  INT code = kAdcOk;
  Device* device = Selected(handle, code);
  if (!device) return call.Return(code);
  if (!count) return call.Return(kAdcBadArgument);
  *count = static_cast<WORD>(device->profile.trays.size());
  call.Arg("count", *count);
  return call.Return(kAdcOk);
}

QV_STANDIN_EXPORT INT QVZADC_GetInputTrayInfo(DWORD handle, DWORD index, BYTE* record) {
  qvout::Call call(kLibrary, "QVZADC_GetInputTrayInfo", kAdcBadArgument);
  call.Arg("handle", handle).Arg("index", index);
  if (call.Failed()) return call.Fail<INT>();
  INT code = kAdcOk;
  Device* device = Selected(handle, code);
  if (!device) return call.Return(code);
  if (!record || index >= device->profile.trays.size()) return call.Return(kAdcBadArgument);
  const Tray& tray = device->profile.trays[index];
  if (Answers(tray.code)) {
    std::memset(record, 0, kAdcTrayRecordSize);
    for (int i = 0; i < 4; ++i) {
      record[kAdcTrayWidth + static_cast<std::size_t>(i)] = static_cast<BYTE>(static_cast<std::uint32_t>(tray.width) >> (8 * i));
      record[kAdcTrayLength + static_cast<std::size_t>(i)] = static_cast<BYTE>(static_cast<std::uint32_t>(tray.length) >> (8 * i));
    }
    std::memcpy(record + kAdcTrayMediaType, tray.type.c_str(), tray.type.size() + 1);
    std::memcpy(record + kAdcTrayMediaColour, tray.colour.c_str(), tray.colour.size() + 1);
  }
  call.Arg("type", tray.type.c_str()).Arg("colour", tray.colour.c_str());
  return call.Return(tray.code);
}

static_assert(std::is_same_v<decltype(&QVZADC_OpenDevice), QvzadcOpenDeviceProc>);
static_assert(std::is_same_v<decltype(&QVZADC_CloseDevice), QvzadcCloseDeviceProc>);
static_assert(std::is_same_v<decltype(&QVZADC_SelectDevice), QvzadcSelectDeviceProc>);
static_assert(std::is_same_v<decltype(&QVZADC_SetAttribute), QvzadcSetAttributeProc>);
static_assert(std::is_same_v<decltype(&QVZADC_GetValueBoolean), QvzadcGetValueBooleanProc>);
static_assert(std::is_same_v<decltype(&QVZADC_GetValueInteger), QvzadcGetValueIntegerProc>);
static_assert(std::is_same_v<decltype(&QVZADC_GetValueString), QvzadcGetValueStringProc>);
static_assert(std::is_same_v<decltype(&QVZADC_GetNumberOfInputTrayInfo), QvzadcGetNumberOfInputTrayInfoProc>);
static_assert(std::is_same_v<decltype(&QVZADC_GetInputTrayInfo), QvzadcGetInputTrayInfoProc>);
