/*
 * Keeps the one table of functions through which the menu reaches sound, music and input. Each
 * table passed in is copied and its empty sound, music and input entries are filled with the
 * game's own functions, so those can be called unchecked. The table is filled at program start
 * too, before anyone sets it. Other entries may stay empty, and callers must test them.
 */
#include "menu/menuservices.h"

#include "data/music.h"
#include "data/soundmanager.h"

#include "compat/win32.h"
#include "kelvane/input/linput.h"

namespace Kelvane_lib {

namespace {

// The game's own services, for every member a caller leaves empty.
int LoadSound(const char* name) { return SoundManager::Load(name); }
void PlaySound(int index) { SoundManager::Play(index, false); }
void MusicPlay() { Music::Play(); }
void MusicPause() { Music::Pause(); }
void MusicChange(const char* name) { Music::Change(name); }

float* Controls()
{
    lInput* input = lInput::GetCurrent();
    return input ? input->m_controls[0] : nullptr;
}

// Without an input device the count is still set to 0, so a caller that loops over it does not
// touch the null pointer.
const uint8_t* TypedChars(int32_t* count)
{
    lInput* input = lInput::GetCurrent();
    if (input)
        return input->GetTypedChars(count);
    *count = 0;
    return nullptr;
}

// GetKeyState reports the toggle in its lowest bit and a held key in its highest, so this is true
// while the lock is on or the key is down.
bool CapsLock() { return GetKeyState(VK_CAPITAL) != 0; }

static_assert(static_cast<int>(MenuControl_Count) == static_cast<int>(lInput::kNumControls), "the menu reads slot 0 of the input device");

MenuServices WithDefaults(MenuServices s)
{
    if (!s.loadSound)
        s.loadSound = &LoadSound;
    if (!s.playSound)
        s.playSound = &PlaySound;
    if (!s.musicPlay)
        s.musicPlay = &MusicPlay;
    if (!s.musicPause)
        s.musicPause = &MusicPause;
    if (!s.musicChange)
        s.musicChange = &MusicChange;
    if (!s.controls)
        s.controls = &Controls;
    if (!s.typedChars)
        s.typedChars = &TypedChars;
    if (!s.capsLock)
        s.capsLock = &CapsLock;
    return s;
}

MenuServices g_services = WithDefaults(MenuServices());

// Arrows, A, Z, left Shift, left Alt, C and Space on the keys; the analog stick and buttons 1 to 6 on
// the pad.
constexpr int32_t kDefaultBindings[Binding_Count] = {57, 60, 58, 60, 27, 67, 41, 68, 39, 69, 52, 70, 43, 72, 53, 71};

} // namespace

// Replaces the whole table: an entry left empty returns to its default, not to the service set
// before.
void SetMenuServices(const MenuServices& services) { g_services = WithDefaults(services); }
const MenuServices& GetMenuServices() { return g_services; }

int32_t GetDefaultBinding(int slot) { return slot >= 0 && slot < Binding_Count ? kDefaultBindings[slot] : -1; }

} // namespace Kelvane_lib
