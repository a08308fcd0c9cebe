// The Direct3D 9 device: what Direct3D decides (validation, state, reference rules, loss and reset) is
// here; what touches pixels goes to the Gpu back end. The recording back end logs every call through
// Note, so a new method only has to note itself to appear in the call log.
#pragma once

#include "compat/d3d9hooks.h"
#include "gpu.h"
#include "objects.h"
#include "resources.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace compat::d3d9 {

// Only pointers to it are held and passed here, so the forward declaration is enough.
class Direct3D;

class Device final : public IDirect3DDevice9 {
public:
    // Takes sole ownership of gpu. A constructor has no result to return, so the steps that can
    // fail sit in Create, which must succeed before the device is used.
    Device(Direct3D* d3d, std::unique_ptr<Gpu> gpu, bool recording, HWND focus, DWORD flags);
    ~Device();
    // Builds the implicit swap chain and depth-stencil surface; a failure code refuses the device.
    HRESULT Create(const D3DPRESENT_PARAMETERS& params);

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IDirect3DDevice9
    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D9** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT SetCursorProperties(UINT hotSpotX, UINT hotSpotY, IDirect3DSurface9* image) override;
    void SetCursorPosition(int x, int y, DWORD flags) override;
    BOOL ShowCursor(BOOL show) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* params, IDirect3DSwapChain9** swapChain) override;
    HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) override;
    UINT GetNumberOfSwapChains() override;
    // By Direct3D's rules a reset is refused while the application still holds D3DPOOL_DEFAULT
    // resources, whereas D3DPOOL_MANAGED ones survive it.
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND destWindow, const RGNDATA* dirty) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
    // A levels value of 0 asks for the full mip chain down to 1x1: a 256x64 texture gets nine
    // levels, since 256 halves eight times.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* shared) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* shared) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                      HANDLE* shared) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* shared) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
    // By COM's rules the surface handed back carries a reference of its own, which the caller
    // releases. The same holds for the other getters that return an object.
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    // Both start and count are in registers of four floats, so start 2 with count 3 reads 12
    // floats from data and fills floats 8 to 19 of the store.
    HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** buffer) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
    HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override;

    // For the objects and the hooks.
    HRESULT PresentChain(SwapChain* chain, HWND destWindow);
    // Dereferences without a check, so the device needs a back end throughout its life. The
    // reference must not outlive the device.
    Gpu& gpu() { return *m_pGpu; }
    // Increments before returning, so from the initial 0 the first caller gets 1 and the next gets
    // 2.
    int NextObjectId() { return ++m_iLastId; }
    void ObjectCreated(Object* object);
    void ObjectDestroyed(Object* object);
    // Stores the state and nothing more; it shows once a method that reads m_eLoss runs.
    void SetLoss(Loss loss) { m_eLoss = loss; }
    void SetResetFailure(HRESULT code) { m_hrNextReset = code; }
    int presents() const { return m_iPresents; }
    // Returns the member itself, so a caller that needs the image later must copy it. Ask
    // hasCursor first, because m_cursor exists even when no cursor has been set.
    const CursorImage& cursor() const { return m_cursor; }
    bool hasCursor() const { return m_bHasCursor; }
    // Replaces the count instead of adding to it: FailLocks(2) followed by FailLocks(1) leaves one
    // failure pending.
    void FailLocks(int count) { m_iFailLocks = count; }
    // True when a lock must fail because a test asked for it; counts the failure down.
    bool TakeLockFailure();
    bool recording() const { return m_bRecording; }

    // Writes one line of the call log when this device records; arguments as Arg() prints them.
    template <class... Args>
    void Note(const char* method, const Args&... args)
    {
        // The order of the tests matters: a device that does not record stops before CountCall and
        // so leaves the count alone. That count is static, so it belongs to no single device. The
        // arguments become strings only after both tests pass, which keeps unlogged calls cheap.
        if (m_bRecording && CountCall())
            NoteLine(method, {Arg(args)...});
    }
    // Windows types map onto these four: BOOL is int, UINT is unsigned, HRESULT is long and DWORD
    // is unsigned long. Each needs its exact overload, or the call would be ambiguous between the
    // others. Direct3D's enums reach them by integer promotion.
    static std::string Arg(int v) { return std::to_string(v); }
    static std::string Arg(unsigned v) { return std::to_string(v); }
    static std::string Arg(long v) { return std::to_string(v); }
    static std::string Arg(unsigned long v) { return std::to_string(v); }
    static std::string Arg(float v);
    static std::string Arg(const void* object);
    static std::string Arg(const IUnknown* object) { return ObjectArg(const_cast<IUnknown*>(object)); }
    static std::string Arg(IUnknown* object) { return ObjectArg(object); }
    // Matches a pointer to a derived interface exactly, so the object is logged through ObjectArg.
    // A pointer such as const RECT* fails the constraint and falls back to the const void*
    // overload. T must be a complete type here, or the base class test cannot be made.
    template <class T>
    static std::string Arg(T* object) requires std::is_base_of_v<IUnknown, T>
    {
        return ObjectArg(object);
    }

