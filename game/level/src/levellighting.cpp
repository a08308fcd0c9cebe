// The last stage of a level build: a texture-coordinate correction for one named texture, then either
// vertex colours lit from spherical-harmonic sky light (the sky image, the scene's directional lights
// or a default pair), or, when the track asks for diagnostics, colours that show texture coordinates
// out of range and triangles lying too close to each other.
#include "levelbuild.h"
#include "level/level.h"

#include "data/gamedata.h"
#include "data/trackdesc.h"

#include "kelvane/image/limage.h"
#include "kelvane/math/lmplane.h"
#include "kelvane/math/lmtri.h"
#include "kelvane/platform/lfile.h"
#include "kelvane/platform/llog.h"
#include "kelvane/scene/lscenenodes.h"

#include <cmath>
#include <memory>

namespace Kelvane_lib {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kThird = 0.33333334f;
constexpr float kUVLimit = 4.0f;
// The sky image is resampled to this width and height before projection, so the sum runs over 32 *
// 32 = 1024 pixels whatever the size of the source.
constexpr int kSkySize = 32;

lmVector3 Position(const lSceneMeshVertex& v) { return lmVector3(v.m_position[0], v.m_position[1], v.m_position[2]); }

void SetColour(lSceneMeshVertex& v, float r, float g, float b, float a)
{
    v.m_colour[0] = r;
    v.m_colour[1] = g;
    v.m_colour[2] = b;
    v.m_colour[3] = a;
}

// A NaN fails both comparisons and comes back unchanged.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Calls f with the index of the mesh and one of its surfaces, so surfaces of the same mesh share a
// number. A missing tree gives no calls, and only the opaque list is visited.
template <class F>
void ForEachOpaqueSurface(LevelMeshTree* tree, F&& f)
{
    if (!tree)
        return;
    for (int m = 0; m < tree->opaqueMeshes.Size(); ++m) {
        for (lSceneMeshSurface& surface : tree->opaqueMeshes[m]->m_surfaceList)
            f(m, surface);
    }
}

// The colour the coefficients give for a unit normal, the mesh shader's evaluation per channel.
lmVector3 Evaluate(const lSphericalHarmonics& sh, const lmVector3& n)
{
    const float x = n.x, y = n.y, z = n.z;
    // These are the real spherical-harmonic constants with the diffuse cosine falloff already
    // folded in: band 0 is unchanged, band 1 is scaled by 2/3 (0.4886025 becomes 0.3257350) and
    // band 2 by 1/4 (1.0925485 becomes 0.2731371). The normal must have unit length, which the z *
    // z and x * x - y * y terms rely on, and the order of the terms must match that of m_L.
    const float basis[9] = {0.2820948f,
                            0.3257350f * y,
                            0.3257350f * z,
                            0.3257350f * x,
                            0.2731371f * x * y,
                            0.2731371f * y * z,
                            0.0788479f * (3.0f * z * z - 1.0f),
                            0.2731371f * x * z,
                            0.1365686f * (x * x - y * y)};
    lmVector3 out(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 9; ++i) {
        lmVector3 term;
        lmVector3::Scale(term, sh.m_L[i], basis[i]);
        lmVector3::Add(out, out, term);
    }
    return out;
}

// Projects a sky image of four bytes per pixel (red, green, blue first) onto the coefficients.
void ProjectSky(lSphericalHarmonics& sh, const uint8_t* pixels, int width, int height, int pitch)
{
    const float dTheta = kPi / float(height);
    const float dPhi = 2.0f * kPi / float(width);
    for (int r = 0; r < height; ++r) {
        // Samples the middle of each row and column of a latitude-longitude image. The first row
        // looks almost straight up: with 32 rows its theta is about -1.522, which gives a
        // direction with y of about 0.999.
        const float theta = -kPi / 2.0f + dTheta / 2.0f + float(r) * dTheta;
        // The solid angle of one pixel. The cosine shrinks the rows near the poles, which cover
        // less of the sphere; without it the zenith and the ground would count far too much.
        const float weight = std::cos(theta) * dTheta * dPhi;
        for (int c = 0; c < width; ++c) {
            const float phi = dPhi / 2.0f + float(c) * dPhi;
            const lmVector3 direction(std::sin(phi) * std::cos(theta), -std::sin(theta), std::cos(phi) * std::cos(theta));
            // Rows are stepped by the pitch rather than by width * 4, so padding at the end of a
            // row is allowed.
            const uint8_t* p = pixels + r * pitch + c * 4;
            const lmVector3 colour(float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f);
            float basis[lSphericalHarmonics::kCoefficients];
            lSphericalHarmonics::EvalBasis(direction, weight, basis);
            for (int i = 0; i < lSphericalHarmonics::kCoefficients; ++i) {
                lmVector3 term;
                lmVector3::Scale(term, colour, basis[i]);
                // Adds to what is already there, so the caller has to clear the coefficients
                // beforehand.
                lmVector3::Add(sh.m_L[i], sh.m_L[i], term);
            }
        }
    }
}

// Returns false before touching the coefficients if the image is missing or cannot be read or
// converted, so a failed load adds no light.
bool LoadSkyLight(lSphericalHarmonics& sh, const LevelDesc& desc)
{
    const lString file = GameData::GetRoot() + desc.skyDomeSHName + lString(".lmg");
    if (!lPlatform_FileExists(file.CStr()))
        return false;
    std::unique_ptr<lImage> image(lImage::Import(file.CStr()));
    if (!image)
        return false;
    std::unique_ptr<lImage> sky(image->Convert(kSkySize, kSkySize, 1, lImageFormat::ABGR_8888, 2, 0, 1, nullptr));
    lImage::LevelInfo level;
    if (!sky || !sky->GetLevel(0, &level) || !level.m_pData)
        return false;
    ProjectSky(sh, level.m_pData, int(level.m_uWidth), int(level.m_uHeight), int(level.m_uPitch));
    // The scale applies to everything in the coefficients at this point. Directional lights must
    // therefore be added after this call, or they would be scaled too.
    for (lmVector3& coefficient : sh.m_L)
        coefficient *= desc.skyDomeSHScale;
    return true;
}

// Picks surfaces, mainly foliage, whose vertices take the single colour of an upward normal
// instead of one colour per normal. The material name must begin with the word, while the base
// texture name may contain it anywhere.
bool LitFromAbove(const lSceneMeshMaterial& material)
{
    const char* name = material.m_name.CStr();
    const char* texture = material.m_layers[lSceneMeshMaterial::kBaseLayer].m_name.CStr();
    return StartsWith(name, "tree") || StartsWith(name, "bush") || ContainsText(texture, "_hedge") ||
           ContainsText(texture, "tree") || ContainsText(texture, "bush") || ContainsText(texture, "finish-grid");
}

// Here t is the position of the triangle's first entry in the index list, a multiple of 3, and not
// the number of the triangle.
lmVector3 Corner(const lSceneMeshSurface& s, int t, int k) { return Position(s.m_vertices[s.m_indices[t + k]]); }

lmVector3 Centre(const lmTri<float>& tri)
{
    lmVector3 sum;
    lmVector3::Add(sum, tri.m_vA, tri.m_vB);
    lmVector3::Add(sum, sum, tri.m_vC);
    sum *= kThird;
    return sum;
}

// Compares the planes part by part, with one tolerance for both the normal and the distance.
// Facing matters: normals (0,1,0) and (0,-1,0) differ by 2 in y, so two triangles back to back
// agree only under a very large tolerance.
bool Agree(const lmPlane<3, float>& a, const lmPlane<3, float>& b, float tolerance)
{
    return lmFabs(a.m_vNormal.x - b.m_vNormal.x) <= tolerance && lmFabs(a.m_vNormal.y - b.m_vNormal.y) <= tolerance &&
           lmFabs(a.m_vNormal.z - b.m_vNormal.z) <= tolerance && lmFabs(a.m_fD - b.m_fD) <= tolerance;
}

struct MeshBounds {
    lmVector3 centre;
    float reach; // the largest half extent
};

MeshBounds Bounds(const lSceneMeshSurface& surface)
{
    lmAABox box;
    for (const lSceneMeshVertex& v : surface.m_vertices)
        box.Extend(Position(v));
    MeshBounds out{lmVector3(0.0f, 0.0f, 0.0f), 0.0f};
    // A surface without vertices gets a zero reach at the origin instead of the values of an empty
    // box.
    if (box.IsEmpty())
        return out;
    lmVector3 half;
    box.GetCentre(out.centre);
    box.GetHalfExtents(half);
    out.reach = std::fmax(half.x, std::fmax(half.y, half.z));
    return out;
}

// Colours the vertices, not the triangle, so neighbours that share them are tinted as well.
void MarkRed(lSceneMeshSurface& s, int t)
{
    for (int k = 0; k < 3; ++k)
        SetColour(s.m_vertices[s.m_indices[t + k]], 1.0f, 0.0f, 0.0f, 1.0f);
}

} // namespace

