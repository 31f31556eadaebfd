// Window subclassing: objects found through the window property (attach, the messages, detach after
// WM_DESTROY, a second attach), the summary boxes' subclass, and the control procedures that find
// their control through the window's user data.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/ctrl_base.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/sub_class.h"

namespace Qvpf {
namespace {

// Records the messages it sees and passes them on.
class CRecordingSubClass : public CSubClassBase {
 public:
  std::vector<UINT> seen;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    return CSubClassBase::WindowProc(window, message, wParam, lParam);
  }
};

class SubClassTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    page_ = CreateWindowExW(0, u"Static", u"Page", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    box_ = CreateWindowExW(0, u"Button", u"Box", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 80, 20, page_,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1001)), nullptr, nullptr);
    classProc_ = GetWindowLongPtrW(box_, GWLP_WNDPROC);
  }
  void TearDown() override {
    if (IsWindow(page_)) DestroyWindow(page_);
    MachineTest::TearDown();
  }
  // Whether the check box's own procedure still runs: only it keeps the check state.
  bool ClassProcRuns() {
    SendMessageW(box_, BM_SETCHECK, BST_CHECKED, 0);
    const bool runs = SendMessageW(box_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    SendMessageW(box_, BM_SETCHECK, BST_UNCHECKED, 0);
    return runs;
  }

  HWND page_ = nullptr;
  HWND box_ = nullptr;
  LONG_PTR classProc_ = 0;
};

TEST_F(SubClassTest, AnAttachedObjectSeesTheMessagesUntilWmDestroyDetachesIt) {
  CRecordingSubClass object;
  ASSERT_TRUE(object.Attach(box_));
  EXPECT_EQ(GetWindowLongPtrW(box_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SubClassWndProc));
  EXPECT_EQ(GetPropW(box_, kSubClassProperty), &object);
  EXPECT_EQ(object.GetPreviousProc(), reinterpret_cast<WNDPROC>(classProc_));
  EXPECT_TRUE(ClassProcRuns());
  EXPECT_EQ(object.seen.size(), 3u);

  // WM_DESTROY reaches the object, then the window is given back.
  SendMessageW(box_, WM_DESTROY, 0, 0);
  EXPECT_EQ(object.seen.back(), WM_DESTROY);
  EXPECT_EQ(GetWindowLongPtrW(box_, GWLP_WNDPROC), classProc_);
  EXPECT_EQ(GetPropW(box_, kSubClassProperty), nullptr);
  const std::size_t seen = object.seen.size();
  EXPECT_TRUE(ClassProcRuns());
  EXPECT_EQ(object.seen.size(), seen);
}

TEST_F(SubClassTest, AWindowDestroyedWhileAttachedEndsWithItsLastMessage) {
  auto object = std::make_unique<CRecordingSubClass>();
  ASSERT_TRUE(object->Attach(box_));
  DestroyWindow(page_);
  EXPECT_FALSE(IsWindow(box_));
  ASSERT_FALSE(object->seen.empty());
  EXPECT_EQ(object->seen.back(), static_cast<UINT>(WM_DESTROY));
  object.reset();
}

TEST_F(SubClassTest, ASecondAttachChainsToTheWindowsOwnProcedure) {
  CRecordingSubClass first;
  CRecordingSubClass second;
  ASSERT_TRUE(first.Attach(box_));
  ASSERT_TRUE(second.Attach(box_));
  EXPECT_EQ(GetPropW(box_, kSubClassProperty), &second);
  EXPECT_EQ(second.GetPreviousProc(), reinterpret_cast<WNDPROC>(classProc_));
  EXPECT_TRUE(ClassProcRuns()) << "the check box still works through the second object";
  EXPECT_TRUE(first.seen.empty());
  EXPECT_FALSE(second.seen.empty());

  SendMessageW(box_, WM_DESTROY, 0, 0);
  EXPECT_EQ(GetWindowLongPtrW(box_, GWLP_WNDPROC), classProc_);
  EXPECT_EQ(GetPropW(box_, kSubClassProperty), nullptr);
}

