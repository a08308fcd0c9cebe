/*
 * Implements the Direct3D 9 device over a Gpu object: it validates each request, keeps the bound
 * objects, states and constants, and passes clears, draws and presents down. Setters store values
 * and mark what changed in m_draw; DrawIndexedPrimitive hands m_draw to the Gpu and then empties
 * the marks. Create has to succeed before the rest is used, because it opens the Gpu, builds the
 * implicit swap chain and sets the defaults; Reset repeats the last two steps. While a loss state
 * is set, clears and draws succeed without effect and presents fail. The hooks at the end read the
 * shared call log and inject losses and failures.
 */
#include "device.h"

#include "direct3d.h"
#include "frame_capture.h"
#include "state_defaults.h"
#include "texture.h"
#include "window_table.h"

#include "compat/shaderblob.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace compat::d3d9 {

namespace {

// Both limits count registers of four floats, so the float arrays are four times as long. They
// also serve as the start of an empty changed range, which setters then lower with std::min.
constexpr UINT kVertexConstants = kVertexConstantCount;
constexpr UINT kPixelConstants = kPixelConstantCount;
// 256 shifted left by 20 is 268435456 bytes, or 256 MiB, the largest buffer BufferRequestValid
// lets through.
constexpr UINT kMaxBufferBytes = 256u << 20;

// Turns a primitive count into the number of indices a draw reads. Ten triangles read 30 indices
// as a list but 12 as a strip or fan, where each one after the first adds a single index. An
// unknown type gives 0, which the draw call refuses.
UINT IndexCount(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

// The object behind a pointer when it is exactly of the layer's class T (every one is final), else
// null. The same answer as dynamic_cast, without its walk of the class tree on every bind of a frame.
template <class T, class From>
T* Exactly(From* object)
{
    // The null test has to come first, because typeid on a dereferenced null pointer throws
    // std::bad_typeid. A class derived from T would not match, so T has to stay final for this to
    // agree with dynamic_cast.
    return object && typeid(*object) == typeid(T) ? static_cast<T*>(object) : nullptr;
}

// The store behind a bound texture.
GpuTexture* TextureStore(Object* bound)
{
    // An empty slot gives null here, and null is also what m_draw.textures holds for a stage
    // without a texture.
    auto* t = Exactly<Texture>(bound);
    return t ? t->store() : nullptr;
}

// Levels of a full chain down to 1 x 1.
UINT FullChain(UINT width, UINT height)
{
    // The longer side decides. 256 x 64 halves eight times to reach 1, which makes 9 levels; a
    // side of 5 goes 5, 2, 1 and makes 3.
    UINT levels = 1;
    for (UINT side = std::max(width, height); side > 1; side >>= 1)
        ++levels;
    return levels;
}

// D3DFMT_UNKNOWN fails here as well. CheckParams therefore fills in the desktop's format for a
// window before it asks, and a full-screen request has to name its own.
bool IsBackBufferFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A2R10G10B10: return true;
    default: return false;
    }
}

// Right and bottom edges are exclusive, so rectangles that only touch do not intersect: 0 to 100
// and 100 to 200 give left 100 and right 100, which is false. The output is written even then and
// must not be used.
bool Intersect(const RECT& a, const RECT& b, RECT* out)
{
    out->left = std::max(a.left, b.left);
    out->top = std::max(a.top, b.top);
    out->right = std::min(a.right, b.right);
    out->bottom = std::min(a.bottom, b.bottom);
    return out->left < out->right && out->top < out->bottom;
}

// Hands out a bound object with a new reference, as the Get calls of Direct3D do.
template <class Interface>
HRESULT GetBound(Object* bound, Interface** out)
{
    // Casting an empty slot gives null, so asking for something that is not bound succeeds and
    // hands out null without adding a reference.
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = dynamic_cast<Interface*>(bound);
    if (*out)
        (*out)->AddRef();
    return D3D_OK;
}

// Get*State: a number that names no state reads as 0 and fails.
HRESULT ReadState(const DWORD* stored, DWORD* value)
{
    // The callers do the range check and pass null for a bad number, so the address of an element
    // outside the tables is never formed.
    if (!value)
        return D3DERR_INVALIDCALL;
    *value = stored ? *stored : 0;
    return stored ? D3D_OK : D3DERR_INVALIDCALL;
}

// Shared by all devices of the process and raised only for draws that reach the Gpu; refused and
// skipped draws do not count.
unsigned long long g_draws = 0;

// An unset, non-numeric or negative value gives 0, which turns the simulated loss off. A value of
// 3 loses the device at its third, sixth and ninth successful present, and so on.
int LoseAtPresentFromEnvironment()
{
    const char* text = std::getenv("COMPAT_D3D9_LOSE_AT_PRESENT");
    return text ? std::max(0, std::atoi(text)) : 0;
}

} // namespace

// Takes over the Gpu and keeps a reference on the Direct3D object until the destructor. Nothing is
// opened here and no swap chain exists yet; both come with Create.
Device::Device(Direct3D* d3d, std::unique_ptr<Gpu> gpu, bool recording, HWND focus, DWORD flags)
    : m_pD3D(d3d), m_pGpu(std::move(gpu)), m_bRecording(recording), m_hFocus(focus), m_uFlags(flags),
      m_vsConstants(kVertexConstants * 4), m_psConstants(kPixelConstants * 4),
      m_iLoseAtPresent(LoseAtPresentFromEnvironment())
{
    m_pD3D->AddRef();
    // m_draw points straight into the device's arrays, so a value written by a setter is there for
    // the next draw without a copy. The two constant vectors must not be resized after this, or
    // the pointers would dangle.
    m_draw.renderStates = m_renderStates;
    m_draw.samplerStates = m_samplerStates;
    m_draw.vertexConstants = m_vsConstants.data();
    m_draw.pixelConstants = m_psConstants.data();
}

Device::~Device()
{
    m_pGpu.reset(); // the GL context goes before the interface that made it
    m_pD3D->Release();
}

