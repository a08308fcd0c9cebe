#include "gameclock.h"

#include "kelvane/platform/lplatform.h"

#include "compat/win32.h"

#include <cmath>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace Kelvane_lib {

namespace {

// Above this the performance counter is itself the cycle counter and says nothing new.
constexpr uint64_t kCycleRateFrequency = 200000000;
constexpr int kMhzMeasurements = 4;

uint64_t ReadCycles()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    // Nanoseconds: measured as a 1000 MHz counter.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
#endif
}

bool QueryCounter(uint64_t* count)
{
    LARGE_INTEGER value;
    if (!QueryPerformanceCounter(&value))
        return false;
    *count = static_cast<uint64_t>(value.QuadPart);
    return true;
}

bool QueryFrequency(uint64_t* frequency)
{
    LARGE_INTEGER value;
    if (!QueryPerformanceFrequency(&value))
        return false;
    *frequency = static_cast<uint64_t>(value.QuadPart);
    return true;
}

uint32_t TickCount() { return GetTickCount(); }

const ClockSources kSystemSources = {ReadCycles, QueryCounter, QueryFrequency, TickCount, ReadRegistryDword};

} // namespace

const ClockSources& SystemClockSources() { return kSystemSources; }

void GameClock::SampleTime(TimeSample* out)
{
    out->m_uCycles = m_sources.readCycles();
    uint64_t count = 0;
    m_sources.queryCounter(&count);
    out->m_uTicks = m_sources.tickCount();
    if (m_uPerfFrequency == 0) {
        // Without a counter this stays 0 and is asked again with the next sample; the times are then
        // not numbers and every check that uses them fails.
        uint64_t frequency = 0;
        m_sources.queryFrequency(&frequency);
        m_uPerfFrequency = frequency;
        m_fSecondsPerCount = 1.0 / static_cast<double>(frequency);
    }
    out->m_fPerfSeconds = static_cast<double>(count) * m_fSecondsPerCount;
}

void GameClock::GetCpuMhz()
{
    uint32_t mhz = 0;
    if (!m_sources.readRegistryDword("HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", "~MHz", &mhz)) {
        // One change of the tick count is taken as one millisecond.
        for (int attempt = 0; attempt < kMhzMeasurements; ++attempt) {
            const uint32_t first = m_sources.tickCount();
            while (m_sources.tickCount() == first) {
            }
            const uint64_t start = m_sources.readCycles();
            const uint32_t second = m_sources.tickCount();
            while (m_sources.tickCount() == second) {
            }
            const uint32_t cycles = static_cast<uint32_t>(m_sources.readCycles() - start);
            mhz = (cycles + 500u) / 1000u;
            if (mhz > 100)
                break;
        }
    }
    m_iMhz = static_cast<int32_t>(mhz);
    m_fSecondsPerCycle = 1.0 / (static_cast<double>(mhz) * 1000000.0);
    // Settled once even when no speed was found, so a machine without a cycle counter does not measure
    // again on every reading.
    m_bMhzSettled = true;
}

double GameClock::ElapsedSeconds(const TimeSample& from, const TimeSample& to)
{
    if (!m_bMhzSettled)
        GetCpuMhz();
    const double perf = to.m_fPerfSeconds - from.m_fPerfSeconds;
    const double perfMs = perf * 1000.0;
    const double cycles = static_cast<double>(to.m_uCycles - from.m_uCycles) * m_fSecondsPerCycle;
    const double cyclesMs = cycles * 1000.0;
    const double ticksMs = static_cast<double>(static_cast<uint32_t>(to.m_uTicks - from.m_uTicks));
    // Comparisons with a non-number fail, so such a branch takes its second choice.
    if (m_uPerfFrequency < kCycleRateFrequency && std::fabs(ticksMs - perfMs) < 10.0)
        return std::fabs(perfMs - cyclesMs) < 0.1 ? cycles : perf;
    return std::fabs(ticksMs - cyclesMs) < 1.5 ? cycles : ticksMs * 0.001;
}

double GameClock::GetTime()
{
    if (m_fFixedStep > 0.0)
        return static_cast<double>(m_uFixedReadings++) * m_fFixedStep;
    TimeSample now;
    SampleTime(&now);
    if (!m_bOriginSet) {
        m_origin = now;
        m_bOriginSet = true;
    }
    const double t = ElapsedSeconds(m_origin, now);
    if (t < m_fLast)
        return m_fLast;
    m_fLast = t;
    return t;
}

void GameClock::SetFixedStep(double seconds)
{
    m_fFixedStep = seconds > 0.0 ? seconds : 0.0;
    m_uFixedReadings = 0;
}

GameClock& GetGameClock()
{
    static GameClock clock(SystemClockSources());
    return clock;
}

double GetTime() { return GetGameClock().GetTime(); }
void SampleTime(TimeSample* out) { GetGameClock().SampleTime(out); }
double ElapsedSeconds(const TimeSample& from, const TimeSample& to) { return GetGameClock().ElapsedSeconds(from, to); }
void GetCpuMhz() { GetGameClock().GetCpuMhz(); }

bool ReadRegistryDword(const char* keyPath, const char* valueName, uint32_t* value)
{
    return lPlatform_RegistryRead(keyPath, valueName, value, sizeof *value);
}

} // namespace Kelvane_lib
