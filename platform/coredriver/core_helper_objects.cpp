// The helper objects the core-driver stand-ins hand to the plug-ins.
#include <atomic>
#include <cstring>
#include <deque>

#include "platform/base/utf.h"
#include "platform/com/single_interface_object.h"
#include "platform/coredriver/core_driver.h"
#include "platform/gdi/installed_fonts.h"
#include "platform/xml/msxml.h"

namespace qv::coredriver {
namespace {

// Whether `faceName` names an installed TrueType face (face names compare without regard to case).
bool IsInstalledTrueType(std::u16string_view faceName) {
  // Folds only A to Z, by adding 32 ('A' 65 becomes 'a' 97). Accented and non-Latin letters pass
  // unchanged, so two names that differ in the case of such a letter don't match.
  auto lower = [](std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return out;
  };
  const std::u16string wanted = lower(faceName);
  for (const auto& family : qv::gdi::InstalledFonts())
    for (const auto& face : family.faces)
      if (face.trueType && lower(face.faceName) == wanted) return true;
  return false;
}

// Shared body of both helpers. `Interface` is the COM interface to implement, and the derived
// class adds QueryInterface. The plug-in calls below keep one order: record the call, give the
// core its chance to crash, then check the arguments. A call that fails or crashes is therefore
// still in the record, and null arguments must be made printable before they are recorded.
template <class Interface>
class CoreHelperCommon : public Interface {
 public:
  explicit CoreHelperCommon(std::shared_ptr<CoreDriver> core) : core_(std::move(core)) {
    // The list holds pointers into the description's own strings, not copies. They stay good
    // because `core_` keeps the driver alive, and only as long as the description's features are
    // not changed.
    for (const auto& feature : core_->Description().features) featureNames_.push_back(feature.name.c_str());
    featureNames_.push_back(nullptr);  // the list ends with a null entry, not counted
  }
  // Release deletes through this base class, so the destructor must be virtual. Otherwise the
  // members of the derived helper, such as the kept attribute answers, would not be destroyed.
  virtual ~CoreHelperCommon() = default;

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The new count is taken into a local because no member may be read once `delete this` has
    // run.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetOption(const DEVMODEW* devmode, DWORD cbSize, LPCSTR feature, LPCSTR* option) override {
    core_->Record(std::string("GetOption ") + (feature ? feature : "(null)") + (devmode ? " devmode" : ""));
    core_->MaybeCrash("GetOption");
    if (!feature || !option) return E_POINTER;
    // The option index of a feature sits at the feature's own position in this vector. Both
    // lookups have to succeed before it is read: `f` is negative for an unknown feature, and
    // `indexes` is empty when the DEVMODE could not be read.
    auto indexes = Indexes(devmode, cbSize);
    int f = Desc().FindFeature(feature);
    if (!indexes || f < 0) return E_INVALIDARG;
    *option = Desc().features[f].options[(*indexes)[f]].name.c_str();
    return S_OK;
  }

