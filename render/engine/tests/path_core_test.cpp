// Paths on the device surface as the printer receives them: the shapes recognised, the line
// attributes, and the page's clip sent once while it stays the same.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/ddi_objects.h"
#include "platform/gdi/draw_state.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/job_sequence.h"
#include "render/engine/path_core.h"
#include "render/engine/path_output.h"
#include "render/engine/tests/drawing_fixture.h"

namespace {

using qv::gdi::PathPoint;
using qv::render::test::CountOps;
using qv::render::test::DrawingJob;
using qv::render::test::FailingSink;
using qv::render::test::FieldNumbers;
using qv::render::test::RectClip;
using Ops = std::vector<std::string>;

class PathCoreTest : public qv::test::MachineTest {};

// A MIX carries the foreground operation in its low byte and the background one in the next. Both
// are R2_COPYPEN, 13, the value that the AL operators below show.
constexpr MIX kCopy = R2_COPYPEN << 8 | R2_COPYPEN;

// A closed figure through the points.
std::vector<PathPoint> Figure(std::initializer_list<std::pair<double, double>> points, BYTE kind = PT_LINETO) {
  // The first point moves, the others take the given kind, and the last also carries the close
  // flag, so the list must hold at least one point.
  std::vector<PathPoint> out;
  for (const auto& [x, y] : points) out.push_back({x, y, out.empty() ? PT_MOVETO : kind});
  out.back().type |= PT_CLOSEFIGURE;
  return out;
}

// With the flags and the style count left at 0 the line is cosmetic and solid, and its width is
// read from the integer member of the union.
LINEATTRS Cosmetic(LONG width = 1) {
  LINEATTRS attrs{};
  attrs.elWidth.l = width;
  return attrs;
}

// The triangle needs a path begun, filled with points, closed, painted and ended; the recognised
// shapes do not. The cut rectangle carries the clip in its own edges: (100,100)-(300,200) met with
// (150,0)-(1000,180) leaves 150, 100, 300, 180, so no clip operator follows the reset.
// RGB(51,102,204) prints as CC6633 because a COLORREF keeps red in its lowest byte.
TEST_F(PathCoreTest, RectanglesAndEllipsesGoOutAsOneOperator) {
  struct Case {
    const char* name;
    std::vector<PathPoint> points;
    bool ellipse;
    int operation;
    bool clipped;  // by the rectangle (150, 0) - (1000, 180)
    Ops ops;
  };
  const std::vector<Case> cases = {
      {"a filled rectangle cut by its clip rectangle", Figure({{100, 100}, {300, 100}, {300, 200}, {100, 200}}), false,
       kPathFill, true,
       {"AR", "AL kind=1 value=13", "AM target=2 space=4 colour=CC6633", "AJ rule=1", "AK paint=2",
        "CG left=150 top=100 right=300 bottom=180"}},
      {"a stroked rectangle", Figure({{100, 100}, {300, 100}, {300, 200}, {100, 200}}), false, kPathStroke, false,
       {"AR", "AD width=1", "AH style=1", "AL kind=1 value=13", "AM target=1 space=4 colour=CC6633", "AK paint=1",
        "CG left=100 top=100 right=300 bottom=200"}},
      {"a filled ellipse", Figure({{100, 100}, {300, 100}, {300, 200}, {100, 200}}, PT_BEZIERTO), true, kPathFill,
       false,
       {"AR", "AL kind=1 value=13", "AM target=2 space=4 colour=CC6633", "AJ rule=1", "AK paint=2",
        "Cc cx=200 cy=150 rx=100 ry=50 start=0 sweep=360"}},
      {"a triangle", Figure({{100, 100}, {300, 100}, {200, 200}}), false, kPathFill, false,
       {"AR", "AL kind=1 value=13", "AM target=2 space=4 colour=CC6633", "AJ rule=1", "BA", "BB x=100 y=100",
        "B0 n=2 deltas=200,0,-100,100", "BC", "AK paint=2", "BD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingJob job;
    // For a path flagged as an ellipse the centre and radii come from its bounds, not from its
    // curve: 100 to 300 across gives cx=200 and rx=100.
    qv::gdi::EngPath path(c.points, c.ellipse);
    qv::gdi::EngBrush brush(RGB(51, 102, 204), PAL_BGR);
    CLIPOBJ clip = RectClip({150, 0, 1000, 180});
    LINEATTRS attrs = Cosmetic();
    const BOOL drawn = c.operation == kPathFill
                           ? DrvFillPathImpl(&job.surface, path.Get(), c.clipped ? &clip : nullptr, brush.Get(),
                                             nullptr, kCopy, FP_ALTERNATEMODE)
                           : DrvStrokePathImpl(&job.surface, path.Get(), nullptr, nullptr, brush.Get(), nullptr,
                                               &attrs, kCopy);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(job.Ops(), c.ops);
  }
}

// The operators of one stroke of a line (or of a one-point rectangle) with the attributes given.
struct Stroke {
  const char* name;
  // Device attributes by number: 20 is the resolution and 467 the dot size, which the scaling of
  // cosmetic dashes depends on.
  std::map<uint16_t, int64_t> attributes;
  FLONG flags;
  std::vector<LONG> style;  // whole numbers; geometric lines get them as floats
  bool point;
  std::function<bool(const Ops&)> check;
};

bool Has(const Ops& ops, const std::string& op) { return std::find(ops.begin(), ops.end(), op) != ops.end(); }

// Geometric dash lengths keep their values, while cosmetic ones are scaled for the device: 1,2
// becomes 48,96 at 1200 dpi without a dot size, and 6,12 at 600 dpi with dot size 6. A pattern
// that starts with a gap is turned by one entry: 3,5,7 goes out as 7,3,5, so that 7 is the leading
// dash and 3 the gap after it. An alternate line is 1,1 without scaling.
TEST_F(PathCoreTest, LineAttributesFollowTheLine) {
  const std::vector<Stroke> cases = {
      {"a geometric dash starting with a gap goes last entry first", {}, LA_GEOMETRIC | LA_STYLED | LA_STARTGAP,
       {3, 5, 7}, false, [](const Ops& ops) { return Has(ops, "AH style=6 offset=0 n=3 lengths=7,3,5"); }},
      {"a geometric dash", {}, LA_GEOMETRIC | LA_STYLED, {3, 5, 7}, false,
       [](const Ops& ops) { return Has(ops, "AH style=6 offset=0 n=3 lengths=3,5,7"); }},
      {"a cosmetic style at 1200 dpi with no dot size scales by 48", {{20, 1200}, {467, 0}}, LA_STYLED, {1, 2}, false,
       [](const Ops& ops) { return Has(ops, "AH style=6 offset=0 n=2 lengths=48,96"); }},
      {"a cosmetic style without its flag at 600 dpi with dot size 6", {{20, 600}, {467, 6}}, 0, {1, 2}, false,
       [](const Ops& ops) { return Has(ops, "AH style=6 offset=0 n=2 lengths=6,12"); }},
      {"an alternate line", {}, LA_ALTERNATE, {}, false,
       [](const Ops& ops) { return Has(ops, "AH style=6 offset=0 n=2 lengths=1,1"); }},
      {"a geometric solid line", {}, LA_GEOMETRIC, {}, false,
       [](const Ops& ops) {
         // The DDI's codes are translated, not copied: JOIN_ROUND is 0 there and goes out as 2,
         // ENDCAP_BUTT is 2 and goes out as 1.
         return Has(ops, "AF join=2") && Has(ops, "AE cap=1") && Has(ops, "AG limit=4") && Has(ops, "AD width=3") &&
                Has(ops, "AH style=1");
       }},
      {"a one-point rectangle takes the rounded join", {}, LA_GEOMETRIC, {}, true,
       [](const Ops& ops) { return Has(ops, "AF join=2") && CountOps(ops, "Cg ") == 1; }},
  };
  for (const Stroke& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingJob job(c.attributes);
    const std::vector<PathPoint> points = c.point ? Figure({{50, 50}, {50, 50}, {50, 50}, {50, 50}})
                                                  : std::vector<PathPoint>{{10, 10, PT_MOVETO}, {200, 30, PT_LINETO}};
    qv::gdi::EngPath path(points, false);
    qv::gdi::EngBrush brush(RGB(0, 0, 0), PAL_BGR);
    std::vector<FLOAT_LONG> style(c.style.size());
    for (std::size_t i = 0; i < style.size(); ++i) {
      // FLOAT_LONG is a union: a geometric line's entries are read as floats and a cosmetic line's
      // as integers, so an integer 3 stored for a geometric line would be read as a number close
      // to 0.
      if (c.flags & LA_GEOMETRIC) style[i].e = static_cast<FLOATL>(c.style[i]);
      else style[i].l = c.style[i];
    }
    LINEATTRS attrs{};
    attrs.fl = c.flags;
    // The one-point figure asks for a mitre, so join=2 in its check shows that the round join
    // replaced the one asked for.
    attrs.iJoin = c.point ? JOIN_MITER : JOIN_ROUND;
    attrs.iEndCap = ENDCAP_BUTT;
    attrs.eMiterLimit = 4;
    if (c.flags & LA_GEOMETRIC) attrs.elWidth.e = 3;
    else attrs.elWidth.l = 1;
    attrs.cstyle = static_cast<ULONG>(style.size());
    attrs.pstyle = style.empty() ? nullptr : style.data();
    // A geometric line without a transformation is refused, so even an untransformed pen needs the
    // identity. The XFORMOBJ is taken from a font object, which has to outlive the call.
    qv::gdi::EngFont identity(FD_XFORM{1, 0, 0, 1});
    ASSERT_TRUE(DrvStrokePathImpl(&job.surface, path.Get(), nullptr, FONTOBJ_pxoGetXform(identity.Get()), brush.Get(),
                                  nullptr, &attrs, kCopy));
    const Ops ops = job.Ops();
    EXPECT_TRUE(c.check(ops)) << ::testing::PrintToString(ops);
  }
}

// The pen's matrix must shape the line's width without moving its points. So the points go out
// under the page's matrix, the pen's is set just for the painting, and the page's is put back for
// what is drawn later.
TEST_F(PathCoreTest, AGeometricPenIsTransformedOnlyForThePainting) {
  DrawingJob job;
  qv::gdi::EngPath path({{10, 10, PT_MOVETO}, {200, 30, PT_LINETO}}, false);
  qv::gdi::EngBrush brush(RGB(0, 0, 0), PAL_BGR);
  LINEATTRS attrs{};
  attrs.fl = LA_GEOMETRIC;
  attrs.elWidth.e = 2;
  attrs.eMiterLimit = 10;
  // Sheared, so that the pen's matrix taken after the page's, or not at all, shows.
  qv::gdi::EngFont sheared(FD_XFORM{1, 0.5f, 0, 1});
  ASSERT_TRUE(DrvStrokePathImpl(&job.surface, path.Get(), nullptr, FONTOBJ_pxoGetXform(sheared.Get()), brush.Get(),
                                nullptr, &attrs, kCopy));
  const Ops ops = job.Ops();
  // The path is built under the page's matrix, painted under the pen's and the page's comes back.
  const auto at = [&](const std::string& prefix) {
    // Gives the index of the first operator with the prefix, or the operator count if there is
    // none, so a missing BB or BD fails its comparison below.
    return std::find_if(ops.begin(), ops.end(), [&](const std::string& op) { return op.rfind(prefix, 0) == 0; }) -
           ops.begin();
  };
  ASSERT_EQ(CountOps(ops, "Aa"), 2u) << ::testing::PrintToString(ops);
  EXPECT_LT(at("BB"), at("Aa"));
  EXPECT_LT(at("Aa"), at("AK paint=1"));
  EXPECT_LT(at("BD"), static_cast<long>(ops.size()) - 1);
  ASSERT_EQ(ops.back().rfind("Aa", 0), 0u);
  const std::vector<float> pen = FieldNumbers(ops[at("Aa")], "matrix"), page = FieldNumbers(ops.back(), "matrix");
  ASSERT_EQ(pen.size(), 6u);
  ASSERT_EQ(page.size(), 6u);
  // (1, 0.5, 0, 1) x page: the pen's shear first, then the page's scale and flip.
  const float expected[6] = {page[0] + 0.5f * page[2], page[1] + 0.5f * page[3], page[2], page[3], page[4], page[5]};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(pen[i], expected[i], 1e-5f * (1 + std::abs(expected[i]))) << i;
  // pen[1] is page[1] plus half of page[3], so equal values would mean that the shear was lost.
  EXPECT_NE(pen[1], page[1]);
}

TEST_F(PathCoreTest, BadPathsAndPensFailTheCall) {
  DrawingJob job;
  qv::gdi::EngBrush brush(RGB(0, 0, 0), PAL_BGR);
  qv::gdi::EngPath line({{10, 10, PT_MOVETO}, {20, 20, PT_LINETO}}, false);
  std::vector<FLOAT_LONG> longDash(256);
  for (FLOAT_LONG& v : longDash) v.l = 1;
  LINEATTRS dashed = Cosmetic();
  dashed.fl = LA_STYLED;
  dashed.cstyle = 256;
  dashed.pstyle = longDash.data();
  LINEATTRS geometric{};
  geometric.fl = LA_GEOMETRIC;
  LINEATTRS cosmetic = Cosmetic();
  struct Case {
    const char* name;
    std::function<BOOL()> call;
    // 87 is ERROR_INVALID_PARAMETER; 0 means that the case leaves the last error unchecked.
    DWORD error;
  };
  const std::vector<Case> cases = {
      {"Béziers that are not whole segments",
       [&] {
         // The engine never makes such a path; a caller's prepared records can hold one.
         PreparedPath odd;
         // A subpath's first point is its start and each Bézier takes three more, so whole curves
         // need 4, 7 or 10 points and so on; three points leave a segment of two.
         odd.records = {{PD_BEGINSUBPATH | PD_BEZIERS | PD_ENDSUBPATH, 3, 0}};
         odd.points = {{0, 0}, {16, 16}, {32, 0}};
         return WritePath(job.record, odd) >= 0 ? TRUE : FALSE;
       },
       87},
      {"a dash of 256 entries",
       [&] { return DrvStrokePathImpl(&job.surface, line.Get(), 0, 0, brush.Get(), 0, &dashed, kCopy); }, 0},
      {"a geometric line without its transformation",
       [&] { return DrvStrokePathImpl(&job.surface, line.Get(), 0, 0, brush.Get(), 0, &geometric, kCopy); }, 87},
      {"a stroke without line attributes",
       [&] { return DrvStrokePathImpl(&job.surface, line.Get(), 0, 0, brush.Get(), 0, nullptr, kCopy); }, 87},
      {"no path", [&] { return DrvFillPathImpl(&job.surface, nullptr, 0, brush.Get(), 0, kCopy, FP_WINDINGMODE); },
       87},
      {"a fill mode that is neither", [&] { return DrvFillPathImpl(&job.surface, line.Get(), 0, brush.Get(), 0, kCopy, 0); },
       0},
      {"a stroke without a brush",
       [&] { return DrvStrokePathImpl(&job.surface, line.Get(), 0, 0, nullptr, 0, &cosmetic, kCopy); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared so that a code left by the case before cannot pass for this one's.
    SetLastError(0);
    EXPECT_FALSE(c.call());
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
}

// A cosmetic dash is scaled for the device before it is sent. Without a resolution, or with a
// product beyond the number range, there is no length to send, and the stroke has to fail instead
// of going out with some other line style.
TEST_F(PathCoreTest, ACosmeticDashTheDeviceCannotMeasureFailsTheStroke) {
  struct Case {
    const char* name;
    LONG dash;
    bool resolutionRead;
  };
  const Case cases[] = {
      {"the resolution cannot be read", 4, false},
      {"a dash longer than the device's numbers", 0x7FFFFFFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingJob job;
    if (!c.resolutionRead) job.device.unreadable = {20};
    qv::gdi::EngBrush brush(RGB(0, 0, 0), PAL_BGR);
    qv::gdi::EngPath line({{10, 10, PT_MOVETO}, {20, 20, PT_LINETO}}, false);
    std::vector<FLOAT_LONG> style(2);
    style[0].l = c.dash, style[1].l = 2;
    LINEATTRS dashed = Cosmetic();
    dashed.fl = LA_STYLED;
    dashed.cstyle = 2;
    dashed.pstyle = style.data();
    EXPECT_FALSE(DrvStrokePathImpl(&job.surface, line.Get(), 0, 0, brush.Get(), 0, &dashed, kCopy));
    // The return value alone is not enough: no style operator may have gone out before the failure
    // was found.
    for (const std::string& op : job.Ops()) EXPECT_EQ(op.rfind("AH", 0), std::string::npos) << op;
  }
}

TEST_F(PathCoreTest, CoordinatesAtTheFixedPointLimitsStayInRange) {
  // 134217727 pixels is the largest coordinate a 28.4 number holds.
  DrawingJob job;
  // Times 16, 134217727 is 2147483632, which still fits a signed 32-bit number; one pixel more
  // would not.
  qv::gdi::EngPath path(Figure({{100, 100}, {134217727, 100}, {134217727, 200}, {100, 200}}), false);
  qv::gdi::EngBrush brush(RGB(0, 0, 0), PAL_BGR);
  // This right edge would overflow if it were scaled to 28.4. The result must still be the
  // rectangle's own right edge, which is the nearer one.
  CLIPOBJ clip = RectClip({150, 0, std::numeric_limits<LONG>::max(), 180});
  ASSERT_TRUE(DrvFillPathImpl(&job.surface, path.Get(), &clip, brush.Get(), nullptr, kCopy, FP_WINDINGMODE));
  const Ops ops = job.Ops();
  ASSERT_FALSE(ops.empty());
  // A float has 24 bits of precision, so 134217727 rounds to 2 to the power of 27, which is
  // 134217728.
  EXPECT_EQ(ops.back(), "Cg left=150 top=100 right=134217728 bottom=180");
}

// The clips the clip tests draw under: two complex ones that differ in one edge, and rectangles.
struct PageClips {
  // Two separate squares cannot be reduced to one rectangle, so the clip stays complex.
  static qv::gdi::Region TwoSquares(LONG right) {
    return qv::gdi::Region::Combine(qv::gdi::Region(RECT{10, 10, 100, 100}), qv::gdi::Region(RECT{200, 200, right, 300}),
                                    RGN_OR);
  }
  // These come first because the clips below are built from them. The structured bindings in the
  // tests also depend on the order of the members.
  const RECT visible{0, 0, 5000, 6000}, bounds{0, 0, 500, 500};
  // Each pair holds equal regions in different objects, so a clip has to be recognised by its
  // contents and not by its address.
  qv::gdi::EngClip complex{TwoSquares(300), visible, bounds}, again{TwoSquares(300), visible, bounds},
      changed{TwoSquares(310), visible, bounds}, changedAgain{TwoSquares(310), visible, bounds};
  // inner lies within outer, while apart runs to 450, past outer's right edge at 400: those two
  // overlap, but neither holds the other.
  CLIPOBJ outer = RectClip({0, 0, 400, 400}), inner = RectClip({50, 50, 300, 300}), apart = RectClip({350, 0, 450, 50});
};

// Lines under the clips given, each on the page started before it when asked.
struct ClipStep {
  CLIPOBJ* clip;
  bool newPage;
};

// The steps share one job, so what the record remembers of the last clip carries over from line to
// line, and the operators returned cover the whole sequence.
Ops StrokeUnder(DrawingJob& job, const std::vector<ClipStep>& steps) {
  qv::gdi::EngBrush brush(RGB(0, 0, 0), PAL_BGR);
  qv::gdi::EngPath line({{0, 0, PT_MOVETO}, {500, 500, PT_LINETO}}, false);
  LINEATTRS attrs = Cosmetic();
  for (const ClipStep& step : steps) {
    if (step.newPage) {
      DrvSendPageImpl(&job.surface);
      DrvStartPageImpl(&job.surface);
    }
    EXPECT_TRUE(DrvStrokePathImpl(&job.surface, line.Get(), step.clip, 0, brush.Get(), 0, &attrs, kCopy));
  }
  return job.Ops();
}

// A new clip narrows the one the device holds, so a rectangle within the last one can follow
// without a reset, while the other changes here need one. After outer, sending apart without a
// reset would leave (350,0)-(400,50) instead of reaching 450. An equal clip sends nothing more,
// except on a new page, which starts without it.
TEST_F(PathCoreTest, AClipIsSentOncePerPageWhileItStaysTheSame) {
  PageClips clips;
  auto& [visible, bounds, complex, again, changed, changedAgain, outer, inner, apart] = clips;
  ASSERT_EQ(complex.Get()->iDComplexity, DC_COMPLEX);
  struct Case {
    const char* name;
    std::vector<ClipStep> steps;
    // Expected counts of AR, the reset, AC, the clip made from a path, and AB, the clip to a
    // rectangle.
    std::size_t resets, clipPaths, clipRects;
  };
  const std::vector<Case> cases = {
      {"the same complex clip twice", {{complex.Get(), false}, {again.Get(), false}}, 1, 1, 0},
      {"a changed complex clip", {{complex.Get(), false}, {changed.Get(), false}}, 2, 2, 0},
      {"the same complex clip on the next page", {{complex.Get(), false}, {again.Get(), true}}, 2, 2, 0},
      {"a rectangle inside the one sent", {{&outer, false}, {&inner, false}}, 1, 0, 2},
      {"a rectangle beside the one sent", {{&outer, false}, {&apart, false}}, 2, 0, 2},
      {"the same rectangle", {{&inner, false}, {&inner, false}}, 1, 0, 1},
      {"a rectangle after a clip path", {{complex.Get(), false}, {&inner, false}}, 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingJob job;
    const Ops ops = StrokeUnder(job, c.steps);
    EXPECT_EQ(CountOps(ops, "AR"), c.resets) << ::testing::PrintToString(ops);
    EXPECT_EQ(CountOps(ops, "AC"), c.clipPaths);
    EXPECT_EQ(CountOps(ops, "AB"), c.clipRects);
    EXPECT_EQ(ops.front(), "AR") << "the first clip of a page starts with a reset";
  }
}

// A path sets its clip unless the sheet-level overlay runs unclipped, as text and fills do.
TEST_F(PathCoreTest, ThePathClipFollowsTheSheetDrawState) {
  for (const qv::render::test::SheetDrawCase& c : qv::render::test::SheetDrawCases()) {
    SCOPED_TRACE(c.name);
    DrawingJob job;
    qv::gdi::EngPath path(Figure({{100, 100}, {300, 100}, {200, 200}}), false);
    qv::gdi::EngBrush brush(RGB(51, 102, 204), PAL_BGR);
    CLIPOBJ clip = RectClip({150, 0, 1000, 180});
    ASSERT_EQ(EnsurePageStarted(job.record), 0);  // the overlay draws on a page under way
    c.Apply(job.record);
    ASSERT_TRUE(DrvFillPathImpl(&job.surface, path.Get(), &clip, brush.Get(), nullptr, kCopy, FP_ALTERNATEMODE));
    c.Clear(job.record);
    const Ops ops = job.Ops();
    // On a fresh page the reset goes out even for a path drawn without a clip object, so its
    // absence here means that the overlay left the device's clip alone.
    EXPECT_EQ(CountOps(ops, "AR"), c.clipped ? 1u : 0u) << ::testing::PrintToString(ops);
    EXPECT_EQ(CountOps(ops, "BD"), 1u) << "the path is painted";
  }
}

// The kept copy is what a later clip is compared with. Without it the second clip cannot be known
// to be equal, so both are sent whole, each after a reset, and the drawings still succeed.
TEST_F(PathCoreTest, AClipPathWithoutMemoryForItsCopyIsSentEachTime) {
  PageClips clips;
  DrawingJob job;
  qv::gdi::EngBrush brush(RGB(0, 0, 0), PAL_BGR);
  qv::gdi::EngPath line({{0, 0, PT_MOVETO}, {500, 500, PT_LINETO}}, false);
  LINEATTRS attrs = Cosmetic();
  const HANDLE heap = job.record->heap;
  job.record->heap = nullptr;  // no copy can be kept
  for (CLIPOBJ* clip : {clips.complex.Get(), clips.again.Get()})
    EXPECT_TRUE(DrvStrokePathImpl(&job.surface, line.Get(), clip, 0, brush.Get(), 0, &attrs, kCopy));
  job.record->heap = heap;
  const Ops ops = job.Ops();
  EXPECT_EQ(CountOps(ops, "AC"), 2u) << ::testing::PrintToString(ops);
  EXPECT_EQ(CountOps(ops, "AR"), 2u);
}

TEST_F(PathCoreTest, AClipPathIsItsOutlineClosedAndPaintedAsAClip) {
  PageClips clips;
  DrawingJob job;
  Ops ops = StrokeUnder(job, {{clips.complex.Get(), false}});
  // The first ten operators are the clip and the rest belong to the line. Taking the minimum keeps
  // a shorter list from being padded with empty strings.
  ops.resize(std::min<std::size_t>(ops.size(), 10));
  // The square (10,10)-(100,100) goes out as its first corner and three sides, 90 across, 90 down
  // and 90 back; BC closes the fourth.
  EXPECT_EQ(ops, (Ops{"AR", "BA", "BB x=10 y=10", "B0 n=3 deltas=90,0,0,90,-90,0", "BC", "BB x=200 y=200",
                      "B0 n=3 deltas=100,0,0,100,-100,0", "BC", "AK paint=2", "AC"}));
}

TEST_F(PathCoreTest, AFailedResetBeforeANewClipFailsTheDrawing) {
  // The new clip would apply within the old one that the device still holds.
  PageClips clips;
  auto& [visible, bounds, complex, again, changed, changedAgain, outer, inner, apart] = clips;
  struct Case {
    const char* name;
    CLIPOBJ* sent;
    CLIPOBJ* next;
  };
  const Case cases[] = {
      {"a rectangle beside the one sent", &outer, &apart},
      {"a rectangle after a clip path", complex.Get(), &inner},
      {"a clip path after a rectangle", &outer, complex.Get()},
      {"another clip path", complex.Get(), changed.Get()},
  };
  qv::gdi::EngBrush brush(RGB(0, 0, 0), PAL_BGR);
  qv::gdi::EngPath line({{0, 0, PT_MOVETO}, {500, 500, PT_LINETO}}, false);
  LINEATTRS attrs = Cosmetic();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawingJob job;
    ASSERT_TRUE(DrvStrokePathImpl(&job.surface, line.Get(), c.sent, 0, brush.Get(), 0, &attrs, kCopy));
    // The reset is the next drawing's first write.
    FailingSink sink(1);
    // The failing sink is a local that is destroyed before the job, so the job's own sink must be
    // back in place before the loop body ends.
    qv::render::ByteSink* kept = job.record->output.writer->sink;
    job.record->output.writer->sink = &sink;
    EXPECT_FALSE(DrvStrokePathImpl(&job.surface, line.Get(), c.next, 0, brush.Get(), 0, &attrs, kCopy));
    job.record->output.writer->sink = kept;
  }
}

TEST_F(PathCoreTest, AClipWhoseSendingFailedIsSentWholeByTheNextDrawing) {
  PageClips clips;
  // lost and again hold the same region in two objects: a record that noted lost as sent would
  // take again's clip for already set and skip it.
  qv::gdi::EngClip &sent = clips.complex, &lost = clips.changed, &again = clips.changedAgain;
  qv::gdi::EngBrush brush(RGB(0, 0, 0), PAL_BGR);
  qv::gdi::EngPath line({{0, 0, PT_MOVETO}, {500, 500, PT_LINETO}}, false);
  LINEATTRS attrs = Cosmetic();
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE(failing);
    DrawingJob job;
    ASSERT_TRUE(DrvStrokePathImpl(&job.surface, line.Get(), sent.Get(), 0, brush.Get(), 0, &attrs, kCopy));
    // The new clip's reset, path or clip operator is refused: the drawing fails.
    FailingSink sink(failing);
    qv::render::ByteSink* kept = job.record->output.writer->sink;
    job.record->output.writer->sink = &sink;
    EXPECT_FALSE(DrvStrokePathImpl(&job.surface, line.Get(), lost.Get(), 0, brush.Get(), 0, &attrs, kCopy));
    job.record->output.writer->sink = kept;
    // The same clip next time is sent again, after a reset, whatever part of it went out.
    EXPECT_TRUE(DrvStrokePathImpl(&job.surface, line.Get(), again.Get(), 0, brush.Get(), 0, &attrs, kCopy));
    const Ops ops = job.Ops();
    // One is for the first clip and one for the repeat; what the failing sink was given does not
    // show among the job's operators.
    EXPECT_EQ(CountOps(ops, "AC"), 2u) << ::testing::PrintToString(ops);
    EXPECT_EQ(CountOps(ops, "AR"), 2u);
  }
}

TEST_F(PathCoreTest, ALineRunLongerThanOneOperatorTakesGoesOutInSeveral) {
  DrawingJob job;
  const std::size_t count = kMaxLineRun + 2;  // a move and one line more than an operator takes
  std::vector<PathPoint> zigzag;
  // The points run round (10,10), (11,10), (10,11), (11,11), so each differs from the one before
  // and no line has zero length.
  for (std::size_t i = 0; i < count; ++i)
    zigzag.push_back({10.0 + static_cast<double>(i % 2), 10.0 + static_cast<double>((i / 2) % 2),
                      i == 0 ? PT_MOVETO : PT_LINETO});
  qv::gdi::EngPath path(zigzag, false);
  qv::gdi::EngBrush brush(RGB(0, 0, 0), PAL_BGR);
  LINEATTRS attrs = Cosmetic();
  ASSERT_TRUE(DrvStrokePathImpl(&job.surface, path.Get(), nullptr, 0, brush.Get(), 0, &attrs, kCopy));
  std::size_t lines = 0, runs = 0;
  for (const std::string& op : job.Ops()) {
    const std::size_t n = op.find(" n=");
    // Line runs are B operators with a count; looking at the first letter keeps out the dash count
    // of AH.
    if (op.rfind("B", 0) != 0 || n == std::string::npos) continue;
    ++runs;
    lines += std::stoul(op.substr(n + 3));
  }
  EXPECT_EQ(runs, 2u);
  // The path is one move and count - 1 lines, so the split may neither drop the line where the
  // runs meet nor send it twice.
  EXPECT_EQ(lines, count - 1);
}

}  // namespace
