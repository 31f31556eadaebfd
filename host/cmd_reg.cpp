// reg query KEY [NAME] | set KEY NAME VALUE [--type T] | delete KEY [NAME] | export KEY
//
// KEY starts with its root: HKLM, HKCU, HKCR or HKU (or the long HKEY_... names), then the path:
// "HKCU\Software\X". The default value of a key has the empty name ("").
// Output, one record a line, tab-separated:
//   query KEY NAME   NAME TYPE DATA
//   query KEY        NAME TYPE DATA for each value (in enumeration order), then KEY\SUBKEY for each sub-key
//   export KEY       KEY for the key and each key below it (depth first), each followed by
//                    KEY NAME TYPE DATA for each of its values
// DATA by type: strings as text (control characters as \t \n \r \xNN), REG_MULTI_SZ strings joined
// by "|", REG_DWORD as 0x%08x (set also takes decimal), REG_BINARY and other types as lower-case hex.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_output.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/machine/machine.h"
#include "platform/registry/reg_text.h"
#include "platform/registry/registry.h"

namespace {

struct KeyPath {
  HKEY root = nullptr;
  std::string rootName;
  std::u16string path;
};

KeyPath ParseKey(const std::string& text) {
  struct Root {
    const char* shortName;
    const char* longName;
    HKEY key;
  };
  const Root roots[] = {{"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                        {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                        {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
                        {"HKU", "HKEY_USERS", HKEY_USERS}};
  std::string head = text.substr(0, text.find('\\'));
  std::string rest = head.size() < text.size() ? text.substr(head.size() + 1) : std::string();
  for (char& c : head)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  for (const auto& r : roots) {
    if (head == r.shortName || head == r.longName) {
      std::u16string path;
      if (!qv::TryUtf8ToUtf16(rest, path)) throw qvhost::CommandError{"the key is not valid UTF-8: " + text};
      return KeyPath{r.key, r.shortName, path};
    }
  }
  throw qvhost::CommandError{"unknown root key in \"" + text + "\" (use HKLM, HKCU, HKCR or HKU)"};
}

std::string Display(const KeyPath& key) {
  return key.path.empty() ? key.rootName : key.rootName + "\\" + qvhost::Field(key.path);
}

[[noreturn]] void Fail(const std::string& what, LSTATUS rc) { qvhost::FailWithError(what, static_cast<DWORD>(rc)); }

// An open key, closed when it goes out of scope.
class OpenKey {
 public:
  OpenKey(const KeyPath& key, REGSAM access, bool create) {
    LSTATUS rc = create ? RegCreateKeyExW(key.root, key.path.c_str(), 0, nullptr, 0, access, nullptr, &key_, nullptr)
                        : RegOpenKeyExW(key.root, key.path.c_str(), 0, access, &key_);
    if (rc != ERROR_SUCCESS) Fail(Display(key), rc);
  }
  ~OpenKey() { RegCloseKey(key_); }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

struct Value {
  std::u16string name;
  DWORD type = 0;
  std::vector<std::uint8_t> data;
};

std::string ValueLine(const Value& v) {
  return qvhost::Field(v.name) + '\t' + qv::registry::TypeName(v.type) + '\t' + qvhost::ValueText(v.type, v.data);
}

void ReadInfo(HKEY key, const std::string& where, DWORD& subKeys, DWORD& maxSubKey, DWORD& values, DWORD& maxName,
              DWORD& maxData) {
  LSTATUS rc = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName,
                                &maxData, nullptr, nullptr);
  if (rc != ERROR_SUCCESS) Fail(where, rc);
}

// Callers hold one ReadTransaction over the enumeration, so that the sizes and the items are of one
// state of the key; a buffer found too small all the same is grown and the item read again.
std::vector<Value> Values(HKEY key, const std::string& where) {
  DWORD subKeys = 0, maxSubKey = 0, count = 0, maxName = 0, maxData = 0;
  ReadInfo(key, where, subKeys, maxSubKey, count, maxName, maxData);
  std::vector<Value> out;
  std::vector<char16_t> name(maxName + 1);
  std::vector<std::uint8_t> data(maxData);
  for (DWORD i = 0; i < count; ++i) {
    DWORD cch = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
    LSTATUS rc = RegEnumValueW(key, i, name.data(), &cch, nullptr, &type, data.data(), &size);
    if (rc == ERROR_MORE_DATA) {
      ReadInfo(key, where, subKeys, maxSubKey, count, maxName, maxData);
      name.resize(std::max<std::size_t>(name.size() * 2, maxName + 1));
      data.resize(std::max<std::size_t>({data.size() * 2, std::size_t{size}, std::size_t{maxData}}));
      --i;
      continue;
    }
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) Fail(where, rc);
    out.push_back(Value{std::u16string(name.data(), cch), type, {data.begin(), data.begin() + size}});
  }
  return out;
}

std::vector<std::u16string> SubKeys(HKEY key, const std::string& where) {
  DWORD count = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
  ReadInfo(key, where, count, maxSubKey, values, maxName, maxData);
  std::vector<std::u16string> out;
  std::vector<char16_t> name(maxSubKey + 1);
  for (DWORD i = 0; i < count; ++i) {
    DWORD cch = static_cast<DWORD>(name.size());
    LSTATUS rc = RegEnumKeyExW(key, i, name.data(), &cch, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA) {
      name.resize(name.size() * 2);
      --i;
      continue;
    }
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) Fail(where, rc);
    out.emplace_back(name.data(), cch);
  }
  return out;
}

