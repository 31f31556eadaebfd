// CEscapeBase: the pre-dispatcher of the private escapes. The escape hook builds one on the stack
// and offers it every DrvEscape first; a non-zero answer is the escape's answer, zero passes the call
// on to the render engine. No private escape is handled yet, so every call passes on.
#pragma once

#include "platform/gdi/ddi.h"

namespace Qvpf {

class CEscapeBase {
 public:
  explicit CEscapeBase(SURFOBJ* surface) : surface_(surface) {}
  virtual ~CEscapeBase() = default;
  // 0: not a private escape of this object.
  virtual ULONG Dispatch(ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);

 protected:
  SURFOBJ* surface_;
};

}  // namespace Qvpf
