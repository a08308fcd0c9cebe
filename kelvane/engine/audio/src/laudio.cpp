// The audio front end: the driver registry, the device list and the current device.
#include "kelvane/audio/laudio.h"

#include "laudiopc.h"

#include "kelvane/platform/llog.h"

#include <cstdio>

namespace Kelvane_lib {

namespace {

// One row of the driver table. The row's position and its id are two separate ways to ask for the
// driver, see FindDriver.
struct RegisteredDriver {
    lAudioDriver* driver;
    int id;
    const char* name;
};

constexpr int kMaxDrivers = 4;

bool g_bInitialised = false;
RegisteredDriver g_aDrivers[kMaxDrivers];
int g_nDrivers = 0;
// Head of a list linked through m_pNext, newest device first.
lAudioDevice* g_pDevices = nullptr;
// The device that the forwarding calls below act on; null until DeviceCreate first succeeds.
lAudioDevice* g_pCurrent = nullptr;

// Takes ownership of the driver: it is either stored in the table or deleted here, when it is
// unavailable or all four rows are taken. The caller must not use the pointer afterwards.
void Register(lAudioDriver* driver, int id)
{
    if (!driver->IsAvailable() || g_nDrivers == kMaxDrivers) {
        delete driver;
        return;
    }
    g_aDrivers[g_nDrivers++] = {driver, id, driver->GetName()};
}

// Zero or more is a row of the table, a negative number is an id. After Init, 0 and -1 both find
// the DirectSound driver: 0 as the first row, -1 by its id. Null when nothing matches.
lAudioDriver* FindDriver(int driver)
{
    if (driver >= 0)
        return driver < g_nDrivers ? g_aDrivers[driver].driver : nullptr;
    for (int i = 0; i < g_nDrivers; ++i)
        if (g_aDrivers[i].id == driver)
            return g_aDrivers[i].driver;
    return nullptr;
}

} // namespace

lAudioDevice::~lAudioDevice() = default;
lAudioDriver::~lAudioDriver() = default;

void lAudio::Init()
{
    // A second call would register the driver again and call CreateChannelManager while devices
    // may hold indices from the first.
    if (g_bInitialised) {
        lPrintfChannel("AUDIO", "%s: %s\n", "Init", "Already initialised");
        return;
    }
    g_bInitialised = true;
    lPrintfChannel("AUDIO", "Initialising audio\n");
    // Devices draw their logical channel indices from this table, so it has to exist before
    // DeviceCreate is called.
    lAudioPC_Private::CreateChannelManager();
    Register(new lAudioPC_Private::DirectSoundDriver, -1);
    for (int i = 0; i < g_nDrivers; ++i) {
        lPrintfChannel("AUDIO", "Driver: %s\n", g_aDrivers[i].name);
        int count = 0;
        const char* const* outputs = g_aDrivers[i].driver->GetOutputs(&count);
        for (int j = 0; j < count; ++j)
            lPrintfChannel("AUDIO", "  %d: %s\n", j, outputs[j]);
    }
}

// Asks the driver for a device and puts it at the head of the list. Only the first one becomes
// current; later devices are listed but do not replace it. Null, with a log line, on failure.
lAudioDevice* lAudio::DeviceCreate(int driver, int outputIndex, HWND window)
{
    lAudioDriver* found = FindDriver(driver);
    if (!found) {
        char text[64];
        std::snprintf(text, sizeof text, "Unrecognised driver id %d", driver);
        lPrintfChannel("AUDIO", "%s: %s\n", "DeviceCreate", text);
        return nullptr;
    }
    lAudioDevice* device = found->CreateDevice(outputIndex, window);
    // A device that already has a successor is in a list; linking it again would overwrite that
    // link.
    if (!device || device->m_pNext) {
        lPrintfChannel("AUDIO", "%s: %s\n", "DeviceCreate", "Invalid internal device pointer");
        return nullptr;
    }
    device->m_pNext = g_pDevices;
    g_pDevices = device;
    if (!g_pCurrent)
        g_pCurrent = device;
    return device;
}

void lAudio::Update()
{
    if (g_pCurrent)
        g_pCurrent->Update();
}

// Without a device the handle is still written, as lAudioChannel_Any, so the caller does not read
// an unset value. Play and PlayStream do the same.
void lAudio::GetChannel(uint32_t* out, int logicalIndex)
{
    if (g_pCurrent)
        g_pCurrent->GetChannel(out, logicalIndex);
    else if (out)
        *out = lAudioChannel_Any;
}

void lAudio::Play(uint32_t* out, lSound* sound, uint32_t channel, uint32_t flags)
{
    if (g_pCurrent)
        g_pCurrent->Play(out, sound, channel, flags);
    else if (out)
        *out = lAudioChannel_Any;
}

void lAudio::PlayStream(uint32_t* out, lAudioStream* stream, uint32_t channel, uint32_t flags)
{
    if (g_pCurrent)
        g_pCurrent->PlayStream(out, stream, channel, flags);
    else if (out)
        *out = lAudioChannel_Any;
}

void lAudio::ChannelStop(uint32_t channel)
{
    if (g_pCurrent)
        g_pCurrent->ChannelStop(channel);
}

void lAudio::ChannelPause(uint32_t channel)
{
    if (g_pCurrent)
        g_pCurrent->ChannelPause(channel);
}

void lAudio::ChannelResume(uint32_t channel)
{
    if (g_pCurrent)
        g_pCurrent->ChannelResume(channel);
}

void lAudio::ChannelRelease(uint32_t channel)
{
    if (g_pCurrent)
        g_pCurrent->ChannelRelease(channel);
}

// False as well when there is no device.
bool lAudio::ChannelIsPlaying(uint32_t channel) { return g_pCurrent && g_pCurrent->ChannelIsPlaying(channel); }

void lAudio::ChannelSetVolume(uint32_t channel, float volume)
{
    if (g_pCurrent)
        g_pCurrent->ChannelSetVolume(channel, volume);
}

void lAudio::ChannelSetPan(uint32_t channel, float pan)
{
    if (g_pCurrent)
        g_pCurrent->ChannelSetPan(channel, pan);
}

void lAudio::ChannelSetFrequency(uint32_t channel, uint32_t hertz)
{
    if (g_pCurrent)
        g_pCurrent->ChannelSetFrequency(channel, hertz);
}

} // namespace Kelvane_lib
