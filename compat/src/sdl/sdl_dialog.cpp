/*
 * Runs modal dialogs on SDL, with or without a window. Open adds a dialog to a stack, Wait pumps
 * the router, Paint redraws when something changed and Close takes the dialog off again. One event
 * sink serves the whole stack while it is not empty, and posts input as Win32 messages to the last
 * dialog opened. Without a window the dialog is driven by scripted input, and the pointer is
 * followed by adding up relative moves.
 */
#include "sdl_dialog.h"

#include "router.h"
#include "scripted_input.h"
#include "sdl_dialog_paint.h"
#include "sdl_window.h"
#include "window_table.h"

#include <cstdio>
#include <string>
#include <vector>

namespace compat::sdl {

namespace {

// Gives 0 for a key dialogs do not use, and the sink then posts nothing.
WPARAM DialogKeyOf(SDL_Keycode key)
{
    switch (key) {
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    default: return 0;
    }
}

class SdlDialogHost final : public DialogHost {
public:
    bool Open(const Dialog& dialog) override
    {
        Shown shown;
        shown.dialog = dialog.handle;
        shown.window = NativeWindow(dialog.handle);
        if (!shown.window) {
            StartScriptedInput();
            // With neither a window nor a script nothing could answer the dialog, so opening fails
            // instead of waiting forever. The script is started just above because no event may
            // have been pumped yet.
            if (!HasScriptedInput()) {
                std::fprintf(stderr, "Dialog \"%s\": no display and no scripted input to run it on\n",
                             dialog.caption.c_str());
                return false;
            }
        } else {
            PlaceWindow(dialog, shown.window);
            // The window's own surface, without a GL context beside the device's.
            const char* acceleration = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
            // Copied because the hint's string belongs to SDL and may be freed when the hint is
            // set below.
            const std::string saved = acceleration ? acceleration : "";
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            shown.renderer = SDL_CreateRenderer(shown.window, -1, SDL_RENDERER_SOFTWARE);
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, acceleration ? saved.c_str() : nullptr);
            // A dialog that cannot be drawn still opens: it takes input, and Paint passes over it.
            if (!shown.renderer)
                std::fprintf(stderr, "Dialog \"%s\": cannot draw: %s\n", dialog.caption.c_str(), SDL_GetError());
        }
        // Nested dialogs share one sink; a second one would post each event twice.
        if (m_shown.empty())
            AddEventSink(Sink, this);
        m_shown.push_back(shown);
        return true;
    }

    void Wait(const Dialog&, DWORD milliseconds) override
    {
        // With a null event SDL waits but leaves the event in its queue, for PumpEvents to
        // deliver. Without SDL events the whole time is slept, and the pump then serves the script
        // alone.
        if (SDL_WasInit(SDL_INIT_EVENTS))
            SDL_WaitEventTimeout(nullptr, static_cast<int>(milliseconds));
        else
            Sleep(milliseconds);
        PumpEvents();
    }

    void Paint(const Dialog& dialog) override
    {
        Shown* shown = Find(dialog.handle);
        // Draws only for a new revision or after a window event, so calling this on every turn of
        // a dialog loop costs little.
        if (!shown || !shown->renderer || (shown->painted == dialog.revision && !shown->exposed))
            return;
        PaintDialog(shown->renderer, dialog);
        SDL_RenderPresent(shown->renderer);
        shown->painted = dialog.revision;
        shown->exposed = false;
    }

    void Close(const Dialog& dialog) override
    {
        // Searches the whole stack, so a dialog that is not the last can be closed too. Only the
        // renderer is destroyed here, not the window.
        for (auto it = m_shown.begin(); it != m_shown.end(); ++it) {
            if (it->dialog != dialog.handle)
                continue;
            if (it->renderer)
                SDL_DestroyRenderer(it->renderer);
            m_shown.erase(it);
            break;
        }
        if (m_shown.empty())
            RemoveEventSink(Sink, this);
    }

    SIZE ScreenSize() override
    {
        SDL_DisplayMode mode;
        if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return {0, 0};
        return {mode.w, mode.h};
    }

private:
    struct Shown {
        HWND dialog = nullptr;
        SDL_Window* window = nullptr; // null when nothing can be seen
        SDL_Renderer* renderer = nullptr;
        // Together with exposed, makes the first Paint draw whatever the dialog's revision is.
        unsigned painted = ~0u;
        bool exposed = true;
        POINT pointer = {0, 0}; // without a window, where relative moves have taken it
    };

