// View: what the human racer sees. Two follow cameras (the main one and the look-back one) fed every
// frame from the viewed racer's bike and the camera set-ups of the camera table; cycling through the
// set-ups, camera shake on impacts, the fades to black around a reset, the finish camera, the two Time
// Trial result pages, and the race's text overlay over the HUD.
#pragma once

#include "data/racetime.h"
#include "race/camera.h"

#include "kelvane/containers/larray.h"
#include "kelvane/math/lmmatrix.h"

#include <cstdint>

namespace Kelvane_lib {

class CameraDesc;
class Player;
class RaceHud;
class World;

class View {
public:
    enum : int32_t { kFadingIn = 0, kClear = 1, kFadingOut = 2, kBlack = 3 };

    View(World* world, Player* player, const char* defaultCameraName, const char* reverseCameraName);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    void Reset();
    // Toward black, from clear or while clearing.
    void StartFadeIn(float length);
    // Back from black, from black or while darkening.
    void StartFadeOut(float length);
    void ShowResetMessage() { m_fResetMessageTime = 0.75f; }
    void SetFinishCamera(const lmVector3& eye, const lmVector3& target);
    void ClearFinishCamera();
    void Shake(float strength, float duration);
    void Update(float dt);
    void RenderHud();

    FollowCamera& GetCamera() { return m_mainCamera; }
    FollowCamera& GetReverseCamera() { return m_reverseCamera; }
    Player* GetPlayer() const { return m_pPlayer; }
    // Null while no HUD service is registered.
    RaceHud* GetHud() const { return m_pHud; }
    // The selected set-up of the main camera.
    const CameraDesc* GetCameraDesc() const;
    const CameraDesc* GetReverseDesc() const { return m_pReverseDesc; }
    int GetCameraCount() const { return m_cameras.Size(); }
    int GetSelectedCamera() const { return m_iSelectedCamera; }
    int32_t GetFadeState() const { return m_iFadeState; }
    float GetFadeAlpha() const { return m_fFadeAlpha; }
    float GetWrongWayTime() const { return m_fWrongWayTime; }
    float GetResetMessageTime() const { return m_fResetMessageTime; }
    float GetTransitionTime() const { return m_fTransitionTime; }
    float GetTransitionLength() const { return m_fTransitionLength; }
    bool IsFixedPointMode() const { return m_bFixedPointMode; }
    const lmVector3& GetFixedEyePoint() const { return m_vFixedEye; }
    const lmVector3& GetFixedTargetPoint() const { return m_vFixedTarget; }
    float GetShakeTime() const { return m_fShakeTime; }
    int32_t GetResultsStep() const { return m_iResultsStep; }

private:
    static void Apply(const CameraDesc& desc, FollowCamera& camera, bool snapFov);
    void CycleCamera();
    void UpdateFade(float dt);
    void FollowMain(float dt, const lmMatrix4& M, const CameraDesc& desc);
    void FollowReverse(const lmMatrix4& M);
    void ApplyShake(float dt);
    void UpdateReset();
    void UpdateFinished();
    void UpdateWrongWay(float dt);
    // Overlay pieces (viewhud.cpp).
    void RenderFinishRows();
    void RenderLapTable();
    void RenderRecords();

    World* m_pWorld;
    FollowCamera m_mainCamera;
    FollowCamera m_reverseCamera;
    Player* m_pPlayer;
    RaceHud* m_pHud = nullptr;
    float m_fTransitionTime = 0.0f;
    float m_fTransitionLength = 0.0f;
    float m_fWrongWayTime = 0.0f;
    lmVector3 m_vFixedEye{0.0f, 0.0f, 0.0f};
    lmVector3 m_vFixedTarget{0.0f, 0.0f, 0.0f};
    bool m_bFixedPointMode = false;
    float m_fShakeTime = 0.0f;
    float m_fShakeStrength = 0.0f;
    int32_t m_iResultsStep = 0;
    float m_fFadeAlpha = 0.0f;
    float m_fFadeLength = 0.0f;
    float m_fFadeTime = 0.0f;
    int32_t m_iFadeState = kClear;
    lArray<const CameraDesc*> m_cameras;
    const CameraDesc* m_pReverseDesc = nullptr;
    int32_t m_iSelectedCamera = 0;
    float m_fResetMessageTime = 0.0f;
};

// "1st", "2nd", "3rd", then "%dth" for every later place (0 is first), in one shared buffer.
const char* GetOrdinalSuffix(int32_t place);

} // namespace Kelvane_lib
