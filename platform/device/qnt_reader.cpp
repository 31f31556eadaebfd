#include "platform/device/qnt_reader.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/device/image_data.h"

namespace qv::device {

namespace {

constexpr std::string_view kUniversalExit = "\x1B%-12345X";

// Big-endian reads over the job; every read checks the end first.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> data) : data_(data) {}
  size_t Position() const { return pos_; }
  size_t Left() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }
  const uint8_t* Here() const { return data_.data() + pos_; }
  bool Has(size_t n) const { return Left() >= n; }
  uint8_t Peek(size_t at = 0) const { return data_[pos_ + at]; }
  bool StartsWith(std::string_view text) const {
    return Has(text.size()) && std::string_view(reinterpret_cast<const char*>(Here()), text.size()) == text;
  }
  void Skip(size_t n) { pos_ += n; }

  std::optional<uint32_t> Unsigned(size_t n) {
    if (!Has(n)) return std::nullopt;
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | data_[pos_ + i];
    pos_ += n;
    return v;
  }
  std::optional<int32_t> S16() {
    auto v = Unsigned(2);
    if (!v) return std::nullopt;
    return static_cast<int16_t>(*v);
  }
  std::optional<float> F32() {
    auto v = Unsigned(4);
    if (!v) return std::nullopt;
    return std::bit_cast<float>(*v);
  }
  std::optional<int32_t> VarInt() {
    if (!Has(1)) return std::nullopt;
    const uint8_t first = data_[pos_];
    uint64_t magnitude = first & 0x3F;
    size_t n = 1;
    bool more = first & 0x80;
    while (more) {
      if (n == 5 || !Has(n + 1)) return std::nullopt;
      const uint8_t b = data_[pos_ + n++];
      magnitude = magnitude << 7 | (b & 0x7F);
      more = b & 0x80;
    }
    if (magnitude > 0x80000000ull || (magnitude == 0x80000000ull && !(first & 0x40))) return std::nullopt;
    pos_ += n;
    const int64_t value = (first & 0x40) ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return static_cast<int32_t>(value);
  }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

// Thrown inside one record's decoding; the reader turns it into the error record at `at`, the
// first byte it cannot read (the start of a value that is wrong or runs past the end).
struct Unreadable {
  std::string why;
  size_t at;
};

std::string Number(int64_t v) { return std::to_string(v); }

std::string FloatText(float v) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  return ec == std::errc() ? std::string(text, end) : std::string("nan");
}

std::string Quoted(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"') {
      out += "\\\"";
    } else if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      out += esc;
    }
  }
  return out + "\"";
}

// Reads one operator's operands into key=value fields.
class OperandReader {
 public:
  OperandReader(Cursor& cursor, std::string_view op) : cursor_(cursor), op_(op) {}

