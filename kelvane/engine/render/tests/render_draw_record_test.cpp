// The draw path of the render module on the recording device: what reaches the device for state
// blocks, draw shaders, constants, streams and the buffer caches.
#include "lrenderpc_state.h"
#include "render_test_support.h"

#include "kelvane/platform/lassert.h"

#include "compat/d3d9hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kelvane_lib;
using namespace Kelvane_lib::lRenderPC_Private;
using compat::d3d9::Calls;
using render_test::GameDesc;
using render_test::LogCapture;

namespace {

// Makes renderer calls on a recording device and compares the recorded lines with the Direct3D 9
// calls that should have arrived. The renderer remembers what the device holds and sends only
// differences, so the tests bring it to a known state, clear the record, act, and check what is
// left. Clearing too late or too early changes the result. The numbers in the expected strings are
// the values of the Direct3D enumerations.
constexpr DWORD kDiscard = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
// Discard gives the buffer new storage; no-overwrite promises to leave alone the bytes that
// earlier draws may still read.
constexpr DWORD kAppend = D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK;

class DrawPath : public render_test::RecordedSurface {
protected:
    // Calls of one method whose arguments end as given ("Lock(#3, 0, 100, 10240)" ends with "0, 100, 10240)").
    static int Count(const std::string& method, const std::string& ending)
    {
        int n = 0;
        // The bracket after the method keeps SetVertexShader from counting
        // SetVertexShaderConstantF, and the length test keeps the subtraction from wrapping on a
        // short line. Endings that begin with a comma match whole arguments: ", 108, 72" does not
        // match an offset of 1108.
        for (const std::string& line : Calls().lines)
            n += line.compare(0, method.size() + 1, method + "(") == 0 && line.size() >= ending.size() &&
                 line.compare(line.size() - ending.size(), ending.size(), ending) == 0;
        return n;
    }
    static std::vector<std::string> StateCalls()
    {
        std::vector<std::string> out;
        // Matches render, sampler and texture stage states alike, and keeps the order in which
        // they were sent.
        for (const std::string& line : Calls().lines)
            if (line.find("State(") != std::string::npos)
                out.push_back(line);
        return out;
    }
};

TEST_F(DrawPath, TheSecondShaderPutsBackOnlyWhatTheFirstChanged)
{
    lrDefaultDrawShader first;
    first.m_uCullMode = 1; // clockwise
    first.m_bZWrite = false;
    first.m_bAlphaBlend = true;
    lrDefaultDrawShader second;
    second.m_uCullMode = 7; // records no cull state
    second.m_bAlphaBlend = true;
    lRender::SetShader(&first);
    EXPECT_EQ(Calls().Find("SetRenderState(22, 2)"), Calls().Find("SetRenderState(22, 2)", 0));
    EXPECT_GE(Calls().Find("SetRenderState(22, 2)"), 0);
    EXPECT_GE(Calls().Find("SetRenderState(27, 1)"), 0);
    EXPECT_EQ(Calls().Find("SetRenderState(23, 4)"), -1) << "LESSEQUAL is what the device holds";
    Calls().Clear();

    lRender::SetShader(&second);
    // Culling goes back to the default, z writes come back on, blending stays on without being sent again.
    const std::vector<std::string> expected = {"SetRenderState(22, 3)", "SetRenderState(14, 1)"};
    // The whole list is compared, so an additional call or another order fails too; blending,
    // state 27, must be absent.
    EXPECT_EQ(StateCalls(), expected);
    EXPECT_EQ(Calls().Count("SetVertexShader"), 0) << "the program is already set";
    EXPECT_EQ(Calls().Count("SetPixelShader"), 0);
    EXPECT_EQ(lRender::GetShader(), &second);

    // Selecting it again sends nothing at all.
    Calls().Clear();
    lRender::SetShader(&second);
    EXPECT_TRUE(StateCalls().empty());
    lRender::SetDefaultShader();
}

TEST_F(DrawPath, TheDefaultShaderAgainPutsBackWhatABlockChangedInBetween)
{
    // Brings the device to the default state first, so that the second selection has nothing to
    // send.
    lRender::SetDefaultShader();
    Calls().Clear();
    lRender::SetDefaultShader();
    EXPECT_TRUE(Calls().lines.empty()) << "nothing changed since";
    {
        // The block goes to the device without any shader being selected. Selecting the default
        // shader again must still notice it, although that shader was the last one set.
        lrRenderStateBlock block(false);
        block.SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
        block.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        block.SetSamplerState(5, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        block.Apply();
    }
    // Drops the block's own three calls, so only the restoring ones are compared: depth function
    // back to LESSEQUAL (4), magnification to linear (2), addressing to wrap (1).
    Calls().Clear();
    lRender::SetDefaultShader();
    const std::vector<std::string> expected = {"SetRenderState(23, 4)", "SetSamplerState(0, 5, 2)",
                                               "SetSamplerState(5, 1, 1)"};
    EXPECT_EQ(StateCalls(), expected);
}

TEST_F(DrawPath, StateBlocksSendOnlyDifferencesAndRefuseNumbersOutsideTheTables)
{
    {
        lrRenderStateBlock block(false);
        block.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW); // what the device holds
        block.SetRenderState(D3DRS_FOGENABLE, TRUE);
        // Ends at the value the device already holds, so neither request is sent.
        block.SetRenderState(D3DRS_FOGENABLE, FALSE); // the last request wins
        block.SetSamplerState(3, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        block.SetTextureStageState(7, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        const int asserts = lPlatform_AssertCount();
        // Each of these five numbers is the first past its table: 210 render states, 16 samplers
        // with 14 states, 8 stages with 33 states. Each one asserts and leaves the block as it
        // was.
        block.SetRenderState(static_cast<D3DRENDERSTATETYPE>(210), 1);
        block.SetSamplerState(16, D3DSAMP_ADDRESSU, 1);
        block.SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), 1);
        block.SetTextureStageState(8, D3DTSS_COLOROP, 1);
        block.SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(33), 1);
        EXPECT_EQ(lPlatform_AssertCount() - asserts, 5);
        block.Apply();
    }
    const std::vector<std::string> expected = {"SetSamplerState(3, 1, 3)", "SetTextureStageState(7, 1, 2)"};
    EXPECT_EQ(StateCalls(), expected);

