// Textures on the recording device: what CreateTexture refuses, level sizes and pitches, locks and
// level surfaces, and the reference rules, with no display needed.
#include "compat/d3d9.h"
#include "compat/d3d9hooks.h"
#include "device_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks what creation refuses, how level sizes and pitches come out, and how locks, level
// surfaces and bindings behave on a device that records. SetUp gives each test a fresh 64 x 64
// device, and a test then creates textures, mostly through Make, in the managed pool unless its
// subject is another one. Textures and surfaces that a test obtains are released before it ends,
// because the inherited TearDown expects the device's last Release to return 0.
class RecordedTexture : public DeviceTest {
protected:
    void SetUp() override { OpenDevice(compat::d3d9::Backend::Recording, WS_POPUP, 64, 64, false); }

    // The caller owns the one reference of the returned texture. A refused creation is recorded as
    // a failure but does not stop the test, since gtest's fatal ASSERT macros cannot be used in a
    // function that returns a value.
    IDirect3DTexture9* Make(UINT width, UINT height, UINT levels, D3DFORMAT format, DWORD usage = 0,
                            D3DPOOL pool = D3DPOOL_MANAGED)
    {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, levels, usage, format, pool, &t, nullptr), D3D_OK);
        return t;
    }
};

TEST_F(RecordedTexture, CreateRefusesWhatADriverWould)
{
    struct Case {
        UINT width, height, levels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
        HRESULT expected;
    };
    // The first eight rows expect D3DERR_INVALIDCALL, for sizes, level counts, usages or pools
    // that do not go together. The last six expect D3DERR_NOTAVAILABLE, for formats and uses the
    // device does not offer. An 8 x 8 chain is 8, 4, 2, 1, so five levels is one too many.
    const Case cases[] = {
        {0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {8192, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {8, 8, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL}, // the chain has 4
        {8, 8, 1, D3DUSAGE_WRITEONLY, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DERR_INVALIDCALL},
        {8, 8, 1, D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
        {8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, D3DERR_INVALIDCALL},
        {8, 8, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, D3DERR_NOTAVAILABLE},
        {8, 8, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, D3DERR_NOTAVAILABLE},
        {8, 8, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, D3DERR_NOTAVAILABLE},
        {8, 8, 1, 0, D3DFMT_A16B16G16R16F, D3DPOOL_MANAGED, D3DERR_NOTAVAILABLE},
        {8, 8, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, D3DERR_NOTAVAILABLE},
        {8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_DXT1, D3DPOOL_DEFAULT, D3DERR_NOTAVAILABLE},
    };
    for (const Case& c : cases) {
        // Starts as a non-null value that is never dereferenced, so the null check below proves
        // that a refused call clears the output instead of leaving it untouched.
        IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_EQ(device->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool, &t, nullptr),
                  c.expected)
            << c.width << "x" << c.height << " levels " << c.levels << " usage " << c.usage << " format " << c.format;
        EXPECT_EQ(t, nullptr);
    }
}

TEST_F(RecordedTexture, LevelsHalveDownToOnePixel)
{
    IDirect3DTexture9* t = Make(256, 64, 0, D3DFMT_A8R8G8B8);
    // Fatal, because the loop below relies on there being nine levels to compare with the table.
    ASSERT_EQ(t->GetLevelCount(), 9u) << "0 levels asks for the whole chain";
    // Each side halves by itself and stops at 1: the height gets there at level 6, while the width
    // goes on to level 8. The longer side therefore sets the length of the chain.
    const UINT sizes[9][2] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (UINT level = 0; level < 9; ++level) {
        D3DSURFACE_DESC d;
        ASSERT_EQ(t->GetLevelDesc(level, &d), D3D_OK);
        EXPECT_EQ(d.Width, sizes[level][0]) << level;
        EXPECT_EQ(d.Height, sizes[level][1]) << level;
        EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
    }
    D3DSURFACE_DESC d;
    // Levels count from 0, so 9 is the first index past the end.
    EXPECT_EQ(t->GetLevelDesc(9, &d), D3DERR_INVALIDCALL);
    t->Release();
}

TEST_F(RecordedTexture, PitchesAreThoseOfRowsOrOfBlockRows)
{
    struct Case {
        D3DFORMAT format;
        INT pitch0; // 8 x 8
        INT pitch3; // 1 x 1
    };
    // An uncompressed pitch is the width times the bytes of a texel, with no padding: R8G8B8 gives
    // 8 * 3 = 24, and 3 at one texel. A DXT pitch covers a row of 4 x 4 blocks: 8 texels are two
    // blocks, so 16 bytes for DXT1 and 32 for DXT2 and DXT5. The 1 x 1 level still takes one whole
    // block.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 32, 4}, {D3DFMT_X8B8G8R8, 32, 4}, {D3DFMT_R8G8B8, 24, 3}, {D3DFMT_R5G6B5, 16, 2},
        {D3DFMT_A4R4G4B4, 16, 2}, {D3DFMT_V8U8, 16, 2},     {D3DFMT_A8, 8, 1},      {D3DFMT_L8, 8, 1},
        {D3DFMT_DXT1, 16, 8},     {D3DFMT_DXT2, 32, 16},    {D3DFMT_DXT5, 32, 16},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* t = Make(8, 8, 4, c.format);
        // Make lets the test go on after a refused format, so this stops it before the null
        // pointer is used.
        ASSERT_NE(t, nullptr) << c.format;
        D3DLOCKED_RECT r;
        ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
        EXPECT_EQ(r.Pitch, c.pitch0) << c.format;
        t->UnlockRect(0);
        ASSERT_EQ(t->LockRect(3, &r, nullptr, 0), D3D_OK);
        EXPECT_EQ(r.Pitch, c.pitch3) << c.format;
        t->UnlockRect(3);
        t->Release();
    }
}

TEST_F(RecordedTexture, LocksAreOneALevelAndReachTheSameBytesThroughTheSurface)
{
    IDirect3DTexture9* t = Make(16, 16, 2, D3DFMT_A8R8G8B8);
    // The address in `whole` is compared with later locks after its own lock has ended, so the
    // test also requires a level's storage to stay in place between locks.
    D3DLOCKED_RECT whole, again, other;
    ASSERT_EQ(t->LockRect(0, &whole, nullptr, 0), D3D_OK);
    EXPECT_EQ(t->LockRect(0, &again, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->LockRect(1, &other, nullptr, 0), D3D_OK) << "another level locks beside it";
    // Read back further down through the level's surface, which shows that the bytes outlive the
    // unlock.
    std::memcpy(whole.pBits, "texel", 5);
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->UnlockRect(1), D3D_OK);
    EXPECT_EQ(t->LockRect(2, &other, nullptr, 0), D3DERR_INVALIDCALL);

    // A rectangle starts its pointer at its first texel; one that leaves the level is refused.
    const RECT inside = {2, 3, 6, 5};
    ASSERT_EQ(t->LockRect(0, &again, &inside, D3DLOCK_READONLY), D3D_OK);
    // The pitch is 16 * 4 = 64 bytes, so row 3 starts at 192 and texel 2 lies 8 bytes further, at
    // 200.
    EXPECT_EQ(static_cast<BYTE*>(again.pBits) - static_cast<BYTE*>(whole.pBits), 3 * 64 + 2 * 4);
    t->UnlockRect(0);
    // The first passes the right edge (17 of 16), the second has no width, and the third starts
    // left of the level.
    const RECT outside[] = {{0, 0, 17, 4}, {4, 4, 4, 8}, {-1, 0, 4, 4}};
    for (const RECT& r : outside)
        EXPECT_EQ(t->LockRect(0, &again, &r, 0), D3DERR_INVALIDCALL);

    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(0, &level), D3D_OK);
    D3DLOCKED_RECT viaSurface;
    ASSERT_EQ(level->LockRect(&viaSurface, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(viaSurface.pBits, whole.pBits);
    EXPECT_EQ(std::memcmp(viaSurface.pBits, "texel", 5), 0);
    EXPECT_EQ(t->LockRect(0, &again, nullptr, 0), D3DERR_INVALIDCALL) << "the surface holds the level's lock";
    EXPECT_EQ(level->UnlockRect(), D3D_OK);
    IDirect3DSurface9* same = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(0, &same), D3D_OK);
    // Asking again gives the same surface object, but each call adds a reference, so both pointers
    // are released.
    EXPECT_EQ(same, level);
    same->Release();
    level->Release();
    t->Release();
}

TEST_F(RecordedTexture, BlockFormatsLockWholeBlocks)
{
    // In blocks this level is four wide and two high; at 16 bytes a block, one block row takes 64
    // bytes.
    IDirect3DTexture9* t = Make(16, 8, 1, D3DFMT_DXT5);
    D3DLOCKED_RECT whole, part;
    ASSERT_EQ(t->LockRect(0, &whole, nullptr, D3DLOCK_READONLY), D3D_OK);
    t->UnlockRect(0);
    const RECT blocks = {4, 4, 16, 8};
    ASSERT_EQ(t->LockRect(0, &part, &blocks, 0), D3D_OK);
    EXPECT_EQ(static_cast<BYTE*>(part.pBits) - static_cast<BYTE*>(whole.pBits), 64 + 16) << "one block row, one block";
    t->UnlockRect(0);
    // Only the left edge, 2, is off the four-texel grid, and that is enough for a refusal.
    const RECT split = {2, 0, 8, 4};
    EXPECT_EQ(t->LockRect(0, &part, &split, 0), D3DERR_INVALIDCALL);
    t->Release();
}

TEST_F(RecordedTexture, OnlyManagedAndDynamicTexturesLockAndOnlyTargetsAreDrawnInto)
{
    // These three differ only in usage, so any difference in how they lock or bind comes from the
    // usage flags.
    IDirect3DTexture9* plain = Make(8, 8, 1, D3DFMT_A8R8G8B8, 0, D3DPOOL_DEFAULT);
    IDirect3DTexture9* dynamic = Make(8, 8, 1, D3DFMT_A8R8G8B8, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT);
    IDirect3DTexture9* target = Make(8, 8, 1, D3DFMT_A8R8G8B8, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    D3DLOCKED_RECT r;
    EXPECT_EQ(plain->LockRect(0, &r, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(target->LockRect(0, &r, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(dynamic->LockRect(0, &r, nullptr, D3DLOCK_DISCARD), D3D_OK);
    dynamic->UnlockRect(0);

    IDirect3DSurface9* drawn = nullptr;
    IDirect3DSurface9* notDrawn = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &drawn), D3D_OK);
    ASSERT_EQ(dynamic->GetSurfaceLevel(0, &notDrawn), D3D_OK);
    D3DSURFACE_DESC d;
    drawn->GetDesc(&d);
    EXPECT_EQ(d.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(device->SetRenderTarget(0, drawn), D3D_OK);
    EXPECT_EQ(device->SetRenderTarget(0, notDrawn), D3DERR_INVALIDCALL);
    // The target refuses a lock through its surface just as it did through the texture.
    EXPECT_EQ(drawn->LockRect(&r, nullptr, 0), D3DERR_INVALIDCALL);

    // The target keeps its texture alive while the device draws into it.
    drawn->Release();
    // The test now holds no reference to the target; only the device's binding can keep it.
    target->Release();
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    IDirect3DSurface9* current = nullptr;
    ASSERT_EQ(device->GetRenderTarget(0, &current), D3D_OK);
    EXPECT_EQ(current->GetDesc(&d), D3D_OK);
    // Tells the texture's level from the back buffer, which is 64 wide.
    EXPECT_EQ(d.Width, 8u);
    current->Release();
    // Binding the back buffer again ends the device's hold on the target before teardown.
    EXPECT_EQ(device->SetRenderTarget(0, back), D3D_OK);
    back->Release();
    notDrawn->Release();
    dynamic->Release();
    plain->Release();
}

TEST_F(RecordedTexture, BindingsHoldTexturesAndRefuseStrangers)
{
    IDirect3DTexture9* t = Make(4, 4, 1, D3DFMT_A8R8G8B8);
    ASSERT_EQ(device->SetTexture(3, t), D3D_OK);
    EXPECT_EQ(t->Release(), 0u) << "the device's hold is no reference";
    IDirect3DBaseTexture9* bound = nullptr;
    // GetTexture gives out a new reference to a texture whose count had fallen to 0, so `bound`
    // needs a Release of its own.
    ASSERT_EQ(device->GetTexture(3, &bound), D3D_OK);
    EXPECT_EQ(bound, t);
    EXPECT_EQ(bound->GetLevelCount(), 1u);
    bound->Release();
    // The device was the last holder, so `t` must not be used after this.
    EXPECT_EQ(device->SetTexture(3, nullptr), D3D_OK);
    EXPECT_EQ(device->SetTexture(16, nullptr), D3DERR_INVALIDCALL);

    // A texture of another device cannot be bound here.
    HWND otherWindow = MakeTestWindow(WS_POPUP, 32, 32);
    D3DPRESENT_PARAMETERS params = WindowedParams(otherWindow, false);
    IDirect3DDevice9* other = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, otherWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &other),
              D3D_OK);
    IDirect3DTexture9* foreign = nullptr;
    ASSERT_EQ(other->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &foreign, nullptr), D3D_OK);
    // Both devices come from the same IDirect3D9 object, yet a texture stays tied to the device
    // that created it.
    EXPECT_EQ(device->SetTexture(0, foreign), D3DERR_INVALIDCALL);
    foreign->Release();
    // The foreign texture goes first, then the device, then its window; the 0 shows that nothing
    // still refers to the second device.
    EXPECT_EQ(other->Release(), 0u);
    DestroyWindow(otherWindow);
}

} // namespace