  uint32_t Byte(const char* key) { return Put(key, Need(cursor_.Unsigned(1))); }
  uint32_t Word(const char* key) { return Put(key, Need(cursor_.Unsigned(2))); }
  uint32_t Long(const char* key) { return Put(key, Need(cursor_.Unsigned(4))); }
  int32_t Short(const char* key) {
    const int32_t v = Need(cursor_.S16());
    Add(key, Number(v));
    return v;
  }
  int32_t SignedByte(const char* key) {
    const int32_t v = static_cast<int8_t>(Need(cursor_.Unsigned(1)));
    Add(key, Number(v));
    return v;
  }
  float Float(const char* key) {
    const float v = Need(cursor_.F32());
    Add(key, FloatText(v));
    return v;
  }
  // `count` values of one kind as one comma-separated field.
  template <class Read>
  void List(const char* key, uint64_t count, Read read) {
    std::string text;
    for (uint64_t i = 0; i < count; ++i) {
      if (i) text += ',';
      text += read();
    }
    Add(key, text);
  }
  void Shorts(const char* key, uint64_t count) {
    List(key, count, [&] { return Number(Need(cursor_.S16())); });
  }
  void Floats(const char* key, uint64_t count) {
    List(key, count, [&] { return FloatText(Need(cursor_.F32())); });
  }
  void VarInts(const char* key, uint64_t count) {
    List(key, count, [&] { return Number(Need(cursor_.VarInt())); });
  }
  // A colour operand: its space, then one or three bytes (hex in stream order), or as floats.
  void Colour(bool floats) {
    const uint32_t space = Byte("space");
    if (space != 3 && space != 4)
      throw Unreadable{"colour space " + Number(space) + " of '" + std::string(op_) + "'", cursor_.Position() - 1};
    const int count = space == 3 ? 1 : 3;
    if (floats) {
      Floats("colour", count);
    } else {
      std::string hex;
      for (int i = 0; i < count; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", Need(cursor_.Unsigned(1)));
        hex += digits;
      }
      Add("colour", hex);
    }
  }
  void Text(const char* key, uint32_t length) {
    if (!cursor_.Has(length))
      throw Unreadable{"text of '" + std::string(op_) + "' runs past the end", cursor_.Position()};
    Add(key, Quoted(std::string_view(reinterpret_cast<const char*>(cursor_.Here()), length)));
    cursor_.Skip(length);
  }
  // Bytes that belong to the operands but are not shown (a palette inside an image header).
  void Skipped(const char* key, uint32_t length) {
    if (!cursor_.Has(length))
      throw Unreadable{"operands of '" + std::string(op_) + "' run past the end", cursor_.Position()};
    cursor_.Skip(length);
    Add(key, Number(length));
  }
  void Add(const char* key, const std::string& value) {
    if (!fields_.empty()) fields_ += ' ';
    fields_ += key;
    fields_ += '=';
    fields_ += value;
  }
  template <class T>
  T Need(std::optional<T> v) {
    if (!v) throw Unreadable{"truncated operands of '" + std::string(op_) + "'", cursor_.Position()};
    return *v;
  }
  std::string& Fields() { return fields_; }

 private:
  uint32_t Put(const char* key, uint32_t v) {
    Add(key, Number(static_cast<int64_t>(v)));
    return v;
  }

  Cursor& cursor_;
  std::string_view op_;
  std::string fields_;
};

class JobReader {
 public:
  JobReader(std::span<const uint8_t> job, ImageSamples samples, const QntRecordSink& sink)
      : cursor_(job), samples_(samples), sink_(sink) {}

  QntReading Read() {
    try {
      if (cursor_.AtEnd()) Fail("empty input");
      ReadJobControl();
      if (language_.empty() || language_ == "QNT") {
        ReadVersionLines();
        ReadOperators();
      } else if (!cursor_.AtEnd() && !cursor_.StartsWith(kUniversalExit)) {
        Fail("the job enters " + language_ + ", not QNT");
      }
      ReadTrailer();
      reading_.ok = true;
      reading_.bytes = cursor_.Position();
    } catch (const Unreadable& e) {
      reading_.bytes = e.at;
      QntRecord error{e.at, "error", "why=" + Quoted(e.why)};
      sink_(error);
    }
    return std::move(reading_);
  }

 private:
  [[noreturn]] void Fail(std::string why) { throw Unreadable{std::move(why), cursor_.Position()}; }

  void Emit(size_t offset, std::string kind, std::string fields = {}, uint64_t dataAt = 0, uint64_t dataSize = 0) {
    QntRecord record{offset, std::move(kind), std::move(fields), dataAt, dataSize};
    sink_(record);
  }

  // A line up to its line feed, without the line end (a CR before the LF goes too).
  std::string_view Line(const char* what) {
    const uint8_t* start = cursor_.Here();
    size_t n = 0;
    while (n < cursor_.Left() && start[n] != '\n') ++n;
    if (n == cursor_.Left()) Fail(std::string(what) + " without its line feed");
    cursor_.Skip(n + 1);
    if (n && start[n - 1] == '\r') --n;
    return std::string_view(reinterpret_cast<const char*>(start), n);
  }

