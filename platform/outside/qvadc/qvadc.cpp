// Stand-in of the outside auto-configuration library. The device it talks to is a pretend device
// (qvadc_device.h): the INI file named by the knob kAdcProfileKnob, else qvadc.ini beside the
// library. A file that cannot be read opens no device; one that does not parse opens a device that
// does not answer (SelectDevice 16), the bad line noted on the OpenDevice call.
#include "platform/outside/qvadc/qvadc.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/outside/qvadc/qvadc_device.h"
#include "platform/outside/standin_knobs.h"
#include "platform/outside/support/standin.h"

namespace {

using namespace qv::outside;

const qvout::Library kLibrary{"qvadc.dll", "qvadc"};

using DeviceProfile = AdcPretendDevice;

// One open device: its own copy of the profile and what the caller has set on it since. `selected`
// stays false until SelectDevice gets an answer code, and every read is refused until then.
struct Device {
  DeviceProfile profile;
  bool selected = false;
  WORD language = 0, mode = 0;
  std::string tryAddress, community;
};

// The function-local static is built on first use and shared by all the exports. A handle counts
// as known from the Add in OpenDevice until CloseDevice removes it.
qvout::HandleTable<Device>& Devices() {
  static qvout::HandleTable<Device> table;
  return table;
}

// The device of a handle that was selected; the code to answer otherwise.
Device* Selected(DWORD handle, INT& code) {
  // Null comes back exactly when `code` is not 0, so callers return `code` at once. An unknown
  // handle gives 6, a known one not yet selected gives 4317.
  Device* device = Devices().Find(handle);
  code = !device ? kAdcBadHandle : !device->selected ? kAdcNotSelected : kAdcOk;
  return code == kAdcOk ? device : nullptr;
}

// Decides two things: whether a read may write the caller's output, and whether SelectDevice marks
// the device selected. A select code of 8 therefore opens the reads just as 0 does.
bool Answers(INT code) { return code == kAdcOk || code == kAdcAlsoOk; }

// A boolean (as 0 or 1) or integer answer of the device; written only with the codes 0 and 8.
template <class T>
INT GetValue(std::map<std::string, AdcAnswerText> DeviceProfile::*answers, const char* entry, DWORD handle, LPCSTR name,
             DWORD index, T* value) {
  qvout::Call call(kLibrary, entry, kAdcBadArgument);
  call.Arg("handle", handle).Arg("name", name).Arg("index", index);
  // This exit comes before the handle is looked up, so a call that ends here changes no device and
  // writes no output. The other exports keep the same order.
  if (call.Failed()) return call.Fail<INT>();
  INT code = kAdcOk;
  Device* device = Selected(handle, code);
  if (!device) return call.Return(code);
  // Named attributes have one value each, hence index 0 only. The handle is judged first: a null
  // name on an unselected device answers 4317, not 87.
  if (!name || !value || index != 0) return call.Return(kAdcBadArgument);
  // The member pointer picks the map, so one body serves booleans and integers. A name listed only
  // in the other map answers 17.
  const auto& known = device->profile.*answers;
  auto it = known.find(name);
  if (it == known.end()) return call.Return(kAdcUnknownAttribute);
  // SetAdcDeviceLine stored the number as decimal text after checking its range (0 or 1 for a
  // boolean, 32 bits for an integer), so the cast to T below loses nothing.
  const std::int64_t answer = qvout::ParseInteger(it->second.value).value_or(0);
  // With "5;code=8" the caller gets 5 and code 8; with "5;code=16" it gets code 16 and `*value`
  // stays as it was.
  if (Answers(it->second.code)) *value = static_cast<T>(answer);
  call.Arg("value", answer);
  return call.Return(it->second.code);
}

// Callers free the library after every call while their device stays open: the library keeps
// itself in memory, so that an open device outlives the call that opened it.
void KeepLoaded() {
  static bool kept = false;
  Dl_info info{};
  // The address of this very function leads dladdr to the path of the library that holds it.
  // `kept` is set only on success, so a failed attempt is repeated at the next open.
  if (kept || !dladdr(reinterpret_cast<void*>(&KeepLoaded), &info) || !info.dli_fname) return;
  // RTLD_NOLOAD finds the copy already in memory instead of loading one, and RTLD_NODELETE keeps
  // it mapped after the last dlclose. Without this the handle table would vanish along with the
  // library.
  kept = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

}  // namespace

QV_STANDIN_ATTACH

QV_STANDIN_EXPORT DWORD QVZADC_OpenDevice(LPCSTR additionalResources, LPCSTR deviceLibrary, DWORD zero) {
  qvout::Call call(kLibrary, "QVZADC_OpenDevice", 0);
  call.Arg("resources", additionalResources).Arg("device", deviceLibrary).Arg("zero", zero);
  if (call.Failed()) return call.Fail<DWORD>();
  // Must come before a handle is given out, since the caller may free the library right after this
  // call.
  KeepLoaded();
  if (!additionalResources || !deviceLibrary) return call.Return(DWORD{0});
  std::string source, problem;
  // Loaded and parsed at each open, so two open handles never share a profile.
  auto text = qvout::LoadProfileText(kAdcProfileKnob, "qvadc.ini", source, problem);
  if (!text) {
    call.Note("problem", problem);
    return call.Return(DWORD{0});
  }
  auto device = ParseAdcDevice(*text, problem);
  if (!device) {
    // A device described wrongly is one that does not answer.
    call.Note("problem", source + ": " + problem);
    // A fresh default device has open code 0, so it passes the check below and still gets a
    // handle. The mistake shows up only at SelectDevice, as code 16.
    device.emplace();
    device->reachable = false;
  }
  // Stricter than Answers: here 8 gives no handle either, because the return value is a handle and
  // has no room for a code.
  if (device->openCode != kAdcOk) return call.Return(DWORD{0});
  auto opened = std::make_unique<Device>();
  opened->profile = std::move(*device);
  return call.Return(Devices().Add(std::move(opened)));
}

QV_STANDIN_EXPORT INT QVZADC_CloseDevice(DWORD handle) {
  qvout::Call call(kLibrary, "QVZADC_CloseDevice", kAdcBadArgument);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  // The table owns the device, so no Device pointer may be kept from one call to the next. A
  // handle it does not know answers 6.
  return call.Return(Devices().Remove(handle) ? kAdcOk : kAdcBadHandle);
}

QV_STANDIN_EXPORT INT QVZADC_SelectDevice(DWORD handle, HWND owner, LPCSTR port, LPCSTR driver, LPCSTR sysObjectId) {
  qvout::Call call(kLibrary, "QVZADC_SelectDevice", kAdcBadArgument);
  call.Arg("handle", handle).Arg("owner", owner).Arg("port", port).Arg("driver", driver).Arg("object", sysObjectId);
  if (call.Failed()) return call.Fail<INT>();
  // Find and not Selected, because this is the call that makes a device selected.
  Device* device = Devices().Find(handle);
  if (!device) return call.Return(kAdcBadHandle);
  if (!port || !driver || !sysObjectId) return call.Return(kAdcBadArgument);
  const DeviceProfile& p = device->profile;
  // A try address has to be set before this call to count. It is compared as text, byte for byte,
  // with the profile's address; an empty one matches any device.
  if (!p.reachable || (!device->tryAddress.empty() && device->tryAddress != p.address.value))
    return call.Return(kAdcNoDevice);
  // With select=5 the caller gets 5 and later reads answer 4317.
  device->selected = Answers(p.selectCode);
  return call.Return(p.selectCode);
}

QV_STANDIN_EXPORT INT QVZADC_SetAttribute(DWORD handle, LPCSTR name, const void* value) {
  qvout::Call call(kLibrary, "QVZADC_SetAttribute", kAdcBadArgument);
  call.Arg("handle", handle).Arg("name", name);
  if (call.Failed()) return call.Fail<INT>();
  // Attributes may be set before selection, so only the handle is checked. SelectDevice depends on
  // that for the try address.
  Device* device = Devices().Find(handle);
  if (!device) return call.Return(kAdcBadHandle);
  if (!name || !value) return call.Return(kAdcBadArgument);
  std::string attribute = name;
  if (attribute == "_QVZADC_LangId" || attribute == "_QVZADC_Mode") {
    WORD number = 0;
    // `value` is untyped, so the name alone says what it points to. For these two names the caller
    // must supply a WORD; memcpy reads it at any alignment.
    std::memcpy(&number, value, sizeof number);
    call.Arg("value", number);
    (attribute == "_QVZADC_LangId" ? device->language : device->mode) = number;
  } else if (attribute == "_QVZADC_EWSTryAddress" || attribute == "_QVZADC_CommunityName") {
    auto text = static_cast<const char*>(value);
    std::size_t limit = attribute == "_QVZADC_EWSTryAddress" ? kAdcAddressBytes : kAdcCommunityBytes;
    // strnlen stops at the limit, so a text without a NUL is not read beyond it. The limit
    // includes the NUL: a community name of 31 bytes passes, one of 32 answers 87.
    if (strnlen(text, limit) >= limit) return call.Return(kAdcBadArgument);
    call.Arg("value", text);
    (attribute == "_QVZADC_EWSTryAddress" ? device->tryAddress : device->community) = text;
  } else {
    return call.Return(kAdcUnknownAttribute);
  }
  return call.Return(kAdcOk);
}

QV_STANDIN_EXPORT INT QVZADC_GetValueBoolean(DWORD handle, LPCSTR name, DWORD index, WORD* value) {
  // T follows from the type of `value`: WORD here, LONG for the integer read below.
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
  const DeviceProfile& p = device->profile;
  // These two names come from the [device] section and are tried first, so an entry of the same
  // name under [string] is never reached.
  const AdcAnswerText* text = attribute == "_QVZADC_NetworkAddress"  ? &p.address
                              : attribute == "_QVZADC_CommunityName" ? &p.community
                                                                     : nullptr;
  // The caller passes no buffer size; it is fixed by the name. The buffer must hold 32 bytes for
  // the community name and 256 for any other attribute.
  std::size_t size = attribute == "_QVZADC_CommunityName" ? kAdcCommunityBytes : kAdcAddressBytes;
  if (!text) {
    auto it = p.strings.find(attribute);
    if (it == p.strings.end()) return call.Return(kAdcUnknownAttribute);
    text = &it->second;
  }
  if (Answers(text->code)) {
    // A text that fills the buffer goes without its NUL, as a careless device would send it.
    std::size_t length = std::min(text->value.size(), size);
    // "public" writes 6 bytes and a NUL; a community name of 32 bytes writes all 32 and no NUL, so
    // callers must bound their own reading.
    std::memcpy(buffer, text->value.data(), length);
    if (length < size) buffer[length] = '\0';
  }
  call.Arg("value", text->value.c_str());
  return call.Return(text->code);
}

QV_STANDIN_EXPORT INT QVZADC_GetNumberOfInputTrayInfo(DWORD handle, WORD* count) {
  qvout::Call call(kLibrary, "QVZADC_GetNumberOfInputTrayInfo", kAdcBadArgument);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  INT code = kAdcOk;
  Device* device = Selected(handle, code);
  if (!device) return call.Return(code);
  if (!count) return call.Return(kAdcBadArgument);
  const DeviceProfile& p = device->profile;
  // The count fits a WORD: a claimed count is at most 65535, and the highest tray index allowed is
  // 65534, which makes 65535 too.
  if (Answers(p.trayCountCode)) *count = static_cast<WORD>(p.TrayCount());
  call.Arg("count", p.TrayCount());
  return call.Return(p.trayCountCode);
}

QV_STANDIN_EXPORT INT QVZADC_GetInputTrayInfo(DWORD handle, DWORD index, BYTE* record) {
  qvout::Call call(kLibrary, "QVZADC_GetInputTrayInfo", kAdcBadArgument);
  call.Arg("handle", handle).Arg("index", index);
  if (call.Failed()) return call.Fail<INT>();
  INT code = kAdcOk;
  Device* device = Selected(handle, code);
  if (!device) return call.Return(code);
  // The bound is the count the device answers, not the trays listed. With count=3 and only tray 0
  // described, indices 1 and 2 are accepted and 3 answers 87.
  if (!record || index >= device->profile.TrayCount()) return call.Return(kAdcBadArgument);
  // A tray the device claims but was not described is an empty one.
  static const AdcPretendTray kEmpty{};
  auto it = device->profile.trays.find(index);
  const AdcPretendTray& tray = it == device->profile.trays.end() ? kEmpty : it->second;
  if (Answers(tray.code)) {
    // Clearing first gives names shorter than 64 bytes their NUL and leaves zero in the parts of
    // the record not filled below.
    std::memset(record, 0, kAdcTrayRecordSize);
    for (int i = 0; i < 4; ++i) {
      // Low byte first, whatever the host's byte order: 210 becomes D2 00 00 00. Going through
      // uint32 keeps the bits of a negative size, so -1 becomes four FF bytes.
      record[kAdcTrayWidth + static_cast<std::size_t>(i)] = static_cast<BYTE>(static_cast<std::uint32_t>(tray.width) >> (8 * i));
      record[kAdcTrayLength + static_cast<std::size_t>(i)] = static_cast<BYTE>(static_cast<std::uint32_t>(tray.length) >> (8 * i));
    }
    // Names of 64 bytes fill their field without a NUL.
    std::memcpy(record + kAdcTrayMediaType, tray.type.data(), std::min(tray.type.size(), kAdcTrayNameBytes));
    // The colour field ends exactly at the end of the record (488 + 64 = 552), so a longer copy
    // would run past the caller's buffer.
    std::memcpy(record + kAdcTrayMediaColour, tray.colour.data(), std::min(tray.colour.size(), kAdcTrayNameBytes));
  }
  call.Arg("type", tray.type.c_str()).Arg("colour", tray.colour.c_str());
  return call.Return(tray.code);
}

// Callers that look an export up by name get no type check from the loader. These lines stop the
// build when a signature here and its pointer type in the header drift apart.
static_assert(std::is_same_v<decltype(&QVZADC_OpenDevice), QvzadcOpenDeviceProc>);
static_assert(std::is_same_v<decltype(&QVZADC_CloseDevice), QvzadcCloseDeviceProc>);
static_assert(std::is_same_v<decltype(&QVZADC_SelectDevice), QvzadcSelectDeviceProc>);
static_assert(std::is_same_v<decltype(&QVZADC_SetAttribute), QvzadcSetAttributeProc>);
static_assert(std::is_same_v<decltype(&QVZADC_GetValueBoolean), QvzadcGetValueBooleanProc>);
static_assert(std::is_same_v<decltype(&QVZADC_GetValueInteger), QvzadcGetValueIntegerProc>);
static_assert(std::is_same_v<decltype(&QVZADC_GetValueString), QvzadcGetValueStringProc>);
static_assert(std::is_same_v<decltype(&QVZADC_GetNumberOfInputTrayInfo), QvzadcGetNumberOfInputTrayInfoProc>);
static_assert(std::is_same_v<decltype(&QVZADC_GetInputTrayInfo), QvzadcGetInputTrayInfoProc>);
