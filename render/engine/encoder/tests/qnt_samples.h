// One call of every writing routine, in both forms where an operator has two, with the raw bytes a
// caller sends after it (image data, glyph records) and the records a reader of the stream gives
// back for them, one "kind fields" line each.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "render/engine/encoder/qnt_encoder.h"

namespace qv::render::test {

struct QntSample {
  QntOp op;
  std::function<int32_t(ByteSink&)> write;
  std::vector<uint8_t> after;
  const char* records;
};

inline const std::vector<QntSample>& QntSamples() {
  static const float kUnit[6] = {1, 0, 0, 1, 0, 0};
  static const float kScale[6] = {1.5f, 0, 0, 1.5f, -3, 4};
  static const float kForm[6] = {1, 0, 0, 1, 10, 20};
  static const QntColour kRgb{kQntSpaceRgb, {0x10, 0x20, 0x30}};
  static const QntColour kSteps{kQntSpaceRgb, {0, 51, 255}};
  static const QntColour kGrey{kQntSpaceGrey, {0x80, 0, 0}};
  static const uint8_t kBits[4] = {0xFF, 0x80, 0x00, 0x80};
  static const uint8_t kSix[6] = {1, 2, 3, 4, 5, 6};
  static const uint8_t kCodes[2] = {0x00, 0x41};
  static const int16_t kDash[2] = {4, -2};
  static const float kDashF[2] = {2.5f, 3};
  static const int16_t kAdvances[2] = {5, 6};
  static const float kAdvancesF[2] = {5.5f, 6};
  static const QntPoint16 kPoints[3] = {{1, 2}, {3, -4}, {5, 6}};
  static const QntPointF kPointsF[3] = {{0.5f, 1}, {-2, 3.25f}, {4, 5}};
  static const QntDelta kDelta[1] = {{5, -100}};
  static const QntDelta kWide[2] = {{0x100000, -0x8000000}, {0, 63}};
  // A group of four short steps, a group with a long one, and one more.
  static const QntDelta kMixed[9] = {{1, -1}, {64, -64}, {8191, -8191}, {100, 5}, {0x100000, 1},
                                     {2, 3},  {-70, 70}, {0, 0},        {5, -5}};
  // A bitmap glyph record of 24 bytes and an outline glyph record of 16 bytes with float points.
  // An 8 x 1 bitmap glyph (origin 0, 0) and a one-point outline ending its glyph, with their fillers.
  static const std::vector<uint8_t> kBitmapGlyph = [] {
    std::vector<uint8_t> g = {0x00, 0x40, 0x00, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x00, 0x08, 0x01, 0x01, 0xFF};
    g.resize(24, 0x11);
    return g;
  }();
  static const std::vector<uint8_t> kOutlineGlyph = [] {
    std::vector<uint8_t> g = {0x00, 0x00, 0x00, 16, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x00, 0x08, 0x60};
    g.resize(16, 0x22);
    return g;
  }();
  static const QntImageHeader kIndexed{.x = 1,
                                       .y = 2,
                                       .matrix = {1, 0, 0, 1, 0, 0},
                                       .width = 8,
                                       .height = 2,
                                       .maskFlag = kQntMask,
                                       .maskLength = 2,
                                       .dataFlag = kQntSamples,
                                       .format = 11,
                                       .paletteEntries = 2,
                                       .paletteLength = 6,
                                       .palette = kSix,
                                       .bitsPerSample = 8,
                                       .sampleLength = 16};
  static const QntImageHeader kCompressed{.x = 0.5f,
                                          .y = 0,
                                          .matrix = {1.5f, 0, 0, 1.5f, -3, 4},
                                          .width = 3,
                                          .height = 1,
                                          .dataFlag = kQntSamples,
                                          .format = 4,
                                          .bitsPerSample = 8,
                                          .method = 8,
                                          .sampleLength = 5};
  static const QntImageHeader kEmpty{.matrix = {1, 0, 0, 1, 0, 0}, .width = 4, .height = 4};

  static const std::vector<QntSample> samples = {
      {QntOp::EA, [](ByteSink& s) { return QntWriteEA(s, 0x90); }, {}, "EA byte=0x90"},
      {QntOp::EB, [](ByteSink& s) { return QntWriteEB(s); }, {}, "EB"},
      {QntOp::Ec,
       [](ByteSink& s) { return QntWriteEc(s, 1, 2, 'Q', 215.94, 297); },
       {},
       "Ec mode=1 source=2 size=81 width=215.9 height=297"},
      {QntOp::Ec, [](ByteSink& s) { return QntWriteEc(s, 3, 1, 5, 210, 297); }, {}, "Ec mode=3 source=1 size=5"},
      {QntOp::ED, [](ByteSink& s) { return QntWriteED(s); }, {}, "ED"},
      {QntOp::FB, [](ByteSink& s) { return QntWriteFB(s); }, {}, "FB"},
      {QntOp::FC, [](ByteSink& s) { return QntWriteFC(s); }, {}, "FC"},
      {QntOp::FH, [](ByteSink& s) { return QntWriteFH(s, 3); }, {}, "FH duplex=1 binding=1"},
      {QntOp::FE, [](ByteSink& s) { return QntWriteFE(s, 17); }, {}, "FE byte=17"},
      {QntOp::FF, [](ByteSink& s) { return QntWriteFF(s, 1, 1); }, {}, "FF flags=5"},
      {QntOp::AI, [](ByteSink& s) { return QntWriteAI(s, 1); }, {}, "AI flag=1"},
      {QntOp::AA, [](ByteSink& s) { return QntWriteAA(s, 4); }, {}, "AA matrix=0,-1,-1,0,0,0"},
      {QntOp::FA, [](ByteSink& s) { return QntWriteFA(s, 1, 600); }, {}, "FA kind=1 value=600"},
      {QntOp::EE, [](ByteSink& s) { return QntWriteEE(s, u"Form \"A\""); }, {}, "EE name=\"Form \\\"A\\\"\""},
      {QntOp::EH, [](ByteSink& s) { return QntWriteEH(s, u"Logo"); }, {}, "EH constant=1 name=\"Logo\""},
      {QntOp::EF, [](ByteSink& s) { return QntWriteEF(s); }, {}, "EF"},
      {QntOp::Eg,
       [](ByteSink& s) { return QntWriteEg(s, u"F", kForm, 2, 'Q', 2100, 2970); },
       {},
       "Eg name=\"F\" matrix=1,0,0,1,10,20 k1=2 k2=81 width=210 height=297"},
      {QntOp::Eg,
       [](ByteSink& s) { return QntWriteEg(s, u"F", kForm, 2, 4, 0, 0); },
       {},
       "Eg name=\"F\" matrix=1,0,0,1,10,20 k1=2 k2=4"},
      {QntOp::Eg,
       [](ByteSink& s) { return QntWriteEg(s, u"", kUnit, 1, 0, 0, 0); },
       {},
       "Eg name=\"\" matrix=1,0,0,1,0,0 k1=1"},
      {QntOp::EP, [](ByteSink& s) { return QntWriteEP(s, "tab\there\x01", 0); }, {}, "EP text=\"tab\\x09here\\x01\""},
      {QntOp::Aa, [](ByteSink& s) { return QntWriteAa(s, kScale); }, {}, "Aa matrix=1.5,0,0,1.5,-3,4"},
      {QntOp::AB,
       [](ByteSink& s) { return QntWriteAB(s, 0, -1, 100, 200); },
       {},
       "AB left=0 top=-1 right=100 bottom=200"},
      {QntOp::Ab,
       [](ByteSink& s) { return QntWriteAb(s, 0, 0, 32768, 0.5f); },
       {},
       "Ab left=0 top=0 right=32768 bottom=0.5"},
      {QntOp::AR, [](ByteSink& s) { return QntWriteAR(s); }, {}, "AR"},
      {QntOp::AC, [](ByteSink& s) { return QntWriteAC(s); }, {}, "AC"},
      {QntOp::AD, [](ByteSink& s) { return QntWriteAD(s, -3); }, {}, "AD width=-3"},
      {QntOp::Ad, [](ByteSink& s) { return QntWriteAd(s, 0.25f); }, {}, "Ad width=0.25"},
      {QntOp::AE, [](ByteSink& s) { return QntWriteAE(s, 2); }, {}, "AE cap=2"},
      {QntOp::AF, [](ByteSink& s) { return QntWriteAF(s, 3); }, {}, "AF join=3"},
      {QntOp::AG, [](ByteSink& s) { return QntWriteAG(s, -5); }, {}, "AG limit=-5"},
      {QntOp::Ag, [](ByteSink& s) { return QntWriteAg(s, 10.5f); }, {}, "Ag limit=10.5"},
      {QntOp::AH, [](ByteSink& s) { return QntWriteAH(s, 6, 3, kDash); }, {}, "AH style=6 offset=3 n=2 lengths=4,-2"},
      {QntOp::AH, [](ByteSink& s) { return QntWriteAH(s, 1, 3, kDash); }, {}, "AH style=1"},
      {QntOp::Ah,
       [](ByteSink& s) { return QntWriteAh(s, 1.5f, kDashF); },
       {},
       "Ah style=6 offset=1.5 n=2 lengths=2.5,3"},
      {QntOp::AJ, [](ByteSink& s) { return QntWriteAJ(s, 2); }, {}, "AJ rule=2"},
      {QntOp::AK, [](ByteSink& s) { return QntWriteAK(s, 3); }, {}, "AK paint=3"},
      {QntOp::AL, [](ByteSink& s) { return QntWriteAL(s, 3, 0xCCAA); }, {}, "AL kind=3 value=52394"},
      {QntOp::AM, [](ByteSink& s) { return QntWriteAM(s, 2, kRgb); }, {}, "AM target=2 space=4 colour=102030"},
      {QntOp::AM, [](ByteSink& s) { return QntWriteAM(s, 1, kGrey); }, {}, "AM target=1 space=3 colour=80"},
      {QntOp::AN,
       [](ByteSink& s) { return QntWriteAN(s, 5, -6, 2, kRgb, 4); },
       {},
       "AN x=5 y=-6 target=2 space=4 colour=102030 hatch=4"},
      {QntOp::An,
       [](ByteSink& s) { return QntWriteAn(s, 0.5f, 1, 2, kSteps, 7); },
       {},
       "An x=0.5 y=1 target=2 space=4 colour=0,0.2,1 hatch=7"},
      {QntOp::AO,
       [](ByteSink& s) { return QntWriteAO(s, 1, 2, 2, kGrey, 9, 2, kBits); },
       {},
       "AO x=1 y=2 target=2 space=3 colour=80 constant=1 width=9 height=2 data=4"},
      {QntOp::Ao,
       [](ByteSink& s) { return QntWriteAo(s, 1.5f, 2, 1, kSteps, 9, 2, kBits); },
       {},
       "Ao x=1.5 y=2 target=1 space=4 colour=0,0.2,1 constant=1 width=9 height=2 data=4"},
      {QntOp::AP,
       [](ByteSink& s) { return QntWriteAP(s, 3, 4, 2, 4, 8, 2, 1, kSix, 6); },
       {},
       "AP x=3 y=4 target=2 space=4 bits=8 width=2 height=1 constant=1 length=6 data=6"},
      {QntOp::AQ,
       [](ByteSink& s) {
         return QntWriteAQ(s, 2, 1, QntColour{kQntSpaceGrey, {0xFF}});
       },
       {},
       "AQ target=2 mode=1 space=3 colour=FF"},
      {QntOp::BA, [](ByteSink& s) { return QntWriteBA(s); }, {}, "BA"},
      {QntOp::BB, [](ByteSink& s) { return QntWriteBB(s, -1, 2); }, {}, "BB x=-1 y=2"},
      {QntOp::Bb, [](ByteSink& s) { return QntWriteBb(s, 0.5f, -0.5f); }, {}, "Bb x=0.5 y=-0.5"},
      {QntOp::BP, [](ByteSink& s) { return QntWriteBP(s, std::span(kPoints, 2)); }, {}, "BP n=2 points=1,2,3,-4"},
      {QntOp::B0, [](ByteSink& s) { return QntWriteB0(s, kDelta); }, {}, "B0 n=1 deltas=5,-100"},
      {QntOp::B0, [](ByteSink& s) { return QntWriteB0(s, kWide); }, {}, "B0 n=2 deltas=1048576,-134217728,0,63"},
      {QntOp::B0,
       [](ByteSink& s) { return QntWriteB0(s, kMixed); },
       {},
       "B0 n=9 deltas=1,-1,64,-64,8191,-8191,100,5,1048576,1,2,3,-70,70,0,0,5,-5"},
      {QntOp::Bp, [](ByteSink& s) { return QntWriteBp(s, std::span(kPointsF, 1)); }, {}, "Bp n=1 points=0.5,1"},
      {QntOp::BU, [](ByteSink& s) { return QntWriteBU(s, kPoints); }, {}, "BU n=1 points=1,2,3,-4,5,6"},
      {QntOp::Bu, [](ByteSink& s) { return QntWriteBu(s, kPointsF); }, {}, "Bu n=1 points=0.5,1,-2,3.25,4,5"},
      {QntOp::BC, [](ByteSink& s) { return QntWriteBC(s); }, {}, "BC"},
      {QntOp::BD, [](ByteSink& s) { return QntWriteBD(s); }, {}, "BD"},
      {QntOp::CG,
       [](ByteSink& s) { return QntWriteCG(s, 10, 20, 30, -32768); },
       {},
       "CG left=10 top=20 right=30 bottom=-32768"},
      {QntOp::Cg,
       [](ByteSink& s) { return QntWriteCg(s, 0.5f, 1, 40000, 2); },
       {},
       "Cg left=0.5 top=1 right=40000 bottom=2"},
      {QntOp::Cc,
       [](ByteSink& s) { return QntWriteCc(s, 10, 20, 5, 6, 0, 360); },
       {},
       "Cc cx=10 cy=20 rx=5 ry=6 start=0 sweep=360"},
      {QntOp::AV,
       [](ByteSink& s) { return QntWriteAV(s, 11, 8, 2, kSix, 6); },
       {},
       "AV format=11 depth=8 entries=2 length=6 data=6"},
      {QntOp::Cq, [](ByteSink& s) { return QntWriteCq(s, kIndexed); }, std::vector<uint8_t>(18, 0xAB),
       "Cq x=1 y=2 matrix=1,0,0,1,0,0 width=8 height=2 mask=2 maskSize=2 data=2 format=11 depth=8 entries=2 "
       "palette=6 bits=8 method=1 size=16 decoded=ok raw=16"},
      {QntOp::Cq, [](ByteSink& s) { return QntWriteCq(s, kCompressed); }, std::vector<uint8_t>(5, 0x01),
       "Cq x=0.5 y=0 matrix=1.5,0,0,1.5,-3,4 width=3 height=1 mask=1 data=2 format=4 bits=8 method=8 size=5 "
       "decoded=\"run code has more pixels than 1 lines\""},
      {QntOp::Cq,
       [](ByteSink& s) { return QntWriteCq(s, kEmpty); },
       {},
       "Cq x=0 y=0 matrix=1,0,0,1,0,0 width=4 height=4 mask=1 data=1"},
      {QntOp::Cp,
       [](ByteSink& s) { return QntWriteCp(s, 1.5f, 2, 16, 2, 1, kUnit, 4); },
       {0x41, 0x42, 0x43, 0x44},
       "Cp x=1.5 y=2 width=16 height=2 polarity=1 matrix=1,0,0,1,0,0 length=4 data=4 decoded=ok"},
      {QntOp::DA, [](ByteSink& s) { return QntWriteDA(s, 7); }, {}, "DA font=7"},
      {QntOp::Db, [](ByteSink& s) { return QntWriteDb(s, kScale); }, {}, "Db matrix=1.5,0,0,1.5,-3,4"},
      {QntOp::DC,
       [](ByteSink& s) { return QntWriteDC(s, 10, 20, 0, kCodes, 2); },
       {},
       "DC x=10 y=20 kind=1 advance=0 length=2 data=2"},
      {QntOp::Dc,
       [](ByteSink& s) { return QntWriteDc(s, 10.5f, 20, 7.25f, kCodes, 2); },
       {},
       "Dc x=10.5 y=20 kind=1 advance=7.25 length=2 data=2"},
      {QntOp::DD,
       [](ByteSink& s) { return QntWriteDD(s, 10, -20, kAdvances, kSix, 6); },
       {},
       "DD x=10 y=-20 kind=2 k=2 advances=5,6 length=6 data=6"},
      {QntOp::Dd,
       [](ByteSink& s) { return QntWriteDd(s, 1, 2, kAdvancesF, kSix, 6); },
       {},
       "Dd x=1 y=2 kind=2 k=2 advances=5.5,6 length=6 data=6"},
      {QntOp::DE, [](ByteSink& s) { return QntWriteDE(s, 100, -200); }, kBitmapGlyph,
       "DE x=100 y=-200 record=bitmap size=24 flags=0x400000 data=24"},
      {QntOp::DE, [](ByteSink& s) { return QntWriteDE(s, 40000, 5); }, kOutlineGlyph,
       "DE x=40000 y=5 record=outline size=16 flags=0x0 points=1 commands=1 data=16"},
      {QntOp::DE, [](ByteSink& s) { return QntWriteDE(s, 0, -70000); }, kBitmapGlyph,
       "DE x=0 y=-70000 record=bitmap size=24 flags=0x400000 data=24"},
      {QntOp::DH, [](ByteSink& s) { return QntWriteDH(s, 100); }, kOutlineGlyph,
       "DH offset=100 record=outline size=16 flags=0x0 points=1 commands=1 data=16"},
      {QntOp::DL, [](ByteSink& s) { return QntWriteDL(s, 128); }, kBitmapGlyph,
       "DL offset=128 record=bitmap size=24 flags=0x400000 data=24"},
      {QntOp::DI, [](ByteSink& s) { return QntWriteDI(s, 1, -2, 4096); }, {}, "DI x=1 y=-2 offset=4096"},
      {QntOp::Di, [](ByteSink& s) { return QntWriteDi(s, 1.5f, 40000, 70000); }, {}, "Di x=1.5 y=40000 offset=70000"},
      {QntOp::DM, [](ByteSink& s) { return QntWriteDM(s, 1, 2, 640); }, {}, "DM x=1 y=2 offset=640"},
      {QntOp::Dm, [](ByteSink& s) { return QntWriteDm(s, -0.5f, 2, 64 * 65535); }, {}, "Dm x=-0.5 y=2 offset=4194240"},
  };
  return samples;
}

}  // namespace qv::render::test
