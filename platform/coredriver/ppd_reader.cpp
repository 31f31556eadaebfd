// The PScript5 stand-in's view of a PPD file, read through libcups' PPD functions.
#include <cups/ppd.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <stdexcept>

#include "platform/coredriver/core_description.h"

// libcups marks its PPD functions deprecated; they are exactly what a PPD reader needs.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qv::coredriver {
namespace {

// PPD texts are 8-bit; PPD files of the ISO Latin 1 encoding (the usual one) map byte for byte.
std::u16string Latin1ToUtf16(const char* text) {
  // Bytes are read as unsigned, so 0xE9 becomes U+00E9 and not a sign-extended 0xFFE9. A null text
  // gives an empty string.
  std::u16string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) out.push_back(*p);
  return out;
}

// A point is 1/72 inch and an inch 25400 micrometres: 612 points give 215900. The result is
// rounded to the nearest micrometre.
LONG PointsToMicrons(float points) { return static_cast<LONG>(std::lround(points * 25400.0 / 72.0)); }

// A resolution option's dots per inch from its name: "600dpi" or "600x1200dpi".
std::optional<std::pair<SHORT, SHORT>> ResolutionOf(const std::string& name) {
  int x = 0, y = 0, used = 0;
  const int size = static_cast<int>(name.size());
  // %n stores how many characters were read and does not count in sscanf's result. It is reached
  // only after "dpi" has matched, so comparing it with the size refuses names cut short or with
  // text after "dpi". "600x1200dpi" gives 600, 1200 and 11, its full length; "600dpi" stops at the
  // missing 'x' and goes to the second form, where y takes x's value.
  if (std::sscanf(name.c_str(), "%5dx%5ddpi%n", &x, &y, &used) != 2 || used != size) {
    used = 0;
    if (std::sscanf(name.c_str(), "%5ddpi%n", &x, &used) != 1 || used != size) return std::nullopt;
    y = x;
  }
  // Five digits can hold up to 99999 and %d also accepts a sign, so the range is checked before
  // the casts to SHORT.
  if (x <= 0 || y <= 0 || x > 0x7FFF || y > 0x7FFF) return std::nullopt;
  return std::pair<SHORT, SHORT>{static_cast<SHORT>(x), static_cast<SHORT>(y)};
}

// Turns one PPD option and its choices into a feature. Where the PPD gives no display text, the
// keyword or choice name stands in; user-interface types other than Boolean and PickMany become
// PickOne.
void AddOption(CoreDescription& out, ppd_option_t& option, bool installable) {
  CoreFeature feature;
  feature.name = option.keyword;
  feature.displayName = Latin1ToUtf16(option.text[0] ? option.text : option.keyword);
  feature.defaultOption = option.defchoice;
  feature.uiType = option.ui == PPD_UI_BOOLEAN ? "Boolean" : option.ui == PPD_UI_PICKMANY ? "PickMany" : "PickOne";
  if (installable) feature.groupType = "InstallableOptions";
  for (int c = 0; c < option.num_choices; ++c) {
    ppd_choice_t& choice = option.choices[c];
    CoreOption entry;
    entry.name = choice.choice;
    entry.displayName = Latin1ToUtf16(choice.text[0] ? choice.text : choice.choice);
    if (choice.code) entry.invocation = choice.code;
    if (feature.name == "Resolution") entry.dpi = ResolutionOf(entry.name);
    feature.options.push_back(std::move(entry));
  }
  // An option without choices is dropped, so each feature added here has at least one option.
  if (!feature.options.empty()) out.features.push_back(std::move(feature));
}

void AddGroup(CoreDescription& out, ppd_group_t& group, bool installable) {
  // The flag is handed down the recursion: options in subgroups of InstallableOptions are marked
  // too, whatever the subgroup's own name.
  installable = installable || std::string(group.name) == "InstallableOptions";
  for (int o = 0; o < group.num_options; ++o) AddOption(out, group.options[o], installable);
  for (int s = 0; s < group.num_subgroups; ++s) AddGroup(out, group.subgroups[s], installable);
}

