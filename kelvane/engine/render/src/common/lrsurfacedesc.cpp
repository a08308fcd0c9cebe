/*
 * Starts a surface descriptor with all its fields zero or null and works out its width-to-height
 * ratio.
 */
#include "kelvane/render/lrsurface.h"

namespace Kelvane_lib {

lrSurfaceDesc::lrSurfaceDesc()
    : m_uWidth(0), m_uHeight(0), m_uColourBits(0), m_uAlphaBits(0), m_uDepthBits(0), m_uStencilBits(0), m_uFlags(0),
      m_hWindow(nullptr), m_hBigIcon(nullptr), m_hSmallIcon(nullptr), m_pTitle(nullptr)
{
}

// Needs a height other than zero; 640 by 480 gives about 1.33.
float lrSurfaceDesc::GetAspect() const { return static_cast<float>(m_uWidth) / static_cast<float>(m_uHeight); }

} // namespace Kelvane_lib