  // Works on a copy of the option indexes and writes the DEVMODE once, after every pair has
  // passed. That is what makes the call all or nothing: each early return leaves the settings as
  // they were.
  HRESULT SetOptions(DEVMODEW* devmode, DWORD cbSize, BOOL resolve, const PRINT_FEATURE_OPTION* pairs, DWORD cPairs,
                     DWORD* written, DWORD* result) override {
    std::string line = "SetOptions resolve=" + std::to_string(resolve ? 1 : 0);
    for (DWORD i = 0; pairs && i < cPairs; ++i)
      line += std::string(" ") + (pairs[i].pszFeature ? pairs[i].pszFeature : "(null)") + "=" +
              (pairs[i].pszOption ? pairs[i].pszOption : "(null)");
    core_->Record(line);
    core_->MaybeCrash("SetOptions");
    // Both outputs are optional. They get their neutral values before the first check, so a caller
    // that reads them after a failure finds defined values.
    if (written) *written = 0;
    if (result) *result = SETOPTIONS_RESULT_NO_CONFLICT;
    if (!pairs || cPairs == 0) return E_INVALIDARG;
    auto indexes = Indexes(devmode, cbSize);
    if (!indexes) return E_INVALIDARG;
    // Remembers which features this call sets, so that conflict resolution prefers to move a
    // feature the caller did not ask for.
    std::vector<bool> setNow(Desc().features.size(), false);
    for (DWORD i = 0; i < cPairs; ++i) {
      if (!pairs[i].pszFeature || !pairs[i].pszOption) return E_INVALIDARG;
      int f = Desc().FindFeature(pairs[i].pszFeature);
      // An unknown feature gives -1 here without touching the feature list, so the test below
      // covers unknown features and unknown options alike.
      int o = f < 0 ? -1 : Desc().features[f].FindOption(pairs[i].pszOption);
      if (o < 0) {
        // The position of the rejected pair, which equals the number of pairs accepted before it.
        // With three pairs and a bad second one this answers 1, though nothing has been stored.
        if (written) *written = i;
        return E_INVALIDARG;
      }
      // A pair that exists but that the core refuses answers E_FAIL, which lets the caller tell it
      // from a misspelt name (E_INVALIDARG).
      if (core_->IsRefused(pairs[i].pszFeature, pairs[i].pszOption)) {
        if (written) *written = i;
        return E_FAIL;
      }
      (*indexes)[f] = static_cast<BYTE>(o);
      // When a feature occurs twice in `pairs`, the later option has overwritten the earlier one
      // in `indexes`, and the feature still counts as set once.
      setNow[f] = true;
    }
    // May change further entries of `indexes`. A conflict that remains is no failure: the indexes
    // are stored all the same, and only `result` tells the caller.
    DWORD outcome = ResolveConflicts(*indexes, setNow, resolve != 0);
    // The span limits the write to the `cbSize` bytes the caller announced. With a null `devmode`
    // the core's current settings are written instead and `cbSize` plays no part.
    bool stored = devmode ? WriteOptionIndexes(Desc(), std::span(reinterpret_cast<BYTE*>(devmode), cbSize), *indexes)
                          : WriteOptionIndexes(Desc(), core_->MutableCurrentDevmode(), *indexes);
    if (!stored) return E_INVALIDARG;
    if (written) *written = cPairs;
    if (result) *result = outcome;
    return S_OK;
  }

  HRESULT EnumFeatures(LPCSTR** features, DWORD* count) override {
    core_->Record("EnumFeatures");
    core_->MaybeCrash("EnumFeatures");
    if (!features || !count) return E_POINTER;
    *features = featureNames_.data();
    *count = static_cast<DWORD>(featureNames_.size() - 1);
    return S_OK;
  }

  HRESULT EnumOptions(LPCSTR feature, LPCSTR** options, DWORD* count) override {
    core_->Record(std::string("EnumOptions ") + (feature ? feature : "(null)"));
    core_->MaybeCrash("EnumOptions");
    if (!feature || !options || !count) return E_POINTER;
    int f = Desc().FindFeature(feature);
    if (f < 0) return E_INVALIDARG;
    // Built at the first request for a feature and reused afterwards. Adding an entry to a
    // std::map doesn't move the others, so lists handed out for other features stay where they
    // are.
    auto& names = optionNames_[f];
    // A filled list has at least its null entry, so even a feature without options is built only
    // once.
    if (names.empty()) {
      for (const auto& option : Desc().features[f].options) names.push_back(option.name.c_str());
      names.push_back(nullptr);  // the list ends with a null entry, not counted
    }
    *options = names.data();
    *count = static_cast<DWORD>(names.size() - 1);
    return S_OK;
  }

