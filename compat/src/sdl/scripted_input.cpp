/*
 * Turns a text script into SDL events on a clock. Each line is parsed into a step, the steps are
 * sorted by time, and every poll injects those whose time has come through the router's sinks.
 * Pads and joysticks are attached to SDL as virtual devices, while their buttons and axes are sent
 * as events carrying the device's instance id. One script at most is loaded, and it keeps the
 * modifiers, the mouse buttons and the last rumble of its devices. Loading fixes the script's time
 * 0, so it has to come before polling.
 */
#include "scripted_input.h"

#include "router.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace compat::sdl {

namespace {

// More lines than any test needs; a longer file is refused rather than held in memory.
constexpr size_t kMaxSteps = 100000;

enum class Kind { Key, MouseMove, MouseWheel, MouseButton, PadAttach, PadButton, PadAxis,
                  JoystickAttach, JoystickButton, JoystickAxis, JoystickHat, Quit };

struct Step {
    // Milliseconds from the script's time 0, not a reading of the clock.
    DWORD time = 0;
    Kind kind = Kind::Quit;
    int device = 0; // the script's number of the pad or joystick
    int code = 0;   // scancode, button, axis or hat
    int value = 0;  // pressed, axis value, dx, wheel notches, hat position, axes
    int value2 = 0; // dy, buttons
    int value3 = 0; // hats
    int line = 0;
    // Set before a step runs; polling passes over the devices that loading has attached already.
    bool done = false;
};

// SDL holds a pointer to this as the virtual device's user data, so it must stay in place until
// the device is detached.
struct Attached {
    SDL_JoystickID id = -1;
    Uint16 rumbleLow = 0, rumbleHigh = 0;
};

struct Script {
    std::vector<Step> steps;
    // Index of the first step polling has not reached; it only moves forward, as the steps are
    // sorted by time.
    size_t next = 0;
    DWORD (*clock)() = GetTickCount;
    // The clock's reading at script time 0; elapsed time is the present reading less this.
    DWORD start = 0;
    std::map<int, Attached> pads, joysticks; // by the script's number; nodes stay put for SDL's callbacks
    // Kept here because injected events bypass SDL's own keyboard state, which would not know of a
    // scripted Shift.
    Uint16 mods = KMOD_NONE;
    Uint32 mouseButtons = 0;
};

std::unique_ptr<Script> g_script;
// Stays set after StopScriptedInput, so a later poll does not load the script of the environment
// variable again.
bool g_started = false;
DWORD (*g_clock)() = GetTickCount; // for a script still to be loaded

// Accepts a whole word in decimal within low..high, both included. "12x" is refused because strtol
// stops at the x. On failure *out keeps its old value.
bool ParseNumber(const std::string& text, long low, long high, int* out)
{
    // strtol would read an empty word as 0 with nothing left over, so a missing argument has to be
    // caught here.
    if (text.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end || v < low || v > high)
        return false;
    *out = static_cast<int>(v);
    return true;
}

bool ParsePressed(const std::string& word, int* pressed)
{
    if (word != "down" && word != "up")
        return false;
    *pressed = word == "down";
    return true;
}

// Gives -1 for an unknown name. The centred position is 0 in SDL, so callers must test for a
// negative result and not for zero.
int HatOf(const std::string& name)
{
    static const std::map<std::string, int> hats = {
        {"centred", SDL_HAT_CENTERED}, {"centered", SDL_HAT_CENTERED}, {"up", SDL_HAT_UP},
        {"right", SDL_HAT_RIGHT}, {"down", SDL_HAT_DOWN}, {"left", SDL_HAT_LEFT},
        {"rightup", SDL_HAT_RIGHTUP}, {"rightdown", SDL_HAT_RIGHTDOWN}, {"leftup", SDL_HAT_LEFTUP},
        {"leftdown", SDL_HAT_LEFTDOWN}};
    auto it = hats.find(name);
    return it == hats.end() ? -1 : it->second;
}

int MouseButtonOf(const std::string& name)
{
    if (name == "left")
        return SDL_BUTTON_LEFT;
    if (name == "right")
        return SDL_BUTTON_RIGHT;
    if (name == "middle")
        return SDL_BUTTON_MIDDLE;
    if (name == "x1")
        return SDL_BUTTON_X1;
    return -1;
}

// Reads one line; false with a reason for a bad one. Blank and comment lines give no step.
bool ParseLine(const std::string& line, std::vector<Step>* steps, std::string* error)
{
    // Without a '#', find gives npos and substr keeps the whole line. The cut comes before any
    // parsing, so a '#' cannot be part of a key name.
    std::istringstream in(line.substr(0, line.find('#')));
    std::string word;
    if (!(in >> word))
        return true;
    Step s;
    int time;
    // The comma expression stores the reason and then returns false; the other failures below use
    // the same form.
    if (!ParseNumber(word, 0, 0x7FFFFFFF, &time))
        return *error = "bad time", false;
    s.time = static_cast<DWORD>(time);
    std::string what, a, b, c, d;
    in >> what;
    if (what == "quit") {
        s.kind = Kind::Quit;
    } else if (what == "key") {
        in >> a;
        std::string name;
        // SDL key names may hold spaces, as in "Left Shift", so the name is the rest of the line.
        // Trailing blanks and the carriage return of a CRLF file are trimmed, or SDL would not
        // find the name.
        std::getline(in >> std::ws, name);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r'))
            name.pop_back();
        s.kind = Kind::Key;
        s.code = SDL_GetScancodeFromName(name.c_str());
        if (!ParsePressed(a, &s.value) || s.code == SDL_SCANCODE_UNKNOWN)
            return *error = "bad key event", false;
    } else if (what == "mouse") {
        in >> a >> b >> c;
        // The second word selects the form: "move 5 -3" gives value 5 and value2 -3, "wheel -1"
        // gives value -1, and another word is taken as a button's down or up.
        if (a == "move") {
            s.kind = Kind::MouseMove;
            if (!ParseNumber(b, -65536, 65536, &s.value) || !ParseNumber(c, -65536, 65536, &s.value2))
                return *error = "bad mouse move", false;
        } else if (a == "wheel") {
            s.kind = Kind::MouseWheel;
            if (!ParseNumber(b, -1000, 1000, &s.value))
                return *error = "bad mouse wheel", false;
        } else {
            s.kind = Kind::MouseButton;
            s.code = MouseButtonOf(b);
            if (!ParsePressed(a, &s.value) || s.code < 0)
                return *error = "bad mouse button", false;
        }
    } else if (what == "pad" || what == "joystick") {
        const bool pad = what == "pad";
        in >> a >> b >> c >> d;
        // Pads and joysticks are numbered apart: pad 0 and joystick 0 can both be attached.
        if (!ParseNumber(a, 0, 15, &s.device))
            return *error = "bad device number", false;
        if (b == "attach") {
            s.kind = pad ? Kind::PadAttach : Kind::JoystickAttach;
            std::string e;
            in >> e;
            // For "0 joystick 0 attach 2 4 1", c is 2 axes, d is 4 buttons and e is 1 hat. A pad
            // gets SDL's full controller layout, so its line needs no counts.
            if (!pad && (!ParseNumber(c, 0, 8, &s.value) || !ParseNumber(d, 0, 128, &s.value2) ||
                         !ParseNumber(e, 0, 4, &s.value3)))
                return *error = "bad joystick attach", false;
        } else if (b == "axis") {
            s.kind = pad ? Kind::PadAxis : Kind::JoystickAxis;
            s.code = pad ? SDL_GameControllerGetAxisFromString(c.c_str()) : -1;
            // Pad axes go by SDL's name, joystick axes by a number from 0 to 7. The number is
            // checked against the most a joystick may have, not against the count in its attach
            // line.
            if ((pad ? s.code < 0 : !ParseNumber(c, 0, 7, &s.code)) || !ParseNumber(d, -32768, 32767, &s.value))
                return *error = "bad axis", false;
        } else if (b == "hat" && !pad) {
            s.kind = Kind::JoystickHat;
            s.value = HatOf(d);
            if (!ParseNumber(c, 0, 3, &s.code) || s.value < 0)
                return *error = "bad hat", false;
        } else {
            s.kind = pad ? Kind::PadButton : Kind::JoystickButton;
            s.code = pad ? SDL_GameControllerGetButtonFromString(c.c_str()) : -1;
            if (!ParsePressed(b, &s.value) || (pad ? s.code < 0 : !ParseNumber(c, 0, 127, &s.code)))
                return *error = "bad button", false;
        }
    } else {
        return *error = "unknown event", false;
    }
    // Reached only by a line that parsed in full, so a bad line leaves no half-filled step.
    // ReadScript adds the line number afterwards.
    steps->push_back(s);
    return true;
}

// Keys that are not modifiers give 0, which leaves the script's modifier mask as it was when
// Execute sets or clears the bits.
Uint16 ModifierOf(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
    case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
    case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
    case SDL_SCANCODE_LALT: return KMOD_LALT;
    case SDL_SCANCODE_RALT: return KMOD_RALT;
    default: return 0;
    }
}