  // Universal exits and "@PJL" lines; returns at the end of the input or after the line that
  // enters the language.
  bool ReadControlLines(bool stopAtEnterLanguage) {
    while (!cursor_.AtEnd()) {
      const size_t at = cursor_.Position();
      if (cursor_.StartsWith(kUniversalExit)) {
        Emit(at, "uel");
        cursor_.Skip(kUniversalExit.size());
        lastControlLine_ = {};
      } else if (cursor_.StartsWith("@PJL")) {
        const std::string_view line = Line("job-control line");
        Emit(at, "pjl", "text=" + Quoted(line));
        lastControlLine_ = line;
        if (stopAtEnterLanguage && StartsWithWords(line, "@PJL ENTER LANGUAGE")) {
          language_ = LanguageOf(line);
          return true;
        }
      } else if (cursor_.Peek() == '\r' || cursor_.Peek() == '\n') {
        cursor_.Skip(1);
      } else {
        return false;
      }
    }
    return false;
  }

  // The name after '=' of an "@PJL ENTER LANGUAGE=NAME" line, in upper case.
  static std::string LanguageOf(std::string_view line) {
    const size_t equals = line.find('=');
    std::string name;
    if (equals == std::string_view::npos) return name;
    for (char c : line.substr(equals + 1))
      if (c != ' ') name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
  }

