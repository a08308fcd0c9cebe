/*
 * Turns one ini section into an element's places and sizes, then adjusts them as texts and values
 * arrive. Load reads the keys and ends with LayOut, which fetches the images and works out
 * positions from their sizes. Afterwards SetValue clamps a number, derives needle angle and bar
 * width from it, and passes it as text to SetText, which may shift text and image. Sizes are
 * fractions of the surface at load time, while a text's edge codes are kept and resolved when it
 * is drawn.
 */
#include "hud/hudcomponent.h"

#include "data/appframehooks.h"
#include "data/racetime.h"
#include "hud/hudconfig.h"

#include "kelvane/config/lconfig.h"
#include "kelvane/image/limage.h"
#include "kelvane/platform/llog.h"
#include "kelvane/render/lrender.h"
#include "kelvane/render/lrfont.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kelvane_lib {

namespace {

// Level 0 of the texture in fractions of the current surface; 0 without a texture or a surface.
void TextureSize(const RcPtr<lrTextureResourcePC>& texture, float& width, float& height)
{
    // Zeroed first, so a texture that is missing or has no level 0 takes no room in the layout.
    width = height = 0.0f;
    lImage::LevelInfo info{};
    if (!texture || !texture->GetLevel(0, info))
        return;
    width = lRender::PixelsToScreenX(static_cast<float>(info.m_uWidth));
    height = lRender::PixelsToScreenY(static_cast<float>(info.m_uHeight));
}

HudComponent::Kind KindOf(const lString& type)
{
    if (type == "text")
        return HudComponent::kText;
    if (type == "needle")
        return HudComponent::kNeedle;
    if (type == "bar")
        return HudComponent::kBar;
    if (type == "subImage")
        return HudComponent::kSubImage;
    // An unknown word isn't an empty type, so LayOut doesn't hide the component and its plain
    // image is still drawn.
    return HudComponent::kNone;
}

// One axis of the position key: the text's code and the image's place for a size.
void PlaceAxis(const lString& key, const char* nearWord, const char* farWord, float size, float& text, float& image)
{
    if (key == nearWord) {
        text = lrFont::kNearEdge;
        image = 0.05f;
    } else if (key == farWord) {
        text = lrFont::kFarEdge;
        image = 0.95f - size;
    } else if (key == "center") {
        text = lrFont::kCentre;
        image = 0.5f - size * 0.5f;
    } else {
        text = image = static_cast<float>(std::atof(key.CStr()));
    }
}

// The target must hold kTextSize bytes and must not overlap the source. A text of 600 characters
// keeps its first 511 and the terminator; null leaves an empty string.
void CopyText(char* out, const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    const size_t kept = n < HudComponent::kTextSize - 1 ? n : HudComponent::kTextSize - 1;
    if (kept)
        std::memcpy(out, text, kept);
    out[kept] = '\0';
}

} // namespace

// Exact comparison works because the codes are stored and passed on without arithmetic. With the
// default margin, a width of 0.2 at the far edge starts at 0.75.
float ResolveHudPosition(float position, float size, float margin)
{
    if (position == lrFont::kNearEdge)
        return margin;
    if (position == lrFont::kFarEdge)
        return 1.0f - margin - size;
    if (position == lrFont::kCentre)
        return 0.5f - size / 2.0f;
    return position;
}

void HudTextExtent(const lrFont* font, const char* text, float& width, float& height)
{
    width = height = 0.0f;
    // The text goes in as an argument to "%s", so a percent sign in it is measured as a character
    // and not read as a format.
    if (font)
        font->GetTextExtent(width, height, "%s", text);
}

HudComponent::HudComponent() = default;

void HudComponent::Load(lConfig& config, const char* section)
{
    auto text = [&](const char* key, const char* fallback) { return lString(config.GetString(section, key, fallback)); };
    auto number = [&](const char* key, float fallback) { return config.GetFloat(section, key, fallback); };

    m_type = text("type", "");
    m_eKind = KindOf(m_type);
    CopyText(m_szText, config.GetString(section, "text", ""));
    m_prefixText = text("prefixtext", "");
    m_imageName = text("image", "");
    m_needleImageName = text("needleImage", "");
    m_barImageName = text("barImage", "");
    m_positionX = text("positionX", "center");
    m_positionY = text("positionY", "center");
    m_fTimeTrialOffsetX = number("timetrialOffsetX", 0.0f);
    m_fTimeTrialOffsetY = number("timetrialOffsetY", 0.0f);
    m_bAlignTextRight = config.GetBool(section, "alignTextRight", false);
    m_fScaleX = number("scaleX", 1.0f);
    m_fScaleY = number("scaleY", 1.0f);
    m_fFontScale = number("fontScale", 1.0f);
    m_bColourOverride = config.GetBool(section, "fontColourOverride", false);
    m_uColour = ReadHudColour(config, section, "fontColour", 0, 0, 0, 255, false);
    // The needle falls back to the component's own scale, so scaleX and scaleY have to be read
    // before this.
    m_fNeedleScaleX = number("needleScaleX", m_fScaleX);
    m_fNeedleScaleY = number("needleScaleY", m_fScaleY);
    m_fNeedleOffsetX = number("needleOffsetX", 0.5f);
    m_fNeedleOffsetY = number("needleOffsetY", 0.5f);
    m_fNeedleCentreX = number("needleCenterX", 0.5f);
    m_fNeedleCentreY = number("needleCenterY", 0.5f);
    m_fNeedleMinAngle = number("needleMinAngle", 0.0f);
    m_fNeedleMaxAngle = number("needleMaxAngle", 360.0f);
    m_fBarOffsetX = number("barOffsetX", 0.0f);
    m_fBarOffsetY = number("barOffsetY", 0.0f);
    m_fMin = number("min", 1.0f);
    m_fMax = number("max", 2.0f);
    // Last, because it needs the kind, names, scales, offsets and range read above.
    LayOut(section);
}