// The %g form keeps logged numbers short: 1.0f is written as 1 and 0.5f as 0.5. Text passed to
// CallLog::Find has to use the same form.
std::string Device::Arg(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// An address would differ from run to run, so a fixed word keeps logged lines comparable.
std::string Device::Arg(const void* object) { return object ? "ptr" : "null"; }

// Objects of this layer are logged by their id, such as #7, so a line tells which one was passed.
// A foreign implementation, for which Object::From gives null, is logged as ptr.
std::string Device::ObjectArg(IUnknown* object)
{
    if (!object)
        return "null";
    if (Object* o = Object::From(object))
        return "#" + std::to_string(o->id());
    return "ptr";
}

// The count goes up even when lines are not kept. The result is the keep flag, so the text of a
// line need only be built when it is wanted.
bool Device::CountCall()
{
    CallLog& log = Calls();
    ++log.count;
    return log.keep;
}

// Joins the method and its arguments into one line, such as BeginScene() or SetTexture(0, null).
// CallLog::Count relies on the bracket directly after the name and Find on the exact text, so a
// change of this form breaks both.
void Device::NoteLine(const char* method, std::initializer_list<std::string> args)
{
    std::string line = method;
    line += '(';
    bool first = true;
    for (const std::string& a : args) {
        if (!first)
            line += ", ";
        line += a;
        first = false;
    }
    line += ')';
    Calls().lines.push_back(std::move(line));
}

// Lifetime.

HRESULT Device::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    // A match returns the same device under either interface and adds the reference the caller has
    // to release. Any other id clears the output and fails.
    if (riid == IID_IUnknown || riid == IID_IDirect3DDevice9) {
        *object = static_cast<IDirect3DDevice9*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Device::AddRef() { return ++m_uRefs; }

// The device can outlive its last reference. At zero it drops its bindings and implicit objects,
// but deletes itself only if no created object is left; otherwise the last object to go does it
// through ObjectDestroyed.
ULONG Device::Release()
{
    // A device still waiting for its objects already has a count of 0. Without this test another
    // Release would wrap the unsigned count round.
    if (m_uRefs == 0)
        return 0;
    const ULONG refs = --m_uRefs;
    if (refs > 0)
        return refs;
    Note("Release");
    if (m_bInScene)
        m_bInScene = false;
    UnbindAll();
    FreeImplicit();
    // Set only after the bindings and implicit objects are gone. Objects that die in those two
    // calls report to ObjectDestroyed, which would otherwise delete the device while this method
    // still runs.
    m_bReleased = true;
    if (m_objects.empty())
        delete this;
    return 0;
}

// The list does not own its entries. Reset walks it to find objects that stand in its way, and
// Release uses it to tell whether the device may go.
void Device::ObjectCreated(Object* object) { m_objects.push_back(object); }

void Device::ObjectDestroyed(Object* object)
{
    m_objects.erase(std::remove(m_objects.begin(), m_objects.end(), object), m_objects.end());
    // This is the delayed end of Release. The device may be gone when this returns, so the caller
    // must not touch it afterwards.
    if (m_bReleased && m_objects.empty())
        delete this;
}

// Creation, reset and loss.

HRESULT Device::CheckParams(D3DPRESENT_PARAMETERS& p, bool implicit) const
{
    // Checks the request and fills in its defaults in place, so callers pass a copy they can drop
    // on failure. A request without a window of its own uses the focus window, and the call fails
    // when neither is a live window.
    HWND window = p.hDeviceWindow ? p.hDeviceWindow : m_hFocus;
    if (!window || !IsWindow(window))
        return D3DERR_INVALIDCALL;
    if (p.Windowed) {
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
            // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
            // Each zero side is filled in alone: with a 640 x 480 client, a request of 0 x 300
            // becomes 640 x 300. The floor of 1 covers a window with an empty client area.
            RECT client;
            GetClientRect(window, &client);
            if (p.BackBufferWidth == 0)
                p.BackBufferWidth = static_cast<UINT>(std::max<LONG>(1, client.right));
            if (p.BackBufferHeight == 0)
                p.BackBufferHeight = static_cast<UINT>(std::max<LONG>(1, client.bottom));
        }
        if (p.BackBufferFormat == D3DFMT_UNKNOWN) {
            D3DDISPLAYMODE desktop;
            m_pD3D->GetAdapterDisplayMode(0, &desktop);
            p.BackBufferFormat = desktop.Format;
        }
    } else if (!implicit) {
        return D3DERR_INVALIDCALL; // only the device's own swap chain can be full screen
    }
    if (p.BackBufferCount == 0)
        p.BackBufferCount = 1;
    // These ranges are tested after the defaults are filled in, because a zero size or unknown
    // format is valid for a window. In full screen nothing has replaced them, so they fail here.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0 || p.BackBufferWidth > 8192 ||
        p.BackBufferHeight > 8192 || p.BackBufferCount > 3 || !IsBackBufferFormat(p.BackBufferFormat))
        return D3DERR_INVALIDCALL;
    // The copy effect keeps the back buffer's contents across a present, which has a meaning only
    // with a single back buffer.
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY ||
        (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount != 1))
        return D3DERR_INVALIDCALL;
    if (p.EnableAutoDepthStencil && !IsDepthFormat(p.AutoDepthStencilFormat))
        return D3DERR_INVALIDCALL;
    // Multisampling gets its own code, so a caller can tell an unsupported request from a
    // malformed one.
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

