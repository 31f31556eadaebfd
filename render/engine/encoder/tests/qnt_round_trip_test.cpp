// What the encoder writes, the device's reader reads back to the values written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/qnt_reader.h"
#include "render/engine/encoder/tests/byte_sinks.h"
#include "render/engine/encoder/tests/qnt_samples.h"

namespace qv::render {
namespace {

const std::string kVersion = "%QVQNT-1.2.19%\n";

// The version line, the sample with what follows it and, unless it is 'EB' itself, 'EB' to end it.
std::vector<uint8_t> Stream(const test::QntSample& sample) {
  test::VectorSink sink;
  sink.bytes.assign(kVersion.begin(), kVersion.end());
  EXPECT_EQ(sample.write(sink), 0) << sample.records;
  sink.bytes.insert(sink.bytes.end(), sample.after.begin(), sample.after.end());
  if (sample.op != QntOp::EB) QntWriteEB(sink);
  return sink.bytes;
}

// The records after the version line as "kind fields" lines.
std::string Records(const device::QntReading& reading) {
  std::string out;
  for (size_t i = 1; i < reading.records.size(); ++i) {
    const device::QntRecord& r = reading.records[i];
    if (!out.empty()) out += '\n';
    out += r.kind + (r.fields.empty() ? "" : " " + r.fields);
  }
  return out;
}

TEST(QntRoundTrip, ReaderGivesBackEveryOperatorsValues) {
  std::vector<uint8_t> all(kVersion.begin(), kVersion.end());
  std::string allRecords;
  test::VectorSink sink;
  for (const test::QntSample& sample : test::QntSamples()) {
    const std::vector<uint8_t> bytes = Stream(sample);
    const device::QntReading reading = device::ReadQntJob(bytes);
    EXPECT_TRUE(reading.ok) << sample.records;
    EXPECT_EQ(Records(reading), sample.records + std::string(sample.op == QntOp::EB ? "" : "\nEB"));
    EXPECT_EQ(reading.bytes, bytes.size()) << sample.records;
    if (sample.op == QntOp::EB) continue;
    all.insert(all.end(), bytes.begin() + kVersion.size(), bytes.end() - 2);
    allRecords += std::string(sample.records) + "\n";
  }
  // One stream of them all, as a job would hold them: 'EB' ends it.
  QntWriteEB(sink);
  all.insert(all.end(), sink.bytes.begin(), sink.bytes.end());
  allRecords += "EB";
  const device::QntReading reading = device::ReadQntJob(all);
  EXPECT_TRUE(reading.ok);
  EXPECT_EQ(reading.operators, test::QntSamples().size());
  EXPECT_EQ(Records(reading), allRecords);
}

TEST(QntRoundTrip, ReaderStopsAtATruncatedOperand) {
  for (const test::QntSample& sample : test::QntSamples()) {
    std::vector<uint8_t> bytes = Stream(sample);
    bytes.resize(bytes.size() - sample.after.size() - (sample.op == QntOp::EB ? 0 : 2));
    if (bytes.size() == kVersion.size() + 2) continue;  // no operands to cut
    bytes.pop_back();
    const device::QntReading reading = device::ReadQntJob(bytes);
    EXPECT_FALSE(reading.ok) << sample.records;
    ASSERT_FALSE(reading.records.empty());
    EXPECT_EQ(reading.records.back().kind, "error") << sample.records;
  }
}

}  // namespace
}  // namespace qv::render
