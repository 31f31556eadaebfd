// PostScript numbers: a fixed-point number with a full stop whatever the process's locale, since a
// printer reads "1,00" as two numbers.
#pragma once

#include <string>

namespace Qvpf {

// `value` with `decimals` digits after the full stop; "0" when it does not fit 64 characters.
std::string PsFixed(double value, int decimals);

}  // namespace Qvpf
