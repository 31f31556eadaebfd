// Stand-in of the outside accounting tool, an in-process COM server. What the user would type in
// its dialog comes from the knob "standin.qvacct.answer": "cancel" (the default), or
// "UserID=u;Password=p;AccountID=a".
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/outside/qvacct/account_tool.h"
#include "platform/outside/standin_knobs.h"
#include "platform/outside/support/standin.h"

namespace {

using namespace qv::outside;

const qvout::Library kLibrary{"qvacct.dll", "qvacct"};
// Kept as a std::string so that Ask can join it into its message.
const std::string kAnswerKnob = kAccountAnswerKnob;

// Counts living tools and references to the factory together; DllCanUnloadNow reads it.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// The object is born with one reference, owned by its creator, and deletes itself when the last
// one is released.
class AccountTool final : public IAccountTool {
 public:
  AccountTool() { ++g_objects; }
  AccountTool(const AccountTool&) = delete;
  AccountTool& operator=(const AccountTool&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == kAccountToolInterface) {
      *ppv = static_cast<IAccountTool*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG Release() override {
    // The count is kept in a local because the member is gone after the delete.
    long left = --refs_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT SetPrinterNumber(LONG number) override {
    qvout::Call call(kLibrary, "SetPrinterNumber", E_FAIL);
    call.Arg("number", number);
    if (call.Failed()) return call.Fail<HRESULT>();
    number_ = number;
    return call.Return(S_OK);
  }

  HRESULT Reserved() override {
    qvout::Call call(kLibrary, "Reserved", E_NOTIMPL);
    if (call.Failed()) return call.Fail<HRESULT>();
    return call.Return(E_NOTIMPL);
  }

  // Walks the texts up to the empty one and joins them with semicolons for the call's record:
  // "a\0b\0\0" is noted as "a;b".
  HRESULT SetFieldRules(LPCSTR field, LPCSTR rules) override {
    qvout::Call call(kLibrary, "SetFieldRules", E_INVALIDARG);
    call.Arg("field", field);
    if (call.Failed()) return call.Fail<HRESULT>();
    if (!field || !*field || !rules) return call.Return(E_INVALIDARG);
    std::string list;
    std::size_t at = 0;
    for (;;) {
      std::size_t length = strnlen(rules + at, kAccountRulesMaxBytes - at);
      // Reaching the limit means no NUL was found within it. This test must come before the one
      // for an empty text: when a text's NUL is byte 1023, the next start is 1024, where strnlen
      // may read nothing and also returns 0.
      if (at + length >= kAccountRulesMaxBytes) {
        call.Note("problem", "the rule list is not closed within " + std::to_string(kAccountRulesMaxBytes) + " bytes");
        return call.Return(E_INVALIDARG);
      }
      if (length == 0) break;
      if (!list.empty()) list += ';';
      list.append(rules + at, length);
      at += length + 1;
    }
    call.Note("rules", list);
    return call.Return(S_OK);
  }

  // The answer is built aside and copied only when complete, so the caller's buffer stays
  // untouched on a cancel or an error.
  HRESULT Ask(HWND owner, LPCSTR key, LPSTR answer) override {
    qvout::Call call(kLibrary, "Ask", E_FAIL);
    call.Arg("owner", owner).Arg("key", key);
    if (call.Failed()) return call.Fail<HRESULT>();
    if (!key || !answer) return call.Return(E_INVALIDARG);
    auto text = qvout::KnobText(kAnswerKnob);
    if (!text || *text == "cancel") return call.Return(S_FALSE);
    // "K=V;K=V" becomes "K=V\0K=V\0\0".
    std::string texts;
    std::size_t start = 0;
    for (;;) {
      std::size_t end = text->find(';', start);
      std::string item = text->substr(start, end == std::string::npos ? std::string::npos : end - start);
      std::size_t eq = item.find('=');
      // A key is required but a value is not: "UserID=" passes, while an empty item, as after a
      // trailing semicolon, fails the call.
      if (eq == std::string::npos || eq == 0) {
        call.Note("problem", "knob " + kAnswerKnob + ": expected cancel or KEY=VALUE;..., got \"" + item + "\"");
        return call.Return(E_FAIL);
      }
      texts += item;
      texts += '\0';
      if (end == std::string::npos) break;
      start = end + 1;
    }
    texts += '\0';
    // The size includes every NUL: "K=V;K=V" takes 4 + 4 + 1 = 9 bytes.
    if (texts.size() > kAccountAnswerBytes) {
      call.Note("problem", "the answer does not fit 1024 bytes");
      return call.Return(E_FAIL);
    }
    std::memcpy(answer, texts.data(), texts.size());
    return call.Return(S_OK);
  }

 private:
  // Private, so that the object can end only through Release.
  ~AccountTool() { --g_objects; }
  std::atomic<long> refs_{1};
  LONG number_ = 0;
};

// The factory is a single static object that is never deleted, so its reference results are fixed
// numbers. Its references still count in g_objects, which keeps the library loaded while a caller
// holds it.
class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override {
    ++g_objects;
    return 2;
  }
  ULONG Release() override {
    --g_objects;
    return 1;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* tool = new AccountTool;
    HRESULT hr = tool->QueryInterface(riid, ppv);
    // Gives up the creator's reference. After a successful query the caller's remains; after a
    // failed one this destroys the tool, and the result pointer is already null.
    tool->Release();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    g_locks += lock ? 1 : -1;
    return S_OK;
  }
};

Factory g_factory;

}  // namespace

QV_STANDIN_ATTACH

QV_STANDIN_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (rclsid != kAccountToolClass) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}

// Unloading is allowed only with no tool alive, no factory reference held and no server lock left.
QV_STANDIN_EXPORT HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }
