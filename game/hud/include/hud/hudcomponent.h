// One configurable element of the HUD: a text, a dial with a turning needle, a bar that shows the left
// part of its image, or one cell of a strip of images, laid out once from its section of
// "config/hud.ini" in fractions of the screen. Positions are numbers or the codes -101 (left, top),
// -102 (right, bottom) and -103 (centre), resolved against the size of what is drawn.
#pragma once

#include "kelvane/containers/lstring.h"
#include "kelvane/containers/rcptr.h"
#include "kelvane/render/lrtextureresourcepc.h"

#include <cstdint>

namespace Kelvane_lib {

class lConfig;
class lrFont;

// A position code against the size of what is drawn: left/top the margin, right/bottom 1 - margin -
// size, centre 0.5 - size / 2; any other value is the position itself.
float ResolveHudPosition(float position, float size, float margin = 0.05f);

// Width and height of the text at the font's current scale; 0 without a font.
void HudTextExtent(const lrFont* font, const char* text, float& width, float& height);

class HudComponent {
public:
    enum Kind : int32_t { kNone = 0, kText, kNeedle, kBar, kSubImage };
    static constexpr int kTextSize = 512;

    HudComponent();
    HudComponent(const HudComponent&) = delete;
    HudComponent& operator=(const HudComponent&) = delete;

    // Reads the section (missing keys from "default", then the built-in defaults) and lays it out.
    void Load(lConfig& config, const char* section);
    // Copies the text (null empties it, at most kTextSize - 1 characters) and moves an imaged text
    // component's text or image beside each other.
    void SetText(const lrFont* font, const char* text);
    // Clamped to min..max; moves the needle and the bar and writes the value as a whole number.
    void SetValue(const lrFont* font, float value);

    lString m_type;
    Kind m_eKind = kNone;
    lString m_imageName;
    lString m_needleImageName;
    lString m_barImageName;
    lString m_positionX;
    lString m_positionY;
    float m_fMin = 1.0f;
    float m_fMax = 2.0f;
    float m_fFlashTimer = 0.0f; // drawn green while above 0
    float m_fValue = 0.0f;
    char m_szText[kTextSize] = {};
    lString m_prefixText;
    bool m_bHidden = false;
    float m_fTextX = 0.0f;
    float m_fTextY = 0.0f;
    float m_fTimeTrialOffsetX = 0.0f; // added to needle, bar and cell positions in Time Trial
    float m_fTimeTrialOffsetY = 0.0f;
    bool m_bAlignTextRight = false;
    bool m_bColourOverride = false;
    uint32_t m_uColour = 0xFF000000;
    float m_fFontScale = 1.0f;

    RcPtr<lrTextureResourcePC> m_pImage;
    float m_fImageX = 0.0f;
    float m_fImageY = 0.0f;
    float m_fImageWidth = 0.0f;
    float m_fImageHeight = 0.0f;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;

    float m_fNeedleScaleX = 1.0f;
    float m_fNeedleScaleY = 1.0f;
    float m_fNeedleOffsetX = 0.5f;
    float m_fNeedleOffsetY = 0.5f;
    float m_fNeedleCentreX = 0.5f;
    float m_fNeedleCentreY = 0.5f;
    float m_fNeedleMinAngle = 0.0f;
    float m_fNeedleMaxAngle = 360.0f;
    RcPtr<lrTextureResourcePC> m_pNeedle;
    float m_fNeedleX = 0.0f;
    float m_fNeedleY = 0.0f;
    float m_fNeedleAngle = 0.0f;
    float m_fNeedleWidth = 0.0f;
    float m_fNeedleHeight = 0.0f;

    RcPtr<lrTextureResourcePC> m_pBar;
    float m_fBarX = 0.0f;
    float m_fBarY = 0.0f;
    float m_fBarHeight = 0.0f;
    float m_fBarWidth = 0.0f; // now
    float m_fBarFullWidth = 0.0f;
    float m_fBarOffsetX = 0.0f;
    float m_fBarOffsetY = 0.0f;

private:
    void LayOut(const char* section);
};

} // namespace Kelvane_lib
