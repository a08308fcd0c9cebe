// Channel log: messages are formatted once into a 1024-byte buffer, split at line ends and
// formatted again per sink.
#include "kelvane/platform/llog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kelvane_lib {

namespace {

constexpr int kMessageSize = 1024;
// Twice the message size, so text from Print and PrintChannel fits whole into the copy that
// lLog::Output splits.
constexpr int kOutputSize = 2048;

lLog g_log;

} // namespace

lLog* lLog_Get() { return &g_log; }

lLogListener::~lLogListener()
{
    // Unlinking here keeps the log from calling a destroyed listener; a null owner means it is
    // already detached.
    if (m_pOwner)
        m_pOwner->RemoveListener(this);
}

bool lLogFormatter::Format(char* out, int size, time_t time, int level, int indent, const char* channel,
                           const char* text, bool endsLine)
{
    // A threshold of -1 lets every level through; otherwise 2 passes levels up to 2. A rejected
    // text leaves both out and the line state untouched.
    if (m_iThreshold != -1 && level > m_iThreshold)
        return false;

    // Text that continues an open line gets no prefix, unless it names a channel: "a" followed by
    // "b\n" gets one prefix, before the "a".
    if (m_bAtLineStart || channel) {
        char date[80] = "";
        char levelText[8] = "";
        if (m_uFlags & kDatePrefix) {
            struct tm local;
            localtime_r(&time, &local);
            std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d: ", local.tm_year + 1900,
                          local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
            // The prefix is 21 characters: 10 for the day, a space, 8 for the time and 2 for ": ".
            date[21] = '\0';
        }
        if (m_uFlags & kLevelPrefix)
            std::snprintf(levelText, sizeof levelText, "%02d : ", level);
        // "%c" with '\0' would end the text early, so the line end is added separately.
        int n;
        // Each indent level is two columns, so indent 3 puts six spaces before the text. Channel
        // names are padded to eight columns, which lines up the shorter ones.
        if (channel)
            n = std::snprintf(out, size, "%s%s%-8s: %*s%s", date, levelText, channel, indent * 2, "", text);
        else
            n = std::snprintf(out, size, "%s%s%*s%s", date, levelText, indent * 2, "", text);
        // snprintf returns the length the whole text needs, which can exceed what was stored. With
        // a size of 1024, a line of 1022 characters is the longest that still has room for '\n'
        // and the terminator.
        if (endsLine && n >= 0 && n < size - 1) {
            out[n] = '\n';
            out[n + 1] = '\0';
        }
    } else {
        // The size is one less to keep a byte free for the line end that strcat adds.
        std::snprintf(out, size - 1, "%s", text);
        if (endsLine)
            std::strcat(out, "\n");
    }
    m_bAtLineStart = endsLine;
    return true;
}

void lLogFormatter::Output(time_t time, int level, int indent, const char* channel, const char* text,
                           bool endsLine)
{
    char line[kMessageSize];
    if (Format(line, sizeof line, time, level, indent, channel, text, endsLine))
        Write(line);
}

void lLogDebugOutput::Write(const char* text) { lPlatform_DebugOutput(text); }

lLogFile::lLogFile(const char* fileName, bool echo) : m_bEcho(echo)
{
    std::snprintf(m_szFileName, sizeof m_szFileName, "%s", fileName ? fileName : "");
}

void lLogFile::Open()
{
    if (!m_szFileName[0])
        return;
    // Append mode creates a file that is not there and keeps the contents of one that is.
    if (FILE* f = std::fopen(m_szFileName, "ab"))
        std::fclose(f);
}

void lLogFile::Write(const char* text)
{
    if (m_szFileName[0]) {
        // Opened and closed on each write, so no text waits in a stdio buffer between lines. If
        // opening fails, the echo still happens.
        if (FILE* f = std::fopen(m_szFileName, "ab")) {
            std::fputs(text, f);
            std::fclose(f);
        }
    }
    if (m_bEcho) {
        std::fputs(text, stdout);
        std::fflush(stdout);
    }
}

