// Multi-string lists in the double-NUL form Windows uses (each string ends with a NUL, the list with
// an empty string), kept in a fixed buffer inside the object so that lists are built, searched and
// handed to APIs without heap work.
//
// CMultiSzA: a list of narrow strings. CMultiSzPairA: the same buffer read as key/value pairs, either
// "key<separator>value" in one string or, with separator 0, key and value as two strings. Strings
// compare exactly (case-sensitive).
//
// The buffer always ends in the list's closing empty string; everything after it is zero. Lists
// from outside are read only up to their closing empty string and never beyond what could fit, so a
// list without its closing empty string, or longer than the buffer, is refused and the object keeps
// what it held.
#pragma once

#include <cstddef>

namespace Qvps {

class CMultiSzA {
 public:
  static constexpr std::size_t kBufferSize = 3072;

  // Empty, then the initial list when it is given and its first string is not empty.
  explicit CMultiSzA(const char* initial = nullptr);
  CMultiSzA(const CMultiSzA&) = delete;
  CMultiSzA& operator=(const CMultiSzA&) = delete;
  virtual ~CMultiSzA() = default;

  // The string after the one the iteration stands on (the first string is read with GetAt(0));
  // null at the end of the list.
  virtual const char* Next();
  // Appends one string; false for null or empty, or when the string, its NUL and the closing empty
  // string do not fit.
  virtual bool Add(const char* text);
  virtual bool Contains(const char* text);
  // Appends a whole multi-string; false for null or when it does not fit (the list unchanged).
  virtual bool AddList(const char* list);
  // The n-th string (from 0); null unless 0 <= n < Count().
  virtual const char* GetAt(int n);

  // The same as AddList(list), reading at most `size` bytes of `list`: false when its closing empty
  // string is not among them.
  bool AddList(const char* list, std::size_t size);
  // Empty list, iteration at the start, buffer zeroed.
  void Reset();
  // The first string equal to `text`, or null.
  const char* Find(const char* text) const;

  int Count() const { return count_; }
  // The list as a multi-string, for APIs that take one.
  const char* Buffer() const { return buffer_; }
  // Bytes of the list including its closing empty string (1 for an empty list).
  std::size_t Size() const { return static_cast<std::size_t>(end_ - buffer_) + 1; }

 protected:
  // Length of the string at `at`, never reading past the buffer.
  std::size_t LengthAt(const char* at) const;
  // The string after the one at `at`, or null when `at` is the closing empty string or past it.
  const char* StepOver(const char* at) const;

  char buffer_[kBufferSize];
  int count_ = 0;
  const char* cursor_ = buffer_;
  char* end_ = buffer_;
};

class CMultiSzPairA : public CMultiSzA {
 public:
  // Loads the whole initial list (nothing when it is null, starts with an empty string, or does not
  // fit with its closing empty string).
  CMultiSzPairA(const char* initial, char separator);
  // The same, reading at most `size` bytes of `initial`.
  CMultiSzPairA(const char* initial, std::size_t size, char separator);

  // From key to key (one string per step with a separator, a key and its value without).
  const char* Next() override;
  // The list of pairs is loaded whole and never added to.
  bool Add(const char* text) override;
  bool AddList(const char* list) override;
  // True when FindKey finds the key.
  bool Contains(const char* key) override;
  // The n-th pair's key (or whole key-separator-value string); n <= 0 gives the first. Null when n
  // is not below the number of pairs.
  const char* GetAt(int n) override;
  // With a separator: the first string that is the key followed by the separator or its end.
  // Without: the first string equal to the key, at a key or a value position alike.
  virtual const char* FindKey(const char* key);

  bool ContainsKey(const char* key) { return Contains(key); }
  // The value of the key: the text after the separator, or (without a separator) the string after a
  // key found at a key position. Null when the key is not found, has no separator after it, or (no
  // separator) was found at a value position.
  const char* GetValue(const char* key);
  char Separator() const { return separator_; }

 private:
  bool Load(const char* list, std::size_t size);
  // Strings one step skips: one with a separator, a key and its value without.
  int StringsPerPair() const { return separator_ ? 1 : 2; }
  int PairCount() const;

  char separator_;
};

}  // namespace Qvps
