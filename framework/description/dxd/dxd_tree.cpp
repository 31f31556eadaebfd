#include "framework/description/dxd/dxd_tree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/description/dxd/dxd_image.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"

using Qvpf::CompareNoCaseAsciiW;
using Qvpf::GetFileSizeByName;
using Qvpf::WideToUtf8;

namespace {

constexpr DWORD kReadChunk = 16 * 1024;

enum CharClass { kQuote = 0, kOpenParen, kCloseParen, kOpenBrace, kCloseBrace, kOrdinary, kBlank, kLineEnd, kEscape };

// The class of every byte, as ClassifyChar gives it.
constexpr std::array<std::uint8_t, 256> kClassOf = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kOrdinary);
  table['"'] = kQuote;
  table['('] = kOpenParen;
  table[')'] = kCloseParen;
  table['{'] = kOpenBrace;
  table['}'] = kCloseBrace;
  table[' '] = table['\t'] = kBlank;
  table['\r'] = table['\n'] = kLineEnd;
  table['%'] = kEscape;
  return table;
}();

// Passes over the bytes from `at` that are none of `Stops` (with `Invert`: that are among them),
// sixteen at a time while sixteen are there. `stopped` tells whether the run's end was found;
// otherwise the caller finishes the run byte by byte. Each state's stops are exactly the bytes that
// kRunOf leaves out of its runs.
template <bool Invert, char... Stops>
const char* SkipRun(const char* at, const char* end, bool& stopped) {
  stopped = false;
#if defined(__SSE2__)
  while (end - at >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i stop = _mm_setzero_si128();
    ((stop = _mm_or_si128(stop, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(Stops)))), ...);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stop));
    if (Invert) mask ^= 0xFFFFu;
    if (mask != 0) {
      stopped = true;
      return at + std::countr_zero(mask);
    }
    at += 16;
  }
#endif
  (void)end;
  return at;
}

int ClassOf(int c) { return c < 0 ? int{kOrdinary} : int{kClassOf[static_cast<unsigned char>(c)]}; }

// Bytes that a state only appends to its token, with no other effect, so that a run of them can be
// taken whole (or, for blanks before a token, passed over): in a token, ordinary bytes, ')' and
// '%'; in quotes (without a pending escape), everything but '"' and '%'; in parentheses, everything
// but blanks, line ends and parentheses. '*' and '/' may open a comment outside quotes and are left
// to the character rules there.
constexpr std::uint8_t kRunInToken = 1;
constexpr std::uint8_t kRunInQuotes = 2;
constexpr std::uint8_t kRunInParentheses = 4;
// Blanks before a token, which that state passes over.
constexpr std::uint8_t kRunBeforeToken = 8;
constexpr std::array<std::uint8_t, 256> kRunOf = [] {
  std::array<std::uint8_t, 256> table{};
  // A NUL byte is taken one at a time, so that the line notes it (see CDxdTree::Append).
  for (int c = 1; c < 256; ++c) {
    const int cls = kClassOf[c];
    const bool comment = c == '*' || c == '/';
    std::uint8_t bits = 0;
    if (!comment && (cls == kOrdinary || cls == kCloseParen || cls == kEscape)) bits |= kRunInToken;
    if (cls != kQuote && cls != kEscape) bits |= kRunInQuotes;
    if (!comment && cls != kBlank && cls != kLineEnd && cls != kOpenParen && cls != kCloseParen)
      bits |= kRunInParentheses;
    if (cls == kBlank) bits |= kRunBeforeToken;
    table[c] = bits;
  }
  return table;
}();

// Chosen once per process: a description cannot be written so that its values all share one hash
// and turn each table look-up into a walk of every value (nothing the hash decides is ever stored).
std::uint64_t ProcessHashSeed() {
  static const std::uint64_t seed = []() -> std::uint64_t {
    try {
      std::random_device device;
      return (std::uint64_t{device()} << 32) ^ device();
    } catch (const std::exception&) {
      // No entropy source: the clock still differs from one process to the next.
      return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
  }();
  return seed;
}

// A hash of a text, eight bytes at a time, for the tables of one load or pack (it is never stored).
std::uint64_t TextHash(std::string_view text) {
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = (text.size() * kMix) ^ ProcessHashSeed();
  const char* at = text.data();
  std::size_t left = text.size();
  for (; left >= 8; at += 8, left -= 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    hash = std::rotl((hash ^ word) * kMix, 29);
  }
  if (left != 0) {
    // The last bytes are read as whole words, not copied one by one: the word ending at the text's
    // end, or for a text of under eight bytes two that may overlap. Equal texts read equal words.
    std::uint64_t word = 0;
    if (text.size() >= 8) {
      std::memcpy(&word, text.data() + text.size() - 8, 8);
      word >>= 8 * (8 - left);
    } else if (left >= 4) {
      std::uint32_t low = 0, high = 0;
      std::memcpy(&low, at, 4);
      std::memcpy(&high, at + left - 4, 4);
      word = low | (std::uint64_t{high} << 32);
    } else {
      const auto byte = [](char c) { return std::uint64_t{static_cast<unsigned char>(c)}; };
      word = byte(at[0]) | byte(at[left / 2]) << 8 | byte(at[left - 1]) << 16;
    }
    hash = std::rotl((hash ^ word) * kMix, 29);
  }
  hash = (hash ^ (hash >> 32)) * kMix;
  return hash ^ (hash >> 29);
}

bool SamePath(const std::u16string& a, const std::u16string& b) { return CompareNoCaseAsciiW(a, b) == 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CDxdArena

void* CDxdArena::Allocate(std::size_t size, std::size_t align) {
  // `align` is a power of two.
  const std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(next_)) & (align - 1);
  if (next_ && pad + size <= left_) {
    std::byte* at = next_ + pad;
    next_ = at + size;
    left_ -= pad + size;
    return at;
  }
  if (size > kBlockSize / 4) {
    // A block of its own; the current block keeps serving small requests.
    blocks_.push_back(std::make_unique<std::byte[]>(size));
    return blocks_.back().get();
  }
  blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockSize));
  next_ = blocks_.back().get() + size;
  left_ = kBlockSize - size;
  return blocks_.back().get();
}

std::string_view CDxdArena::Copy(std::string_view text) {
  if (text.empty()) return {};
  auto* copy = static_cast<char*>(Allocate(text.size(), 1));
  std::memcpy(copy, text.data(), text.size());
  return {copy, text.size()};
}

// ---------------------------------------------------------------------------------------------
// CParseNode

const std::string CParseNode::kNoKeyword;

CParseNode::~CParseNode() {
  if (parent_ && parent_->firstChild_ == this) parent_->firstChild_ = nullptr;
  // Everything this node takes down is collected and destroyed here, without recursion, so that a
  // block nested a hundred thousand levels deep is no threat to the stack.
  std::vector<CParseNode*> doomed;
  if (firstChild_) doomed.push_back(firstChild_);
  if (order_ != 0) {
    // A node inside a list leaves it; its followers stay.
    prev_->next_ = next_;
    if (next_) {
      next_->prev_ = prev_;
    } else {
      CParseNode* first = prev_;
      while (first->order_ != 0) first = first->prev_;
      if (first->prev_ == this) first->prev_ = prev_;
    }
  } else if (next_) {
    doomed.push_back(next_);
  }
  while (!doomed.empty()) {
    CParseNode* node = doomed.back();
    doomed.pop_back();
    if (node->firstChild_) doomed.push_back(node->firstChild_);
    if (node->next_) doomed.push_back(node->next_);
    // Unlinked first, so that its own destructor touches nothing of the tree.
    node->parent_ = node->firstChild_ = node->prev_ = node->next_ = nullptr;
    node->order_ = 0;
    delete node;
  }
}

