// Driver registry, device creation and the channel counts taken from the device capabilities.
#include "audiotest.h"

#include "compat/dsound.h"

using namespace Kelvane_lib;
using lAudioPC_Private::DirectSoundDevice;
using lAudioPC_Private::DirectSoundDriver;

namespace {

// A device made straight from a driver, destroyed and deleted at the end of the test.
struct OwnDevice {
    // The reported buffer count is a global setting that matters while the device is created, so
    // it goes back to 0 straight after for devices made later. GetOutputs has to come first, since
    // an output index is refused until the outputs are listed.
    explicit OwnDevice(DWORD hardwareBuffers)
    {
        TestDevice(); // the channel table exists
        compat::dsound::SetReportedHardwareBuffers(hardwareBuffers);
        driver.GetOutputs(nullptr);
        log = Logged([&] { device = static_cast<DirectSoundDevice*>(driver.CreateDevice(0, nullptr)); });
        compat::dsound::SetReportedHardwareBuffers(0);
    }
    ~OwnDevice()
    {
        // A test may destroy and delete the device itself, as long as it sets the pointer to null.
        // Destroy comes before delete and gives the logical indices back.
        if (device) {
            Logged([&] { device->Destroy(); });
            delete device;
        }
    }
    DirectSoundDriver driver;
    DirectSoundDevice* device = nullptr;
    std::string log;
};

} // namespace

TEST(AudioDevice, InitRegistersTheDriverOnceAndListsItsOutputs)
{
    TestDevice();
    EXPECT_EQ(Logged([] { lAudio::Init(); }), "AUDIO   : Init: Already initialised\n");

    DirectSoundDriver driver;
    EXPECT_STREQ(driver.GetName(), "DirectSound8");
    EXPECT_TRUE(driver.IsAvailable());
    // Starts at -1 so that a count left unwritten would show.
    int count = -1;
    const char* const* names = driver.GetOutputs(&count);
    ASSERT_EQ(count, 1);
    EXPECT_STRNE(names[0], "");
    driver.GetOutputs(&count); // enumerated afresh, not appended
    EXPECT_EQ(count, 1);
}

TEST(AudioDevice, DeviceCreateFindsDriversByIndexOrId)
{
    TestDevice();
    struct Case {
        int driver;
        const char* text;
    };
    for (const Case& c : {Case{1, "AUDIO   : DeviceCreate: Unrecognised driver id 1\n"},
                          Case{-2, "AUDIO   : DeviceCreate: Unrecognised driver id -2\n"}}) {
        // A made-up pointer that is never followed; it makes sure the null below came from the
        // call.
        lAudioDevice* device = reinterpret_cast<lAudioDevice*>(1);
        EXPECT_EQ(Logged([&] { device = lAudio::DeviceCreate(c.driver, 0, nullptr); }), c.text);
        EXPECT_EQ(device, nullptr);
    }
    // Here -1 does find the driver, which then refuses output 3, so the log has the driver's line
    // first and DeviceCreate's after it.
    EXPECT_EQ(Logged([] { EXPECT_EQ(lAudio::DeviceCreate(-1, 3, nullptr), nullptr); }),
              "DS8     : Invalid output index for device\nAUDIO   : DeviceCreate: Invalid internal device pointer\n");
}

TEST(AudioDevice, CreationLogsTheOutputAndTheChannelCounts)
{
    OwnDevice own(0);
    ASSERT_NE(own.device, nullptr);
    EXPECT_NE(own.log.find("DX8     : Create Device: "), std::string::npos) << own.log;
    EXPECT_NE(own.log.find("DX8     : 0 hw channels, 0 3d hw channels, 64 sw channels\n"), std::string::npos)
        << own.log;

    DirectSoundDriver fresh; // no outputs enumerated yet
    EXPECT_EQ(Logged([&] { EXPECT_EQ(fresh.CreateDevice(0, nullptr), nullptr); }),
              "DS8     : Invalid output index for device\n");
}

TEST(AudioDevice, HardwareMixingBuffersAddChannels)
{
    OwnDevice own(31);
    ASSERT_NE(own.device, nullptr);
    // The 31 reported buffers come out as 30 hardware channels here, and with 64 software channels
    // that makes 94.
    EXPECT_EQ(own.device->ChannelCount(), 94);
    EXPECT_EQ(own.device->HardwareChannels(), 30);
    EXPECT_NE(own.log.find("30 hw channels, 0 3d hw channels, 64 sw channels\n"), std::string::npos) << own.log;
}

TEST(AudioDevice, RunningOutOfLogicalChannelsLimitsTheDevice)
{
    OwnDevice own(5000); // more channels than the 4096 logical indices
    ASSERT_NE(own.device, nullptr);
    // The shared device already holds some of the 4096 indices, so this one cannot get them all.
    // The number is read from the device and not fixed in the test.
    const int kept = own.device->ChannelCount();
    EXPECT_LT(kept, 4096);
    EXPECT_EQ(own.device->HardwareChannels(), kept);
    // Hardware channels are given indices first and use up the space, so none is left for
    // software.
    EXPECT_EQ(own.device->SoftwareChannels(), 0);
    const std::string expected = "DX8     : WARNING: Out of logical channel index space.\nDX8     : Limited device "
                                 "channels available.\nDX8     : " +
                                 std::to_string(kept) +
                                 " (of 5000) hw channels, 0 (of 0) 3d hw channels, 0 (of 64) sw channels\n";
    EXPECT_NE(own.log.find(expected), std::string::npos) << own.log;

    // Every index is taken now: the next device gets no channel at all, and destroying frees them.
    OwnDevice starved(0);
    ASSERT_NE(starved.device, nullptr);
    EXPECT_EQ(starved.device->ChannelCount(), 0);
    uint32_t out = 0;
    starved.device->Play(&out, nullptr, lAudioChannel_Any, 0);
    EXPECT_EQ(out, lAudioChannel_Any);
}

TEST(AudioDevice, DestroyReturnsTheLogicalIndices)
{
    int first = -1;
    {
        OwnDevice own(0);
        ASSERT_NE(own.device, nullptr);
        // Read now, because Destroy empties the channel table.
        first = own.device->ChannelAt(0).m_iLogicalIndex;
        // With position 0, rfind can match only at the start, so this tests for a prefix.
        EXPECT_EQ(Logged([&] { own.device->Destroy(); }).rfind("DX8     : Destroy Device: ", 0), 0u);
        EXPECT_EQ(own.device->ChannelCount(), 0);
        delete own.device;
        // Stops the destructor of OwnDevice from destroying the device a second time.
        own.device = nullptr;
    }
    OwnDevice again(0);
    ASSERT_NE(again.device, nullptr);
    bool reused = false;
    // Whichever channel holds the freed index will do, so the test does not depend on the order in
    // which indices are given out.
    for (int i = 0; i < again.device->ChannelCount(); ++i)
        reused |= again.device->ChannelAt(i).m_iLogicalIndex == first;
    EXPECT_TRUE(reused);
}
