// Buffers, declarations and the draw call's Direct3D rules on the recording device: no display needed.
#include "compat/d3d9.h"
#include "compat/d3d9hooks.h"
#include "device_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks which buffer, lock, declaration, draw and reset requests the device accepts, on a back
// end that records and needs no display. Most tests walk a table of requests and compare the
// result code, and where an object or pointer comes back, they also check that a refusal leaves it
// null.
class RecordedDraw : public DeviceTest {
protected:
    void SetUp() override { OpenDevice(compat::d3d9::Backend::Recording, WS_POPUP, 64, 64, false); }

    // The caller owns the returned buffer and must release it; a default-pool buffer left alive
    // would make a later Reset fail.
    IDirect3DVertexBuffer9* Vertices(UINT length, DWORD usage = D3DUSAGE_WRITEONLY, D3DPOOL pool = D3DPOOL_DEFAULT)
    {
        IDirect3DVertexBuffer9* b = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(length, usage, 0, pool, &b, nullptr), D3D_OK);
        return b;
    }
};

TEST_F(RecordedDraw, BufferRequestsDirect3DRefuses)
{
    struct Case {
        UINT length;
        DWORD usage;
        D3DPOOL pool;
        bool index;
        D3DFORMAT format;
    };
    // Each row has one fault: zero length, dynamic use in the managed pool, render target use, the
    // scratch pool, a colour format for indices, and dynamic managed indices.
    const Case refused[] = {
        {0, 0, D3DPOOL_DEFAULT, false, D3DFMT_UNKNOWN},
        {64, D3DUSAGE_DYNAMIC, D3DPOOL_MANAGED, false, D3DFMT_UNKNOWN},
        {64, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, false, D3DFMT_UNKNOWN},
        {64, 0, D3DPOOL_SCRATCH, false, D3DFMT_UNKNOWN},
        {64, 0, D3DPOOL_DEFAULT, true, D3DFMT_A8R8G8B8},
        {64, D3DUSAGE_DYNAMIC, D3DPOOL_MANAGED, true, D3DFMT_INDEX16},
    };
    for (const Case& c : refused) {
        if (c.index) {
            // Starts as a non-null dummy, so the check below proves that the refused call itself
            // wrote null.
            IDirect3DIndexBuffer9* b = reinterpret_cast<IDirect3DIndexBuffer9*>(1);
            EXPECT_EQ(device->CreateIndexBuffer(c.length, c.usage, c.format, c.pool, &b, nullptr), D3DERR_INVALIDCALL);
            EXPECT_EQ(b, nullptr);
        } else {
            IDirect3DVertexBuffer9* b = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
            EXPECT_EQ(device->CreateVertexBuffer(c.length, c.usage, 0, c.pool, &b, nullptr), D3DERR_INVALIDCALL);
            EXPECT_EQ(b, nullptr);
        }
    }
    IDirect3DVertexBuffer9* b = nullptr;
    // Length, usage and pool are acceptable here, so the FVF alone causes the refusal.
    EXPECT_EQ(device->CreateVertexBuffer(64, 0, 0x102 /* an FVF */, D3DPOOL_DEFAULT, &b, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(RecordedDraw, LocksStayInsideTheBufferOneAtATime)
{
    IDirect3DVertexBuffer9* b = Vertices(100, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
    struct Case {
        UINT offset, size;
        bool ok;
    };
    // Offset plus size may reach 100 but not pass it: 99 + 1 fits, 99 + 2 does not. A size of 0 is
    // accepted at 0 and 40, but not at 101, which is past the end.
    const Case cases[] = {{0, 100, true}, {0, 0, true}, {99, 1, true}, {40, 0, true},
                          {99, 2, false}, {101, 0, false}, {100, 1, false}};
    for (const Case& c : cases) {
        void* p = nullptr;
        EXPECT_EQ(SUCCEEDED(b->Lock(c.offset, c.size, &p, D3DLOCK_DISCARD)), c.ok) << c.offset << "+" << c.size;
        EXPECT_EQ(p != nullptr, c.ok);
        if (c.ok) {
            EXPECT_EQ(b->Unlock(), D3D_OK);
        }
    }
    void* p = nullptr;
    ASSERT_EQ(b->Lock(10, 4, &p, 0), D3D_OK);
    void* q = nullptr;
    // Refused although bytes 20-23 do not overlap the locked 10-13: the limit is per buffer, not
    // per range. The first lock stays valid and is written through next.
    EXPECT_EQ(b->Lock(20, 4, &q, 0), D3DERR_INVALIDCALL) << "one lock at a time";
    std::memcpy(p, "abcd", 4);
    EXPECT_EQ(b->Unlock(), D3D_OK);
    // An unlock without a matching lock is an error, so the refused second lock must not have been
    // counted.
    EXPECT_EQ(b->Unlock(), D3DERR_INVALIDCALL);
    ASSERT_EQ(b->Lock(10, 4, &p, 0), D3D_OK);
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0) << "the bytes stay in the buffer";
    b->Unlock();
    // A lock the test asks to fail fails once, and the next one works.
    ASSERT_TRUE(compat::d3d9::FailLocks(device, 1));
    EXPECT_EQ(b->Lock(0, 4, &p, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(b->Lock(0, 4, &p, 0), D3D_OK);
    b->Unlock();
    b->Release();
}

TEST_F(RecordedDraw, DeclarationsAreCheckedToTheirEnd)
{
    const D3DVERTEXELEMENT9 good[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                      {1, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                      D3DDECL_END()};
    IDirect3DVertexDeclaration9* d = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(good, &d), D3D_OK);
    D3DVERTEXELEMENT9 back[4] = {};
    UINT count = 0;
    EXPECT_EQ(d->GetDeclaration(back, &count), D3D_OK);
    // The end marker counts too: two elements and the marker make 3.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(back[1].Offset, 16);
    // Stream 0xFF is what identifies the end marker.
    EXPECT_EQ(back[2].Stream, 0xFF);
    d->Release();
    // In order: the same usage and index twice, stream 16 when the last is 15, type number 9, and
    // an offset of 2, which is not a multiple of 4. Spare slots are filled with end markers.
    const D3DVERTEXELEMENT9 bad[][3] = {
        {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()},
        {{16, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END(), D3DDECL_END()},
        {{0, 0, 9, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END(), D3DDECL_END()},
        {{0, 2, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END(), D3DDECL_END()},
    };
    for (const auto& elements : bad) {
        d = reinterpret_cast<IDirect3DVertexDeclaration9*>(1);
        EXPECT_EQ(device->CreateVertexDeclaration(elements, &d), D3DERR_INVALIDCALL);
        EXPECT_EQ(d, nullptr);
    }
}

TEST_F(RecordedDraw, DrawsNeedASceneAndStayInsideTheIndices)
{
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {1, 0, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* d = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &d), D3D_OK);
    IDirect3DVertexBuffer9* v = Vertices(36 * 3);
    IDirect3DIndexBuffer9* i = nullptr;
    // Twelve bytes of 16-bit indices make 6 indices, the limit that the draws below are measured
    // against.
    ASSERT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &i, nullptr), D3D_OK);
    // From here each refused draw is followed by one more missing piece, so each refusal has a
    // single new cause.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL) << "no scene";
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL) << "nothing bound";
    device->SetVertexDeclaration(d);
    device->SetIndices(i);
    device->SetStreamSource(0, v, 0, 36);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL)
        << "stream 1 of the declaration has no buffer";
    // The same buffer serves both streams, here with a stride of 4 for the one colour.
    device->SetStreamSource(1, v, 0, 4);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK)
        << "without a vertex program the draw is skipped, not refused";
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 3, 1), D3D_OK) << "indices 3-5 of 6";
    // Indices 4 to 6 are needed, but the last one is 5.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 4, 1), D3DERR_INVALIDCALL) << "past the end";
    // A strip needs two indices more than it has triangles: 4 + 2 = 6, exactly the buffer.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, 3, 0, 4), D3D_OK) << "a strip of 6 indices";
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 0), D3DERR_INVALIDCALL) << "no primitives";
    EXPECT_EQ(device->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(9), 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    // The offset of 108 equals the buffer's length, so no byte would be left to read.
    EXPECT_EQ(device->SetStreamSource(0, v, 36 * 3, 36), D3DERR_INVALIDCALL) << "offset past the buffer";
    device->EndScene();
    // A default-pool buffer keeps the device from being reset, as in Direct3D.
    D3DPRESENT_PARAMETERS p = params;
    EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
    // The bindings go as well as the test's own references, so that no default-pool buffer stands
    // in the way of the next Reset.
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetStreamSource(1, nullptr, 0, 0);
    device->SetIndices(nullptr);
    v->Release();
    i->Release();
    d->Release();
    IDirect3DVertexBuffer9* managed = Vertices(64, 0, D3DPOOL_MANAGED);
    // Copied afresh, because Reset takes a writable structure and may have changed the first copy.
    p = params;
    EXPECT_EQ(device->Reset(&p), D3D_OK) << "managed buffers survive a reset";
    managed->Release();
}

} // namespace
