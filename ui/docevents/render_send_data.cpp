#include "ui/docevents/render_send_data.h"

#include <cstring>

#include "framework/description/model/device_model_mgr.h"
#include "platform/base/byte_order.h"

namespace Qvpf {
namespace {

std::size_t Padded(std::size_t size) { return (size + 3) & ~std::size_t{3}; }

bool FirstValueIs(CDeviceModelMgr* model, const std::string& feature, const char* keyword, const char* wanted) {
  std::vector<std::string> values;
  return model->GetFeatureAttributeValues(feature, keyword, values) == S_OK && !values.empty() && values[0] == wanted;
}

}  // namespace

CRenderSendData::~CRenderSendData() = default;

DWORD CRenderSendData::AddBlock(DWORD id, DWORD size, const void* data) {
  if (size == 0 || !data) return 0;
  Block block{id, size, std::vector<BYTE>(Padded(size), 0)};
  std::memcpy(block.padded.data(), data, size);
  area_ += kRenderDataBlockHeaderBytes + block.padded.size();
  blocks_.push_back(std::move(block));
  changed_ = true;
  return size;
}

DWORD CRenderSendData::GetBuffer(DWORD* size, const BYTE** buffer) {
  if (size) *size = 0;
  if (buffer) *buffer = nullptr;
  if (blocks_.empty()) return 0;
  if (changed_) {
    built_.assign(kRenderDataStartBytes + area_ + kRenderDataEndBytes, 0);
    BYTE* at = built_.data();
    qv::StoreLE<DWORD>(at, kRenderDataStartId);
    qv::StoreLE<DWORD>(at + 4, kRenderDataStartSize);
    qv::StoreLE<DWORD>(at + 8, kRenderDataVersion);
    qv::StoreLE<DWORD>(at + 12, static_cast<DWORD>(blocks_.size()));
    qv::StoreLE<DWORD>(at + 16, static_cast<DWORD>(area_));
    at += kRenderDataStartBytes;
    for (const Block& block : blocks_) {
      qv::StoreLE<DWORD>(at, block.id);
      qv::StoreLE<DWORD>(at + 4, block.size);
      std::memcpy(at + kRenderDataBlockHeaderBytes, block.padded.data(), block.padded.size());
      at += kRenderDataBlockHeaderBytes + block.padded.size();
    }
    qv::StoreLE<DWORD>(at, kRenderDataEndId);
    qv::StoreLE<DWORD>(at + 4, 0);
    changed_ = false;
  }
  if (size) *size = static_cast<DWORD>(built_.size());
  if (buffer) *buffer = built_.data();
  return static_cast<DWORD>(built_.size());
}

bool CollectOemData(CDeviceModelMgr* model, std::vector<BYTE>& out) {
  if (!model) return false;
  std::vector<std::string> features;
  if (model->GetFeatureNames(features) != S_OK) return false;
  std::vector<BYTE> pairs;
  for (const std::string& feature : features) {
    const bool wanted = FirstValueIs(model, feature, "*OEMDataType:", "OEMDM") ||
                        (FirstValueIs(model, feature, "*OEMDataType:", "EXTERNAL_PRINTERDATA") &&
                         FirstValueIs(model, feature, "*FeatureProperty:", "DEVICE_OPTIONS"));
    std::string option;
    if (!wanted || model->GetCurrentOption(feature, option) != S_OK) continue;
    pairs.insert(pairs.end(), feature.begin(), feature.end());
    pairs.push_back(0);
    pairs.insert(pairs.end(), option.begin(), option.end());
    pairs.push_back(0);
  }
  if (pairs.empty()) return false;
  pairs.push_back(0);
  out.insert(out.end(), pairs.begin(), pairs.end());
  return true;
}

}  // namespace Qvpf
