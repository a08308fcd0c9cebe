// Hud: the in-race overlay of one view. Fourteen fixed elements fed every frame from the viewed racer
// and the race (revs, speed, place, race and lap times, records, laps, gear, the pickup slot) and any
// number of extra ones, all laid out by "config/hud.ini"; the start countdown as zooming images; the
// minimap; and, once the viewed racer has finished, a text box at the bottom of the screen.
#pragma once

#include "hud/hudcomponent.h"
#include "hud/hudconfig.h"
#include "hud/hudmap.h"

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lsharedptr.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/containers/rcptr.h"
#include "kelvane/render/lrtextureresourcepc.h"

#include <cstdint>

namespace Kelvane_lib {

class HudRace;
class lrFont;
struct HudRacer;

class Hud {
public:
    // The fixed elements, in list order; their sections carry these names (without regard to case).
    enum Fixed : int {
        kRpm = 0,
        kSpeed,
        kPosition,
        kPositionText,
        kTime,
        kLapTime,
        kPickup,
        kGear,
        kRecord,
        kRecordText,
        kLapRecord,
        kLapRecordText,
        kLap,
        kLapText,
        kFixedCount,
    };
    static const char* const kFixedNames[kFixedCount];

    // Reads "config/hud.ini" and builds everything for the race and its viewed player.
    Hud(const HudRace& race, int32_t player);
    ~Hud();
    Hud(const Hud&) = delete;
    Hud& operator=(const Hud&) = delete;

    // Back to the race start: the GO image full, no lap shown yet.
    void Reset();
    void Update(float dt);
    void Render();
    void RenderComponent(HudComponent& component);
    // The text on a half-transparent box; x and y take the codes -101 to -103 against the screen edges.
    void DrawTextBox(lrFont* font, float x, float y, const char* text);

    HudComponent& GetFixed(Fixed which) { return *m_apFixed[which]; }
    int GetComponentCount() const { return m_components.Size(); }
    HudComponent& GetComponent(int i) { return *m_components[i]; }
    const HudSettings& GetSettings() const { return m_settings; }
    const HudMap& GetMap() const { return m_map; }
    lrFont* GetFont() const { return m_font.Get(); }
    float GetGoTimer() const { return m_fGoTimer; }
    int32_t GetLastLap() const { return m_iLastLap; }
    const RcPtr<lrTextureResourcePC>& GetCountdownTexture(int i) const { return m_countdown[i]; }

private:
    HudRacer Viewed() const;
    bool IsTimeTrial() const;
    void SetFontScale(float scale) const;
    void UpdateDials(float dt, const HudRacer& racer);
    void UpdateLap(float dt, const HudRacer& racer);
    void UpdateTimes(const HudRacer& racer);
    void UpdateRecords(const HudRacer& racer);
    void UpdateHidden();
    void SetRecordText(HudComponent& component, float record);
    void RenderText(HudComponent& component);
    void RenderCountdown();
    void DrawZoom(const RcPtr<lrTextureResourcePC>& texture, float f);
    void RenderPostRace();

    const HudRace& m_race;
    int32_t m_iPlayer;
    int32_t m_iLastLap = -1;
    HudSettings m_settings;
    lSharedPtr<lrFont> m_font;
    HudComponent* m_apFixed[kFixedCount] = {};
    lArray<HudComponent*> m_components; // owned: the fixed ones first, then one per extra section
    float m_fGoTimer = 1.0f;
    RcPtr<lrTextureResourcePC> m_countdown[HudSettings::kCountdownCount];
    RcPtr<lrTextureResourcePC> m_pickups[HudSettings::kPickupCount];
    RcPtr<lrTextureResourcePC> m_pTextBox;
    HudMap m_map;
    lString m_recordCaption;
};

} // namespace Kelvane_lib
