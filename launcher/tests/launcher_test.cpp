/*
 * Tests the DirectX checks and the command line builder on a pretended machine, whose registry
 * text and library exports come from the compat overrides. Prepare sets up one machine and zeroes
 * the counters, the fake exports count their calls, and the test compares the counts with what the
 * case expects. The overrides outlast a single test, so each test that uses the registry clears
 * them at its start and end.
 */
#include "directx_check.h"

#include "compat/win32.h"
#include "window_table.h"

#include <gtest/gtest.h>

using namespace Kelvane_lib;

namespace {

int g_created = 0;  // Direct3DCreate9 calls
int g_handedOut = 0; // interfaces it returned
int g_released = 0;

// One static object is handed out for every successful creation, so Release only counts and must
// not delete anything.
struct FakeDirect3D : LauncherUnknown {
    long QueryInterface(const GUID&, void**) override { return 0; }
    unsigned long AddRef() override { return 1; }
    unsigned long Release() override
    {
        ++g_released;
        return 0;
    }
};
FakeDirect3D g_fake;

intptr_t FakeCreate(UINT sdk)
{
    ++g_created;
    // A null for any other number makes the cases that expect an interface fail if the probe
    // passes the wrong one.
    if (sdk != 32)
        return 0;
    ++g_handedOut;
    return reinterpret_cast<intptr_t>(static_cast<LauncherUnknown*>(&g_fake));
}
// Counts like FakeCreate, so a device that fails can be told from a probe that was skipped.
intptr_t NullCreate(UINT)
{
    ++g_created;
    return 0;
}

struct Machine {
    const char* version; // null: no value
    bool d3d9;           // Direct3DCreate9 gives an interface
    bool d3dx;           // d3dx9_29.dll loads
};

template <class F>
FARPROC AsProc(F* f)
{
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(f));
}

// Both libraries are unregistered first, or a case without D3DX would still find the one left by
// the case before. d3d9.dll is then registered for every machine: without a device it loads, but
// its creation function returns null.
void Prepare(const Machine& m)
{
    compat::ClearRegistryOverrides();
    compat::OverrideRegistryText("SOFTWARE\\Microsoft\\DirectX", "Version", m.version);
    compat::UnregisterModule("d3d9.dll");
    compat::UnregisterModule("d3dx9_29.dll");
    compat::RegisterModuleExport("d3d9.dll", "Direct3DCreate9",
                                 AsProc(m.d3d9 ? &FakeCreate : &NullCreate));
    // ProbeD3DX9 only loads the library, so this export just makes it exist. It is not called and
    // does not disturb g_created.
    if (m.d3dx)
        compat::RegisterModuleExport("d3dx9_29.dll", "D3DXAssembleShader", AsProc(&NullCreate));
    g_created = g_handedOut = g_released = 0;
}

} // namespace

TEST(Launcher, DirectXCheck)
{
    struct Case {
        const char* name;
        Machine machine;
        bool ok;
        int probes; // Direct3DCreate9 calls
    } cases[] = {
        {"no version value", {nullptr, true, true}, false, 0},
        {"too old: no library is probed", {"4.08.01.0881", true, true}, false, 0},
        {"known version skips the device probe", {"4.09.00.0904", false, true}, true, 0},
        {"other 4.09 text probes", {"4.09.00.0902", true, true}, true, 1},
        {"other 4.09 text with a failing device", {"4.09.00.0902", false, true}, false, 1},
        {"short text probes", {"4", true, true}, true, 1},
        {"no d3dx library", {"4.09.00.0904", true, false}, false, 0},
    };
    for (const Case& c : cases) {
        Prepare(c.machine);
        EXPECT_EQ(CheckDirectXVersion(), c.ok) << c.name;
        // Tells apart equal results with different causes: "4.08.01.0881" fails with 0 calls,
        // "4.09.00.0902" on a failing device with 1.
        EXPECT_EQ(g_created, c.probes) << c.name;
        EXPECT_EQ(g_released, g_handedOut) << c.name << ": the probe interface is released";
    }
    compat::ClearRegistryOverrides();
}

TEST(Launcher, VersionText)
{
    compat::ClearRegistryOverrides();
    // Starts with text so that the empty string expected after the failure proves something.
    lString version("stale");
    ASSERT_TRUE(GetDirectXVersion(version));
    EXPECT_STREQ(version.CStr(), "4.09.00.0904");
    compat::OverrideRegistryText("SOFTWARE\\Microsoft\\DirectX", "Version", nullptr);
    EXPECT_FALSE(GetDirectXVersion(version));
    EXPECT_STREQ(version.CStr(), "") << "cleared on failure";
    compat::ClearRegistryOverrides();
}

TEST(Launcher, CommandLine)
{
    struct Case {
        std::vector<const char*> argv;
        const char* expected;
    } cases[] = {
        {{"SkarnFrenzy"}, "skarngame.exe "},
        {{"SkarnFrenzy", "A", "B"}, "skarngame.exe \"A\""},
        {{"SkarnFrenzy", "-nomovie"}, "skarngame.exe \"-nomovie\""},
        {{"SkarnFrenzy", "a b"}, "skarngame.exe \"a b\""},
        // A quote in the argument stays inside it instead of ending it.
        {{"SkarnFrenzy", "x\" -nomenu"}, "skarngame.exe \"x\\\" -nomenu\""},
        {{"SkarnFrenzy", "dir\\"}, "skarngame.exe \"dir\\\\\""},
        {{"SkarnFrenzy", "a\\b"}, "skarngame.exe \"a\\b\""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(BuildGameCommandLine(static_cast<int>(c.argv.size()), c.argv.data()).CStr(), c.expected);
}
