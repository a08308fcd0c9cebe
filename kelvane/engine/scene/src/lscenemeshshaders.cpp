// The two caches of generated mesh shaders, the vertex-shader profile they compile to, and the
// configurations compiled ahead at start-up.
#include "lscenemeshshader.h"

#include "kelvane/platform/llog.h"
#include "kelvane/render/lrender.h"
#include "kelvane/scene/lscenemesh.h"

namespace Kelvane_lib {

namespace {

// Holds the caller's pointer, not a copy of the string, so the string must outlive later shader
// generation.
const char* g_pVertexProfile = "vs_2_0";
const char kPixelProfile[] = "ps_2_0";

// Made at first use, so that they go before the render module's own state at exit. The shaders give
// their Direct3D objects back at lRender::Release and are deleted with the caches.
struct ShaderCaches {
    // The arrays own the shaders through raw pointers. Growth may move the entries but not the
    // shader objects, so a shader pointer stays good until Free, while a reference to an entry may
    // not outlast the next Append.
    lArray<MeshDrawShader::vshaderHLSL, TArrayTrait<3, 8, 16>> m_Vertex;
    lArray<MeshDrawShader::pshaderHLSL, TArrayTrait<3, 8, 16>> m_Pixel;
    ~ShaderCaches() { Free(); }
    void Free()
    {
        for (MeshDrawShader::vshaderHLSL& e : m_Vertex)
            delete e.m_pShader;
        for (MeshDrawShader::pshaderHLSL& e : m_Pixel)
            delete e.m_pShader;
        // Clearing after the deletes lets Free run more than once: after ReleaseCaches the
        // destructor finds empty arrays and deletes nothing twice.
        m_Vertex.Clear();
        m_Pixel.Clear();
    }
};

ShaderCaches& Caches()
{
    static ShaderCaches caches;
    return caches;
}

using Key = MeshDrawShader::VertexKey;

// The configurations of the game's common draws.
Key Make(uint32_t points, uint32_t directionals, bool harmonics, uint32_t fog, bool specular, uint32_t bones,
         bool vertexColours)
{
    // Spot lights, per-pixel lighting and shadow keep the defaults of VertexKey, so no precompiled
    // entry covers a draw that uses them.
    Key k;
    k.m_uPointLights = points;
    k.m_uDirLights = directionals;
    k.m_bHarmonics = harmonics;
    k.m_uFogMode = fog;
    k.m_bSpecular = specular;
    k.m_uBoneCount = bones;
    k.m_bVertexColours = vertexColours;
    return k;
}

// Make runs during static initialisation, so the table must not be read from another file's static
// constructors. The lookup is exact: a draw with bone count 3 does not find the entries made for
// 4.
const Key kPrecompiled[] = {
    Make(0, 0, true, 0, false, 0, false),  // harmonics
    Make(0, 0, false, 0, false, 0, true),  // vertex colours only
    Make(0, 2, false, 0, true, 0, false),  // two directional lights, specular
    Make(0, 0, true, 1, false, 0, false),  // harmonics, linear fog
    Make(0, 0, true, 1, false, 4, false),  // harmonics, four bones, linear fog
    Make(0, 0, true, 0, false, 4, false),  // harmonics, four bones
    Make(0, 0, false, 1, false, 0, true),  // vertex colours only, linear fog
    Make(2, 0, false, 0, false, 0, false), // two point lights
    Make(2, 0, false, 0, true, 0, false),  // two point lights, specular
    Make(0, 2, false, 0, false, 4, false), // two directional lights, four bones
};

} // namespace

// Each field of the key takes part. A field added to VertexKey must be added here too, or a draw
// could get a cached shader generated for another configuration.
bool MeshDrawShader::VertexKey::operator==(const VertexKey& o) const
{
    return m_uPointLights == o.m_uPointLights && m_uDirLights == o.m_uDirLights && m_uSpotLights == o.m_uSpotLights &&
           m_bHarmonics == o.m_bHarmonics && m_uFogMode == o.m_uFogMode && m_bSpecular == o.m_bSpecular &&
           m_uBoneCount == o.m_uBoneCount && m_bVertexColours == o.m_bVertexColours && m_bPerPixel == o.m_bPerPixel &&
           m_bShadow == o.m_bShadow;
}

// Affects shaders generated from now on; cached ones keep the profile they were made with. To
// reach the precompiled set, the call has to come before PrecompileShaders.
void lSceneMesh::SetVertexShaderProfile(const char* profile)
{
    g_pVertexProfile = profile;
    lPrintf("lSceneMesh compiling to Vertex Shader version %s\n", profile ? profile : "");
}

// Appends without looking for an existing entry, so callers should go through GetVertexShader; a
// second direct call with the same key would add a duplicate that the search does not reach.
const MeshDrawShader::vshaderHLSL& MeshDrawShader::GenerateVertexShader(const VertexKey& key)
{
    lShaderText text;
    uint32_t firstBone = 0;
    VertexShaderText(key, text, &firstBone);
    vshaderHLSL entry;
    entry.m_pShader = new lrHLSLVertexShaderInline(text.CStr(), g_pVertexProfile, "main");
    entry.m_Key = key;
    entry.m_uFirstLightRegister = lMeshRegisters::kFirstLight;
    entry.m_uFirstBoneRegister = firstBone;
    lArray<vshaderHLSL, TArrayTrait<3, 8, 16>>& cache = Caches().m_Vertex;
    cache.Append(entry);
    // Fog mode, per-pixel lighting and shadow are not printed, so different keys can produce the
    // same line.
    lPrintf("Generating shader (%s) with %d point lights, %d dir lights, %d spot lights, SH%d, Specular%d, "
            "VertexCols%d, boneCount %d\n",
            g_pVertexProfile ? g_pVertexProfile : "", static_cast<int>(key.m_uPointLights),
            static_cast<int>(key.m_uDirLights), static_cast<int>(key.m_uSpotLights), key.m_bHarmonics ? 1 : 0,
            key.m_bSpecular ? 1 : 0, key.m_bVertexColours ? 1 : 0, static_cast<int>(key.m_uBoneCount));
    // Refers into the array and may become invalid when the next shader is added; copy what is
    // needed at once.
    return cache[cache.Size() - 1];
}

const MeshDrawShader::pshaderHLSL& MeshDrawShader::GeneratePixelShader(uint32_t points, uint32_t directionals,
                                                                       uint32_t spots, bool specular)
{
    lShaderText text;
    PixelShaderText(points, directionals, spots, specular, text);
    pshaderHLSL entry;
    entry.m_pShader = new lrHLSLPixelShaderInline(text.CStr(), kPixelProfile, "main");
    entry.m_uPointLights = points;
    entry.m_uDirLights = directionals;
    entry.m_uSpotLights = spots;
    entry.m_bSpecular = specular;
    entry.m_uFirstLightRegister = lMeshRegisters::kPixelFirstLight;
    lArray<pshaderHLSL, TArrayTrait<3, 8, 16>>& cache = Caches().m_Pixel;
    cache.Append(entry);
    lPrintf("Generating pixel shader (%s) with %d point lights, %d dir lights, %d spot lights, Specular%d\n",
            kPixelProfile, static_cast<int>(points), static_cast<int>(directionals), static_cast<int>(spots),
            specular ? 1 : 0);
    return cache[cache.Size() - 1];
}

// Searches linearly and generates on a miss, so the first draw of a new configuration bears the
// cost of building its text and shader. Either register pointer may be null. The shader still
// belongs to the cache, and the caller must not delete it.
lrHLSLVertexShaderInline* MeshDrawShader::GetVertexShader(const VertexKey& key, uint32_t* firstLightRegister,
                                                          uint32_t* firstBoneRegister)
{
    const vshaderHLSL* found = nullptr;
    for (const vshaderHLSL& e : Caches().m_Vertex) {
        if (e.m_Key == key) {
            found = &e;
            break;
        }
    }
    if (!found)
        found = &GenerateVertexShader(key);
    if (firstLightRegister)
        *firstLightRegister = found->m_uFirstLightRegister;
    if (firstBoneRegister)
        *firstBoneRegister = found->m_uFirstBoneRegister;
    return found->m_pShader;
}

// The three light counts and the specular flag are the whole key here. Fog, bones and shadow do
// not alter the pixel text, so vertex configurations that differ in those can share one pixel
// shader.
lrHLSLPixelShaderInline* MeshDrawShader::GetPixelShader(uint32_t points, uint32_t directionals, uint32_t spots,
                                                        bool specular, uint32_t* firstLightRegister)
{
    const pshaderHLSL* found = nullptr;
    for (const pshaderHLSL& e : Caches().m_Pixel) {
        if (e.m_uPointLights == points && e.m_uDirLights == directionals && e.m_uSpotLights == spots &&
            e.m_bSpecular == specular) {
            found = &e;
            break;
        }
    }
    if (!found)
        found = &GeneratePixelShader(points, directionals, spots, specular);
    if (firstLightRegister)
        *firstLightRegister = found->m_uFirstLightRegister;
    return found->m_pShader;
}

const MeshDrawShader::VertexKey* MeshDrawShader::PrecompiledKeys(int* count)
{
    *count = static_cast<int>(sizeof kPrecompiled / sizeof kPrecompiled[0]);
    return kPrecompiled;
}

void MeshDrawShader::Precompile()
{
    IDirect3DDevice9* device = lRender::GetDevice();
    for (const VertexKey& key : kPrecompiled) {
        lrHLSLVertexShaderInline* shader = GetVertexShader(key, nullptr, nullptr);
        // Without a device the shaders are still generated and cached; only the creation of their
        // Direct3D objects is left out.
        if (shader && device)
            shader->Create(device);
    }
    lPrintf("Shaders precompiled\n");
}

// Shader pointers obtained earlier dangle after this. The caches stay usable, and the next request
// generates its shader again.
void MeshDrawShader::ReleaseCaches() { Caches().Free(); }

void lSceneMesh::PrecompileShaders() { MeshDrawShader::Precompile(); }

} // namespace Kelvane_lib
