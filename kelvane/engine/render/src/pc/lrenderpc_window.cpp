// The window procedure of the render windows and the keyboard guard of full screen.
#include "lrenderpc_state.h"

namespace Kelvane_lib {

using namespace lRenderPC_Private;

namespace {

// Pixels of the whole window, frame included, since ptMinTrackSize limits the outer size.
constexpr POINT kMinTrackSize = {200, 200};

void SetMinTrackSize(LPARAM lParam)
{
    // The system passes a structure it has already filled; only the minimum is replaced, so its
    // other limits stay.
    if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam))
        info->ptMinTrackSize = kMinTrackSize;
}

template <class Settings>
void DisableHotKeys(UINT action, const Settings& saved, DWORD onBit)
{
    if (saved.dwFlags & onBit)
        return; // a feature the user switched on stays as it is
    // The change is made on a copy, so the saved startup settings stay whole for
    // SetAccessibilityKeys to restore. The copy also carries over the structure's size field,
    // which the call below requires.
    Settings changed = saved;
    // Both bits have the same values in all three settings structures, which lets one template
    // serve them. Flags of 0x1FE, for example, become 0x1F2.
    changed.dwFlags &= ~static_cast<DWORD>(0x4 | 0x8); // hot key active, confirm hot key
    // The last argument of 0 keeps the change out of the user's profile.
    SystemParametersInfoA(action, sizeof(Settings), &changed, 0);
}

} // namespace

