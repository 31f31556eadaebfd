// The knobs of the outside libraries' stand-ins, besides "standin.<key>.fail" (see
// platform/kernel/standin_services.h): what their users would answer, and where their profiles are.
#pragma once

namespace qv::outside {

// The keys of the fail knobs, one per stand-in.
inline constexpr const char* kStandInKeys[] = {"qvtavif", "qvmmr", "qvadc",  "qvfax",
                                               "qvdh",    "qvkrw", "dorrik", "qvacct"};
// The auto-configuration library's device profile (a Windows path), else qvadc.ini beside it.
inline constexpr const char* kAdcProfileKnob = "standin.qvadc.profile";
// What the fax dialog answers: "cancel" (the default) or "NAME:NUMBER;...".
inline constexpr const char* kFaxSendKnob = "standin.qvfax.send";
// The security-marking library's profile (a Windows path), else its defaults.
inline constexpr const char* kMarkingProfileKnob = "standin.qvkrw.profile";
// The job monitor's client id, default "QVCLIENT01".
inline constexpr const char* kMonitorClientKnob = "standin.dorrik.client";
// The job monitor's last job number on the machine (job ids are "J" and at least four digits).
inline constexpr const char* kMonitorLastJobKnob = "standin.dorrik.lastjob";
// What the accounting tool's dialog answers: "cancel" (the default) or "UserID=u;Password=p;AccountID=a".
inline constexpr const char* kAccountAnswerKnob = "standin.qvacct.answer";

}  // namespace qv::outside
