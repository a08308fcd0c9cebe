/*
 * Implements a string that owns a heap buffer of m_nLength characters plus a terminator. Nearly
 * every change goes through Assign, which builds the new buffer before it frees the old one; the
 * move and append operators swap buffers themselves. An empty string still gets a one-byte buffer,
 * so m_pData is filled after construction. When m_bFixed is set the buffer is borrowed: it is
 * never freed, moved from or replaced, and attempts to change it raise assertions instead.
 */
#include "kelvane/containers/lstring.h"

#include "kelvane/platform/lassert.h"
#include "kelvane/platform/lmemory.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Kelvane_lib {

lString::lString() : m_pData(nullptr), m_nLength(0), m_bFixed(false) { Assign("", 0); }

lString::lString(char c) : m_pData(nullptr), m_nLength(0), m_bFixed(false) { Assign(&c, 1); }

lString::lString(const char* text) : m_pData(nullptr), m_nLength(0), m_bFixed(false)
{
    if (text)
        Assign(text, static_cast<int>(std::strlen(text)));
    else
        Assign("", 0);
}

lString::lString(const char* buffer, int n) : m_pData(nullptr), m_nLength(0), m_bFixed(false)
{
    if (buffer && n > 0)
        Assign(buffer, n);
    else
        Assign("", 0);
}

lString::lString(const lString& other) : m_pData(nullptr), m_nLength(0), m_bFixed(false)
{
    Assign(other.CStr(), other.m_nLength);
}

lString::lString(lString&& other) noexcept : m_pData(nullptr), m_nLength(0), m_bFixed(false)
{
    // A borrowed buffer cannot change owner, so its text is copied and the source stays as it was.
    if (other.m_bFixed) {
        Assign(other.CStr(), other.m_nLength);
        return;
    }
    m_pData = other.m_pData;
    m_nLength = other.m_nLength;
    other.m_pData = nullptr;
    other.m_nLength = 0;
    // The source gets a fresh empty buffer, so it can still be used like any other string after
    // the move.
    other.Assign("", 0);
}

lString::~lString()
{
    if (!m_bFixed)
        lPlatform_MemFree(m_pData);
}

// Overwrites m_pData without freeing it, so an old buffer must go through destroy first. The
// characters and the terminator are left for the caller to write.
void lString::create(int length)
{
    if (!L_ASSERT(!m_bFixed, "lString::create: Cannot create a fixed string"))
        return;
    if (length < 0)
        length = 0;
    m_pData = static_cast<char*>(lPlatform_MemAlloc(static_cast<size_t>(length) + 1));
    m_nLength = length;
}

void lString::destroy()
{
    if (!L_ASSERT(!m_bFixed, "lString::destroy: Cannot destroy a fixed string"))
        return;
    lPlatform_MemFree(m_pData);
    m_pData = nullptr;
    m_nLength = 0;
}

void lString::Assign(const char* text, int length)
{
    if (m_bFixed) {
        // A borrowed buffer is never reallocated: record the refused steps and leave it unchanged.
        destroy();
        create(length);
        return;
    }
    // The source may point into our own buffer, so copy before freeing.
    char* data = static_cast<char*>(lPlatform_MemAlloc(static_cast<size_t>(length) + 1));
    if (length > 0)
        std::memcpy(data, text, static_cast<size_t>(length));
    data[length] = '\0';
    // During construction there is no old buffer yet, so there is nothing to destroy.
    if (m_pData)
        destroy();
    m_pData = data;
    m_nLength = length;
}

lString& lString::operator=(const char* text)
{
    if (text)
        Assign(text, static_cast<int>(std::strlen(text)));
    else
        Assign("", 0);
    return *this;
}

lString& lString::operator=(const lString& other)
{
    if (this != &other)
        Assign(other.CStr(), other.m_nLength);
    return *this;
}

lString& lString::operator=(lString&& other) noexcept
{
    if (this == &other)
        return *this;
    // If either side borrows its buffer, the pointer cannot be handed over. The cast picks the
    // copy assignment, which also refuses a fixed target.
    if (m_bFixed || other.m_bFixed)
        return *this = static_cast<const lString&>(other);
    lPlatform_MemFree(m_pData);
    m_pData = other.m_pData;
    m_nLength = other.m_nLength;
    other.m_pData = nullptr;
    other.m_nLength = 0;
    other.Assign("", 0);
    return *this;
}

lString lString::operator+(const lString& other) const
{
    lString result(*this);
    if (other.m_nLength == 0)
        return result;
    const int total = m_nLength + other.m_nLength;
    char* data = static_cast<char*>(lPlatform_MemAlloc(static_cast<size_t>(total) + 1));
    std::memcpy(data, CStr(), static_cast<size_t>(m_nLength));
    std::memcpy(data + m_nLength, other.CStr(), static_cast<size_t>(other.m_nLength));
    data[total] = '\0';
    // The copy constructor always makes an owned buffer, so the one in result can be freed and
    // replaced directly, even when this string is fixed.
    lPlatform_MemFree(result.m_pData);
    result.m_pData = data;
    result.m_nLength = total;
    return result;
}

lString lString::operator+=(const lString& other)
{
    if (!L_ASSERT(!m_bFixed, "lString::operator+=: Cannot add a fixed string"))
        return *this;
    const int total = m_nLength + other.m_nLength;
    char* data = static_cast<char*>(lPlatform_MemAlloc(static_cast<size_t>(total) + 1));
    // Both texts are read before the old buffer is freed, so appending a string to itself works:
    // "ab" becomes "abab" with length 4.
    std::memcpy(data, CStr(), static_cast<size_t>(m_nLength));
    std::memcpy(data + m_nLength, other.CStr(), static_cast<size_t>(other.m_nLength));
    data[total] = '\0';
    lPlatform_MemFree(m_pData);
    m_pData = data;
    m_nLength = total;
    return *this;
}

// Formats into a stack buffer first, so an argument may point at this string's own text. Output
// beyond 1023 characters is cut off.
void lString::Format(const char* format, ...)
{
    char buffer[1024];
    buffer[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
    }
    // Measures what is really in the buffer; the return value of vsnprintf would count the
    // characters that were cut off too.
    Assign(buffer, static_cast<int>(std::strlen(buffer)));
}

lString lString::Left(int n) const
{
    if (n > m_nLength)
        n = m_nLength;
    if (n < 0)
        n = 0;
    return lString(CStr(), n);
}

// The range is half open and both ends are clamped to the text. For "hello", (1, 3) gives "el",
// (3, 99) gives "lo" and (4, 2) gives an empty string.
lString lString::SubString(int start, int end) const
{
    if (start > m_nLength)
        start = m_nLength;
    if (end > m_nLength)
        end = m_nLength;
    if (start < 0)
        start = 0;
    if (end < 0)
        end = 0;
    if (end - start <= 0)
        return lString();
    return lString(CStr() + start, end - start);
}

// A null text compares as an empty string.
bool lString::operator!=(const char* text) const { return std::strcmp(CStr(), text ? text : "") != 0; }

} // namespace Kelvane_lib