// ---------------------------------------------------------------------------------------------
// Construction and loading

CDxdTree::CDxdTree() : root_(new (arena_) CParseNode) {
  Reset();
  ResetLoadBudget();
}

CDxdTree::CDxdTree(const std::u16string& path) : CDxdTree() { LoadFile(path); }

CDxdTree::~CDxdTree() {
  // The nodes hold nothing of their own: the arena releases the whole tree at once.
  CloseAllSources();
}

void CDxdTree::Reset() {
  current_ = root_;
  depth_ = 0;
  defines_.clear();
  defineLengths_ = 0;
  defineFirstBytes_.reset();
  levelStack_.assign(1, root_);
  if (!root_->prev_) root_->prev_ = root_;
}

void CDxdTree::ResetLoadBudget() {
  filesOpened_ = 0;
  bytesRead_ = 0;
  expansionBytes_ = 0;
}

template <typename Step>
void CDxdTree::Load(Step step) {
  Reset();
  try {
    step();
  } catch (...) {
    // The including files are not resumed; every file opened for this load is closed.
    CloseAllSources();
    throw;
  }
  // A file looked into and not read (an OpenFile of its own may not take it) is closed as well.
  probe_ = {};
}

void CDxdTree::LoadFile(const std::u16string& path) {
  Load([&] {
    // Only here may IsPackedFile keep the text file it opened: the parse that follows reads it.
    keepProbe_ = true;
    bool packed = false;
    try {
      packed = IsPackedFile(path);
    } catch (...) {
      keepProbe_ = false;
      throw;
    }
    keepProbe_ = false;
    if (packed) {
      CountFile(path, static_cast<std::size_t>(GetFileSizeByName(path)));
      CDxdImage image(path);
      MergeImage(image, 0);
    } else {
      ParseFile(path);
    }
  });
}

void CDxdTree::LoadText(std::string_view text, const std::u16string& path) {
  Load([&] {
    OpenView(path, text);
    ParseOpenSource();
  });
}

void CDxdTree::LoadImage(const CDxdImage& image) {
  Load([&] { MergeImage(image, 0); });
}

CParseNode* CDxdTree::GetRoot() const { return root_; }

bool CDxdTree::Walk(const CParseNode* node, int level) const {
  // Depth first over the subtree; the walk has no effect beyond visiting.
  std::vector<std::pair<const CParseNode*, int>> pending;
  pending.emplace_back(node ? node : root_, level);
  while (!pending.empty()) {
    auto [visit, visitLevel] = pending.back();
    pending.pop_back();
    if (visit->GetNextSibling() && visit != node) pending.emplace_back(visit->GetNextSibling(), visitLevel);
    if (visit->GetFirstChild()) pending.emplace_back(visit->GetFirstChild(), visitLevel + 1);
  }
  return true;
}

int CDxdTree::GetDepth() const { return depth_; }