    // A later invalidating block puts both back; a block recorded after its Apply sends nothing.
    Calls().Clear();
    // With true, the block also puts back states it does not name itself; the block above was made
    // with false and touched only its own.
    lrRenderStateBlock reset(true);
    reset.Apply();
    // Recording alone reaches no device: the depth function would need another Apply.
    reset.SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    const std::vector<std::string> restored = {"SetSamplerState(3, 1, 1)", "SetTextureStageState(7, 1, 4)"};
    EXPECT_EQ(StateCalls(), restored);
}

TEST_F(DrawPath, ConstantsGoInRunsOfChangedRegisters)
{
    // The first flush sends every register, so it has to come before the part that looks for
    // changes.
    lRender::FlushShaderConstants();
    EXPECT_EQ(Calls().Find("SetVertexShaderConstantF(0, 256)"), 0) << "all registers after device creation";
    EXPECT_GE(Calls().Find("SetPixelShaderConstantF(0, 32)"), 0);
    Calls().Clear();

    float values[4 * 8];
    // Values from 1 to 32, none of them zero, so each register written differs from the zeros in
    // the shadow.
    for (int i = 0; i < 32; ++i)
        values[i] = static_cast<float>(i + 1);
    lRender::SetVertexShaderConstants(0, values, 4);
    lRender::SetVertexShaderConstants(10, values, 2);
    const float zero[8] = {};
    lRender::SetVertexShaderConstants(20, zero, 2); // what the shadow holds already
    // Registers 254 to 261 are asked for and the table ends at 255, so two are kept.
    lRender::SetVertexShaderConstants(254, values, 8); // cut at the last register
    lRender::SetVertexShaderConstants(256, values, 1); // past the end: nothing
    // A negative start is refused with a log line and not cut to the valid part, unlike a run that
    // passes the end.
    lRender::SetPixelShaderConstants(-1, values, 2);
    EXPECT_TRUE(log.Has("DX9: SetPixelShaderConstants: register -1, count 2 refused"));
    // 31 is the last of the 32 pixel shader registers.
    lRender::SetPixelShaderConstants(31, values, 1);
    // The setters only mark registers; the calls are made here. The unchanged registers 4 to 9
    // split the first two writes into separate runs.
    lRender::FlushShaderConstants();
    const std::vector<std::string> expected = {"SetVertexShaderConstantF(0, 4)", "SetVertexShaderConstantF(10, 2)",
                                               "SetVertexShaderConstantF(254, 2)", "SetPixelShaderConstantF(31, 1)"};
    EXPECT_EQ(Calls().lines, expected);
    Calls().Clear();
    lRender::FlushShaderConstants();
    EXPECT_TRUE(Calls().lines.empty());
}

