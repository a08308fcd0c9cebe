/*
 * Keeps a set of on-screen elements in step with one racer and draws them. The constructor creates
 * the named elements first, then fills them and adds others from the sections of the ini file, and
 * loads the shared images, font and map. Update turns the race's numbers into texts and values
 * held by the elements, and Render draws from that stored state, so an update has to come first
 * for the picture to be current. The font is shared by all drawing and measuring: its scale and
 * colour are state that each step sets before relying on it.
 */
#include "hud/hud.h"

#include "data/appframehooks.h"
#include "data/gamedata.h"
#include "data/options.h"
#include "data/racesettings.h"
#include "data/racetime.h"
#include "hud/hudrace.h"

#include "kelvane/config/lconfigfile.h"
#include "kelvane/platform/liostream.h"
#include "kelvane/platform/llog.h"
#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrfont.h"

#include <cstdio>
#include <initializer_list>
#include <strings.h>

namespace Kelvane_lib {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kGreen = 0xFF00FF00;
// The top byte is alpha: 0x80 is 128 of 255, so the race shows through the box at about half
// strength.
constexpr uint32_t kTextBoxColour = 0x80FFFFFF;
constexpr const char kHudFile[] = "config/hud.ini";
constexpr const char kTimeTrialPostRace[] = "Press ENTER to continue";

// Ignores case. A result of -1 tells the constructor that the section needs a component of its
// own.
int FixedIndex(const char* section)
{
    for (int i = 0; i < Hud::kFixedCount; ++i)
        if (strcasecmp(section, Hud::kFixedNames[i]) == 0)
            return i;
    return -1;
}

} // namespace

HudRace::~HudRace() = default;

// The order must follow the Fixed enumerators: FixedIndex returns a position in this table, the
// constructor uses it to index m_apFixed, and drawing indexes the same array with the enumerators.
// Moving a name alone would load a section into another element.
const char* const Hud::kFixedNames[kFixedCount] = {
    "rpm",    "speed",      "position",  "positiontext",  "time", "laptime", "pickup",
    "gear",   "record",     "recordtext", "laprecord", "laprecordtext", "lap",  "laptext",
};

Hud::Hud(const HudRace& race, int32_t player) : m_race(race), m_iPlayer(player)
{
    // The named elements exist even when the ini file has no section for them, so the update
    // methods need no null checks. They also come first in m_components, so the extra sections are
    // drawn after them and on top.
    for (HudComponent*& fixed : m_apFixed) {
        fixed = new HudComponent;
        m_components.Append(fixed);
    }

    lConfigFile config;
    config.m_defaultSection = "default";
    // The stream is owned here once it is opened. If the file can't be opened, the config stays
    // empty and the HUD is built from defaults.
    if (lIOStreamSeekable* stream = GameData::OpenFile(kHudFile)) {
        config.Read(stream);
        delete stream;
    }
    ReadHudSettings(config, m_settings);
    for (const char* section = config.NextSection(nullptr); section; section = config.NextSection(section)) {
        // This section holds the HUD's own settings and the fallbacks for other sections; it isn't
        // an element.
        if (strcasecmp(section, "default") == 0)
            continue;
        const int fixed = FixedIndex(section);
        if (fixed >= 0) {
            m_apFixed[fixed]->Load(config, section);
            continue;
        }
        lPrintf("Loading hud section %s\n", section);
        HudComponent* extra = new HudComponent;
        m_components.Append(extra);
        extra->Load(config, section);
    }

    for (int i = 0; i < HudSettings::kCountdownCount; ++i)
        m_countdown[i] = AppFrame::GetTexture(m_settings.countdownImages[i].CStr());
    for (int i = 0; i < HudSettings::kPickupCount; ++i)
        m_pickups[i] = AppFrame::GetTexture(m_settings.pickupImages[i].CStr());
    m_pTextBox = AppFrame::GetTexture(m_settings.textBox.CStr());
    m_font = AppFrame::LoadFont(m_settings.font.CStr());
    SetFontScale(m_settings.fontSize);
    m_recordCaption = GetRecordText();

    // Render tests the same two switches, so the map is sampled only when it may be drawn.
    if (m_settings.showMap || m_settings.createMap)
        m_map.Build(m_race, m_settings);
}

