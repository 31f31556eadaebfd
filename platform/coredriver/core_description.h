// The core driver's own description of the printer, read from its GPD (Unidrv) or PPD (PScript5):
// features in file order, their options, display names, defaults, attributes and constraints.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/spooler/core_kind.h"

namespace qv::coredriver {

using qv::spooler::CoreKind;

struct CoreOption {
  std::string name;
  std::u16string displayName;
  // Paper options: size and imageable area in micrometres (left, top, right, bottom from the
  // paper's top-left corner).
  std::optional<SIZE> paperSize;
  std::optional<RECT> imageableArea;
  std::string invocation;  // PostScript code of the option (PPD)
  // Resolution options: dots per inch across and down ("*DPI: PAIR(x, y)" in a GPD, the option
  // name "600dpi" or "600x1200dpi" in a PPD).
  std::optional<std::pair<SHORT, SHORT>> dpi;
  // Colour mode options: whether the option prints colour ("*Color?: TRUE" or FALSE in a GPD).
  std::optional<bool> colour;
};

struct CoreFeature {
  std::string name;
  std::u16string displayName;
  std::string defaultOption;
  std::string uiType;     // "PickOne", "PickMany", "Boolean"
  std::string groupType;  // "InstallableOptions" for installable options, else empty
  std::vector<CoreOption> options;

  int FindOption(std::string_view option) const;
};

// Two options that cannot be selected together.
struct CoreConstraint {
  std::string feature1, option1, feature2, option2;
};

struct CoreDescription {
  CoreKind kind = CoreKind::Unidrv;
  std::vector<CoreFeature> features;
  std::vector<CoreConstraint> constraints;
  // Base attributes of the PPD (NickName, LanguageLevel, ColorDevice, ...), as written.
  std::map<std::string, std::string> baseAttributes;
  // The printer's own fonts: the PPD's "*Font" entries (none on Unidrv).
  std::vector<std::string> fonts;

  int FindFeature(std::string_view feature) const;
};

// Readers. Both throw std::invalid_argument with a text that names the file and the problem when
// the file cannot be read or makes no sense (no features at all, a feature without options).
CoreDescription ReadPpd(const std::string& hostPath);
CoreDescription ReadGpd(const std::string& hostPath);

}  // namespace qv::coredriver
