// The output bin that the finishing, folding, output-method and job-type settings imply. The
// handler wraps another one for a single call: its ResolveChange ignores the change it is asked
// about and answers the derived bin as the only solution ("OutputBin" -> bin), or no solution when
// the current bin already fits. It reads the manager's committed settings, never the overlay.
#pragma once

#include <cstdint>
#include <string>

#include "framework/constraints/cst_handler_override.h"

namespace Qvpf {

class CDeviceModelMgr;

// "Finisher" codes.
enum : std::uint8_t {
  kFinisherNone = 0,
  kFinisherLight = 1,
  kFinisherB = 2,
  kFinisherC = 3,
  kFinisherD = 4,
  kFinisherCBooklet = 5,
  kFinisherDFold = 6,
  kFinisherSB = 7,
  kFinisherA = 10,
  kFinisherOther = 15,
};

// "OutputMethod" codes; an option outside the table gets kOutputMethodOther, which keeps "CenterTray".
enum : std::uint8_t {
  kOutputMethodNone = 0,
  kOutputMethodLargeStack = 1,
  kOutputMethodFaceUp = 2,
  kOutputMethodMailBin1 = 3,  // to kOutputMethodMailBin1 + 9 for "MailBin10"
  kOutputMethodFaceDown = 13,
  kOutputMethodTop = 14,
  kOutputMethodHCStack = 18,
  kOutputMethodOther = 255,
};

// The settings the derivation reads.
struct OutputBinFacts {
  std::uint8_t finisher = kFinisherOther;
  bool stacker = true;  // "Stacker" is not "False"; a device without one counts as having one
  std::uint8_t outputMethod = kOutputMethodOther;
  bool offsetCatchTray = false;
  bool offsetStacking = false;
  std::uint8_t staple = 0;      // staple position code, 11 for a booklet's fold and staple
  std::uint8_t pageLayout = 2;  // "None" 0, "Poster" 1, anything else 2
  bool bookletFoldAndStaple = false;
  std::uint8_t punch = 0;  // punch position code
  std::uint8_t fold = 0;   // folding position code
  bool innerOutputTray = false;
  bool interposer = false;
  bool coilPunch = false;
};

class CCstHandler_OutputBin : public CCstHandler_Override {
 public:
  CCstHandler_OutputBin(ICstHandler* inner, CDeviceModelMgr* manager)
      : CCstHandler_Override(inner), manager_(manager) {}

  // Ignores `feature` and `option`; adds ("OutputBin", derived bin) when it differs from the current
  // bin. Always true.
  bool ResolveChange(int a, int b, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;

  OutputBinFacts CollectOutputFacts();
  std::string DeriveOutputBin(const OutputBinFacts& facts);

 private:
  std::string Value(const char* feature);
  bool TryValue(const char* feature, std::string& value);
  bool IsGlobalKeyword(const char* keyword, const char* value);
  std::string ByFinisher(const OutputBinFacts& facts);
  std::string SideTrayBin();

  CDeviceModelMgr* manager_;
};

}  // namespace Qvpf