// Render targets and depth surfaces need storage from the Gpu, and null means it refused. A plain
// surface has none, so that kind does not return null and CreateOffscreenPlainSurface needs no
// test. No reference is added: the caller either calls AddRef for the program or makes the surface
// the device's own.
Surface* Device::MakeSurface(SurfaceKind kind, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage)
{
    GpuStorage* storage = nullptr;
    if (kind == SurfaceKind::RenderTarget)
        storage = m_pGpu->CreateColour(width, height, format);
    else if (kind == SurfaceKind::DepthStencil)
        storage = m_pGpu->CreateDepthStencil(width, height, format);
    if (kind != SurfaceKind::Plain && !storage)
        return nullptr;
    D3DSURFACE_DESC desc = {format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    return new Surface(this, kind, desc, storage);
}

HRESULT Device::BuildImplicit(const D3DPRESENT_PARAMETERS& p)
{
    // Built beside the old objects, which are only given up once the new ones exist.
    Surface* back = MakeSurface(SurfaceKind::RenderTarget, p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat,
                                D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET);
    if (!back)
        return D3DERR_OUTOFVIDEOMEMORY;
    Surface* depth = nullptr;
    if (p.EnableAutoDepthStencil) {
        depth = MakeSurface(SurfaceKind::DepthStencil, p.BackBufferWidth, p.BackBufferHeight, p.AutoDepthStencilFormat,
                            D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL);
        if (!depth) {
            // No swap chain has taken the new back buffer yet, so it has to be deleted by hand
            // before the failure is returned.
            delete back;
            return D3DERR_OUTOFVIDEOMEMORY;
        }
    }
    // From here the call can no longer fail. The bindings go first, so that the old target and
    // depth surface are not still bound when FreeImplicit gives them up. Afterwards nothing is
    // bound, which is why both callers go on to ResetState.
    UnbindAll();
    FreeImplicit();
    m_pImplicit = new SwapChain(this, p, back);
    // Marks the chain as the device's own, as is done for the depth surface below. FreeImplicit
    // undoes the mark with Disown.
    m_pImplicit->SetOwned();
    m_pAutoDepth = depth;
    if (m_pAutoDepth)
        m_pAutoDepth->SetOwned();

    // Direct3D takes the device window over in full screen: shown, on top, the size of the mode.
    HWND window = p.hDeviceWindow ? p.hDeviceWindow : m_hFocus;
    if (!p.Windowed) {
        ShowWindow(window, SW_SHOW);
        SetWindowPos(window, HWND_TOPMOST, 0, 0, static_cast<int>(p.BackBufferWidth),
                     static_cast<int>(p.BackBufferHeight), SWP_NOACTIVATE);
    }
    // Called for windowed parameters too, so a reset from full screen to a window also tells the
    // Gpu.
    m_pGpu->SetFullScreen(window, !p.Windowed);
    return D3D_OK;
}

// Each member is cleared before Disown is called. Disown may destroy the object, which reports
// back to the device, and the device must not still point at it then.
void Device::FreeImplicit()
{
    if (m_pAutoDepth) {
        Surface* depth = m_pAutoDepth;
        m_pAutoDepth = nullptr;
        depth->Disown();
    }
    if (m_pImplicit) {
        SwapChain* chain = m_pImplicit;
        m_pImplicit = nullptr;
        chain->Disown();
    }
}

// The order matters. Holding the new object before dropping the old one keeps an object alive when
// it is bound again to the slot that alone holds it, and the slot is changed before Drop so that
// it never points at a destroyed object.
void Device::Bind(Object*& slot, Object* next)
{
    if (next)
        next->Hold();
    Object* previous = slot;
    slot = next;
    if (previous)
        previous->Drop();
}

// Empties the slots and also the raw pointers that m_draw keeps to the same objects' stores, which
// would dangle once the objects are gone. Render states, sampler states and constants are left as
// they are.
void Device::UnbindAll()
{
    Bind(m_pRenderTarget, nullptr);
    Bind(m_pDepthStencil, nullptr);
    for (Object*& t : m_pTextures)
        Bind(t, nullptr);
    Bind(m_pDeclaration, nullptr);
    Bind(m_pVertexShader, nullptr);
    Bind(m_pPixelShader, nullptr);
    Bind(m_pIndices, nullptr);
    for (Stream& s : m_streams) {
        Bind(s.buffer, nullptr);
        s.offset = s.stride = 0;
    }
    const GpuDrawState::Stream noStream;
    for (GpuDrawState::Stream& s : m_draw.streams)
        s = noStream;
    for (GpuTexture*& t : m_draw.textures)
        t = nullptr;
    m_draw.declaration = 0;
    m_draw.elements = nullptr;
    m_draw.elementCount = 0;
    m_draw.indices = nullptr;
    m_draw.vertexShader = m_draw.pixelShader = nullptr;
    m_draw.target = GpuTarget();
    m_draw.changes = kChangeAll;
}

// Copies the storage of the bound surfaces into m_draw and has to follow each change of either
// slot. The viewport goes along because SetRenderTarget replaces it. The static casts rely on the
// setters putting nothing but a Surface into these slots.
void Device::TargetChanged()
{
    auto* target = static_cast<Surface*>(m_pRenderTarget);
    auto* depth = static_cast<Surface*>(m_pDepthStencil);
    m_draw.target.colour = target ? target->storage() : nullptr;
    m_draw.target.depth = depth ? depth->storage() : nullptr;
    m_draw.viewport = m_viewport;
    m_draw.changes |= kChangeTarget | kChangeViewport;
}

// Each true answer uses up one planned failure. With m_iFailLocks at 2 the next two calls return
// true, and from the third on they return false.
bool Device::TakeLockFailure()
{
    if (m_iFailLocks <= 0)
        return false;
    --m_iFailLocks;
    return true;
}

// Brings the device to its starting state after Create or Reset. The implicit swap chain must
// exist, because its back buffer becomes the render target and gives the viewport its size.
void Device::ResetState()
{
    UnbindAll();
    // The default render states depend on whether the device has an automatic depth buffer, so
    // this is read before the table is filled.
    const bool autoDepth = m_pAutoDepth != nullptr;
    for (DWORD s = 0; s < D3D_RENDERSTATE_COUNT; ++s)
        m_renderStates[s] = DefaultRenderState(s, autoDepth);
    for (auto& sampler : m_samplerStates)
        for (DWORD s = 0; s < D3D_SAMPLERSTATE_COUNT; ++s)
            sampler[s] = DefaultSamplerState(s);
    for (DWORD stage = 0; stage < D3D_TEXTURESTAGE_COUNT; ++stage)
        for (DWORD s = 0; s < D3D_TEXTURESTAGESTATE_COUNT; ++s)
            m_stageStates[stage][s] = DefaultStageState(stage, s);
    std::fill(m_vsConstants.begin(), m_vsConstants.end(), 0.0f);
    std::fill(m_psConstants.begin(), m_psConstants.end(), 0.0f);
    Surface* back = m_pImplicit->backBuffer();
    Bind(m_pRenderTarget, back);
    Bind(m_pDepthStencil, m_pAutoDepth);
    m_viewport = {0, 0, back->desc().Width, back->desc().Height, 0.0f, 1.0f};
    m_bInScene = false;
    TargetChanged();
    // One bit for each of samplers 0 to 15. Together with the full constant ranges and kChangeAll
    // below, it makes the first draw send everything, whatever the Gpu had before.
    m_draw.changedSamplers = 0xFFFF;
    m_draw.vertexFirst = m_draw.pixelFirst = 0;
    m_draw.vertexEnd = kVertexConstants;
    m_draw.pixelEnd = kPixelConstants;
    m_draw.changes = kChangeAll;
}

// Works on a copy, so the caller's parameters stay as they were, unlike with Reset. The Gpu is
// opened before BuildImplicit, which asks it for storage. If a step fails, the error is returned
// and the device has no implicit swap chain to work with.
HRESULT Device::Create(const D3DPRESENT_PARAMETERS& params)
{
    D3DPRESENT_PARAMETERS p = params;
    HRESULT hr = CheckParams(p, true);
    if (FAILED(hr))
        return hr;
    hr = m_pGpu->Open(m_hFocus ? m_hFocus : p.hDeviceWindow);
    if (FAILED(hr))
        return hr;
    hr = BuildImplicit(p);
    if (FAILED(hr))
        return hr;
    ResetState();
    return D3D_OK;
}

HRESULT Device::TestCooperativeLevel()
{
    Note("TestCooperativeLevel");
    switch (m_eLoss) {
    case Loss::Lost:
        // With losses from the environment no hook moves the state on, so this call does: the
        // first look after a loss returns DEVICELOST, later ones DEVICENOTRESET until Reset
        // succeeds. Without that setting, a loss set by SimulateLoss stays until the hook changes
        // it.
        if (m_iLoseAtPresent > 0)
            m_eLoss = Loss::NotReset; // a loss from the environment lasts one look
        return D3DERR_DEVICELOST;
    case Loss::NotReset: return D3DERR_DEVICENOTRESET;
    case Loss::None: break;
    }
    return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params)
{
    Note("Reset");
    if (!params)
        return D3DERR_INVALIDCALL;
    // A lost device first has to reach NotReset. Trying earlier fails and changes nothing.
    if (m_eLoss == Loss::Lost)
        return D3DERR_DEVICELOST;
    // A failure planned by FailNextReset is used up here, so the following Reset runs normally
    // unless something else stands in its way.
    if (FAILED(m_hrNextReset)) {
        const HRESULT hr = m_hrNextReset;
        m_hrNextReset = D3D_OK;
        m_eLoss = Loss::NotReset;
        return hr;
    }
    // Default-pool objects must all be gone, and the device's own may not be referenced from outside.
    // A buffer that lives on only because it is still bound goes with the bindings the reset clears.
    for (Object* o : m_objects) {
        if (o->pool() != D3DPOOL_DEFAULT)
            continue;
        const bool implicit = o == m_pImplicit || o == m_pAutoDepth || o == m_pImplicit->backBuffer();
        // An additional swap chain, or a default-pool surface the program created, blocks the
        // reset by merely existing. Textures, buffers and the device's own objects block it only
        // while referenced from outside, for example by a back buffer pointer that was not
        // released. Managed objects are passed over above and survive.
        const bool surface = dynamic_cast<Surface*>(o) || dynamic_cast<SwapChain*>(o);
        if ((surface && !implicit) || o->externalRefs() > 0) {
            m_eLoss = Loss::NotReset;
            return D3DERR_INVALIDCALL;
        }
    }
    // Defaults are filled in on a copy. The caller's structure is written only on success, so a
    // failed call leaves it unchanged.
    D3DPRESENT_PARAMETERS p = *params;
    HRESULT hr = CheckParams(p, true);
    if (FAILED(hr)) {
        m_eLoss = Loss::NotReset;
        return hr;
    }
    hr = BuildImplicit(p);
    if (FAILED(hr)) {
        m_eLoss = Loss::NotReset; // the old objects stay; another Reset may succeed
        return hr;
    }
    ResetState();
    *params = p;
    m_eLoss = Loss::None;
    return D3D_OK;
}

// Swap chains and presenting.

HRESULT Device::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* params, IDirect3DSwapChain9** swapChain)
{
    Note("CreateAdditionalSwapChain");
    if (!params || !swapChain)
        return D3DERR_INVALIDCALL;
    *swapChain = nullptr;
    D3DPRESENT_PARAMETERS p = *params;
    // False marks this as an additional chain, which has CheckParams refuse full screen. The
    // filled-in sizes and format go back to the caller at the end.
    const HRESULT hr = CheckParams(p, false);
    if (FAILED(hr))
        return hr;
    Surface* back = MakeSurface(SurfaceKind::RenderTarget, p.BackBufferWidth, p.BackBufferHeight, p.BackBufferFormat,
                                D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET);
    if (!back)
        return D3DERR_OUTOFVIDEOMEMORY;
    auto* chain = new SwapChain(this, p, back);
    chain->AddRef();
    *params = p;
    *swapChain = chain;
    return D3D_OK;
}

