#include "ui/controls/outside/fax_send_info.h"

#include <array>
#include <cstring>

#include "platform/base/byte_order.h"
#include "platform/kernel/handles.h"

namespace Qvpf {
namespace {

using qv::outside::kFaxSendInfoList;
using qv::outside::kFaxSendInfoSize;
using qv::outside::kFaxSendInfoTextCount;
using qv::outside::kFaxSendInfoTexts;
static_assert(kFaxSendInfoTexts == kFaxSendInfoList + 4, "the texts' pointers follow the list's");

// Field 0 is the list, fields 1 to 7 the texts: their pointers lie 4 bytes apart.
constexpr std::size_t PointerAt(std::size_t field) { return kFaxSendInfoList + 4 * field; }

// The UTF-16 units of the library's string at `text`, its terminator included (for a list, every
// text's terminator and the closing empty text); 0 when no terminator lies within the limit.
std::size_t MeasureString(const char16_t* text) {
  for (std::size_t units = 0; units < kFaxSendInfoMaxUnits; ++units)
    if (text[units] == u'\0') return units + 1;
  return 0;
}

std::size_t MeasureList(const char16_t* list) {
  for (std::size_t units = 0; units < kFaxSendInfoMaxUnits; ++units) {
    if (list[units] != u'\0') continue;
    // A NUL that starts the list or follows another ends it.
    if (units == 0 || list[units - 1] == u'\0') return units + 1;
  }
  return 0;
}

// One pointer field of the library's record: where its string is and how many units it takes.
struct Source {
  const char16_t* text = nullptr;
  std::size_t units = 0;
};

}  // namespace

DWORD CFaxSendInfo::Copy(const BYTE* record) {
  buffer_.clear();
  buffer_.shrink_to_fit();
  if (!record) return 0;
  constexpr std::size_t kFields = 1 + kFaxSendInfoTextCount;
  std::array<Source, kFields> sources{};
  std::size_t size = kFaxSendInfoSize;
  for (std::size_t field = 0; field < kFields; ++field) {
    const auto token = qv::LoadLE<std::uint32_t>(record + PointerAt(field));
    if (token == 0) continue;
    const auto* text = static_cast<const char16_t*>(qv::PointerOf(token));
    if (!text) return 0;
    const std::size_t units = field == 0 ? MeasureList(text) : MeasureString(text);
    if (units == 0) return 0;
    sources[field] = {text, units};
    size += units * sizeof(char16_t);
  }
  std::vector<BYTE> copy(size, 0);
  std::memcpy(copy.data(), record, qv::outside::kFaxSendInfoFlags + 3);  // the number and the three flags
  std::size_t at = kFaxSendInfoSize;
  for (std::size_t field = 0; field < kFields; ++field) {
    const Source& source = sources[field];
    if (!source.text) continue;
    const std::size_t bytes = source.units * sizeof(char16_t);
    if (bytes > copy.size() - at) return 0;
    std::memcpy(copy.data() + at, source.text, bytes);
    qv::StoreLE(copy.data() + PointerAt(field), static_cast<std::uint32_t>(at));
    at += bytes;
  }
  buffer_ = std::move(copy);
  return GetSize();
}

bool CFaxSendInfo::GetNumber(INT& number) const {
  if (buffer_.empty()) return false;
  number = qv::LoadLE<INT>(buffer_.data());
  return true;
}

bool CFaxSendInfo::GetFlag(std::size_t index, BYTE& flag) const {
  if (buffer_.empty()) return false;
  flag = buffer_[qv::outside::kFaxSendInfoFlags + index];
  return true;
}

std::size_t CFaxSendInfo::FieldOffset(std::size_t field) const {
  return qv::LoadLE<std::uint32_t>(buffer_.data() + PointerAt(field));
}

bool CFaxSendInfo::ReadString(std::size_t offset, std::u16string& text) const {
  bool terminated = false;
  if (offset < buffer_.size()) text = qv::LoadUtf16LE(buffer_.data() + offset, buffer_.size() - offset, &terminated);
  if (!terminated) text.clear();
  return terminated;
}

bool CFaxSendInfo::GetList(std::vector<std::u16string>& names) const {
  names.clear();
  if (buffer_.empty()) return false;
  std::size_t offset = FieldOffset(0);
  if (offset == 0) return true;
  std::u16string name;
  while (ReadString(offset, name) && !name.empty()) {
    offset += (name.size() + 1) * sizeof(char16_t);
    names.push_back(name);
  }
  return true;
}

bool CFaxSendInfo::GetText(std::size_t index, std::u16string& text) const {
  if (buffer_.empty()) return false;
  const std::size_t offset = FieldOffset(1 + index);
  if (offset == 0) {
    text.clear();
    return true;
  }
  return ReadString(offset, text);
}

}  // namespace Qvpf
