// Machine-wide window handles. Every window's handle is a 32-bit value allocated in machine.db, so
// two processes sharing a machine never hand out the same value, and a value is never reused (the
// allocation counter only grows, even across deletions). While a window lives, its row in the
// table of live windows names the owning process (pid and the process's start time, so that a
// recycled pid is not mistaken for the owner) and the window's instance handle; another process
// can thus tell whether a stored handle still names a live window and read its GWL_HINSTANCE.
// A process that ends without destroying its windows leaves rows whose owner is gone: they count
// as dead and are swept by the next allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/win_types.h"

namespace qv::user {

// The desktop window's handle: the same on every machine, never allocated to another window.
inline constexpr std::uint32_t kDesktopHandle = 0x00010000;

// A new handle owned by this process; 0 when the machine cannot be used or the values ran out.
std::uint32_t AllocateWindowHandle(std::uint32_t instance);
// Forgets a destroyed window's row. When the row cannot be deleted now, the handle counts as dead in
// this process at once and the delete is tried again by the next allocation or release.
void ReleaseWindowHandle(std::uint32_t handle);
// The two halves of a release, for a window tree destroyed at once: each handle counts as dead in
// this process when it is marked, and one transaction deletes the rows of all the marked ones.
void MarkWindowHandleReleased(std::uint32_t handle);
void FlushReleasedWindowHandles();
// Records a window's new instance handle (SetWindowLongPtrW GWLP_HINSTANCE).
void UpdateWindowInstance(std::uint32_t handle, std::uint32_t instance);

// Handles reserved in one transaction for the windows this thread is about to make one after
// another (a dialog's controls), instead of one transaction a window. While the reservation lasts,
// AllocateWindowHandle hands them out first, in order, to windows of its instance; the unused ones
// are released when it ends. Reservations nest: an inner one hides the outer one while it lasts.
class WindowHandleReservation {
 public:
  WindowHandleReservation(std::size_t count, std::uint32_t instance);
  ~WindowHandleReservation();
  WindowHandleReservation(const WindowHandleReservation&) = delete;
  WindowHandleReservation& operator=(const WindowHandleReservation&) = delete;

 private:
  std::vector<std::uint32_t> outerHandles_;
  std::uint32_t outerInstance_ = 0;
};

struct LiveWindowRecord {
  std::int64_t pid = 0;
  std::uint32_t instance = 0;
  bool ownedHere = false;  // by this process
};
// The record of a handle whose owning process still runs; nullopt for an unknown or dead one.
std::optional<LiveWindowRecord> FindLiveWindow(std::uint32_t handle);

}  // namespace qv::user
