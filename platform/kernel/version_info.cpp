#include "platform/kernel/version_info.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "platform/base/byte_order.h"
#include "platform/base/wformat.h"
#include "platform/base/win_errors.h"
#include "platform/base/wtext.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/res_file.h"
#include "platform/kernel/resources.h"

namespace {

constexpr WORD kVersionInfoId = 1;
constexpr std::size_t kHeaderSize = 6;  // wLength, wValueLength, wType

std::size_t Align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// ---- the built-in blocks

struct BuiltInBlocks {
  std::mutex mutex;
  std::map<std::u16string, std::vector<std::uint8_t>> blocks;  // by lower-case file name
};

BuiltInBlocks& TheBlocks() {
  static auto* blocks = new BuiltInBlocks;  // set by libraries as they load, read until exit
  return *blocks;
}

std::u16string BaseNameLower(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"\\/");
  return qv::ToLower(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::vector<std::uint8_t>> BuiltInBlock(std::u16string_view fileName) {
  BuiltInBlocks& b = TheBlocks();
  std::lock_guard lock(b.mutex);
  auto it = b.blocks.find(BaseNameLower(fileName));
  if (it == b.blocks.end()) return std::nullopt;
  return it->second;
}

// The version resource's bytes; nullopt with the error set.
std::optional<std::vector<std::uint8_t>> ReadBlock(LPCWSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  if (auto block = BuiltInBlock(fileName)) return block;
  DWORD error = ERROR_FILE_NOT_FOUND;
  auto resources = qv::FileResources(fileName, &error);
  if (!resources) {
    SetLastError(error == ERROR_MOD_NOT_FOUND ? ERROR_FILE_NOT_FOUND : error);
    return std::nullopt;
  }
  if (!resources->HasType(qv::ResId::Ordinal(16))) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return std::nullopt;
  }
  const qv::ResEntry* entry = resources->Find(qv::ResId::Ordinal(16), qv::ResId::Ordinal(kVersionInfoId), std::nullopt);
  if (!entry) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return std::nullopt;
  }
  auto data = resources->Data(*entry);
  if (data.size() < kHeaderSize) {
    SetLastError(ERROR_BAD_FORMAT);  // not even its root's header: no block to read
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(data.begin(), data.end());
}

// ---- reading a block

// One node of the block tree, its parts checked to lie inside its parent.
struct Node {
  std::size_t begin = 0;
  std::size_t end = 0;  // begin + wLength
  WORD valueLength = 0;
  WORD type = 0;  // 1 text, 0 binary
  std::u16string key;
  std::size_t value = 0;
  std::size_t valueBytes = 0;
  std::size_t children = 0;
};

std::optional<Node> ReadNode(const std::uint8_t* base, std::size_t begin, std::size_t limit) {
  if (begin > limit || limit - begin < kHeaderSize) return std::nullopt;
  Node n;
  n.begin = begin;
  const WORD length = qv::LoadLE<WORD>(base + begin);
  if (length < kHeaderSize || length > limit - begin) return std::nullopt;
  n.end = begin + length;
  n.valueLength = qv::LoadLE<WORD>(base + begin + 2);
  n.type = qv::LoadLE<WORD>(base + begin + 4);
  std::size_t at = begin + kHeaderSize;
  bool terminated = false;
  n.key = qv::LoadUtf16LE(base + at, n.end - at, &terminated);
  if (!terminated) return std::nullopt;
  at += (n.key.size() + 1) * 2;
  n.value = std::min(Align4(at), n.end);
  const std::size_t stated = n.type == 1 ? std::size_t{n.valueLength} * 2 : n.valueLength;
  // A text value's length is its characters; some compilers write its bytes: either way it stays in
  // the node.
  n.valueBytes = std::min(stated, n.end - n.value);
  if (n.type != 1 && n.valueBytes < stated) return std::nullopt;
  n.children = std::min(Align4(n.value + n.valueBytes), n.end);
  return n;
}

std::optional<Node> FindChild(const std::uint8_t* base, const Node& parent, std::u16string_view key) {
  const std::u16string wanted = qv::ToLower(key);
  std::size_t at = parent.children;
  while (at < parent.end) {
    auto child = ReadNode(base, at, parent.end);
    if (!child) return std::nullopt;
    if (qv::ToLower(child->key) == wanted) return child;
    at = Align4(child->end);
  }
  return std::nullopt;
}

// ---- writing a block

class BlockWriter {
 public:
  // Opens a node; Close fills its length.
  std::size_t Open(std::u16string_view key, WORD type, std::span<const std::uint8_t> value, WORD valueLength) {
    Pad();
    const std::size_t begin = bytes_.size();
    Word(0);
    Word(valueLength);
    Word(type);
    for (char16_t c : key) Word(c);
    Word(0);
    Pad();
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return begin;
  }
  void Close(std::size_t begin) { qv::StoreLE<WORD>(bytes_.data() + begin, static_cast<WORD>(bytes_.size() - begin)); }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  void Word(WORD w) {
    bytes_.push_back(static_cast<std::uint8_t>(w));
    bytes_.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  void Pad() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  std::vector<std::uint8_t> bytes_;
};

std::vector<std::uint8_t> TextBytes(std::u16string_view text) {
  std::vector<std::uint8_t> bytes((text.size() + 1) * 2, 0);
  for (std::size_t i = 0; i < text.size(); ++i) qv::StoreLE<char16_t>(bytes.data() + i * 2, text[i]);
  return bytes;
}

}  // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR lptstrFilename, DWORD* lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  auto block = ReadBlock(lptstrFilename);
  return block ? static_cast<DWORD>(block->size()) : 0;
}

