// Test helper: writes small compiled resource files entry by entry, to make fixtures that the
// resource compiler would not produce (broken sizes, odd names).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qv::test {

using ResKey = std::variant<std::uint16_t, std::u16string>;

class ResBuilder {
 public:
  ResBuilder() {
    // The empty first entry.
    Dword(0), Dword(32), Word(0xFFFF), Word(0), Word(0xFFFF), Word(0);
    for (int i = 0; i < 4; ++i) Dword(0);
  }

  ResBuilder& Add(const ResKey& type, const ResKey& name, const std::vector<std::uint8_t>& data,
                  std::uint16_t language = 0x0409) {
    std::size_t start = bytes_.size();
    Dword(static_cast<std::uint32_t>(data.size()));
    Dword(0);  // header size, patched below
    Key(type);
    Key(name);
    Align();
    Dword(0), Word(0x1030), Word(language), Dword(0), Dword(0);
    auto headerSize = static_cast<std::uint32_t>(bytes_.size() - start);
    for (int i = 0; i < 4; ++i) bytes_[start + 4 + i] = static_cast<std::uint8_t>(headerSize >> (8 * i));
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    Align();
    return *this;
  }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

  // One item of a classic dialog template.
  struct ClassicItem {
    std::uint16_t id = 0;
    ResKey windowClass = std::uint16_t{0x80};
    std::u16string text;
    std::vector<std::uint8_t> creationData;  // written after a size word that counts itself
  };

  // A classic (DLGTEMPLATE) template without a font: `count` is written as given, whatever the
  // number of items, so that a test can make it lie.
  static std::vector<std::uint8_t> ClassicDialog(std::uint16_t count, const std::vector<ClassicItem>& items,
                                                 const std::u16string& title = u"Dialog") {
    ResBuilder b(0);
    b.Dword(0x80000000u), b.Dword(0), b.Word(count);  // WS_POPUP
    b.Word(0), b.Word(0), b.Word(100), b.Word(50);
    b.Word(0), b.Word(0);  // no menu, the dialog class
    b.Key(title);
    for (const auto& item : items) {
      b.Align();
      b.Dword(0x50000000u), b.Dword(0);  // WS_CHILD | WS_VISIBLE
      b.Word(4), b.Word(4), b.Word(40), b.Word(12), b.Word(item.id);
      b.Key(item.windowClass);
      b.Key(item.text);
      b.Word(item.creationData.empty() ? 0 : static_cast<std::uint16_t>(item.creationData.size() + 2));
      b.bytes_.insert(b.bytes_.end(), item.creationData.begin(), item.creationData.end());
    }
    return b.bytes_;
  }

  // A string-table block: 16 counted strings.
  static std::vector<std::uint8_t> StringBlock(const std::vector<std::u16string>& strings) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < 16; ++i) {
      std::u16string s = i < strings.size() ? strings[i] : u"";
      out.push_back(static_cast<std::uint8_t>(s.size()));
      out.push_back(static_cast<std::uint8_t>(s.size() >> 8));
      for (char16_t c : s)
        out.push_back(static_cast<std::uint8_t>(c)), out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
  }

 private:
  void Word(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void Dword(std::uint32_t v) { Word(static_cast<std::uint16_t>(v)), Word(static_cast<std::uint16_t>(v >> 16)); }
  void Align() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  void Key(const ResKey& key) {
    if (auto* ordinal = std::get_if<std::uint16_t>(&key)) {
      Word(0xFFFF), Word(*ordinal);
    } else {
      for (char16_t c : std::get<std::u16string>(key)) Word(c);
      Word(0);
    }
  }

  explicit ResBuilder(int) {}  // no file header: a bare byte writer

  std::vector<std::uint8_t> bytes_;
};

}  // namespace qv::test