  // Whether `line` starts with `words` (upper case), in any case.
  static bool StartsWithWords(std::string_view line, std::string_view words) {
    if (line.size() < words.size()) return false;
    for (size_t i = 0; i < words.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(line[i])) != words[i]) return false;
    return true;
  }

  void ReadJobControl() {
    if (cursor_.Peek() == '<') {
      // The ticket's XML runs up to the universal exit of the header behind it.
      size_t n = 0;
      while (n < cursor_.Left() && cursor_.Here()[n] != 0x1B) ++n;
      if (n == cursor_.Left()) Fail("QPIF ticket without a job-control header after it");
      Emit(cursor_.Position(), "qpif", "size=" + Number(static_cast<int64_t>(n)));
      cursor_.Skip(n);
    }
    framed_ = cursor_.StartsWith(kUniversalExit) || cursor_.StartsWith("@PJL");
    // A header that never enters a language is no job: a cut header, or a universal exit alone.
    if (framed_ && !ReadControlLines(true)) Fail("job-control block does not enter the language");
  }

  void ReadVersionLines() {
    while (!cursor_.AtEnd() && cursor_.Peek() == '%') {
      const size_t at = cursor_.Position();
      Emit(at, "version", "text=" + Quoted(Line("version line")));
      ++versionLines_;
    }
    if (versionLines_ == 0) Fail(cursor_.AtEnd() ? "no version line" : "no version line before the first operator");
  }

  // Operators up to and with 'EB'; a stream that ends or leaves the language before it is cut.
  void ReadOperators() {
    for (;;) {
      if (cursor_.AtEnd() || cursor_.StartsWith(kUniversalExit)) Fail("the stream ends before 'EB'");
      if (!cursor_.Has(2)) Fail("one byte where an operator should start");
      const char op[3] = {static_cast<char>(cursor_.Peek()), static_cast<char>(cursor_.Peek(1)), 0};
      const size_t start = cursor_.Position();
      cursor_.Skip(2);
      OperandReader r(cursor_, op);
      const uint64_t data = ReadOperands(op, r);
      // An image header names its mask and sample bytes itself (and its "data" is the data flag).
      if (data && std::string_view(op) != "Cq") r.Add("data", Number(static_cast<int64_t>(data)));
      if (std::string_view(op) == "Cq") AddDecoded(r, data);
      if (std::string_view(op) == "Cp")
        r.Add("decoded", data == stencilBytes_ ? std::string("ok")
                                               : Quoted(Number(static_cast<int64_t>(data)) + " bytes for " +
                                                        Number(static_cast<int64_t>(stencilBytes_)) + " of rows"));
      Emit(start, op, std::move(r.Fields()), cursor_.Position(), data);
      ++reading_.operators;
      if (data) {
        if (!cursor_.Has(data))
          Fail("data of " + Number(static_cast<int64_t>(data)) + " bytes after '" + op + "' runs past the end");
        cursor_.Skip(data);
      }
      if (std::string_view(op) == "EB") return;
    }
  }

  // After 'EB', or after a job-control block with an empty body: universal exits and PJL lines. A
  // job framed by job control, and any trailer begun, ends with its "@PJL EOJ" line.
  void ReadTrailer() {
    if (cursor_.AtEnd() && !framed_) return;
    lastControlLine_ = {};
    ReadControlLines(false);
    if (!cursor_.AtEnd())
      Fail(language_.empty() || language_ == "QNT" ? "unexpected bytes after 'EB'" : "unexpected bytes in the trailer");
    if (!StartsWithWords(lastControlLine_, "@PJL EOJ")) Fail("the job ends before its \"@PJL EOJ\" line");
  }

  // The size of the glyph record that follows, from its header word.
  // A glyph record: its kind, size and flags (the header without its size bits), for an outline
  // its point and command counts; the filler after its contents is checked.
  uint64_t GlyphRecord(OperandReader& r) {
    if (!cursor_.Has(4)) Fail("glyph record header runs past the end");
    const uint8_t* p = cursor_.Here();
    auto word = [&](std::size_t at) { return static_cast<uint32_t>(p[at] << 8 | p[at + 1]); };
    const uint32_t header = word(0) << 16 | word(2);
    // Bitmap records carry 0x400000 over their size; outline records keep it in the low 18 bits.
    const bool bitmap = (header & 0x400000) != 0;
    const uint32_t mask = bitmap ? 0x3FFFFF : 0x3FFFF;
    const uint32_t size = header & mask;
    if (size < 4) Fail("glyph record of " + Number(static_cast<int64_t>(size)) + " bytes");
    if (!cursor_.Has(size)) Fail("glyph record of " + Number(static_cast<int64_t>(size)) + " bytes runs past the end");
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%X", header & ~mask);
    r.Add("record", bitmap ? "bitmap" : "outline");
    r.Add("size", Number(static_cast<int64_t>(size)));
    r.Add("flags", flags);
    uint64_t contents = size;
    uint8_t filler = 0x11;
    if (bitmap) {
      if (size < 18) Fail("bitmap glyph record of " + Number(static_cast<int64_t>(size)) + " bytes");
      const uint32_t height = word(12), width = word(14), rowLength = p[16];
      if (rowLength != (width + 7) / 8) Fail("bitmap glyph row length does not match its width");
      // Compressed rows have no length of their own: the filler cannot be told from them.
      if (!(header & 0x2000000)) contents = 18 + static_cast<uint64_t>(rowLength) * height;
    } else {
      if (size < 8) Fail("outline glyph record of " + Number(static_cast<int64_t>(size)) + " bytes");
      const uint32_t points = word(4), commands = word(6);
      r.Add("points", Number(points));
      r.Add("commands", Number(commands));
      contents = 8 + static_cast<uint64_t>(points) * ((header & 0x200000) ? 8 : 4) + (commands + 1) / 2;
      filler = 0x22;
    }
    auto filled = [&](uint64_t from) {
      if (from > size) return false;
      for (uint64_t i = from; i < size; ++i)
        if (p[i] != filler) return false;
      return true;
    };
    if (!filled(contents)) Fail(bitmap ? "glyph record filler is not 0x11" : "glyph record filler is not 0x22");
    return size;
  }

  // 'DE': x, y, the byte 1, a zero and the word 1, either as 16-bit values or with x, y and the
  // zero as floats. Floats are only written for whole-pixel positions past 16 bits, whose bit
  // patterns never show the integer form's constants.
  void ReadDE(OperandReader& r) {
    const uint8_t* p = cursor_.Here();
    const bool integer = cursor_.Has(9) && p[4] == 1 && p[5] == 0 && p[6] == 0 && p[7] == 0 && p[8] == 1;
    if (integer) {
      r.Short("x");
      r.Short("y");
      cursor_.Skip(5);
      return;
    }
    const bool floats =
        cursor_.Has(15) && p[8] == 1 && p[9] == 0 && p[10] == 0 && p[11] == 0 && p[12] == 0 && p[13] == 0 && p[14] == 1;
    if (!floats) Fail(cursor_.Has(9) ? "operands of 'DE' match neither form" : "truncated operands of 'DE'");
    r.Float("x");
    r.Float("y");
    cursor_.Skip(7);
  }

  void Matrix(OperandReader& r) { r.Floats("matrix", 6); }

  // The image header: returns the raw bytes behind it (mask, then samples).
  uint64_t ReadImageHeader(OperandReader& r) {
    image_ = {};
    r.Float("x");
    r.Float("y");
    Matrix(r);
    image_.facts.width = r.Word("width");
    image_.facts.height = r.Word("height");
    const uint32_t mask = r.Byte("mask");
    uint64_t data = 0;
    if (mask == 2) {
      r.Need(cursor_.Unsigned(1));
      data += r.Long("maskSize");
    } else if (mask != 1) {
      throw Unreadable{"mask flag " + Number(static_cast<int64_t>(mask)) + " of 'Cq'", cursor_.Position() - 1};
    }
    image_.maskBytes = data;
    const uint32_t samples = r.Byte("data");
    if (samples == 1) return data;  // no samples, so no colour block
    if (samples != 2)
      throw Unreadable{"data flag " + Number(static_cast<int64_t>(samples)) + " of 'Cq'", cursor_.Position() - 1};
    const uint32_t format = r.Byte("format");
    if (format >= 8 && format <= 11) {
      r.Byte("depth");
      r.Word("entries");
      r.Skipped("palette", r.Need(cursor_.Unsigned(2)));
    }
    r.Need(cursor_.Unsigned(1));
    image_.facts.format = format;
    image_.facts.bitsPerSample = r.Byte("bits");
    image_.facts.method = r.Byte("method");
    image_.samples = true;
    return data + r.Long("size");
  }

  // Whether the image's sample bytes (behind its mask) unpack to its size: "ok" and the bytes they
  // make, or the reason they do not.
  void AddDecoded(OperandReader& r, uint64_t data) {
    if (samples_ == ImageSamples::kLeavePacked || !image_.samples || !cursor_.Has(data)) return;
    const std::span<const uint8_t> bytes(cursor_.Here() + image_.maskBytes, data - image_.maskBytes);
    const DecodedImage decoded = DecodeImageData(image_.facts, bytes);
    if (decoded.ok) {
      r.Add("decoded", "ok");
      r.Add("raw", Number(static_cast<int64_t>(decoded.pixels.size())));
    } else {
      r.Add("decoded", Quoted(decoded.reason));
    }
  }

  // Reads the operands of `op`; returns the byte count of the raw data behind them.
  uint64_t ReadOperands(std::string_view op, OperandReader& r) {
    auto is = [&](std::string_view a) { return op == a; };
    if (is("EB") || is("ED") || is("FB") || is("FC") || is("EF") || is("AR") || is("AC") || is("BA") || is("BC") ||
        is("BD"))
      return 0;
    if (is("EA")) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", r.Need(cursor_.Unsigned(1)));
      r.Add("byte", hex);
      return 0;
    }
    if (is("Ec")) {
      r.Byte("mode");
      r.Byte("source");
      if (r.Byte("size") == 'Q') {
        r.Float("width");
        r.Float("height");
      }
      return 0;
    }
    if (is("FH")) return r.Byte("duplex"), r.Byte("binding"), 0;
    if (is("FE")) return r.Byte("byte"), 0;
    if (is("FF")) return r.Byte("flags"), 0;
    if (is("AI")) return r.Byte("flag"), 0;
    if (is("AA")) return r.Shorts("matrix", 6), 0;
    if (is("FA")) return r.Byte("kind"), r.Word("value"), 0;
    if (is("EE")) return r.Text("name", r.Need(cursor_.Unsigned(2))), 0;
    if (is("EH")) {
      r.Word("constant");
      r.Text("name", r.Need(cursor_.Unsigned(2)));
      return 0;
    }
    if (is("Eg")) {
      r.Text("name", r.Need(cursor_.Unsigned(2)));
      Matrix(r);
      if (r.Byte("k1") == 2 && r.Byte("k2") == 'Q') {
        r.Float("width");
        r.Float("height");
      }
      return 0;
    }
    if (is("EP")) return r.Text("text", r.Need(cursor_.Unsigned(1))), 0;
    if (is("Aa") || is("Db")) return Matrix(r), 0;
    if (is("AB") || is("CG")) return r.Short("left"), r.Short("top"), r.Short("right"), r.Short("bottom"), 0;
    if (is("Ab") || is("Cg")) return r.Float("left"), r.Float("top"), r.Float("right"), r.Float("bottom"), 0;
    if (is("AD")) return r.Short("width"), 0;
    if (is("Ad")) return r.Float("width"), 0;
    if (is("AE")) return r.Byte("cap"), 0;
    if (is("AF")) return r.Byte("join"), 0;
    if (is("AG")) return r.SignedByte("limit"), 0;
    if (is("Ag")) return r.Float("limit"), 0;
    if (is("AH")) {
      if (r.Byte("style") == 6) {
        r.Short("offset");
        r.Shorts("lengths", r.Byte("n"));
      }
      return 0;
    }
    if (is("Ah")) {
      r.Byte("style");
      r.Float("offset");
      r.Floats("lengths", r.Byte("n"));
      return 0;
    }
    if (is("AJ")) return r.Byte("rule"), 0;
    if (is("AK")) return r.Byte("paint"), 0;
    if (is("AL")) return r.Byte("kind"), r.Long("value"), 0;
    if (is("AM")) return r.Byte("target"), r.Colour(false), 0;
    if (is("AN") || is("An")) {
      const bool floats = is("An");
      if (floats) r.Float("x"), r.Float("y");
      else r.Short("x"), r.Short("y");
      r.Byte("target");
      r.Colour(floats);
      r.Byte("hatch");
      return 0;
    }
    if (is("AO") || is("Ao")) {
      const bool floats = is("Ao");
      if (floats) r.Float("x"), r.Float("y");
      else r.Short("x"), r.Short("y");
      r.Byte("target");
      r.Colour(floats);
      r.Byte("constant");
      const uint64_t width = r.Word("width");
      const uint64_t height = r.Word("height");
      return height * ((width + 7) / 8);
    }
    if (is("AP")) {
      r.Short("x");
      r.Short("y");
      r.Byte("target");
      r.Byte("space");
      r.Byte("bits");
      r.Word("width");
      r.Word("height");
      r.Byte("constant");
      return r.Long("length");
    }
    if (is("AQ")) return r.Byte("target"), r.Byte("mode"), r.Colour(false), 0;
    if (is("BB")) return r.Short("x"), r.Short("y"), 0;
    if (is("Bb")) return r.Float("x"), r.Float("y"), 0;
    if (is("BP")) return r.Shorts("points", 2ull * r.Word("n")), 0;
    if (is("B0")) return r.VarInts("deltas", 2ull * r.Word("n")), 0;
    if (is("Bp")) return r.Floats("points", 2ull * r.Word("n")), 0;
    if (is("BU")) return r.Shorts("points", 6ull * r.Word("n")), 0;
    if (is("Bu")) return r.Floats("points", 6ull * r.Word("n")), 0;
    if (is("Cc")) {
      for (const char* key : {"cx", "cy", "rx", "ry", "start", "sweep"}) r.Float(key);
      return 0;
    }
    if (is("AV")) {
      r.Byte("format");
      r.Byte("depth");
      r.Word("entries");
      return r.Word("length");
    }
    if (is("Cq")) return ReadImageHeader(r);
    if (is("Cp")) {
      r.Float("x");
      r.Float("y");
      const uint64_t width = r.Word("width");
      const uint64_t height = r.Word("height");
      r.Byte("polarity");
      Matrix(r);
      const uint64_t length = r.Long("length");
      // The stencil's bits are rows of whole bytes.
      stencilBytes_ = (width + 7) / 8 * height;
      return length;
    }
    if (is("DA")) return r.Word("font"), 0;
    if (is("DC") || is("Dc")) {
      const bool floats = is("Dc");
      if (floats) r.Float("x"), r.Float("y");
      else r.Short("x"), r.Short("y");
      r.Byte("kind");
      if (floats) r.Float("advance");
      else r.Short("advance");
      return r.Word("length");
    }
    if (is("DD") || is("Dd")) {
      const bool floats = is("Dd");
      if (floats) r.Float("x"), r.Float("y");
      else r.Short("x"), r.Short("y");
      r.Byte("kind");
      const uint32_t k = r.Word("k");
      if (floats) r.Floats("advances", k);
      else r.Shorts("advances", k);
      return r.Word("length");
    }
    if (is("DE")) return ReadDE(r), GlyphRecord(r);
    if (is("DH")) return r.Long("offset"), GlyphRecord(r);
    if (is("DL")) {
      r.Add("offset", Number(static_cast<int64_t>(r.Need(cursor_.Unsigned(2))) * 64));
      return GlyphRecord(r);
    }
    if (is("DI")) return r.Short("x"), r.Short("y"), r.Long("offset"), 0;
    if (is("Di")) return r.Float("x"), r.Float("y"), r.Long("offset"), 0;
    if (is("DM") || is("Dm")) {
      if (is("Dm")) r.Float("x"), r.Float("y");
      else r.Short("x"), r.Short("y");
      r.Add("offset", Number(static_cast<int64_t>(r.Need(cursor_.Unsigned(2))) * 64));
      return 0;
    }
    char bytes[32];
    std::snprintf(bytes, sizeof bytes, "unknown operator 0x%02X 0x%02X", static_cast<unsigned char>(op[0]),
                  static_cast<unsigned char>(op[1]));
    throw Unreadable{bytes, cursor_.Position() - 2};
  }

  Cursor cursor_;
  const ImageSamples samples_;
  const QntRecordSink& sink_;
  QntReading reading_;
  struct {
    ImageDataFacts facts;
    uint64_t maskBytes = 0;
    bool samples = false;
  } image_;
  uint64_t stencilBytes_ = 0;
  int versionLines_ = 0;
  bool framed_ = false;  // the job opens with job control, so it closes with its trailer
  std::string_view lastControlLine_;
  std::string language_;  // as the job-control block enters it
};

}  // namespace

QntReading ReadQntJob(std::span<const uint8_t> job, ImageSamples samples) {
  std::vector<QntRecord> records;
  QntReading reading = ReadQntJob(
      job, [&](QntRecord& r) { records.push_back(std::move(r)); }, samples);
  reading.records = std::move(records);
  return reading;
}

QntReading ReadQntJob(std::span<const uint8_t> job, const QntRecordSink& sink, ImageSamples samples) {
  return JobReader(job, samples, sink).Read();
}

std::string FormatQntRecord(const QntRecord& record) {
  std::string line = std::to_string(record.offset) + '\t' + record.kind;
  if (!record.fields.empty()) line += '\t' + record.fields;
  return line;
}

}  // namespace qv::device
