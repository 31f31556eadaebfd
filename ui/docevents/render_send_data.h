// CRenderSendData: the render data package, one buffer of tagged blocks that the document events
// hand to the renderer at start of document (escape 'jKRS' or the job-info file). Little-endian
// u32 words throughout:
//
//   start block  0xFFFFFFFE, 12, 0x00010000, number of blocks, size of the block area
//   each block   id, size without padding, data, padding to a multiple of 4
//   end block    0xFFFFFFFF, 0
//
// The block area is the sum of 8 + padded size over the blocks; the package is 20 + area + 8 bytes.
//
// CollectOemData gathers block 0x2001: the settings the renderer applies to its own model.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace Qvpf {

class CDeviceModelMgr;

inline constexpr DWORD kRenderDataStartId = 0xFFFFFFFEu;
inline constexpr DWORD kRenderDataStartSize = 12;
inline constexpr DWORD kRenderDataVersion = 0x00010000u;
inline constexpr DWORD kRenderDataEndId = 0xFFFFFFFFu;
inline constexpr std::size_t kRenderDataStartBytes = 20;
inline constexpr std::size_t kRenderDataEndBytes = 8;
inline constexpr std::size_t kRenderDataBlockHeaderBytes = 8;

inline constexpr DWORD kRenderBlockJobInfo = 0x1002;
inline constexpr DWORD kRenderBlockOemData = 0x2001;
inline constexpr DWORD kRenderBlockFaxCoverSheet = 0x2003;
inline constexpr DWORD kRenderBlockMarkingIds = 0x2005;
inline constexpr DWORD kRenderBlockMarkingData = 0x2006;
inline constexpr DWORD kRenderBlockMarkingOutputs = 0x2007;
inline constexpr DWORD kRenderBlockRendererState = 0x2008;
inline constexpr DWORD kRenderBlockExtraRendererData = 0x2009;

class CRenderSendData {
 public:
  CRenderSendData() = default;
  CRenderSendData(const CRenderSendData&) = delete;
  CRenderSendData& operator=(const CRenderSendData&) = delete;
  virtual ~CRenderSendData();

  // Appends a copy of the data, padded to a multiple of 4; returns `size`. Size 0 (or no data)
  // adds nothing and returns 0.
  virtual DWORD AddBlock(DWORD id, DWORD size, const void* data);
  // The package: 0 (and null) without blocks; else its size, with the buffer the package keeps
  // until it goes. Built again only after a block was added.
  virtual DWORD GetBuffer(DWORD* size, const BYTE** buffer);

 private:
  struct Block {
    DWORD id;
    DWORD size;
    std::vector<BYTE> padded;
  };
  std::vector<Block> blocks_;
  std::size_t area_ = 0;
  std::vector<BYTE> built_;
  bool changed_ = false;
};

// Block 0x2001: for every feature, in the model's order, whose "*OEMDataType:" is "OEMDM", or is
// "EXTERNAL_PRINTERDATA" with "*FeatureProperty:" "DEVICE_OPTIONS", and whose current option can
// be read: the feature name, NUL, the option name, NUL; one more NUL closes the list. False (and
// nothing added) when no feature qualifies.
bool CollectOemData(CDeviceModelMgr* model, std::vector<BYTE>& out);

}  // namespace Qvpf
