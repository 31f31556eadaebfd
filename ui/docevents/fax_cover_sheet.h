// The fax cover sheet: one page in the job's page-description language ("PDLKind" "PS" or "PCL")
// that shows the sender, the recipients and a comment of the fax library's send information, each
// under a bold heading of the resource library (22547-22549; 22550 and 22551 go before the
// sender's telephone and fax numbers). The page goes to the renderer as block 0x2003: the output
// spooler's buffer unchanged (u32 used, u32 capacity, the page bytes, a NUL and zeros).
// - Geometry in screen pixels (GDIInfo), scaled to the output resolution for the drawing; texts are
//   filled outlines in "MS Shell Dlg", 12 points, headings bold.
// - Papers: "A4" (paper byte 0) and "Letter" (1); another byte names no paper and frames no page
//   (PCL XL writes the orientation bytes first), so the job gets no cover page.
// - A text that cannot be laid out ends the drawing; what was drawn is kept.
// - PostScript: the page is framed by save and restore around its setpagedevice; it is shown before
//   the restore, which would otherwise put the previous page device back and erase it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "platform/gdi/gdi_objects.h"
#include "ui/docevents/minigdi/gdi_info.h"

namespace Qvpf {

class CFaxSendInfo;
class CGraphics;
class CXSpooler;
class IDataMgr;

inline constexpr UINT kFaxCoverSenderString = 22547;
inline constexpr UINT kFaxCoverRecipientsString = 22548;
inline constexpr UINT kFaxCoverCommentString = 22549;
inline constexpr UINT kFaxCoverTelString = 22550;
inline constexpr UINT kFaxCoverFaxString = 22551;

// The send information as the fax dialog fills it, field by field.
struct FaxSendFields {
  INT coverSheet = 1;
  BYTE paper = 0;        // 0 "A4", 1 "Letter"
  BYTE recipientForm = 1;  // 1 the list, 2 the text
  BYTE senderWanted = 0;
  std::vector<std::u16string> recipients;
  std::u16string recipientText, comment;
  std::array<std::u16string, 3> sender;  // the three sender lines
  std::u16string tel, fax;
};
// A holder of the fields, copied as from the library's record; null when they cannot be copied.
std::shared_ptr<CFaxSendInfo> MakeFaxSendInfo(const FaxSendFields& fields);

// The paper name of the send information's paper byte; empty for another value.
std::string FaxCoverPaperName(BYTE paper);

// The framing of the page in one language. Sizes in micrometres, resolution in dots per inch.
class IDFaxCoverSheetInjection {
 public:
  virtual ~IDFaxCoverSheetInjection() = default;
  // False when the page cannot be framed (the bytes written so far stay).
  virtual bool BeginPage(std::string_view paper, SIZE paperSize, POINT resolution, CXSpooler& output) = 0;
  virtual bool EndPage(CXSpooler& output) = 0;
};

class CDFaxCoverSheetInjection_PS : public IDFaxCoverSheetInjection {
 public:
  bool BeginPage(std::string_view paper, SIZE paperSize, POINT resolution, CXSpooler& output) override;
  bool EndPage(CXSpooler& output) override;
};

// PCL XL: orientation, media size (A4 or Letter only), media source, BeginPage and PushGS.
class CDFaxCoverSheetInjection_PCL : public IDFaxCoverSheetInjection {
 public:
  bool BeginPage(std::string_view paper, SIZE paperSize, POINT resolution, CXSpooler& output) override;
  bool EndPage(CXSpooler& output) override;
};

// The injection of a "PDLKind"; null for a language without one.
std::unique_ptr<IDFaxCoverSheetInjection> MakeFaxCoverSheetInjection(std::string_view pdl);

class CCoverSheetPainter {
 public:
  // Sizes in screen pixels; nothing is owned but the screen's information.
  CCoverSheetPainter(CGraphics* graphics, HDC memoryDc, int paperWidth, int paperHeight, int left, int top,
                     int width, int height, const CFaxSendInfo* info, IDataMgr* data);
  ~CCoverSheetPainter();
  CCoverSheetPainter(const CCoverSheetPainter&) = delete;
  CCoverSheetPainter& operator=(const CCoverSheetPainter&) = delete;

  // Draws the sections; false when a piece failed (the drawing stops there).
  bool Paint(std::string_view paper);
  // The headings and texts drawn, in order (for the tests and the host's report).
  const std::vector<std::u16string>& Drawn() const { return drawn_; }

 private:
  bool DrawSender(int& y);
  bool DrawRecipients(int& y);
  bool DrawComment(int& y, std::string_view paper);
  bool DrawBox(std::u16string_view text, bool bold, const RECT& box, UINT format);
  // The words of `text` that fit the box's height when wrapped to its width.
  std::u16string_view FitToBox(std::u16string_view text, const LOGFONTW& font, const RECT& box);
  std::u16string ResourceText(UINT id);

  CGraphics* graphics_;
  HDC memoryDc_;
  int paperWidth_, paperHeight_;
  int left_, top_, width_, height_;
  std::unique_ptr<GDIInfo> screen_;
  const CFaxSendInfo* info_;
  IDataMgr* data_;
  int lineHeight_ = 0;
  RECT frame_{};
  std::vector<std::u16string> drawn_;
};

template <class Model>
class CFaxCoverSheetJobGenerator {
 public:
  CFaxCoverSheetJobGenerator() : screen_(std::make_unique<GDIInfo>()) {}
  CFaxCoverSheetJobGenerator(const CFaxCoverSheetJobGenerator&) = delete;
  CFaxCoverSheetJobGenerator& operator=(const CFaxCoverSheetJobGenerator&) = delete;

  // The page into `output`; whether it is to be sent: false for a "PDLKind" without a framing or a
  // page it cannot frame (a PCL XL paper other than A4 and Letter). Without a model, printer or
  // DEVMODE the output stays empty and is sent as such. `drawn` (optional) gets the painted texts.
  // A page whose drawing another drawing (a preview) kept waiting past kJobDrawingWait is not sent:
  // false, and DrawingRefused tells it from a page that has no framing.
  bool Generate(IDataMgr* data, HANDLE printer, const CFaxSendInfo& info, const DEVMODEW* devmode, CXSpooler& output,
                std::vector<std::u16string>* drawn = nullptr);
  bool DrawingRefused() const { return refused_; }

 private:
  std::unique_ptr<GDIInfo> screen_;
  bool refused_ = false;
};

class CDeviceModelMgr;
extern template class CFaxCoverSheetJobGenerator<CDeviceModelMgr>;

}  // namespace Qvpf