// The key of the US layout when SDL has no keyboard layout (no video subsystem).
SDL_Keycode KeyOf(SDL_Scancode scancode)
{
    const SDL_Keycode key = SDL_GetKeyFromScancode(scancode);
    return key ? key : SDL_GetKeyFromName(SDL_GetScancodeName(scancode));
}

// Gives 0, which is no window's id in SDL, when video is not running or no window has the keyboard
// focus.
Uint32 FocusWindowId()
{
    SDL_Window* focus = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyboardFocus() : nullptr;
    return focus ? SDL_GetWindowID(focus) : 0;
}

// SDL calls this when the program asks a scripted device to vibrate. The strengths are only
// stored, for ScriptedPadRumble to read back, and 0 reports success.
int SDLCALL KeepRumble(void* userdata, Uint16 low, Uint16 high)
{
    auto* device = static_cast<Attached*>(userdata);
    device->rumbleLow = low;
    device->rumbleHigh = high;
    return 0;
}

// A virtual device SDL treats as attached hardware; its instance id, or -1.
SDL_JoystickID AttachVirtual(const Step& s, Attached* device)
{
    // The joystick subsystem must run before a virtual device can be attached, and the program may
    // not have started it yet.
    if (!EnsureSubsystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER))
        return -1;
    const bool pad = s.kind == Kind::PadAttach;
    const std::string name = (pad ? "Scripted pad " : "Scripted joystick ") + std::to_string(s.device);
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = pad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = static_cast<Uint16>(pad ? SDL_CONTROLLER_AXIS_MAX : s.value);
    desc.nbuttons = static_cast<Uint16>(pad ? SDL_CONTROLLER_BUTTON_MAX : s.value2);
    desc.nhats = static_cast<Uint16>(pad ? 0 : s.value3);
    desc.name = name.c_str();
    desc.userdata = device;
    desc.Rumble = KeepRumble;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    // A device index can shift as devices come and go, so the instance id, which stays with the
    // device, is what gets kept.
    return index < 0 ? -1 : SDL_JoystickGetDeviceInstanceID(index);
}

