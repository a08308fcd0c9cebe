// The one SDL event router. Every compat entry point that needs fresh input calls PumpEvents, which
// drains SDL's queue and hands each event to every sink: the window sink turns window events into
// Win32 messages, the input sinks update keyboard, mouse and pad state at once.
#pragma once

#include <SDL2/SDL.h>

namespace compat::sdl {

using EventSink = void (*)(const SDL_Event& event, void* user);

void AddEventSink(EventSink sink, void* user);
void RemoveEventSink(EventSink sink, void* user);

// Starts SDL's video and event subsystems once; false (with a line on stderr) when no display opens.
bool EnsureVideo();
// Starts another SDL subsystem (SDL_INIT_GAMECONTROLLER, SDL_INIT_AUDIO, ...) once.
bool EnsureSubsystem(Uint32 flags);

// Drains every pending SDL event through the sinks. Safe to call often and from inside a sink.
void PumpEvents();

// Feeds one event through the sinks as if SDL had delivered it (scripted input, tests).
void Inject(const SDL_Event& event);

} // namespace compat::sdl
