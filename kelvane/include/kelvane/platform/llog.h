// The channel log: printf-style messages cut to 1023 characters, split into lines and printed as
// "<channel padded to 8>: <indent><text>" to the debugger sink and standard output.
#pragma once

#include <cstdint>
#include <ctime>

namespace Kelvane_lib {

class lLog;

class lLogListener {
public:
    lLogListener() = default;
    lLogListener(const lLogListener&) = delete;
    lLogListener& operator=(const lLogListener&) = delete;
    virtual ~lLogListener();
    virtual void Open() = 0;
    virtual void Output(time_t time, int level, int indent, const char* channel, const char* text,
                        bool endsLine) = 0;

    lLogListener* m_pNext = nullptr;
    lLog* m_pOwner = nullptr;
};

class lLogFormatter : public lLogListener {
public:
    enum : uint32_t { kDatePrefix = 1u << 0, kLevelPrefix = 1u << 1 };
    lLogFormatter(int threshold = -1, uint32_t flags = 0) : m_iThreshold(threshold), m_uFlags(flags) {}
    void Output(time_t time, int level, int indent, const char* channel, const char* text,
                bool endsLine) override;
    virtual void Write(const char* text) = 0;

    // Formats one line into out (size bytes); false when the level is above the threshold.
    bool Format(char* out, int size, time_t time, int level, int indent, const char* channel,
                const char* text, bool endsLine);

    int m_iThreshold;
    uint32_t m_uFlags;
    bool m_bAtLineStart = true;
};

class lLogDebugOutput : public lLogFormatter {
public:
    using lLogFormatter::lLogFormatter;
    void Open() override {}
    void Write(const char* text) override;
};

class lLogFile : public lLogFormatter {
public:
    lLogFile(const char* fileName, bool echo);
    void Open() override;
    void Write(const char* text) override;

    char m_szFileName[255];
    bool m_bEcho;
};

class lLog {
public:
    lLog() = default;
    ~lLog();
    lLog(const lLog&) = delete;
    lLog& operator=(const lLog&) = delete;

    void Output(time_t time, int level, int indent, const char* channel, const char* text);
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintChannel(const char* channel, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Listeners receive every line instead of the two default sinks.
    void AddListener(lLogListener* listener);
    void RemoveListener(lLogListener* listener);

    lLogListener* m_pFirst = nullptr;
    int m_iIndent = 0;
};

lLog* lLog_Get();

void lPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void lPrintfChannel(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
void lPrintSeparator();
void lPlatform_LogLastError(const char* name);
void lPlatform_DebugOutput(const char* text);

} // namespace Kelvane_lib