HRESULT Device::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain)
{
    Note("GetSwapChain", index);
    if (!swapChain)
        return D3DERR_INVALIDCALL;
    *swapChain = nullptr;
    // Index 0 is the implicit chain and the only one found here. Chains from
    // CreateAdditionalSwapChain are reached through the pointer that call returned, and
    // GetNumberOfSwapChains does not count them.
    if (index != 0 || !m_pImplicit)
        return D3DERR_INVALIDCALL;
    m_pImplicit->AddRef();
    *swapChain = m_pImplicit;
    return D3D_OK;
}

UINT Device::GetNumberOfSwapChains() { return 1; }

HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface)
{
    Note("GetBackBuffer", swapChain, index);
    if (swapChain != 0) {
        if (surface)
            *surface = nullptr;
        return D3DERR_INVALIDCALL;
    }
    return m_pImplicit->GetBackBuffer(index, type, surface);
}

// Source and destination rectangles and the dirty region are ignored, so the whole back buffer of
// the implicit chain is shown.
HRESULT Device::Present(const RECT*, const RECT*, HWND destWindow, const RGNDATA*)
{
    Note("Present");
    return PresentChain(m_pImplicit, destWindow);
}

// Presents one chain. It fails with DEVICELOST in both loss states and with INVALIDCALL inside a
// scene, so EndScene has to come first.
HRESULT Device::PresentChain(SwapChain* chain, HWND destWindow)
{
    if (m_eLoss != Loss::None)
        return D3DERR_DEVICELOST;
    if (m_bInScene)
        return D3DERR_INVALIDCALL;
    const D3DPRESENT_PARAMETERS& p = chain->params();
    // The window named in the call wins, then the one in the chain's parameters, then the focus
    // window.
    HWND window = destWindow ? destWindow : (p.hDeviceWindow ? p.hDeviceWindow : m_hFocus);
    // Taken before the present, so the captured frame is the one about to be shown.
    CaptureAtPresent(*m_pGpu, chain->backBuffer()->storage());
    const HRESULT hr = m_pGpu->Present(chain->backBuffer()->storage(), window, p.Windowed != FALSE,
                                       p.PresentationInterval);
    if (FAILED(hr))
        return hr;
    // Only successful presents count. With a setting of 3, the third one still shows its frame and
    // returns success, but leaves the device lost, so the program learns of it at its next present
    // or TestCooperativeLevel.
    ++m_iPresents;
    if (m_iLoseAtPresent > 0 && m_iPresents % m_iLoseAtPresent == 0)
        m_eLoss = Loss::Lost;
    return D3D_OK;
}

// Surfaces and targets.