Hud::~Hud()
{
    // m_components owns every element. The pointers in m_apFixed refer to the same objects and
    // must not be deleted as well.
    for (HudComponent* component : m_components)
        delete component;
}

// Readies the HUD for a new start: one second of the go image, and -1 as "no lap seen yet", which
// keeps the first lap text from flashing.
void Hud::Reset()
{
    m_fGoTimer = 1.0f;
    m_iLastLap = -1;
}

HudRacer Hud::Viewed() const
{
    // An index outside the race gives a default racer, which shows as place 1 and lap 1 with zero
    // times instead of asking the race for a player it doesn't have.
    return m_iPlayer >= 0 && m_iPlayer < m_race.GetPlayerCount() ? m_race.GetRacer(m_iPlayer) : HudRacer();
}

bool Hud::IsTimeTrial() const { return m_race.GetMode() == GameMode_TimeTrial; }

void Hud::SetFontScale(float scale) const
{
    // Does nothing without a font, so callers needn't test for one.
    if (m_font)
        m_font->SetScaleRelative(scale, 800, 600);
}

void Hud::Update(float dt)
{
    // Comes before the texts are set, because SetText may measure them at the font's current scale
    // to place a right-hand image.
    SetFontScale(m_settings.fontSize);
    const HudRacer racer = Viewed();
    UpdateDials(dt, racer);
    UpdateLap(dt, racer);

    char text[32];
    // Places count from 0, so the leader of eight racers reads "1/8".
    std::snprintf(text, sizeof text, "%d/%d", racer.m_iPlace + 1, m_race.GetPlayerCount());
    GetFixed(kPosition).SetText(m_font.Get(), text);

    UpdateTimes(racer);
    UpdateRecords(racer);
    // Null empties the text, so a text given in the ini section lasts only until the first update.
    GetFixed(kPickup).SetText(m_font.Get(), nullptr);

    // The timer stands still until the countdown has reached exactly 0, then runs down and stops
    // at 0, where RenderCountdown no longer draws the image.
    if (m_race.GetCountdownLeft() == 0.0f && m_fGoTimer > 0.0f) {
        m_fGoTimer -= dt;
        if (m_fGoTimer < 0.0f)
            m_fGoTimer = 0.0f;
    }
    UpdateHidden();
}

void Hud::UpdateDials(float dt, const HudRacer& racer)
{
    lrFont* font = m_font.Get();
    HudComponent& speed = GetFixed(kSpeed);
    HudComponent& rpm = GetFixed(kRpm);
    if (!racer.m_bFinished) {
        speed.SetValue(font, racer.m_fSpeed * 1.5f);
        rpm.SetValue(font, racer.m_fRevs);
        GetFixed(kGear).SetValue(font, static_cast<float>(racer.m_iGear));
        return;
    }
    // After the finish the dials sink from the value last shown instead of following the vehicle:
    // speed by 100 a second and revs by 10000, so a shown speed of 150 takes 1.5 seconds to reach
    // 0. SetValue still holds them at the component's own minimum.
    const float slower = speed.m_fValue - dt * 100.0f, lower = rpm.m_fValue - dt * 10000.0f;
    speed.SetValue(font, slower > 0.0f ? slower : 0.0f);
    rpm.SetValue(font, lower > 0.0f ? lower : 0.0f);
    GetFixed(kGear).SetValue(font, 0.0f);
}

