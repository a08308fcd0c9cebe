// The texture resource manager: the case-insensitive name cache, the search of the image files, the
// conversion to a power-of-two lImageFormat::ARGB_8888 chain and the default texture.
#include "kelvane/scene/lresourcemanager.h"

#include "kelvane/containers/larray.h"
#include "kelvane/containers/lsharedptr.h"
#include "kelvane/containers/lstring.h"
#include "kelvane/image/limage.h"
#include "kelvane/platform/lfile.h"
#include "kelvane/platform/llog.h"

#include <strings.h>

namespace Kelvane_lib {

class lResourceManager::Impl {
public:
    struct Entry {
        RcPtr<lrTextureResourcePC> m_texture; // null: a remembered miss
        lString m_name;                       // as it was asked for
    };

    Impl();
    RcPtr<lrTextureResourcePC> GetTexture(const char* name);
    RcPtr<lrTextureResourcePC> LoadTextureFile(const char* name);
    static lImage* ConvertToTexture(const lImage& image);

    RcPtr<lrTextureResourcePC> m_defaultTexture;
    lArray<Entry> m_textures;
    lArray<lString> m_texturePaths; // one empty path: names are relative to the current directory
};

namespace {

// Made at first use, so that it goes (with its textures) before the layers below it at exit.
lSharedPtr<lResourceManager::Impl>& Manager()
{
    static lSharedPtr<lResourceManager::Impl> manager;
    return manager;
}

// The 8 x 8 default: red on both diagonals, elsewhere 4 x 4 cells of grey and black.
RcPtr<lrTextureResourcePC> MakeDefaultTexture()
{
    RcPtr<lrTextureResourcePC> texture(lrTextureResourcePC::Create(8, 8, 1, static_cast<uint32_t>(lImageFormat::ARGB_8888)));
    if (!texture || !texture->m_pData)
        return texture;
    uint8_t* p = texture->m_pData; // B, G, R, A in memory
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j, p += 4) {
            uint8_t r = 0, g = 0, b = 0;
            if (j == i || j == 7 - i)
                r = 255;
            else if (((i >> 2) & 1) == ((j >> 2) & 1))
                r = g = b = 128;
            p[0] = b;
            p[1] = g;
            p[2] = r;
            p[3] = 255;
        }
    }
    return texture;
}

} // namespace

lResourceManager::Impl::Impl() : m_defaultTexture(MakeDefaultTexture()) { m_texturePaths.Append(lString("")); }

RcPtr<lrTextureResourcePC> lResourceManager::Impl::GetTexture(const char* name)
{
    if (!name || !*name)
        return m_defaultTexture;
    for (const Entry& e : m_textures) {
        if (strcasecmp(e.m_name.CStr(), name) == 0)
            return e.m_texture ? e.m_texture : m_defaultTexture;
    }
    Entry entry;
    entry.m_name = name;
    entry.m_texture = LoadTextureFile(name);
    if (!entry.m_texture)
        lPrintf("Failed to Load %s\n", name);
    m_textures.Append(entry);
    return entry.m_texture ? entry.m_texture : m_defaultTexture;
}

RcPtr<lrTextureResourcePC> lResourceManager::Impl::LoadTextureFile(const char* name)
{
    static const char* const kExtensions[] = {".lmg", ".tga", ".bmp", ".jpg", ".png", ".dds"};
    for (const lString& path : m_texturePaths) {
        const lString base = path + lString(name);
        for (const char* extension : kExtensions) {
            const lString file = base + lString(extension);
            if (!lPlatform_FileExists(file.CStr()))
                continue;
            // The first file found decides, even when it fails to load.
            lImage* image = lImage::Import(file.CStr());
            if (!image)
                return RcPtr<lrTextureResourcePC>();
            lImage* converted = ConvertToTexture(*image);
            delete image;
            RcPtr<lrTextureResourcePC> texture(converted ? lrTextureResourcePC::CreateFromImage(*converted) : nullptr);
            delete converted;
            return texture;
        }
    }
    return RcPtr<lrTextureResourcePC>();
}

lImage* lResourceManager::Impl::ConvertToTexture(const lImage& image)
{
    uint32_t w = 4, h = 4;
    while (w < image.GetWidth())
        w *= 2;
    while (h < image.GetHeight())
        h *= 2;
    uint32_t m = 1, n = 1;
    while ((w >> m) > 7)
        ++m;
    while ((h >> n) > 7)
        ++n;
    const uint32_t mips = m < n ? m : n;
    lPrintf("Loaded texture %dx%d, converting to %d, %d (%d) %s\n", static_cast<int>(image.GetWidth()),
            static_cast<int>(image.GetHeight()), static_cast<int>(w), static_cast<int>(h), static_cast<int>(mips),
            lImageFormat_GetName(lImageFormat::ARGB_8888));
    return image.Convert(w, h, mips, lImageFormat::ARGB_8888, 2, 0, 1, nullptr);
}

void lResourceManager::Init()
{
    if (Manager())
        return;
    lPrintf("lResourceManager::Init: Initialising resource manager\n");
    Manager() = lSharedPtr<Impl>(new Impl);
}

RcPtr<lrTextureResourcePC> lResourceManager::GetTexture(const char* name)
{
    Init();
    return Manager()->GetTexture(name);
}

} // namespace Kelvane_lib