lmVector3 TriangleProximity(const lmTri<float>& tri, const lmVector3& p)
{
    // Finds which part of the triangle the point lies nearest to: corners and edges are ruled out
    // in turn, and what remains projects into the inside. d1 to d6 are the products of edges ab
    // and ac with the vectors from a, b and c to the point, and later tests reuse the earlier
    // values.
    const lmVector3 &a = tri.m_vA, &b = tri.m_vB, &c = tri.m_vC;
    lmVector3 ab, ac, ap;
    lmVector3::Sub(ab, b, a);
    lmVector3::Sub(ac, c, a);
    lmVector3::Sub(ap, p, a);
    auto along = [](const lmVector3& from, const lmVector3& edge, float t) {
        lmVector3 out;
        lmVector3::Scale(out, edge, t);
        lmVector3::Add(out, out, from);
        return out;
    };
    const float d1 = ab.Dot(ap), d2 = ac.Dot(ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
        return a;
    lmVector3 bp;
    lmVector3::Sub(bp, p, b);
    const float d3 = ab.Dot(bp), d4 = ac.Dot(bp);
    if (d3 >= 0.0f && d4 <= d3)
        return b;
    const float vc = d1 * d4 - d3 * d2;
    // With a = (0,0,0), b = (4,0,0), c = (0,4,0) and the point (1,-2,0), d1 is 4, d3 is -12 and vc
    // is -128. The fraction is 4 / 16 = 0.25, which gives (1,0,0).
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
        return along(a, ab, d1 / (d1 - d3));
    lmVector3 cp;
    lmVector3::Sub(cp, p, c);
    const float d5 = ab.Dot(cp), d6 = ac.Dot(cp);
    if (d6 >= 0.0f && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
        return along(a, ac, d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    // Edge bc: both differences must be non-negative for the point to project between b and c, and
    // their ratio is the fraction of the way from b.
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) {
        lmVector3 bc;
        lmVector3::Sub(bc, c, b);
        return along(b, bc, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    const float denom = va + vb + vc;
    if (denom == 0.0f)
        return a; // a triangle without area: its corner stands for it
    // Inside, va, vb and vc are the unnormalised weights of the corners. For the same triangle and
    // the point (1,1,5) they are 128, 64 and 64, so v and w are both 0.25 and the result is
    // (1,1,0).
    const float v = vb / denom, w = vc / denom;
    lmVector3 out = along(a, ab, v);
    lmVector3 offset;
    lmVector3::Scale(offset, ac, w);
    lmVector3::Add(out, out, offset);
    return out;
}

void Level::CorrectUVs(const LevelDesc& desc)
{
    const lString& key = desc.UVCUTTextureHack;
    // An empty key turns the correction off, so it does not get as far as the texture name test.
    if (key.IsEmpty())
        return;
    lPrintf("Correcting UV's for %s...\n", key.CStr());
    ForEachOpaqueSurface(m_pMeshTree.Get(), [&](int m, lSceneMeshSurface& surface) {
        if (!surface.m_pMaterial ||
            !ContainsText(surface.m_pMaterial->m_layers[lSceneMeshMaterial::kBaseLayer].m_name.CStr(), key.CStr()) ||
            surface.m_vertices.IsEmpty())
            return;
        float uMin = surface.m_vertices[0].m_u, uMax = uMin, vMin = surface.m_vertices[0].m_v, vMax = vMin;
        for (const lSceneMeshVertex& v : surface.m_vertices) {
            uMin = std::fmin(uMin, v.m_u), uMax = std::fmax(uMax, v.m_u);
            vMin = std::fmin(vMin, v.m_v), vMax = std::fmax(vMax, v.m_v);
        }
        // A surface whose coordinates already lie within 0 to 4 on both axes keeps its shared
        // vertices; only the others pay for being cut apart.
        if (uMin >= 0.0f && uMax <= kUVLimit && vMin >= 0.0f && vMax <= kUVLimit)
            return;
        lPrintf("  Surface %d (%f->%f, %f->%f)\n", m, double(uMin), double(uMax), double(vMin), double(vMax));
        const int triangles = surface.m_indices.Size() / 3;
        // Unshared, every triangle takes three vertices of its own; 16-bit indices must still reach them.
        if (triangles * 3 > 0x10000) {
            lPrintf("  Surface %d has too many triangles to cut\n", m);
            return;
        }
        // Built in separate lists because the old vertices and indices are read until the last
        // triangle is done.
        lArray<lSceneMeshVertex> vertices;
        lArray<uint16_t> indices;
        for (int t = 0; t < triangles; ++t) {
            lSceneMeshVertex corner[3];
            for (int k = 0; k < 3; ++k)
                corner[k] = surface.m_vertices[surface.m_indices[3 * t + k]];
            // One whole number per axis is taken off all three corners, so a repeating texture
            // looks the same. For u values 5.2, 5.9 and 6.1 it is 5, leaving 0.2, 0.9 and 1.1; for
            // a lowest u of -0.3 it is -1, which moves the triangle up. The lowest corner lands
            // between 0 and 1, and the span of the triangle does not change. Neighbours may shift
            // by different amounts, which is why vertices cannot stay shared.
            const float du = std::floor(std::fmin(corner[0].m_u, std::fmin(corner[1].m_u, corner[2].m_u)));
            const float dv = std::floor(std::fmin(corner[0].m_v, std::fmin(corner[1].m_v, corner[2].m_v)));
            for (lSceneMeshVertex& v : corner) {
                v.m_u -= du;
                v.m_v -= dv;
                indices.Append(uint16_t(vertices.Size()));
                vertices.Append(v);
            }
        }
        surface.m_vertices = vertices;
        surface.m_indices = indices;
        // Comes after both lists are replaced, so that the surface is told of the change once they
        // match again.
        surface.VerticesChanged();
    });
    lPrintf("\n Ok\n");
}

// Overwrites the colours with a dark grey, so that the blue and red marks set afterwards stand
// out.
void Level::FadeAllVerts()
{
    lPrintf("Fading all verts...");
    ForEachOpaqueSurface(m_pMeshTree.Get(), [](int, lSceneMeshSurface& surface) {
        for (lSceneMeshVertex& v : surface.m_vertices)
            SetColour(v, 0.2f, 0.2f, 0.2f, 1.0f);
    });
    lPrintf("OK\n");
}

// Counts vertices, not triangles. Values equal to a limit are accepted, and a vertex out of range
// on both axes counts once.
int Level::FlagUVOverlimits(float minValue, float maxValue)
{
    int count = 0;
    ForEachOpaqueSurface(m_pMeshTree.Get(), [&](int, lSceneMeshSurface& surface) {
        for (lSceneMeshVertex& v : surface.m_vertices) {
            if (v.m_u < minValue || v.m_u > maxValue || v.m_v < minValue || v.m_v > maxValue) {
                SetColour(v, 0.0f, 0.0f, 1.0f, 1.0f);
                ++count;
            }
        }
    });
    return count;
}

int Level::FlagVeryCloseTris(float planarTolerance, float minPolyDist, float maxPolyDist)
{
    lPrintf("Checking for very close tris (this may take some time!)...\n");
    if (!m_pMeshTree)
        return 0;
    lArray<lSceneMeshSurface*> surfaces;
    lArray<MeshBounds> bounds;
    ForEachOpaqueSurface(m_pMeshTree.Get(), [&](int, lSceneMeshSurface& surface) {
        // The pointers stay good because the loops below change only vertex colours and never the
        // lists of surfaces.
        surfaces.Append(&surface);
        bounds.Append(Bounds(surface));
    });
    int count = 0;
    for (int a = 0; a < surfaces.Size(); ++a) {
        for (int b = 0; b < surfaces.Size(); ++b) {
            const float reach = std::fmax(bounds[a].reach, bounds[b].reach);
            // A cheap test ahead of the comparison of every triangle with every other: with
            // reaches of 10 and 4, surfaces whose centres are more than 10 apart are skipped.
            if (lmVector3::DistanceSquared(bounds[a].centre, bounds[b].centre) > reach * reach)
                continue;
            lSceneMeshSurface& sa = *surfaces[a];
            lSceneMeshSurface& sb = *surfaces[b];
            for (int ta = 0; ta + 2 < sa.m_indices.Size(); ta += 3) {
                const lmTri<float> triA(Corner(sa, ta, 0), Corner(sa, ta, 1), Corner(sa, ta, 2));
                lmPlane<3, float> planeA;
                // A triangle that yields no plane is left out, since there would be nothing to
                // compare.
                if (!planeA.FromPoints(triA.m_vA, triA.m_vB, triA.m_vC))
                    continue;
                for (int tb = 0; tb + 2 < sb.m_indices.Size(); tb += 3) {
                    // A surface is also compared with itself, so a triangle must be kept from
                    // matching itself.
                    if (a == b && ta == tb)
                        continue;
                    const lmTri<float> triB(Corner(sb, tb, 0), Corner(sb, tb, 1), Corner(sb, tb, 2));
                    lmPlane<3, float> planeB;
                    if (!planeB.FromPoints(triB.m_vA, triB.m_vB, triB.m_vC) || !Agree(planeA, planeB, planarTolerance))
                        continue;
                    // The gap is measured between the point of A nearest to B's centre and the
                    // point of B nearest to A's centre. This is an estimate that needs only two
                    // queries, not the exact smallest distance.
                    const lmVector3 onA = TriangleProximity(triA, Centre(triB));
                    const lmVector3 onB = TriangleProximity(triB, Centre(triA));
                    const float distance = std::sqrt(lmVector3::DistanceSquared(onA, onB));
                    // Both limits are exclusive, so with a minimum of 0 triangles whose two points
                    // coincide are not marked.
                    if (distance > minPolyDist && distance < maxPolyDist) {
                        MarkRed(sa, ta);
                        MarkRed(sb, tb);
                        // Both loops over the surfaces run over the full list, so a close pair is
                        // met in either order and adds 2 to the count.
                        ++count;
                    }
                }
            }
        }
    }
    return count;
}

void Level::ApplyLighting(const LevelDesc& desc)
{
    // Sky, scene lights and default lights all add to the same coefficients, so a relight has to
    // start from zero.
    m_skyLight.Clear();
    if (!desc.skyDomeSHName.IsEmpty()) {
        lPrintf("Loading sky light %s...", desc.skyDomeSHName.CStr());
        if (LoadSkyLight(m_skyLight, desc))
            lPrintf("Ok\n");
        else
            lPrintf("ERROR: Failed to load sky light\n");
    }
    if (desc.useSceneLights) {
        lPrintf("Lighting world mesh with ");
        lPrintf("%d lights...", m_lights.Size());
        for (const lSharedPtr<lSceneLight>& light : m_lights) {
            if (light->m_uType != lSceneLight::kType_Directional) {
                lPrintf("\n Ignoring non-directional light %s...", light->m_name.CStr());
                continue;
            }
            // The level's lights stand alone, so their local matrix is their world matrix; reading it
            // leaves the node's cached state, which the track data file keeps, as it was.
            lmVector3 direction;
            light->GetWorldDirection(direction, light->m_mLocal);
            m_skyLight.AddDirectional(direction, lmVector3(light->m_colour[0], light->m_colour[1], light->m_colour[2]));
        }
        lPrintf("Ok\n");
    }
    // The default pair is added on top of any sky light. The test looks at the list of lights, so
    // lights that were ignored above for their type still keep the default pair out.
    if (!desc.useSceneLights || m_lights.IsEmpty()) {
        lPrintf("%s", desc.useSceneLights ? "No lights, adding default light\n" : "Using default light\n");
        // Brings (3, 1, 0) and (0, 1, -3) to unit length, as 9 + 1 = 10.
        const float s = 1.0f / std::sqrt(10.0f);
        const lmVector3 grey(0.7f, 0.7f, 0.7f);
        m_skyLight.AddDirectional(lmVector3(3.0f * s, 1.0f * s, 0.0f), grey);
        m_skyLight.AddDirectional(lmVector3(0.0f, 1.0f * s, -3.0f * s), grey);
    }
    // Placed after the coefficients are filled: a bypassed track keeps the vertex colours it came
    // with, yet m_skyLight is still set.
    if (desc.bypassLighting) {
        lPrintf("Bypassed level lighting\n");
        return;
    }
    const lmVector3 up(0.0f, 1.0f, 0.0f);
    // Evaluated once, since it is the same for every vertex lit from above.
    const lmVector3 upColour = Evaluate(m_skyLight, up);
    ForEachOpaqueSurface(m_pMeshTree.Get(), [&](int, lSceneMeshSurface& surface) {
        const lSceneMeshMaterial* material = surface.m_pMaterial;
        // Surfaces of this material keep their colours. The material pointer can be null; such a
        // surface is lit by its normals.
        if (material && material->m_name == "occlusion")
            return;
        const bool fromAbove = material && LitFromAbove(*material);
        for (lSceneMeshVertex& v : surface.m_vertices) {
            const lmVector3 colour =
                fromAbove ? upColour : Evaluate(m_skyLight, lmVector3(v.m_normal[0], v.m_normal[1], v.m_normal[2]));
            // Light can add up to more than 1 and the harmonics can dip below 0, so each channel
            // is clamped. Alpha is left as it was.
            v.m_colour[0] = Clamp01(colour.x);
            v.m_colour[1] = Clamp01(colour.y);
            v.m_colour[2] = Clamp01(colour.z);
        }
        surface.VerticesChanged();
    });
}

void LevelBuilder::Light()
{
    // Runs first because it may rebuild vertex lists: the colours then go onto the final vertices,
    // and the range check below judges the corrected coordinates.
    m_level.CorrectUVs(m_desc);
    if (!m_desc.markInvalidUVRanges && !m_desc.markVeryClosePolys) {
        // Lighting and diagnostics exclude each other, as both write the vertex colours. When
        // either mark is asked for, ApplyLighting does not run and m_skyLight is not filled here.
        m_level.ApplyLighting(m_desc);
        return;
    }
    m_level.FadeAllVerts();
    if (m_desc.markInvalidUVRanges) {
        const int count = m_level.FlagUVOverlimits(m_desc.minUVValue, m_desc.maxUVValue);
        if (count > 0)
            lPrintf("WARNING: Vertex data contains %i UV overlimits\n", count);
    }
    // Runs after the range check, so a vertex that fails both checks ends up red and not blue.
    if (m_desc.markVeryClosePolys) {
        const int count = m_level.FlagVeryCloseTris(m_desc.planarTolerance, m_desc.minPolyDist, m_desc.maxPolyDist);
        if (count > 0)
            lPrintf("\nWARNING: Tri data contains %i proximity warnings\n", count);
        else
            lPrintf("OK\n");
    }
}

} // namespace Kelvane_lib
