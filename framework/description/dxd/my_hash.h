// CMyHash: the running 32-bit hash behind the description cache key (h = h * 137 + byte).
#pragma once

#include <string_view>

#include "platform/base/win_types.h"

class CMyHash {
 public:
  virtual ~CMyHash() = default;
  virtual DWORD GetValue() const { return value_; }
  virtual void AddByte(BYTE b) { value_ = value_ * 137u + b; }
  // Low byte first.
  virtual void AddWord(WORD w) {
    AddByte(LOBYTE(w));
    AddByte(HIBYTE(w));
  }
  // Four bytes from the lowest.
  virtual void AddDword(DWORD d) {
    AddWord(LOWORD(d));
    AddWord(HIWORD(d));
  }
  // Each UTF-16 unit up to the first NUL.
  virtual void AddString(std::u16string_view text) {
    for (char16_t unit : text) {
      if (unit == 0) break;
      AddWord(unit);
    }
  }

 private:
  DWORD value_ = 0;
};
