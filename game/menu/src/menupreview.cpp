// The 3-D previews of the menu: cups, vehicles, the complete page's model and the padlock, each under
// its own camera, and the flat track and vehicle images that turn with a carousel's spin.
#include "menu/menu.h"

#include "menudraw.h"
#include "menuresources.h"
#include "data/cupdesc.h"
#include "data/descriptions.h"
#include "data/modelinstance.h"
#include "data/previewlight.h"
#include "data/trackdesc.h"
#include "data/vehicledesc.h"

#include "kelvane/math/lmcamera.h"
#include "kelvane/render/lrdrawhelp.h"
#include "kelvane/render/lrender.h"


namespace Kelvane_lib {

namespace {

// Pi / 180: the public draw methods take degrees, the matrix helpers radians.
constexpr float kDegrees = 0.017453292f;
constexpr float kPi = 3.1415927f;
constexpr uint32_t kCentredSprite = lrDraw_Centre | lrDraw_Flush;

lmMatrix4 RotationY(float radians)
{
    lmMatrix4 m;
    lmMatrix4::Identity(m);
    m.RotateEuler(lmVector3(0.0f, radians, 0.0f));
    return m;
}

// Writes the position into the fourth row and keeps the rest of the matrix, so a scale passed in
// survives, as DrawLockModel needs.
lmMatrix4 Placed(const lmMatrix4& rotation, const lmVector3& position)
{
    lmMatrix4 m = rotation;
    m[3][0] = position.x;
    m[3][1] = position.y;
    m[3][2] = position.z;
    return m;
}

// The projection every preview uses, and the view from a camera placed by rotation and position.
void SetPreviewCamera(const lmMatrix4& rotation, const lmVector3& position)
{
    // The view is the inverse of the camera's own placement. The inverse used holds only for a
    // matrix without scale, so pass pure rotations here. The matrices stay set for later drawing,
    // which is why each preview calls this first.
    Camera camera;
    camera.SetPerspective(90.0f, 1.3f, 1.0f, 3000.0f);
    lmMatrix4 view;
    lmMatrix4::InvertOrthonormal(view, Placed(rotation, position));
    lRender::SetMatrix(2, camera.m_mProjection);
    lRender::SetMatrix(1, view);
}

// A trophy-like model lit from the front and from above at the side.
void DrawLitModel(ModelInstance& model, float yawDegrees, float distance, bool behind)
{
    // For a model behind the camera both lights are turned half way round the vertical axis, so it
    // looks the same once the camera has turned to it. The options take the address of each
    // light's node, so the lights must live until Render returns.
    PreviewLight front(lmVector3(0.0f, 0.0f, behind ? -1.0f : 1.0f), 1.0f);
    PreviewLight side(behind ? lmVector3(1.0f, -3.0f, -1.0f) : lmVector3(-1.0f, -3.0f, 1.0f), 0.8f);
    lSceneMeshRenderOptions options;
    options.m_uFlags = 0x55;
    options.m_Lights.Append(&front.node);
    options.m_Lights.Append(&side.node);
    model.SetTransform(Placed(RotationY(kPi + yawDegrees * kDegrees), lmVector3(0.0f, 0.0f, distance)));
    model.Render(options);
}

// Null for a missing list or an index out of range; otherwise a pointer into the list, valid only
// while the list is unchanged.
const RcPtr<lrTextureResourcePC>* Image(const lArray<RcPtr<lrTextureResourcePC>>* images, int index)
{
    return images && index >= 0 && index < images->Size() ? &(*images)[index] : nullptr;
}

} // namespace

void Menu::DrawLockModel()
{
    if (!m_pResources || !m_pResources->lockModel)
        return;
    lmMatrix4 none;
    lmMatrix4::Identity(none);
    SetPreviewCamera(none, lmVector3(0.0f, 0.1f, 0.0f));
    lmMatrix4 scale;
    lmMatrix4::Identity(scale);
    scale[0][0] = scale[1][1] = scale[2][2] = 0.1f;
    m_pResources->lockModel->SetTransform(Placed(scale, lmVector3(0.0f, 0.0f, 2.0f)));
    lSceneMeshRenderOptions options;
    options.m_uFlags = 0x2010;
    m_pResources->lockModel->Render(options);
}

// The camera stands between two cups and turns with the spin: the current one 3.5 ahead, the
// neighbour 3.5 behind with an extra half turn. At 180 degrees the neighbour fills the view just
// as the current cup did at 0, so the selection can change and the spin return to 0 without a
// jump.
void Menu::DrawCupCarousel(int cup, float angle, float spin)
{
    SetPreviewCamera(RotationY(spin * kDegrees), lmVector3(0.0f, 1.2f, 0.0f));
    const int neighbour = GetCarouselNeighbour(cup, spin, m_iCupCount);
    if (neighbour >= 0)
        DrawCupModel(neighbour, angle + 180.0f, -3.5f, true);
    DrawCupModel(cup, angle, 3.5f, false);
}

// An index out of range or a missing description draws nothing.
void Menu::DrawCupModel(int cup, float yaw, float distance, bool behind)
{
    if (TournamentDesc* desc = cup >= 0 && cup < m_iCupCount ? GameData::GetTournamentDesc(cup) : nullptr)
        DrawLitModel(desc->cupModel, yaw, distance, behind);
}

void Menu::DrawCompleteModel(float angle)
{
    if (!m_pResources || !m_pResources->completeModel)
        return;
    lmMatrix4 none;
    lmMatrix4::Identity(none);
    SetPreviewCamera(none, lmVector3(0.0f, 1.2f, 0.0f));
    DrawLitModel(*m_pResources->completeModel, angle, 3.5f, false);
}

// Same arrangement as the cups, but at a distance of 5 and with the camera raised to 4 and tilted
// by 30 degrees.
void Menu::DrawVehicleCarousel(int vehicle, float angle, float spin)
{
    lmMatrix4 down, turn;
    lmMatrix4::Identity(down);
    down.RotateEuler(lmVector3(kPi / 6.0f, 0.0f, 0.0f));
    lmMatrix4::Multiply(turn, down, RotationY(spin * kDegrees));
    SetPreviewCamera(turn, lmVector3(0.0f, 4.0f, 0.0f));
    const int neighbour = GetCarouselNeighbour(vehicle, spin, m_iVehicleCount);
    if (neighbour >= 0)
        DrawVehicleModel(neighbour, angle + 180.0f, -5.0f, true);
    DrawVehicleModel(vehicle, angle, 5.0f, false);

    // The flat image follows the flip, whose entry can differ from the vehicle passed in, so its
    // index is checked again. Only the height shrinks: a scale of 0.5 gives 0.1 instead of 0.2,
    // and zero or less draws nothing.
    const MenuFlipImage flip = GetFlipImage(vehicle, spin, m_iVehicleCount);
    const VehicleDesc* desc =
        flip.entry >= 0 && flip.entry < m_iVehicleCount ? GameData::GetVehicleDesc(flip.entry) : nullptr;
    const RcPtr<lrTextureResourcePC>* image = Image(m_pResources ? &m_pResources->vehicleImages : nullptr, flip.entry);
    if (desc && image && !desc->menuImage.IsEmpty() && flip.scale > 0.0f)
        lrDrawHelp::DrawSprite(kCentredSprite, *image, 0.5f, 0.8f, 0.4f, 0.2f * flip.scale, 0xFFFFFFFF);
}

void Menu::DrawVehicleModel(int vehicle, float yaw, float distance, bool behind)
{
    VehicleDesc* desc = vehicle >= 0 && vehicle < m_iVehicleCount ? GameData::GetVehicleDesc(vehicle) : nullptr;
    // Hidden vehicles get no model, even as a neighbour.
    if (!desc || desc->hidden)
        return;
    lSceneMeshRenderOptions options;
    options.m_uFlags = 0x200013;
    SetPreviewHarmonics(options, behind);
    desc->PoseForMenu(options, Placed(RotationY(yaw * kDegrees), lmVector3(0.0f, 0.8f, distance)));
}

void Menu::DrawTrackImage(int track, float spin)
{
    const MenuFlipImage flip = GetFlipImage(track, spin, m_iTrackCount);
    const RcPtr<lrTextureResourcePC>* image = Image(m_pResources ? &m_pResources->trackImages : nullptr, flip.entry);
    if (image && flip.scale > 0.0f)
        lrDrawHelp::DrawSprite(kCentredSprite, *image, 0.5f, 0.5f, 0.5f * flip.scale, 0.5f, 0xFFFFFFFF);
}

} // namespace Kelvane_lib