HRESULT Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                          DWORD, BOOL, IDirect3DSurface9** surface, HANDLE* shared)
{
    Note("CreateDepthStencilSurface", width, height, format);
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (shared || width == 0 || height == 0 || width > 8192 || height > 8192 || !IsDepthFormat(format) ||
        multiSample != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    Surface* s = MakeSurface(SurfaceKind::DepthStencil, width, height, format, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL);
    if (!s)
        return D3DERR_OUTOFVIDEOMEMORY;
    s->AddRef();
    *surface = s;
    return D3D_OK;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** surface, HANDLE* shared)
{
    Note("CreateOffscreenPlainSurface", width, height, format, pool);
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // The managed pool is refused, and so is a number beyond the last pool. BytesPerPixel giving 0
    // marks a format that cannot be used for a plain surface.
    if (shared || width == 0 || height == 0 || width > 8192 || height > 8192 || BytesPerPixel(format) == 0 ||
        pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    Surface* s = MakeSurface(SurfaceKind::Plain, width, height, format, pool, 0);
    s->AddRef();
    *surface = s;
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface)
{
    Note("SetRenderTarget", index, surface);
    // The cast of null gives null, so null is refused too: the render target can be replaced but
    // not removed. A surface of another device is refused because its storage belongs to another
    // Gpu.
    auto* s = dynamic_cast<Surface*>(surface);
    if (index != 0 || !s || s->kind() != SurfaceKind::RenderTarget || s->device() != this)
        return D3DERR_INVALIDCALL;
    Bind(m_pRenderTarget, s);
    // A new target resets the viewport to its full size, even when the same surface is set again,
    // so SetViewport has to come after this call.
    m_viewport = {0, 0, s->desc().Width, s->desc().Height, 0.0f, 1.0f};
    TargetChanged();
    return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** surface)
{
    Note("GetRenderTarget", index);
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // The two failures differ: an index other than 0 is an invalid call, while an empty slot 0 is
    // reported as not found.
    if (index != 0 || !m_pRenderTarget)
        return index != 0 ? D3DERR_INVALIDCALL : D3DERR_NOTFOUND;
    auto* s = static_cast<Surface*>(m_pRenderTarget);
    s->AddRef();
    *surface = s;
    return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    Note("SetDepthStencilSurface", surface);
    auto* s = dynamic_cast<Surface*>(surface);
    // Null is allowed here, unlike for the render target, and takes the depth buffer off. A Clear
    // that asks for depth or stencil then fails.
    if (s && (s->kind() != SurfaceKind::DepthStencil || s->device() != this))
        return D3DERR_INVALIDCALL;
    Bind(m_pDepthStencil, s);
    TargetChanged();
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    Note("GetDepthStencilSurface");
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (!m_pDepthStencil)
        return D3DERR_NOTFOUND;
    auto* s = static_cast<Surface*>(m_pDepthStencil);
    s->AddRef();
    *surface = s;
    return D3D_OK;
}

HRESULT Device::BeginScene()
{
    Note("BeginScene");
    // Scenes do not nest. The flag also gates other calls: draws need it set and presents need it
    // clear.
    if (m_bInScene)
        return D3DERR_INVALIDCALL;
    m_bInScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    Note("EndScene");
    if (!m_bInScene)
        return D3DERR_INVALIDCALL;
    m_bInScene = false;
    return D3D_OK;
}

// Gives edges instead of sizes, with right and bottom exclusive: X 10 and Width 100 become left 10
// and right 110.
RECT Device::ViewportRect() const
{
    return {static_cast<LONG>(m_viewport.X), static_cast<LONG>(m_viewport.Y),
            static_cast<LONG>(m_viewport.X + m_viewport.Width), static_cast<LONG>(m_viewport.Y + m_viewport.Height)};
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil)
{
    Note("Clear", count, rects, flags, colour, z, stencil);
    auto* target = static_cast<Surface*>(m_pRenderTarget);
    auto* depth = static_cast<Surface*>(m_pDepthStencil);
    // The count and the array have to agree, both empty or both given, and at least one of the
    // three clear flags must be set.
    if ((count != 0) != (rects != nullptr) || !(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_ZBUFFER) && !depth)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && (!depth || !depth->HasStencil()))
        return D3DERR_INVALIDCALL;
    if (z < 0.0f || z > 1.0f)
        return D3DERR_INVALIDCALL;
    // The loss test comes after the argument tests, so a malformed call fails on a lost device as
    // well.
    if (m_eLoss != Loss::None)
        return D3D_OK; // drawing on a lost device succeeds and does nothing
    // Direct3D clears the viewport, cut by the rectangles, whatever the write masks say.
    std::vector<RECT>& areas = m_clearAreas;
    // The vector is a member so that its memory is reused from one clear to the next; the old
    // entries have to go first.
    areas.clear();
    const RECT viewport = ViewportRect();
    if (count == 0) {
        areas.push_back(viewport);
    } else {
        for (DWORD i = 0; i < count; ++i) {
            RECT r = {rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2}, cut;
            // With a viewport of 640 x 480 at the origin, a rectangle from 600, 400 to 700, 500 is
            // cut to 600, 400 to 640, 480. One wholly outside is dropped, and if none is left the
            // call succeeds without reaching the Gpu.
            if (Intersect(r, viewport, &cut))
                areas.push_back(cut);
        }
        if (areas.empty())
            return D3D_OK;
    }
    GpuTarget t;
    t.colour = target ? target->storage() : nullptr;
    t.depth = depth ? depth->storage() : nullptr;
    return m_pGpu->Clear(t, static_cast<DWORD>(areas.size()), areas.data(), flags, colour, z, stencil);
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport)
{
    Note("SetViewport", viewport);
    auto* target = static_cast<Surface*>(m_pRenderTarget);
    if (!viewport || !target || viewport->Width == 0 || viewport->Height == 0 ||
        viewport->X + viewport->Width > target->desc().Width || viewport->Y + viewport->Height > target->desc().Height ||
        viewport->MinZ < 0.0f || viewport->MaxZ > 1.0f || viewport->MinZ > viewport->MaxZ)
        return D3DERR_INVALIDCALL;
    m_viewport = *viewport;
    m_draw.viewport = m_viewport;
    m_draw.changes |= kChangeViewport;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = m_viewport;
    return D3D_OK;
}

// States.

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    Note("SetRenderState", state, value);
    if (state >= D3D_RENDERSTATE_COUNT || !IsRenderState(state))
        return D3DERR_INVALIDCALL;
    // Setting the value a state already has marks nothing, so repeated calls cause no extra work
    // at the next draw.
    if (m_renderStates[state] != value) {
        m_renderStates[state] = value;
        m_draw.changes |= kChangeRenderStates;
    }
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    Note("GetRenderState", state);
    const bool valid = state < D3D_RENDERSTATE_COUNT && IsRenderState(state);
    return ReadState(valid ? &m_renderStates[state] : nullptr, value);
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    Note("SetSamplerState", sampler, type, value);
    if (sampler >= D3D_SAMPLER_COUNT || type >= D3D_SAMPLERSTATE_COUNT || !IsSamplerState(type))
        return D3DERR_INVALIDCALL;
    if (m_samplerStates[sampler][type] != value) {
        m_samplerStates[sampler][type] = value;
        // Marks the single sampler next to the general flag: sampler 3 sets bit 3, the value 8.
        // The next draw can then tell which samplers changed.
        m_draw.changedSamplers |= 1u << sampler;
        m_draw.changes |= kChangeSamplers;
    }
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    Note("GetSamplerState", sampler, type);
    const bool valid = sampler < D3D_SAMPLER_COUNT && type < D3D_SAMPLERSTATE_COUNT && IsSamplerState(type);
    return ReadState(valid ? &m_samplerStates[sampler][type] : nullptr, value);
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    Note("SetTextureStageState", stage, type, value);
    if (stage >= D3D_TEXTURESTAGE_COUNT || type >= D3D_TEXTURESTAGESTATE_COUNT || !IsStageState(type))
        return D3DERR_INVALIDCALL;
    // No change is marked, and m_draw has no pointer to these values. They are kept for
    // GetTextureStageState to read back.
    m_stageStates[stage][type] = value;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    Note("GetTextureStageState", stage, type);
    const bool valid = stage < D3D_TEXTURESTAGE_COUNT && type < D3D_TEXTURESTAGESTATE_COUNT && IsStageState(type);
    return ReadState(valid ? &m_stageStates[stage][type] : nullptr, value);
}

// Bindings. The objects behind textures, buffers, declarations and shaders come with the resource layer;
// the bindings and their reference rules are the device's.

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    Note("SetTexture", stage, texture);
    auto* t = Exactly<Texture>(texture);
    // Null takes the texture off the stage. A pointer that is not null but gives no Texture comes
    // from a foreign class and is refused, as is a texture of another device.
    if (stage >= D3D_SAMPLER_COUNT || (texture && (!t || t->device() != this)))
        return D3DERR_INVALIDCALL;
    Bind(m_pTextures[stage], t);
    // m_draw keeps only a raw pointer to the store. The hold that Bind took on the texture keeps
    // the object behind it alive while it is bound, even if the program releases its own
    // reference.
    m_draw.textures[stage] = TextureStore(m_pTextures[stage]);
    m_draw.changes |= kChangeTextures;
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    Note("GetTexture", stage);
    if (stage >= D3D_SAMPLER_COUNT)
        return D3DERR_INVALIDCALL;
    return GetBound(m_pTextures[stage], texture);
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    Note("SetVertexDeclaration", declaration);
    auto* d = Exactly<VertexDeclaration>(declaration);
    if (declaration && (!d || d->device() != this))
        return D3DERR_INVALIDCALL;
    Bind(m_pDeclaration, d);
    // An id of 0 stands for no declaration. The element pointer leads into the declaration's own
    // list, which stays alive through the binding, and an element count of 0 makes draws fail.
    m_draw.declaration = d ? d->id() : 0;
    m_draw.elements = d ? d->elements().data() : nullptr;
    m_draw.elementCount = d ? static_cast<UINT>(d->elements().size()) : 0;
    m_draw.changes |= kChangeVertexInput;
    return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) { return GetBound(m_pDeclaration, declaration); }

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader)
{
    Note("SetVertexShader", shader);
    auto* v = Exactly<VertexShader>(shader);
    if (shader && (!v || v->device() != this))
        return D3DERR_INVALIDCALL;
    Bind(m_pVertexShader, v);
    // Null is stored when no shader is bound. DrawIndexedPrimitive then skips the draw and still
    // reports success.
    m_draw.vertexShader = v ? v->program() : nullptr;
    m_draw.changes |= kChangeProgram;
    return D3D_OK;
}

