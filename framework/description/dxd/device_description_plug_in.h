// The loaded device description as the rest of the system sees it: C-style queries over the packed
// image, with nodes named by small handles and texts returned as pointers into the image.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/description/dxd/dxd_image.h"
#include "platform/base/win_types.h"
#include "platform/kernel/sync.h"

// {reserved word 0, node index}; index 0 names no node. A null parent pointer means the top level.
struct DxdNodeHandle {
  DWORD reserved = 0;
  DWORD index = 0;
};
static_assert(sizeof(DxdNodeHandle) == 8);

// One Win32 critical section, alive as long as the object. Recursive, as Win32 sections are.
class CCriticalSection2 {
 public:
  CCriticalSection2() { InitializeCriticalSection(&section_); }
  virtual ~CCriticalSection2() { DeleteCriticalSection(&section_); }
  CCriticalSection2(const CCriticalSection2&) = delete;
  CCriticalSection2& operator=(const CCriticalSection2&) = delete;
  void Enter() { EnterCriticalSection(&section_); }
  void Leave() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

// Holds a CCriticalSection2 for the life of the object.
class CSectionLock {
 public:
  explicit CSectionLock(CCriticalSection2& section) : section_(section) { section_.Enter(); }
  ~CSectionLock() { section_.Leave(); }
  CSectionLock(const CSectionLock&) = delete;
  CSectionLock& operator=(const CSectionLock&) = delete;

 private:
  CCriticalSection2& section_;
};

class CDeviceDescription_PlugIn {
 public:
  CDeviceDescription_PlugIn() = default;
  CDeviceDescription_PlugIn(const CDeviceDescription_PlugIn&) = delete;
  CDeviceDescription_PlugIn& operator=(const CDeviceDescription_PlugIn&) = delete;

  virtual ~CDeviceDescription_PlugIn();
  // Appends a handle for every child of `parent` whose keyword is `keyword`.
  virtual HRESULT EnumNodes(const DxdNodeHandle* parent, const char* keyword, std::vector<DxdNodeHandle>& nodes);
  // Appends the value of every matching child (whole keyword, or keyword prefix).
  virtual HRESULT EnumValues(const DxdNodeHandle* parent, std::vector<std::string>& values, const char* keyword,
                             bool prefix) = 0;
  // The values of all matching children as a null-ended array that the description keeps.
  virtual HRESULT GetValueArray(const DxdNodeHandle* parent, const char* const** values, DWORD* count,
                                const char* keyword, bool prefix) = 0;
  // 1 for the top level, 0 for a handle with index 0, else the node's first-child index.
  virtual DWORD GetFirstChildIndex(const DxdNodeHandle* parent);
  virtual HRESULT FindNodeByValue(const DxdNodeHandle* parent, DxdNodeHandle* node, const char* keyword,
                                  const char* value) = 0;
  // The n-th (from 0) child with the keyword.
  virtual HRESULT FindNode(const DxdNodeHandle* parent, DxdNodeHandle* node, const char* keyword, DWORD n) = 0;
  virtual const char* GetValueAt(DWORD index);
  virtual const char* GetValueOf(const DxdNodeHandle* node);
  // The node's value and its length + 1.
  virtual HRESULT GetValue(const DxdNodeHandle* node, const char** value, DWORD* size) = 0;
  virtual HRESULT FindValue(const DxdNodeHandle* parent, const char** value, DWORD* size, const char* keyword,
                            DWORD n) = 0;
  // Splits a list value at "(", "," and ")"; false only for a null text.
  virtual bool SplitList(const char* text, std::vector<std::string>& items);
  virtual void SetCacheKey(DWORD key) { cacheKey_ = key; }
  virtual DWORD GetCacheKey() const { return cacheKey_; }
  // Keeps the path up to and including its last '\'.
  virtual void SetFolder(std::u16string_view path);
  virtual const std::u16string& GetFolder() const { return folder_; }
  // A number that no other description object of the process has had, so that a process-wide
  // cache never answers one description's query with another's (even at a reused address).
  std::uint64_t InstanceId() const { return instanceId_; }

 private:
  static std::uint64_t NextInstanceId();

  std::u16string folder_;
  DWORD cacheKey_ = 0;
  std::uint64_t instanceId_ = NextInstanceId();
};

// The description over one packed image. The image never changes once loaded; the lazy tables
// (feature names, value arrays) are filled under the description's own critical section.
class CDeviceDescription_PlugIn_bin : public CDeviceDescription_PlugIn {
 public:
  explicit CDeviceDescription_PlugIn_bin(CDxdImage image);
  ~CDeviceDescription_PlugIn_bin() override;

  HRESULT EnumNodes(const DxdNodeHandle* parent, const char* keyword, std::vector<DxdNodeHandle>& nodes) override;
  HRESULT EnumValues(const DxdNodeHandle* parent, std::vector<std::string>& values, const char* keyword,
                     bool prefix) override;
  HRESULT GetValueArray(const DxdNodeHandle* parent, const char* const** values, DWORD* count, const char* keyword,
                        bool prefix) override;
  DWORD GetFirstChildIndex(const DxdNodeHandle* parent) override;
  HRESULT FindNodeByValue(const DxdNodeHandle* parent, DxdNodeHandle* node, const char* keyword,
                          const char* value) override;
  HRESULT FindNode(const DxdNodeHandle* parent, DxdNodeHandle* node, const char* keyword, DWORD n) override;
  // Node indices outside the image read as no node ("" / null), never past the image.
  const char* GetValueAt(DWORD index) override;
  const char* GetValueOf(const DxdNodeHandle* node) override;
  HRESULT GetValue(const DxdNodeHandle* node, const char** value, DWORD* size) override;
  HRESULT FindValue(const DxdNodeHandle* parent, const char** value, DWORD* size, const char* keyword,
                    DWORD n) override;
  // Counts the matching children; with `values`, also makes a null-ended array of their values.
  virtual DWORD CollectValues(const DxdNodeHandle* parent, std::unique_ptr<const char*[]>* values, const char* keyword,
                              bool prefix);
  virtual bool GetTopNode(DxdNodeHandle* node);
  virtual bool GetFirstChild(const DxdNodeHandle* parent, DxdNodeHandle* node);

  const CDxdImage& Image() const { return image_; }

 private:
  struct ValueArray {
    std::unique_ptr<const char*[]> values;
    DWORD count = 0;
  };
  template <typename Visit>
  void ForEachMatch(const DxdNodeHandle* parent, const char* keyword, bool prefix, Visit visit) const;
  // The same over the run of children that starts at node `index` (0: none).
  template <typename Visit>
  void ForEachMatchFrom(DWORD index, const char* keyword, bool prefix, Visit visit) const;
  void BuildFeatureTable();
  // The children of one block with one keyword, by value (the first of a value), made on the first
  // lookup so that finding each option of a feature is not a scan of all of them.
  const std::unordered_map<std::string_view, DWORD>& ValueIndex(DWORD first, const char* keyword);

  CDxdImage image_;
  std::map<std::string, ValueArray, std::less<>> valueArrays_;
  std::map<std::string, std::unordered_map<std::string_view, DWORD>, std::less<>> valueIndexes_;
  std::unordered_map<std::string_view, DWORD> features_;
  bool featuresBuilt_ = false;
  CCriticalSection2 section_;
};