    Shown* Find(HWND dialog)
    {
        for (Shown& s : m_shown)
            if (s.dialog == dialog)
                return &s;
        return nullptr;
    }

    // Where the dialog's window rectangle says (centred by the program, or the top left corner).
    static void PlaceWindow(const Dialog& dialog, SDL_Window* window)
    {
        RECT rect, frame = {0, 0, 0, 0};
        if (!GetWindowRect(dialog.handle, &rect))
            return;
        // Adjusting an empty rectangle gives the border sizes as negative offsets. SDL places the
        // client area, so with a frame of -3, -22 a window at 100, 100 has its client area put at
        // 103, 122.
        AdjustWindowRect(&frame, static_cast<DWORD>(GetWindowLongA(dialog.handle, GWL_STYLE)), FALSE);
        SDL_SetWindowPosition(window, rect.left - frame.left, rect.top - frame.top);
    }

    // Only the dialog that came last takes input, as a modal dialog does.
    static void Sink(const SDL_Event& event, void* user)
    {
        auto* host = static_cast<SdlDialogHost*>(user);
        // The router sends from a copy of its sink list, so an event can still arrive after Close
        // has removed this sink.
        if (host->m_shown.empty())
            return;
        Shown& s = host->m_shown.back();
        const Uint32 windowId = s.window ? SDL_GetWindowID(s.window) : 0;
        switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // The last argument is the message's lParam, here a repeat count of 1.
            if (const WPARAM vk = DialogKeyOf(event.key.keysym.sym))
                PostMessageA(s.dialog, event.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk, 1);
            break;
        }
        case SDL_MOUSEMOTION:
            if (!Track(s, windowId, event.motion.windowID, event.motion.x, event.motion.y, event.motion.xrel,
                       event.motion.yrel))
                break;
            PostCoalesced(s.dialog, WM_MOUSEMOVE, 0, MAKELPARAM(s.pointer.x, s.pointer.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Buttons carry no relative movement, so without a window the click lands where
            // earlier moves left the pointer.
            if (event.button.button != SDL_BUTTON_LEFT ||
                !Track(s, windowId, event.button.windowID, event.button.x, event.button.y, 0, 0))
                break;
            PostMessageA(s.dialog, event.type == SDL_MOUSEBUTTONDOWN ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0,
                         MAKELPARAM(s.pointer.x, s.pointer.y));
            break;
        case SDL_MOUSEWHEEL:
            if (windowId && event.wheel.windowID != windowId)
                break;
            // The high word carries the distance: two notches up give 240, one down gives -120.
            PostMessageA(s.dialog, WM_MOUSEWHEEL, MAKEWPARAM(0, event.wheel.y * WHEEL_DELTA),
                         MAKELPARAM(s.pointer.x, s.pointer.y));
            break;
        case SDL_WINDOWEVENT:
            // Moving, resizing or uncovering the window all ask for a repaint; the test for 0
            // leaves out dialogs without a window.
            if (event.window.windowID == windowId && windowId)
                s.exposed = true;
            break;
        case SDL_QUIT: PostQuitMessage(0); break;
        default: break;
        }
    }

    // The pointer in the dialog's client pixels; false for events of other windows.
    static bool Track(Shown& s, Uint32 windowId, Uint32 eventWindow, int x, int y, int dx, int dy)
    {
        // With a window the event's own position counts. Without one, moves of 30, 10 and then -5,
        // 0 take the pointer from 0, 0 to 25, 10.
        if (windowId) {
            if (eventWindow != windowId)
                return false;
            s.pointer = {x, y};
        } else {
            s.pointer.x += dx;
            s.pointer.y += dy;
        }
        return true;
    }

    // Adding or erasing an entry can move the others, so a pointer from Find must not be kept
    // across Open or Close.
    std::vector<Shown> m_shown; // nested dialogs, the running one last
};

SdlDialogHost g_host;

} // namespace

void InstallDialogHost() { SetDialogHost(&g_host); }

} // namespace compat::sdl
