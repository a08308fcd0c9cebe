#include "data/soundmanager.h"

#include "sound.h"
#include "data/gamedatahooks.h"

#include "kelvane/audio/laudio.h"
#include "kelvane/containers/larray.h"
#include "kelvane/containers/lsharedptr.h"
#include "kelvane/platform/llog.h"

#include <strings.h>

namespace Kelvane_lib {

namespace {

struct SoundIndex {
    lSharedPtr<Sound> m_pSound; // empty: the index is free
    int32_t m_iChannel = -1;    // slot in the channel table, -1 when on none
};

constexpr int32_t kFree = -1;
constexpr int32_t kMusic = -2;

struct SoundChannel {
    int32_t m_iDeviceChannel = 0;
    int32_t m_iOwner = kFree; // the sound index on it, kFree or kMusic
    bool m_bPriorityOnly = false;
    bool m_bLooping = false;
};

// In-object stores, so nothing is allocated after start-up but the samples. They hold the counts the
// tables were designed for, whatever the size of an entry on this platform.
lArray<lSharedPtr<Sound>, FixedMemArrayTrait<SoundManager::kMaxSounds * sizeof(lSharedPtr<Sound>)>> g_sounds;
lArray<SoundIndex, FixedMemArrayTrait<SoundManager::kMaxIndices * sizeof(SoundIndex)>> g_indices;
lArray<SoundChannel, FixedMemArrayTrait<20480>> g_channels;

static_assert(decltype(g_sounds)::kCapacity == SoundManager::kMaxSounds);
static_assert(decltype(g_indices)::kCapacity == SoundManager::kMaxIndices);

bool IsLiveIndex(int index) { return index >= 0 && index < g_indices.Size() && g_indices[index].m_pSound; }

// Index operations take only what Load handed out and Release has not taken back.
bool CheckIndex(int index, const char* op)
{
    if (IsLiveIndex(index))
        return true;
    lPrintf("SoundManager::%s Error - Invalid sound index %d\n", op, index);
    return false;
}

uint32_t HandleOf(const SoundChannel& channel)
{
    uint32_t handle = lAudioChannel_Any;
    lAudio::GetChannel(&handle, channel.m_iDeviceChannel);
    return handle;
}

// The index's channel slot while that channel still belongs to it, else -1.
int OwnedSlot(int index)
{
    const int slot = g_indices[index].m_iChannel;
    return slot >= 0 && slot < g_channels.Size() && g_channels[slot].m_iOwner == index ? slot : -1;
}

void FreeChannel(int slot)
{
    SoundChannel& channel = g_channels[slot];
    lAudio::ChannelStop(HandleOf(channel));
    channel.m_iOwner = kFree;
    channel.m_bPriorityOnly = slot >= SoundManager::kFirstPriorityChannel;
    channel.m_bLooping = false;
}

bool TakeChannel(int slot, int index, bool priority, int* out)
{
    SoundChannel& channel = g_channels[slot];
    channel.m_iOwner = index;
    channel.m_bPriorityOnly = priority;
    channel.m_bLooping = false;
    *out = slot;
    return true;
}

bool Start(int index, bool priority, bool looped)
{
    if (!CheckIndex(index, looped ? "PlayLooped" : "Play"))
        return false;
    int slot = -1;
    if (!SoundManager::AllocChannel(index, &slot, priority))
        return false;
    Sound& sound = *g_indices[index].m_pSound;
    const uint32_t handle = HandleOf(g_channels[slot]);
    // A failed start leaves the channel with the index, not playing, for a later search to reclaim.
    if (!(looped ? sound.PlayLooped(handle) : sound.Play(handle)))
        return false;
    g_indices[index].m_iChannel = slot;
    g_channels[slot].m_bLooping = looped;
    return true;
}

void PreloadSound(const char* name) { SoundManager::Load(name); }

} // namespace

void SoundManager::Init()
{
    g_channels.Reset();
    for (int i = 0; i < kChannelCount; ++i) {
        SoundChannel channel;
        channel.m_iDeviceChannel = i;
        channel.m_bPriorityOnly = i >= kFirstPriorityChannel;
        g_channels.Append(channel);
    }
}

void SoundManager::Shutdown()
{
    // Nothing may go on playing for an index that is about to vanish.
    for (SoundChannel& channel : g_channels)
        if (channel.m_iOwner >= 0)
            lAudio::ChannelStop(HandleOf(channel));
    g_sounds.Reset();
    g_channels.Reset();
    g_indices.Reset();
}

void SoundManager::Update(uint32_t streamChannel)
{
    if (streamChannel == lAudioChannel_Any)
        return;
    for (SoundChannel& channel : g_channels) {
        if (uint32_t(channel.m_iDeviceChannel) == (streamChannel & 0xFFF)) {
            channel.m_iOwner = kMusic;
            channel.m_bPriorityOnly = true;
            return;
        }
        // The music has moved on; its old channel's flag stays until a search frees it.
        if (channel.m_iOwner == kMusic)
            channel.m_iOwner = kFree;
    }
}

int SoundManager::Load(const char* name)
{
    if (!name)
        name = "";
    int index = 0;
    while (index < g_indices.Size() && g_indices[index].m_pSound)
        ++index;
    if (index == g_indices.Size() && g_indices.AddDefault() < 0) {
        lPrintf("SoundManager::Load Error - No free sound index for '%s'\n", name);
        return -1;
    }
    for (const lSharedPtr<Sound>& sound : g_sounds) {
        if (strcasecmp(sound->GetName().CStr(), name) == 0) {
            g_indices[index].m_pSound = sound;
            return index;
        }
    }
    if (g_sounds.Size() == kMaxSounds) {
        lPrintf("SoundManager::Load Error - No room for another sound, '%s' not loaded\n", name);
        return -1;
    }
    g_sounds.Append(Sound::Load(name));
    g_indices[index].m_pSound = g_sounds[g_sounds.Size() - 1];
    return index;
}

void SoundManager::Release(int* index)
{
    if (!index || !IsLiveIndex(*index))
        return;
    Stop(*index);
    g_indices[*index] = SoundIndex();
    *index = -1;
}

bool SoundManager::Play(int index, bool priority) { return Start(index, priority, false); }

bool SoundManager::PlayLooped(int index, bool priority) { return Start(index, priority, true); }

void SoundManager::Stop(int index)
{
    if (!CheckIndex(index, "Stop"))
        return;
    const int slot = OwnedSlot(index);
    if (slot < 0)
        return;
    FreeChannel(slot);
    g_indices[index].m_iChannel = -1;
}

bool SoundManager::IsPlaying(int index)
{
    if (!CheckIndex(index, "IsPlaying"))
        return false;
    const int slot = OwnedSlot(index);
    return slot >= 0 && lAudio::ChannelIsPlaying(HandleOf(g_channels[slot]));
}

void SoundManager::SetPitch(int index, uint32_t hertz)
{
    if (!CheckIndex(index, "SetPitch"))
        return;
    const int slot = OwnedSlot(index);
    if (slot >= 0)
        g_indices[index].m_pSound->SetPitch(HandleOf(g_channels[slot]), hertz);
}

void SoundManager::Set3D(int index, const lmVector3& position, const lmVector3& forward)
{
    if (!CheckIndex(index, "Set3D"))
        return;
    const int slot = OwnedSlot(index);
    if (slot >= 0)
        g_indices[index].m_pSound->Set3D(HandleOf(g_channels[slot]), position, forward);
}

bool SoundManager::AllocChannel(int index, int* slot, bool priority)
{
    if (!slot || !CheckIndex(index, "AllocChannel"))
        return false;
    // A free channel this request may use.
    for (int i = 0; i < g_channels.Size(); ++i) {
        const SoundChannel& channel = g_channels[i];
        if (channel.m_iOwner == kFree && (!channel.m_bPriorityOnly || priority))
            return TakeChannel(i, index, priority, slot);
    }
    // Channels whose one-shot sound has ended.
    for (int i = 0; i < g_channels.Size(); ++i) {
        const SoundChannel& channel = g_channels[i];
        if (channel.m_bLooping || channel.m_iOwner == kMusic)
            continue;
        const uint32_t handle = HandleOf(channel);
        if (handle == lAudioChannel_Any || lAudio::ChannelIsPlaying(handle))
            continue;
        FreeChannel(i);
        if (!channel.m_bPriorityOnly || priority)
            return TakeChannel(i, index, priority, slot);
    }
    // A priority request takes the first channel that neither priority nor the music holds.
    if (priority) {
        for (int i = 0; i < g_channels.Size(); ++i) {
            const SoundChannel& channel = g_channels[i];
            if (!channel.m_bPriorityOnly && channel.m_iOwner != kMusic) {
                FreeChannel(i);
                return TakeChannel(i, index, priority, slot);
            }
        }
    }
    return false;
}

void SoundManager::SetPreloadHook()
{
    GameDataHooks hooks = GameData::GetHooks();
    hooks.preloadSound = &PreloadSound;
    GameData::SetHooks(hooks);
}

} // namespace Kelvane_lib
