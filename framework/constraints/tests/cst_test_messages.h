// A scripted message creator for the constraint actions: it logs every message it makes and every
// show operation with its arguments, and answers as the test sets it (consent or refusal; for type 3
// a message that asks, a plain message that cannot ask, or none; or no message at all).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_message_creator.h"
#include "framework/constraints/cst_message_numbered.h"

namespace Qvpf::test {

inline std::string Settings(const std::vector<CstSettingRecord*>& records) {
  std::string text = "[";
  for (const CstSettingRecord* r : records) text += (text.size() > 1 ? " " : "") + r->feature + "." + r->option;
  return text + "]";
}

struct MessageScript {
  enum class Answer { Consent, Refusal };
  enum class Make { Asking, Plain, None };
  Answer answer = Answer::Consent;
  Make type3 = Make::Asking;  // what type 3 makes
  bool noMessages = false;    // the creator makes no message of any kind
  std::vector<std::string> log;
};

class CScriptedMessage : public CCstMessage_08 {
 public:
  CScriptedMessage(MessageScript& script, std::string name)
      : CCstMessage_08(nullptr, u"", nullptr, kCstStyleYesNo), script_(script), name_(std::move(name)) {}
  int Show() override {
    script_.log.push_back("Show " + name_);
    return 1;
  }
  bool ShowSolutions(const std::string& feature, const std::string& option,
                     const std::vector<CstSettingRecord*>& entries) override {
    script_.log.push_back("ShowSolutions " + feature + "." + option + " " + Settings(entries));
    return script_.answer == MessageScript::Answer::Consent;
  }
  bool ShowSolutionsWithReasons(const std::string& feature, const std::string& option,
                                const std::vector<CstSettingRecord*>& reasons,
                                const std::vector<CstSettingRecord*>& entries) override {
    script_.log.push_back("Ask " + feature + "." + option + " " + Settings(reasons) + " " + Settings(entries));
    return script_.answer == MessageScript::Answer::Consent;
  }

 private:
  MessageScript& script_;
  std::string name_;
};

// A message that is not one that asks (as a creator may answer type 3 for some keys).
class CScriptedPlainMessage : public CCstMessage {
 public:
  explicit CScriptedPlainMessage(MessageScript& script) : CCstMessage(nullptr, u"", nullptr), script_(script) {}
  bool ShowSolutions(const std::string& feature, const std::string& option,
                     const std::vector<CstSettingRecord*>&) override {
    script_.log.push_back("plain ShowSolutions " + feature + "." + option);
    return true;
  }

 private:
  MessageScript& script_;
};

class CScriptedMessageCreator : public CCstMessageCreator {
 public:
  explicit CScriptedMessageCreator(MessageScript& script)
      : CCstMessageCreator(nullptr, u"", nullptr), script_(script) {}
  std::unique_ptr<CCstMessage> CreateByKey(const std::string& key) override {
    script_.log.push_back("key " + key);
    if (script_.noMessages) return nullptr;
    return std::make_unique<CScriptedMessage>(script_, key);
  }
  std::unique_ptr<CCstMessage> CreateByType(int type, const std::string& key) override {
    script_.log.push_back("type " + std::to_string(type) + " " + key);
    if (script_.noMessages) return nullptr;
    if (type == 3 && script_.type3 == MessageScript::Make::Plain)
      return std::make_unique<CScriptedPlainMessage>(script_);
    if (type == 3 && script_.type3 == MessageScript::Make::None) return nullptr;
    return std::make_unique<CScriptedMessage>(script_, "type" + std::to_string(type));
  }

 private:
  MessageScript& script_;
};

}  // namespace Qvpf::test
