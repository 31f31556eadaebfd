// Random packages through the record-stream reader, the 'QvJI' blob reader and the 'SRKj' road of
// the document information. The first input byte picks the road.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/plugin/entry/document_info.h"
#include "render/plugin/entry/record_stream_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1 << 20) return 0;
  const BYTE road = data[0];
  const std::vector<BYTE> input(data + 1, data + size);
  const DWORD n = static_cast<DWORD>(input.size());
  switch (road % 3) {
    case 0: {
      Qvpf::CRecordStreamReader reader;
      if (reader.Open(n, input.data())) {
        DWORD tag = 0, blockSize = 0;
        BYTE* block = nullptr;
        volatile BYTE sink = 0;
        while (reader.Next(&tag, &blockSize, &block))
          for (DWORD i = 0; i < blockSize; ++i) sink = sink ^ block[i];
      }
      break;
    }
    case 1: {
      Qvpf::DocumentInfoUni info;
      info.ReadJobInfoBlob(n, input.data());
      break;
    }
    default: {
      // Without a surface the blocks that go to the engine are refused; the walk goes on.
      Qvpf::DocumentInfoUni info;
      info.ProcessRenderDataPackage(nullptr, n, input.data(), nullptr);
      info.ProcessRenderDataPackage(nullptr, n, input.data(), nullptr);
      break;
    }
  }
  return 0;
}
