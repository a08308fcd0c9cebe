// Pickup: one power-up in one of three roles. A world pickup spins where the track puts it, is taken by
// driving through it and comes back after its respawn delay; a held pickup is the copy of the taken
// type a racer carries until it fires it; an active pickup is a fired one whose effect runs (or a
// rocket in flight). A pickup of random type draws its type from its own generator.
#pragma once

#include "kelvane/containers/lsharedptr.h"
#include "kelvane/math/lmmatrix.h"

#include <cstdint>

namespace Kelvane_lib {

class lmBoxGeom;
class lSceneNode;
struct RaceRenderOptions;

class Pickup {
public:
    enum : int32_t {
        kRandom = -1,
        kBoost = 0,
        kBully,
        kShrink,
        kMirror,
        kBomb,
        kRocket,
        kTypeCount,
    };

    Pickup(const lmVector3& position, int32_t type);
    ~Pickup() = default;
    Pickup(const Pickup&) = delete;
    Pickup& operator=(const Pickup&) = delete;

    // Where a new pickup's generator starts; the tick count unless a test fixes it.
    static void SetSeedSource(uint32_t (*source)());
    // The scene of a type, null for other values.
    static const char* GetSceneName(int32_t type);

    // Loads the model (when forced, or always for a rocket) and sets the effect length; returns the type.
    int32_t Activate(bool force);
    void Update(float dt);
    void Render(const RaceRenderOptions& options) const;
    void Collect();
    void Trigger();
    bool IsActive() const { return m_fEffectTimer > 0.0f; }
    int32_t GetType() const { return m_iType; }
    float GetTimeLeft() const { return m_fEffectTimer; }
    void Deactivate() { m_fEffectTimer = 0.0f; }
    void Launch(const lmVector3& position, const lmVector3& heading);
    void GetMatrix(lmMatrix4& out) const { out = m_matrix; }
    // A collision box the size of the model, owned by the caller; null when the model has no bounds.
    lmBoxGeom* CreateGeom() const;
    // The same box in one the caller keeps, for tests made every step; false when the model has no bounds.
    bool FillGeom(lmBoxGeom& box) const;

    const lmVector3& GetPosition() const { return m_vPosition; }
    const lmMatrix4& GetMatrix() const { return m_matrix; }
    float GetEffectLength() const { return m_fEffectLength; }
    float GetRespawnTimer() const { return m_fRespawnTimer; }
    bool HasModel() const { return m_bHasModel; }
    bool IsRandom() const { return m_bRandom; }
    const lmVector3& GetBoundsMin() const { return m_vBoundsMin; }
    const lmVector3& GetBoundsMax() const { return m_vBoundsMax; }
    uint32_t GetRandomState() const { return m_uRandomState; }
    void SetRandomState(uint32_t state) { m_uRandomState = state; }

private:
    void LoadModel();

    lmVector3 m_vPosition;
    lmMatrix4 m_matrix;
    lmVector3 m_vBoundsMin;
    lmVector3 m_vBoundsMax;
    float m_fEffectTimer = 0.0f;
    float m_fEffectLength = 10.0f;
    float m_fRespawnTimer = 0.0f;
    float m_fRespawnDelay = 5.0f;
    int32_t m_iType;
    // The model: made at activation, its scene empty when the file did not load.
    bool m_bHasModel = false;
    lSharedPtr<lSceneNode> m_modelScene;
    bool m_bRandom = false;
    lmVector3 m_vVelocity{0.0f, 0.0f, 0.0f};
    uint32_t m_uRandomSeed;
    uint32_t m_uRandomState;
};

} // namespace Kelvane_lib
