#include "platform/user/dialog_items.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/text_model.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_internal.h"

using namespace qv::user::detail;

HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  auto w = FindOrFail(hDlg);
  if (!w) return nullptr;
  std::vector<HWND> children;
  {
    std::lock_guard lock(TableMutex());
    children = w->children;
  }
  for (HWND child : children) {
    auto c = Find(child);
    std::lock_guard lock(TableMutex());
    if (c && static_cast<int>(c->id) == nIDDlgItem) return child;
  }
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND hWnd) {
  auto w = FindOrFail(hWnd);
  if (!w) return 0;
  std::lock_guard lock(TableMutex());
  return static_cast<int>(w->id);
}

LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  return item ? SetWindowTextW(item, lpString) : FALSE;
}

UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  HWND item = GetDlgItem(hDlg, nIDDlgItem);
  if (!item) {
    if (lpString && cchMax > 0) lpString[0] = u'\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, lpString, cchMax));
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  if (!item) return FALSE;
  SendMessageW(item, BM_SETCHECK, uCheck, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND item = GetDlgItem(hDlg, nIDButton);
  return item ? static_cast<UINT>(SendMessageW(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  if (!FindOrFail(hDlg)) return FALSE;
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id) {
    if (HWND item = GetDlgItem(hDlg, id))
      SendMessageW(item, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
    if (id == INT32_MAX) break;
  }
  return TRUE;
}

BOOL MapDialogRect(HWND hDlg, RECT* lpRect) {
  auto w = FindOrFail(hDlg);
  if (!w) return FALSE;
  if (!w->dialog || !lpRect) {
    SetLastError(w->dialog ? ERROR_INVALID_PARAMETER : ERROR_WINDOW_NOT_DIALOG);
    return FALSE;
  }
  int bx = w->dialog->baseX, by = w->dialog->baseY;
  *lpRect = RECT{MulDiv(lpRect->left, bx, 4), MulDiv(lpRect->top, by, 8), MulDiv(lpRect->right, bx, 4),
                 MulDiv(lpRect->bottom, by, 8)};
  return TRUE;
}
