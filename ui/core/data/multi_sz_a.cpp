/*
 * Builds and searches double-NUL string lists inside one fixed buffer. The end pointer stands on
 * the closing empty string, which is where appended text starts, and the methods that move it
 * leave it on the new closing one. Lists from a caller are measured by MultiSzBytes before a byte
 * is copied, so a refused list changes nothing. Lookups and iteration walk with StepOver, and the
 * pair class builds its steps of one or two strings on it.
 */
#include "ui/core/data/multi_sz_a.h"

#include <cstring>

namespace Qvps {
namespace {

// The bytes of the multi-string at `list` up to and including its closing empty string, reading at
// most `limit` bytes; 0 when the closing empty string is not within them. `strings` gets the number
// of strings before it.
std::size_t MultiSzBytes(const char* list, std::size_t limit, int& strings) {
  // For "a", "bc" and the closing empty string, the position goes 0, 2, 5 and the result is 6
  // bytes with 2 strings.
  strings = 0;
  std::size_t at = 0;
  while (at < limit) {
    if (list[at] == '\0') return at + 1;  // the closing empty string
    const void* nul = std::memchr(list + at, '\0', limit - at);
    if (!nul) return 0;
    at = static_cast<std::size_t>(static_cast<const char*>(nul) - list) + 1;
    ++strings;
  }
  return 0;
}

}  // namespace

CMultiSzA::CMultiSzA(const char* initial) {
  Reset();
  if (initial && initial[0] != '\0') AddList(initial);
}

void CMultiSzA::Reset() {
  count_ = 0;
  cursor_ = buffer_;
  end_ = buffer_;
  // The zeroed first byte already is the closing empty string of an empty list.
  std::memset(buffer_, 0, sizeof buffer_);
}

std::size_t CMultiSzA::LengthAt(const char* at) const {
  const char* limit = buffer_ + kBufferSize;
  if (at < buffer_ || at >= limit) return 0;
  const void* nul = std::memchr(at, '\0', static_cast<std::size_t>(limit - at));
  return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - at) : static_cast<std::size_t>(limit - at);
}

const char* CMultiSzA::StepOver(const char* at) const {
  if (*at == '\0') return nullptr;
  const char* terminator = at + LengthAt(at);
  // The last string's terminator lies just before the end pointer, so stepping over that string
  // gives the closing empty string and not null. Callers therefore test the character as well as
  // the pointer.
  if (terminator >= end_) return nullptr;
  return terminator + 1;
}

bool CMultiSzA::Add(const char* text) {
  if (!text || text[0] == '\0') return false;
  // Never read further than a string that could fit.
  const std::size_t length = strnlen(text, kBufferSize);
  const std::size_t used = static_cast<std::size_t>(end_ - buffer_);
  // The 2 covers the string's own NUL and the closing empty string: an empty list takes at most
  // 3070 characters, since 3070 + 2 = 3072.
  if (used + length + 2 > kBufferSize) return false;
  std::memcpy(end_, text, length);
  end_[length] = '\0';
  end_ += length + 1;
  *end_ = '\0';
  ++count_;
  return true;
}

bool CMultiSzA::AddList(const char* list) {
  if (!list) return false;
  return AddList(list, kBufferSize - static_cast<std::size_t>(end_ - buffer_));
}

bool CMultiSzA::AddList(const char* list, std::size_t size) {
  if (!list) return false;
  const std::size_t free = kBufferSize - static_cast<std::size_t>(end_ - buffer_);
  int strings = 0;
  const std::size_t bytes = MultiSzBytes(list, size < free ? size : free, strings);
  if (bytes == 0) return false;
  // The first copied byte overwrites the old closing empty string, and the copy brings its own. An
  // empty list is 1 byte, so it succeeds and adds nothing.
  std::memcpy(end_, list, bytes);
  count_ += strings;
  end_ += bytes - 1;
  return true;
}

const char* CMultiSzA::GetAt(int n) {
  if (n < 0 || n >= count_) return nullptr;
  const char* at = buffer_;
  for (int i = 0; i < n && at; ++i) at = StepOver(at);
  return at;
}

