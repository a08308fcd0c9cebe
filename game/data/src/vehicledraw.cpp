// Drawing a vehicle description's shared model: the meshes as the rider animation poses them, with the
// wheels spinning, and the standing pose of the menus and the loading screen.
#include "data/vehicleanim.h"
#include "data/vehicledesc.h"

#include "kelvane/render/lrender.h"
#include "kelvane/scene/lanimgraph.h"
#include "kelvane/scene/lanimnode.h"
#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenemeshrender.h"

#include <strings.h>

namespace Kelvane_lib {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

bool IsSpinningWheel(const lString& name)
{
    return strcasecmp(name.CStr(), "FWheel") == 0 || strcasecmp(name.CStr(), "RWheel") == 0;
}

} // namespace

void VehicleAnim::Render(const lSceneMeshRenderOptions& options)
{
    if (!m_pModel.Get() || !m_pOutputRoot)
        return;
    lSceneMeshRenderOptions posed = options;
    posed.m_uFlags |= lSceneMeshRenderOptions::kSkinning;
    lRender::PushMatrixPost(m_modelMatrix);
    lRender::PushMatrixPost(m_worldMatrix);
    lmMatrix4 spin;
    lmMatrix4::Identity(spin);
    spin.RotateEuler(lmVector3(-m_fWheelAngle * kDegreesToRadians, 0.0f, 0.0f));
    for (lAnimNode::Iterator it(m_pOutputRoot); it.Current(); it.Next()) {
        lAnimNode* node = it.Current();
        lSceneNode* scene = node->m_pSceneNode;
        if (!scene || !scene->IsKindOf(lSceneMesh::GetStaticClass()))
            continue;
        lmMatrix4 world;
        node->GetWorldMatrix(world);
        if (IsSpinningWheel(node->m_name)) {
            lmMatrix4 turned;
            lmMatrix4::Multiply(turned, spin, world);
            world = turned;
        }
        lRender::PushMatrix(world);
        static_cast<lSceneMesh*>(scene)->RenderOptions(posed);
        lRender::PopMatrix();
    }
    lRender::PopMatrix();
    lRender::PopMatrix();
}

void VehicleDesc::UpdateAnimation(float dt) { m_riderAnim.Update(dt); }

void VehicleDesc::PoseModel(const lSceneMeshRenderOptions& options, const lmMatrix4& world)
{
    m_riderAnim.SetTransform(world);
    m_riderAnim.Render(options);
}

void VehicleDesc::PoseForMenu(const lSceneMeshRenderOptions& options, const lmMatrix4& world)
{
    m_riderAnim.PlaySegment(VehicleAnim::kStateStopped);
    m_riderAnim.SetLean(0.0f);
    m_riderAnim.SetSpeed(0.0f);
    m_riderAnim.Update(0.0f);
    // The wheels stand on the given ground point: up along the matrix's own up row.
    lmMatrix4 standing = world;
    for (int i = 0; i < 3; ++i)
        standing[3][i] += world[1][i] * m_fMaxWheelRadius;
    PoseModel(options, standing);
}

} // namespace Kelvane_lib
