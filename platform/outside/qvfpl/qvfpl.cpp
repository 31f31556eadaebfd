// Stand-in of the sample printer's outside printer library "qvsample.fpl": the model's number in
// string 8308 of its resources (qvfpl.rc) and the entry "OupmFunction", which answers the number
// too, so that a caller sees the library is the one its string names.
#include "platform/base/win_types.h"
#include "platform/outside/support/standin.h"

namespace {

const qvout::Library kLibrary{"qvsample.fpl", "qvfpl"};
constexpr DWORD kModelNumber = 4500;

}  // namespace

QV_STANDIN_ATTACH

QV_STANDIN_EXPORT DWORD OupmFunction() {
  qvout::Call call(kLibrary, "OupmFunction", 0);
  if (call.Failed()) return call.Fail<DWORD>();
  return call.Return(kModelNumber);
}