  HRESULT GetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR* deviceFont) override {
    core_->Record("GetFontSubstitution " + (trueTypeFont ? Utf16ToUtf8(trueTypeFont) : "(null)"));
    core_->MaybeCrash("GetFontSubstitution");
    if (!trueTypeFont || !deviceFont) return E_INVALIDARG;
    // Only an installed TrueType font can have a substitute; any other name is a failure.
    if (!IsInstalledTrueType(trueTypeFont)) return E_FAIL;
    auto& table = core_->FontSubstitutions();
    // The lookup must not use operator[], which would add an empty entry for each font that is
    // merely asked about.
    auto it = table.find(trueTypeFont);
    // A font without a substitute is downloaded as a soft font: success with no device font.
    *deviceFont = it == table.end() ? nullptr : it->second.c_str();
    return S_OK;
  }

  HRESULT SetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR deviceFont) override {
    core_->Record("SetFontSubstitution " + (trueTypeFont ? Utf16ToUtf8(trueTypeFont) : "(null)") + "=" +
                  (deviceFont ? Utf16ToUtf8(deviceFont) : "(null)"));
    core_->MaybeCrash("SetFontSubstitution");
    // The name is not compared with the installed fonts here. A substitute for a font that isn't
    // installed is stored, but GetFontSubstitution answers E_FAIL for it before it looks at the
    // table.
    if (!trueTypeFont) return E_POINTER;
    // An empty or null device font means "download as soft font": the entry goes away.
    if (!deviceFont || !*deviceFont) core_->FontSubstitutions().erase(trueTypeFont);
    else core_->FontSubstitutions()[trueTypeFont] = deviceFont;
    return S_OK;
  }

  HRESULT CreateInstanceOfMSXMLObject(REFCLSID rclsid, IUnknown* outer, DWORD, REFIID riid, LPVOID* ppv) override {
    // The name serves the record only. CreateXmlObject gets the class id itself and decides what
    // to make of it; the class context is ignored.
    const char* name = IsEqualIID(rclsid, CLSID_DOMDocument60)          ? "DOMDocument60"
                       : IsEqualIID(rclsid, CLSID_MXNamespaceManager60) ? "MXNamespaceManager60"
                                                                        : "(other class)";
    core_->Record(std::string("CreateInstanceOfMSXMLObject ") + name);
    core_->MaybeCrash("CreateInstanceOfMSXMLObject");
    return qv::xml::CreateXmlObject(rclsid, outer, riid, ppv);
  }

 protected:
  const CoreDescription& Desc() const { return core_->Description(); }

  // Option indexes of the named DEVMODE (checked against cbSize) or of the current one.
  std::optional<std::vector<BYTE>> Indexes(const DEVMODEW* devmode, DWORD cbSize) const {
    // `cbSize` has no meaning for the core's own DEVMODE, which brings its own length. An empty
    // optional tells the callers that the DEVMODE can't be used, and they answer E_INVALIDARG.
    if (!devmode) return ReadOptionIndexes(Desc(), core_->CurrentDevmode());
    return ReadOptionIndexes(Desc(), std::span(reinterpret_cast<const BYTE*>(devmode), cbSize));
  }

  // Constraints between two selected options: with `resolve`, the feature not set by this call
  // (or, when both were, the second of the pair) moves to its first option that conflicts with
  // nothing; without, they stay and the result says so.
  DWORD ResolveConflicts(std::vector<BYTE>& indexes, const std::vector<bool>& setNow, bool resolve) const {
    // A constraint that names a feature the description lacks is never selected. Hence both
    // features of a constraint that `conflicts` returns are known to exist, and the lookups below
    // need no check for -1.
    auto selected = [&](const std::string& feature, const std::string& option) {
      int f = Desc().FindFeature(feature);
      return f >= 0 && Desc().features[f].options[indexes[f]].name == option;
    };
    // Answers the first violated constraint in description order, by address. The address
    // identifies it, which the comparison in the option loop relies on.
    auto conflicts = [&]() -> const CoreConstraint* {
      for (const auto& c : Desc().constraints)
        if (selected(c.feature1, c.option1) && selected(c.feature2, c.option2)) return &c;
      return nullptr;
    };
    DWORD outcome = SETOPTIONS_RESULT_NO_CONFLICT;
    // Each round moves one feature, and a move can bring up another conflict, so two constraints
    // could undo each other for ever. The limit is one round more than there are constraints: with
    // two constraints, at most three moves.
    for (std::size_t guard = 0; guard <= Desc().constraints.size(); ++guard) {
      const CoreConstraint* c = conflicts();
      if (!c) return outcome;
      if (!resolve) return SETOPTIONS_RESULT_CONFLICT_REMAINED;
      int f1 = Desc().FindFeature(c->feature1);
      int f2 = Desc().FindFeature(c->feature2);
      // The first feature moves only when this call set the second and not the first. Take a
      // constraint between A and B: setting only B moves A, while setting only A, both or neither
      // moves B.
      int move = setNow[f2] && !setNow[f1] ? f1 : f2;
      const auto& options = Desc().features[move].options;
      BYTE original = indexes[move];
      bool moved = false;
      // Options are tried in description order, from the first, not from the one now selected. The
      // current option is skipped because it is known to conflict.
      for (std::size_t o = 0; o < options.size() && !moved; ++o) {
        if (o == original) continue;
        indexes[move] = static_cast<BYTE>(o);
        // The option is accepted as soon as the first violated constraint is a different one or
        // none. It may therefore violate another constraint, which the next round takes up.
        moved = conflicts() != c;
      }
      if (!moved) {
        // No option escapes this constraint, so the feature goes back to its old option. Features
        // moved in earlier rounds keep their new ones.
        indexes[move] = original;
        return SETOPTIONS_RESULT_CONFLICT_REMAINED;
      }
      outcome = SETOPTIONS_RESULT_CONFLICT_RESOLVED;
    }
    // The last allowed round may have moved a feature without a check after it, so the state is
    // tested once more.
    return conflicts() ? SETOPTIONS_RESULT_CONFLICT_REMAINED : outcome;
  }

  // Shared ownership: a plug-in may hold the helper longer than the driver's other users, and the
  // name pointers it was given point into the driver.
  std::shared_ptr<CoreDriver> core_;

 private:
  // Starts at one: the creator holds the first reference and must release it.
  std::atomic<ULONG> refs_{1};
  std::vector<LPCSTR> featureNames_;
  std::map<int, std::vector<LPCSTR>> optionNames_;
};