HRESULT Device::GetVertexShader(IDirect3DVertexShader9** shader) { return GetBound(m_pVertexShader, shader); }

HRESULT Device::SetPixelShader(IDirect3DPixelShader9* shader)
{
    Note("SetPixelShader", shader);
    auto* p = Exactly<PixelShader>(shader);
    if (shader && (!p || p->device() != this))
        return D3DERR_INVALIDCALL;
    Bind(m_pPixelShader, p);
    m_draw.pixelShader = p ? p->program() : nullptr;
    m_draw.changes |= kChangeProgram;
    return D3D_OK;
}

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** shader) { return GetBound(m_pPixelShader, shader); }

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride)
{
    Note("SetStreamSource", stream, buffer, offset, stride);
    auto* b = Exactly<VertexBuffer>(buffer);
    // The offset must lie inside the buffer: for 100 bytes, 99 passes and 100 fails. When the
    // buffer is null, offset and stride are ignored and stored as 0.
    if (stream >= kMaxStreams || (buffer && (!b || b->device() != this || offset >= b->desc().Size)))
        return D3DERR_INVALIDCALL;
    Bind(m_streams[stream].buffer, b);
    m_streams[stream].offset = b ? offset : 0;
    m_streams[stream].stride = b ? stride : 0;
    const GpuDrawState::Stream next = {b ? b->store() : nullptr, m_streams[stream].offset, m_streams[stream].stride};
    GpuDrawState::Stream& bound = m_draw.streams[stream];
    // The vertex input is marked only when buffer, offset or stride really differ, so binding the
    // same stream for draw after draw costs nothing there.
    if (bound.buffer != next.buffer || bound.offset != next.offset || bound.stride != next.stride) {
        bound = next;
        m_draw.changes |= kChangeVertexInput;
    }
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride)
{
    // GetBound adds a reference, so it stands last in the condition. A bad stream number or a
    // missing output pointer fails before it and leaves no reference behind.
    if (stream >= kMaxStreams || !offset || !stride || FAILED(GetBound(m_streams[stream].buffer, buffer)))
        return D3DERR_INVALIDCALL;
    *offset = m_streams[stream].offset;
    *stride = m_streams[stream].stride;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* buffer)
{
    Note("SetIndices", buffer);
    auto* b = Exactly<IndexBuffer>(buffer);
    if (buffer && (!b || b->device() != this))
        return D3DERR_INVALIDCALL;
    Bind(m_pIndices, b);
    m_draw.indices = b ? b->store() : nullptr;
    // Bytes per index, used by the draw call to check the range. With no buffer bound it is 2,
    // which has no effect because such draws are refused.
    m_draw.indexSize = b && b->desc().Format == D3DFMT_INDEX32 ? 4 : 2;
    m_draw.changes |= kChangeIndices;
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** buffer) { return GetBound(m_pIndices, buffer); }

HRESULT Device::SetVertexShaderConstantF(UINT start, const float* data, UINT count)
{
    Note("SetVertexShaderConstantF", start, count);
    // The count is compared with the room left instead of adding it to the start, which could wrap
    // round. With a start two below the limit, 2 registers pass and 3 are refused.
    if (!data || start >= kVertexConstants || count > kVertexConstants - start)
        return D3DERR_INVALIDCALL;
    // Registers are four floats wide: start 10 writes from float 40 on, and a count of 2 copies 32
    // bytes.
    std::memcpy(&m_vsConstants[start * 4], data, count * 4 * sizeof(float));
    if (count > 0) {
        // The marked range grows to cover all sets since the last draw, with its end exclusive.
        // Setting 2 registers at 4 and then 1 at 20 gives 4 to 21; those between are included, and
        // the array holds their current values. A count of 0 must not widen it.
        m_draw.vertexFirst = std::min(m_draw.vertexFirst, start);
        m_draw.vertexEnd = std::max(m_draw.vertexEnd, start + count);
        m_draw.changes |= kChangeVertexConstants;
    }
    return D3D_OK;
}

HRESULT Device::GetVertexShaderConstantF(UINT start, float* data, UINT count)
{
    if (!data || start >= kVertexConstants || count > kVertexConstants - start)
        return D3DERR_INVALIDCALL;
    std::memcpy(data, &m_vsConstants[start * 4], count * 4 * sizeof(float));
    return D3D_OK;
}

HRESULT Device::SetPixelShaderConstantF(UINT start, const float* data, UINT count)
{
    Note("SetPixelShaderConstantF", start, count);
    if (!data || start >= kPixelConstants || count > kPixelConstants - start)
        return D3DERR_INVALIDCALL;
    std::memcpy(&m_psConstants[start * 4], data, count * 4 * sizeof(float));
    if (count > 0) {
        // The pixel constants have their own range and flag, so a change here does not mark the
        // vertex constants.
        m_draw.pixelFirst = std::min(m_draw.pixelFirst, start);
        m_draw.pixelEnd = std::max(m_draw.pixelEnd, start + count);
        m_draw.changes |= kChangePixelConstants;
    }
    return D3D_OK;
}

HRESULT Device::GetPixelShaderConstantF(UINT start, float* data, UINT count)
{
    if (!data || start >= kPixelConstants || count > kPixelConstants - start)
        return D3DERR_INVALIDCALL;
    std::memcpy(data, &m_psConstants[start * 4], count * 4 * sizeof(float));
    return D3D_OK;
}

