// Bounded little-endian reader over the bytes of a compiled resource file or of one resource:
// every read checks the remaining length first and fails, moving nothing, when it would overrun.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/kernel/res_id.h"

namespace qv {

class ResReader {
 public:
  explicit ResReader(std::span<const std::uint8_t> data) : data_(data) {}
  std::size_t Pos() const { return pos_; }
  std::size_t Left() const { return data_.size() - pos_; }
  bool Seek(std::size_t pos) {
    if (pos > data_.size()) return false;
    pos_ = pos;
    return true;
  }
  bool Skip(std::size_t n) {
    if (Left() < n) return false;
    pos_ += n;
    return true;
  }
  bool AlignDword() { return Skip(((pos_ + 3) & ~std::size_t{3}) - pos_); }
  bool Byte(BYTE& out) {
    if (Left() < 1) return false;
    out = data_[pos_++];
    return true;
  }
  bool Word(WORD& out) {
    if (Left() < 2) return false;
    out = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
  }
  bool Short(SHORT& out) {
    WORD w;
    if (!Word(w)) return false;
    out = static_cast<SHORT>(w);
    return true;
  }
  bool Dword(DWORD& out) {
    WORD lo, hi;
    if (!Word(lo) || !Word(hi)) return false;
    out = MAKELONG(lo, hi);
    return true;
  }
  bool Long(LONG& out) {
    DWORD d;
    if (!Dword(d)) return false;
    out = static_cast<LONG>(d);
    return true;
  }
  bool Text(std::u16string& out) {
    out.clear();
    for (;;) {
      WORD c;
      if (!Word(c)) return false;
      if (c == 0) return true;
      out.push_back(static_cast<char16_t>(c));
    }
  }
  // A type or name field of a resource header: 0xFFFF then an ordinal, or a NUL-terminated text.
  bool Id(ResId& out) {
    WORD first;
    if (!Word(first)) return false;
    if (first == 0xFFFF) {
      out.isOrdinal = true;
      return Word(out.ordinal);
    }
    out.isOrdinal = false;
    out.name.clear();
    for (WORD c = first; c != 0;) {
      out.name.push_back(static_cast<char16_t>(c));
      if (!Word(c)) return false;
    }
    return true;
  }
  // A dialog field that is empty (0x0000), an ordinal (0xFFFF, id) or a text.
  bool SzOrOrd(std::optional<qv::ResId>& out) {
    WORD first;
    if (!Word(first)) return false;
    if (first == 0) {
      out.reset();
      return true;
    }
    if (first == 0xFFFF) {
      WORD id;
      if (!Word(id)) return false;
      out = qv::ResId::Ordinal(id);
      return true;
    }
    std::u16string text(1, static_cast<char16_t>(first));
    std::u16string rest;
    if (!Text(rest)) return false;
    out = qv::ResId::Named(text + rest);
    return true;
  }
  bool Copy(std::size_t n, std::vector<BYTE>& out) {
    if (Left() < n) return false;
    out.assign(data_.begin() + static_cast<std::ptrdiff_t>(pos_),
               data_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return true;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

}  // namespace qv
