// Length unit conversions between tenths of a millimetre, hundredths of an inch and points. Each
// converts the magnitude with truncating integer steps and applies the sign afterwards, so that a
// length and its negative convert to a length and its negative.
#pragma once

namespace Qvpf {

int TenthMmToHundredthInch(int tenthMm);
int HundredthInchToTenthMm(int hundredthInch);
int PointsToTenthMm(int points);
int TenthMmToPoints(int tenthMm);
int TenthMmToPointsOptRound(int tenthMm, bool round);
int PointsToTenthMmOptRound(int points, bool round);

}  // namespace Qvpf