// Keeps the surface's activity flags in step with its window. Messages that break out of the
// switch still reach DefWindowProcA; those that return are swallowed.
LRESULT CALLBACK lRender::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until a surface has been stored in the window, so messages sent during creation take
    // the short path below.
    auto* surface = reinterpret_cast<lrSurfaceInternal*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!surface) {
        switch (message) {
        // Returning without DefWindowProcA keeps the window alive; closing only posts the quit
        // message.
        case WM_CLOSE: PostQuitMessage(0); return 0;
        case WM_DESTROY: return 0;
        case WM_GETMINMAXINFO: SetMinTrackSize(lParam); break;
        default: break;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    lrRenderModule& m = Module();
    const bool fullScreen = !(surface->m_Desc.m_uFlags & lrSurfaceDesc::kWindowed);
    const bool hardwareCursor = (surface->m_Desc.m_uFlags & lrSurfaceDesc::kHardwareCursor) != 0;
    switch (message) {
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED) {
            // A cursor still confined to the full-screen area would hamper the user on the
            // desktop.
            if (fullScreen)
                ClipCursor(nullptr);
            surface->m_bMinimised = true;
            surface->m_bMaximised = false;
            surface->m_bActive = false;
        } else {
            RECT client = {0, 0, 0, 0};
            GetClientRect(surface->GetWindow(), &client);
            // A client area without height leaves all three flags as they were.
            if (client.bottom != 0) {
                if (wParam == SIZE_MAXIMIZED) {
                    // Only coming back from minimised turns activity on; maximising an ordinary
                    // window leaves m_bActive alone.
                    if (surface->m_bMinimised)
                        surface->m_bActive = true;
                    surface->m_bMinimised = false;
                    surface->m_bMaximised = true;
                } else if (wParam == SIZE_RESTORED) {
                    // SIZE_RESTORED also arrives for ordinary resizing. Then neither flag is set
                    // and nothing changes.
                    if (surface->m_bMaximised) {
                        surface->m_bMaximised = false;
                    } else if (surface->m_bMinimised) {
                        surface->m_bActive = true;
                        surface->m_bMinimised = false;
                    }
                }
            }
        }
        break;
    case WM_CLOSE: PostQuitMessage(0); return 0;
    case WM_DESTROY: return 0;
    case WM_ACTIVATEAPP:
        if (wParam) {
            if (surface->m_bAppActive)
                break;
            surface->m_bAppActive = true;
            // In full screen the device draws the cursor: it gets the class cursor's image, and
            // the system cursor is hidden so that two don't show.
            if (fullScreen && hardwareCursor && m.m_pDevice) {
                SetCursorImage(reinterpret_cast<HCURSOR>(GetClassLongPtrA(window, GCLP_HCURSOR)), m.m_pDevice);
                SetCursor(nullptr);
                m.m_pDevice->ShowCursor(TRUE);
            }
            // Activity returns only if losing the focus took it away.
            if (surface->m_bDeactivatedFullScreen) {
                surface->m_bActive = true;
                surface->m_bDeactivatedFullScreen = false;
            }
            // Full screen turns the guard on, a window gives the user's keys back.
            SetAccessibilityKeys(!fullScreen);
        } else if (surface->m_bAppActive) {
            surface->m_bAppActive = false;
            if (fullScreen) {
                ClipCursor(nullptr);
                surface->m_bActive = false;
                surface->m_bDeactivatedFullScreen = true;
            }
            SetAccessibilityKeys(true);
        }
        break;
    case WM_SETCURSOR:
        // TRUE ends the handling here, so DefWindowProcA can't bring the class cursor back.
        if (surface->m_bActive && fullScreen)
            return TRUE;
        break;
    case WM_GETMINMAXINFO: SetMinTrackSize(lParam); break;
    case WM_NCHITTEST:
        // With every point counted as client area, there is no border or caption to drag.
        if (fullScreen)
            return HTCLIENT;
        break;
    case WM_SYSKEYUP:
        if (lParam) {
            if (wParam != VK_RETURN)
                return 0; // Alt with another key opens no system menu
            // Alt+Enter flips the windowed bit in a copy; SurfaceChange receives the surface and
            // the wanted description separately.
            lrSurfaceDesc toggled = surface->m_Desc;
            toggled.m_uFlags ^= lrSurfaceDesc::kWindowed;
            SurfaceChange(surface, toggled);
        }
        break;
    case WM_SYSCOMMAND:
        if (fullScreen) {
            // The system uses the low four bits itself: 0xF012 masks to 0xF010, which is SC_MOVE.
            switch (wParam & 0xFFF0) {
            case SC_SIZE:
            case SC_MOVE:
            case SC_MAXIMIZE:
            case SC_KEYMENU:
            case SC_MONITORPOWER: return 0;
            default: break;
            }
        }
        break;
    case WM_MOUSEMOVE:
        if (surface->m_bActive && fullScreen && m.m_pDevice) {
            POINT p;
            GetCursorPos(&p);
            m.m_pDevice->SetCursorPosition(p.x, p.y, 0);
        }
        break;
    // Menus run their own message loop inside DefWindowProcA, so the surface counts as inactive
    // until that loop ends.
    case WM_ENTERMENULOOP: surface->m_bActive = false; break;
    case WM_EXITMENULOOP: surface->m_bActive = true; break;
    case WM_ENTERSIZEMOVE:
        surface->m_bInSizeMove = true;
        surface->m_bActive = false;
        break;
    case WM_EXITSIZEMOVE:
        surface->m_bActive = true;
        surface->m_bInSizeMove = false;
        break;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void lRender::SetAccessibilityKeys(bool allow)
{
    lrRenderModule& m = Module();
    if (allow) {
        STICKYKEYS sticky = m.m_StartupStickyKeys;
        TOGGLEKEYS toggle = m.m_StartupToggleKeys;
        FILTERKEYS filter = m.m_StartupFilterKeys;
        SystemParametersInfoA(SPI_SETSTICKYKEYS, sizeof sticky, &sticky, 0);
        SystemParametersInfoA(SPI_SETTOGGLEKEYS, sizeof toggle, &toggle, 0);
        SystemParametersInfoA(SPI_SETFILTERKEYS, sizeof filter, &filter, 0);
        // Clearing the handle lets a later full-screen activation install the hook again and
        // prevents a second unhook.
        if (m.m_hKeyboardHook) {
            UnhookWindowsHookEx(m.m_hKeyboardHook);
            m.m_hKeyboardHook = nullptr;
        }
        return;
    }
    if (!m.m_hKeyboardHook) {
        OSVERSIONINFOA version = {};
        version.dwOSVersionInfoSize = sizeof version;
        // Low-level keyboard hooks need the NT line after version 4, so other systems go without
        // one.
        if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion > 4)
            m.m_hKeyboardHook = SetWindowsHookExA(WH_KEYBOARD_LL, KeyboardHook, GetModuleHandleA(nullptr), 0);
    }
    DisableHotKeys(SPI_SETSTICKYKEYS, m.m_StartupStickyKeys, SKF_STICKYKEYSON);
    DisableHotKeys(SPI_SETTOGGLEKEYS, m.m_StartupToggleKeys, TKF_TOGGLEKEYSON);
    DisableHotKeys(SPI_SETFILTERKEYS, m.m_StartupFilterKeys, FKF_FILTERKEYSON);
}

LRESULT CALLBACK lRender::KeyboardHook(int code, WPARAM wParam, LPARAM lParam)
{
    // Any other code, negative ones included, must go on to the next hook.
    if (code == HC_ACTION && (wParam == WM_KEYDOWN || wParam == WM_KEYUP) && lParam) {
        const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
        if (key->vkCode == VK_LWIN || key->vkCode == VK_RWIN)
            return 1; // the Windows keys would throw the player out of full screen
    }
    return CallNextHookEx(Module().m_hKeyboardHook, code, wParam, lParam);
}

} // namespace Kelvane_lib