// Adds only the interface lookup. A request for the PScript5 interface ends in E_NOINTERFACE, by
// which a plug-in can tell the two hosts apart.
class UnidrvHelper final : public CoreHelperCommon<IPrintCoreHelperUni> {
 public:
  using CoreHelperCommon::CoreHelperCommon;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPrintCoreHelper) ||
        IsEqualIID(riid, IID_IPrintCoreHelperUni)) {
      *ppv = static_cast<IPrintCoreHelperUni*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
};

// Adds the attribute calls. Each answer is a type, a pointer and a size in bytes, and the data is
// stored in the helper through Keep, so the caller must not free it.
class PscriptHelper final : public CoreHelperCommon<IPrintCoreHelperPS> {
 public:
  using CoreHelperCommon::CoreHelperCommon;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPrintCoreHelper) ||
        IsEqualIID(riid, IID_IPrintCoreHelperPS)) {
      *ppv = static_cast<IPrintCoreHelperPS*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }

  HRESULT GetBaseAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override {
    core_->Record(std::string("GetBaseAttribute ") + (attribute ? attribute : "(null)"));
    core_->MaybeCrash("GetBaseAttribute");
    if (!type || !data || !size) return E_POINTER;
    // The output pointers are checked before this branch because the list of names is written
    // through them too.
    if (!attribute) {
      std::vector<std::string> names;
      for (const auto& [name, value] : Desc().baseAttributes) names.push_back(name);
      return AnswerNames(names, type, data, size);
    }
    auto it = Desc().baseAttributes.find(attribute);
    if (it == Desc().baseAttributes.end()) return E_INVALIDARG;
    std::string_view name = attribute;
    // The description holds attributes as text; the name decides the type of the answer. A name
    // without a rule of its own goes out as ASCII.
    if (name == "LanguageLevel" || name == "FreeVM")
      return AnswerDword(std::stoul("0" + Digits(it->second)), type, data, size);
    if (name == "ColorDevice" || name == "PrintPSErrors") {
      *type = kADT_BOOL;
      // A boolean takes a whole DWORD. Only the exact text "True" gives 1; any other spelling
      // gives 0.
      return Keep(ToBytes<DWORD>(it->second == "True" ? 1 : 0), data, size);
    }
    if (name == "NickName") return AnswerWide(Utf8ToUtf16(it->second), type, data, size);
    return AnswerAscii(it->second, type, data, size);
  }

  HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override {
    core_->Record(std::string("GetFeatureAttribute ") + (feature ? feature : "(null)") + " " +
                  (attribute ? attribute : "(null)"));
    core_->MaybeCrash("GetFeatureAttribute");
    if (!feature || !type || !data || !size) return E_POINTER;
    int f = Desc().FindFeature(feature);
    if (f < 0) return E_INVALIDARG;
    const CoreFeature& entry = Desc().features[f];
    if (!attribute) {
      std::vector<std::string> names;
      // The name is listed only if the query below would answer it, so a caller can walk the list
      // and ask for each name without a failure.
      if (!entry.displayName.empty()) names.push_back("DisplayName");
      for (const char* name : {"DefaultOption", "OpenGroupType", "OpenUIType"}) names.push_back(name);
      return AnswerNames(names, type, data, size);
    }
    std::string_view name = attribute;
    // The core's own '%' features have no texts in the PPD.
    if (name == "DisplayName" && !entry.displayName.empty()) return AnswerWide(entry.displayName, type, data, size);
    if (name == "DefaultOption") return AnswerAscii(entry.defaultOption, type, data, size);
    if (name == "OpenGroupType") return AnswerAscii(entry.groupType, type, data, size);
    if (name == "OpenUIType") return AnswerAscii(entry.uiType, type, data, size);
    return E_INVALIDARG;
  }

  HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                             DWORD* size) override {
    core_->Record(std::string("GetOptionAttribute ") + (feature ? feature : "(null)") + " " +
                  (option ? option : "(null)") + " " + (attribute ? attribute : "(null)"));
    core_->MaybeCrash("GetOptionAttribute");
    if (!feature || !option || !type || !data || !size) return E_POINTER;
    int f = Desc().FindFeature(feature);
    // As in SetOptions, -1 stands for an unknown feature as well as an unknown option.
    int o = f < 0 ? -1 : Desc().features[f].FindOption(option);
    if (o < 0) return E_INVALIDARG;
    const CoreOption& entry = Desc().features[f].options[o];
    if (!attribute) {
      std::vector<std::string> names;
      if (!entry.displayName.empty()) names.push_back("DisplayName");
      names.push_back("Invocation");
      // Listed under the same condition as the query below: an option without a paper size or an
      // imageable area doesn't offer these names, and asking for them answers E_INVALIDARG.
      if (entry.paperSize) names.push_back("PaperDimension");
      if (entry.imageableArea) names.push_back("ImageableArea");
      return AnswerNames(names, type, data, size);
    }
    std::string_view name = attribute;
    if (name == "DisplayName" && !entry.displayName.empty()) return AnswerWide(entry.displayName, type, data, size);
    if (name == "Invocation") {
      *type = kADT_BINARY;
      // Raw bytes without a closing NUL, so the caller must go by `size`. An empty invocation
      // succeeds with size 0, and then the pointer must not be read.
      return Keep(std::vector<BYTE>(entry.invocation.begin(), entry.invocation.end()), data, size);
    }
    if (name == "PaperDimension" && entry.paperSize) {
      *type = kADT_SIZE;
      // Width first, then height, the member order of a Windows SIZE.
      auto bytes = ToBytes<LONG>(entry.paperSize->cx);
      auto cy = ToBytes<LONG>(entry.paperSize->cy);
      bytes.insert(bytes.end(), cy.begin(), cy.end());
      return Keep(std::move(bytes), data, size);
    }
    if (name == "ImageableArea" && entry.imageableArea) {
      *type = kADT_RECT;
      std::vector<BYTE> bytes;
      // As the settings plug-in's paper record keeps it: left, bottom, right, top (distances from
      // the paper's top edge), so the record takes the four values unchanged.
      for (LONG v : {entry.imageableArea->left, entry.imageableArea->bottom, entry.imageableArea->right,
                     entry.imageableArea->top}) {
        // Mapped onto a Windows RECT, whose order is left, top, right, bottom, the second value
        // would land in `top` and the fourth in `bottom`. A reader must take them in the order
        // written here.
        auto b = ToBytes<LONG>(v);
        bytes.insert(bytes.end(), b.begin(), b.end());
      }
      return Keep(std::move(bytes), data, size);
    }
    return E_INVALIDARG;
  }

 private:
  // Joins the digits found anywhere in the text and drops the rest: "12 a 34" gives "1234". Nine
  // digits at most keep the value within a DWORD. The caller puts a "0" in front, so a text
  // without digits gives 0 where std::stoul would throw.
  static std::string Digits(const std::string& text) {
    std::string out;
    for (char c : text)
      if (c >= '0' && c <= '9' && out.size() < 9) out += c;
    return out;
  }
  template <class T>
  static std::vector<BYTE> ToBytes(T value) {
    // Copies the value in the machine's own byte order, so the plug-in can read it back as a T.
    std::vector<BYTE> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
  }
  // Answers stay valid for the helper's life: each is kept in a list that only grows.
  HRESULT Keep(std::vector<BYTE> bytes, BYTE** data, DWORD* size) {
    // A deque doesn't move its elements when it grows at the end. Repeating a query adds a new
    // answer and doesn't replace the earlier one, whose pointer may still be in use.
    answers_.push_back(std::move(bytes));
    *data = answers_.back().data();
    *size = static_cast<DWORD>(answers_.back().size());
    return S_OK;
  }
  HRESULT AnswerDword(DWORD value, DWORD* type, BYTE** data, DWORD* size) {
    *type = kADT_DWORD;
    return Keep(ToBytes<DWORD>(value), data, size);
  }
  HRESULT AnswerAscii(const std::string& text, DWORD* type, BYTE** data, DWORD* size) {
    *type = kADT_ASCII;
    // The closing NUL is copied and counted: "Letter" answers 7 bytes.
    return Keep(std::vector<BYTE>(text.c_str(), text.c_str() + text.size() + 1), data, size);
  }
  // A null attribute name asks for the names answered: each followed by a NUL, the list by another.
  HRESULT AnswerNames(const std::vector<std::string>& names, DWORD* type, BYTE** data, DWORD* size) {
    *type = kADT_ASCII;
    // For "DisplayName" and "Invocation" this comes to 12 + 11 + 1 = 24 bytes. An empty list is a
    // single NUL.
    std::vector<BYTE> bytes;
    for (const auto& name : names) {
      bytes.insert(bytes.end(), name.begin(), name.end());
      bytes.push_back(0);
    }
    bytes.push_back(0);
    return Keep(std::move(bytes), data, size);
  }
  HRESULT AnswerWide(const std::u16string& text, DWORD* type, BYTE** data, DWORD* size) {
    *type = kADT_UNICODE;
    // The size is in bytes and includes the two-byte terminator, which the zero fill supplies:
    // "A4" takes (2 + 1) * 2 = 6 bytes.
    std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    return Keep(std::move(bytes), data, size);
  }
  std::deque<std::vector<BYTE>> answers_;
};

