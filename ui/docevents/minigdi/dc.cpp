/*
 * Chooses the output driver for a drawing context, by the model's language setting for print and
 * always the window driver for paint. A paint context also switches its HDC's text model for as
 * long as it lives.
 */
#include "ui/docevents/minigdi/dc.h"

#include <string>

#include "framework/description/model/device_model_mgr_interface.h"
#include "platform/gdi/device_context.h"
#include "ui/docevents/minigdi/xdriver_disp.h"
#include "ui/docevents/minigdi/xdriver_pcl.h"
#include "ui/docevents/minigdi/xdriver_ps.h"

namespace Qvpf {

std::unique_ptr<IXDriver> CPrintDC::CreateDriver() const {
  std::string language;
  if (!GetModel() || GetModel()->GetCurrentOption("PDLKind", language) != S_OK) return nullptr;
  std::unique_ptr<IXDriver> driver;
  if (language == "PS")
    driver = std::make_unique<CXDriverPS>();
  else if (language == "PCL")
    driver = std::make_unique<CXDriverPCL>();
  else
    return nullptr;
  // The driver gets the pointer as it is now; a spooler set later does not reach it.
  driver->SetSpooler(spooler_);
  return driver;
}

CPaintDC::CPaintDC(HDC hdc, IDeviceModelMgr* model) : CDC(hdc, kPaint, model, nullptr) {
  const auto state = qv::gdi::DcOf(hdc);
  // Remembered so that a nested CPaintDC does not switch off the outer one's fonts.
  hadRealFonts_ = state && state->realFonts;
  qv::gdi::UseRealFonts(hdc);
}

CPaintDC::~CPaintDC() { qv::gdi::UseRealFonts(GetHDC(), hadRealFonts_); }

std::unique_ptr<IXDriver> CPaintDC::CreateDriver() const { return std::make_unique<CXDriverDisp>(); }

}  // namespace Qvpf
