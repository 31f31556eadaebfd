// The paper the device reported in its trays, one item per tray, built only while the sheets start
// the device's bidirectional communication (IsBidiAutoStart). Choosing an item sets the tray's paper
// size (a custom size with its width and length), type and colour without messages.
//
// - The trays are the "InputBin" options in order, counted from 1: "Auto", "Auto_Type_Color" and
//   hidden bins are skipped uncounted, "Bypass" is counted without an item. Tray n's paper is read
//   from "PaperSize_Tray"n, "PaperColor_Tray"n and "PaperType_Tray"n (n mapped as the job's tray
//   numbers are); a custom size reads "*Size:WIDTH,LENGTH" in micrometres.
// - A tray is left out when a value cannot be read or is empty, a custom size is malformed (no
//   colon, no comma, a comma before the colon, a width or length that is no decimal number or is 0,
//   or a bare "SpecifySize"), an option is "*Undefined" or hidden, or an earlier tray has the same text.
// - Item text: size, colour and type joined by ", ", each left out when it has no text. A custom
//   size reads "210x297mm", or "8.2x11.6"" when "Units" defaults to "Inches" (tenths truncated);
//   other sizes and types are their display names without the bracketed part (the marks are the
//   first two characters of strings 35091 and 35092), and custom types and colours with a user's
//   name show that name.
#pragma once

#include <string>
#include <vector>

#include "ui/controls/menu_items.h"
#include "ui/controls/tray_texts.h"

namespace Qvpf {

struct CTrayRecord {
  std::string size;    // "SpecifySize" for a custom size
  std::string colour;
  std::string type;
  std::u16string text;
  int width = 0;   // micrometres, custom sizes only
  int length = 0;
};

class CMenuItems_PaperInDevice : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
  ~CMenuItems_PaperInDevice() override;

  int BuildMenu() override;
  bool OnMenuCommand(UINT commandId) override;
  void BuildItems() override;

  virtual void SetTrayFeatureNames();
  virtual void CollectTrays();
  // The options of `feature` the rules put at `level` (8 dimmed, 9 hidden).
  virtual void GetOptionsOfLevel(const std::string& feature, int level, std::vector<std::string>& options);
  virtual bool HasListedOption(const CTrayRecord& tray, const std::vector<std::string>& sizes,
                               const std::vector<std::string>& types, const std::vector<std::string>& colours);
  static bool ListContains(const std::vector<std::string>& list, const std::string& option);
  virtual bool IsTrayCurrent(const CTrayRecord& tray);
  // Writes the tray's paper; false at the first setting that fails. A custom width and length that
  // cannot be stored, or whose size is refused, are put back as they were.
  virtual bool ApplyTray(const CTrayRecord& tray);
  virtual bool ChangeSilently(const std::string& feature, const std::string& option);
  virtual bool ReadTray(int number, CTrayRecord& tray);
  static std::string MakeTrayFeatureName(const std::string& base, int number);
  virtual bool GetSizeText(const CTrayRecord& tray, std::u16string& text);
  virtual bool GetTypeText(const std::string& option, std::u16string& text);
  virtual bool GetColourText(const std::string& option, std::u16string& text);
  static bool IsTrayDefined(const CTrayRecord& tray);

  const std::vector<CTrayRecord>& GetTrays() const { return trays_; }

 protected:
  // The settings a tray's paper is read against and written to: size, colour, type and the custom
  // width and length (tenths of a millimetre) that go with the size "SpecifySize".
  void SetTrayFeatures(std::string size, std::string colour, std::string type, std::string width,
                       std::string length);

 private:
  // A paper feature's display name of `option` (none for "unknown" or a failed read).
  bool OptionText(const std::string& feature, const std::string& option, std::u16string& text);

  std::string sizeFeature_;
  std::string colourFeature_;
  std::string typeFeature_;
  std::string widthFeature_ = "CustomPageWidth";
  std::string lengthFeature_ = "CustomPageLength";
  std::vector<CTrayRecord> trays_;
};


// Puts the tray menu in the maker table. Called by RegisterControlClasses.
void RegisterPaperInDeviceMenu();

}  // namespace Qvpf