void Export(const KeyPath& key) {
  OpenKey open(key, KEY_READ, false);
  std::string where = Display(key);
  std::cout << where << '\n';
  for (const auto& v : Values(open.get(), where)) std::cout << where << '\t' << ValueLine(v) << '\n';
  for (const auto& sub : SubKeys(open.get(), where)) {
    KeyPath child = key;
    child.path = key.path.empty() ? sub : key.path + u"\\" + sub;
    Export(child);
  }
}

using qvhost::Wide;

struct RegArgs {
  std::string key;
  std::string name;
  std::string value;
  std::string type = "REG_SZ";
};

const bool registered = qvhost::Register([](CLI::App& app) {
  static RegArgs args;
  auto* reg = app.add_subcommand("reg", "the machine's registry")->require_subcommand(1);
  reg->footer(
      "KEY: HKLM|HKCU|HKCR|HKU followed by \\path. Output is tab-separated, one record a line.\n"
      "DATA: strings as text, REG_MULTI_SZ joined by \"|\", REG_DWORD as 0x%08x, binary as lower-case hex\n"
      "(over 32 bytes: the first 16, \"...\" and the size, unless --full).\n");

  auto* query = reg->add_subcommand("query", "print a value, or the values and sub-keys of a key");
  query->add_option("key", args.key, "key")->required();
  static CLI::Option* queryName = query->add_option("name", args.name, "value name (\"\" for the default value)");
  qvhost::AddFullFlag(query);
  query->callback([] {
    KeyPath key = ParseKey(args.key);
    OpenKey open(key, KEY_READ, false);
    std::string where = Display(key);
    if (queryName->count() > 0) {
      Value v;
      v.name = Wide(args.name);
      DWORD size = 0;
      LSTATUS rc = RegQueryValueExW(open.get(), v.name.c_str(), nullptr, &v.type, nullptr, &size);
      if (rc == ERROR_SUCCESS) {
        v.data.resize(size);
        rc = RegQueryValueExW(open.get(), v.name.c_str(), nullptr, &v.type, v.data.data(), &size);
        v.data.resize(size);
      }
      if (rc != ERROR_SUCCESS) Fail(where + " value \"" + args.name + "\"", rc);
      std::cout << ValueLine(v) << '\n';
      return;
    }
    qv::ReadTransaction snapshot(qv::Machine::Current().Db());
    for (const auto& v : Values(open.get(), where)) std::cout << ValueLine(v) << '\n';
    for (const auto& sub : SubKeys(open.get(), where)) std::cout << where << '\\' << qvhost::Field(sub) << '\n';
  });

  auto* set = reg->add_subcommand("set", "write a value, creating the key");
  set->add_option("key", args.key, "key")->required();
  set->add_option("name", args.name, "value name (\"\" for the default value)")->required();
  set->add_option("value", args.value, "value text (see DATA)")->required();
  set->add_option("--type", args.type, "REG_SZ (default), REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, ...");
  set->callback([] {
    auto type = qv::registry::ParseTypeName(args.type);
    if (!type) throw qvhost::CommandError{"unknown value type: " + args.type};
    std::string error;
    auto data = qv::registry::ParseValue(*type, args.value, error);
    if (!data) throw qvhost::CommandError{error};
    KeyPath key = ParseKey(args.key);
    qvhost::NewName("the key", args.key);
    std::u16string name = qvhost::NewName("the value name", args.name);
    OpenKey open(key, KEY_ALL_ACCESS, true);
    LSTATUS rc = RegSetValueExW(open.get(), name.c_str(), 0, *type, data->data(), static_cast<DWORD>(data->size()));
    if (rc != ERROR_SUCCESS) Fail(Display(key) + " value \"" + args.name + "\"", rc);
  });

  auto* del = reg->add_subcommand("delete", "delete a value, or a key with everything below it");
  del->add_option("key", args.key, "key")->required();
  static CLI::Option* deleteName = del->add_option("name", args.name, "value name (\"\" for the default value)");
  del->callback([] {
    KeyPath key = ParseKey(args.key);
    if (deleteName->count() > 0) {
      OpenKey open(key, KEY_ALL_ACCESS, false);
      std::u16string name = Wide(args.name);
      LSTATUS rc = RegDeleteValueW(open.get(), name.c_str());
      if (rc != ERROR_SUCCESS) Fail(Display(key) + " value \"" + args.name + "\"", rc);
      return;
    }
    if (key.path.empty()) throw qvhost::CommandError{"a root key cannot be deleted"};
    LSTATUS rc = SHDeleteKeyW(key.root, key.path.c_str());
    if (rc != ERROR_SUCCESS) Fail(Display(key), rc);
  });

  auto* exp = reg->add_subcommand("export", "print a key and everything below it");
  exp->add_option("key", args.key, "key")->required();
  qvhost::AddFullFlag(exp);
  exp->callback([] {
    const KeyPath key = ParseKey(args.key);
    qv::ReadTransaction snapshot(qv::Machine::Current().Db());
    Export(key);
  });
});

}  // namespace
