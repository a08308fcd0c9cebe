// The DirectSound objects: the device, its primary buffer with the 3-D listener, and secondary buffers.
#pragma once

#include "com_object.h"
#include "mixer.h"

namespace compat::dsound {

// Owns one count on the mixer's output and the cooperative level. Buffers reach the mixer through
// its free functions, not through this object.
class Device final : public ComObject<IDirectSound8> {
public:
    Device();
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) override;
    HRESULT GetCaps(LPDSCAPS caps) override;
    HRESULT SetCooperativeLevel(HWND hwnd, DWORD level) override;

    DWORD Level() const { return m_level; }

private:
    // Private, so outside code cannot delete a Device or put one on the stack; it is let go
    // through Release.
    ~Device() override;
    // Stays 0, below DSSCL_NORMAL, until SetCooperativeLevel succeeds.
    DWORD m_level = 0;
};

class PrimaryBuffer final : public ComObject<IDirectSoundBuffer> {
public:
    PrimaryBuffer(Device* device, DWORD flags);
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) override;
    HRESULT GetFrequency(LPDWORD frequency) override;
    HRESULT GetStatus(LPDWORD status) override;
    HRESULT Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(LPCWAVEFORMATEX format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT Stop() override;
    HRESULT Unlock(LPVOID, DWORD, LPVOID, DWORD) override;

private:
    ~PrimaryBuffer() override;
    // Holds a reference, so the device and its output outlive this buffer.
    Device* m_device;
    DWORD m_flags;
    // Only reported back by GetStatus; the mixer does not look at it.
    bool m_playing = false;
};

// Joins a Voice, which the mixer reads and moves, to the COM calls that change it under MixerLock.
class SecondaryBuffer final : public ComObject<IDirectSoundBuffer8> {
public:
    // The format has passed IsMixablePcm; bytes is at least one frame.
    SecondaryBuffer(DWORD flags, const WAVEFORMATEX& format, DWORD bytes);
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetCurrentPosition(LPDWORD playCursor, LPDWORD writeCursor) override;
    HRESULT GetFrequency(LPDWORD frequency) override;
    HRESULT GetStatus(LPDWORD status) override;
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
                 DWORD flags) override;
    HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) override;
    HRESULT SetCurrentPosition(DWORD position) override;
    HRESULT SetFormat(LPCWAVEFORMATEX format) override;
    HRESULT SetVolume(LONG volume) override;
    HRESULT SetPan(LONG pan) override;
    HRESULT SetFrequency(DWORD frequency) override;
    HRESULT Stop() override;
    HRESULT Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override;

private:
    ~SecondaryBuffer() override;
    // Can be less than the size asked for: 1001 bytes at 4 per frame make 250 frames, so 1000.
    // Neither factor changes after construction.
    DWORD Bytes() const { return m_voice.frames * DWORD(m_voice.align); }

    // The creation flags; they decide which of the volume, pan and frequency calls are allowed.
    DWORD m_flags;
    // The mixer's list holds its address, so it must stay in place from constructor to destructor.
    Voice m_voice;
    // A lock hands out a copy, written back at Unlock, so the audio thread never reads half-written bytes.
    std::vector<uint8_t> m_lockCopy;
    // One lock at a time; a second Lock fails until Unlock succeeds.
    bool m_locked = false;
    DWORD m_lockOffset = 0;
    // Bytes from m_lockOffset towards the buffer's end; m_lockBytes2 counts those that wrapped
    // round to its start.
    DWORD m_lockBytes1 = 0;
    DWORD m_lockBytes2 = 0;
};

// Keeps its primary buffer alive, and through that the device. SetPosition only checks its apply
// argument.
class Listener final : public ComObject<IDirectSound3DListener> {
public:
    explicit Listener(PrimaryBuffer* primary);
    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT SetPosition(FLOAT x, FLOAT y, FLOAT z, DWORD apply) override;

private:
    ~Listener() override;
    PrimaryBuffer* m_primary;
};

} // namespace compat::dsound