TEST_F(DrawPath, TransientStreamsShareTheDynamicBuffersWithinAFrame)
{
    // One byte more than 1 MB, so that even the size to be refused lies within real memory.
    static uint8_t data[0x100001];
    lRender::SetVertexStream({0, data, 36, 100, nullptr});
    // The first stream ends at byte 100. The next multiple of 36 is 108, so the draw can address
    // this data in whole vertices.
    lRender::SetVertexStream({0, data, 36, 72, nullptr});
    EXPECT_EQ(Count("VertexBuffer::Lock", ", 0, 100, " + std::to_string(kDiscard) + ")"), 1) << "discard at first use";
    EXPECT_EQ(Count("VertexBuffer::Lock", ", 108, 72, " + std::to_string(kAppend) + ")"), 1) << "next stride multiple";
    EXPECT_EQ(Count("SetStreamSource", ", 108, 36)"), 1);
    // 72 bytes at a stride of 36.
    EXPECT_EQ(lRender::GetContext().m_uVertexCount, 2u);

    lRender::SetIndexStream({data, 2, 6, nullptr});
    lRender::SetIndexStream({data, 2, 8, nullptr});
    // The first stream took 6 bytes, three 16-bit indices, so the second begins at index 3.
    EXPECT_EQ(lRender::GetContext().m_uStartIndex, 3u);
    EXPECT_EQ(Calls().Count("SetIndices"), 1) << "the same buffer is set once";

    lRender::BufferSwap();
    Calls().Clear();
    lRender::SetVertexStream({0, data, 36, 36, nullptr});
    // There is plenty of room behind the earlier data, yet the first lock of a new frame starts
    // over at 0 with a discard.
    EXPECT_EQ(Count("VertexBuffer::Lock", ", 0, 36, " + std::to_string(kDiscard) + ")"), 1) << "after the present";

    // Exactly 1 MB fits (starting over with a discard); one byte more is refused.
    lRender::SetVertexStream({0, data, 4, 0x100000, nullptr});
    // 36 bytes are already in use, so a full megabyte cannot be appended.
    EXPECT_EQ(Count("VertexBuffer::Lock", ", 0, 1048576, " + std::to_string(kDiscard) + ")"), 1);
    lRender::SetVertexStream({0, data, 1, 0x100001, nullptr});
    EXPECT_TRUE(log.Has("DX9: SetVertexStream: Data too big for dynamic buffer"));

    // A stride of 0 and indices that are not 16-bit are refused with a line, and bind nothing.
    Calls().Clear();
    const int asserts = lPlatform_AssertCount();
    lRender::SetVertexStream({0, data, 0, 64, nullptr});
    lRender::SetIndexStream({data, 4, 64, nullptr});
    EXPECT_TRUE(log.Has("DX9: SetVertexStream: Stride 0 refused, stream 0 - 64 bytes"));
    EXPECT_TRUE(log.Has("DX9: SetIndexStream: Index size 4 refused"));
    // Both calls are refused and logged, but only one of them asserts.
    EXPECT_EQ(lPlatform_AssertCount() - asserts, 1);
    EXPECT_TRUE(Calls().lines.empty());
}

