/*
 * Gives a scene node a light whose direction comes from its local light matrix combined with the
 * node's world matrix. Serialize passes the fields through the archive in a fixed order, and Draw
 * shows a sphere and a line along the world direction when a debug drawer is set.
 */
#include "kelvane/object/lclassids.h"
#include "kelvane/scene/lscenedebugdraw.h"
#include "kelvane/scene/lscenenodes.h"
#include "lscenearchive.h"
#include "ltree.h"

namespace Kelvane_lib {

L_IMPLEMENT_CLASS(lSceneLight, lSceneNode, lClassVersion_lSceneLight, lCLSID_lSceneLight);

lSceneLight::lSceneLight() { lmMatrix4::Identity(m_mLight); }

void lSceneLight::Serialize(lOldArchive& archive)
{
    using namespace scenearchive;
    // The base node comes first and the call order below is the stored layout, which does not
    // follow the numbers in the field names.
    lSceneNode::Serialize(archive);
    U32(archive, m_uType);
    Floats(archive, m_colour, 4);
    U32(archive, m_uParam1);
    F32(archive, m_fInnerCone);
    F32(archive, m_fOuterCone);
    U32(archive, m_uParam4);
    F32(archive, m_fParam5);
    for (uint32_t& value : m_aParams6to10)
        U32(archive, value);
    U32(archive, m_uParam2);
    U32(archive, m_uParam3);
    U32(archive, m_uParam11);
    Bytes(archive, m_aParam12, 16);
    U32(archive, m_uParam13);
    U32(archive, m_uParam14);
    Bool8(archive, m_bFlagE);
    Bool8(archive, m_bFlagA);
    Bool8(archive, m_bFlagC);
    Bool8(archive, m_bFlagD);
    Bool8(archive, m_bFlagB);
    if (Count(archive, m_linkedNodes, kMinObjectBytes)) {
        // The result is assigned back, so each entry ends up holding whatever node the transfer
        // returns.
        for (lSceneNode*& node : m_linkedNodes)
            node = tree::TransferReference(archive, node);
    }
    Matrix(archive, m_mLight);
}

void lSceneLight::Transform(const lmMatrix4& M, const lmMatrix4& Minv)
{
    lSceneNode::Transform(M, Minv);
    m_mLight = tree::Mul(m_mLight, M);
}

lmVector3& lSceneLight::GetWorldDirection(lmVector3& out, const lmMatrix4& world) const
{
    const lmMatrix4 M = tree::Mul(m_mLight, world);
    // The light points along the third row, its local Z axis; normalising removes any scale from
    // the world matrix.
    out = lmVector3(M[2][0], M[2][1], M[2][2]);
    out.Normalise();
    return out;
}

void lSceneLight::Draw()
{
    lSceneDebugDraw* draw = lSceneDebugDraw::Get();
    if (!draw)
        return;
    const lmVector3 origin(0.0f, 0.0f, 0.0f);
    draw->DrawSphereOutline(origin, 1.0f, 0xff0000ff);
    lmMatrix4 world;
    GetWorldMatrix(world, nullptr);
    lmVector3 direction;
    GetWorldDirection(direction, world);
    // The direction has unit length, so the line is five units long.
    direction *= 5.0f;
    draw->DrawSeg(origin, direction, 0xffffffff);
}

} // namespace Kelvane_lib