const char* CMultiSzA::Next() {
  const char* next = StepOver(cursor_);
  if (!next) return nullptr;
  // At the end the cursor rests on the closing empty string, from which StepOver gives null again.
  cursor_ = next;
  return *next ? next : nullptr;
}

const char* CMultiSzA::Find(const char* text) const {
  if (!text) return nullptr;
  for (const char* at = buffer_; at && *at; at = StepOver(at))
    if (std::strcmp(at, text) == 0) return at;
  return nullptr;
}

bool CMultiSzA::Contains(const char* text) { return text && Find(text); }

CMultiSzPairA::CMultiSzPairA(const char* initial, char separator) : CMultiSzPairA(initial, kBufferSize, separator) {}

CMultiSzPairA::CMultiSzPairA(const char* initial, std::size_t size, char separator) : separator_(separator) {
  Reset();
  Load(initial, size);
}

bool CMultiSzPairA::Load(const char* list, std::size_t size) {
  if (!list || size == 0 || list[0] == '\0') return false;
  int strings = 0;
  const std::size_t bytes = MultiSzBytes(list, size < kBufferSize ? size : kBufferSize, strings);
  if (bytes == 0) return false;  // no closing empty string, or longer than the buffer
  // The closing empty string is not copied: the buffer is zeroed by Reset beforehand and supplies
  // it.
  std::memcpy(buffer_, list, bytes - 1);
  end_ = buffer_ + bytes - 1;
  // With a separator one string counts as a key and a value, so 3 strings give a count of 6 and 3
  // pairs. Without one, 3 strings give a count of 3 and 2 pairs.
  count_ = strings * (separator_ ? 2 : 1);
  return true;
}

bool CMultiSzPairA::Add(const char*) { return false; }
bool CMultiSzPairA::AddList(const char*) { return false; }

int CMultiSzPairA::PairCount() const {
  // Without a separator a last key may stand without its value; it still starts a pair.
  return separator_ ? count_ / 2 : (count_ + 1) / 2;
}

const char* CMultiSzPairA::Next() {
  const char* next = cursor_;
  for (int i = 0; i < StringsPerPair(); ++i) {
    next = StepOver(next);
    // The cursor has not moved yet, so a last key without its value leaves the iteration where it
    // stood.
    if (!next) return nullptr;
  }
  cursor_ = next;
  return *next ? next : nullptr;
}

const char* CMultiSzPairA::GetAt(int n) {
  // Past the pairs the steps would run over the closing empty string into the zeroed rest.
  if (n >= PairCount() || count_ == 0) return nullptr;
  const char* at = buffer_;
  for (int i = 0; i < n && at; ++i)
    for (int s = 0; s < StringsPerPair() && at; ++s) at = StepOver(at);
  return at && *at ? at : nullptr;
}

const char* CMultiSzPairA::FindKey(const char* key) {
  if (!key) return nullptr;
  if (!separator_) return Find(key);
  const std::size_t length = std::strlen(key);
  for (const char* at = buffer_; at && *at; at = StepOver(at))
    if (std::strncmp(at, key, length) == 0 && (at[length] == separator_ || at[length] == '\0')) return at;
  return nullptr;
}

bool CMultiSzPairA::Contains(const char* key) { return key && FindKey(key); }

const char* CMultiSzPairA::GetValue(const char* key) {
  const char* found = FindKey(key);
  if (!found) return nullptr;
  if (separator_) {
    const std::size_t length = std::strlen(key);
    return found[length] == separator_ ? found + length + 1 : nullptr;
  }
  int position = 0;
  for (const char* at = buffer_; at && at != found; at = StepOver(at)) ++position;
  // Positions count from 0, so keys are even and values odd. In the list "A", "B", "B", "1" the
  // key "B" is first found at position 1, which gives null.
  if (position % 2 != 0) return nullptr;
  const char* value = StepOver(found);
  return value && *value ? value : nullptr;
}

}  // namespace Qvps