TEST_F(DrawPath, CachedStreamsUploadOnceAndAgainAfterAReset)
{
    static uint8_t data[360];
    lrMemCachePC::Item item;
    // Passing an item sends the data through the buffer cache and not through the dynamic buffers.
    lRender::SetVertexStream({0, data, 36, 360, &item});
    lRender::SetVertexStream({0, data, 36, 360, &item});
    EXPECT_EQ(Calls().Count("VertexBuffer::Lock"), 1) << "the second bind in the frame copies nothing";
    // Neither discard nor no-overwrite: a discard would throw away the other items resident in the
    // same buffer.
    EXPECT_EQ(Count("VertexBuffer::Lock", ", 0, 360, " + std::to_string(D3DLOCK_NOSYSLOCK) + ")"), 1);
    EXPECT_TRUE(item.m_bLoaded);
    lRender::BufferSwap();
    lRender::SetVertexStream({0, data, 36, 360, &item});
    EXPECT_EQ(Calls().Count("VertexBuffer::Lock"), 1) << "resident across frames";

    lRender::SetVertexStream({0, data, 24, 360, &item});
    // The size is unchanged, but items are aligned to their stride, so the place found for 36 need
    // not suit 24.
    EXPECT_EQ(Calls().Count("VertexBuffer::Lock"), 2) << "a new stride places it again";
    EXPECT_EQ(item.m_uStride, 24u);

    compat::d3d9::SimulateLoss(device, compat::d3d9::Loss::NotReset);
    // The item has to be found unloaded once the device is ready again; otherwise the next bind
    // would draw from a buffer without its data.
    ASSERT_TRUE(lRender::IsReady());
    EXPECT_FALSE(item.m_bLoaded) << "the reset emptied the caches";
    Calls().Clear();
    lRender::SetVertexStream({0, data, 24, 360, &item});
    EXPECT_EQ(Calls().Count("VertexBuffer::Lock"), 1);

    lrMemCachePC::Item indices;
    lRender::SetIndexStream({data, 2, 100, &indices});
    EXPECT_EQ(lRender::GetContext().m_uStartIndex, 0u);
    // Takes only the item, so the caller need not know which cache holds it.
    ReleaseCacheItem(indices);
    EXPECT_FALSE(indices.m_bLoaded);
}

TEST_F(DrawPath, AFailedUploadLeavesTheItemEmptyNotLoaded)
{
    static uint8_t data[64];
    lrMemCachePC::Item item;
    // With a single failure the retry would succeed and the error path would not be reached.
    ASSERT_TRUE(compat::d3d9::FailLocks(device, 2)); // the bind and its retry
    lRender::SetVertexStream({1, data, 16, 64, &item});
    EXPECT_TRUE(log.Has("DX9: SetVertexStream: Cache failed (data could be too big), stream 1 - 64 bytes, 16 stride"));
    EXPECT_FALSE(item.m_bLoaded);
    // A null cache shows that the room was given back too, so the item is placed afresh by the
    // next bind.
    EXPECT_EQ(item.m_pCache, nullptr);
    EXPECT_EQ(Calls().Count("SetStreamSource"), 0);
    Calls().Clear();
    lRender::SetVertexStream({1, data, 16, 64, &item});
    EXPECT_EQ(Calls().Count("VertexBuffer::Lock"), 1) << "the next bind uploads the data";
    EXPECT_TRUE(item.m_bLoaded);
}