void Hud::UpdateLap(float dt, const HudRacer& racer)
{
    HudComponent& lap = GetFixed(kLap);
    const int32_t count = m_race.GetLapCount();
    // The lap being driven, held at the lap count: in a race of 3, two completed laps show "3/3",
    // and so do three. The number doesn't change at the finish, so the last line crossing causes
    // no flash.
    const int32_t n = racer.m_iLaps + 1 < count ? racer.m_iLaps + 1 : count;
    if (m_iLastLap != -1 && m_iLastLap != n)
        lap.m_fFlashTimer = 0.5f;
    m_iLastLap = n;
    char text[10];
    std::snprintf(text, sizeof text, "%d/%d", n, count);
    lap.SetText(m_font.Get(), text);
    lap.m_fFlashTimer -= dt;
}

void Hud::UpdateTimes(const HudRacer& racer)
{
    char text[10];
    const float raceTime = m_race.GetRaceTime();
    // In Time Trial the clock freezes at the racer's finish time; in other modes it goes on with
    // the race.
    FormatRaceTime(text, sizeof text, IsTimeTrial() && racer.m_bFinished ? racer.m_fFinishTime : raceTime);
    GetFixed(kTime).SetText(m_font.Get(), text);
    FormatRaceTime(text, sizeof text, racer.m_bFinished ? 0.0f : raceTime - racer.m_fLastLapEndTime);
    GetFixed(kLapTime).SetText(m_font.Get(), text);
}

void Hud::UpdateRecords(const HudRacer& racer)
{
    float record = m_race.GetRecordTime();
    // A record of 0 means there is none, so a finish time replaces it. With a record of 62.5, a
    // finish of 60 is shown at once; only this local value changes, not the race's record.
    if (racer.m_bFinished && (racer.m_fFinishTime < record || record == 0.0f))
        record = racer.m_fFinishTime;
    SetRecordText(GetFixed(kRecord), record);

    float lap = m_race.GetRecordLapTime();
    // Needs no finish: a better lap shows as soon as it is completed. A best lap of 0 means no lap
    // yet and must not win.
    if (racer.m_fBestLapTime > 0.0f && (racer.m_fBestLapTime < lap || lap == 0.0f))
        lap = racer.m_fBestLapTime;
    SetRecordText(GetFixed(kLapRecord), lap);
}

void Hud::SetRecordText(HudComponent& component, float record)
{
    char time[10];
    if (record > 0.0f)
        FormatRaceTime(time, sizeof time, record);
    else
        std::snprintf(time, sizeof time, "%s", kNoRaceTime);
    // Room for 16 characters. The time can take nine of them, which leaves seven for the caption
    // before the end of such a time is cut.
    char text[17];
    std::snprintf(text, sizeof text, "%s%s", m_recordCaption.CStr(), time);
    component.SetText(m_font.Get(), text);
}

// Runs on each update and overwrites the flag that LayOut set for these elements, so their
// visibility follows the mode and lap count, not the ini file.
void Hud::UpdateHidden()
{
    const bool timeTrial = IsTimeTrial();
    for (Fixed f : {kPosition, kPositionText})
        GetFixed(f).m_bHidden = timeTrial;
    for (Fixed f : {kRecord, kRecordText, kLapRecord, kLapRecordText})
        GetFixed(f).m_bHidden = !timeTrial;
    const bool laps = m_race.GetLapCount() > 1;
    for (Fixed f : {kLap, kLapText})
        GetFixed(f).m_bHidden = !laps;
}

void Hud::Render()
{
    const HudRacer racer = Viewed();
    // A finished Time Trial clears the screen of elements, countdown and map, leaving just the box
    // below while the race isn't over.
    if (!IsTimeTrial() || !racer.m_bFinished) {
        for (HudComponent* component : m_components)
            RenderComponent(*component);
        RenderCountdown();
        if (m_settings.showMap || m_settings.createMap)
            m_map.Render(m_race, m_font.Get(), m_settings);
    }
    if (racer.m_bFinished && !m_race.IsRaceOver())
        RenderPostRace();
}

