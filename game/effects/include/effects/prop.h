// Prop: a loose physical object on the track (a barrel, a crate, a cone): a model with a rigid body in
// the race's physics world and a collision shape of boxes. Riders knock props about; a prop that has
// stopped moving for a while is put to sleep until something wakes it.
#pragma once

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lsharedptr.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/math/lmmatrix.h"

namespace Kelvane_lib {

class lmGeom;
class lPhysicsBody;
class lPhysicsWorld;
class lSceneNode;
class EffectsWorld;
struct RaceRenderOptions;

class Prop {
public:
    explicit Prop(const char* name);
    ~Prop();
    Prop(const Prop&) = delete;
    Prop& operator=(const Prop&) = delete;

    void SetTransform(const lmMatrix4& matrix) { m_startTransform = matrix; }
    // Loads the scene, builds the boxes and the body; a prop whose scene does not load stays inactive.
    void Init(EffectsWorld* world);
    void Reset();
    void Update(float dt);
    // The prop's contacts with the level for one fixed step.
    void StepPhysics(lPhysicsWorld* physicsWorld, float step);
    void Render(const RaceRenderOptions& options) const;

    lPhysicsBody* GetBody() const { return m_pBody; }
    lmGeom* GetGeom() const { return m_geom.Get(); }
    bool IsActive() const { return m_bActive; }
    const lString& GetName() const { return m_name; }
    float GetRestTimer() const { return m_fRestTimer; }
    int GetBoxCount() const { return m_boxes.Size(); }
    // The model's scene: the first visual mesh, centred on the body's origin.
    lSceneNode* GetModelScene() const { return m_modelScene.Get(); }

private:
    EffectsWorld* m_pWorld = nullptr;
    lSharedPtr<lmGeom> m_geom;
    // The composite does not own its boxes.
    lArray<lmGeom*> m_boxes;
    lPhysicsBody* m_pBody = nullptr;
    lSharedPtr<lSceneNode> m_modelScene;
    lString m_name;
    bool m_bActive = false;
    float m_fRestDelay = 2.0f;
    float m_fRestTimer = 0.0f;
    lmMatrix4 m_startTransform;
};

} // namespace Kelvane_lib
