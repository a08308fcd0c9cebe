// A modal dialog object over the platform's dialog box: the dialog procedure hands each message to the
// object's ProcessWindowMessage, and the object ends, centres and reaches into its dialog. It keeps the
// virtual layout of the dialog classes the video-mode dialog was written against.
#pragma once

#include "compat/win32.h"

namespace Kelvane_lib {

class ModalDialog {
public:
    explicit ModalDialog(int resourceId) : m_iResourceId(resourceId) {}
    ModalDialog(const ModalDialog&) = delete;
    ModalDialog& operator=(const ModalDialog&) = delete;

    // True when the message was handled; result is then what the dialog procedure answers.
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
    virtual ~ModalDialog() = default;
    virtual DLGPROC GetDialogProc();
    // After the dialog's window is gone.
    virtual void OnFinalMessage(HWND hWnd);

    // Runs the dialog resource until EndDialog; its result, or -1 when the dialog could not run.
    INT_PTR DoModal(HWND parent);
    BOOL EndDialog(int result);
    // Over the given window, else the parent, else the screen; kept on the screen.
    BOOL CenterWindow(HWND centreOn = nullptr);
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }

    HWND m_hWnd = nullptr;

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    int m_iResourceId;
    HWND m_hParent = nullptr;
};

} // namespace Kelvane_lib
