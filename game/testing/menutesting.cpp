/*
 * Drives a Menu with no real sound, input or rendering behind it. SetUp clears one shared
 * FakeServices record and installs lambdas that write to it, Make loads the data and builds the
 * menu, and Frame advances it. A test sets controls or typed bytes in the record, runs frames,
 * then reads back what the menu requested. TearDown resets process-wide settings, which would
 * otherwise leak into the next test.
 */
#include "menutesting.h"

#include <cstring>

namespace Kelvane_lib::test {

const char kVehiclesIni[] = "[v0]\nname=Red Rocket Special Edition\n"
                            "[v1]\nname=Blue\n"
                            "[v2]\nname=Green\n"
                            "[v3]\nname=Secret\nunlocked=false\nhidden=true\n";
const char kTracksIni[] = "[t0]\nname=Dunes\nmaxCpuPlayers=3\n"
                          "[t1]\nname=Quarry\nmaxCpuPlayers=2\n"
                          "[t2]\nname=Forest\nmaxCpuPlayers=4\n"
                          "[t3]\nname=Canyon\nunlocked=false\nmaxCpuPlayers=1\n";
const char kCupsIni[] = "[c0]\nname=Bronze\nqtyTracks=2\ntrack0=0\ntrack1=1\n"
                        "qtyUnlockedCups=1\nunlockedCup0=1\nunlockedCupPlace0=2\n"
                        "qtyUnlockedTracks=1\nunlockedTrack0=3\nunlockedTrackPlace0=-1\n"
                        "qtyUnlockedVehicles=1\nunlockedVehicle0=3\nunlockedVehiclePlace0=0\n"
                        "[c1]\nname=Gold\nunlocked=false\nqtyTracks=2\ntrack0=2\ntrack1=3\n";
const char kMenuIni[] = "[default]\nselectSound=select.wav\nbackSound=back.wav\nchangeSound=change.wav\n"
                        "swooshSound=swoosh.wav\nconfettiSound=confetti.wav\nunlockedSound=unlocked.wav\n"
                        "topScoreSound=topscore.wav\n"
                        "[press_key]\ntitle=Press a key for\n";

FakeServices& FakeServices::Get()
{
    static FakeServices fake;
    return fake;
}

MenuServices FakeServices::Services()
{
    MenuServices s;
    s.loadSound = [](const char* name) {
        Get().soundNames.push_back(name);
        // The index is the position just appended: the first load returns 0, and loading the same
        // name twice yields two indices.
        return static_cast<int>(Get().soundNames.size()) - 1;
    };
    // at() throws for an index that loadSound never returned, so a bad index cannot pass as a
    // played sound.
    s.playSound = [](int index) { Get().played.push_back(Get().soundNames.at(static_cast<size_t>(index))); };
    s.musicPlay = [] { Get().music.push_back("play"); };
    s.musicPause = [] { Get().music.push_back("pause"); };
    s.musicChange = [](const char* name) { Get().music.push_back(std::string("change ") + name); };
    s.controls = [] { return Get().controls; };
    s.typedChars = [](int32_t* count) -> const uint8_t* {
        FakeServices& f = Get();
        // The bytes move to typedOut so that the returned pointer survives the clearing of typed;
        // it holds until the next call. With nothing new typed, that call gives null and a count
        // of 0.
        f.typedOut = f.typed;
        f.typed.clear();
        *count = static_cast<int32_t>(f.typedOut.size());
        return f.typedOut.empty() ? nullptr : f.typedOut.data();
    };
    s.capsLock = [] { return Get().caps; };
    s.takeReleased = [] {
        const int32_t entry = Get().released;
        Get().released = -1;
        return entry;
    };
    s.getBinding = [](int slot) { return Get().bindings[slot]; };
    s.setBinding = [](int slot, int32_t entry) { Get().bindings[slot] = entry; };
    s.setupLoadingScreen = [](const Menu&, const LoadingScreenChoice& choice) {
        ++Get().loadingScreenCalls;
        Get().loadingScreen = choice;
    };
    // Any non-null pointer serves as a shower; the fake never dereferences it.
    s.createConfetti = [](const lmVector3&, const lmVector3&) {
        // A balance, not a total: destroyConfetti lowers it again, so 0 after the menu is gone
        // means creations and destructions matched.
        ++Get().confettiCreated;
        return reinterpret_cast<Confetti*>(&Get());
    };
    s.destroyConfetti = [](Confetti*) { --Get().confettiCreated; };
    s.clearConfetti = [](Confetti*) { ++Get().confettiClears; };
    s.spawnConfetti = [](Confetti*) { ++Get().confettiSpawns; };
    s.updateConfetti = [](Confetti*, float) {};
    s.liveConfetti = [](Confetti*) { return Get().confettiLive; };
    s.loadResources = [](Menu&) { ++Get().resourceLoads; };
    return s;
}

void MenuTest::SetUp()
{
    FakeServices& f = fake();
    f = FakeServices();
    for (int i = 0; i < Binding_Count; ++i)
        f.bindings[i] = GetDefaultBinding(i);
    SetMenuServices(FakeServices::Services());
    setenv("XDG_DATA_HOME", documents.Path().c_str(), 1);
    CapturedOutput([&] {
        lStorage_Get()->Init();
        GameData::SetRoot(data.Path().c_str());
    });
}

void MenuTest::TearDown()
{
    // The menu goes first, while the fake is still installed, so service calls from its destructor
    // do not meet the empty services set below.
    CapturedOutput([&] { menu.reset(); });
    Menu::ResetOverride();
    SetMenuServices(MenuServices());
    GameData::FreeDescriptions();
    CapturedOutput([] { GameData::SetRoot(""); });
    ResetMenuPages();
    SetSoundVolume(0);
    SetMusicVolume(0);
    SetRumble(true);
    SetDebugKeys(false);
    SetMemStats(false);
    SetPlayerName("");
    SetWrongWayText("");
    SetRecordText("");
    SetDisqualifiedText("");
}

void MenuTest::LoadData()
{
    const struct {
        const char* file;
        const char* text;
    } standard[] = {{"vehicles.ini", kVehiclesIni}, {"tracks.ini", kTracksIni}, {"tournaments.ini", kCupsIni},
                    {"menu.ini", kMenuIni}};
    // Only absent files are filled in, so a test replaces a standard table by calling Write before
    // the data is loaded.
    for (const auto& s : standard)
        if (!data.Exists(std::string("config/") + s.file))
            Write(s.file, s.text);
    CapturedOutput([] { GameData::LoadDescriptions(); });
    loaded = true;
}

Menu& MenuTest::Make(bool settle)
{
    if (!loaded)
        LoadData();
    // The new menu is built before the assignment destroys an earlier one, so for a moment both
    // use the same fake record.
    log = CapturedOutput([&] { menu = std::make_unique<Menu>(); });
    if (settle)
        Settle();
    return *menu;
}

void MenuTest::Frame(float dt)
{
    log += CapturedOutput([&] {
        menu->Update(dt);
        const MenuState s = menu->GetState();
        const bool frontEnd = s == MenuState_FrontEnd || s == MenuState_Paused || s == MenuState_QuitConfirm ||
                              s == MenuState_QuitRace || s == MenuState_TimeTrialRetry;
        // A popup raised over a page keeps that page's fade moving; one raised over the race or
        // over another popup does not.
        const bool overPage = s == MenuState_PopUp && menu->m_prevState != MenuState_Racing &&
                              menu->m_prevState != MenuState_PopUp;
        if (frontEnd || overPage)
            menu->AdvancePageTransition();
    });
}

void MenuTest::Settle()
{
    // 200 frames of 0.05 s give the 10 s limit. The test comes before the frame, so an idle menu
    // runs none.
    for (int i = 0; i < 200; ++i) {
        if (!menu->IsFading() && menu->m_fCarouselSpin == 0.0f && !menu->PopupTimersRunning())
            return;
        Frame();
    }
    ADD_FAILURE() << "the menu never settled";
}

void MenuTest::Press(int control)
{
    // The second frame shows the menu the release; without it, two presses in a row could look
    // like one long hold.
    fake().controls[control] = 1.0f;
    Frame();
    fake().controls[control] = 0.0f;
    Frame();
    Settle();
}

void MenuTest::Type(const std::string& text)
{
    fake().typed.assign(text.begin(), text.end());
    Frame();
}

} // namespace Kelvane_lib::test