bool CDxdTree::IsPackedFile(const std::u16string& path) {
  probe_ = {};
  // Opened first and sized from the open file: one open instead of a folder search and an open.
  // A file that does not open is answered as before: not packed when the folder search finds no
  // file past a header's size, not found otherwise.
  auto file = std::make_unique<CQvFile>();
  if (!file->Open(path, CQvFile::kModeRead)) {
    if (GetFileSizeByName(path) <= kDxdHeaderSize) return false;
    throw std::invalid_argument(WideToUtf8(path) + " is not found");
  }
  const DWORD size = file->GetSize();
  if (size <= kDxdHeaderSize) return false;
  if (!keepProbe_) {
    // Asked outside a load, the file is closed again at once, so that nothing holds it after the
    // answer.
    unsigned char marker[2] = {0xFF, 0xFF};
    if (file->Read(marker, 2) != 2) return false;
    return marker[0] == 0 && marker[1] == 0;
  }
  // Inside a load the first chunk is read at once: a text file is kept open for OpenFile, which
  // parses these bytes and reads on from there, with the size found here.
  std::string read(std::min<std::size_t>(size, kReadChunk), '\0');
  read.resize(file->Read(read.data(), static_cast<DWORD>(read.size())));
  if (read.size() < 2) return false;
  if (read[0] == '\0' && read[1] == '\0') return true;
  probe_.path = path;
  probe_.file = std::move(file);
  probe_.read = std::move(read);
  probe_.size = size;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Files

void CDxdTree::CheckInclude(const std::u16string& path) const {
  for (const auto& open : sources_) {
    if (SamePath(open->path, path)) throw std::invalid_argument(WideToUtf8(path) + " includes itself");
  }
  if (sources_.size() > static_cast<std::size_t>(kMaxIncludeDepth)) {
    throw std::invalid_argument(WideToUtf8(path) + " is included more than 16 levels deep");
  }
}

void CDxdTree::ParseFile(const std::u16string& path) {
  CheckInclude(path);
  if (!OpenFile(path)) throw std::invalid_argument(WideToUtf8(path) + " is not found");
  ParseOpenSource();
}

void CDxdTree::ParseIncluded(const std::u16string& path) {
  // Opening the included file empties the push-back slot: a brace after the include line is not
  // kept, so a block cannot end up hung on the included file's last entry; its close brace is
  // then reported as one too many.
  ParseFile(path);
}

std::vector<std::u16string> CDxdTree::ListIncludedFiles(const std::vector<std::u16string>& files) {
  std::vector<std::u16string> found;
  // Every text file is read through the tokenizer: a keyword can be spelt with escapes or quoted
  // ("*INC%LUDE:"), so no search of the raw bytes can tell that a file includes nothing. One scanner
  // counts files and bytes for the whole set as a load does, so a hostile fan-out ends at the same
  // limits; a file already found is not read again.
  CDxdTree scanner;
  for (const auto& path : files) {
    if (std::any_of(found.begin(), found.end(), [&](const std::u16string& known) { return SamePath(known, path); }))
      continue;
    try {
      if (scanner.IsPackedFile(path) || !scanner.OpenFile(path)) continue;
      scanner.ScanIncludes(found);
    } catch (const std::invalid_argument&) {
      // Left to the load, which reports it.
    }
    scanner.CloseAllSources();
  }
  return found;
}

void CDxdTree::ScanIncludes(std::vector<std::u16string>& found) {
  while (ReadLine()) {
    if (!IsIncludeKeyword(tokens_[0])) continue;
    const std::u16string path = GetDirectory(source_->path) + qv::Utf8ToUtf16(tokens_[1]);
    // A file already found has had its includes listed (or is being scanned, a cycle the load
    // reports).
    if (std::any_of(found.begin(), found.end(), [&](const std::u16string& known) { return SamePath(known, path); }))
      continue;
    found.push_back(path);
    CheckInclude(path);
    if (!OpenFile(path)) throw std::invalid_argument(WideToUtf8(path) + " is not found");
    ScanIncludes(found);
  }
  CloseFile();
}

void CDxdTree::ParseOpenSource() {
  std::string expanded;
  while (ReadLine()) {
    const std::string& keyword = tokens_[0];
    // An empty line (every CR LF line end makes one) has nothing to dispatch.
    if (keyword.empty()) continue;
    const bool include = IsIncludeKeyword(keyword);
    const bool define = !include && IsDefineKeyword(keyword);
    const bool entry = !include && !define && IsEntryKeyword(keyword);
    // Texts are stored NUL-terminated once packed: a NUL inside a line that is used would cut its
    // text short there. Lines that are not used (no entry, include or define) are ignored whole.
    if ((include || define || entry) && lineHasNul_)
      throw std::invalid_argument(WideToUtf8(source_->path) + ": a NUL byte inside an entry");
    if (include) {
      ParseIncluded(GetDirectory(source_->path) + qv::Utf8ToUtf16(tokens_[1]));
    } else if (define) {
      if (defines_.try_emplace(tokens_[1], tokens_[2]).second) NoteDefine(tokens_[1]);
    } else if (entry) {
      AddEntry(keyword, Expand(tokens_[1], expanded));
    } else if (IsOpenBrace(keyword)) {
      OpenBlock();
    } else if (IsCloseBrace(keyword)) {
      if (!CloseBlock()) throw std::invalid_argument("too many close braces");
    }
  }
  if (depth_ > 0) throw std::invalid_argument("lack of close brace");
  CloseFile();
}

namespace {

std::string LoadLimitError(const std::u16string& path, const std::string& what) {
  return WideToUtf8(path) + ": the load " + what + " (the limit of one description load)";
}

}  // namespace

void CDxdTree::CountFile(const std::u16string& path, std::size_t bytes) {
  if (filesOpened_ >= kMaxFilesPerLoad)
    throw std::invalid_argument(LoadLimitError(path, "opens more than " + std::to_string(kMaxFilesPerLoad) + " files"));
  ++filesOpened_;
  if (bytes > kMaxBytesPerLoad - bytesRead_)
    throw std::invalid_argument(
        LoadLimitError(path, "reads more than " + std::to_string(kMaxBytesPerLoad >> 20) + " MiB"));
  bytesRead_ += bytes;
}

bool CDxdTree::OpenFile(const std::u16string& path) {
  // The file IsPackedFile has just looked into is read on, with the bytes it read, rather than
  // opened a second time.
  Probe probe = std::move(probe_);
  probe_ = {};
  std::unique_ptr<CQvFile> file;
  std::size_t size = 0;
  if (probe.file && probe.path == path) {
    file = std::move(probe.file);
    size = probe.size;
  } else {
    probe.read.clear();
    file = std::make_unique<CQvFile>();
    if (!file->Open(path, CQvFile::kModeRead)) {
      CountFile(path, 0);
      return false;
    }
    size = file->GetSize();
  }
  // The whole file counts as it opens, so that a load past the bound ends before reading it.
  CountFile(path, size);
  auto source = std::make_unique<Source>();
  source->counted = size;
  source->path = path;
  source->file = std::move(file);
  source->fileDone = false;
  source->bytesRead = &bytesRead_;
  source->buffer = std::move(probe.read);
  source->consumed = source->buffer.size();
  source->next = source->buffer.data();
  source->end = source->next + source->buffer.size();
  PushSource(std::move(source));
  return true;
}

void CDxdTree::OpenText(const std::u16string& path, std::string bytes) {
  CountFile(path, bytes.size());
  auto source = std::make_unique<Source>();
  source->path = path;
  source->buffer = std::move(bytes);
  source->next = source->buffer.data();
  source->end = source->next + source->buffer.size();
  PushSource(std::move(source));
}

void CDxdTree::OpenView(const std::u16string& path, std::string_view text) {
  CountFile(path, text.size());
  auto source = std::make_unique<Source>();
  source->path = path;
  source->next = text.data();
  source->end = text.data() + text.size();
  PushSource(std::move(source));
}

void CDxdTree::PushSource(std::unique_ptr<Source> source) {
  sources_.push_back(std::move(source));
  source_ = sources_.back().get();
  pushBack_ = -1;
}

void CDxdTree::CloseFile() {
  if (sources_.empty()) return;
  if (sources_.back()->file) sources_.back()->file->Close();
  sources_.pop_back();
  source_ = sources_.empty() ? nullptr : sources_.back().get();
}

void CDxdTree::CloseAllSources() {
  while (!sources_.empty()) CloseFile();
  probe_ = {};
  pushBack_ = -1;
}

bool CDxdTree::Source::ReadChunk() {
  if (fileDone) return false;
  // A chunk is as long as what the file still holds by its size (a small file needs no full
  // buffer); past that size a short read finds the end, or what the file grew by.
  const std::size_t left = counted > consumed ? counted - consumed : 0;
  const DWORD want = left == 0 ? 4096 : static_cast<DWORD>(std::min<std::size_t>(left, kReadChunk));
  buffer.resize(want);
  const DWORD got = file->Read(buffer.data(), want);
  next = buffer.data();
  end = next + got;
  if (got == 0) fileDone = true;
  consumed += got;
  if (bytesRead && consumed > counted) {
    const std::size_t more = consumed - counted;
    if (more > kMaxBytesPerLoad - *bytesRead)
      throw std::invalid_argument(
          LoadLimitError(path, "reads more than " + std::to_string(kMaxBytesPerLoad >> 20) + " MiB"));
    *bytesRead += more;
    counted = consumed;
  }
  return got != 0;
}

int CDxdTree::ReadChar() { return NextChar(); }

int CDxdTree::UnreadChar(int c) {
  if (pushBack_ != -1) return -1;
  pushBack_ = c;
  return c;
}

bool CDxdTree::AtEndOfFile() const { return AtEnd(); }

std::u16string CDxdTree::GetDirectory(const std::u16string& path) const {
  const auto slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// ---------------------------------------------------------------------------------------------
// Lines and tokens

int CDxdTree::ClassifyChar(int c) const { return ClassOf(c); }

void CDxdTree::AppendChar(int c) {
  // The end of the file is not a character: it never lands in a token.
  Append(c);
}

int CDxdTree::SkipComment(int c) { return Comment(c); }

int CDxdTree::Comment(int c) {
  if (c != '*' && c != '/') return c;
  if (pushBack_ == -1 && source_ && source_->Refill()) {
    // The next byte is looked at where it lies: reading it and pushing it back would come to the
    // same.
    const char next = *source_->next;
    if (next != (c == '*' ? '%' : '/')) return c;
    ++source_->next;
    return RestOfComment();
  }
  const int next = NextChar();
  if ((c == '*' && next == '%') || (c == '/' && next == '/')) return RestOfComment();
  UnreadChar(next);
  return c;
}

int CDxdTree::RestOfComment() {
  // The comment runs to the end of its line; the line end itself is what the line sees, so a
  // comment never swallows the line after it, whatever the line-end convention of the file.
  // Nothing is pushed back now: the rest of the comment is searched a chunk at a time.
  while (source_ && source_->Refill()) {
    const char* at = source_->next;
    while (at != source_->end && *at != '\r' && *at != '\n') ++at;
    if (at != source_->end) {
      source_->next = at + 1;
      return static_cast<unsigned char>(*at);
    }
    source_->next = at;
  }
  return -1;
}

inline bool CDxdTree::TakeRun(TokenState state) {
  std::uint8_t bit = 0;
  switch (state) {
    case TokenState::kInToken: bit = kRunInToken; break;
    case TokenState::kInQuotes: bit = escape_ ? 0 : kRunInQuotes; break;
    case TokenState::kInParentheses: bit = kRunInParentheses; break;
    case TokenState::kBeforeToken: bit = kRunBeforeToken; break;
    default: break;
  }
  // Most runs after a token's first byte or a single blank are empty: the byte the character
  // rules take is found here, without a call or a scan.
  const char* from = source_->next;
  if (bit == 0 || from == source_->end || !(kRunOf[static_cast<unsigned char>(*from)] & bit)) return false;
  return ScanRun(state, bit);
}

bool CDxdTree::ScanRun(TokenState state, std::uint8_t bit) {
  const char* from = source_->next;
  const char* end = source_->end;
  const char* at = from;
  bool stopped = false;
  switch (state) {
    case TokenState::kInToken:
      at = SkipRun<false, '"', '(', '{', '}', ' ', '\t', '\r', '\n', '*', '/', '\0'>(at, end, stopped);
      break;
    case TokenState::kInQuotes: at = SkipRun<false, '"', '%', '\0'>(at, end, stopped); break;
    case TokenState::kInParentheses:
      at = SkipRun<false, ' ', '\t', '\r', '\n', '(', ')', '*', '/', '\0'>(at, end, stopped);
      break;
    case TokenState::kBeforeToken: at = SkipRun<true, ' ', '\t'>(at, end, stopped); break;
    default: break;
  }
  if (!stopped)
    while (at != end && (kRunOf[static_cast<unsigned char>(*at)] & bit)) ++at;
  if (at == from) return false;
  if (state != TokenState::kBeforeToken) tokens_[tokenIndex_].append(from, static_cast<std::size_t>(at - from));
  source_->next = at;
  return true;
}

void CDxdTree::SkipRestOfLine(TokenState state) {
  while (source_ && source_->Refill()) {
    if (state == TokenState::kInQuotes) {
      source_->next = source_->end;
      continue;
    }
    // Outside quotes the first line end ends the line, comment or not.
    const char* at = source_->next;
    while (at != source_->end && *at != '\r' && *at != '\n') ++at;
    if (at != source_->end) {
      source_->next = at + 1;
      return;
    }
    source_->next = at;
  }
}

bool CDxdTree::ReadPlainLine() {
  // Most lines are blanks and words, a brace, a comment or a short quoted value: they are split
  // here in one pass over the buffer, to the same tokens and read position as the character rules
  // give. Anything rarer (parentheses, a '%' escape or a line end inside quotes, a quote inside a
  // word, a NUL byte, a token or comment opener cut by the buffer's end) is left to them, untouched.
  // The line's end is looked for only when the line needs it: a brace or a pushed-back one ends the
  // split early, and scanning ahead to the line end for it would make a long line of braces cost
  // its length once per brace.
  const char* const begin = source_->next;
  const char* const end = source_->end;
  bool stopped = false;
  const auto isLineEnd = [](char c) { return c == '\r' || c == '\n'; };
  const auto opensComment = [](const char* at) {
    // The caller has made sure the byte after a '*' or '/' is in the buffer.
    return (at[0] == '*' && at[1] == '%') || (at[0] == '/' && at[1] == '/');
  };
  std::string_view words[3];
  int count = 0;  // tokens ended by a blank or a closing quote, as tokenIndex_ counts them
  const char* at = begin;
  const char* eol = nullptr;  // the line's end, once a scan has met it
  int pushed = -1;
  const char* resume = nullptr;  // where the next line starts, when not after this line's end
  while (count < 3) {
    at = SkipRun<true, ' ', '\t'>(at, end, stopped);
    if (!stopped)
      while (at != end && (*at == ' ' || *at == '\t')) ++at;
    if (at == end) return false;
    if (isLineEnd(*at)) {
      eol = at;
      break;
    }
    if ((*at == '*' || *at == '/') && at + 1 == end) return false;
    if (opensComment(at)) break;
    const char c = *at;
    if (c == '{' || c == '}') {
      // A brace stands alone: as the first token it is the line, after a token it is pushed back.
      if (count == 0) {
        words[0] = {at, 1};
      } else {
        pushed = static_cast<unsigned char>(c);
      }
      resume = at + 1;
      break;
    }
    if (c == '(' || c == '\0') return false;
    if (c == '"') {
      const char* close = at + 1;
      while (close != end && *close != '"' && *close != '%' && *close != '\0' && !isLineEnd(*close)) ++close;
      if (close == end || *close != '"') return false;
      words[count++] = {at + 1, static_cast<std::size_t>(close - at - 1)};
      at = close + 1;
      continue;
    }
    // A word runs to a blank, a brace, a line end or a comment; '*' and '/' that open none are part
    // of it. A word that reaches the buffer's end may go on in the next read.
    const char* word = at;
    for (++at;;) {
      at = SkipRun<false, '"', '(', '{', '}', ' ', '\t', '\r', '\n', '*', '/', '\0'>(at, end, stopped);
      if (!stopped)
        while (at != end && (kRunOf[static_cast<unsigned char>(*at)] & kRunInToken)) ++at;
      if (at == end) return false;
      const char d = *at;
      if (d == '"' || d == '(' || d == '\0') return false;
      if (d != '*' && d != '/') break;
      if (at + 1 == end) return false;
      if (opensComment(at)) break;
      ++at;
    }
    words[count] = {word, static_cast<std::size_t>(at - word)};
    if (isLineEnd(*at)) {
      eol = at;
      break;
    }
    if (*at == '*' || *at == '/') break;  // the word ended at a comment
    if (*at == '{' || *at == '}') {
      pushed = static_cast<unsigned char>(*at);
      resume = at + 1;
      break;
    }
    ++count;
  }
  if (!resume) {
    // Past the third token, or in a comment, the rest of the line is ignored. A CR LF line end is
    // taken whole.
    if (!eol) {
      eol = SkipRun<false, '\r', '\n'>(at, end, stopped);
      if (!stopped)
        while (eol != end && !isLineEnd(*eol)) ++eol;
      if (eol == end) return false;
    }
    resume = eol + 1;
    if (*eol == '\r' && resume != end && *resume == '\n') ++resume;
  }
  // ReadLine has emptied the tokens.
  for (int i = 0; i < 3; ++i)
    if (!words[i].empty()) tokens_[i].append(words[i].data(), words[i].size());
  source_->next = resume;
  pushBack_ = pushed;
  return true;
}

bool CDxdTree::ReadLine() {
  for (auto& token : tokens_) token.clear();
  lineHasNul_ = false;
  tokenIndex_ = 0;
  nesting_ = 0;
  escape_ = false;
  if (AtEnd()) return false;
  if (pushBack_ == -1 && ReadPlainLine()) return true;
  TokenState state = TokenState::kBeforeToken;
  for (;;) {
    // Here a byte is waiting: the pushed-back one, or one in the source's buffer.
    if (pushBack_ == -1) {
      if (tokenIndex_ >= 3) {
        // Characters after the third token are read and ignored.
        SkipRestOfLine(state);
        return true;
      }
      if (TakeRun(state)) {
        if (AtEnd()) return true;
        continue;
      }
    }
    int c = NextChar();
    if (state != TokenState::kInQuotes) {
      c = Comment(c);
      if (c == -1 || ClassOf(c) == kLineEnd) {
        // A CR LF line end is taken whole when its LF is already in the buffer: the empty line
        // that the LF alone would make holds nothing that the readers of lines use.
        if (c == '\r' && pushBack_ == -1 && source_->next != source_->end && *source_->next == '\n') ++source_->next;
        return true;
      }
    }
    if (tokenIndex_ < 3) {
      switch (state) {
        case TokenState::kBeforeToken: state = CDxdTree::OnCharBeforeToken(c); break;
        case TokenState::kInToken: state = CDxdTree::OnCharInToken(c); break;
        case TokenState::kInQuotes: state = CDxdTree::OnCharInQuotes(c); break;
        case TokenState::kInParentheses: state = CDxdTree::OnCharInParentheses(c); break;
        case TokenState::kEndLine: break;
      }
      if (state == TokenState::kEndLine) return true;
    }
    if (AtEnd()) return true;
  }
}

CDxdTree::TokenState CDxdTree::OnCharBeforeToken(int c) {
  switch (ClassOf(c)) {
    case kQuote: escape_ = false; return TokenState::kInQuotes;
    case kOpenParen:
      Append(c);
      nesting_ = 1;
      return TokenState::kInParentheses;
    case kOpenBrace:
    case kCloseBrace:
      // A brace stands alone: as the first token it is the line; after an entry it is pushed back
      // and read as the next line.
      if (tokenIndex_ == 0) {
        Append(c);
      } else {
        UnreadChar(c);
      }
      return TokenState::kEndLine;
    case kBlank:
    case kLineEnd: return TokenState::kBeforeToken;
    default:  // ')', ordinary, '%'
      Append(c);
      return TokenState::kInToken;
  }
}

CDxdTree::TokenState CDxdTree::OnCharInToken(int c) {
  switch (ClassOf(c)) {
    case kQuote:
      nesting_ = 0;
      ++tokenIndex_;
      escape_ = false;
      return TokenState::kInQuotes;
    case kOpenParen:
      Append(c);
      nesting_ = 1;
      return TokenState::kInParentheses;
    case kOpenBrace:
    case kCloseBrace: UnreadChar(c); return TokenState::kEndLine;
    case kBlank:
      nesting_ = 0;
      ++tokenIndex_;
      return TokenState::kBeforeToken;
    case kLineEnd: return TokenState::kInToken;
    default:  // ')', ordinary, '%'
      Append(c);
      return TokenState::kInToken;
  }
}

CDxdTree::TokenState CDxdTree::OnCharInParentheses(int c) {
  switch (ClassOf(c)) {
    case kBlank:
    case kLineEnd: return TokenState::kInParentheses;  // blanks inside parentheses are dropped
    case kOpenParen:
      Append(c);
      ++nesting_;
      return TokenState::kInParentheses;
    case kCloseParen:
      Append(c);
      if (--nesting_ == 0) {
        ++tokenIndex_;
        return TokenState::kBeforeToken;
      }
      return TokenState::kInParentheses;
    default: Append(c); return TokenState::kInParentheses;
  }
}

CDxdTree::TokenState CDxdTree::OnCharInQuotes(int c) {
  const int cls = ClassOf(c);
  if (cls == kQuote && !escape_) {
    ++tokenIndex_;
    return TokenState::kBeforeToken;
  }
  if (cls == kEscape && !escape_) {
    escape_ = true;
    return TokenState::kInQuotes;
  }
  Append(c);
  escape_ = false;
  return TokenState::kInQuotes;
}

// The keyword tests compare as string views: the lengths first, the bytes only when they agree.
bool CDxdTree::IsIncludeKeyword(const std::string& token) const {
  const std::string_view text(token);
  return text == "*INCLUDE:" || text == "#INCLUDE";
}

bool CDxdTree::IsDefineKeyword(const std::string& token) const { return std::string_view(token) == "#DEFINE"; }

bool CDxdTree::IsEntryKeyword(const std::string& token) const { return !token.empty() && token.back() == ':'; }

bool CDxdTree::IsOpenBrace(const std::string& token) const { return std::string_view(token) == "{"; }

bool CDxdTree::IsCloseBrace(const std::string& token) const { return std::string_view(token) == "}"; }

bool CDxdTree::IsMergedBlockKeyword(const std::string& keyword) const {
  const std::string_view text(keyword);
  return text == "*Feature:" || text == "*Option:" || text == "*MinMaxSb:" || text == "*MinMaxDb:" ||
         text == "*InhibitCharsSb:" || text == "*InhibitCharsDb:";
}

bool CDxdTree::IsLayoutKeyword(const std::string& keyword) const {
  const std::string_view text(keyword);
  return text == "*Tab:" || text == "*Dialog:" || text == "*PropSheet:" || text == "*PropPage:" || text == "*Menu:" ||
         text == "*Constraint:" || text == "*MenuSeparator:";
}

// ---------------------------------------------------------------------------------------------
// #DEFINE expansion

std::vector<std::string> CDxdTree::SplitAtDots(const std::string& value) const {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto dot = value.find('.', start);
    if (dot == std::string::npos) {
      parts.push_back(value.substr(start));
      return parts;
    }
    parts.push_back(value.substr(start, dot - start));
    start = dot + 1;
  }
}

void CDxdTree::NoteDefine(std::string_view name) {
  defineLengths_ |= std::uint64_t{1} << std::min<std::size_t>(name.size(), 63);
  if (!name.empty()) defineFirstBytes_.set(static_cast<unsigned char>(name.front()));
}

bool CDxdTree::MayBeDefined(std::string_view part) const {
  if (!(defineLengths_ & (std::uint64_t{1} << std::min<std::size_t>(part.size(), 63)))) return false;
  return part.empty() || defineFirstBytes_.test(static_cast<unsigned char>(part.front()));
}

std::string CDxdTree::ExpandValue(const std::string& value) {
  std::string expanded;
  return std::string(Expand(value, expanded));
}

std::string_view CDxdTree::Expand(const std::string& value, std::string& expanded) {
  if (defines_.empty()) return value;
  // The length is worked out before any text is copied, so a value that would grow past the
  // bounds costs no memory; a value in which no part is defined is used as it is.
  // Each part counts with the dot after it; the running length only grows, so it passes the bounds
  // exactly when the whole result does.
  const std::string_view text(value);
  std::size_t length = 0;
  bool defined = false;
  for (std::size_t start = 0;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    const auto define = MayBeDefined(part) ? defines_.find(part) : defines_.end();
    if (define == defines_.end()) {
      length += part.size();
    } else {
      length += define->second.size();
      defined = true;
    }
    if (dot != std::string_view::npos) ++length;
    if (length > kMaxExpandedValue && length > value.size())
      throw std::invalid_argument("#DEFINE expansion makes a value longer than " +
                                  std::to_string(kMaxExpandedValue >> 10) + " KiB (the limit of one value)");
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (!defined) return value;
  if (length > value.size()) {
    const std::size_t growth = length - value.size();
    if (growth > kMaxExpansionPerLoad - expansionBytes_)
      throw std::invalid_argument("#DEFINE expansion adds more than " + std::to_string(kMaxExpansionPerLoad >> 20) +
                                  " MiB to the load (the limit of one description load)");
    expansionBytes_ += growth;
  }
  expanded.clear();
  expanded.reserve(length);
  for (std::size_t start = 0;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    const auto define = defines_.find(part);
    expanded += define == defines_.end() ? part : std::string_view(define->second);
    if (dot == std::string_view::npos) break;
    expanded.push_back('.');
    start = dot + 1;
  }
  return expanded;
}

// ---------------------------------------------------------------------------------------------
// Blocks and entries

namespace {

// Levels up to this many nodes are searched node by node, as the search order reads; longer ones
// get a lookup table.
constexpr std::uint32_t kLookupThreshold = 24;

std::uint64_t EntryHash(const std::string* keyword, std::string_view value) {
  const std::uint64_t k = reinterpret_cast<std::uintptr_t>(keyword) * 0x9E3779B97F4A7C15ull;
  return TextHash(value) ^ std::rotl(k, 32);
}

}  // namespace

void CDxdTree::EntryTable::Place(const Slot& slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = slot.hash & mask;
  while (slots_[at].node) at = (at + 1) & mask;
  slots_[at] = slot;
}

void CDxdTree::EntryTable::Add(std::uint64_t hash, CParseNode* node) {
  if (2 * (used_ + 1) > slots_.size()) {
    std::vector<Slot> old(std::max<std::size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    for (const Slot& slot : old)
      if (slot.node) Place(slot);
  }
  Place({hash, node});
  ++used_;
}

void CDxdTree::EntryTable::Remove(std::uint64_t hash, CParseNode* node) {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = hash & mask;
  while (slots_[hole].node && slots_[hole].node != node) hole = (hole + 1) & mask;
  if (!slots_[hole].node) return;
  // The slots after the hole that would no longer be reached past it move back into it, so that
  // no search stops early at the empty slot.
  for (std::size_t at = (hole + 1) & mask; slots_[at].node; at = (at + 1) & mask) {
    const std::size_t home = slots_[at].hash & mask;
    if (((at - home) & mask) >= ((at - hole) & mask)) {
      slots_[hole] = slots_[at];
      hole = at;
    }
  }
  slots_[hole] = {};
  --used_;
}

const CDxdTree::Keyword* CDxdTree::InternKeyword(const std::string& keyword) {
  // A few hundred keywords make up the entries: a cache by length and three bytes answers them
  // without hashing the text.
  const std::size_t size = keyword.size();
  const std::size_t slot =
      size == 0 ? 0
                : (size * 37 + static_cast<unsigned char>(keyword[size > 1 ? 1 : 0]) * 11 +
                   static_cast<unsigned char>(keyword[size / 2]) * 5 + static_cast<unsigned char>(keyword.back())) %
                      kKeywordCacheSize;
  if (const Keyword* cached = keywordCache_[slot]; cached && cached->first == keyword) return cached;
  const auto [at, added] = keywords_.try_emplace(keyword);
  if (added) at->second = {IsMergedBlockKeyword(keyword), IsLayoutKeyword(keyword)};
  keywordCache_[slot] = &*at;
  return &*at;
}

const std::string* CDxdTree::FindKeyword(const std::string& keyword) const {
  if (keyword.empty()) return nullptr;
  const auto found = keywords_.find(keyword);
  return found == keywords_.end() ? nullptr : &found->first;
}

void CDxdTree::OpenBlock() {
  CParseNode* first = current_->firstChild_;
  if (first) {
    levelStack_.push_back(first);
    current_ = first->prev_;
  } else {
    first = new (arena_) CParseNode;
    first->parent_ = current_;
    first->prev_ = first;
    current_->firstChild_ = first;
    levelStack_.push_back(first);
    current_ = first;
  }
  ++depth_;
}

bool CDxdTree::CloseBlock() {
  if (depth_ < 1) return false;
  CParseNode* first = levelStack_.back();
  levelStack_.pop_back();
  current_ = first->parent_;
  --depth_;
  return true;
}

CParseNode* CDxdTree::AppendSibling() {
  CParseNode* first = levelStack_.back();
  CParseNode* last = first->prev_;
  auto* node = new (arena_) CParseNode;
  node->prev_ = last;
  node->order_ = last->order_ + 1;
  last->next_ = node;
  first->prev_ = node;
  current_ = node;
  return node;
}

CDxdTree::SiblingLookup* CDxdTree::LookupOf(const CParseNode* first) const {
  if (lookups_.empty()) return nullptr;
  // Each entry asks for its level's table two or three times: the last answer is kept.
  if (first != lastLookupLevel_) {
    const auto found = lookups_.find(first);
    lastLookup_ = found == lookups_.end() ? nullptr : found->second.get();
    lastLookupLevel_ = first;
  }
  return lastLookup_;
}

void CDxdTree::IndexNode(SiblingLookup& lookup, CParseNode* node) {
  // Empty keywords never match a search.
  if (node->keyword_->empty()) return;
  lookup.byKeyword[node->keyword_].push_back(node);
  lookup.byEntry.Add(EntryHash(node->keyword_, node->GetValue()), node);
}

void CDxdTree::BuildLookup(CParseNode* first) {
  auto lookup = std::make_unique<SiblingLookup>();
  for (CParseNode* node = first; node; node = node->next_) IndexNode(*lookup, node);
  lookups_[first] = std::move(lookup);
  lastLookupLevel_ = nullptr;
}

void CDxdTree::StoreValue(CParseNode* node, std::string_view value) {
  const std::string_view copy = arena_.Copy(value);
  node->value_ = copy.empty() ? "" : copy.data();
  node->valueSize_ = static_cast<std::uint32_t>(copy.size());
}

void CDxdTree::SetEntry(CParseNode* node, const std::string& keyword, std::string_view value) {
  const std::string* interned = keyword.empty() ? &CParseNode::kNoKeyword : &InternKeyword(keyword)->first;
  SetInterned(node, interned, value);
}

void CDxdTree::SetInterned(CParseNode* node, const std::string* keyword, std::string_view value) {
  node->keyword_ = keyword;
  StoreValue(node, value);
  CParseNode* first = levelStack_.back();
  if (SiblingLookup* lookup = LookupOf(first)) {
    IndexNode(*lookup, node);
  } else if (node->order_ >= kLookupThreshold) {
    BuildLookup(first);
  }
}

void CDxdTree::SetValue(CParseNode* node, std::string_view value) {
  SiblingLookup* lookup = node->keyword_->empty() ? nullptr : LookupOf(levelStack_.back());
  if (lookup) lookup->byEntry.Remove(EntryHash(node->keyword_, node->GetValue()), node);
  // The same text costs nothing more; another gets its own copy (the old one stays in the arena).
  if (node->GetValue() != value) StoreValue(node, value);
  if (lookup) lookup->byEntry.Add(EntryHash(node->keyword_, node->GetValue()), node);
}

template <typename Range>
CParseNode* CDxdTree::Nearest(const Range& candidates) const {
  // The search order of the level: from the current node back to the first node, then forward
  // from the node after the current one. The first match in that order wins.
  const std::uint32_t here = current_->order_;
  CParseNode* before = nullptr;
  CParseNode* after = nullptr;
  for (CParseNode* node : candidates) {
    if (node->order_ <= here) {
      if (!before || node->order_ > before->order_) before = node;
    } else if (!after || node->order_ < after->order_) {
      after = node;
    }
  }
  return before ? before : after;
}

CParseNode* CDxdTree::FindSiblingByKeyword(const std::string& keyword) const {
  const std::string* interned = FindKeyword(keyword);
  return interned ? FindByKeyword(interned) : nullptr;
}

CParseNode* CDxdTree::FindSiblingByKeywordAndValue(const std::string& keyword, std::string_view value) const {
  const std::string* interned = FindKeyword(keyword);
  return interned ? FindByKeywordAndValue(interned, value) : nullptr;
}

// The searches below take the tree's copy of a non-empty keyword: a node has that keyword exactly
// when it holds that copy.
CParseNode* CDxdTree::FindByKeyword(const std::string* keyword) const {
  if (const SiblingLookup* lookup = LookupOf(levelStack_.back())) {
    const auto found = lookup->byKeyword.find(keyword);
    if (found == lookup->byKeyword.end()) return nullptr;
    // The nodes of one keyword are kept in sibling order.
    const auto& nodes = found->second;
    const auto next =
        std::upper_bound(nodes.begin(), nodes.end(), current_->order_,
                         [](std::uint32_t order, const CParseNode* node) { return order < node->order_; });
    return next != nodes.begin() ? *std::prev(next) : (next == nodes.end() ? nullptr : *next);
  }
  for (CParseNode* node = current_;; node = node->prev_) {
    if (node->keyword_ == keyword) return node;
    if (node->order_ == 0) break;
  }
  for (CParseNode* node = current_->next_; node; node = node->next_) {
    if (node->keyword_ == keyword) return node;
  }
  return nullptr;
}

CParseNode* CDxdTree::FindByKeywordAndValue(const std::string* keyword, std::string_view value) const {
  if (const SiblingLookup* lookup = LookupOf(levelStack_.back())) {
    matches_.clear();
    lookup->byEntry.ForEach(EntryHash(keyword, value), [&](CParseNode* node) {
      if (node->keyword_ == keyword && node->GetValue() == value) matches_.push_back(node);
    });
    return Nearest(matches_);
  }
  for (CParseNode* node = current_;; node = node->prev_) {
    if (node->keyword_ == keyword && node->GetValue() == value) return node;
    if (node->order_ == 0) break;
  }
  for (CParseNode* node = current_->next_; node; node = node->next_) {
    if (node->keyword_ == keyword && node->GetValue() == value) return node;
  }
  return nullptr;
}

void CDxdTree::DeleteBlock(CParseNode* node) {
  CParseNode* block = node->firstChild_;
  if (!block) return;
  // Forget the lookup tables of every level inside the block before its nodes go away.
  if (!lookups_.empty()) {
    std::vector<CParseNode*> lists{block};
    while (!lists.empty()) {
      CParseNode* first = lists.back();
      lists.pop_back();
      lookups_.erase(first);
      lastLookupLevel_ = nullptr;
      for (CParseNode* n = first; n; n = n->next_) {
        if (n->firstChild_) lists.push_back(n->firstChild_);
      }
    }
  }
  delete block;
}

void CDxdTree::AddEntry(const std::string& keyword, std::string_view value) {
  // Empty keywords (an image may hold one) never match a search and are kept apart from the
  // keywords of the tree.
  const Keyword* kind = keyword.empty() ? nullptr : InternKeyword(keyword);
  const std::string* interned = kind ? &kind->first : &CParseNode::kNoKeyword;
  if (kind && kind->second.merged) {
    // Features, options and their kin merge: a later entry with the same value re-opens the block.
    if (CParseNode* found = FindByKeywordAndValue(interned, value)) {
      current_ = found;
      return;
    }
  } else if (CParseNode* found = kind ? FindByKeyword(interned) : nullptr) {
    current_ = found;
    if (!found->firstChild_ && !kind->second.layout) {
      SetValue(found, value);
      return;
    }
    if (CParseNode* same = FindByKeywordAndValue(interned, value)) {
      current_ = same;
      DeleteBlock(same);
      return;
    }
  }
  CParseNode* node = AppendSibling();
  SetInterned(node, interned, value);
}

// ---------------------------------------------------------------------------------------------
// Packed images

void CDxdTree::MergeImage(const CDxdImage& image, std::uint32_t firstIndex) {
  // Runs are merged with an explicit stack, so an image may nest as deep as its tree did. Each run
  // is merged once: an image whose child links loop or share a run is refused, not followed.
  struct Pending {
    std::uint32_t index;
    bool opened;
  };
  std::unordered_set<std::uint32_t> seen;
  const std::uint32_t start = firstIndex == 0 ? 1u : firstIndex;
  seen.insert(start);
  std::vector<Pending> runs{{start, false}};
  std::string keyword;
  while (!runs.empty()) {
    Pending& run = runs.back();
    const DxdImageNode node = run.index < image.NodeCount() ? image.Node(run.index) : DxdImageNode{};
    if (node.keywordId == 0) {
      const bool opened = run.opened;
      runs.pop_back();
      if (opened) CloseBlock();
      continue;
    }
    ++run.index;
    keyword.assign(image.String(node.keywordId), image.StringLength(node.keywordId));
    AddEntry(keyword, std::string_view(image.String(node.valueId), image.StringLength(node.valueId)));
    if (node.child != 0) {
      if (!seen.insert(node.child).second) throw std::invalid_argument("the description image links one block twice");
      OpenBlock();
      runs.push_back({node.child, true});
    }
  }
}

namespace {

std::uint64_t LoadBigEndian(const char* at) {
  std::uint64_t value;
  std::memcpy(&value, at, 8);
  return std::endian::native == std::endian::little ? __builtin_bswap64(value) : value;
}

// The eight bytes of `text` from `offset` as one big-endian number, zeros past the text's end,
// read as whole words where the text allows.
std::uint64_t BigEndianDigits(std::string_view text, std::size_t offset) {
  const std::size_t size = text.size();
  if (offset >= size) return 0;
  if (offset + 8 <= size) return LoadBigEndian(text.data() + offset);
  const std::size_t left = size - offset;  // 1 to 7
  if (size >= 8) return LoadBigEndian(text.data() + size - 8) << (8 * (8 - left));
  std::uint64_t value = 0;
  for (std::size_t at = 0; at < left; ++at)
    value |= std::uint64_t{static_cast<unsigned char>(text[offset + at])} << (56 - 8 * at);
  return value;
}

// Index of each keyword's text by the address of the tree's single copy, open addressing.
class KeywordIndex {
 public:
  const std::uint32_t* Find(const std::string* keyword) const {
    for (std::size_t at = SlotOf(keyword);; at = (at + 1) & (slots_.size() - 1)) {
      if (slots_[at].keyword == keyword) return &slots_[at].index;
      if (!slots_[at].keyword) return nullptr;
    }
  }
  void Add(const std::string* keyword, std::uint32_t index) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    Place(keyword, index);
    ++used_;
  }

 private:
  struct Slot {
    const std::string* keyword = nullptr;
    std::uint32_t index = 0;
  };
  std::size_t SlotOf(const std::string* keyword) const {
    const auto bits = reinterpret_cast<std::uintptr_t>(keyword);
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 40) & (slots_.size() - 1);
  }
  void Place(const std::string* keyword, std::uint32_t index) {
    std::size_t at = SlotOf(keyword);
    while (slots_[at].keyword) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = {keyword, index};
  }
  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old)
      if (slot.keyword) Place(slot.keyword, slot.index);
  }
  std::vector<Slot> slots_ = std::vector<Slot>(256);
  std::size_t used_ = 0;
};

}  // namespace

