// The DirectSound 8 driver: output enumeration, device creation, the logical channel table and the
// texts of DirectSound results.
#include "laudiopc.h"

#include "kelvane/platform/llog.h"

#include <array>
#include <cmath>
#include <cstring>

namespace Kelvane_lib::lAudioPC_Private {

namespace {

ChannelManager* g_pChannelManager = nullptr;

struct ResultEntry {
    uint32_t code;
    const char* text;
};

// ResultText takes the first entry that matches, so the order of the entries has no meaning while
// the codes stay unique. The first two have the top bit clear and are therefore success codes.
const ResultEntry kResults[] = {
    {0x00000000, "The function completed successfully"},
    {0x0878000A, "The call succeeded, but we had to substitute the 3D algorithm"},
    {0x80004001, "The function called is not supported at this time"},
    {0x80004002, "The requested COM interface is not available"},
    {0x80004005, "An undetermined error occurred inside the DirectSound subsystem"},
    {0x80040110, "This object does not support aggregation"},
    {0x80070005, "Access is denied"},
    {0x8007000E, "Not enough free memory is available to complete the operation"},
    {0x80070057, "An invalid parameter was passed to the returning function"},
    {0x8878000A, "The call failed because resources (such as a priority level) were already being used by another "
                 "caller"},
    {0x8878001E, "The control (vol, pan, etc.) requested by the caller is not available"},
    {0x88780032, "This call is not valid for the current state of this object"},
    {0x88780046, "The caller does not have the priority level required for the function to succeed"},
    {0x88780064, "The specified WAVE format is not supported"},
    {0x88780078, "No sound driver is available for use"},
    {0x88780082, "This object is already initialized"},
    {0x88780096, "The buffer memory has been lost, and must be restored"},
    {0x887800A0, "Another app has a higher priority level, preventing this call from succeeding"},
    {0x887800AA, "This object has not been initialized"},
    {0x887800B4, "Tried to create a DSBCAPS_CTRLFX buffer shorter than DSBSIZE_FX_MIN milliseconds"},
    {0x887800BE, "Attempt to use DirectSound 8 functionality on an older DirectSound object"},
    {0x887800C8, "A circular loop of send effects was detected"},
    {0x887800D2, "The GUID specified in an audiopath file does not match a valid MIXIN buffer"},
    {0x887800DC, "The effects requested could not be found on the system, or they were found but in the wrong "
                 "order, or in the wrong hardware/software locations."},
    {0x88781161, "The object requested was not found (numerically equal to DMUS_E_NOT_FOUND)"},
};

BOOL CALLBACK AddOutput(LPGUID guid, LPCSTR description, LPCSTR, LPVOID context)
{
    auto* outputs = static_cast<lArray<DirectSoundDriver::Output>*>(context);
    DirectSoundDriver::Output output;
    output.m_sDescription = description ? description : "";
    output.m_guid = guid ? *guid : GUID{};
    outputs->Append(output);
    // TRUE keeps the enumeration going; FALSE would end it at this output.
    return TRUE;
}

} // namespace

// Reuses the index freed last before it grows the table: after Free(3) and Free(7), the next two
// calls give 7 and then 3. Returns -1 once the table holds kMaxChannels entries and none is free.
// device must not be null, because Free takes a null m_pDevice to mean an unused entry.
int ChannelManager::Allocate(DirectSoundDevice* device, int deviceChannel)
{
    int index;
    if (!m_aFree.IsEmpty()) {
        index = m_aFree[m_aFree.Size() - 1];
        m_aFree.Remove(m_aFree.Size() - 1);
    } else {
        if (m_aChannels.Size() >= kMaxChannels)
            return -1;
        index = m_aChannels.AddDefault();
        if (index < 0)
            return -1;
    }
    m_aChannels[index].m_iDeviceChannel = deviceChannel;
    m_aChannels[index].m_pDevice = device;
    return index;
}

void ChannelManager::Free(int logicalIndex)
{
    // The m_pDevice test makes a second Free of the same index do nothing; otherwise the index
    // would enter m_aFree twice and be given to two sounds.
    if (logicalIndex < 0 || logicalIndex >= m_aChannels.Size() || !m_aChannels[logicalIndex].m_pDevice)
        return;
    m_aChannels[logicalIndex] = Channel{};
    m_aFree.Append(logicalIndex);
}

// A freed index still lies inside the table, so it yields a cleared Channel and not nullptr.
const ChannelManager::Channel* ChannelManager::Get(int logicalIndex) const
{
    if (logicalIndex < 0 || logicalIndex >= m_aChannels.Size())
        return nullptr;
    return &m_aChannels[logicalIndex];
}

ChannelManager* GetChannelManager() { return g_pChannelManager; }

void CreateChannelManager()
{
    if (!g_pChannelManager)
        g_pChannelManager = new ChannelManager;
}

const char* ResultText(HRESULT result)
{
    // A failing HRESULT is negative, so it is compared as uint32_t, the form the table holds.
    for (const ResultEntry& e : kResults)
        if (e.code == uint32_t(result))
            return e.text;
    return "Unknown DSound error code";
}

void LogResult(const char* step, HRESULT result) { lPrintfChannel("DS8", "%s: %s\n", step, ResultText(result)); }

const int32_t* VolumeTable()
{
    // Entry j is the nearest integer to 1000 * log2(j / 32); silence at 0.
    static const auto table = [] {
        std::array<int32_t, 33> t{};
        // log2(0) has no finite value, so entry 0 is set by hand and the loop starts at 1. Entry
        // 16 becomes -1000, which DirectSound reads as -10 dB, and entry 1 becomes -5000.
        t[0] = -10000;
        for (int j = 1; j <= 32; ++j)
            t[j] = int32_t(std::lround(1000.0 * std::log2(j / 32.0)));
        return t;
    }();
    return table.data();
}

// Truncates to one of 33 steps: 0.5 gives entry 16 and so -1000, while anything under 1/32 falls
// to entry 0 and is silent. The clamping keeps the index between 0 and 32.
int32_t VolumeToAttenuation(float volume)
{
    if (!(volume > 0.0f)) // NaN counts as silence
        volume = 0.0f;
    if (volume > 1.0f)
        volume = 1.0f;
    return VolumeTable()[int(32.0f * volume)];
}

// The names and m_aOutputs share their indices, so a position in the returned array is what
// CreateDevice expects. The array belongs to the driver and is rebuilt by the next call.
const char* const* DirectSoundDriver::GetOutputs(int* count)
{
    m_aOutputNames.Reset();
    m_aOutputs.Reset();
    DirectSoundEnumerateA(AddOutput, &m_aOutputs);
    // The names point into the strings of m_aOutputs, so they are gathered only after the
    // enumeration has stopped adding entries.
    for (const Output& output : m_aOutputs)
        m_aOutputNames.Append(output.m_sDescription.CStr());
    if (count)
        *count = m_aOutputNames.Size();
    return m_aOutputNames.Data();
}

lAudioDevice* DirectSoundDriver::CreateDevice(int outputIndex, HWND window)
{
    if (outputIndex < 0 || outputIndex >= m_aOutputs.Size()) {
        lPrintfChannel("DS8", "Invalid output index for device\n");
        return nullptr;
    }
    auto* device = new DirectSoundDevice;
    const Output& output = m_aOutputs[outputIndex];
    // A device that fails to initialise is deleted here and the caller gets null. On success the
    // driver keeps no pointer, so the caller owns the device.
    if (!device->Init(output.m_guid, output.m_sDescription.CStr(), window)) {
        lPrintfChannel("DS8", "Device creation failed\n");
        delete device;
        return nullptr;
    }
    return device;
}

} // namespace Kelvane_lib::lAudioPC_Private
