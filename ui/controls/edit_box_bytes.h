// Typing cut to what the device can hold: a box's text in bytes of the device's code page.
#pragma once

namespace Qvpf {

class CEditBox;

// Cuts the box's window text to the display info's maximum in bytes of the device's code page; the
// window gets the cut text. No maximum, no cut.
void CutTypingToDeviceBytes(CEditBox& box);

}  // namespace Qvpf