namespace Qvpf {

DxdImageLayout LayOutDxdImage(const CParseNode* root) {
  // The node table, breadth first: each list becomes one run ended by a terminator, and the owner
  // of a block points at the run of its block. The first node of each list (the root, and the
  // placeholder that opens every block) is not stored. Until the ids are known, an entry's ids are
  // 1 + the index of its texts among the distinct texts, in the order met (the limit on distinct
  // texts keeps them within 16 bits).
  DxdImageLayout layout;
  std::vector<std::uint32_t>& ids = layout.ids;
  std::vector<std::pair<std::uint32_t, std::uint32_t>>& children = layout.children;
  std::vector<std::string_view>& distinct = layout.texts;
  // The distinct texts by hash, open addressing: a slot holds the id-to-be of a text (0 when free)
  // in its low 16 bits and 16 bits of the text's hash above them, so that a look-up reads a text
  // only when those agree; the table is kept at most half full, and a text is hashed again only as
  // the table grows.
  constexpr std::uint32_t kIdBits = 0xFFFFu;
  const auto tagOf = [](std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 48) << 16; };
  std::vector<std::uint32_t> slots(1024, 0);
  const auto tooMany = [] { throw std::invalid_argument("too many distinct texts in the description"); };
  // The id-to-be of `text`.
  const auto noteText = [&](std::string_view text) -> std::uint16_t {
    const std::uint64_t hash = TextHash(text);
    const std::uint32_t tag = tagOf(hash);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const std::uint32_t slot = slots[at];
      if (slot == 0) {
        if (distinct.size() + 1 >= kIdBits) tooMany();
        distinct.push_back(text);
        const auto id = static_cast<std::uint32_t>(distinct.size());
        slots[at] = id | tag;
        if (distinct.size() * 2 > slots.size()) {
          std::vector<std::uint32_t> bigger(slots.size() * 2, 0);
          const std::size_t biggerMask = bigger.size() - 1;
          for (std::uint32_t known = 1; known <= distinct.size(); ++known) {
            const std::uint64_t knownHash = TextHash(distinct[known - 1]);
            std::size_t place = knownHash & biggerMask;
            while (bigger[place] != 0) place = (place + 1) & biggerMask;
            bigger[place] = known | tagOf(knownHash);
          }
          slots.swap(bigger);
        }
        return static_cast<std::uint16_t>(id);
      }
      if ((slot & ~kIdBits) == tag && distinct[(slot & kIdBits) - 1] == text)
        return static_cast<std::uint16_t>(slot & kIdBits);
    }
  };
  // A parse tree holds each keyword text once: a keyword met before is found by its address, and
  // only its first use is hashed as a text (a value may spell the same text).
  KeywordIndex keywordIndex;
  const auto noteKeyword = [&](const std::string& keyword) -> std::uint16_t {
    if (const std::uint32_t* known = keywordIndex.Find(&keyword)) return static_cast<std::uint16_t>(*known);
    const std::uint16_t id = noteText(keyword);
    keywordIndex.Add(&keyword, id);
    return id;
  };
  // The tables are sized by one walk of the tree first (its nodes lie mostly in order in the parse
  // tree's arena, so the walk is quick): grown entry by entry they were copied over and over.
  std::size_t entryCount = 0, listCount = 1;
  if (root) {
    std::vector<const CParseNode*> lists{root->GetNextSibling()};
    while (!lists.empty()) {
      const CParseNode* node = lists.back();
      lists.pop_back();
      for (; node; node = node->GetNextSibling()) {
        ++entryCount;
        if (const CParseNode* block = node->GetFirstChild()) {
          ++listCount;
          lists.push_back(block->GetNextSibling());
        }
      }
    }
  }
  ids.reserve(1 + entryCount + listCount);
  ids.resize(1);
  children.reserve(listCount);
  std::vector<std::pair<std::uint32_t, const CParseNode*>> queue;
  queue.reserve(listCount);
  queue.emplace_back(0, root ? root->GetNextSibling() : nullptr);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    auto [owner, node] = queue[head];
    // Owners join the queue in entry order, so the links do too.
    children.emplace_back(owner, static_cast<std::uint32_t>(ids.size()));
    for (; node; node = node->GetNextSibling()) {
      const std::uint16_t keyword = noteKeyword(node->GetKeyword());
      ids.push_back(keyword | std::uint32_t{noteText(node->GetValue())} << 16);
      if (const CParseNode* block = node->GetFirstChild())
        queue.emplace_back(static_cast<std::uint32_t>(ids.size() - 1), block->GetNextSibling());
    }
    ids.push_back(0);
  }
  // Entry 0 holds the entry count.
  children.front().second = static_cast<std::uint32_t>(ids.size());
  // The look-up of texts and the queue have done their work; their memory goes before the ids are
  // made, which is when the layout holds the most.
  std::vector<std::uint32_t>().swap(slots);
  std::vector<std::pair<std::uint32_t, const CParseNode*>>().swap(queue);

  // Ids follow the ascending byte order of the texts, from 1; each text is hashed once. Texts are
  // ordered eight bytes at a time, each eight as one big-endian number (zeros past the text's end)
  // sorted beside the text's index, so that no comparison reads the texts: first by their first
  // eight bytes, then each run that agrees on them by the next eight, and so on. Many texts share
  // long beginnings ("RESDLL.StringRes.1170"), which a comparison of whole texts reads again and
  // again. In a run that agrees on every byte up to the longest text's end, the shorter texts are
  // beginnings of the longer ones and come first.
  struct SortKey {
    std::uint64_t digits;
    std::uint32_t size;
    std::uint32_t text;
  };
  const auto digitsAt = [&](std::uint32_t text, std::size_t offset) {
    return BigEndianDigits(distinct[text], offset);
  };
  std::vector<SortKey> keys(distinct.size());
  for (std::uint32_t i = 0; i < keys.size(); ++i) keys[i] = {0, static_cast<std::uint32_t>(distinct[i].size()), i};
  // The first run, every text, is ordered by its first eight bytes a byte at a time, least
  // significant first, each step keeping the order of the one before: a few passes over the keys
  // instead of a comparison sort's many. Its ties are settled as the comparison does: by size, but
  // sizes past eight bytes count as one, since those texts are ordered again by their next bytes.
  constexpr std::size_t kRadixSortFrom = 256;
  const auto radixSort = [&](std::size_t from, std::size_t to) {
    const std::size_t n = to - from;
    std::vector<SortKey> spare(n);
    SortKey* in = keys.data() + from;
    SortKey* out = spare.data();
    const auto bucketOf = [](const SortKey& key, int pass) -> std::size_t {
      if (pass == 0) return std::min<std::uint32_t>(key.size, 9);
      return static_cast<std::size_t>(key.digits >> (8 * (pass - 1))) & 0xFF;
    };
    // Every pass's bucket sizes are counted in one read of the keys.
    std::vector<std::array<std::uint32_t, 257>> starts(9);
    for (std::size_t i = 0; i < n; ++i)
      for (int pass = 0; pass <= 8; ++pass) ++starts[pass][bucketOf(in[i], pass) + 1];
    for (int pass = 0; pass <= 8; ++pass) {
      std::array<std::uint32_t, 257>& start = starts[pass];
      // A pass whose keys all fall in one bucket leaves their order as it is.
      if (std::find(start.begin(), start.end(), n) != start.end()) continue;
      for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
      for (std::size_t i = 0; i < n; ++i) out[start[bucketOf(in[i], pass)]++] = in[i];
      std::swap(in, out);
    }
    if (in != keys.data() + from) std::copy(in, in + n, keys.data() + from);
  };
  struct Run {
    std::size_t from, to, offset;
  };
  std::vector<Run> runs{{0, keys.size(), 0}};
  while (!runs.empty()) {
    const Run run = runs.back();
    runs.pop_back();
    for (std::size_t i = run.from; i < run.to; ++i) keys[i].digits = digitsAt(keys[i].text, run.offset);
    if (run.offset == 0 && run.to - run.from >= kRadixSortFrom) {
      radixSort(run.from, run.to);
    } else {
      std::sort(keys.begin() + static_cast<std::ptrdiff_t>(run.from), keys.begin() + static_cast<std::ptrdiff_t>(run.to),
                [](const SortKey& a, const SortKey& b) { return a.digits != b.digits ? a.digits < b.digits : a.size < b.size; });
    }
    for (std::size_t first = run.from; first < run.to;) {
      std::size_t last = first + 1;
      bool longer = keys[first].size > run.offset + 8;
      while (last < run.to && keys[last].digits == keys[first].digits) longer |= keys[last++].size > run.offset + 8;
      if (last - first > 1 && longer) runs.push_back({first, last, run.offset + 8});
      first = last;
    }
  }
  // A text's id is its place in byte order + 1; the entries take their ids, then the texts move to
  // their places, without a second list of them.
  std::vector<std::uint16_t> idOf(distinct.size() + 1);
  for (std::size_t rank = 0; rank < keys.size(); ++rank)
    idOf[keys[rank].text + 1] = static_cast<std::uint16_t>(rank + 1);
  std::vector<SortKey>().swap(keys);
  for (std::uint32_t& entry : ids) entry = idOf[entry & 0xFFFFu] | std::uint32_t{idOf[entry >> 16]} << 16;
  // Each swap puts one text at its place for good.
  for (std::uint32_t text = 1; text < idOf.size(); ++text) {
    while (idOf[text] != text) {
      const std::uint16_t place = idOf[text];
      std::swap(distinct[text - 1], distinct[place - 1]);
      std::swap(idOf[text], idOf[place]);
    }
  }
  return layout;
}

CDxdImage PackDxdTree(const CParseNode* root) { return CDxdImage(LayOutDxdImage(root)); }

}  // namespace Qvpf