// Resources.

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** texture, HANDLE* shared)
{
    Note("CreateTexture", width, height, levels, usage, format, pool);
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    D3DCAPS9 caps;
    // The size limits are those GetDeviceCaps reports, so a program that keeps to the reported
    // caps is not refused for its size.
    Direct3D::FillCaps(&caps);
    const bool target = (usage & D3DUSAGE_RENDERTARGET) != 0, dynamic = (usage & D3DUSAGE_DYNAMIC) != 0,
               depth = (usage & D3DUSAGE_DEPTHSTENCIL) != 0;
    if (shared || width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight ||
        (usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC)))
        return D3DERR_INVALIDCALL;
    // Targets live in the default pool, and the managed pool keeps no dynamic textures. Of the system
    // pools the engine uses none, so they are refused here too.
    if (((target || depth) && pool != D3DPOOL_DEFAULT) || (dynamic && pool == D3DPOOL_MANAGED) ||
        (target && (dynamic || depth)) || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    // Zero levels asks for the full chain, so 256 x 64 gets 9. More levels than that is refused,
    // because the sides are already 1 x 1 at the last one.
    const UINT full = FullChain(width, height);
    if (levels == 0)
        levels = full;
    if (levels > full)
        return D3DERR_INVALIDCALL;
    TexelLayout layout;
    // No depth textures and no mipmapped targets: a driver without them refuses the same way.
    if (depth || !TextureLayout(format, &layout) || (target && (levels != 1 || layout.blockSide != 1)))
        return D3DERR_NOTAVAILABLE;
    GpuStorage* colour = nullptr;
    GpuTexture* store = nullptr;
    if (target) {
        // A target needs both a colour storage to draw into and a texture over that same storage
        // to sample from. An ordinary texture has only the store, and its colour stays null.
        colour = m_pGpu->CreateColour(width, height, format);
        store = colour ? m_pGpu->ColourTexture(colour) : nullptr;
    } else {
        store = m_pGpu->CreateTexture(width, height, levels, format);
    }
    if (!store) {
        // The storage was made but its texture was not. No object has taken it over yet, so it is
        // given back here.
        if (colour)
            m_pGpu->Destroy(colour);
        return D3DERR_NOTAVAILABLE;
    }
    const D3DSURFACE_DESC desc = {format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    auto* t = new Texture(this, desc, levels, store, colour);
    t->AddRef();
    *texture = t;
    return D3D_OK;
}

namespace {

// What Direct3D refuses of a buffer request, whatever its kind.
bool BufferRequestValid(UINT length, DWORD usage, D3DPOOL pool, HANDLE* shared)
{
    if (shared || length == 0 || length > kMaxBufferBytes || (usage & ~(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC)))
        return false;
    // Unlike CreateTexture, this lets the system memory pool through; only the scratch pool and
    // numbers beyond it are refused.
    if (pool == D3DPOOL_SCRATCH || pool > D3DPOOL_SCRATCH)
        return false;
    return !((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED);
}

// A buffer object of either kind with its store; null (and OUTOFVIDEOMEMORY) when the store is refused.
template <class Buffer, class Interface, class Desc>
HRESULT MakeBuffer(Device* device, const Desc& desc, const IID& id, Interface** buffer)
{
    // The store is made before the object, so a refusal leaves nothing to undo. Its kind follows
    // from the resource type in the description.
    GpuBuffer* store =
        device->gpu().CreateBuffer(desc.Size, desc.Type == D3DRTYPE_INDEXBUFFER, (desc.Usage & D3DUSAGE_DYNAMIC) != 0);
    if (!store)
        return D3DERR_OUTOFVIDEOMEMORY;
    auto* b = new Buffer(device, desc, store, {&IID_IUnknown, &IID_IDirect3DResource9, &id});
    b->AddRef();
    *buffer = b;
    return D3D_OK;
}

} // namespace

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                                   HANDLE* shared)
{
    Note("CreateVertexBuffer", length, usage, fvf, pool);
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // A vertex format code is refused: vertex layouts come from vertex declarations alone.
    if (!BufferRequestValid(length, usage, pool, shared) || fvf != 0)
        return D3DERR_INVALIDCALL;
    const D3DVERTEXBUFFER_DESC desc = {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
    return MakeBuffer<VertexBuffer>(this, desc, IID_IDirect3DVertexBuffer9, buffer);
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** buffer, HANDLE* shared)
{
    Note("CreateIndexBuffer", length, usage, format, pool);
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (!BufferRequestValid(length, usage, pool, shared) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    const D3DINDEXBUFFER_DESC desc = {format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
    return MakeBuffer<IndexBuffer>(this, desc, IID_IDirect3DIndexBuffer9, buffer);
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration)
{
    Note("CreateVertexDeclaration", elements);
    if (!declaration)
        return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    std::vector<D3DVERTEXELEMENT9> list;
    if (!ReadDeclaration(elements, &list))
        return D3DERR_INVALIDCALL;
    // The elements move into the object, so the program may free or change its own array after the
    // call.
    auto* d = new VertexDeclaration(this, std::move(list));
    d->AddRef();
    *declaration = d;
    return D3D_OK;
}

namespace {

// Compiles a shader blob into a program stage; null with a line on stderr when GL refuses it.
GpuShader* CompileBlob(Gpu& gpu, const DWORD* function, bool pixel)
{
    // Null here means the code is not a blob of the wanted kind, and this case prints nothing.
    // Only a compile failure writes a line with the error text.
    const char* text = ShaderBlobText(function, pixel);
    if (!text)
        return nullptr;
    std::string error;
    GpuShader* program = gpu.CreateShader(pixel, text, &error);
    if (!program)
        std::fprintf(stderr, "d3d9: %s program does not compile: %s\n", pixel ? "pixel" : "vertex", error.c_str());
    return program;
}

// A shader object of either kind from its code; null (and INVALIDCALL) when the code is not of that kind
// or GL refuses it.
template <class Object, class Interface>
HRESULT MakeShader(Device* device, const DWORD* function, bool pixel, const IID& id, Interface** shader)
{
    // Inside this template Object is the shader class the caller names, not the layer's base class
    // of the same name. The program is compiled here, so a bad shader fails at creation and not at
    // its first draw.
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    GpuShader* program = CompileBlob(device->gpu(), function, pixel);
    if (!program)
        return D3DERR_INVALIDCALL;
    auto* s = new Object(device, function, program, {&IID_IUnknown, &id});
    s->AddRef();
    *shader = s;
    return D3D_OK;
}

} // namespace

HRESULT Device::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader)
{
    Note("CreateVertexShader", function);
    return MakeShader<VertexShader>(this, function, false, IID_IDirect3DVertexShader9, shader);
}

HRESULT Device::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader)
{
    Note("CreatePixelShader", function);
    return MakeShader<PixelShader>(this, function, true, IID_IDirect3DPixelShader9, shader);
}

// Checks the draw against the bound index buffer, declaration and streams, then hands m_draw to
// the Gpu. The argument tests come before the loss test, so a bad draw fails on a lost device too.
HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                                     UINT startIndex, UINT primitiveCount)
{
    Note("DrawIndexedPrimitive", type, baseVertex, minIndex, numVertices, startIndex, primitiveCount);
    const UINT count = IndexCount(type, primitiveCount);
    if (!m_bInScene || count == 0 || !m_draw.indices || !m_draw.elementCount)
        return D3DERR_INVALIDCALL;
    // The end of the index range in bytes, in 64 bits so that a large start index cannot wrap. Two
    // listed triangles from index 6 with 2-byte indices end at (6 + 6) * 2 = 24, so a buffer of 24
    // bytes just passes.
    const unsigned long long lastByte =
        (static_cast<unsigned long long>(startIndex) + count) * m_draw.indexSize;
    if (lastByte > m_draw.indices->size || numVertices == 0)
        return D3DERR_INVALIDCALL;
    // Each element of the declaration reads from a stream, and a stream without a buffer would
    // leave the Gpu nothing to read.
    for (UINT i = 0; i < m_draw.elementCount; ++i)
        if (!m_draw.streams[m_draw.elements[i].Stream].buffer)
            return D3DERR_INVALIDCALL;
    if (m_eLoss != Loss::None)
        return D3D_OK; // drawing on a lost device succeeds and does nothing
    if (!m_draw.vertexShader) {
        // Direct3D would fall back to its fixed pipeline, which this layer does not have.
        if (!m_bWarnedNoProgram)
            std::fprintf(stderr, "d3d9: draws without a vertex program are skipped\n");
        m_bWarnedNoProgram = true;
        return D3D_OK;
    }
    ++g_draws;
    const HRESULT hr = m_pGpu->DrawIndexed(m_draw, {type, baseVertex, minIndex, numVertices, startIndex, count});
    // The Gpu has now been given all changes, so the marks are emptied, even when the draw failed.
    // Draws that returned earlier leave them for the next one. An empty range starts at the limit
    // and ends at 0, so the first set afterwards, such as 2 registers at 4, gives exactly 4 to 6.
    m_draw.changes = 0;
    m_draw.changedSamplers = 0;
    m_draw.vertexFirst = kVertexConstants;
    m_draw.vertexEnd = 0;
    m_draw.pixelFirst = kPixelConstants;
    m_draw.pixelEnd = 0;
    return hr;
}

// Interface, caps and cursor.

HRESULT Device::GetDirect3D(IDirect3D9** d3d)
{
    if (!d3d)
        return D3DERR_INVALIDCALL;
    // The caller gets its own reference and has to release it; the one the device took in its
    // constructor is separate.
    m_pD3D->AddRef();
    *d3d = m_pD3D;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps)
{
    Note("GetDeviceCaps");
    if (!caps)
        return D3DERR_INVALIDCALL;
    Direct3D::FillCaps(caps);
    return D3D_OK;
}

HRESULT Device::SetCursorProperties(UINT hotSpotX, UINT hotSpotY, IDirect3DSurface9* image)
{
    Note("SetCursorProperties", hotSpotX, hotSpotY, image);
    auto* s = dynamic_cast<Surface*>(image);
    // The image is read from system memory, so it comes from a plain surface.
    if (!s || s->kind() != SurfaceKind::Plain || s->desc().Format != D3DFMT_A8R8G8B8 ||
        hotSpotX >= s->desc().Width || hotSpotY >= s->desc().Height)
        return D3DERR_INVALIDCALL;
    m_cursor.width = s->desc().Width;
    m_cursor.height = s->desc().Height;
    m_cursor.hotX = hotSpotX;
    m_cursor.hotY = hotSpotY;
    // The pixels are copied, so the program may release or change its surface afterwards. A 32 x
    // 32 image is 1024 pixels or 4096 bytes, copied in one piece, which relies on rows without
    // padding in the surface.
    m_cursor.pixels.resize(size_t(m_cursor.width) * m_cursor.height);
    std::memcpy(m_cursor.pixels.data(), s->pixels().data(), m_cursor.pixels.size() * sizeof(D3DCOLOR));
    m_bHasCursor = true;
    // There may be no window backend. The image is still kept in the device, where GetCursorImage
    // finds it.
    if (WindowBackend* backend = GetWindowBackend())
        backend->DeviceCursorImage(m_cursor.pixels.data(), m_cursor.width, m_cursor.height, hotSpotX, hotSpotY);
    return D3D_OK;
}

void Device::SetCursorPosition(int x, int y, DWORD flags) { Note("SetCursorPosition", x, y, flags); }

BOOL Device::ShowCursor(BOOL show)
{
    Note("ShowCursor", show);
    // The result is the setting before this call, so a caller can restore it later.
    const BOOL previous = m_bCursorShown;
    m_bCursorShown = show;
    m_cursor.shown = show != FALSE;
    if (WindowBackend* backend = GetWindowBackend())
        backend->DeviceCursorShown(show != FALSE);
    return previous;
}

// Hooks.

int CallLog::Count(const char* method) const
{
    // The bracket belongs to the prefix, so counting SetTexture does not also count
    // SetTextureStageState.
    const std::string prefix = std::string(method) + "(";
    int n = 0;
    for (const std::string& line : lines)
        n += line.compare(0, prefix.size(), prefix) == 0;
    return n;
}

// Compares whole lines, arguments included, and returns the index of the first match or -1. A
// negative start counts as 0. Searching again from the result plus one finds the next match, which
// allows checks of call order.
int CallLog::Find(const std::string& line, int from) const
{
    for (int i = std::max(0, from); i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<size_t>(i)] == line)
            return i;
    return -1;
}

