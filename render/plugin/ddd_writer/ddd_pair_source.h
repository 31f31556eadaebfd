// A readable text source of a device-data pair, turned into a pair writer. Build-time tools pack
// the driver's ".ddd"/".cdd" pair from it.
//
// One statement per line; a line starting with '#' and an empty line are ignored. Tokens are
// separated by blanks; a text is written in double quotes (no escapes) and is stored as
// bit-inverted ANSI text. Numbers are decimal or 0x hexadecimal.
//
//   first-name "TEXT"          second-name "TEXT"          version "TEXT"          format N
//   global FIELD N [N ...]     numbers of a field of fixed-size elements
//   global FIELD "T" ["T" ...] texts of a field of stored-length elements
//
// Object statements: KIND then the type where the kind has two, the index id, the name where the
// kind has one, then fields as name=value in any order; a final word "companion" puts the body in
// the companion file; every body's record number is its id. Lists are comma-separated numbers
// ("1,2,3") or texts ("\"a\",\"b\"").
// A typed value is TYPE:VALUE: "3:9" (types 2 and 3 take 2 bytes, 4, 5 and 10 take 4, 8 takes 1,
// 1 is a boolean byte) or 6:"TEXT".
//
//   size ID W1 H1 W2 H2                      type 17: two blocks of two signed numbers
//   paper ID "NAME" a= b= c= [d=] [flags=] [byte=] [word=] [ext-byte=] [late=]
//                                            type 10: size objects A (minimum, maximum), B (margins),
//                                            C (imageable area), D (extended; 0 none)
//   choice 3|4 ID "NAME" items=LIST default=N [number=] [flags=] [data=ID]
//   value 13|14 ID "NAME" value=TYPE:VALUE [target=TYPE:ID] [data=ID]
//   feature 5|6 ID "NAME" size=ID [word=] [entries=LIST] [values=LIST] [byte=]
//   font ID "NAME" ["SECOND"] [names=TEXTS] [others=TEXTS]        type 11; with face= its font
//        [face="F" alt="A" fixed= charset= family= weight= first= last= default= break= average=
//         maximum= pitch= metrics=A,B,C height= ascent= value= widths=LIST kern=C1,C2,AMOUNT,...
//         symbols="HEX" block=W0,...,W12 glyphs=direct]   data is a font record (ddd_font_record.h);
//                                            glyphs=direct maps first..last to glyphs 0, 1, ...
//   data ID "BYTES"                          type 18: the bytes of the text as they are
//
// The source is checked as a whole: every size, value and data object named exists, and the k-th
// value object of types 13 and 14 has id k, so that values found by id and by index position agree.
#pragma once

#include <istream>
#include <stdexcept>
#include <string>

#include "render/plugin/ddd_writer/ddd_pair_writer.h"

namespace ddd::writer {

// Thrown with "line N: what is wrong" (line 0 for a fault of the source as a whole).
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

DddPairWriter ParsePairSource(std::istream& in);

}  // namespace ddd::writer
