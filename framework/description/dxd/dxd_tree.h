// The device-description parse tree. CDxdTree reads one or more description files (8-bit text of
// keyword entries and brace blocks, or packed images) into one tree of CParseNode objects; later
// files of a set extend or override what earlier files said. The tree lives only while a
// description is being loaded: it is packed and then deleted.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/description/dxd/dxd_image.h"
#include "framework/description/support/qv_file.h"

class CDxdTree;

// The memory of one parse tree: nodes and their texts are carved from 16 KiB blocks one after
// another and released together when the tree goes, so that a node costs no allocation of its own.
// A request of more than a quarter block gets a block of its own size.
class CDxdArena {
 public:
  CDxdArena() = default;
  CDxdArena(const CDxdArena&) = delete;
  CDxdArena& operator=(const CDxdArena&) = delete;

  void* Allocate(std::size_t size, std::size_t align);
  // A copy of `text` that lives as long as the arena.
  std::string_view Copy(std::string_view text);

 private:
  static constexpr std::size_t kBlockSize = std::size_t{16} << 10;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
};

// One entry of the description: keyword ("*Feature:", with its '*' and ':'), value and block.
// The first node of every sibling list carries the parent link; the others reach the parent
// through their previous-sibling links. No class derives from it, so that the pack's walk over
// every node calls its accessors directly.
class CParseNode final {
 public:
  CParseNode() = default;
  CParseNode(const CParseNode&) = delete;
  CParseNode& operator=(const CParseNode&) = delete;

  // Destroys the node's block; a node that starts its sibling list also destroys every sibling
  // after it, so deleting the root deletes the whole tree. Iterative: no depth limit.
  virtual ~CParseNode();
  virtual CParseNode* GetFirstChild() const { return firstChild_; }
  virtual CParseNode* GetNextSibling() const { return next_; }
  virtual const std::string& GetKeyword() const { return *keyword_; }
  virtual std::string_view GetValue() const { return {value_, valueSize_}; }

  CParseNode* GetParent() const { return parent_; }
  CParseNode* GetPreviousSibling() const { return order_ == 0 ? nullptr : prev_; }

  // Nodes are made in their tree's arena. Deleting one runs its destructor, which takes its block
  // (and, for the first node of a list, its followers) out of the tree; the memory stays with the
  // arena until the tree goes.
  static void* operator new(std::size_t size, CDxdArena& arena) { return arena.Allocate(size, alignof(CParseNode)); }
  static void operator delete(void*, CDxdArena&) noexcept {}
  static void operator delete(void*) noexcept {}

 private:
  friend class CDxdTree;

  static const std::string kNoKeyword;

  CParseNode* parent_ = nullptr;
  CParseNode* firstChild_ = nullptr;
  // On the first node of a list (order 0) there is no previous sibling: the link holds the last
  // node of the list instead, where the next entry is appended.
  CParseNode* prev_ = nullptr;
  CParseNode* next_ = nullptr;
  // The keyword text is kept once per tree (see CDxdTree::InternKeyword); the value lives in the
  // tree's arena.
  const std::string* keyword_ = &kNoKeyword;
  const char* value_ = "";
  std::uint32_t valueSize_ = 0;
  // Position in the sibling list (0 for the first node), for the sibling searches' order.
  std::uint32_t order_ = 0;
};

class CDxdTree {
 public:
  // Deepest chain of "*INCLUDE:"/"#INCLUDE" files one description file may open.
  static constexpr int kMaxIncludeDepth = 16;
  // Bounds of the loads of one description (every LoadFile, LoadText and LoadImage call since the
  // tree was made or ResetLoadBudget was last called, with everything they include), far above what
  // a driver package holds, so that a hostile description ends in an error rather than in work and
  // memory without bound: files opened, bytes read from them, the length of a value that #DEFINE
  // expansion makes, and the bytes all expansions of the load add.
  static constexpr int kMaxFilesPerLoad = 1024;
  static constexpr std::size_t kMaxBytesPerLoad = std::size_t{32} << 20;
  static constexpr std::size_t kMaxExpandedValue = std::size_t{64} << 10;
  static constexpr std::size_t kMaxExpansionPerLoad = std::size_t{16} << 20;

  // States of the line tokenizer; kEndLine ends the line being read.
  enum class TokenState { kBeforeToken, kInToken, kInQuotes, kInParentheses, kEndLine };

  // Sets up an empty tree and loads the first file of a description set. Load errors are thrown
  // as std::invalid_argument (see LoadFile).
  explicit CDxdTree(const std::u16string& path);
  // An empty tree (root only), for callers that load text from memory with LoadText.
  CDxdTree();
  CDxdTree(const CDxdTree&) = delete;
  CDxdTree& operator=(const CDxdTree&) = delete;