// One log serves all devices. It is built on the first call, so it is ready however early that
// comes.
CallLog& Calls()
{
    static CallLog log;
    return log;
}

// Puts the device straight into the given state, where Loss::None ends a loss without a Reset.
// Null or a foreign device gives false.
bool SimulateLoss(IDirect3DDevice9* device, Loss state)
{
    auto* d = dynamic_cast<Device*>(device);
    if (!d)
        return false;
    d->SetLoss(state);
    return true;
}

// Only a failure code has an effect, since Reset tests it with FAILED. It waits until a Reset gets
// that far, so one refused for null parameters or a lost device does not use it up.
bool FailNextReset(IDirect3DDevice9* device, HRESULT code)
{
    auto* d = dynamic_cast<Device*>(device);
    if (!d)
        return false;
    d->SetResetFailure(code);
    return true;
}

bool ReadPixel(IDirect3DSurface9* surface, UINT x, UINT y, D3DCOLOR* argb)
{
    auto* s = dynamic_cast<Surface*>(surface);
    if (!s || !argb || s->kind() != SurfaceKind::RenderTarget || x >= s->desc().Width || y >= s->desc().Height)
        return false;
    if (!s->device()->gpu().ReadPixel(s->storage(), x, y, argb))
        return false;
    // A format without alpha bits is reported as opaque, whatever came back in the top byte:
    // 0x00123456 becomes 0xFF123456.
    if (!HasAlphaBits(s->desc().Format))
        *argb |= 0xFF000000u;
    return true;
}

// Plans failures that TakeLockFailure then counts down, one for each time it is asked.
bool FailLocks(IDirect3DDevice9* device, int count)
{
    auto* d = dynamic_cast<Device*>(device);
    if (!d)
        return false;
    d->FailLocks(count);
    return true;
}

bool GetCursorImage(IDirect3DDevice9* device, CursorImage* out)
{
    auto* d = dynamic_cast<Device*>(device);
    // Until SetCursorProperties has succeeded once there is no image, and the output is left
    // untouched.
    if (!d || !out || !d->hasCursor())
        return false;
    *out = d->cursor();
    return true;
}

unsigned long long DrawCallCount() { return g_draws; }

int PresentCount(IDirect3DDevice9* device)
{
    auto* d = dynamic_cast<Device*>(device);
    // Null or a foreign device gives 0, the same as a device that has not presented yet.
    return d ? d->presents() : 0;
}

} // namespace compat::d3d9
