// A fax library that answers what the sample's stand-in never does: every start fills the whole
// text buffer without a NUL, and the Ex form returns a record with the number 7, the flags 1, 2, 3,
// the list "Ann", "Bob" and text 1 "To" (the other texts null), their pointers as tokens of the
// loader's table. FakeFaxToken and FakeFaxFrees tell the test what it handed out and got back;
// after FakeFaxForgeList the record's list pointer is a token the table never gave out;
// FakeFaxPhonebookOwner is the owner window the last phonebook was opened for.
#include <cstdint>
#include <cstring>

#include "platform/outside/standin_host.h"

namespace {

const QvStandInHost* g_host = nullptr;
const char16_t kList[] = u"Ann\0Bob\0";  // the literal adds the closing empty text's NUL
const char16_t kText1[] = u"To";
std::uint32_t g_tokens[2] = {};  // as handed out, kept after they are released
bool g_live = false;
bool g_forge = false;
int g_frees = 0;
void* g_phonebookOwner = nullptr;

void PutU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void FillText(char16_t* text) { std::memset(text, 'A', 25712); }

}  // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT void QvStandInAttach(const QvStandInHost* host) { g_host = host; }

FAKE_EXPORT std::int32_t SetHelpFax(const char16_t*) { return 1; }

FAKE_EXPORT std::int32_t uiPhonebook(void* owner, const char16_t*) {
  g_phonebookOwner = owner;
  return 1;
}

FAKE_EXPORT std::int32_t StartDocFax(std::uint32_t, void*, char16_t* text, std::uint32_t) {
  FillText(text);
  return 1;
}

FAKE_EXPORT std::int32_t StartDocFaxEx(std::uint32_t, void*, char16_t* text, std::uint32_t, void*,
                                       std::uint8_t* record) {
  if (!g_host) return -1;
  FillText(text);
  std::memset(record, 0, 40);
  PutU32(record, 7);
  record[4] = 1;
  record[5] = 2;
  record[6] = 3;
  g_tokens[0] = g_host->token_of(kList);
  g_tokens[1] = g_host->token_of(kText1);
  PutU32(record + 8, g_forge ? 0x7FFFFFF0u : g_tokens[0]);
  PutU32(record + 12, g_tokens[1]);
  g_live = true;
  return 1;
}

FAKE_EXPORT std::int32_t FreeAllocatedMemory_Fax(std::uint8_t*) {
  ++g_frees;
  if (g_live && g_host)
    for (std::uint32_t token : g_tokens) g_host->release_token(token);
  g_live = false;
  return 1;
}

FAKE_EXPORT std::uint32_t FakeFaxToken(int index) { return index >= 0 && index < 2 ? g_tokens[index] : 0; }
FAKE_EXPORT int FakeFaxFrees() { return g_frees; }
FAKE_EXPORT void FakeFaxForgeList() { g_forge = true; }
FAKE_EXPORT void* FakeFaxPhonebookOwner() { return g_phonebookOwner; }