  // Loads one more file of the set on top of what is there: starts again at the top level with an
  // empty #DEFINE table, merges a packed image or parses text. Throws std::invalid_argument with
  // "<path> is not found", "too many close braces" or "lack of close brace" (and for an include
  // cycle or includes nested too deep); the tree keeps what was built before the error.
  void LoadFile(const std::u16string& path);
  // Parses `text` as the content of a description file named `path` (includes are found relative
  // to it), with the same rules and errors as LoadFile.
  void LoadText(std::string_view text, const std::u16string& path);
  // Merges a packed image already in memory as LoadFile merges a packed file.
  void LoadImage(const CDxdImage& image);
  // Starts a new budget of files, bytes and expansion for the loads that follow. Loading one more
  // file does not: the files of one description share one budget.
  void ResetLoadBudget();

  // The files that the text files of a description set include, directly or through each other,
  // each once and in the order the include lines are met. Only include lines are read (by the
  // tokenizer's rules). What the load would report (a missing file, a cycle, includes nested too
  // deep) ends the scan of that set file; the files met so far are kept.
  static std::vector<std::u16string> ListIncludedFiles(const std::vector<std::u16string>& files);

  virtual ~CDxdTree();
  virtual CParseNode* GetRoot() const;
  // Visits the subtree of `node` (the root when null) depth first; no other effect; true.
  virtual bool Walk(const CParseNode* node, int level) const;
  virtual void ParseFile(const std::u16string& path);
  // Merges the run of image nodes starting at `firstIndex` (0: the top-level run) at the current
  // node, by the same rules as parsed entries.
  virtual void MergeImage(const CDxdImage& image, std::uint32_t firstIndex);
  virtual void AddEntry(const std::string& keyword, std::string_view value);
  // True when the file is longer than 44 bytes and its first 16-bit word is 0. Inside LoadFile, a
  // text file it has opened to look stays open for the OpenFile of the same path that follows, so
  // that a load opens each file once; the load closes it in any case.
  virtual bool IsPackedFile(const std::u16string& path);
  virtual int GetDepth() const;
  virtual bool CloseBlock();
  virtual void OpenBlock();
  virtual CParseNode* AppendSibling();
  virtual void SetEntry(CParseNode* node, const std::string& keyword, std::string_view value);
  virtual void SetValue(CParseNode* node, std::string_view value);
  virtual CParseNode* FindSiblingByKeywordAndValue(const std::string& keyword, std::string_view value) const;
  virtual CParseNode* FindSiblingByKeyword(const std::string& keyword) const;
  virtual bool IsMergedBlockKeyword(const std::string& keyword) const;
  virtual bool IsLayoutKeyword(const std::string& keyword) const;
  virtual bool IsOpenBrace(const std::string& token) const;
  virtual bool IsCloseBrace(const std::string& token) const;
  virtual bool IsEntryKeyword(const std::string& token) const;
  // Reads one line into the three tokens; false when the file is already at its end. The line is
  // read by the rules of the character operations below (ReadChar, SkipComment, ClassifyChar and
  // the OnChar* states), but a run of bytes that only joins the token being filled is taken whole.
  virtual bool ReadLine();
  // Turns a "*%" or "//" comment starting at `c` into the line end that closes it.
  virtual int SkipComment(int c);
  virtual bool IsIncludeKeyword(const std::string& token) const;
  virtual bool IsDefineKeyword(const std::string& token) const;
  // Replaces every dot-separated part of `value` that is a #DEFINE name by its text. Throws
  // std::invalid_argument when the result is longer than kMaxExpandedValue (and than `value`), or
  // when the load's expansions together grow past kMaxExpansionPerLoad.
  virtual std::string ExpandValue(const std::string& value);
  virtual std::vector<std::string> SplitAtDots(const std::string& value) const;
  virtual bool OpenFile(const std::u16string& path);
  virtual void CloseFile();
  // The pushed-back character if any, else the next byte (0 to 255), or -1 at the end.
  virtual int ReadChar();
  // Keeps `c` for the next ReadChar when the slot is empty; otherwise drops it and answers -1.
  virtual int UnreadChar(int c);
  virtual bool AtEndOfFile() const;
  // The path up to and including its last '\'; empty without one.
  virtual std::u16string GetDirectory(const std::u16string& path) const;
  virtual TokenState OnCharInToken(int c);
  virtual TokenState OnCharBeforeToken(int c);
  virtual TokenState OnCharInQuotes(int c);
  virtual TokenState OnCharInParentheses(int c);
  // 0 quote, 1 '(', 2 ')', 3 '{', 4 '}', 5 ordinary (and -1), 6 blank, 7 line end, 8 '%'.
  virtual int ClassifyChar(int c) const;
  virtual void AppendChar(int c);