TEST_F(DrawPath, PostGeometryDrawsTheKindsItKnows)
{
    static uint8_t data[360];
    lRender::SetDefaultShader();
    lRender::SetVertexDesc(lRender::GetStandardVertexDesc());
    // 360 bytes at 36 each are the 10 vertices in the expected draws.
    lRender::SetVertexStream({0, data, 36, 360, nullptr});
    // Six indices that only move the next stream along, so that the start index is not zero.
    lRender::SetIndexStream({data, 2, 12, nullptr});
    lRender::SetIndexStream({data, 2, 24, nullptr}); // starts at index 6
    Calls().Clear();
    struct Case {
        int32_t kind;
        const char* draw; // null: nothing drawn
    };
    // First index 2 on top of the stream's start at 6 gives 8. Six indices make two triangles,
    // three lines, or 6 - 2 = 4 triangles of a strip. The last row is a kind the shader does not
    // know.
    const Case cases[] = {
        {kTriangleList, "DrawIndexedPrimitive(4, 0, 0, 10, 8, 2)"},
        {kLineList, "DrawIndexedPrimitive(2, 0, 0, 10, 8, 3)"},
        {kTriangleStrip, "DrawIndexedPrimitive(5, 0, 0, 10, 8, 4)"},
        {2, nullptr},
    };
    for (const Case& c : cases) {
        Calls().Clear();
        lRender::Draw(c.kind, 2, 6, __FILE__, __func__, __LINE__);
        // The scene is opened and closed even for the unknown kind; only the draw itself is left
        // out.
        EXPECT_EQ(Calls().Count("BeginScene"), 1) << c.kind;
        EXPECT_EQ(Calls().Count("EndScene"), 1);
        if (c.draw)
            EXPECT_GE(Calls().Find(c.draw), 0) << c.kind;
        else
            EXPECT_EQ(Calls().Count("DrawIndexedPrimitive"), 0);
    }
    // Called directly, the method reports the unknown kind through its return value, which Draw
    // does not pass on.
    EXPECT_FALSE(lRender::GetDefaultShader()->PostGeometry(lRender::GetContext(), 2, 0, 3));

    // The matrices go up once after they change, as c0-c3 of the default shader: only c0 changed here.
    Calls().Clear();
    lmMatrix4 m;
    lmMatrix4::Identity(m);
    m[3][0] = 5.0f;
    // m[3][0] lies in the first column, and each register takes one column, so a move along x
    // changes one register of the four.
    lRender::SetMatrix(0, m);
    lRender::Draw(kTriangleList, 0, 3, __FILE__, __func__, __LINE__);
    EXPECT_GE(Calls().Find("SetVertexShaderConstantF(0, 1)"), 0);
    EXPECT_EQ(Calls().Count("SetVertexShaderConstantF"), 1);
    lmMatrix4 combined;
    // Kind 3 is the combined matrix, which follows from the others and cannot be set.
    lRender::GetMatrix(3, combined);
    EXPECT_EQ(combined[3][0], 5.0f);

    // Without a shader nothing is drawn, not even a scene.
    lRender::SetShader(nullptr);
    // Clears what taking the shader away may have sent, so the check covers Draw alone.
    Calls().Clear();
    lRender::Draw(kTriangleList, 0, 3, __FILE__, __func__, __LINE__);
    EXPECT_TRUE(Calls().lines.empty());
}

TEST_F(DrawPath, MatrixStackMultipliesInFrontOrBehind)
{
    lmMatrix4 a, b;
    lmMatrix4::Identity(a);
    lmMatrix4::Identity(b);
    a[3][0] = 1.0f;         // translate x
    b[0][0] = 2.0f;         // scale x
    lRender::PushMatrix(a); // a
    lRender::PushMatrix(b); // b x a: scale, then translate
    lmMatrix4 world;
    lRender::GetMatrix(0, world);
    EXPECT_EQ(world[0][0], 2.0f);
    // The move comes after the scaling and stays 1; in the other order below it is scaled as well,
    // 1 x 2 = 2.
    EXPECT_EQ(world[3][0], 1.0f);
    lRender::PopMatrix();
    lRender::PushMatrixPost(b); // a x b: translate, then scale
    lRender::GetMatrix(0, world);
    EXPECT_EQ(world[3][0], 2.0f);
    // Takes off the matrix pushed behind; the next pop takes off a.
    lRender::PopMatrix();
    lRender::PopMatrix();
    lRender::GetMatrix(0, world);
    EXPECT_EQ(world[3][0], 0.0f) << "identity after the last pop";
    EXPECT_EQ(world[0][0], 1.0f);
    lRender::PushMatrixAbsolute(b);
    lRender::GetMatrix(0, world);
    EXPECT_EQ(world[0][0], 2.0f);
    lRender::PopMatrix();
    // a would move x by 1, so the zero read back shows that the world matrix was not touched.
    lRender::SetMatrix(3, a); // not a kind that can be set
    lRender::GetMatrix(0, world);
    EXPECT_EQ(world[3][0], 0.0f);
}

