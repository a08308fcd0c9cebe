// One front-end frame: the timers and animations, then the keys, pad buttons and left stick of slot 0
// of the input device, with the navigation repeat on the frame time.
#include "menu/menu.h"

#include "menu/menuservices.h"

#include <initializer_list>

namespace Kelvane_lib {

namespace {

// Inclusive limit on both stick axes: 0.75 or more counts as held, 0.74 does not.
constexpr float kStickThreshold = 0.75f;
constexpr int kConfettiRenewBelow = 10;

// Counts down a running timer; true on the frame it ends.
bool RunDown(float& timer, float dt)
{
    // A timer at zero or below is idle and reports nothing, so the end is seen on one frame only.
    // With 0.020 left and a dt of 0.016 the first call leaves 0.004 and returns false; the second
    // sets 0 and returns true.
    if (timer <= 0.0f)
        return false;
    timer -= dt;
    if (timer > 0.0f)
        return false;
    timer = 0.0f;
    return true;
}

enum Direction { Direction_None, Direction_Up, Direction_Down, Direction_Left, Direction_Right };

// Needs a non-null control array. The tests run in order, so vertical beats horizontal: a stick at
// X -0.8, Y -0.9 gives Up, since negative Y is up.
Direction HeldDirection(const float* c)
{
    if (c[MenuControl_Up] != 0.0f || c[MenuControl_PadUp] != 0.0f || c[MenuControl_StickY] <= -kStickThreshold)
        return Direction_Up;
    if (c[MenuControl_Down] != 0.0f || c[MenuControl_PadDown] != 0.0f || c[MenuControl_StickY] >= kStickThreshold)
        return Direction_Down;
    if (c[MenuControl_Left] != 0.0f || c[MenuControl_PadLeft] != 0.0f || c[MenuControl_StickX] <= -kStickThreshold)
        return Direction_Left;
    if (c[MenuControl_Right] != 0.0f || c[MenuControl_PadRight] != 0.0f || c[MenuControl_StickX] >= kStickThreshold)
        return Direction_Right;
    return Direction_None;
}

} // namespace

// The timers run in the reverse of the order in which they start each other. A timer started here,
// such as the close timer when the answer delay ends, is first counted down on the next frame and
// keeps its full length.
void Menu::StepPopupTimers(float dt)
{
    if (RunDown(m_fCloseTimer, dt)) {
        if (m_bCloseAll)
            CloseAllPopups();
        else
            ClosePopup();
    }
    if (RunDown(m_fAnswerDelay, dt))
        m_fCloseTimer = m_fCloseDuration;
    RunDown(m_fShownTimer, dt);
    if (RunDown(m_fOpenTimer, dt))
        m_fShownTimer = m_fShownDuration;
}

void Menu::UpdateTimers(float dt)
{
    m_fFrameTime = dt;
    m_fBackdropScroll += dt * 0.25f;
    if (m_fBackdropScroll > 1.0f)
        m_fBackdropScroll = 1.0f - m_fBackdropScroll;

    // The tiny step makes the timer differ from its duration, so the next frame takes the normal
    // branch.
    if (m_fFadeInTimer > 0.0f) {
        // The first frame after loading is long; it must not eat the fade-in.
        if (m_fFadeInTimer == m_fFadeInDuration)
            m_fFadeInTimer -= 0.00001f;
        else if ((m_fFadeInTimer -= dt) < 0.0f)
            m_fFadeInTimer = 0.0f;
    }

    StepPopupTimers(dt);

    if ((m_fSlideTimer -= dt) < 0.0f)
        m_fSlideTimer = 0.0f;
    // With the slide's starting row selected again there is nothing to slide between, so the slide
    // ends at once.
    if (m_pCurrentPage && m_iSlideFrom == m_pCurrentPage->selected)
        m_fSlideTimer = 0.0f;

    m_fPulse -= 700.0f * dt;
    if (m_fPulse < -255.0f)
        m_fPulse = 255.0f;
    m_fPreviewAngle -= 40.0f * dt;
    if (m_fPreviewAngle < 0.0f)
        m_fPreviewAngle = 359.0f;

    // The sign of the spin is its direction. At 250 degrees a second a half turn takes 0.72 s, and
    // the selection changes only when it is done; until then the page still holds the old entry.
    if (m_fCarouselSpin > 0.0f) {
        m_fCarouselSpin += 250.0f * dt;
        if (m_fCarouselSpin > 180.0f) {
            m_fCarouselSpin = 0.0f;
            if (m_pCurrentPage)
                ++m_pCurrentPage->selected;
        }
    } else if (m_fCarouselSpin < 0.0f) {
        m_fCarouselSpin -= 250.0f * dt;
        if (m_fCarouselSpin < -180.0f) {
            m_fCarouselSpin = 0.0f;
            if (m_pCurrentPage)
                --m_pCurrentPage->selected;
        }
    }

    const MenuServices& services = GetMenuServices();
    if (!IsFading() && (g_wonPage.active || g_completePage.active) && m_pConfetti[0] && m_pConfetti[1]) {
        const auto live = [&](Confetti* c) { return services.liveConfetti ? services.liveConfetti(c) : 0; };
        // Both showers must run low before either is renewed, so they restart together. Without a
        // liveConfetti service the count reads as 0.
        if (live(m_pConfetti[0]) < kConfettiRenewBelow && live(m_pConfetti[1]) < kConfettiRenewBelow) {
            for (Confetti* shower : m_pConfetti) {
                if (services.clearConfetti)
                    services.clearConfetti(shower);
                if (services.spawnConfetti)
                    services.spawnConfetti(shower);
            }
        }
        for (Confetti* shower : m_pConfetti)
            if (services.updateConfetti)
                services.updateConfetti(shower, dt);
    }

    if (g_creditsPage.active)
        m_fCreditsScroll -= dt * 0.25f;
}

bool Menu::Update(float dt)
{
    // A lost device freezes the menu: no timers, no input. A running fade-in is cut to a sliver
    // that the next normal frame takes to zero.
    if (g_disconnectedPage.active) {
        if (m_fFadeInTimer > 0.0f)
            m_fFadeInTimer = 0.000001f;
        return true;
    }
    UpdateTimers(dt);
    if (PopupTimersRunning())
        return true;

    const MenuServices& services = GetMenuServices();
    float* controls = services.controls ? services.controls() : nullptr;
    // Wipes accept and back presses in the device's own array while a spin or fade runs, so they
    // cannot act on a selection about to change.
    if (controls && (m_fCarouselSpin != 0.0f || IsFading())) {
        for (int control : {MenuControl_Escape, MenuControl_Button1, MenuControl_Button2, MenuControl_Enter,
                            MenuControl_Button3})
            controls[control] = 0.0f;
    }

    ForceStatePage();
    if (g_enterNamePage.active)
        EnterNameInput();
    // The key prompt replaces navigation, so the key pressed for it does not also move or select.
    if (g_pressKeyPage.active)
        UpdateKeyPrompt();
    else if (controls)
        Navigate(dt);

    if (g_startupLoadPage.active || g_saveFlowPage.active)
        SaveLoadCycle(false);
    if (g_cheatActivatedPage.active && m_iPopupAnswer == PopupAnswer_Ok)
        StartPopupClose(false);
    if (g_confirmNewPage.active) {
        if (m_iPopupAnswer == PopupAnswer_Yes) {
            ResetName();
            StartPopupClose(false);
            GoToPage(&g_enterNamePage);
            return true;
        }
        if (m_iPopupAnswer == PopupAnswer_No)
            StartPopupClose(false);
    }
    return true;
}

void Menu::Navigate(float dt)
{
    // Forgetting the held direction makes one still held after the fade count as a new press,
    // which moves at once.
    if (IsFading()) {
        m_bDirectionHeld = false;
        m_fRepeatTimer = 0.0f;
        return;
    }
    float* c = GetMenuServices().controls();
    const Direction direction = HeldDirection(c);
    if (direction == Direction_None) {
        m_bDirectionHeld = false;
        m_fRepeatTimer = 0.0f;
        // Accept and back are read only with no direction held, and back wins if both are down.
        // Escape stays set until Back returns, while Button2 is already zero.
        if (c[MenuControl_Escape] != 0.0f || c[MenuControl_Button2] != 0.0f) {
            c[MenuControl_Button2] = 0.0f;
            Back();
            c[MenuControl_Escape] = 0.0f;
        } else if (c[MenuControl_Enter] != 0.0f || c[MenuControl_Button1] != 0.0f) {
            c[MenuControl_Enter] = 0.0f;
            c[MenuControl_Button1] = 0.0f;
            Select();
        }
        return;
    }

    // The first press moves at once, the next move waits for the full delay, and later ones follow
    // at the repeat rate. With a delay of 0.5 and a rate of 0.1 the timer drops from 0.5 to 0.4,
    // so 0.1 s remains.
    if (m_bDirectionHeld) {
        m_fRepeatTimer += dt;
        if (m_fRepeatTimer < m_fRepeatDelay)
            return;
        m_fRepeatTimer -= m_fRepeatRate;
    } else {
        m_bDirectionHeld = true;
    }
    switch (direction) {
    case Direction_Up: MoveUp(); break;
    case Direction_Down: MoveDown(); break;
    case Direction_Left: MoveLeft(); break;
    case Direction_Right: MoveRight(); break;
    case Direction_None: break;
    }
}

} // namespace Kelvane_lib