  // The three tokens of the line last read (keyword, value, third word).
  const std::string& Token(int index) const { return tokens_[index]; }

 protected:
  // Makes `bytes` the content of the file `path` and the file being read, for OpenFile overrides
  // that get their text elsewhere (qvhost reads the person's own files this way).
  void OpenText(const std::u16string& path, std::string bytes);

 private:
  // One open description file: its path and the bytes not yet read, [next, end).
  struct Source {
    std::u16string path;
    std::unique_ptr<CQvFile> file;
    // The chunk last read from the file, or the whole text given to OpenText.
    std::string buffer;
    const char* next = nullptr;
    const char* end = nullptr;
    bool fileDone = true;
    // The load's count of bytes read. A file's size is counted as it opens; a chunk read past that
    // size (a file that grew) adds what it brings.
    std::size_t* bytesRead = nullptr;
    std::size_t counted = 0;
    std::size_t consumed = 0;
    // True when a byte is waiting, reading the next chunk of the file if needed. Throws
    // std::invalid_argument when the chunk takes the load past kMaxBytesPerLoad.
    bool Refill() { return next != end || ReadChunk(); }
    bool ReadChunk();
  };
  // Nodes by a hash of their keyword and value, open addressing with no allocation per node;
  // nodes may share a hash.
  class EntryTable {
   public:
    void Add(std::uint64_t hash, CParseNode* node);
    void Remove(std::uint64_t hash, CParseNode* node);
    template <typename Visit>
    void ForEach(std::uint64_t hash, Visit visit) const {
      if (slots_.empty()) return;
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t at = hash & mask; slots_[at].node; at = (at + 1) & mask)
        if (slots_[at].hash == hash) visit(slots_[at].node);
    }