void Report(const Step& s, const char* what)
{
    std::fprintf(stderr, "COMPAT_SCRIPTED_INPUT: line %d: %s\n", s.line, what);
}

SDL_Event NewEvent(Uint32 type)
{
    // Zeroing the whole union gives 0 to each field a caller does not set, such as the mouse
    // position of a scripted move.
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.common.timestamp = SDL_GetTicks();
    return e;
}

// Sends one step; true when it attached a device, whose arrival SDL reports before later steps.
bool Execute(Script& script, const Step& s)
{
    SDL_Event e;
    switch (s.kind) {
    case Kind::Key: {
        const auto scancode = static_cast<SDL_Scancode>(s.code);
        const Uint16 mod = ModifierOf(scancode);
        // The mask changes before the event is built, so the press of Left Shift carries
        // KMOD_LSHIFT itself, an A pressed next carries it too, and the release of Left Shift no
        // longer does.
        script.mods = static_cast<Uint16>(s.value ? (script.mods | mod) : (script.mods & ~mod));
        e = NewEvent(s.value ? SDL_KEYDOWN : SDL_KEYUP);
        e.key.windowID = FocusWindowId();
        e.key.state = s.value ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = KeyOf(scancode);
        e.key.keysym.mod = script.mods;
        break;
    }
    case Kind::MouseMove:
        e = NewEvent(SDL_MOUSEMOTION);
        e.motion.windowID = FocusWindowId();
        e.motion.state = script.mouseButtons;
        e.motion.xrel = s.value;
        e.motion.yrel = s.value2;
        break;
    case Kind::MouseWheel:
        e = NewEvent(SDL_MOUSEWHEEL);
        e.wheel.windowID = FocusWindowId();
        e.wheel.y = s.value;
        e.wheel.preciseY = static_cast<float>(s.value);
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        break;
    case Kind::MouseButton:
        // SDL_BUTTON makes a one-bit mask from the button number: the right button, 3, becomes 4.
        // Later mouse moves report the buttons held this way.
        if (s.value)
            script.mouseButtons |= SDL_BUTTON(s.code);
        else
            script.mouseButtons &= ~SDL_BUTTON(s.code);
        e = NewEvent(s.value ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
        e.button.windowID = FocusWindowId();
        e.button.button = static_cast<Uint8>(s.code);
        e.button.state = s.value ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        break;
    case Kind::PadAttach:
    case Kind::JoystickAttach: {
        auto& devices = s.kind == Kind::PadAttach ? script.pads : script.joysticks;
        // Attaching again would overwrite the record SDL points to and lose the id needed to
        // detach the first device.
        if (devices.count(s.device)) {
            Report(s, "the device is attached already");
            return false;
        }
        // The entry is made first because its address goes to SDL as user data. If attaching fails
        // it is erased, so later steps for this number are reported as not attached.
        Attached& device = devices[s.device];
        device.id = AttachVirtual(s, &device);
        if (device.id < 0) {
            Report(s, "cannot attach the device");
            devices.erase(s.device);
            return false;
        }
        // Nothing is injected for an attach: SDL queues the arrival itself, and the caller must
        // let it through first.
        return true;
    }
    case Kind::Quit: e = NewEvent(SDL_QUIT); break;
    // The other kinds act on a device, so its attach step must have run before them.
    default: {
        const bool pad = s.kind == Kind::PadAxis || s.kind == Kind::PadButton;
        const auto& devices = pad ? script.pads : script.joysticks;
        auto it = devices.find(s.device);
        if (it == devices.end()) {
            Report(s, "the device is not attached");
            return false;
        }
        // These events go straight to the sinks. The state SDL keeps for the virtual device does
        // not change, so only code that follows events sees them.
        const SDL_JoystickID id = it->second.id;
        const auto code = static_cast<Uint8>(s.code);
        const auto pressed = static_cast<Uint8>(s.value ? SDL_PRESSED : SDL_RELEASED);
        if (s.kind == Kind::PadAxis) {
            e = NewEvent(SDL_CONTROLLERAXISMOTION);
            e.caxis.which = id;
            e.caxis.axis = code;
            e.caxis.value = static_cast<Sint16>(s.value);
        } else if (s.kind == Kind::PadButton) {
            e = NewEvent(s.value ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP);
            e.cbutton.which = id;
            e.cbutton.button = code;
            e.cbutton.state = pressed;
        } else if (s.kind == Kind::JoystickAxis) {
            e = NewEvent(SDL_JOYAXISMOTION);
            e.jaxis.which = id;
            e.jaxis.axis = code;
            e.jaxis.value = static_cast<Sint16>(s.value);
        } else if (s.kind == Kind::JoystickHat) {
            e = NewEvent(SDL_JOYHATMOTION);
            e.jhat.which = id;
            e.jhat.hat = code;
            e.jhat.value = static_cast<Uint8>(s.value);
        } else {
            e = NewEvent(s.value ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP);
            e.jbutton.which = id;
            e.jbutton.button = code;
            e.jbutton.state = pressed;
        }
        break;
    }
    }
    Inject(e);
    return false;
}

std::unique_ptr<Script> ReadScript(const char* path)
{
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "COMPAT_SCRIPTED_INPUT: cannot read %s\n", path);
        return nullptr;
    }
    auto script = std::make_unique<Script>();
    std::string line, error;
    for (int number = 1; std::getline(file, line); ++number) {
        // The limit counts steps, not lines, so blank lines and comments do not use it up.
        if (script->steps.size() >= kMaxSteps) {
            std::fprintf(stderr, "COMPAT_SCRIPTED_INPUT: more than %zu events; the rest is ignored\n", kMaxSteps);
            break;
        }
        const size_t before = script->steps.size();
        // A blank or comment line parses well but adds no step; without the size check its number
        // would land on the step before it.
        if (!ParseLine(line, &script->steps, &error))
            std::fprintf(stderr, "COMPAT_SCRIPTED_INPUT: line %d: %s\n", number, error.c_str());
        else if (script->steps.size() > before)
            script->steps.back().line = number;
    }
    // The sort must be stable: a key's down and up at the same time have to stay in file order.
    std::stable_sort(script->steps.begin(), script->steps.end(),
                     [](const Step& x, const Step& y) { return x.time < y.time; });
    return script;
}