// PScript5 adds features of its own; their keywords start with '%' and the PPD names none of them.
void AddCoreOwnFeatures(CoreDescription& out) {
  auto add = [&](const char* name, const char* def, std::initializer_list<const char*> options) {
    CoreFeature feature;
    feature.name = name;
    feature.defaultOption = def;
    feature.uiType = "PickOne";
    for (const char* o : options) feature.options.push_back(CoreOption{o, {}, {}, {}, {}, {}, {}});
    out.features.push_back(std::move(feature));
  };
  add("%Orientation", "Portrait", {"Portrait", "Landscape", "RotatedLandscape"});
  add("%PagePerSheet", "1", {"1", "2", "4", "6", "9", "16", "Booklet"});
  add("%PageOrder", "FrontToBack", {"FrontToBack", "BackToFront"});
}

}  // namespace

// Throws std::invalid_argument when libcups cannot open or parse the file, or when it yields no
// feature with choices.
CoreDescription ReadPpd(const std::string& hostPath) {
  ppd_file_t* ppd = ppdOpenFile(hostPath.c_str());
  if (!ppd) {
    int line = 0;
    ppd_status_t status = ppdLastError(&line);
    throw std::invalid_argument(hostPath + ": " + ppdErrorString(status) + " at line " + std::to_string(line));
  }
  CoreDescription out;
  out.kind = CoreKind::PostScript;
  for (int g = 0; g < ppd->num_groups; ++g) AddGroup(out, ppd->groups[g], false);
  // This test must come before AddCoreOwnFeatures, which would make the list non-empty for any
  // PPD.
  if (out.features.empty()) {
    ppdClose(ppd);
    throw std::invalid_argument(hostPath + ": the PPD has no options");
  }
  if (int page = out.FindFeature("PageSize"); page >= 0) {
    for (auto& option : out.features[page].options) {
      ppd_size_t* size = ppdPageSize(ppd, option.name.c_str());
      // A choice for which libcups knows no size keeps its paper size and imageable area unset.
      if (!size) continue;
      option.paperSize = SIZE{PointsToMicrons(size->width), PointsToMicrons(size->length)};
      // PPD margins are measured upwards from the paper's bottom edge, the RECT downwards from its
      // top, so both vertical values are subtracted from the length. With length 792, top 780 and
      // bottom 12 points, the RECT's top is 12 points (4233) and its bottom 780 points (275167).
      option.imageableArea = RECT{PointsToMicrons(size->left), PointsToMicrons(size->length - size->top),
                                  PointsToMicrons(size->right), PointsToMicrons(size->length - size->bottom)};
    }
  }
  for (int c = 0; c < ppd->num_consts; ++c) {
    const ppd_const_t& k = ppd->consts[c];
    out.constraints.push_back({k.option1, k.choice1, k.option2, k.choice2});
  }
  for (const char* name : {"NickName", "ModelName", "Manufacturer", "Product", "PSVersion", "LanguageLevel",
                           "ColorDevice", "FileVersion", "FreeVM", "TTRasterizer", "Protocols", "PrintPSErrors"}) {
    // With a null spec the first attribute of that name is taken, so a repeated PSVersion counts
    // once. An absent attribute gets no entry.
    if (ppd_attr_t* attr = ppdFindAttr(ppd, name, nullptr); attr && attr->value) out.baseAttributes[name] = attr->value;
  }
  for (int f = 0; f < ppd->num_fonts; ++f)
    if (ppd->fonts[f]) out.fonts.emplace_back(ppd->fonts[f]);
  // The PPD may be closed only now: the options, sizes, constraints, attributes and fonts above
  // are all read from its memory.
  ppdClose(ppd);
  // Appended last, so the PPD's own features keep the lower indexes.
  AddCoreOwnFeatures(out);
  return out;
}

}  // namespace qv::coredriver
