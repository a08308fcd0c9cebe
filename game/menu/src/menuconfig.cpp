// config/menu.ini (the menu's texts, flags, font, screens, models and sounds, and one section per page)
// and config/credits.ini (the credits blocks).
#include "menu/menu.h"

#include "data/gamedata.h"
#include "data/options.h"

#include "kelvane/config/lconfigfile.h"
#include "kelvane/platform/liostream.h"
#include "kelvane/platform/llog.h"

#include <cstdio>
#include <strings.h>

namespace Kelvane_lib {

namespace {

const char kDefault[] = "default";
// The save data holds 20 characters of the name.
constexpr int kMinNameSize = 1;
// A credits block with more lines than this is cut, so a bad count cannot run away.
constexpr int kMaxCreditLines = 256;

// One row of the key tables: the key looked up in the section "default", and the value used when
// the file does not give it.
struct TextKey {
    const char* key;
    const char* value;
};
// Row i fills m_texts[i], so the rows must stand in the order of the MenuText values. A row left
// out in the middle would shift every later text, and one left out at the end would still compile
// with a null key.
constexpr TextKey kTextKeys[MenuText_Count] = {
    {"acceptLetterText", "Accept letter"},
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
    {"positionText", ""},
    {"nameText", ""},
    {"circuitText", ""},
    {"pointsText", ""},
    {"timeText", ""},
    {"rankingText", ""},
    {"totalPointsText", ""},
    {"totalTimeText", ""},
    {"recordTimeText", ""},
    {"finalPlaceText", ""},
    {"wrongWayText", ""},
    {"missedCheckpointText", ""},
    {"recordText", ""},
    {"disqualifiedText", ""},
    {"newRecordText", ""},
    {"letterList", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
};

// Rows follow the order of the MenuScreen values in the same way. An empty fallback leaves that
// screen's name empty.
constexpr TextKey kScreenKeys[MenuScreen_Count] = {
    {"backdropScreen", "Backdrop"}, {"winScreen", "Checker"},   {"completeScreen", "Checker"},
    {"popupBackdrop", ""},          {"selectionBox", ""},       {"menuAnimTile", ""},
};

// Shared by all the sound keys, so a sound missing from the file still has a name to load.
const char kSoundDefault[] = "audio/FrontEnd/FEError.wav";
const char* const kSoundKeys[MenuSound_Count] = {"selectSound",   "backSound",     "changeSound",  "swooshSound",
                                                 "confettiSound", "unlockedSound", "topScoreSound"};

const char kModelDefault[] = "2d/menu/padlock/padlock.scn";

// The comparison ignores case, so a section written "Default" is not mistaken for a page or a
// credits block.
bool IsDefault(const char* section) { return strcasecmp(section, kDefault) == 0; }

// A missing file leaves the configuration empty.
void ReadFile(lConfigFile& config, const char* name)
{
    // LoadConfig reads two files through one object, so what the first left is dropped before the
    // second is read. It must come before the open, which may fail.
    config.Clear();
    config.m_defaultSection = kDefault;
    if (lIOStreamSeekable* stream = GameData::OpenFile(name)) {
        config.Read(stream);
        // The opened stream belongs to this function and is not needed once Read has returned.
        delete stream;
    }
}

// Builds 0xRRGGBB from three keys, the prefix followed by R, G and B. With R=255, G=128 and B=0
// the shifts 16, 8 and 0 give 0xFF8000. A missing part counts as 255, so a colour absent from the
// file is white. The top byte is left for the alpha that WithAlpha adds when drawing.
uint32_t Colour(lConfig& config, const char* section, const char* prefix)
{
    char key[32];
    uint32_t rgb = 0;
    const char* const parts[] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(key, sizeof key, "%s%s", prefix, parts[i]);
        // Unclamped: a part above 255 spills into the next one.
        rgb |= static_cast<uint32_t>(config.GetInt(section, key, 255)) << (16 - 8 * i);
    }
    return rgb;
}

} // namespace

// The index is written straight behind the name and counts from 0, so "itemName" and 3 read the
// key "itemName3". A missing key shows up in the menu as "no data".
lString Menu::SerializeIndexedString(lConfig& config, const char* section, const char* name, int index)
{
    char key[64];
    std::snprintf(key, sizeof key, "%s%d", name, index);
    return lString(config.GetString(section, key, "no data"));
}

bool Menu::SerializeIndexedBool(lConfig& config, const char* section, const char* name, int index)
{
    char key[64];
    std::snprintf(key, sizeof key, "%s%d", name, index);
    return config.GetBool(section, key, false);
}

// Overlays the file's texts, colours and hide flags on a page that already has its items. The
// number of items comes from the page and not from the file, so keys beyond itemCount are ignored
// and an item without keys gets the fallbacks.
void Menu::SerializePage(lConfig& config, const char* section, MenuPage& page)
{
    page.title = config.GetString(section, "title", "no title");
    page.textColour = Colour(config, section, "textColour");
    page.itemColour = Colour(config, section, "itemColour");
    page.activeColour = Colour(config, section, "activeColour");
    page.backText = config.GetString(section, "backText", "Back");
    page.selectText = config.GetString(section, "selectText", "Select");
    for (int i = 0; i < page.itemCount; ++i) {
        // The item is edited as a copy, which keeps the fields the file does not set. Only SetItem
        // below puts the result into the page.
        MenuItem item = page.GetItem(i);
        item.itemName = SerializeIndexedString(config, section, "itemName", i);
        item.itemDescription = SerializeIndexedString(config, section, "itemDescription", i);
        item.hideItem = SerializeIndexedBool(config, section, "hideItem", i);
        page.SetItem(i, item);
    }
}

// Every value is looked up by name with its own fallback, so this also works on an empty
// configuration, which LoadConfig relies on when the file is missing.
void Menu::ReadDefaultSection(lConfig& config)
{
    for (int i = 0; i < MenuText_Count; ++i)
        m_texts[i] = config.GetString(kDefault, kTextKeys[i].key, kTextKeys[i].value);
    // These six texts are also handed on through setters. That must follow the loop above, which
    // fills m_texts.
    SetTimeText(m_texts[MenuText_Time]);
    SetWrongWayText(m_texts[MenuText_WrongWay]);
    SetMissedCheckpointText(m_texts[MenuText_MissedCheckpoint]);
    SetRecordText(m_texts[MenuText_Record]);
    SetDisqualifiedText(m_texts[MenuText_Disqualified]);
    SetNewRecordText(m_texts[MenuText_NewRecord]);

    m_iEnterNameMaxSize = config.GetInt(kDefault, "enterNameMaxSize", 8);
    // Both limits are allowed values: 0 becomes 1, and anything above kMaxNameLength becomes
    // kMaxNameLength. The member is overwritten only after the warning, so the log shows the
    // number from the file.
    if (m_iEnterNameMaxSize < kMinNameSize || m_iEnterNameMaxSize > kMaxNameLength) {
        const int clamped = m_iEnterNameMaxSize < kMinNameSize ? kMinNameSize : kMaxNameLength;
        lPrintfChannel("WARN", "enterNameMaxSize %d is outside %d to %d, using %d\n", m_iEnterNameMaxSize,
                       kMinNameSize, kMaxNameLength, clamped);
        m_iEnterNameMaxSize = clamped;
    }
    SetDebugKeys(config.GetBool(kDefault, "enableDebugKeys", false));
    SetMemStats(config.GetBool(kDefault, "enableMemStats", false));
    m_bEnablePauseHack = config.GetBool(kDefault, "enablePauseHack", false);
    m_bHideCreditsMenu = config.GetBool(kDefault, "hideCreditsMenu", false);

    m_fontName = config.GetString(kDefault, "font", "fonts/font30.fnt");
    m_fTitleFontScale = config.GetFloat(kDefault, "titleFontScale", 1.0f);
    m_fMenuFontScale = config.GetFloat(kDefault, "menuFontScale", 1.0f);
    m_fPopupFontScale = config.GetFloat(kDefault, "popupFontScale", 1.0f);
    m_fHelpFontScale = config.GetFloat(kDefault, "helpFontScale", 1.0f);
    for (int i = 0; i < MenuScreen_Count; ++i)
        m_screenNames[i] = config.GetString(kDefault, kScreenKeys[i].key, kScreenKeys[i].value);
    m_pcButtonsName = config.GetString(kDefault, "pcButtons", "PC_Buttons");
    m_ps2ButtonsName = config.GetString(kDefault, "ps2Buttons", "PS2_Buttons");
    m_lockModelName = config.GetString(kDefault, "lockModel", kModelDefault);
    m_completeModelName = config.GetString(kDefault, "completeModel", kModelDefault);
    for (int i = 0; i < MenuSound_Count; ++i)
        m_soundNames[i] = config.GetString(kDefault, kSoundKeys[i], kSoundDefault);
}

// Makes one block per section, in the order the file object returns them. With qtyNames=3 a block
// reads name0, name1 and name2, and a name missing from that range becomes "no data".
void Menu::ReadCredits(lConfig& config)
{
    for (const char* section = config.NextSection(nullptr); section; section = config.NextSection(section)) {
        // The section "default" is no credits block and would otherwise appear as one.
        if (IsDefault(section))
            continue;
        Credits block;
        block.title = config.GetString(section, "title", "");
        int lines = config.GetInt(section, "qtyNames", 0);
        if (lines > kMaxCreditLines) {
            lPrintfChannel("WARN", "Credits block %s: %d lines, keeping %d\n", section, lines, kMaxCreditLines);
            lines = kMaxCreditLines;
        }
        // A count of zero or less reads no names, and the block is then kept with its title alone.
        for (int j = 0; j < lines; ++j)
            block.names.Append(SerializeIndexedString(config, section, "name", j));
        m_credits.Append(block);
    }
}

// Reads the menu file section by section and then the credits. A section is either "default" or
// the name of a page known to FindMenuPage; other sections are passed over.
void Menu::LoadConfig()
{
    lConfigFile config;
    ReadFile(config, "config/menu.ini");
    bool sawDefault = false;
    for (const char* section = config.NextSection(nullptr); section; section = config.NextSection(section)) {
        if (IsDefault(section)) {
            ReadDefaultSection(config);
            sawDefault = true;
        } else if (MenuPage* page = FindMenuPage(section)) {
            SerializePage(config, section, *page);
        }
    }
    // Without a section "default" the keys still take their defaults.
    if (!sawDefault)
        ReadDefaultSection(config);
    // This has to wait until the sections are read, because ReadDefaultSection sets the flag. It
    // only ever hides the entry: a false flag leaves the options page as it is.
    if (m_bHideCreditsMenu)
        g_optionsPage.SetItemHidden(OptionsItem_Credits, true);

    // The menu's sections are gone after this call, so everything taken from them must be stored
    // by now.
    ReadFile(config, "config/credits.ini");
    ReadCredits(config);
}

} // namespace Kelvane_lib