// Detaching wants a device index, so each stored instance id is looked up among the devices SDL
// has now.
void DetachAll(const Script& script)
{
    for (const auto* devices : {&script.pads, &script.joysticks})
        for (const auto& [number, device] : *devices)
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == device.id && SDL_JoystickIsVirtual(i))
                    SDL_JoystickDetachVirtual(i);
}

} // namespace

bool LoadScriptedInput(const char* path, DWORD (*clock)())
{
    // The old devices must be detached before their records, which SDL points to, are freed.
    StopScriptedInput();
    // Set even if reading fails, so polling does not load the environment's script in place of
    // this one.
    g_started = true;
    g_script = ReadScript(path);
    if (!g_script)
        return false;
    g_script->clock = clock ? clock : GetTickCount;
    g_script->start = g_script->clock();
    // Devices at time 0 are there from the start, before anyone enumerates.
    for (Step& s : g_script->steps)
        if (s.time == 0 && (s.kind == Kind::PadAttach || s.kind == Kind::JoystickAttach)) {
            // These steps attach without injecting events, so this can run before there is a sink.
            Execute(*g_script, s);
            s.done = true;
        }
    return true;
}

void StartScriptedInput()
{
    if (g_started)
        return;
    // Set before the variable is read, so the environment is consulted once, whether or not it
    // names a script.
    g_started = true;
    const char* path = std::getenv("COMPAT_SCRIPTED_INPUT");
    if (path && *path)
        LoadScriptedInput(path, g_clock);
}