void HudComponent::LayOut(const char* section)
{
    m_bHidden = m_type.IsEmpty();

    if (!m_imageName.IsEmpty()) {
        m_pImage = AppFrame::GetTexture(m_imageName.CStr());
        TextureSize(m_pImage, m_fImageWidth, m_fImageHeight);
        if (m_eKind == kSubImage) {
            // The strip has max + 1 cells; a strip of no cells would divide by zero.
            if (!(m_fMax + 1.0f > 0.0f)) {
                lPrintfChannel("WARN", "hud.ini [%s] max %f gives a strip without cells, using one cell\n", section,
                               static_cast<double>(m_fMax));
                m_fMax = 0.0f;
            }
            // Replaces the texture's width by one cell's share of the strip, 0.25 for a max of 3;
            // drawing uses it to pick the cell.
            m_fImageWidth = 1.0f / (m_fMax + 1.0f);
        }
    } else {
        m_fImageWidth = m_fImageHeight = 0.0f;
        // With no image to be offset within, the needle sits at the component's own position.
        m_fNeedleOffsetX = m_fNeedleOffsetY = 0.0f;
    }
    if (!m_needleImageName.IsEmpty()) {
        m_pNeedle = AppFrame::GetTexture(m_needleImageName.CStr());
        TextureSize(m_pNeedle, m_fNeedleWidth, m_fNeedleHeight);
    }
    if (!m_barImageName.IsEmpty()) {
        lPrintf("LOADING BAR IMAGE....\n");
        m_pBar = AppFrame::GetTexture(m_barImageName.CStr());
        // The bar's size takes the place of the image's, so the positions below are worked out for
        // the bar. The full width is kept apart because SetValue changes the current one.
        TextureSize(m_pBar, m_fImageWidth, m_fImageHeight);
        m_fBarHeight = m_fImageHeight;
        m_fBarWidth = m_fBarFullWidth = m_fImageWidth;
    }

    // Must follow the image blocks, since the far and centre places depend on the final size.
    PlaceAxis(m_positionX, "left", "right", m_fImageWidth * m_fScaleX, m_fTextX, m_fImageX);
    PlaceAxis(m_positionY, "top", "bottom", m_fImageHeight * m_fScaleY, m_fTextY, m_fImageY);

    m_fNeedleAngle = m_fNeedleMinAngle;
    m_fFlashTimer = 0.0f;

    // Offsets are shares of the scaled image: an image at 0.4 with a width of 0.2 and an offset of
    // 0.5 puts the needle at 0.5.
    m_fNeedleX = m_fImageX + m_fImageWidth * m_fScaleX * m_fNeedleOffsetX;
    m_fNeedleY = m_fImageY + m_fImageHeight * m_fScaleY * m_fNeedleOffsetY;
    m_fBarX = m_fImageX + m_fImageWidth * m_fScaleX * m_fBarOffsetX;
    m_fBarY = m_fImageY + m_fImageHeight * m_fScaleY * m_fBarOffsetY;
}

void HudComponent::SetText(const lrFont* font, const char* text)
{
    CopyText(m_szText, text);
    // Only a text with an image needs moving; elsewhere the stored code or number stays and is
    // resolved at drawing.
    if (m_eKind != kText || !m_pImage)
        return;
    if (m_positionX == "left") {
        // The image starts at the 0.05 margin, so the text begins where it ends: 0.15 for an image
        // 0.1 wide.
        m_fTextX = m_fImageWidth * m_fScaleX + 0.05f;
    } else if (m_positionX == "right") {
        // Measured anew for each text, because a longer one pushes the image further left. A text
        // 0.2 wide starts at 0.75, and an image 0.1 wide beside it at 0.65. The font must already
        // have its scale.
        float w, h;
        HudTextExtent(font, m_szText, w, h);
        m_fTextX = 0.95f - w;
        m_fImageX = 0.95f - w - m_fImageWidth * m_fScaleX;
    }
}

void HudComponent::SetValue(const lrFont* font, float v)
{
    // With the built-in minimum of 1, a value of 0 is raised to 1; a section that should show 0
    // needs a lower min.
    if (v > m_fMax)
        v = m_fMax;
    else if (v < m_fMin)
        v = m_fMin;
    m_fValue = v;
    // An empty range or a maximum of 0 would divide by zero: the needle rests and the bar is empty.
    const float range = m_fMax - m_fMin;
    m_fNeedleAngle = range != 0.0f ? v * (m_fNeedleMaxAngle - m_fNeedleMinAngle) / range + m_fNeedleMinAngle
                                   : m_fNeedleMinAngle;
    // The share is counted from 0, not from the minimum: value 50 of max 200 with a full width of
    // 0.4 gives 0.1.
    m_fBarWidth = m_fMax != 0.0f ? v * m_fBarFullWidth / m_fMax : 0.0f;
    char text[16];
    // The fraction is cut off, not rounded, so 87.9 reads "87", while m_fValue keeps it for the
    // callers that count down from it.
    std::snprintf(text, sizeof text, "%d", TruncateToInt(v));
    SetText(font, text);
}

} // namespace Kelvane_lib
