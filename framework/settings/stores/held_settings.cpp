/*
 * Turns a list of held settings into one byte string and back, and trims the list to its bounds.
 * Writer, size count and parser share one record layout, so a change to it must be made in all
 * three. List order is age order, oldest first, and both directions keep it.
 */
#include "framework/settings/stores/held_settings.h"

#include <algorithm>

#include "platform/base/byte_order.h"

namespace Qvpf {

std::vector<BYTE> HeldSettingsBytes(const std::vector<HeldSetting>& settings) {
  std::vector<BYTE> bytes;
  for (const HeldSetting& held : settings) {
    if (held.feature.size() > 0xFFFF) continue;
    const std::size_t at = bytes.size();
    bytes.resize(at + 2 + held.feature.size() + 4);
    qv::StoreLE<WORD>(bytes.data() + at, static_cast<WORD>(held.feature.size()));
    std::copy(held.feature.begin(), held.feature.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 2));
    BYTE* tail = bytes.data() + at + 2 + held.feature.size();
    tail[0] = held.type;
    tail[1] = held.elementSize;
    qv::StoreLE<WORD>(tail + 2, held.count);
    // The value carries no length of its own: the parser takes elementSize x count bytes, so a
    // value of another size would shift every record after it.
    bytes.insert(bytes.end(), held.value.begin(), held.value.end());
  }
  return bytes;
}

namespace {

// The bytes one record takes in the stored form (none for a name the form cannot hold).
std::size_t StoredSize(const HeldSetting& held) {
  // Must match what HeldSettingsBytes writes: a 5-byte name with a 4-byte value takes 2 + 5 + 4 +
  // 4 = 15 bytes.
  return held.feature.size() > 0xFFFF ? 0 : 2 + held.feature.size() + 4 + held.value.size();
}

}  // namespace

std::vector<std::string> BoundHeldSettings(std::vector<HeldSetting>& settings) {
  std::size_t total = 0;
  for (const HeldSetting& held : settings) total += StoredSize(held);
  std::size_t drop = 0;
  // Either bound alone keeps the loop going: 66 small records lose the first 2.
  while (drop < settings.size() && (settings.size() - drop > kMaxHeldSettings || total > kMaxHeldSettingsBytes))
    total -= StoredSize(settings[drop++]);
  std::vector<std::string> dropped;
  for (std::size_t i = 0; i < drop; ++i) dropped.push_back(std::move(settings[i].feature));
  settings.erase(settings.begin(), settings.begin() + static_cast<std::ptrdiff_t>(drop));
  return dropped;
}

bool ParseHeldSettings(std::span<const BYTE> bytes, std::vector<HeldSetting>& settings) {
  settings.clear();
  std::size_t at = 0;
  while (at < bytes.size()) {
    HeldSetting held;
    if (bytes.size() - at < 2) break;
    const std::size_t nameSize = qv::LoadLE<WORD>(bytes.data() + at);
    at += 2;
    // The 4 covers type, element size and count, read below without another check; at never passes
    // the end, so the subtraction cannot wrap.
    if (nameSize == 0 || bytes.size() - at < nameSize + 4) break;
    held.feature.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + nameSize));
    at += nameSize;
    held.type = bytes[at];
    held.elementSize = bytes[at + 1];
    held.count = qv::LoadLE<WORD>(bytes.data() + at + 2);
    at += 4;
    const std::size_t valueSize = std::size_t{held.elementSize} * held.count;
    if (bytes.size() - at < valueSize) break;
    held.value.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + valueSize));
    at += valueSize;
    settings.push_back(std::move(held));
  }
  if (at == bytes.size()) return true;
  settings.clear();
  return false;
}

}  // namespace Qvpf
