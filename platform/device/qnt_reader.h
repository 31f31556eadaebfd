// The printer's side of a QNT job: reads a job as the spooler holds it (or a bare QNT stream) and
// yields its records in order: the universal exit, the job-control lines up to the one that enters
// the language (a QPIF ticket in front of them as one record), the '%' version lines, every
// operator with its operands (the raw data behind an operator as its byte count, "data=N"), and
// the trailer lines after 'EB'. An image ('Cq') or stencil ('Cp') also tells whether its bytes
// unpack to its size: "decoded=ok" (with "raw=N", the bytes an image unpacks to) or the reason not.
// An image that cannot be decoded is no error of the stream.
//
// Any input is safe: the reader never reads past the end and always ends. At the first byte it
// cannot read (an unknown operator, a truncated operand, a length past the end, an operator before
// any version line, an empty input) it adds one "error" record there and stops. A cut job is an
// error too: a stream must end with 'EB', a job-control header must enter a language, a stream
// entered must have a version line, and a job framed by job control ends with "@PJL EOJ".
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace qv::device {

struct QntRecord {
  uint64_t offset = 0;
  // "uel", "pjl", "qpif", "version", an operator's two letters or "error".
  std::string kind;
  // key=value pairs separated by blanks; texts in double quotes.
  std::string fields;
  // Where the raw bytes behind an operator lie ("data=N", an image's mask and samples, a glyph
  // record), so that a drawing of the job reads them where they are.
  uint64_t dataAt = 0;
  uint64_t dataSize = 0;
};

struct QntReading {
  std::vector<QntRecord> records;
  uint64_t operators = 0;
  uint64_t bytes = 0;  // read before the end or the error
  bool ok = false;     // no error record
};

// Whether an image's samples are unpacked to tell "decoded=": a caller that unpacks them itself, once
// it has weighed their size, leaves them packed and reads no "decoded" field.
enum class ImageSamples { kUnpack, kLeavePacked };

QntReading ReadQntJob(std::span<const uint8_t> job, ImageSamples samples = ImageSamples::kUnpack);

// The same reading handed to `sink` record by record as it is read (the error record too), keeping
// none: the answer's records stay empty, so that a long job costs no memory beyond its own bytes
// (kept, a record of two bytes of input takes about a hundred). The sink may move the record's
// contents away. An exception the sink throws ends the reading and passes to the caller.
using QntRecordSink = std::function<void(QntRecord&)>;
QntReading ReadQntJob(std::span<const uint8_t> job, const QntRecordSink& sink,
                      ImageSamples samples = ImageSamples::kUnpack);

// "offset<TAB>kind<TAB>fields" (no tab and fields when there are none).
std::string FormatQntRecord(const QntRecord& record);

}  // namespace qv::device