void Hud::RenderComponent(HudComponent& c)
{
    if (m_font) {
        const bool record = &c == m_apFixed[kRecord] || &c == m_apFixed[kLapRecord];
        // Set before the hidden test, so each element starts from the HUD's colour and scale
        // whatever the one before it left on the font.
        m_font->SetColour(record ? kGreen : m_settings.fontColour);
        SetFontScale(m_settings.fontSize);
    }
    if (c.m_bHidden)
        return;
    // A strip is left out because its own case draws a single cell, and a bar because LayOut
    // stores the bar image's size in the fields used here.
    if (c.m_pImage && c.m_eKind != HudComponent::kSubImage && c.m_eKind != HudComponent::kBar)
        lrDrawHelp::DrawSprite(0, c.m_pImage, c.m_fImageX, c.m_fImageY, c.m_fImageWidth * c.m_fScaleX,
                               c.m_fImageHeight * c.m_fScaleY, kWhite);
    const float ox = IsTimeTrial() ? c.m_fTimeTrialOffsetX : 0.0f;
    const float oy = IsTimeTrial() ? c.m_fTimeTrialOffsetY : 0.0f;
    switch (c.m_eKind) {
    case HudComponent::kText:
        RenderText(c);
        break;
    case HudComponent::kNeedle:
        if (c.m_pNeedle)
            lrDrawHelp::DrawSpriteRotated(0, c.m_pNeedle, c.m_fNeedleX + ox, c.m_fNeedleY + oy,
                                          c.m_fNeedleWidth * c.m_fNeedleScaleX, c.m_fNeedleHeight * c.m_fNeedleScaleY,
                                          c.m_fNeedleAngle, kWhite, c.m_fNeedleCentreX, c.m_fNeedleCentreY);
        break;
    case HudComponent::kBar:
        // Width and right texture edge shrink by the same ratio, so the image is cropped, not
        // squeezed: a bar at a quarter of its full width shows the left quarter of the picture.
        if (c.m_pBar)
            lrDrawHelp::DrawSpriteUV(0, c.m_pBar, c.m_fBarX + ox, c.m_fBarY + oy, c.m_fScaleX * c.m_fBarWidth,
                                     c.m_fScaleY * c.m_fBarHeight, 0.0f, 0.0f,
                                     c.m_fBarFullWidth > 0.0f ? c.m_fBarWidth / c.m_fBarFullWidth : 0.0f, 1.0f, kWhite);
        break;
    case HudComponent::kSubImage:
        if (c.m_pImage) {
            // The image width holds one cell's share of the strip. At scale 1 with max 3 it is
            // 0.25, so value 2 takes the part from 0.5 to 0.75.
            const float cell = c.m_fImageWidth * c.m_fScaleX;
            lrDrawHelp::DrawSpriteRegion(0, c.m_pImage, c.m_fImageX + ox, c.m_fImageY + oy, cell * c.m_fValue, 0.0f,
                                         cell * (c.m_fValue + 1.0f), 1.0f, kWhite);
        }
        break;
    case HudComponent::kNone:
        break;
    }
}

void Hud::RenderText(HudComponent& c)
{
    lrFont* font = m_font.Get();
    if (!font)
        return;
    SetFontScale(c.m_fFontScale * m_settings.fontSize);
    float w, h;
    HudTextExtent(font, c.m_szText, w, h);
    const float x = ResolveHudPosition(c.m_fTextX, w), y = ResolveHudPosition(c.m_fTextY, h);
    if (c.m_bColourOverride)
        font->SetColour(c.m_uColour);
    // Comes after the override, so a flash wins over the element's own colour.
    if (c.m_fFlashTimer > 0.0f)
        font->SetColour(kGreen);
    // Both parts are data: joined here and drawn as they are.
    char drawn[HudComponent::kTextSize * 2];
    std::snprintf(drawn, sizeof drawn, "%s%s", c.m_prefixText.CStr(), c.m_szText);
    // Here x is where the text ends: with x at 0.9 and a width of 0.2, drawing starts at 0.7.
    if (c.m_bAlignTextRight) {
        float own, ownHeight;
        HudTextExtent(font, drawn, own, ownHeight);
        font->DrawString(x - own, y, drawn);
    } else {
        font->DrawString(x, y, drawn);
    }
    SetFontScale(m_settings.fontSize);
    font->SetColour(m_settings.fontColour);
}