void SetScriptedInputClock(DWORD (*clock)())
{
    g_clock = clock ? clock : GetTickCount;
    if (!g_script)
        return;
    // Unsigned arithmetic makes wrapping harmless. With 5000 ms elapsed and a new clock at 200,
    // start becomes 4294962496; when that clock reads 300, the difference is 5100.
    const DWORD elapsed = g_script->clock() - g_script->start;
    g_script->clock = g_clock;
    g_script->start = g_clock() - elapsed;
}

bool ReadScriptedInputClock(DWORD* ms)
{
    if (g_script) {
        *ms = g_script->clock() - g_script->start;
        return true;
    }
    // GetTickCount is the default, so setting it explicitly counts as having given no clock.
    if (g_clock == GetTickCount)
        return false;
    *ms = g_clock();
    return true;
}

void StopScriptedInput()
{
    if (g_script)
        DetachAll(*g_script);
    g_script.reset();
}

bool HasScriptedInput() { return g_script != nullptr; }

bool ScriptedPadRumble(int pad, WORD* low, WORD* high)
{
    if (!g_script || !g_script->pads.count(pad))
        return false;
    // The count test above keeps operator[] from creating an empty pad.
    const Attached& device = g_script->pads[pad];
    *low = device.rumbleLow;
    *high = device.rumbleHigh;
    return true;
}

void PollScriptedInput()
{
    StartScriptedInput();
    if (!g_script)
        return;
    Script& script = *g_script;
    // Read once per poll: steps that fall due while sinks run wait for the next poll.
    const DWORD elapsed = script.clock() - script.start;
    while (script.next < script.steps.size() && script.steps[script.next].time <= elapsed) {
        // The index moves on before the step runs, so a sink that polls again cannot send the same
        // step twice.
        Step& s = script.steps[script.next++];
        if (s.done)
            continue;
        s.done = true;
        // Stops after an attach so that PumpEvents drains SDL's arrival event first. With a pad
        // attached at 500 and its button pressed at 500, the press goes out on the next poll.
        if (Execute(script, s))
            break;
    }
}

} // namespace compat::sdl