// The user-interface helper of one open sheet.
class CoreUI final : public qv::CSingleInterfaceObject<IPrintCoreUI2, IID_IPrintCoreUI2> {
 public:
  explicit CoreUI(std::shared_ptr<CoreDriver> core) : core_(std::move(core)) {}
  virtual ~CoreUI() = default;

  HRESULT SetOptions(POEMUIOBJ uiObject, DWORD flags, LPCSTR buffer, DWORD size, DWORD* result) override {
    // The core reads exactly the bytes the caller announces, as the real one does.
    CoreDriver::CoreUiSetOptionsCall call{uiObject, flags, {}};
    if (buffer) call.bytes.assign(reinterpret_cast<const BYTE*>(buffer), reinterpret_cast<const BYTE*>(buffer) + size);
    const std::vector<std::string> strings = Strings(call.bytes);
    std::string line = "CoreUI.SetOptions flags=" + std::to_string(flags);
    // The text line shows complete pairs only; a last string without a partner is left out here
    // but is still in the recorded bytes.
    for (std::size_t i = 0; i + 1 < strings.size(); i += 2) line += " " + strings[i] + "=" + strings[i + 1];
    core_->Record(line);
    core_->RecordCoreUiSetOptions(std::move(call));
    core_->MaybeCrash("CoreUI.SetOptions");
    // Checked after recording, so a malformed call can be examined afterwards. A null `buffer` was
    // recorded with no bytes, whatever `size` said.
    if (!buffer || size == 0 || !result) return E_INVALIDARG;
    if (!WellFormed(reinterpret_cast<const BYTE*>(buffer), size)) return E_INVALIDARG;
    return core_->CoreUiSetOptionsAnswer(result);
  }

