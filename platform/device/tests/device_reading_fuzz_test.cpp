// The bounded runs of the printer's reading and drawing of a job: the two fuzz targets' seeds (bare
// streams, every operator, many paths and clips, oversized sheets, and whole jobs of the sample
// printer with their job-information lines: booklet with copies and automatic colour, 4-up, poster,
// two fax destinations), then a fixed set of mutations of each. Each target aborts on a reading that
// does not end in one error record at a byte inside the job, or a picture larger than its sheet.
#include <gtest/gtest.h>

#include "platform/testing/fuzz_rounds.h"
#include "platform/testing/machine_fixture.h"

#define QV_FUZZ_IN_TESTS
#include "platform/device/fuzz/page_picture_fuzz.cpp"
#include "platform/device/fuzz/qnt_reader_fuzz.cpp"

namespace {

class DeviceReadingFuzzTest : public qv::test::MachineTest {};

TEST_F(DeviceReadingFuzzTest, JobsReadWholeOrEndInOneErrorWithinTheirBytes) {
  Qvpf::test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS "/qnt_reader_fuzz", FuzzQntReader, 7, 300, 1201, 8192);
}

TEST_F(DeviceReadingFuzzTest, SheetsDrawWithinTheLargestSheetOrGiveAnErrorWithinTheirBytes) {
  Qvpf::test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS "/page_picture_fuzz", FuzzPagePicture, 9, 15, 1202, 8192);
}

}  // namespace
