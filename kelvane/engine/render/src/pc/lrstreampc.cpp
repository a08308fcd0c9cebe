// Matrices and the matrix stack, vertex descriptions, vertex and index streams (cached or spooled
// through the dynamic buffers) and the draw call.
#include "lrenderpc_state.h"
#include "lrlivelist.h"

#include "kelvane/platform/lassert.h"
#include "kelvane/platform/llog.h"

#include <cstring>

namespace Kelvane_lib {

namespace {

// Spool never writes past this many bytes (1 MiB), so both dynamic buffers must be at least this
// large.
constexpr uint32_t kDynamicBufferSize = 0x100000;

D3DDECLTYPE DeclType(int type)
{
    switch (type) {
    case lrVertexDesc::kFloat1: return D3DDECLTYPE_FLOAT1;
    case lrVertexDesc::kFloat2: return D3DDECLTYPE_FLOAT2;
    case lrVertexDesc::kFloat3: return D3DDECLTYPE_FLOAT3;
    case lrVertexDesc::kFloat4: return D3DDECLTYPE_FLOAT4;
    case lrVertexDesc::kColour: return D3DDECLTYPE_D3DCOLOR;
    case lrVertexDesc::kUByte4: return D3DDECLTYPE_UBYTE4;
    case lrVertexDesc::kShort2: return D3DDECLTYPE_SHORT2;
    case lrVertexDesc::kShort4: return D3DDECLTYPE_SHORT4;
    default:
        L_ASSERT(false, "!\"Unknown Type\"");
        return static_cast<D3DDECLTYPE>(type);
    }
}

D3DDECLUSAGE DeclUsage(int usage)
{
    // Indexed directly by the usage number, so the order here has to follow the numbering of the
    // lrVertexDesc usages.
    static const D3DDECLUSAGE kUsages[] = {
        D3DDECLUSAGE_POSITION, D3DDECLUSAGE_BLENDWEIGHT, D3DDECLUSAGE_BLENDINDICES, D3DDECLUSAGE_NORMAL,
        D3DDECLUSAGE_PSIZE,    D3DDECLUSAGE_TEXCOORD,    D3DDECLUSAGE_TANGENT,      D3DDECLUSAGE_BINORMAL,
        D3DDECLUSAGE_COLOR,    D3DDECLUSAGE_FOG,         D3DDECLUSAGE_DEPTH,        D3DDECLUSAGE_POSITIONT,
    };
    if (usage >= 0 && usage < static_cast<int>(sizeof kUsages / sizeof kUsages[0]))
        return kUsages[usage];
    L_ASSERT(false, "!\"Unknown Usage\"");
    return static_cast<D3DDECLUSAGE>(usage);
}

// Direct3D reads an element array up to this terminator, so each description keeps one as its last
// element.
const D3DVERTEXELEMENT9 kEnd = D3DDECL_END();

// Copies transient data into a dynamic buffer after what this frame already put there: appended
// without waiting while it fits, started over with a discard after a present or when it is full.
template <class Buffer>
bool Spool(Buffer* buffer, uint32_t& position, bool& discard, const void* data, uint32_t size, uint32_t alignment,
           const char* tooBig, const char* failed, uint32_t* offset)
{
    // Data larger than the whole buffer would not fit even after a discard, so it is refused
    // before any position changes.
    if (size > kDynamicBufferSize) {
        lPrintfChannel("DX9", "%s", tooBig);
        return false;
    }
    if (!buffer) {
        lPrintfChannel("DX9", "%s", failed);
        return false;
    }
    uint32_t at = position;
    // Rounds up to a multiple of the alignment: position 100 with alignment 32 becomes 128. The
    // index path depends on this, since it divides the offset by the index size and needs a whole
    // number.
    if (at % alignment)
        at += alignment - at % alignment;
    // NOOVERWRITE promises Direct3D that data already in use by earlier draws is left alone, which
    // is why the lock need not wait. Writing only beyond the current position keeps that promise.
    DWORD flags = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;
    // Starting at 0xFFFF0 with 0x20 bytes would end past 0x100000, so the data goes to offset 0
    // instead. DISCARD lets the driver hand out fresh memory while pending draws keep the old
    // contents.
    if (discard || at + size > kDynamicBufferSize) {
        discard = false;
        at = 0;
        flags = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
    }
    void* bytes = nullptr;
    if (FAILED(buffer->Lock(at, size, &bytes, flags))) {
        lPrintfChannel("DX9", "%s", failed);
        return false;
    }
    std::memcpy(bytes, data, size);
    buffer->Unlock();
    *offset = at;
    // Moves on only after a successful copy, so the next call starts behind these bytes.
    position = at + size;
    return true;
}

} // namespace

// Vertex descriptions.

using LiveDescs = lRenderPC_Private::lrLiveList<lrVertexDesc, &lrVertexDesc::m_pPrevLive, &lrVertexDesc::m_pNextLive>;

// Starts as a bare terminator, which Reg relies on when it removes the last element. Linking into
// the live list lets ReleaseEveryDeclaration reach this object.
lrVertexDesc::lrVertexDesc()
{
    m_Elements.Append(kEnd);
    LiveDescs::Link(this);
}

lrVertexDesc::~lrVertexDesc()
{
    LiveDescs::Unlink(this);
    ReleaseDeclaration();
    lrRenderContext& context = lRenderPC_Private::Module().m_Context;
    // The context compares descriptions by address, so a stale pointer could make a new
    // description at the same address look already bound.
    if (context.m_pCurrentVertexDesc == this)
        context.m_pCurrentVertexDesc = nullptr;
}

// Drops the device object but keeps the elements; the dirty flag and null device make
// SetVertexDesc create the declaration again when it next binds this description.
void lrVertexDesc::ReleaseDeclaration()
{
    if (m_pDeclaration)
        m_pDeclaration->Release();
    m_pDeclaration = nullptr;
    m_pDevice = nullptr;
    m_bDirty = true;
}

void lrVertexDesc::ReleaseEveryDeclaration()
{
    LiveDescs::ForEach([](lrVertexDesc& desc) { desc.ReleaseDeclaration(); });
}

void lrVertexDesc::Reg(int stream, int offset, int type, int usage, int usageIndex)
{
    D3DVERTEXELEMENT9 e;
    e.Stream = static_cast<WORD>(stream);
    e.Offset = static_cast<WORD>(offset);
    e.Type = static_cast<BYTE>(DeclType(type));
    e.Method = D3DDECLMETHOD_DEFAULT;
    e.Usage = static_cast<BYTE>(DeclUsage(usage));
    e.UsageIndex = static_cast<BYTE>(usageIndex);
    // The terminator has to stay last, so it is taken off, the new element appended and the
    // terminator put back.
    m_Elements.Remove(m_Elements.Size() - 1);
    m_Elements.Append(e);
    m_Elements.Append(kEnd);
    m_bDirty = true;
}

void lrVertexDesc::Clear()
{
    m_Elements.Clear();
    m_Elements.Append(kEnd);
}

namespace lRenderPC_Private {

// The bindings as after a device creation or reset: everything is set on the device again.
void ForgetBindings()
{
    lrRenderContext& c = Module().m_Context;
    c.m_pCurrentShader = lRender::GetDefaultShader();
    c.m_pCurrentVertexDesc = nullptr;
    c.m_uVertexCount = 0;
    // Makes the next UpdateMatrices call SetupGeometry again, even if no matrix has changed since.
    c.m_bMatricesDirty = true;
    c.m_pCurrentIndexBuffer = nullptr;
    c.m_pCurrentVertexShader = nullptr;
    c.m_pCurrentPixelShader = nullptr;
}

// Goes further than ForgetBindings, which keeps the matrices: here they return to identity as
// well, and the call at the end marks them dirty.
void ResetBindings()
{
    lrRenderContext& c = Module().m_Context;
    lmMatrix4::Identity(c.m_World);
    lmMatrix4::Identity(c.m_View);
    lmMatrix4::Identity(c.m_Projection);
    lmMatrix4::Identity(c.m_Reserved);
    lmMatrix4::Identity(c.m_Combined);
    ForgetBindings();
}

} // namespace lRenderPC_Private

using namespace lRenderPC_Private;

lrRenderContext& lRender::GetContext() { return Module().m_Context; }

// Matrices.

void lRender::SetMatrix(int32_t kind, const lmMatrix4& matrix)
{
    lrRenderContext& c = Module().m_Context;
    lmMatrix4* target[] = {&c.m_World, &c.m_View, &c.m_Projection};
    // Kind 3, the combined matrix, can be read through GetMatrix but not set, because it is
    // derived from the other three.
    if (kind < 0 || kind > 2)
        return;
    *target[kind] = matrix;
    // The product is put off until UpdateMatrices, so setting world, view and projection in a row
    // costs one recalculation.
    c.m_bMatricesDirty = true;
}

void lRender::GetMatrix(uint32_t kind, lmMatrix4& matrix)
{
    lrRenderContext& c = Module().m_Context;
    switch (kind) {
    case 0: matrix = c.m_World; break;
    case 1: matrix = c.m_View; break;
    case 2: matrix = c.m_Projection; break;
    case 3:
        // The combined matrix may be out of date until this runs. Reading it can therefore also
        // call the current shader's SetupGeometry. An unknown kind leaves the output untouched.
        UpdateMatrices();
        matrix = c.m_Combined;
        break;
    default: break;
    }
}

// Recalculates world, view and projection, multiplied in that order, only when a matrix was marked
// dirty; returns whether it did any work.
bool lRender::UpdateMatrices()
{
    lrRenderContext& c = Module().m_Context;
    if (!c.m_bMatricesDirty)
        return false;
    // Cleared before SetupGeometry runs, so a shader that asks for the combined matrix from there
    // gets the finished one and does not start a second update.
    c.m_bMatricesDirty = false;
    lmMatrix4 worldView;
    lmMatrix4::Multiply(worldView, c.m_World, c.m_View);
    lmMatrix4::Multiply(c.m_Combined, worldView, c.m_Projection);
    if (c.m_pCurrentShader)
        c.m_pCurrentShader->SetupGeometry(c);
    return true;
}

// The stack holds accumulated products, so popping needs no inverse. The new matrix is the left
// operand here and the right one in PushMatrixPost; on an empty stack it is used as it is.
void lRender::PushMatrix(const lmMatrix4& matrix)
{
    lArray<lmMatrix4>& stack = Module().m_MatrixStack;
    lmMatrix4 top = matrix;
    if (!stack.IsEmpty())
        lmMatrix4::Multiply(top, matrix, stack[stack.Size() - 1]);
    stack.Append(top);
    SetMatrix(0, top);
}

void lRender::PushMatrixPost(const lmMatrix4& matrix)
{
    lArray<lmMatrix4>& stack = Module().m_MatrixStack;
    lmMatrix4 top = matrix;
    if (!stack.IsEmpty())
        lmMatrix4::Multiply(top, stack[stack.Size() - 1], matrix);
    stack.Append(top);
    SetMatrix(0, top);
}

// Ignores the matrix below but still adds an entry, so it pairs with PopMatrix like the other
// pushes.
void lRender::PushMatrixAbsolute(const lmMatrix4& matrix)
{
    Module().m_MatrixStack.Append(matrix);
    SetMatrix(0, matrix);
}

// Popping the last entry, or an empty stack, sets the world matrix to identity; a world matrix
// given to SetMatrix before the first push does not come back.
void lRender::PopMatrix()
{
    lArray<lmMatrix4>& stack = Module().m_MatrixStack;
    if (!stack.IsEmpty())
        stack.Remove(stack.Size() - 1);
    lmMatrix4 top;
    if (stack.IsEmpty())
        lmMatrix4::Identity(top);
    else
        top = stack[stack.Size() - 1];
    SetMatrix(0, top);
}

// Vertex layout and streams.

lrVertexDesc& lRender::GetStandardVertexDesc()
{
    lrRenderModule& m = Module();
    if (!m.m_pStandardVertexDesc) {
        static lrVertexDesc standard;
        // Offsets follow the sizes: 12 bytes of position, 12 of normal, 4 of colour and 8 of
        // texture coordinates, which makes a vertex 36 bytes long.
        standard.Reg(0, 0, lrVertexDesc::kFloat3, lrVertexDesc::kPosition, 0);
        standard.Reg(0, 12, lrVertexDesc::kFloat3, lrVertexDesc::kNormal, 0);
        standard.Reg(0, 24, lrVertexDesc::kColour, lrVertexDesc::kColourUsage, 0);
        standard.Reg(0, 28, lrVertexDesc::kFloat2, lrVertexDesc::kTexCoord, 0);
        m.m_pStandardVertexDesc = &standard;
    }
    return *m.m_pStandardVertexDesc;
}

void lRender::SetVertexDesc(lrVertexDesc& desc)
{
    lrRenderContext& c = Module().m_Context;
    IDirect3DDevice9* device = c.m_pDevice;
    if (!device)
        return;
    if (c.m_pCurrentVertexDesc == &desc && desc.m_pDevice == device)
        return;
    c.m_pCurrentVertexDesc = &desc;
    if (desc.m_bDirty || desc.m_pDevice != device) {
        // Must come before the two assignments below, because it sets m_bDirty and clears
        // m_pDevice itself.
        desc.ReleaseDeclaration();
        desc.m_bDirty = false;
        desc.m_pDevice = device;
        if (FAILED(device->CreateVertexDeclaration(desc.m_Elements.Data(), &desc.m_pDeclaration))) {
            desc.m_pDeclaration = nullptr;
            lPrintfChannel("DX9", "SetVertexDesc: CreateVertexDeclaration failed\n");
            return;
        }
    }
    if (FAILED(device->SetVertexDeclaration(desc.m_pDeclaration)))
        lPrintfChannel("DX9", "SetVertexDesc: SetVertexDeclaration failed\n");
}

void lRender::SetVertexStream(lrVertexStream stream)
{
    lrRenderModule& m = Module();
    lrRenderContext& c = m.m_Context;
    // An empty stream is no error: it returns quietly, and the earlier stream and vertex count
    // stay in force.
    if (stream.m_uSize == 0 || !c.m_pDevice)
        return;
    if (stream.m_uStride == 0) {
        // Nothing could say how many vertices the data holds.
        lPrintfChannel("DX9", "SetVertexStream: Stride 0 refused, stream %d - %d bytes\n", stream.m_iStream,
                       static_cast<int>(stream.m_uSize));
        return;
    }
    IDirect3DVertexBuffer9* buffer = nullptr;
    uint32_t offset = 0;
    if (lrMemCachePC::Item* item = stream.m_pCacheItem) {
        // A failed attempt is repeated once after the cache's Update. If that fails too, the
        // function returns with the previous stream still bound.
        if (!CacheVertices(*item, stream.m_uStride, stream.m_uSize, stream.m_pData)) {
            if (m.m_pVertexCache)
                m.m_pVertexCache->Update();
            if (!CacheVertices(*item, stream.m_uStride, stream.m_uSize, stream.m_pData)) {
                lPrintfChannel("DX9",
                               "SetVertexStream: Cache failed (data could be too big), stream %d - %d bytes, %d "
                               "stride\n",
                               stream.m_iStream, static_cast<int>(stream.m_uSize), static_cast<int>(stream.m_uStride));
                return;
            }
        }
        buffer = m.m_VertexCacheBuffers[static_cast<int>(item->m_uBufferIndex)];
        // The item's offset runs across the cache buffers, and the remainder is the place inside
        // one: with buffers of 0x100000 bytes, 0x100040 becomes 0x40.
        offset = item->m_uOffset % m.m_pVertexCache->GetBufferSize();
    } else {
        buffer = m.m_pDynamicVertexBuffer;
        if (!Spool(buffer, m.m_uDynamicVertexPosition, m.m_bDynamicVertexDiscard, stream.m_pData, stream.m_uSize,
                   stream.m_uStride, "SetVertexStream: Data too big for dynamic buffer\n",
                   "SetVertexStream: Data spool failed\n", &offset))
            return;
    }
    // A partial vertex at the end is not counted: 100 bytes at stride 32 give 3 vertices.
    c.m_uVertexCount = stream.m_uSize / stream.m_uStride;
    // The data's position is already in the byte offset passed to SetStreamSource, so a base
    // vertex on top would shift it twice.
    c.m_iBaseVertex = 0;
    if (FAILED(c.m_pDevice->SetStreamSource(static_cast<UINT>(stream.m_iStream), buffer, offset, stream.m_uStride)))
        lPrintfChannel("DX9", "SetVertexStream: SetStreamSource failed\n");
}

void lRender::SetIndexStream(lrIndexStream stream)
{
    lrRenderModule& m = Module();
    lrRenderContext& c = m.m_Context;
    if (!L_ASSERT(stream.m_uIndexSize == 2, "stride == 2")) {
        // The buffers hold 16-bit indices; anything else would be read as garbage.
        lPrintfChannel("DX9", "SetIndexStream: Index size %d refused\n", static_cast<int>(stream.m_uIndexSize));
        return;
    }
    if (stream.m_uSize == 0 || !c.m_pDevice)
        return;
    IDirect3DIndexBuffer9* buffer = nullptr;
    uint32_t start = 0;
    if (lrMemCachePC::Item* item = stream.m_pCacheItem) {
        if (!CacheIndices(*item, stream.m_uIndexSize, stream.m_uSize, stream.m_pData)) {
            if (m.m_pIndexCache)
                m.m_pIndexCache->Update();
            if (!CacheIndices(*item, stream.m_uIndexSize, stream.m_uSize, stream.m_pData)) {
                lPrintfChannel("DX9", "SetIndexStream: Cache failed (data could be too big), %d bytes, %d stride\n",
                               static_cast<int>(stream.m_uSize), static_cast<int>(stream.m_uIndexSize));
                return;
            }
        }
        buffer = m.m_IndexCacheBuffers[static_cast<int>(item->m_uBufferIndex)];
        // Evaluated left to right: the remainder inside the buffer first, then bytes to indices.
        // With buffers of 0x100000 bytes, offset 0x100040 gives byte 0x40 and start index 32.
        start = item->m_uOffset % m.m_pIndexCache->GetBufferSize() / stream.m_uIndexSize;
    } else {
        buffer = m.m_pDynamicIndexBuffer;
        uint32_t offset = 0;
        if (!Spool(buffer, m.m_uDynamicIndexPosition, m.m_bDynamicIndexDiscard, stream.m_pData, stream.m_uSize,
                   stream.m_uIndexSize, "SetIndexStream: Data too big for dynamic buffer\n",
                   "SetIndexStream: Data spool failed\n", &offset))
            return;
        start = offset / stream.m_uIndexSize;
    }
    // SetIndices takes no offset, unlike SetStreamSource, so the position has to travel in the
    // context as a start index.
    c.m_uStartIndex = start;
    // Successive streams often share a buffer and differ only in the start index, so the bind is
    // skipped then. ForgetBindings clears the pointer to force it again.
    if (buffer != c.m_pCurrentIndexBuffer) {
        c.m_pCurrentIndexBuffer = buffer;
        if (FAILED(c.m_pDevice->SetIndices(buffer)))
            lPrintfChannel("DX9", "SetIndexStream: SetIndices failed\n");
    }
}

void lRender::Draw(int32_t kind, uint32_t start, uint32_t count, const char*, const char*, int32_t)
{
    lrRenderContext& c = Module().m_Context;
    if (!c.m_pCurrentShader || count == 0 || !c.m_pDevice)
        return;
    // SetMatrix only marks the matrices dirty, so they have to be brought up to date before the
    // shader's PostGeometry runs. Each draw has its own BeginScene and EndScene pair.
    UpdateMatrices();
    c.m_pDevice->BeginScene();
    c.m_pCurrentShader->PostGeometry(c, kind, start, count);
    c.m_pDevice->EndScene();
}

} // namespace Kelvane_lib