TEST_F(SubClassTest, NullWindowsAndMissingPropertiesAreRefused) {
  CRecordingSubClass object;
  EXPECT_FALSE(object.Attach(nullptr));
  EXPECT_FALSE(object.Detach());
  // The shared procedure on a window without the property answers as DefWindowProcW does.
  SetWindowLongPtrW(box_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubClassWndProc));
  EXPECT_FALSE(ClassProcRuns());
  EXPECT_EQ(SubClassWndProc(box_, WM_APP + 50, 0, 0), DefWindowProcW(box_, WM_APP + 50, 0, 0));
  SetWindowLongPtrW(box_, GWLP_WNDPROC, classProc_);
}

TEST_F(SubClassTest, TheSummarySubclassSwallowsTheRightClick) {
  CSubClass_Summary object;
  ASSERT_TRUE(object.Attach(box_));
  for (UINT message : {WM_CONTEXTMENU, WM_RBUTTONDOWN, WM_RBUTTONUP}) {
    SCOPED_TRACE(message);
    EXPECT_EQ(SendMessageW(box_, message, reinterpret_cast<WPARAM>(box_), 0), 1);
  }
  EXPECT_TRUE(ClassProcRuns());
  SendMessageW(box_, WM_DESTROY, 0, 0);
}

// A control that takes its window over through the user data and records what it gets.
class CTakenOver : public CCtrlBase, public CSubclassedControl, public CSubclassedBitmap {
 public:
  CTakenOver(HWND dialog) : CCtrlBase(nullptr, nullptr, dialog, "ITEM", 0) {}
  struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    HWND window;
    bool bitmap;
  };
  std::vector<Seen> seen;
  LRESULT WindowProc(CMsgInfo* m) override {
    seen.push_back({m->Message(), m->WParam(), m->LParam(), m->Window(), false});
    return 7;
  }
  LRESULT BitmapWindowProc(CMsgInfo* m) override {
    seen.push_back({m->Message(), m->WParam(), m->LParam(), m->Window(), true});
    return 9;
  }
};

TEST_F(SubClassTest, TheControlProceduresFindTheirControlInTheUserData) {
  CTakenOver control(page_);
  SetWindowLongPtrW(box_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(&control)));
  SetWindowLongPtrW(box_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlSubclassProc));
  EXPECT_EQ(SendMessageW(box_, WM_LBUTTONDOWN, 1, 0x00050006), 7);
  SetWindowLongPtrW(box_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BitmapSubclassProc));
  EXPECT_EQ(SendMessageW(box_, WM_LBUTTONUP, 2, 0x00070008), 9);
  ASSERT_EQ(control.seen.size(), 2u);
  EXPECT_EQ(control.seen[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(control.seen[0].wParam, 1u);
  EXPECT_EQ(control.seen[0].lParam, 0x00050006);
  EXPECT_EQ(control.seen[0].window, page_) << "addressed to the control's dialog";
  EXPECT_FALSE(control.seen[0].bitmap);
  EXPECT_EQ(control.seen[1].message, WM_LBUTTONUP);
  EXPECT_TRUE(control.seen[1].bitmap);

  // Without a control that takes windows over the window gets DefWindowProcW.
  CCtrlBase plain(nullptr, nullptr, page_, "ITEM", 0);
  SetWindowLongPtrW(box_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&plain));
  EXPECT_EQ(SendMessageW(box_, WM_APP + 50, 0, 0), DefWindowProcW(box_, WM_APP + 50, 0, 0));
  SetWindowLongPtrW(box_, GWLP_USERDATA, 0);
  SetWindowLongPtrW(box_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlSubclassProc));
  EXPECT_EQ(SendMessageW(box_, WM_APP + 50, 0, 0), DefWindowProcW(box_, WM_APP + 50, 0, 0));
  SetWindowLongPtrW(box_, GWLP_WNDPROC, classProc_);
}

}  // namespace
}  // namespace Qvpf
