/*
 * Builds the demo data set's settings in memory and adds them to a DataSet. Functions such as
 * MenuIni return ordered tables of sections; AddConfig hands each table to WriteIni, which replays
 * it into an lConfigFile and gets the bytes back from SaveConfig. Some tables depend on each other
 * by name or position: tracks name cameras, the cup points to tracks and bikes by number, and menu
 * pages are found by their built-in names. A rename or reorder in one table must be carried into
 * the others.
 */
#include "config.h"

#include "content.h"
#include "menu/menupages.h"

#include "kelvane/config/lconfigfile.h"

#include <cstring>
#include <string>
#include <utility>

namespace databuild {

using namespace Kelvane_lib;

namespace {

const char* Bool(bool b) { return b ? "true" : "false"; }

// One colour in the three keys a page or component reads.
void PutColour(std::vector<IniKey>& keys, const char* prefix, int r, int g, int b)
{
    // Does not look for an earlier key of the same name. The prefix "activeColour" with 255, 200,
    // 0 gives activeColourR=255, activeColourG=200 and activeColourB=0.
    keys.push_back({std::string(prefix) + "R", std::to_string(r)});
    keys.push_back({std::string(prefix) + "G", std::to_string(g)});
    keys.push_back({std::string(prefix) + "B", std::to_string(b)});
}

// The line shown under the list for the highlighted item; an item without one shows nothing (a missing
// key would show the game's "no data").
const char* Description(const std::string& label)
{
    // Matched by the exact label text, capitals included. A built-in label that is reworded stops
    // matching, and its item silently loses its line.
    static const std::pair<const char*, const char*> kDescriptions[] = {
        {"Continue Game", "Carry on from the last save"},
        {"New Game", "Start a new season"},
        {"Rankings", "The best times and the cup standings"},
        {"Options", "Sound, controls, rumble, load and save"},
        {"Quit", "Leave the game"},
        {"Tournament", "Race a cup of tracks for the trophy"},
        {"Time Trial", "Ride alone against the clock"},
        {"Quick Race", "One race on any open track"},
        {"Music Volume", "How loud the music plays"},
        {"Sound Volume", "How loud the effects play"},
        {"Control Config", "Choose the keys and buttons"},
        {"Rumble", "Pad vibration on or off"},
        {"Load", "Load the saved game"},
        {"Save", "Save the game now"},
        {"Credits", "Who made the game"},
    };
    for (const auto& [name, text] : kDescriptions)
        if (label == name)
            return text;
    // Empty and not null, because Page builds a std::string from the result and that is undefined
    // for a null pointer.
    return "";
}

// A page's title and its items' labels: the game's own built-in labels, so that every item has one,
// with a description each. A popup whose first line is not built in gets it from the file.
IniSection Page(const char* name, const char* title, const char* firstLine = nullptr)
{
    // The title goes in before the search, so a name that matches no built-in page still gives a
    // section with just its title, and no error.
    IniSection s{name, {{"title", title}}};
    for (const MenuPageSection& section : g_menuPageSections) {
        if (std::strcmp(section.name, name) != 0)
            continue;
        for (int i = 0; i < section.page->itemCount; ++i) {
            const lString& label = section.page->items[i].itemName;
            // firstLine replaces the label of item 0 alone. For confirm_new, item 0 becomes the
            // question about losing the progress and later items keep their built-in labels.
            const char* text = i == 0 && firstLine ? firstLine : label.CStr();
            // An empty label gets no name key but keeps its description key, so the numbers stay
            // equal to the item index: labels "" and "Load" give itemDescription0, itemName1 and
            // itemDescription1.
            if (*text)
                s.keys.push_back({"itemName" + std::to_string(i), text});
            // Looked up by the text chosen above, so a replaced first line that is not in the
            // table gets an empty description.
            s.keys.push_back({"itemDescription" + std::to_string(i), Description(text)});
        }
    }
    return s;
}

IniFile SplashIni(Variant variant)
{
    // The test variant cuts the timeout to a tenth and the fades to a fifth. Its two fades add up
    // to 0.05 + 0.05 = 0.1, the whole timeout, where the normal ones take 0.5 of 1.0.
    const bool test = variant == Variant::Test;
    return {
        {"default",
         {{"splashImageTimeout", test ? "0.1" : "1.0"},
          {"splashImageFadeIn", test ? "0.05" : "0.25"},
          {"splashImageFadeOut", test ? "0.05" : "0.25"}}},
        {"1", {{"splashImage", "2d/screens/splash1"}}},
        {"loading",
         {{"loadingScreen", "2d/screens/loading"},
          {"gameLoadingScreen", "2d/screens/gameload"},
          {"selectionBox", "2d/menus/selectionbox"},
          {"loadingBarTexture", "2d/menus/loadingbar"},
          {"loadingBarColourR", "255"},
          {"loadingBarColourG", "200"},
          {"loadingBarColourB", "0"},
          {"loadingBarX", "0.265"},
          {"loadingBarY", "0.84"},
          {"loadingBarWidth", "0.475"},
          {"loadingBarHeight", "0.055"}}},
    };
}

// TracksIni picks "chase" and "reverse" by name, so renaming either means changing it there too.
// Their fBackDist values differ in sign alone, -7 and 7.
IniFile CamerasIni()
{
    // Camera 0 also sizes the sky dome (its far plane less 2), so every entry keeps one far plane.
    return {
        {"default", {{"fBackPlane", "1000"}, {"fFrontPlane", "0.5"}}},
        {"chase", {{"fFOV", "65"}, {"fUpDist", "2.5"}, {"fBackDist", "-7"}, {"bFlic", "true"}}},
        {"far", {{"fUpDist", "5"}, {"fBackDist", "-14"}}},
        {"helmet",
         {{"bPointCamera", "true"},
          {"fPointPositionY", "1.5"},
          {"fPointPositionZ", "0.3"},
          {"fPointTargetY", "1.3"},
          {"fPointTargetZ", "20"},
          {"bHideVehicle", "true"}}},
        {"reverse", {{"fUpDist", "2"}, {"fBackDist", "7"}}},
    };
}

IniFile VehiclesIni()
{
    IniSection defaults{"default",
                        {{"model", "3d/bikes/demobike.scn"},
                         {"anim", "3d/bikes/demobike.anm"},
                         {"engineSound", "audio/bike/engine.wav"},
                         {"hornSound", "audio/bike/horn.wav"},
                         {"skidSound", "audio/bike/skid.wav"},
                         {"boostStartSound", "audio/bike/boost.wav"},
                         {"failedBoostStartSound", "audio/bike/boost_fail.wav"},
                         {"fShadowScale", "1.0"},
                         {"fCameraOffsetY", "0.8"},
                         // A start boost sets the bike going at 20 m/s for each of its seconds: two
                         // seconds of 40 m/s end on the start straight, before the first bend.
                         {"boostTime", "2.0"}}};
    // Nine keys share three files: smallCollisionSound1, 2 and 3 all name
    // audio/bike/hit_small.wav, and medium and large follow the same pattern. The numbers start at
    // 1.
    for (const char* size : {"small", "medium", "large"})
        for (int i = 1; i <= 3; ++i)
            defaults.keys.push_back(
                {std::string(size) + "CollisionSound" + std::to_string(i), std::string("audio/bike/hit_") + size + ".wav"});
    // The defaults come first, then the bikes in kBikes order. That order must hold, as the cup
    // unlocks by number, counting bikes from 0: 4 is gold.
    IniFile file{defaults};
    for (const BikeColour& bike : kBikes) {
        // File names follow from the section name: "red" needs 3d/bikes/demobike_red and
        // 2d/menus/vehicle_red.
        IniSection s{bike.section,
                     {{"name", bike.name},
                      {"texture", std::string("3d/bikes/demobike_") + bike.section},
                      {"menuImage", std::string("2d/menus/vehicle_") + bike.section}}};
        // Written for the exceptions alone, so an ordinary bike depends on what the reader assumes
        // without the key. Red ends up with three keys and gold with five.
        if (!bike.unlocked)
            s.keys.push_back({"unlocked", "false"});
        if (bike.hidden)
            s.keys.push_back({"hidden", "true"});
        file.push_back(s);
    }
    return file;
}

// The track numbers follow the order of TracksIni without its default section: 0 is demo_loop and
// 1 is demo_loop_rev. The bike number comes from kUnlockedByCup. Reordering either table changes
// what the cup races on or unlocks.
IniFile TournamentsIni()
{
    // Each qty value has to agree with its numbered keys, which start at 0: a second track would
    // need qtyTracks 2 and a track1 key.
    return {{"demo_cup",
             {{"name", "Demo Cup"},
              {"model", "3d/cups/democup.scn"},
              {"numLaps", "2"},
              {"qtyTracks", "1"},
              {"track0", "0"},
              {"qtyUnlockedTracks", "1"},
              {"unlockedTrack0", "1"},
              {"unlockedTrackPlace0", "2"},
              {"qtyUnlockedVehicles", "1"},
              {"unlockedVehicle0", std::to_string(kUnlockedByCup)},
              {"unlockedVehiclePlace0", "-1"}}}};
}

IniFile CreditsIni()
{
    // qtyNames has to match the name keys: 2 stands for name0 and name1.
    return {{"demo", {{"title", "Demo data"}, {"qtyNames", "2"}, {"name0", "Made by the data builder"}, {"name1", "Font: DejaVu Sans Bold"}}}};
}

} // namespace

// Makes one SetString call for each key, in table order. A failed write leaves as the
// std::runtime_error of SaveConfig; nothing is caught here.
Bytes WriteIni(const IniFile& file)
{
    lConfigFile config;
    // Sections reach the config through their keys alone, so one with no keys makes no call and is
    // dropped.
    for (const IniSection& section : file)
        for (const IniKey& key : section.keys)
            config.SetString(section.name.c_str(), key.key.c_str(), key.value.c_str());
    return SaveConfig(config);
}

IniFile TracksIni()
{
    IniSection defaults{"default",
                        {// A budget of 0 stops the level build.
                         {"maxTotalVerts", "200000"},
                         {"maxTotalTris", "200000"},
                         {"maxTotalTexelCount", "4194304"},
                         {"defaultCameraName", "chase"},
                         {"reverseCameraName", "reverse"},
                         {"3Sound", "audio/race/count3.wav"},
                         {"2Sound", "audio/race/count2.wav"},
                         {"1Sound", "audio/race/count1.wav"},
                         {"goSound", "audio/race/go.wav"},
                         {"blipSound", "audio/race/blip.wav"},
                         {"lappedSound", "audio/race/lapped.wav"},
                         {"playerFinishedHighSound", "audio/race/finish_high.wav"},
                         {"playerFinishedMediumSound", "audio/race/finish_medium.wav"},
                         {"playerFinishedLowSound", "audio/race/finish_low.wav"}}};
    // The scene is drawn clockwise from outside with counter-clockwise culling; the mesh colliders
    // take the opposite side of a triangle as its outside, so every track surface is flipped for
    // collision.
    IniSection track{kTrackSection,
                     {{"name", kTrackName},
                      {"model", std::string(kTrackFolder) + "/" + kTrackSection + ".scn"},
                      {"menuImage", std::string("2d/menus/track_") + kTrackSection},
                      {"skyDomeName", "3d/sky/demosky"},
                      {"loopedTrack", "true"},
                      {"numLaps", "2"},
                      {"numTimeTrialLaps", "2"},
                      {"maxCpuPlayers", "3"},
                      {"fGridForwardSpacing", "3"},
                      {"fGridTangentSpacing", "1.2"},
                      {"fFogStart", "80"},
                      {"fFogEnd", "450"},
                      {"fFogColourR", "0.70"},
                      {"fFogColourG", "0.80"},
                      {"fFogColourB", "0.90"},
                      {"flipMaterial0", "*"},
                      {"pickupName", "pickup_"},
                      {"fAIDifficulty", "0.5"}}};
    // Copied once the track is complete, so a key added above reaches both directions.
    IniSection reversed = track;
    // Gives demo_loop_rev. The model and menuImage paths were already joined from kTrackSection,
    // so both entries share the demo_loop files.
    reversed.name = std::string(kTrackSection) + "_rev";
    // Addressed by position: "name" must stay the first key of track, or another value would be
    // overwritten. The result is "Demo Loop Reverse".
    reversed.keys[0].value = std::string(kTrackName) + " Reverse";
    reversed.keys.push_back({"bReverseTrack", "true"});
    // Belongs with unlockedTrack0 in TournamentsIni, which is 1 and so points to this entry.
    reversed.keys.push_back({"unlocked", "false"});
    return {defaults, track, reversed};
}

// Positions are passed on as text because they can be words as well as numbers: the speed dial is
// at right and bottom, the time at center, and the lap count at 0.05 and 0.2.
IniFile HudIni()
{
    IniSection defaults{"default",
                        {{"font", "fonts/font30.fnt"},
                         {"fontSize", "0.8"},
                         {"3Image", "2d/hud/count3"},
                         {"2Image", "2d/hud/count2"},
                         {"1Image", "2d/hud/count1"},
                         {"goImage", "2d/hud/go"},
                         {"emptyPickupImage", "2d/hud/pu_empty"},
                         {"boostPickupImage", "2d/hud/pu_boost"},
                         {"bullyPickupImage", "2d/hud/pu_bully"},
                         {"shrinkerPickupImage", "2d/hud/pu_shrinker"},
                         {"mirrorPickupImage", "2d/hud/pu_mirror"},
                         {"bombPickupImage", "2d/hud/pu_bomb"},
                         {"rocketPickupImage", "2d/hud/pu_rocket"},
                         {"createMap", "true"},
                         {"mapSizeX", "0.2"},
                         {"mapSizeY", "0.2"},
                         {"postRacePC", "Press ENTER to continue"},
                         {"textBox", "2d/hud/textbox"}}};
    // Only the fixed component names: any other section would add a component of its own. There
    // is no gear section, the gear is always 0.
    auto text = [](const char* name, const char* x, const char* y, const char* scale, const char* label = nullptr) {
        IniSection s{name, {{"type", "text"}, {"positionX", x}, {"positionY", y}, {"fontScale", scale}}};
        // Without a label there is no text key at all: "positiontext" carries the fixed word POS,
        // while "position" has no text in the file.
        if (label)
            s.keys.push_back({"text", label});
        return s;
    };
    // positiontext and recordtext have the same coordinates, and so do position and record, so
    // moving one pair parts it from the other. On the speed dial 0 to 200 goes with angles -120 to
    // 120; spread evenly, that is 1.2 for each unit, with 100 at angle 0.
    return {
        defaults,
        {"speed",
         {{"type", "needle"},
          {"image", "2d/hud/speedo"},
          {"needleImage", "2d/hud/needle"},
          {"positionX", "right"},
          {"positionY", "bottom"},
          {"min", "0"},
          {"max", "200"},
          {"needleMinAngle", "-120"},
          {"needleMaxAngle", "120"}}},
        {"rpm",
         {{"type", "bar"}, {"barImage", "2d/hud/revbar"}, {"positionX", "0.05"}, {"positionY", "0.9"}, {"min", "0"}, {"max", "10000"}}},
        text("positiontext", "0.05", "0.03", "0.6", "POS"),
        text("position", "0.05", "0.07", "1.2"),
        text("time", "center", "0.03", "1.0"),
        text("laptime", "center", "0.09", "0.7"),
        text("recordtext", "0.05", "0.03", "0.6", "RECORD"),
        text("record", "0.05", "0.07", "0.8"),
        text("laptext", "0.05", "0.16", "0.6", "LAP"),
        text("lap", "0.05", "0.2", "1.0"),
        text("laprecordtext", "0.05", "0.29", "0.6", "BEST LAP"),
        text("laprecord", "0.05", "0.33", "0.8"),
        {"pickup", {{"type", "text"}, {"image", "2d/hud/pickupslot"}, {"positionX", "0.05"}, {"positionY", "0.75"}}},
    };
}

IniFile MenuIni(Variant variant)
{
    // Decides two keys here, enableDebugKeys and enablePauseHack, which are true in the test
    // variant alone. The other keys are the same in both.
    const bool test = variant == Variant::Test;
    IniSection defaults{"default",
                        {{"acceptLetterText", "Accept letter"},
                         {"acceptNameText", "Accept name"},
                         {"changeText", "<> Change"},
                         {"chooseLetterText", "Up/Down - Choose letter"},
                         {"continueText", "Continue"},
                         {"selectText", "Select"},
                         {"deleteText", "Delete"},
                         {"yesText", "Yes"},
                         {"noText", "No"},
                         {"okText", "Ok"},
                         {"onText", "On"},
                         {"offText", "Off"},
                         {"positionText", "Pos"},
                         {"nameText", "Name"},
                         {"circuitText", "Circuit"},
                         {"pointsText", "Points"},
                         {"timeText", "Time"},
                         {"rankingText", "Ranking"},
                         {"totalPointsText", "Total Points"},
                         {"totalTimeText", "Total Time"},
                         {"recordTimeText", "Record Time"},
                         {"finalPlaceText", "Final Place"},
                         {"wrongWayText", "WRONG WAY"},
                         {"missedCheckpointText", "MISSED CHECKPOINT"},
                         {"recordText", "REC "},
                         {"disqualifiedText", "DISQUALIFIED"},
                         {"newRecordText", "NEW RECORD"},
                         {"letterList", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                         {"enterNameMaxSize", "8"},
                         {"enableDebugKeys", Bool(test)},
                         {"enableMemStats", "false"},
                         {"enablePauseHack", Bool(test)},
                         {"hideCreditsMenu", "false"},
                         {"font", "fonts/font30.fnt"},
                         {"titleFontScale", "1.0"},
                         {"menuFontScale", "0.9"},
                         {"popupFontScale", "0.8"},
                         {"helpFontScale", "0.6"},
                         {"backdropScreen", "2d/menus/backdrop"},
                         {"winScreen", "2d/menus/checker"},
                         {"completeScreen", "2d/menus/complete"},
                         {"popupBackdrop", "2d/menus/popup"},
                         {"selectionBox", "2d/menus/selectionbox"},
                         {"menuAnimTile", "2d/menus/animtile"},
                         {"pcButtons", "2d/menus/buttons"},
                         {"ps2Buttons", "2d/menus/buttons"},
                         {"lockModel", "2d/menu/padlock/padlock.scn"},
                         {"completeModel", "2d/menu/padlock/padlock.scn"},
                         {"selectSound", "audio/frontend/select.wav"},
                         {"backSound", "audio/frontend/back.wav"},
                         {"changeSound", "audio/frontend/change.wav"},
                         {"swooshSound", "audio/frontend/swoosh.wav"},
                         {"confettiSound", "audio/frontend/confetti.wav"},
                         {"unlockedSound", "audio/frontend/unlocked.wav"},
                         {"topScoreSound", "audio/frontend/topscore.wav"},
                         {"backText", "Back"}}};
    // Every page falls back to these colours.
    PutColour(defaults.keys, "textColour", 255, 255, 255);
    // The colours must be in before the return, since the braces copy defaults as it stands at
    // that moment.
    PutColour(defaults.keys, "itemColour", 200, 200, 200);
    PutColour(defaults.keys, "activeColour", 255, 200, 0);
    // The first argument has to equal the built-in page name letter for letter, since Page
    // compares with strcmp. Titles are free and may repeat, as "Quick Race" does for cpu_players
    // and num_laps.
    return {
        defaults,
        Page("main", "Skarn Frenzy"),
        Page("new_game", "New Game"),
        Page("options", "Options"),
        Page("cpu_players", "Quick Race"),
        Page("num_laps", "Quick Race"),
        Page("config", "Control Config"),
        Page("rankings", "Rankings"),
        Page("pause", "Paused"),
        Page("retry", "Time Trial"),
        Page("quitgameconfirm", "Quit Race?"),
        Page("tournament", "Choose Cup"),
        Page("track", "Choose Track"),
        Page("vehicle", "Choose Bike"),
        Page("tournament_rankings", "Tournament Rankings"),
        Page("time_trial_rankings", "Time Trial Rankings"),
        Page("enter_name", "Enter Your Name"),
        Page("results", "Results"),
        Page("standings", "Standings"),
        Page("cupresults", "Cup Results"),
        Page("won", "Cup Won!"),
        Page("unlocked", "Unlocked!"),
        Page("complete", "Everything Complete!"),
        Page("credits", "Credits"),
        Page("press_key", "Press a key for "),
        Page("disconnected", "Controller disconnected"),
        Page("confirm_new", "New Game", "Start a new game and lose the progress?"),
    };
}

// Adds ten files, of which splash.ini and menu.ini depend on the variant. The order of the calls
// does not matter, as DataSet sorts by path. If a write throws, the files added before it stay in
// data.
void AddConfig(DataSet& data, Variant variant)
{
    data.Add("config/splash.ini", WriteIni(SplashIni(variant)));
    data.Add("config/engines.ini", WriteIni({{"standard", {{"name", "Standard"}}}}));
    data.Add("config/vehicles.ini", WriteIni(VehiclesIni()));
    data.Add("config/tracks.ini", WriteIni(TracksIni()));
    data.Add("config/cameras.ini", WriteIni(CamerasIni()));
    data.Add("config/tournaments.ini", WriteIni(TournamentsIni()));
    data.Add("config/menu.ini", WriteIni(MenuIni(variant)));
    data.Add("config/credits.ini", WriteIni(CreditsIni()));
    data.Add("config/hud.ini", WriteIni(HudIni()));
    // The path must stay exactly this, because PlaceOf compares it in full to mark the file as
    // loose; the other nine go to Place::Pack.
    data.Add("config/render.ini",
             WriteIni({{"config", {{"xRes", "800"}, {"yRes", "600"}, {"colourBits", "32"}, {"depthBits", "24"}, {"fullscreen", "0"}}}}));
}

} // namespace databuild
