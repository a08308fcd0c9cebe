#include "models.h"

#include "content.h"
#include "mesh.h"

#include "kelvane/scene/lscenemesh.h"
#include "kelvane/scene/lscenenodes.h"

#include <memory>
#include <string>

namespace databuild {

using namespace Kelvane_lib;

namespace {

constexpr float kPi = 3.14159265f;

// A group with one mesh node per surface given.
void AddScene(DataSet& data, const std::string& path, const char* root,
              std::initializer_list<std::pair<const char*, lSceneMeshSurface>> meshes)
{
    std::unique_ptr<lSceneGroup> group(MakeNode<lSceneGroup>(root));
    for (const auto& [name, surface] : meshes)
        Attach(group.get(), MakeNode<lSceneMesh>(name))->m_surfaceList.Append(surface);
    data.Add(path, SaveArchive(group.get()));
}

// Drawn with lights and material colours in the menus: gold diffuse, white highlights.
lSceneMeshSurface Cup()
{
    MeshBuilder mesh;
    mesh.Lathe({{0.0f, 0.0f}, {0.4f, 0.0f}, {0.4f, 0.1f}, {0.12f, 0.2f}, {0.08f, 0.6f}, {0.2f, 0.75f}, {0.45f, 1.1f},
                {0.5f, 1.4f}, {0.44f, 1.4f}, {0.0f, 0.95f}},
               20);
    for (float side : {-1.0f, 1.0f}) { // handles
        mesh.SetTransform(RotationZ(kPi / 2) * RotationY(side > 0 ? 0 : kPi) * Translation(side * 0.5f, 1.1f, 0));
        mesh.Torus(0.17f, 0.035f, 8, 6, -kPi / 2, kPi / 2);
    }
    MaterialSpec gold{"cup", "gold"};
    gold.diffuse = {1.0f, 0.8f, 0.25f, 1.0f};
    gold.ambient = {0.5f, 0.4f, 0.12f, 1.0f};
    gold.specular = {1.0f, 1.0f, 1.0f, 1.0f};
    gold.power = 20.0f;
    return mesh.Build(MakeMaterial(gold));
}

// Drawn with vertex colours only: the colours carry the look. About 8 units, centred on the origin.
lSceneMeshSurface Padlock()
{
    MeshBuilder mesh;
    mesh.SetColour({0.85f, 0.7f, 0.2f, 1.0f});
    mesh.Box({-3.0f, -4.0f, -1.2f}, {3.0f, 0.5f, 1.2f});
    mesh.SetColour({0.1f, 0.1f, 0.1f, 1.0f});
    mesh.Box({-0.5f, -2.8f, -1.3f}, {0.5f, -1.2f, 1.3f}); // keyhole, just proud of the body
    mesh.SetColour({0.75f, 0.75f, 0.8f, 1.0f});
    mesh.SetTransform(RotationX(kPi / 2) * Translation(0.0f, 0.5f, 0.0f));
    mesh.Torus(2.0f, 0.5f, 12, 8, kPi, 2.0f * kPi);
    mesh.SetTransform(MeshBuilder::Identity());
    for (float x : {-2.0f, 2.0f}) {
        mesh.SetTransform(Translation(x, 0.5f, 0.0f));
        mesh.Cylinder(0.5f, 1.0f, 8);
    }
    return mesh.Build(MakeMaterial({"padlock", "padlock"}));
}

// The six pickups, about 48 units across (drawn at 0.025), each on its own cell of the shared texture.
lSceneMeshSurface Pickup(int index)
{
    MeshBuilder mesh;
    const float u0 = float(index % 4) * 0.25f, v0 = float(index / 4) * 0.5f;
    mesh.SetUVRect({u0, v0, u0 + 0.25f, v0 + 0.5f});
    switch (index) {
    case 0: // boost: a chevron of two bars
        for (float side : {-1.0f, 1.0f}) {
            mesh.SetTransform(RotationY(side * 0.6f) * Translation(side * 8.0f, 0, 0));
            mesh.Box({-4.0f, -12.0f, -16.0f}, {4.0f, 12.0f, 16.0f});
        }
        break;
    case 1: // bully: spiked ball
        mesh.Sphere(16.0f, 12, 8);
        for (int i = 0; i < 6; ++i) {
            const float a = float(i) * kPi / 3.0f;
            mesh.SetTransform(RotationZ(a));
            mesh.Lathe({{5.0f, 14.0f}, {0.0f, 24.0f}}, 6);
        }
        break;
    case 2: // shrink: a small cube
        mesh.Box({-14.0f, -14.0f, -14.0f}, {14.0f, 14.0f, 14.0f});
        break;
    case 3: // reverse: a double arrow
        for (float side : {-1.0f, 1.0f}) {
            mesh.SetTransform(RotationZ(side > 0 ? -kPi / 2 : kPi / 2) * Translation(side * 10.0f, 0, 0));
            mesh.Lathe({{0.0f, -4.0f}, {10.0f, -4.0f}, {0.0f, 14.0f}}, 8);
        }
        mesh.SetTransform(MeshBuilder::Identity());
        mesh.Box({-12.0f, -4.0f, -4.0f}, {12.0f, 4.0f, 4.0f});
        break;
    case 4: // bomb: a sphere with a fuse
        mesh.Sphere(20.0f, 14, 10);
        mesh.SetTransform(Translation(0, 22.0f, 0));
        mesh.Cylinder(2.0f, 8.0f, 6);
        break;
    default: // rocket: a cylinder with a cone
        mesh.SetTransform(RotationX(kPi / 2));
        mesh.Lathe({{0.0f, -22.0f}, {7.0f, -22.0f}, {7.0f, 12.0f}, {0.0f, 26.0f}}, 12);
        break;
    }
    return mesh.Build(MakeMaterial({"pickup", "pickups"}));
}

lSceneMeshSurface Barrel()
{
    MeshBuilder mesh;
    mesh.Lathe({{0.0f, 0.0f}, {0.27f, 0.0f}, {0.3f, 0.45f}, {0.27f, 0.9f}, {0.0f, 0.9f}}, 16);
    return mesh.Build(MakeMaterial({"barrel", "barrel", true, false}));
}

// The prop's collision box; its size is what counts. The visual mesh comes first, so the box is
// counted once.
lSceneMeshSurface BarrelCollision()
{
    MeshBuilder mesh;
    mesh.Box({-0.3f, 0.0f, -0.3f}, {0.3f, 0.9f, 0.3f});
    return mesh.Build(MakeMaterial({"barrel", "barrel"}));
}

} // namespace

void AddModels(DataSet& data)
{
    AddScene(data, "3d/cups/democup.scn", "DemoCup", {{"Cup", Cup()}});
    AddScene(data, "2d/menu/padlock/padlock.scn", "PadlockModel", {{"Padlock", Padlock()}});
    for (size_t i = 0; i < kPickupModels.size(); ++i)
        AddScene(data, std::string("3d/pickups/") + kPickupModels[i] + ".scn", kPickupModels[i],
                 {{kPickupModels[i], Pickup(int(i))}});
    AddScene(data, "3d/props/barrel.scn", "BarrelProp", {{"Barrel", Barrel()}, {"Collision01", BarrelCollision()}});
}

} // namespace databuild
