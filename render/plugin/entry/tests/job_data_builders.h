// Test-side builders of what the document events hand the rendering plug-in: render data packages,
// 'QvJI' job information blobs and job-information files. Shared by the plug-in's tests, the host's
// tests and the fuzz target's seeds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/win_types.h"

namespace qv::test {

inline void AppendDword(std::vector<BYTE>& bytes, DWORD value) {
  BYTE b[4];
  StoreLE<DWORD>(b, value);
  bytes.insert(bytes.end(), b, b + 4);
}

inline std::vector<BYTE> BytesOf(std::string_view text) { return std::vector<BYTE>(text.begin(), text.end()); }

// A 'QvJI' blob: signature, version, record count, a reserved word, then records {id, 0, size, bytes}.
struct JobInfoBlobBuilder {
  DWORD signature = 0x51764A49;  // 'QvJI'
  DWORD version = 2;
  std::vector<std::pair<DWORD, std::vector<BYTE>>> records;

  JobInfoBlobBuilder& Record(DWORD id, std::vector<BYTE> bytes) {
    records.emplace_back(id, std::move(bytes));
    return *this;
  }
  // A text record carries its terminator.
  JobInfoBlobBuilder& Text(DWORD id, std::string_view text) {
    std::vector<BYTE> bytes = BytesOf(text);
    bytes.push_back(0);
    return Record(id, std::move(bytes));
  }
  std::vector<BYTE> Build() const {
    std::vector<BYTE> blob;
    AppendDword(blob, signature);
    AppendDword(blob, version);
    AppendDword(blob, static_cast<DWORD>(records.size()));
    AppendDword(blob, 0);
    for (const auto& [id, bytes] : records) {
      AppendDword(blob, id);
      AppendDword(blob, 0);
      AppendDword(blob, static_cast<DWORD>(bytes.size()));
      blob.insert(blob.end(), bytes.begin(), bytes.end());
    }
    return blob;
  }
};

// A render data package: the start block {0xFFFFFFFE, length, format, two words}, tagged blocks
// padded to 4 bytes, and the end block 0xFFFFFFFF (left off with `withEnd` false).
struct RenderPackageBuilder {
  DWORD startTag = 0xFFFFFFFE;
  DWORD startLength = 12;
  DWORD format = 0x10000;
  bool withEnd = true;
  std::vector<std::pair<DWORD, std::vector<BYTE>>> blocks;

  RenderPackageBuilder& Block(DWORD tag, std::vector<BYTE> data) {
    blocks.emplace_back(tag, std::move(data));
    return *this;
  }
  std::vector<BYTE> Build() const {
    std::vector<BYTE> package;
    AppendDword(package, startTag);
    AppendDword(package, startLength);
    AppendDword(package, format);
    AppendDword(package, 0);
    AppendDword(package, 0);
    // A longer start block carries zeros after its words.
    if (startLength > 12) package.resize(package.size() + (startLength - 12), 0);
    for (const auto& [tag, data] : blocks) {
      AppendDword(package, tag);
      AppendDword(package, static_cast<DWORD>(data.size()));
      package.insert(package.end(), data.begin(), data.end());
      package.resize((package.size() + 3) / 4 * 4, 0);
    }
    if (withEnd) {
      AppendDword(package, 0xFFFFFFFF);
      AppendDword(package, 0);
    }
    return package;
  }
};

// A settings block: NUL-terminated feature and option names in pairs.
inline std::vector<BYTE> SettingsBlock(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<BYTE> block;
  for (const auto& [feature, option] : pairs) {
    block.insert(block.end(), feature.begin(), feature.end());
    block.push_back(0);
    block.insert(block.end(), option.begin(), option.end());
    block.push_back(0);
  }
  return block;
}

// A wide file name with its terminator, as 'SRKn' takes it.
inline std::vector<BYTE> WideName(std::u16string_view name, bool terminated = true) {
  std::vector<BYTE> bytes;
  for (char16_t c : name) {
    bytes.push_back(static_cast<BYTE>(c & 0xFF));
    bytes.push_back(static_cast<BYTE>(c >> 8));
  }
  if (terminated) bytes.insert(bytes.end(), {0, 0});
  return bytes;
}

}  // namespace qv::test
