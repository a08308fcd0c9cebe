// The game clock: seconds since its first reading, from the processor's cycle counter, the performance
// counter and the tick count, each cross-checked against the others over the whole running time so a
// drifting or coarse counter is not trusted. It never goes backwards. The counters are reached through
// ClockSources, so tests can feed their own.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

struct TimeSample {
    uint64_t m_uCycles;    // cycle counter
    double m_fPerfSeconds; // performance counter, in seconds
    uint32_t m_uTicks;     // tick count, in milliseconds
};

struct ClockSources {
    uint64_t (*readCycles)();
    bool (*queryCounter)(uint64_t* count);
    bool (*queryFrequency)(uint64_t* frequency);
    uint32_t (*tickCount)();
    // A 32-bit value below HKEY_LOCAL_MACHINE.
    bool (*readRegistryDword)(const char* keyPath, const char* valueName, uint32_t* value);
};

// The machine's counters: the time-stamp counter (a nanosecond count where there is none), the
// performance counter, the tick count and the registry.
const ClockSources& SystemClockSources();

class GameClock {
public:
    explicit GameClock(const ClockSources& sources) : m_sources(sources) {}

    void SampleTime(TimeSample* out);
    double ElapsedSeconds(const TimeSample& from, const TimeSample& to);
    // Settles the processor speed: the registry's "~MHz", else measured over tick-count changes.
    void GetCpuMhz();
    double GetTime();

    // Test hook: every GetTime advances by exactly this many seconds (0 turns it off).
    void SetFixedStep(double seconds);
    bool HasFixedStep() const { return m_fFixedStep > 0.0; }
    // With a fixed step: the time the readings so far have reached, without taking one.
    double GetFixedTime() const { return static_cast<double>(m_uFixedReadings) * m_fFixedStep; }

    int32_t GetMhz() const { return m_iMhz; }

private:
    ClockSources m_sources;
    TimeSample m_origin = {};
    bool m_bOriginSet = false; // a separate flag: a cycle count of 0 is a valid origin
    double m_fLast = 0.0;
    int32_t m_iMhz = 0;
    bool m_bMhzSettled = false;
    double m_fSecondsPerCycle = 0.0;
    uint64_t m_uPerfFrequency = 0;
    double m_fSecondsPerCount = 0.0;
    double m_fFixedStep = 0.0;
    uint64_t m_uFixedReadings = 0;
};

// The program's clock over the machine's counters.
GameClock& GetGameClock();
double GetTime();
void SampleTime(TimeSample* out);
double ElapsedSeconds(const TimeSample& from, const TimeSample& to);
void GetCpuMhz();
bool ReadRegistryDword(const char* keyPath, const char* valueName, uint32_t* value);

} // namespace Kelvane_lib