TEST_F(DrawPath, DescriptionsMakeTheirDeclarationOncePerDevice)
{
    lrVertexDesc desc;
    desc.Reg(0, 0, lrVertexDesc::kFloat3, lrVertexDesc::kPosition, 0);
    lRender::SetVertexDesc(desc);
    lRender::SetVertexDesc(desc);
    EXPECT_EQ(Calls().Count("CreateVertexDeclaration"), 1);
    EXPECT_EQ(Calls().Count("SetVertexDeclaration"), 1);
    lRender::SetVertexDesc(lRender::GetStandardVertexDesc());
    lRender::SetVertexDesc(desc);
    // The standard description needed a declaration of its own; going back to desc makes no new
    // one but does set it again, which is the third set call.
    EXPECT_EQ(Calls().Count("CreateVertexDeclaration"), 2);
    EXPECT_EQ(Calls().Count("SetVertexDeclaration"), 3);
    // Changing the current description does not make its declaration again until another was set.
    desc.Reg(0, 12, lrVertexDesc::kColour, lrVertexDesc::kColourUsage, 0);
    lRender::SetVertexDesc(desc);
    EXPECT_EQ(Calls().Count("CreateVertexDeclaration"), 2);
    lRender::SetVertexDesc(lRender::GetStandardVertexDesc());
    lRender::SetVertexDesc(desc);
    // Only the changed description is made again; the standard one keeps its declaration.
    EXPECT_EQ(Calls().Count("CreateVertexDeclaration"), 3);
    const int asserts = lPlatform_AssertCount();
    desc.Reg(0, 16, 6, 12, 0);
    EXPECT_EQ(lPlatform_AssertCount() - asserts, 2) << "type 6 and usage 12 are in no table";
    // The asserts report but do not refuse: the element is added all the same, giving position,
    // colour, this one and the end marker.
    ASSERT_EQ(desc.m_Elements.Size(), 4);
    // 0xFF is the stream number in D3DDECL_END, by which the device finds the end of the list.
    EXPECT_EQ(desc.m_Elements[3].Stream, 0xFF) << "the end marker stays last";
}

TEST_F(DrawPath, ProgramsAreMadeOncePerDeviceAndGiveTheirObjectsBack)
{
    IDirect3DVertexShader9* shader = nullptr;
    {
        lrVertexShaderInline program("vs.1.1\ndcl_position v0\nmov oPos, v0\n");
        shader = program.Create(device);
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(program.Create(device), shader);
        EXPECT_TRUE(program.Select(lRender::GetContext()));
        EXPECT_EQ(Calls().Count("SetVertexShader"), 1);
        EXPECT_TRUE(program.Select(lRender::GetContext()));
        EXPECT_EQ(Calls().Count("SetVertexShader"), 1) << "already current";
        // Keeps the object alive after the wrapper has gone, so that the Release below acts on a
        // valid object and can show the count.
        shader->AddRef();
    }
    // Zero means that the test's reference was the last one left.
    EXPECT_EQ(shader->Release(), 0u) << "the wrapper released its reference";
    // The context must forget the program as well, or a later shader made at the same address
    // would pass for the current one.
    EXPECT_EQ(lRender::GetContext().m_pCurrentVertexShader, nullptr);

    lrPixelShaderInline broken("ps.1.1\nfoo r0\n");
    EXPECT_EQ(broken.Create(device), nullptr);
    // The failure is remembered: the second call returns null without assembling again, which is
    // why the log has a single line.
    EXPECT_EQ(broken.Create(device), nullptr);
    EXPECT_EQ(log.Count("DX9: lrPixelShaderInline: D3DXAssembleShader returned errors"), 1) << "once per device";
    EXPECT_TRUE(log.Has("DX9: lrPixelShaderInline: CreatePixelShader failed for inline shader"));
}

} // namespace