lLog::~lLog()
{
    // Listeners may outlive the log. Clearing the owner stops their destructors from calling back
    // into it, and next is read before the link is cut.
    for (lLogListener* l = m_pFirst; l;) {
        lLogListener* next = l->m_pNext;
        l->m_pNext = nullptr;
        l->m_pOwner = nullptr;
        l = next;
    }
    m_pFirst = nullptr;
}

void lLog::AddListener(lLogListener* listener)
{
    // A listener has a single link, so it can be in one log at a time; adding it again does
    // nothing.
    if (!listener || listener->m_pOwner)
        return;
    // Walks the links themselves, so an empty list needs no special case. New listeners go to the
    // end and receive lines in the order they were added.
    lLogListener** link = &m_pFirst;
    while (*link)
        link = &(*link)->m_pNext;
    *link = listener;
    listener->m_pOwner = this;
    listener->m_pNext = nullptr;
}

void lLog::RemoveListener(lLogListener* listener)
{
    for (lLogListener** link = &m_pFirst; *link; link = &(*link)->m_pNext) {
        if (*link == listener) {
            *link = listener->m_pNext;
            listener->m_pNext = nullptr;
            listener->m_pOwner = nullptr;
            return;
        }
    }
}

void lLog::Output(time_t time, int level, int indent, const char* channel, const char* text)
{
    if (!text)
        return;
    char buffer[kOutputSize];
    // Works on a copy because the splitting below writes terminators into the text.
    std::snprintf(buffer, sizeof buffer, "%s", text);
    if (!buffer[0])
        return;

    char* line = buffer;
    // "a\nb" goes out as "a" with its line end and "b" without one, which leaves the line open for
    // the next message. "a\n" stops after "a" and adds no empty line.
    while (*line) {
        char* end = std::strchr(line, '\n');
        const bool endsLine = end != nullptr;
        if (end)
            *end = '\0';
        if (m_pFirst) {
            for (lLogListener* l = m_pFirst; l; l = l->m_pNext)
                l->Output(time, level, indent, channel, line, endsLine);
        } else {
            // Without listeners, text goes to the debug output and stdout. Both sinks are made
            // anew for each piece, so they carry no line state between pieces.
            lLogDebugOutput debugSink(-1, 0);
            lLogFile stdoutSink("", true);
            debugSink.Output(time, level, indent, channel, line, endsLine);
            stdoutSink.Output(time, level, indent, channel, line, endsLine);
        }
        if (!end)
            break;
        line = end + 1;
    }
}

void lLog::Print(const char* format, ...)
{
    if (!format)
        return;
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    Output(std::time(nullptr), 0, m_iIndent, nullptr, message);
}

void lLog::PrintChannel(const char* channel, const char* format, ...)
{
    if (!channel || !format)
        return;
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    Output(std::time(nullptr), 0, m_iIndent, channel, message);
}

void lPrintf(const char* format, ...)
{
    if (!format)
        return;
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // The text is already formatted, so it goes in as an argument; passed as the format, a '%' in
    // it would be interpreted a second time.
    g_log.Print("%s", message);
}

void lPrintfChannel(const char* channel, const char* format, ...)
{
    if (!channel || !format)
        return;
    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    g_log.PrintChannel(channel, "%s", message);
}

void lPrintSeparator()
{
    char line[80];
    std::memset(line, '-', 78);
    line[78] = '\n';
    line[79] = '\0';
    // Calls Output directly with indent 0, so the rule starts at the left margin whatever the
    // current indent is.
    g_log.Output(std::time(nullptr), 0, 0, nullptr, line);
}

void lPlatform_LogLastError(const char* name)
{
    char text[256];
    // This form of strerror_r returns the message, which need not be stored in text, so the
    // returned pointer is the one to use.
    const char* message = strerror_r(errno, text, sizeof text);
    lPrintf("%s: %s\n", name ? name : "", message);
}

void lPlatform_DebugOutput(const char* text)
{
    // Linux has no debugger output channel; KELVANE_DEBUG_OUTPUT sends the lines to stderr instead.
    static const bool toStderr = std::getenv("KELVANE_DEBUG_OUTPUT") != nullptr;
    if (toStderr && text)
        std::fputs(text, stderr);
}

} // namespace Kelvane_lib
