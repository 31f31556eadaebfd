#include "ui/core/ctr_creator.h"

namespace Qvpf {

std::unique_ptr<CCtrlBase> CCtrCreator::CreateControl(const std::string&, HWND, const std::string&, void*) {
  return nullptr;
}

}  // namespace Qvpf
