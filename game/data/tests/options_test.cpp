// Game-wide options and the texts of the race screens.
#include "data/options.h"

#include <gtest/gtest.h>

using namespace Kelvane_lib;

namespace {

// Checks that the options start at known values, store what they are given and pass a music volume
// change on to a registered function. The options belong to the whole process, so both tests put
// back what other tests may rely on. This variable receives the passed-on volume and starts at -1,
// which no option step produces, so a call that never came would show.
float g_musicVolume = -1.0f;

TEST(Options, StartValuesThenStoredAsGiven)
{
    EXPECT_EQ(GetSoundVolume(), 0);
    EXPECT_EQ(GetMusicVolume(), 0);
    EXPECT_TRUE(GetRumble());
    EXPECT_FALSE(GetDebugKeys());
    EXPECT_FALSE(GetMemStats());
    EXPECT_TRUE(GetPlayerName().IsEmpty());
    EXPECT_TRUE(GetWrongWayText().IsEmpty());
    EXPECT_TRUE(GetRecordText().IsEmpty());
    EXPECT_TRUE(GetDisqualifiedText().IsEmpty());

    SetSoundVolume(200); // the menus keep the range; the options store anything
    SetRumble(false);
    SetDebugKeys(true);
    SetMemStats(true);
    SetPlayerName("Rider");
    SetWrongWayText("WRONG WAY");
    SetRecordText("RECORD");
    SetDisqualifiedText("OUT");
    EXPECT_EQ(GetSoundVolume(), 200);
    EXPECT_FALSE(GetRumble());
    EXPECT_TRUE(GetDebugKeys());
    EXPECT_TRUE(GetMemStats());
    EXPECT_STREQ(GetPlayerName().CStr(), "Rider");
    EXPECT_STREQ(GetWrongWayText().CStr(), "WRONG WAY");
    EXPECT_STREQ(GetRecordText().CStr(), "RECORD");
    EXPECT_STREQ(GetDisqualifiedText().CStr(), "OUT");

    lString copy = GetPlayerName();
    // Writes through the copy's own buffer; a shared buffer would change the stored name as well.
    copy.Data()[0] = 'X';
    EXPECT_STREQ(GetPlayerName().CStr(), "Rider") << "getters hand out copies";

    SetSoundVolume(0);
    SetRumble(true);
    SetDebugKeys(false);
    SetMemStats(false);
    SetPlayerName("");
    ShutdownOptions();
}

TEST(Options, MusicVolumeReachesTheMusicAtOnce)
{
    SetMusicVolumeFunction([](float v) { g_musicVolume = v; });
    SetMusicVolume(7);
    EXPECT_EQ(GetMusicVolume(), 7);
    // The function gets the option times a tenth, 7 becoming 0.7, while the getter keeps the whole
    // number.
    EXPECT_FLOAT_EQ(g_musicVolume, 0.7f);
    SetMusicVolume(0);
    EXPECT_FLOAT_EQ(g_musicVolume, 0.0f);
    SetMusicVolumeFunction(nullptr);
    // With no function registered the value must still be stored.
    SetMusicVolume(3);
    EXPECT_EQ(GetMusicVolume(), 3);
    SetMusicVolume(0);
}

} // namespace
