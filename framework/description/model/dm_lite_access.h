// CDMLiteAccess: reads and writes feature values of one DEVMODE without a device model. It knows
// three groups of features from the description's "*OEMDataType:": numbers in the feature bytes of
// the private DEVMODE part ("OEMDM_MUST"), texts in the printer's data ("PRINTERDATA") and fields
// of the public DEVMODE ("PUBDM"); anything else it asks the public-DEVMODE model or the core
// driver. A value that does not lie wholly inside the private part (as the part's size field
// gives it) is neither read nor written.
#pragma once

#include <string>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/model/customize_info.h"
#include "platform/base/devmode.h"
#include "platform/coredriver/core_helper.h"

namespace Qvpf {

// Where the feature bytes start inside the private part, after its header.
inline constexpr DWORD kPrivateFeatureBytesOffset = 28;

// Bytes a "*DataType:" text takes: the type's size times the count in parentheses.
DWORD GetDataTypeSize(const std::string& dataType);

class CDMLiteAccess : public ICustomizeReader {
 public:
  struct FeatureEntry {
    std::string dmOrder;
    std::string name;
    DxdNodeHandle node;
    DWORD size = 0;
    DWORD offset = 0;
  };

  CDMLiteAccess(HANDLE printer, CDeviceDescription_PlugIn* description, DEVMODEW* publicDevmode, BYTE* privatePart,
                IPrintCoreHelper* helper);
  CDMLiteAccess(const CDMLiteAccess&) = delete;
  CDMLiteAccess& operator=(const CDMLiteAccess&) = delete;
  ~CDMLiteAccess() override;

  // Fills the three feature lists: the private-DEVMODE and printer-data lists from the printer's
  // layout caches of the DEVMODE and printer-data stores when both are there for this description,
  // else from the description as the DEVMODE store lays it out; the public-DEVMODE list from the
  // description. Runs once before the value operations.
  virtual bool CollectCacheFeatures();
  // The current option read as atol reads it with a 32-bit long ("4294967295" gives 2147483647).
  virtual HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value);
  virtual HRESULT GetCurrentOption(const std::string& feature, std::string& option);
  // 0 done, 1 refused (a customised build's fixed feature), anything else a failure.
  virtual HRESULT SetOptionByNumber(const std::string& feature, int value);
  virtual HRESULT SetCurrentOption(const std::string& feature, const std::string& option);
  virtual HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& names);
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& keyword,
                                    std::vector<std::string>& values) override;
  virtual HRESULT GetOptionKeywordValues(const std::string& feature, const std::string& option,
                                         const std::string& keyword, std::vector<std::string>& values);
  HRESULT GetRootKeywordValue(const std::string& keyword, std::string& value) override;
  virtual DEVMODEW* GetPublicDevmode();
  // Whether the driver is a customised build, decided at the first call and kept.
  virtual bool IsCustomizedDriver();
  virtual HRESULT GetFeatureKeywordValues(const std::string& feature, const std::string& keyword,
                                          std::vector<std::string>& values);

  // The DEVMODE handler reuses one accessor for the DEVMODEs of several calls.
  void SetPublicDevmode(DEVMODEW* devmode) { publicDevmode_ = devmode; }
  void SetPrivateDevmode(BYTE* privatePart) { privatePart_ = privatePart; }

  const std::vector<FeatureEntry>& PrivateFeatures() const { return privateFeatures_; }
  const std::vector<FeatureEntry>& PrinterDataFeatures() const { return printerDataFeatures_; }
  const std::vector<FeatureEntry>& PublicFeatures() const { return publicFeatures_; }

 private:
  // Both cached lists, or neither (false).
  bool ReadCachedFeatures();
  static const FeatureEntry* Find(const std::vector<FeatureEntry>& list, const std::string& feature);
  bool FeatureNode(const std::string& feature, DxdNodeHandle* node);
  // The first value of the keyword under the node (null: the top level).
  HRESULT KeywordValue(const DxdNodeHandle* node, const char* keyword, std::string& value);
  // The value's bytes inside the private part, or null when they do not fit.
  BYTE* ValueAt(const FeatureEntry& entry);
  const char* KeywordMapName() const;
  // The core feature the feature stands for.
  bool CoreFeatureName(const std::string& feature, std::string& coreName);
  DWORD FullDevmodeSize() const;
  // A customised build's "NotChange" feature is fixed to its customised default.
  bool IsFixedFeature(const std::string& feature);
  bool ReadFixedValue(const std::string& feature, std::string& value);
  // Refused only where a fixed value differs from the new option ("InputBin" compared by number).
  bool IsChangeAllowed(const std::string& feature, const std::string& option);

  CDeviceDescription_PlugIn* description_;
  HANDLE printer_;
  DEVMODEW* publicDevmode_;
  BYTE* privatePart_;
  IPrintCoreHelper* helper_;
  std::vector<FeatureEntry> privateFeatures_;
  std::vector<FeatureEntry> printerDataFeatures_;
  std::vector<FeatureEntry> publicFeatures_;
  bool customizedDriver_ = false;
  bool customizedKnown_ = false;
};

}  // namespace Qvpf