void Hud::RenderCountdown()
{
    // The countdown is cut into quarters and the first shows nothing. With a length of 4, 2.5
    // seconds left draws the "3" image at f = 0.5. In each quarter f falls from 1 towards 0, and
    // exactly on a border nothing is drawn.
    const float length = m_race.GetCountdownLength(), left = m_race.GetCountdownLeft(), q = length / 4.0f;
    if (!m_race.IsRaceStarted()) {
        if (left > 2.0f * q && left < 3.0f * q)
            DrawZoom(m_countdown[HudSettings::kCountdown3], (left - 2.0f * q) / q);
        else if (left > q && left < 2.0f * q)
            DrawZoom(m_countdown[HudSettings::kCountdown2], (left - q) / q);
        else if (left > 0.0f && left < q)
            DrawZoom(m_countdown[HudSettings::kCountdown1], left / q);
    } else if (m_fGoTimer > 0.0f) {
        DrawZoom(m_countdown[HudSettings::kCountdownGo], m_fGoTimer);
    }
}

// Draws the image shrinking and fading as f goes from 1 to 0, over a trail of fainter, larger
// copies. At f = 0.5, n is 5, so copies 10 to 6 are drawn with sizes 0.75 down to 0.45 and alpha
// 64 down to 38, then the image itself at size 0.375 and alpha 127. At f = 1 there is no trail.
void Hud::DrawZoom(const RcPtr<lrTextureResourcePC>& texture, float f)
{
    int n = TruncateToInt((1.0f - f) * 10.0f);
    if (n < 0)
        n = 0;
    auto centred = [&](float size, int alpha) {
        const float at = 0.5f - size / 2.0f;
        lrDrawHelp::DrawSprite(0, texture, at, at, size, size, static_cast<uint32_t>(alpha) << 24 | 0xFFFFFFu);
    };
    for (int k = 10; k >= 11 - n; --k) {
        const float m = static_cast<float>(k) * 0.1f;
        centred(m > 0.5f ? m * 0.75f : 0.375f, TruncateToInt(f * m * 128.0f));
    }
    // Drawn last so that it lies on top of its trail.
    centred(f * 0.75f, TruncateToInt(f * 255.0f));
}

void Hud::RenderPostRace()
{
    lrFont* font = m_font.Get();
    if (font) {
        font->SetColour(m_settings.fontColour);
        // Has to precede the measuring below, or the box wouldn't fit the half-size text. The
        // scale stays on the font afterwards; Update and RenderComponent set their own.
        SetFontScale(m_settings.fontSize * 0.5f);
    }
    const char* text = IsTimeTrial() ? kTimeTrialPostRace : m_settings.postRaceText.CStr();
    float w, h;
    HudTextExtent(font, text, w, h);
    // The centre code is passed on for DrawTextBox to resolve, while the height is already a plain
    // position that puts the text's lower edge at 0.95.
    DrawTextBox(font, lrFont::kCentre, 0.95f - h, text);
}

void Hud::DrawTextBox(lrFont* font, float x, float y, const char* text)
{
    float w, h;
    HudTextExtent(font, text, w, h);
    // The box's codes are against the screen's very edges.
    x = ResolveHudPosition(x, w, 0.0f);
    y = ResolveHudPosition(y, h, 0.0f);
    // The box reaches 0.01 beyond the text on each side. Without a font the extent is 0 and a box
    // of 0.02 by 0.02 is still drawn.
    lrDrawHelp::DrawSprite(0, m_pTextBox, x - 0.01f, y - 0.01f, w + 0.02f, h + 0.02f, kTextBoxColour);
    if (font)
        font->DrawString(x, y, text);
}

} // namespace Kelvane_lib
