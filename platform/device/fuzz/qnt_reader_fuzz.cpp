// Feeds arbitrary bytes to the printer's reading of a job. Whatever the bytes, the reading ends,
// never reads outside them, and either reads them all cleanly or ends in exactly one error record,
// its last, at a byte inside them; read record by record, it hands on the same records and keeps none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/device/qnt_reader.h"

int FuzzQntReader(const std::uint8_t* data, std::size_t size) {
  const qv::device::QntReading reading = qv::device::ReadQntJob(std::span(data, size));
  std::size_t errors = 0;
  for (const qv::device::QntRecord& record : reading.records) {
    errors += record.kind == "error";
    if (record.offset > size || qv::device::FormatQntRecord(record).empty()) std::abort();
  }
  if (reading.bytes > size || errors != (reading.ok ? 0u : 1u)) std::abort();
  if (!reading.ok && reading.records.back().kind != "error") std::abort();
  if (reading.ok && reading.bytes != size) std::abort();

  std::size_t handed = 0;
  const qv::device::QntReading streamed =
      qv::device::ReadQntJob(std::span(data, size), [&](qv::device::QntRecord& record) {
        if (handed >= reading.records.size() ||
            qv::device::FormatQntRecord(record) != qv::device::FormatQntRecord(reading.records[handed]))
          std::abort();
        ++handed;
      });
  if (handed != reading.records.size() || !streamed.records.empty() || streamed.bytes != reading.bytes ||
      streamed.ok != reading.ok || streamed.operators != reading.operators)
    std::abort();
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return FuzzQntReader(data, size); }
#endif