BOOL GetFileVersionInfoW(LPCWSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) {
  if (!lpData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto block = ReadBlock(lptstrFilename);
  if (!block) return FALSE;
  if (dwLen < 2) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);  // too short to state the root length of a copy
    return FALSE;
  }
  const std::size_t copied = std::min<std::size_t>(dwLen, block->size());
  auto* out = static_cast<std::uint8_t*>(lpData);
  std::memcpy(out, block->data(), copied);
  if (qv::LoadLE<WORD>(out) > copied) qv::StoreLE<WORD>(out, static_cast<WORD>(copied));
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID pBlock, LPCWSTR lpSubBlock, LPVOID* lplpBuffer, UINT* puLen) {
  if (lplpBuffer) *lplpBuffer = nullptr;
  if (puLen) *puLen = 0;
  if (!pBlock || !lpSubBlock || !lplpBuffer) return FALSE;
  const auto* base = static_cast<const std::uint8_t*>(pBlock);
  // The root's own length bounds every read.
  const std::size_t rootLength = qv::LoadLE<WORD>(base);
  auto node = ReadNode(base, 0, rootLength);
  if (!node) return FALSE;
  std::u16string_view path(lpSubBlock);
  while (!path.empty()) {
    const std::size_t start = path.find_first_not_of(u'\\');
    if (start == std::u16string_view::npos) break;
    path.remove_prefix(start);
    const std::size_t stop = path.find(u'\\');
    node = FindChild(base, *node, path.substr(0, stop));
    if (!node) return FALSE;
    path = stop == std::u16string_view::npos ? std::u16string_view() : path.substr(stop);
  }
  static const char16_t kEmpty[1] = {u'\0'};
  if (node->valueBytes == 0) {
    *lplpBuffer = const_cast<char16_t*>(kEmpty);
    return TRUE;
  }
  *lplpBuffer = const_cast<std::uint8_t*>(base + node->value);
  if (puLen) *puLen = static_cast<UINT>(node->type == 1 ? node->valueBytes / 2 : node->valueBytes);
  return TRUE;
}

namespace qv {

std::vector<std::uint8_t> BuildVersionBlock(const VersionBlockContent& content) {
  VS_FIXEDFILEINFO fixed{};
  fixed.dwSignature = kFixedFileInfoSignature;
  fixed.dwStrucVersion = 0x00010000;
  fixed.dwFileVersionMS = content.fileVersionMS;
  fixed.dwFileVersionLS = content.fileVersionLS;
  fixed.dwProductVersionMS = content.productVersionMS;
  fixed.dwProductVersionLS = content.productVersionLS;
  fixed.dwFileFlagsMask = 0x3F;
  fixed.dwFileOS = 0x40004;  // VOS_NT_WINDOWS32
  fixed.dwFileType = 2;      // VFT_DLL
  std::uint8_t fixedBytes[sizeof fixed];
  const DWORD* words = &fixed.dwSignature;
  for (std::size_t i = 0; i < sizeof fixed / 4; ++i) StoreLE<DWORD>(fixedBytes + i * 4, words[i]);

  BlockWriter w;
  const std::size_t root = w.Open(u"VS_VERSION_INFO", 0, fixedBytes, sizeof fixedBytes);
  const std::size_t stringInfo = w.Open(u"StringFileInfo", 1, {}, 0);
  char16_t tableName[9];
  swprintf_s(tableName, std::size(tableName), u"%04x%04x", unsigned{content.language}, unsigned{content.codePage});
  const std::size_t table = w.Open(tableName, 1, {}, 0);
  for (const auto& [key, value] : content.strings) {
    const auto bytes = TextBytes(value);
    w.Close(w.Open(key, 1, bytes, static_cast<WORD>(value.size() + 1)));
  }
  w.Close(table);
  w.Close(stringInfo);
  const std::size_t varInfo = w.Open(u"VarFileInfo", 1, {}, 0);
  std::uint8_t translation[4];
  StoreLE<WORD>(translation, content.language);
  StoreLE<WORD>(translation + 2, content.codePage);
  w.Close(w.Open(u"Translation", 0, translation, sizeof translation));
  w.Close(varInfo);
  w.Close(root);
  return w.Take();
}

void SetBuiltInVersionBlock(std::u16string_view fileName, std::vector<std::uint8_t> block) {
  BuiltInBlocks& b = TheBlocks();
  std::lock_guard lock(b.mutex);
  if (block.empty()) b.blocks.erase(BaseNameLower(fileName));
  else b.blocks[BaseNameLower(fileName)] = std::move(block);
}

}  // namespace qv
