#include "framework/description/dxd/dxd_tree.h"

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>
#include <unordered_set>

#include "framework/description/dxd/dxd_image.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"

using Qvpf::CompareNoCaseAsciiW;
using Qvpf::GetFileSizeByName;
using Qvpf::Utf8ToWide;
using Qvpf::WideToUtf8;

namespace {

constexpr DWORD kReadChunk = 64 * 1024;

enum CharClass { kQuote = 0, kOpenParen, kCloseParen, kOpenBrace, kCloseBrace, kOrdinary, kBlank, kLineEnd, kEscape };

bool SamePath(const std::u16string& a, const std::u16string& b) { return CompareNoCaseAsciiW(a, b) == 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// CParseNode

CParseNode::~CParseNode() {
  if (parent_ && parent_->firstChild_ == this) parent_->firstChild_ = nullptr;
  // Everything this node takes down is collected and deleted here, without recursion, so that a
  // block nested a hundred thousand levels deep is no threat to the stack.
  std::vector<CParseNode*> doomed;
  if (firstChild_) doomed.push_back(firstChild_);
  if (prev_) {
    // A node inside a list leaves it; its followers stay.
    prev_->next_ = next_;
    if (next_) {
      next_->prev_ = prev_;
    } else {
      CParseNode* first = prev_;
      while (first->prev_) first = first->prev_;
      if (first->levelLast_ == this) first->levelLast_ = prev_;
    }
  } else if (next_) {
    doomed.push_back(next_);
  }
  while (!doomed.empty()) {
    CParseNode* node = doomed.back();
    doomed.pop_back();
    if (node->firstChild_) doomed.push_back(node->firstChild_);
    if (node->next_) doomed.push_back(node->next_);
    node->parent_ = node->firstChild_ = node->prev_ = node->next_ = nullptr;
    delete node;
  }
}

// ---------------------------------------------------------------------------------------------
// Construction and loading

CDxdTree::CDxdTree() : root_(new CParseNode) {
  Reset();
  ResetLoadBudget();
}

CDxdTree::CDxdTree(const std::u16string& path) : CDxdTree() { LoadFile(path); }

CDxdTree::~CDxdTree() {
  CloseAllSources();
  delete root_;
}

void CDxdTree::Reset() {
  current_ = root_;
  depth_ = 0;
  defines_.clear();
  levelStack_.assign(1, root_);
  if (!root_->levelLast_) root_->levelLast_ = root_;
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
}

void CDxdTree::LoadFile(const std::u16string& path) {
  Load([&] {
    if (IsPackedFile(path)) {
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
    OpenText(path, std::string(text));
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
  if (GetFileSizeByName(path) <= kDxdHeaderSize) return false;
  CQvFile file;
  if (!file.Open(path, CQvFile::kModeRead)) throw std::invalid_argument(WideToUtf8(path) + " is not found");
  unsigned char marker[2] = {0xFF, 0xFF};
  if (file.Read(marker, 2) != 2) return false;
  return marker[0] == 0 && marker[1] == 0;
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
    const std::u16string path = GetDirectory(source_->path) + Utf8ToWide(tokens_[1]);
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
  while (ReadLine()) {
    const std::string& keyword = tokens_[0];
    // Texts are stored NUL-terminated once packed: a NUL inside a line that is used would cut its
    // text short there. Lines that are not used (no entry, include or define) are ignored whole.
    const bool used = IsIncludeKeyword(keyword) || IsDefineKeyword(keyword) || IsEntryKeyword(keyword);
    if (used && std::any_of(std::begin(tokens_), std::end(tokens_),
                            [](const std::string& token) { return token.find('\0') != std::string::npos; }))
      throw std::invalid_argument(WideToUtf8(source_->path) + ": a NUL byte inside an entry");
    if (IsIncludeKeyword(keyword)) {
      ParseIncluded(GetDirectory(source_->path) + Utf8ToWide(tokens_[1]));
    } else if (IsDefineKeyword(keyword)) {
      defines_.try_emplace(tokens_[1], tokens_[2]);
    } else if (IsEntryKeyword(keyword)) {
      AddEntry(keyword, ExpandValue(tokens_[1]));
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
  auto file = std::make_unique<CQvFile>();
  if (!file->Open(path, CQvFile::kModeRead)) {
    CountFile(path, 0);
    return false;
  }
  // The whole file counts as it opens, so that a load past the bound ends before reading it.
  const std::size_t size = file->GetSize();
  CountFile(path, size);
  auto source = std::make_unique<Source>();
  source->counted = size;
  source->path = path;
  source->file = std::move(file);
  source->fileDone = false;
  source->bytesRead = &bytesRead_;
  sources_.push_back(std::move(source));
  source_ = sources_.back().get();
  pushBack_ = -1;
  return true;
}

void CDxdTree::OpenText(const std::u16string& path, std::string bytes) {
  CountFile(path, bytes.size());
  auto source = std::make_unique<Source>();
  source->path = path;
  source->buffer = std::move(bytes);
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
  pushBack_ = -1;
}

bool CDxdTree::Source::Refill() {
  if (pos < buffer.size()) return true;
  if (fileDone) return false;
  buffer.resize(kReadChunk);
  const DWORD got = file->Read(buffer.data(), kReadChunk);
  buffer.resize(got);
  pos = 0;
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

int CDxdTree::ReadChar() {
  if (pushBack_ != -1) {
    const int c = pushBack_;
    pushBack_ = -1;
    return c;
  }
  if (!source_ || !source_->Refill()) return -1;
  return static_cast<unsigned char>(source_->buffer[source_->pos++]);
}

int CDxdTree::UnreadChar(int c) {
  if (pushBack_ != -1) return -1;
  pushBack_ = c;
  return c;
}

bool CDxdTree::AtEndOfFile() const { return pushBack_ == -1 && (!source_ || !source_->Refill()); }

std::u16string CDxdTree::GetDirectory(const std::u16string& path) const {
  const auto slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

// ---------------------------------------------------------------------------------------------
// Lines and tokens

int CDxdTree::ClassifyChar(int c) const {
  switch (c) {
    case '"': return kQuote;
    case '(': return kOpenParen;
    case ')': return kCloseParen;
    case '{': return kOpenBrace;
    case '}': return kCloseBrace;
    case ' ':
    case '\t': return kBlank;
    case '\r':
    case '\n': return kLineEnd;
    case '%': return kEscape;
    default: return kOrdinary;
  }
}

void CDxdTree::AppendChar(int c) {
  // The end of the file is not a character: it never lands in a token.
  if (c < 0 || tokenIndex_ >= 3) return;
  tokens_[tokenIndex_].push_back(static_cast<char>(c));
}

int CDxdTree::SkipComment(int c) {
  if (c != '*' && c != '/') return c;
  const int next = ReadChar();
  if ((c == '*' && next == '%') || (c == '/' && next == '/')) {
    // The comment runs to the end of its line; the line end itself is what the line sees, so a
    // comment never swallows the line after it, whatever the line-end convention of the file.
    for (;;) {
      const int skipped = ReadChar();
      if (skipped == -1 || skipped == '\r' || skipped == '\n') return skipped;
    }
  }
  UnreadChar(next);
  return c;
}

bool CDxdTree::ReadLine() {
  for (auto& token : tokens_) token.clear();
  tokenIndex_ = 0;
  nesting_ = 0;
  escape_ = false;
  if (AtEndOfFile()) return false;
  TokenState state = TokenState::kBeforeToken;
  for (;;) {
    int c = ReadChar();
    if (state != TokenState::kInQuotes) {
      c = SkipComment(c);
      if (c == -1 || ClassifyChar(c) == kLineEnd) return true;
    }
    if (tokenIndex_ < 3) {
      switch (state) {
        case TokenState::kBeforeToken: state = OnCharBeforeToken(c); break;
        case TokenState::kInToken: state = OnCharInToken(c); break;
        case TokenState::kInQuotes: state = OnCharInQuotes(c); break;
        case TokenState::kInParentheses: state = OnCharInParentheses(c); break;
        case TokenState::kEndLine: break;
      }
      if (state == TokenState::kEndLine) return true;
    }
    if (AtEndOfFile()) return true;
  }
}

CDxdTree::TokenState CDxdTree::OnCharBeforeToken(int c) {
  switch (ClassifyChar(c)) {
    case kQuote: escape_ = false; return TokenState::kInQuotes;
    case kOpenParen:
      AppendChar(c);
      nesting_ = 1;
      return TokenState::kInParentheses;
    case kOpenBrace:
    case kCloseBrace:
      // A brace stands alone: as the first token it is the line; after an entry it is pushed back
      // and read as the next line.
      if (tokenIndex_ == 0) {
        AppendChar(c);
      } else {
        UnreadChar(c);
      }
      return TokenState::kEndLine;
    case kBlank:
    case kLineEnd: return TokenState::kBeforeToken;
    default:  // ')', ordinary, '%'
      AppendChar(c);
      return TokenState::kInToken;
  }
}

CDxdTree::TokenState CDxdTree::OnCharInToken(int c) {
  switch (ClassifyChar(c)) {
    case kQuote:
      nesting_ = 0;
      ++tokenIndex_;
      escape_ = false;
      return TokenState::kInQuotes;
    case kOpenParen:
      AppendChar(c);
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
      AppendChar(c);
      return TokenState::kInToken;
  }
}

CDxdTree::TokenState CDxdTree::OnCharInParentheses(int c) {
  switch (ClassifyChar(c)) {
    case kBlank:
    case kLineEnd: return TokenState::kInParentheses;  // blanks inside parentheses are dropped
    case kOpenParen:
      AppendChar(c);
      ++nesting_;
      return TokenState::kInParentheses;
    case kCloseParen:
      AppendChar(c);
      if (--nesting_ == 0) {
        ++tokenIndex_;
        return TokenState::kBeforeToken;
      }
      return TokenState::kInParentheses;
    default: AppendChar(c); return TokenState::kInParentheses;
  }
}

CDxdTree::TokenState CDxdTree::OnCharInQuotes(int c) {
  const int cls = ClassifyChar(c);
  if (cls == kQuote && !escape_) {
    ++tokenIndex_;
    return TokenState::kBeforeToken;
  }
  if (cls == kEscape && !escape_) {
    escape_ = true;
    return TokenState::kInQuotes;
  }
  AppendChar(c);
  escape_ = false;
  return TokenState::kInQuotes;
}

bool CDxdTree::IsIncludeKeyword(const std::string& token) const { return token == "*INCLUDE:" || token == "#INCLUDE"; }

bool CDxdTree::IsDefineKeyword(const std::string& token) const { return token == "#DEFINE"; }

bool CDxdTree::IsEntryKeyword(const std::string& token) const { return !token.empty() && token.back() == ':'; }

bool CDxdTree::IsOpenBrace(const std::string& token) const { return token == "{"; }

bool CDxdTree::IsCloseBrace(const std::string& token) const { return token == "}"; }

bool CDxdTree::IsMergedBlockKeyword(const std::string& keyword) const {
  return keyword == "*Feature:" || keyword == "*Option:" || keyword == "*MinMaxSb:" || keyword == "*MinMaxDb:" ||
         keyword == "*InhibitCharsSb:" || keyword == "*InhibitCharsDb:";
}

bool CDxdTree::IsLayoutKeyword(const std::string& keyword) const {
  return keyword == "*Tab:" || keyword == "*Dialog:" || keyword == "*PropSheet:" || keyword == "*PropPage:" ||
         keyword == "*Menu:" || keyword == "*Constraint:" || keyword == "*MenuSeparator:";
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

bool CDxdTree::IsDotDelimited(const std::string& text, std::size_t start, std::size_t length) const {
  if (start > text.size() || length > text.size() - start) return false;
  const std::size_t end = start + length;
  return (start == 0 || text[start - 1] == '.') && (end == text.size() || text[end] == '.');
}

std::string CDxdTree::ExpandValue(const std::string& value) {
  if (defines_.empty()) return value;
  // The length is worked out before any text is copied, so a value that would grow past the
  // bounds costs no memory.
  const std::vector<std::string> parts = SplitAtDots(value);
  std::size_t length = parts.size() - 1;
  for (const auto& part : parts) {
    const auto define = defines_.find(part);
    length += define == defines_.end() ? part.size() : define->second.size();
    if (length > kMaxExpandedValue && length > value.size())
      throw std::invalid_argument("#DEFINE expansion makes a value longer than " +
                                  std::to_string(kMaxExpandedValue >> 10) + " KiB (the limit of one value)");
  }
  if (length > value.size()) {
    const std::size_t growth = length - value.size();
    if (growth > kMaxExpansionPerLoad - expansionBytes_)
      throw std::invalid_argument("#DEFINE expansion adds more than " + std::to_string(kMaxExpansionPerLoad >> 20) +
                                  " MiB to the load (the limit of one description load)");
    expansionBytes_ += growth;
  }
  std::string expanded;
  expanded.reserve(length);
  bool first = true;
  for (const auto& part : parts) {
    if (!first) expanded.push_back('.');
    first = false;
    const auto define = defines_.find(part);
    expanded += define == defines_.end() ? part : define->second;
  }
  return expanded;
}

// ---------------------------------------------------------------------------------------------
// Blocks and entries

namespace {

// Levels up to this many nodes are searched node by node, as the search order reads; longer ones
// get a lookup table.
constexpr std::uint32_t kLookupThreshold = 24;

std::size_t EntryHash(std::string_view keyword, std::string_view value) {
  const std::size_t k = std::hash<std::string_view>{}(keyword);
  return k ^ (std::hash<std::string_view>{}(value) + 0x9e3779b97f4a7c15ull + (k << 6) + (k >> 2));
}

}  // namespace

void CDxdTree::OpenBlock() {
  CParseNode* first = current_->firstChild_;
  if (first) {
    levelStack_.push_back(first);
    current_ = first->levelLast_;
  } else {
    first = new CParseNode;
    first->parent_ = current_;
    first->levelLast_ = first;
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
  CParseNode* last = first->levelLast_;
  auto* node = new CParseNode;
  node->prev_ = last;
  node->order_ = last->order_ + 1;
  last->next_ = node;
  first->levelLast_ = node;
  current_ = node;
  return node;
}

CDxdTree::SiblingLookup* CDxdTree::LookupOf(const CParseNode* first) const {
  if (lookups_.empty()) return nullptr;
  const auto found = lookups_.find(first);
  return found == lookups_.end() ? nullptr : found->second.get();
}

void CDxdTree::IndexNode(SiblingLookup& lookup, CParseNode* node) {
  // Empty keywords never match a search.
  if (node->keyword_.empty()) return;
  // The key views the keyword of the level's first node of that keyword, which lives as long as
  // the level and never changes.
  lookup.byKeyword[node->keyword_].push_back(node);
  lookup.byEntry.emplace(EntryHash(node->keyword_, node->value_), node);
}

void CDxdTree::BuildLookup(CParseNode* first) {
  auto lookup = std::make_unique<SiblingLookup>();
  for (CParseNode* node = first; node; node = node->next_) IndexNode(*lookup, node);
  lookups_[first] = std::move(lookup);
}

void CDxdTree::SetEntry(CParseNode* node, const std::string& keyword, const std::string& value) {
  node->keyword_ = keyword;
  node->value_ = value;
  CParseNode* first = levelStack_.back();
  if (SiblingLookup* lookup = LookupOf(first)) {
    IndexNode(*lookup, node);
  } else if (node->order_ >= kLookupThreshold) {
    BuildLookup(first);
  }
}

void CDxdTree::SetValue(CParseNode* node, const std::string& value) {
  SiblingLookup* lookup = node->keyword_.empty() ? nullptr : LookupOf(levelStack_.back());
  if (lookup) {
    auto [from, to] = lookup->byEntry.equal_range(EntryHash(node->keyword_, node->value_));
    for (auto it = from; it != to; ++it) {
      if (it->second == node) {
        lookup->byEntry.erase(it);
        break;
      }
    }
  }
  node->value_ = value;
  if (lookup) lookup->byEntry.emplace(EntryHash(node->keyword_, node->value_), node);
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
  if (keyword.empty()) return nullptr;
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
  for (CParseNode* node = current_; node; node = node->prev_) {
    if (node->keyword_ == keyword) return node;
  }
  for (CParseNode* node = current_->next_; node; node = node->next_) {
    if (node->keyword_ == keyword) return node;
  }
  return nullptr;
}

CParseNode* CDxdTree::FindSiblingByKeywordAndValue(const std::string& keyword, const std::string& value) const {
  if (keyword.empty()) return nullptr;
  if (const SiblingLookup* lookup = LookupOf(levelStack_.back())) {
    auto [from, to] = lookup->byEntry.equal_range(EntryHash(keyword, value));
    std::vector<CParseNode*> matches;
    for (auto it = from; it != to; ++it) {
      if (it->second->keyword_ == keyword && it->second->value_ == value) matches.push_back(it->second);
    }
    return Nearest(matches);
  }
  for (CParseNode* node = current_; node; node = node->prev_) {
    if (node->keyword_ == keyword && node->value_ == value) return node;
  }
  for (CParseNode* node = current_->next_; node; node = node->next_) {
    if (node->keyword_ == keyword && node->value_ == value) return node;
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
      for (CParseNode* n = first; n; n = n->next_) {
        if (n->firstChild_) lists.push_back(n->firstChild_);
      }
    }
  }
  delete block;
}

void CDxdTree::AddEntry(const std::string& keyword, const std::string& value) {
  if (IsMergedBlockKeyword(keyword)) {
    // Features, options and their kin merge: a later entry with the same value re-opens the block.
    if (CParseNode* found = FindSiblingByKeywordAndValue(keyword, value)) {
      current_ = found;
      return;
    }
  } else if (CParseNode* found = FindSiblingByKeyword(keyword)) {
    current_ = found;
    if (!found->firstChild_ && !IsLayoutKeyword(keyword)) {
      SetValue(found, value);
      return;
    }
    if (CParseNode* same = FindSiblingByKeywordAndValue(keyword, value)) {
      current_ = same;
      DeleteBlock(same);
      return;
    }
  }
  CParseNode* node = AppendSibling();
  SetEntry(node, keyword, value);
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
    AddEntry(std::string(image.String(node.keywordId), image.StringLength(node.keywordId)),
             std::string(image.String(node.valueId), image.StringLength(node.valueId)));
    if (node.child != 0) {
      if (!seen.insert(node.child).second) throw std::invalid_argument("the description image links one block twice");
      OpenBlock();
      runs.push_back({node.child, true});
    }
  }
}

namespace Qvpf {

DxdImageLayout LayOutDxdImage(const CParseNode* root) {
  // Every distinct keyword and value text, in ascending byte order; ids follow that order. The
  // first node of each list (the root, and the placeholder that opens every block) is not stored.
  std::map<std::string_view, std::uint16_t> ids;
  std::vector<const CParseNode*> lists;
  if (root) lists.push_back(root->GetNextSibling());
  while (!lists.empty()) {
    const CParseNode* node = lists.back();
    lists.pop_back();
    for (; node; node = node->GetNextSibling()) {
      ids.emplace(node->GetKeyword(), 0);
      ids.emplace(node->GetValue(), 0);
      if (const CParseNode* block = node->GetFirstChild()) lists.push_back(block->GetNextSibling());
    }
  }
  if (ids.size() >= 0xFFFFu) throw std::invalid_argument("too many distinct texts in the description");

  DxdImageLayout layout;
  layout.texts.reserve(ids.size());
  std::uint16_t next = 1;
  for (auto& [text, id] : ids) {
    id = next++;
    layout.texts.push_back(text);
  }

  // Node table, breadth first: each list becomes one run ended by a terminator, and the owner of
  // a block points at the run of its block.
  std::vector<DxdImageNode>& nodes = layout.nodes;
  nodes.resize(1);
  std::deque<std::pair<std::uint32_t, const CParseNode*>> queue;
  queue.emplace_back(0, root ? root->GetNextSibling() : nullptr);
  while (!queue.empty()) {
    auto [owner, node] = queue.front();
    queue.pop_front();
    nodes[owner].child = static_cast<std::uint32_t>(nodes.size());
    for (; node; node = node->GetNextSibling()) {
      DxdImageNode entry;
      entry.keywordId = ids.at(node->GetKeyword());
      entry.valueId = ids.at(node->GetValue());
      entry.keywordHash = DxdHash(node->GetKeyword());
      entry.valueHash = DxdHash(node->GetValue());
      nodes.push_back(entry);
      if (const CParseNode* block = node->GetFirstChild())
        queue.emplace_back(static_cast<std::uint32_t>(nodes.size() - 1), block->GetNextSibling());
    }
    nodes.emplace_back();
  }
  nodes[0].child = static_cast<std::uint32_t>(nodes.size());
  return layout;
}

CDxdImage PackDxdTree(const CParseNode* root) { return CDxdImage(LayOutDxdImage(root)); }

}  // namespace Qvpf