 private:
  // The strings of a multi-string, as far as the bytes go.
  static std::vector<std::string> Strings(const std::vector<BYTE>& bytes) {
    std::vector<std::string> strings;
    std::size_t at = 0;
    // Stops at the first empty string or at the end of the bytes. A last string without its NUL is
    // still taken, since this reading serves the record; WellFormed is the strict one.
    while (at < bytes.size() && bytes[at] != 0) {
      std::size_t end = at;
      while (end < bytes.size() && bytes[end] != 0) ++end;
      strings.emplace_back(reinterpret_cast<const char*>(bytes.data()) + at, end - at);
      at = end + 1;
    }
    return strings;
  }
  // Pairs of non-empty strings, then the closing empty string as the last byte.
  static bool WellFormed(const BYTE* bytes, DWORD size) {
    // "A", NUL, "B", NUL, NUL is 5 bytes: the loop ends at 4 with two strings, and 4 + 1 equals
    // the size. One byte more, a missing last NUL or an odd number of strings fails.
    std::size_t at = 0;
    std::size_t strings = 0;
    while (at < size && bytes[at] != 0) {
      while (at < size && bytes[at] != 0) ++at;
      // The string ran to the end of the buffer without its NUL; stepping over one would leave the
      // buffer.
      if (at == size) return false;
      ++at;
      ++strings;
    }
    return at + 1 == size && strings > 0 && strings % 2 == 0;
  }

  std::shared_ptr<CoreDriver> core_;
};

}  // namespace

// shared_from_this needs a driver that is already owned by a std::shared_ptr and throws otherwise.
// The same holds for CreateHelper.
IPrintCoreUI2* CoreDriver::CreateCoreUI() { return new CoreUI(shared_from_this()); }

IPrintCoreHelper* CoreDriver::CreateHelper() {
  // Any kind other than Unidrv gets the PScript5 helper.
  if (Kind() == CoreKind::Unidrv) return new UnidrvHelper(shared_from_this());
  return new PscriptHelper(shared_from_this());
}

CoreOffer CoreDriver::Offer() {
  // The two functions hold a plain `this`, so the offer may be used only while the driver lives.
  // The objects they make share ownership of the driver themselves, and each call makes a new one.
  return CoreOffer{Kind(), [this]() -> IUnknown* { return CreateHelper(); },
                   [this]() -> IUnknown* { return CreateCoreUI(); }};
}

}  // namespace qv::coredriver
