/*
 * Takes the scripted events that are due first, then SDL's own, and hands each to the registered
 * sinks in the order they were added. Subsystems start on demand, and a first start of video also
 * makes PumpEvents the event pump of the compat layer.
 */
#include "router.h"

#include "scripted_input.h"
#include "window_table.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace compat::sdl {

namespace {

struct Sink {
    EventSink fn;
    void* user;
};

std::vector<Sink>& Sinks()
{
    static std::vector<Sink> sinks;
    return sinks;
}

bool g_pumping = false;

void Dispatch(const SDL_Event& event)
{
    // Copy: a sink may add or remove sinks.
    const std::vector<Sink> sinks = Sinks();
    for (const Sink& s : sinks)
        s.fn(event, s.user);
}

} // namespace

void AddEventSink(EventSink sink, void* user)
{
    // Adding a pair again moves it to the end, so it still gets each event once.
    RemoveEventSink(sink, user);
    Sinks().push_back({sink, user});
}

void RemoveEventSink(EventSink sink, void* user)
{
    auto& sinks = Sinks();
    sinks.erase(std::remove_if(sinks.begin(), sinks.end(),
                               [&](const Sink& s) { return s.fn == sink && s.user == user; }),
                sinks.end());
}

bool EnsureSubsystem(Uint32 flags)
{
    // SDL_WasInit returns only the running ones of the flags asked for, so a partly started set
    // goes on to be started.
    if (SDL_WasInit(flags) == flags)
        return true;
    if (SDL_InitSubSystem(flags) != 0) {
        std::fprintf(stderr, "SDL: cannot start subsystem 0x%x: %s\n", flags, SDL_GetError());
        return false;
    }
    return true;
}

bool EnsureVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (!EnsureSubsystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS))
        return false;
    compat::SetEventPump(PumpEvents);
    return true;
}

void PumpEvents()
{
    // A sink that pumps returns here at once; the outer loop delivers what is left.
    if (g_pumping)
        return;
    g_pumping = true;
    PollScriptedInput();
    SDL_Event event;
    if (SDL_WasInit(SDL_INIT_EVENTS))
        while (SDL_PollEvent(&event))
            Dispatch(event);
    g_pumping = false;
}

void Inject(const SDL_Event& event) { Dispatch(event); }

} // namespace compat::sdl
