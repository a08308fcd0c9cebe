// Clocks and threads over POSIX. The tick count and the performance counter run on the monotonic clock.
#include "window_table.h"

#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

// One monotonic reading in nanoseconds feeds both the tick count and the performance counter, so
// they advance together and ignore changes to the wall clock. Sleeping and thread affinity go
// straight to the system and act on the calling thread.
uint64_t MonotonicNanoseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// Counts of 100 ns, the resolution most machines report.
constexpr LONGLONG kCounterFrequency = 10000000;

} // namespace

extern "C" {

// The cast keeps the low 32 bits, so the count wraps after about 49.7 days; unsigned differences
// stay right across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(MonotonicNanoseconds() / 1000000ull); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    // The divisor is 100, so 1,234,567 ns gives 12,345 counts.
    count->QuadPart = static_cast<LONGLONG>(MonotonicNanoseconds() / (1000000000ull / kCounterFrequency));
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = kCounterFrequency;
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    timespec ts = {static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep stores the time left in ts, so the next turn sleeps only the
    // remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

DWORD_PTR SetThreadAffinityMask(HANDLE, DWORD_PTR mask)
{
    cpu_set_t old;
    CPU_ZERO(&old);
    // The old mask is read before the change because it is the return value; 0 means failure.
    if (pthread_getaffinity_np(pthread_self(), sizeof old, &old) != 0)
        return 0;
    DWORD_PTR previous = 0;
    for (int i = 0; i < static_cast<int>(sizeof(DWORD_PTR) * 8); ++i)
        if (CPU_ISSET(i, &old))
            previous |= DWORD_PTR(1) << i;
    cpu_set_t set;
    CPU_ZERO(&set);
    // Only as many processors as the mask has bits can be chosen. An empty mask gives an empty
    // set, which the system refuses.
    for (int i = 0; i < static_cast<int>(sizeof(DWORD_PTR) * 8); ++i)
        if (mask & (DWORD_PTR(1) << i))
            CPU_SET(i, &set);
    if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0)
        return 0;
    return previous;
}

} // extern "C"