private:
    static std::string ObjectArg(IUnknown* object);
    // Counts one recorded call; true when its line is to be kept.
    static bool CountCall();
    // The strings are temporaries made in Note and die when that call ends, so whatever is kept
    // must be copied.
    void NoteLine(const char* method, std::initializer_list<std::string> args);

    // Takes params by non-const reference, so a caller holding const parameters, as Create does,
    // has to pass a copy.
    HRESULT CheckParams(D3DPRESENT_PARAMETERS& params, bool implicit) const;
    HRESULT BuildImplicit(const D3DPRESENT_PARAMETERS& params);
    void FreeImplicit();
    void ResetState();
    // The slot is a reference to an Object pointer, so one routine serves every binding. That is
    // why the slots below are declared as Object* and not by their own types: a Surface* could not
    // bind to this parameter.
    void Bind(Object*& slot, Object* next);
    void UnbindAll();
    void TargetChanged();
    RECT ViewportRect() const;
    Surface* MakeSurface(SurfaceKind kind, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage);

    ULONG m_uRefs = 1;
    // A raw pointer, unlike m_pGpu: destroying the device does not release it by itself.
    Direct3D* m_pD3D;
    // Members are destroyed after the destructor's body and in reverse order, so the back end is
    // still there for cleanup in that body.
    std::unique_ptr<Gpu> m_pGpu;
    bool m_bRecording;
    HWND m_hFocus;
    DWORD m_uFlags;
    bool m_bReleased = false; // the application released the device; objects may still live
    int m_iLastId = 0;
    // The vector does not own what it points to, so an entry left behind after its object is
    // destroyed would dangle.
    std::vector<Object*> m_objects;
    std::vector<RECT> m_clearAreas; // kept between clears, so a frame's clear allocates nothing

    SwapChain* m_pImplicit = nullptr;
    Surface* m_pAutoDepth = nullptr;

    Object* m_pRenderTarget = nullptr;
    Object* m_pDepthStencil = nullptr;
    // Direct3D numbers the vertex samplers from 257, so a stage number is not always a direct
    // index and must be checked or mapped first.
    Object* m_pTextures[D3D_SAMPLER_COUNT] = {};
    Object* m_pDeclaration = nullptr;
    Object* m_pVertexShader = nullptr;
    Object* m_pPixelShader = nullptr;
    Object* m_pIndices = nullptr;
    struct Stream {
        Object* buffer = nullptr;
        UINT offset = 0, stride = 0;
    } m_streams[kMaxStreams];
    // This repeats state held in the members around it. A setter that updates only one side makes
    // the getters disagree with what is drawn.
    GpuDrawState m_draw; // what the back end draws with, kept in step by the setters
    bool m_bWarnedNoProgram = false;
    int m_iFailLocks = 0;

    D3DVIEWPORT9 m_viewport = {};
    // Zero is not Direct3D's default for every state: D3DRS_CULLMODE starts as D3DCULL_CCW, which
    // is 3. The defaults therefore have to be written explicitly, and likewise for the sampler and
    // stage states.
    DWORD m_renderStates[D3D_RENDERSTATE_COUNT] = {};
    DWORD m_samplerStates[D3D_SAMPLER_COUNT][D3D_SAMPLERSTATE_COUNT] = {};
    DWORD m_stageStates[D3D_TEXTURESTAGE_COUNT][D3D_TEXTURESTAGESTATE_COUNT] = {};
    // Empty until sized, so the size must be set before any register is read or written.
    std::vector<float> m_vsConstants;
    std::vector<float> m_psConstants;
    bool m_bInScene = false;
    BOOL m_bCursorShown = FALSE;
    CursorImage m_cursor; // a copy, as Direct3D keeps one: later changes of the surface do not reach it
    bool m_bHasCursor = false;

    Loss m_eLoss = Loss::None;
    HRESULT m_hrNextReset = D3D_OK;
    int m_iPresents = 0;
    int m_iLoseAtPresent = 0;
};

} // namespace compat::d3d9
