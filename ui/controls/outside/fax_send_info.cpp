#include "ui/controls/outside/fax_send_info.h"

#include <array>
#include <cstring>

#include "platform/kernel/handles.h"

namespace Qvpf {
namespace {

std::uint32_t ReadU32(const BYTE* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

void WriteU32(BYTE* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
}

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
    const std::uint32_t token = ReadU32(record + kFaxSendInfoListOffset + 4 * field);
    if (token == 0) continue;
    const auto* text = static_cast<const char16_t*>(qv::PointerOf(token));
    if (!text) return 0;
    const std::size_t units = field == 0 ? MeasureList(text) : MeasureString(text);
    if (units == 0) return 0;
    sources[field] = {text, units};
    size += units * sizeof(char16_t);
  }
  std::vector<BYTE> copy(size, 0);
  std::memcpy(copy.data(), record, 7);  // the number and the three flags
  std::size_t at = kFaxSendInfoSize;
  for (std::size_t field = 0; field < kFields; ++field) {
    const Source& source = sources[field];
    if (!source.text) continue;
    const std::size_t bytes = source.units * sizeof(char16_t);
    if (bytes > copy.size() - at) return 0;
    std::memcpy(copy.data() + at, source.text, bytes);
    WriteU32(copy.data() + kFaxSendInfoListOffset + 4 * field, static_cast<std::uint32_t>(at));
    at += bytes;
  }
  buffer_ = std::move(copy);
  return GetSize();
}

bool CFaxSendInfo::GetNumber(INT& number) const {
  if (buffer_.empty()) return false;
  number = static_cast<INT>(ReadU32(buffer_.data()));
  return true;
}

bool CFaxSendInfo::GetFlag(std::size_t index, BYTE& flag) const {
  if (buffer_.empty()) return false;
  flag = buffer_[4 + index];
  return true;
}

std::size_t CFaxSendInfo::FieldOffset(std::size_t field) const {
  return ReadU32(buffer_.data() + kFaxSendInfoListOffset + 4 * field);
}

bool CFaxSendInfo::ReadString(std::size_t offset, std::u16string& text) const {
  text.clear();
  for (std::size_t at = offset; at + 1 < buffer_.size(); at += 2) {
    const char16_t unit = static_cast<char16_t>(buffer_[at] | buffer_[at + 1] << 8);
    if (unit == u'\0') return true;
    text += unit;
  }
  text.clear();
  return false;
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
