// The mini-GDI's drawing contexts: an HDC with the device model and DEVMODE it draws for, and the
// output driver it makes for a drawing (the caller owns it).
// - CPaintDC draws with GDI on a window context (CXDriverDisp). While it lives that context measures
//   and draws text with the real faces, so that a preview's text boxes fit its letters as print
//   does; its end gives the context back its own text model (dialog layout keeps the fixed one).
// - CPrintDC writes PostScript or PCL XL into the spooler its creator sets before drawing, by the
//   setting "PDLKind" ("PS" or "PCL"); any other language gets no driver, so nothing is drawn.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"

namespace Qvpf {

class IDeviceModelMgr;
class IXDriver;
class CXSpooler;

class CDC {
 public:
  static constexpr std::int32_t kPaint = 0;
  static constexpr std::int32_t kPrint = 1;

  CDC(HDC hdc, std::int32_t kind, IDeviceModelMgr* model, const DEVMODEW* devmode)
      : hdc_(hdc), kind_(kind), model_(model), devmode_(devmode) {}
  virtual ~CDC() = default;
  virtual std::unique_ptr<IXDriver> CreateDriver() const { return nullptr; }

  HDC GetHDC() const { return hdc_; }
  std::int32_t GetKind() const { return kind_; }
  IDeviceModelMgr* GetModel() const { return model_; }
  const DEVMODEW* GetDevmode() const { return devmode_; }

 private:
  HDC hdc_;
  std::int32_t kind_;
  IDeviceModelMgr* model_;
  const DEVMODEW* devmode_;
};

class CPrintDC : public CDC {
 public:
  CPrintDC(HDC hdc, IDeviceModelMgr* model, const DEVMODEW* devmode) : CDC(hdc, kPrint, model, devmode) {}
  std::unique_ptr<IXDriver> CreateDriver() const override;
  void SetSpooler(CXSpooler* spooler) { spooler_ = spooler; }
  CXSpooler* GetSpooler() const { return spooler_; }

 private:
  CXSpooler* spooler_ = nullptr;
};

class CPaintDC : public CDC {
 public:
  CPaintDC(HDC hdc, IDeviceModelMgr* model);
  ~CPaintDC() override;
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;
  std::unique_ptr<IXDriver> CreateDriver() const override;

 private:
  bool hadRealFonts_ = false;
};

}  // namespace Qvpf
