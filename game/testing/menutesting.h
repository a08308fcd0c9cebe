// A menu over small hand-written game data in a folder of its own, with fake services that record
// what the menu asks of them, a documents folder of its own for the save, and helpers that press keys
// and run frames as the game object and the renderer do.
#pragma once

#include "tempdir.h"
#include "data/descriptions.h"
#include "data/gamedata.h"
#include "data/options.h"
#include "menu/menu.h"
#include "menu/menuservices.h"

#include "kelvane/storage/lstorage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace Kelvane_lib::test {

// What the fake services saw and what they hand out.
struct FakeServices {
    std::vector<std::string> soundNames; // index -> file name
    std::vector<std::string> played;     // file names, in play order
    std::vector<std::string> music;      // "play", "pause", "change <name>"
    float controls[MenuControl_Count] = {};
    std::vector<uint8_t> typed; // handed out once, then cleared
    std::vector<uint8_t> typedOut;
    bool caps = false;
    int32_t released = -1; // handed out once
    int32_t bindings[Binding_Count] = {};
    int loadingScreenCalls = 0;
    LoadingScreenChoice loadingScreen;
    int confettiLive = 0;
    int confettiClears = 0;
    int confettiSpawns = 0;
    int confettiCreated = 0;
    int resourceLoads = 0;

    static FakeServices& Get();
    static MenuServices Services();
    std::string LastPlayed() const { return played.empty() ? "" : played.back(); }
};

// The standard data: vehicles v0 to v3 (v3 locked and hidden), tracks t0 to t3 (t3 locked), cup c0
// over t0, t1 with rewards (cup 1 for places 0-2, track 3 for any place, vehicle 3 for a win) and the
// locked cup c1 over t2, t3.
extern const char kVehiclesIni[];
extern const char kTracksIni[];
extern const char kCupsIni[];
extern const char kMenuIni[];

class MenuTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Write(const std::string& file, const std::string& text) { data.Write("config/" + file, text); }
    // Loads the description tables from what was written (the standard data for files not written).
    void LoadData();
    // Loads the data when not loaded yet and constructs the menu; its log goes to `log`. With settle,
    // frames run until the start-up popup's timers have passed and the menu takes input.
    Menu& Make(bool settle = true);

    // One game frame: Menu::Update, then the page fade as the renderer advances it for the states in
    // which the front end is drawn.
    void Frame(float dt = 0.05f);
    // Frames until no fade, spin or popup timer runs (at most 10 s of them).
    void Settle();
    // The control held for one frame, released, and then frames until the menu is idle.
    void Press(int control);
    void Type(const std::string& text);
    void ReturnToMain()
    {
        log += CapturedOutput([&] { menu->ReturnToMainMenu(); });
    }
    const std::vector<std::string>& Played() const { return fake().played; }
    static FakeServices& fake() { return FakeServices::Get(); }

    TempDir data;
    TempDir documents;
    std::unique_ptr<Menu> menu;
    std::string log;
    bool loaded = false;
};

} // namespace Kelvane_lib::test
