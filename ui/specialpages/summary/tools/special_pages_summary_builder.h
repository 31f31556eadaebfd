// Builds packed "SpecialPagesSummary" values record by record, for the sample summary and for
// tests: the 32-bit count, the records in the order added, the end mark, zeros up to the size.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/specialpages/summary/special_pages_stream_reader.h"

namespace Qvpf::sp {

struct Media {
  std::uint16_t paperSize = 0;
  std::uint8_t colour = 0;
  std::uint8_t type = 0;
  std::uint8_t inserter = 0;
  std::uint8_t units = 0;
  std::uint16_t length = 0;  // custom length, 0.1 mm
  std::uint16_t width = 0;   // custom width, 0.1 mm
};

class SummaryBuilder {
 public:
  SummaryBuilder& Cover(std::uint8_t kind, std::uint8_t coverOption, std::uint8_t printing, const Media& m) {
    Put({kind, kCoverRecordLength, coverOption, Lo(m.paperSize), Hi(m.paperSize), m.colour, m.type, printing,
         m.inserter, m.units, Lo(m.length), Hi(m.length), Lo(m.width), Hi(m.width)});
    return *this;
  }
  SummaryBuilder& Insert(std::uint8_t place, std::uint16_t page, std::uint16_t count, const Media& m) {
    Put({kSpecialPageInsert, kInsertRecordLength, place, Lo(m.paperSize), Hi(m.paperSize), m.colour, m.type, m.inserter,
         m.units, Lo(count), Hi(count), Lo(page), Hi(page), Lo(m.length), Hi(m.length), Lo(m.width), Hi(m.width)});
    return *this;
  }
  SummaryBuilder& Exception(std::uint16_t first, std::uint16_t last, std::uint8_t duplex, const Media& m) {
    Put({kSpecialPageException, kExceptionRecordLength, Lo(m.paperSize), Hi(m.paperSize), m.colour, m.type, duplex,
         m.units, Lo(first), Hi(first), Lo(last), Hi(last), Lo(m.length), Hi(m.length), Lo(m.width), Hi(m.width)});
    return *this;
  }
  // Any bytes as the next record, for values no list would write.
  SummaryBuilder& Raw(const std::vector<std::uint8_t>& bytes) {
    Put(bytes);
    return *this;
  }
  // The value: count, records, end mark, zeros up to `size` (never cut below the end mark).
  std::vector<std::uint8_t> Bytes(std::size_t size = kSpecialPagesSummarySize) const {
    std::vector<std::uint8_t> out = {Lo(count_), Hi(count_), 0, 0};
    out.insert(out.end(), records_.begin(), records_.end());
    out.push_back(kSpecialPageEnd);
    if (out.size() < size) out.resize(size, 0);
    return out;
  }

 private:
  static std::uint8_t Lo(std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
  static std::uint8_t Hi(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }
  void Put(const std::vector<std::uint8_t>& bytes) {
    records_.insert(records_.end(), bytes.begin(), bytes.end());
    ++count_;
  }
  std::vector<std::uint8_t> records_;
  std::uint16_t count_ = 0;
};

}  // namespace Qvpf::sp