   private:
    struct Slot {
      std::uint64_t hash = 0;
      CParseNode* node = nullptr;
    };
    void Place(const Slot& slot);
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
  };
  // Sibling lookup for a level too long to search node by node, so that the build stays linear
  // in the size of the input. Keywords are the tree's single copies, so they are keyed by address;
  // entries are found by a hash of keyword and value and then compared.
  struct SiblingLookup {
    std::unordered_map<const std::string*, std::vector<CParseNode*>> byKeyword;  // in sibling order
    EntryTable byEntry;
  };

  void Reset();
  template <typename Step>
  void Load(Step step);
  void CheckInclude(const std::u16string& path) const;
  void ParseOpenSource();
  void ParseIncluded(const std::u16string& path);
  // ListIncludedFiles over the open source and the files it includes.
  void ScanIncludes(std::vector<std::u16string>& found);
  SiblingLookup* LookupOf(const CParseNode* first) const;
  void IndexNode(SiblingLookup& lookup, CParseNode* node);
  void BuildLookup(CParseNode* first);
  void DeleteBlock(CParseNode* node);
  // The first of `candidates` in the search order of the current level: the nearest at or before
  // the current node, else the nearest after it.
  template <typename Range>
  CParseNode* Nearest(const Range& candidates) const;
  void CloseAllSources();
  // Counts one more file for the load (and `bytes` read from it); throws past the load's bounds.
  void CountFile(const std::u16string& path, std::size_t bytes);
  // Makes the caller's `text` the file being read, without a copy; it must outlive the load.
  void OpenView(const std::u16string& path, std::string_view text);
  void PushSource(std::unique_ptr<Source> source);

  // What AddEntry needs to know of a keyword, asked once per distinct keyword.
  struct KeywordKind {
    bool merged = false;  // IsMergedBlockKeyword
    bool layout = false;  // IsLayoutKeyword
  };
  using Keyword = std::pair<const std::string, KeywordKind>;
  // The tree's single copy of a keyword text, with its kind; null from FindKeyword when the tree
  // has none.
  const Keyword* InternKeyword(const std::string& keyword);
  const std::string* FindKeyword(const std::string& keyword) const;
  // The searches and the entry step on a keyword's single copy.
  CParseNode* FindByKeyword(const std::string* keyword) const;
  CParseNode* FindByKeywordAndValue(const std::string* keyword, std::string_view value) const;
  void StoreValue(CParseNode* node, std::string_view value);
  // SetEntry with the keyword's single copy.
  void SetInterned(CParseNode* node, const std::string* keyword, std::string_view value);
  // ExpandValue for the parse: the value itself when no part of it is defined (no copy), else the
  // expansion written to `expanded`.
  std::string_view Expand(const std::string& value, std::string& expanded);
  // The lengths and first bytes of the #DEFINE names, so that most parts of a value need no look-up.
  void NoteDefine(std::string_view name);
  bool MayBeDefined(std::string_view part) const;

  // ReadChar and AtEndOfFile without the virtual call, for the line reader; Comment is SkipComment.
  int NextChar() {
    if (pushBack_ != -1) {
      const int c = pushBack_;
      pushBack_ = -1;
      return c;
    }
    if (!source_ || !source_->Refill()) return -1;
    return static_cast<unsigned char>(*source_->next++);
  }
  bool AtEnd() const { return pushBack_ == -1 && (!source_ || !source_->Refill()); }
  int Comment(int c);
  // The rest of a comment whose two opening bytes are read: its line end, or -1 at the end.
  int RestOfComment();
  void Append(int c) {
    if (c < 0 || tokenIndex_ >= 3) return;
    tokens_[tokenIndex_].push_back(static_cast<char>(c));
    if (c == 0) lineHasNul_ = true;
  }
  // Takes the run of bytes at the read position that the state `state` would only append to the
  // token being filled (before a token: the blanks it passes over); false when there is none (the
  // next byte needs the character rules).
  bool TakeRun(TokenState state);
  // TakeRun's scan and append once the byte at the read position is known to be of the run (of the
  // kind `bit` of the run table); false, as TakeRun, when no byte was taken.
  bool ScanRun(TokenState state, std::uint8_t bit);
  // ReadLine for a line of the common shapes whose end is in the buffer; false, with nothing read,
  // for any other line.
  bool ReadPlainLine();
  // Reads the rest of a line that has all three tokens: to its line end outside quotes, to the end
  // of the file in quotes (no line end can end it then).
  void SkipRestOfLine(TokenState state);

  // The text file IsPackedFile opened last, with the bytes it read from it and its size.
  struct Probe {
    std::u16string path;
    std::unique_ptr<CQvFile> file;
    std::string read;
    std::size_t size = 0;
  };

  // Declared first, so that it goes last: every node and value of the tree lives in it.
  CDxdArena arena_;
  std::unordered_map<std::string, KeywordKind> keywords_;
  static constexpr std::size_t kKeywordCacheSize = 256;
  const Keyword* keywordCache_[kKeywordCacheSize] = {};
  std::string tokens_[3];
  int tokenIndex_ = 0;
  int nesting_ = 0;
  int pushBack_ = -1;
  bool escape_ = false;
  Source* source_ = nullptr;
  Probe probe_;
  // True while LoadFile asks IsPackedFile, the only time the probe is kept.
  bool keepProbe_ = false;
  std::vector<std::unique_ptr<Source>> sources_;
  std::map<std::string, std::string, std::less<>> defines_;
  std::uint64_t defineLengths_ = 0;  // bit n: a name of n bytes (bit 63: 63 or more)
  std::bitset<256> defineFirstBytes_;
  // A NUL byte went into a token of the line last read.
  bool lineHasNul_ = false;
  // What the current load has used of its bounds.
  int filesOpened_ = 0;
  std::size_t bytesRead_ = 0;
  std::size_t expansionBytes_ = 0;
  CParseNode* root_ = nullptr;
  int depth_ = 0;
  CParseNode* current_ = nullptr;
  // First node of each open level, root at the bottom; the back is the current node's level.
  std::vector<CParseNode*> levelStack_;
  std::unordered_map<const CParseNode*, std::unique_ptr<SiblingLookup>> lookups_;
  // LookupOf's last level and its answer; forgotten whenever a table is made or dropped.
  mutable const CParseNode* lastLookupLevel_ = nullptr;
  mutable SiblingLookup* lastLookup_ = nullptr;
  // The matches of a table search, kept so that a search allocates nothing.
  mutable std::vector<CParseNode*> matches_;
};

namespace Qvpf {

// Lays out the packed image of the tree below `root` (the parse tree's root node; null gives an
// image without nodes): every distinct keyword and value text, and the node table breadth first,
// each list one run ended by a terminator. Throws std::invalid_argument when the tree holds more
// distinct texts than a 16-bit string id can name.
DxdImageLayout LayOutDxdImage(const CParseNode* root);
// The packed image of the tree below `root`, as the description cache stores it.
CDxdImage PackDxdTree(const CParseNode* root);

}  // namespace Qvpf
