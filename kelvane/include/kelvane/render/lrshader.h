// Draw shaders (the one current shader binds programs and states, uploads its per-draw constants and
// issues the draw), the shader-program wrappers that assemble or compile their text on first use, and
// the scoped state block that puts back every state the previous draw shader changed.
#pragma once

#include "kelvane/containers/lstring.h"
#include "kelvane/render/lrrendercontext.h"

#include "compat/d3d9.h"

#include <cstdint>

namespace Kelvane_lib {

class lrRenderStateBlock;
class lrVertexShaderInline;
class lrPixelShaderInline;

class lrShader {
public:
    virtual ~lrShader() = default;
    virtual bool Select(lrRenderContext& context) = 0;
    virtual bool SetupGeometry(lrRenderContext& context) = 0;
    virtual bool PostGeometry(lrRenderContext& context, int32_t kind, uint32_t start, uint32_t count) = 0;
};

class lrDrawShader : public lrShader {
public:
    // A draw shader that goes while current hands over to the default shader.
    ~lrDrawShader() override;
};

class lrDefaultDrawShader : public lrDrawShader {
public:
    bool Select(lrRenderContext& context) override;
    bool SetupGeometry(lrRenderContext& context) override;
    bool PostGeometry(lrRenderContext& context, int32_t kind, uint32_t start, uint32_t count) override;

protected:
    // Stage 0 as texture times diffuse colour, for devices without pixel shaders.
    static void RecordModulateStage(lrRenderStateBlock& block);
    // Applies the block and selects the programs, the pixel program only on a device with pixel shaders.
    static bool ApplyAndSelect(lrRenderStateBlock& block, lrVertexShaderInline& vertexProgram,
                               lrPixelShaderInline& pixelProgram, lrRenderContext& context);
    // The depth states of the fields, source-alpha blending factors and linear filters on sampler 0.
    void RecordCommonStates(lrRenderStateBlock& block) const;
    // The cull state of the cull mode; a mode other than 0, 1 and 2 records none.
    void RecordCullMode(lrRenderStateBlock& block) const;

public:
    uint32_t m_uFillMode = D3DFILL_SOLID;
    uint32_t m_uCullMode = 2; // 0 counter-clockwise, 1 clockwise, 2 none
    bool m_bAlphaTest = false;
    bool m_bAlphaBlend = false;
    bool m_bZEnable = true;
    bool m_bZWrite = true;
};

namespace lRenderPC_Private {

// What the four program wrappers share: made on the first Select on a device, again on a new device,
// not tried again on the device where it failed.
class lrInlineProgram {
public:
    lrInlineProgram(const lrInlineProgram&) = delete;
    lrInlineProgram& operator=(const lrInlineProgram&) = delete;

    // Gives the Direct3D shader back (the program is made again at the next Select).
    void Release();
    // Every program that exists gives its shader back (lRender::Release), so that those living until
    // exit hold nothing of a device.
    static void ReleaseEveryProgram();

    struct Kind {
        const char* name;    // class name, for the log lines
        const char* tool;    // "D3DXAssembleShader" or "D3DXCompileShader"
        const char* creator; // "CreateVertexShader" or "CreatePixelShader"
        const char* setter;  // "SetVertexShader" or "SetPixelShader"
        bool pixel;
    };

protected:
    lrInlineProgram(const Kind& kind, const char* source, const char* profile, const char* entry);
    ~lrInlineProgram();
    IUnknown* CreateObject(IDirect3DDevice9* device);
    bool SelectObject(lrRenderContext& context);

    const Kind& m_Kind;
    bool m_bCreated = false;
    IDirect3DDevice9* m_pDevice = nullptr;
    IUnknown* m_pShader = nullptr; // IDirect3DVertexShader9 or IDirect3DPixelShader9
    lString m_Source;
    const char* m_pEntry;   // HLSL only
    const char* m_pProfile; // HLSL only

public:
    // Links of the list of programs that exist; only that list touches them.
    lrInlineProgram* m_pPrevLive = nullptr;
    lrInlineProgram* m_pNextLive = nullptr;
};

} // namespace lRenderPC_Private

class lrVertexShaderInline : public lRenderPC_Private::lrInlineProgram {
public:
    explicit lrVertexShaderInline(const char* source);
    IDirect3DVertexShader9* Create(IDirect3DDevice9* device);
    bool Select(lrRenderContext& context) { return SelectObject(context); }
};

class lrPixelShaderInline : public lRenderPC_Private::lrInlineProgram {
public:
    explicit lrPixelShaderInline(const char* source);
    IDirect3DPixelShader9* Create(IDirect3DDevice9* device);
    bool Select(lrRenderContext& context) { return SelectObject(context); }
};

class lrHLSLVertexShaderInline : public lRenderPC_Private::lrInlineProgram {
public:
    lrHLSLVertexShaderInline(const char* source, const char* profile, const char* entry);
    IDirect3DVertexShader9* Create(IDirect3DDevice9* device);
    bool Select(lrRenderContext& context) { return SelectObject(context); }
};

class lrHLSLPixelShaderInline : public lRenderPC_Private::lrInlineProgram {
public:
    lrHLSLPixelShaderInline(const char* source, const char* profile, const char* entry);
    IDirect3DPixelShader9* Create(IDirect3DDevice9* device);
    bool Select(lrRenderContext& context) { return SelectObject(context); }
};

namespace lRenderPC_Private {
struct lrStateEntry;
// The list of state entries that one table or one block holds.
struct lrStateList {
    lrStateEntry* m_pHead = nullptr;
};
} // namespace lRenderPC_Private

// Records render, sampler and stage states; Apply first puts back to the device default every state
// an earlier block changed (when invalidating), then sends only values the device does not hold.
class lrRenderStateBlock {
public:
    explicit lrRenderStateBlock(bool invalidate);
    ~lrRenderStateBlock();
    lrRenderStateBlock(const lrRenderStateBlock&) = delete;
    lrRenderStateBlock& operator=(const lrRenderStateBlock&) = delete;

    void Invalidate() { m_bInvalidate = true; }
    void SetRenderState(D3DRENDERSTATETYPE state, uint32_t value);
    void SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE state, uint32_t value);
    void SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE state, uint32_t value);
    void Apply();

private:
    // The block's list of one table, numbered render, samplers, stages.
    lRenderPC_Private::lrStateList& TableList(int table);

    lRenderPC_Private::lrStateList m_RenderStates;
    lRenderPC_Private::lrStateList m_SamplerStates[16];
    lRenderPC_Private::lrStateList m_StageStates[8];
    uint32_t m_uRecorded = 0; // a bit for every table with states recorded since the last Apply
    bool m_bInvalidate;
};

} // namespace Kelvane_lib
