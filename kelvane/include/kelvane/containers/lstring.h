// lString: owned, NUL-terminated text with its length. Every assignment reallocates; there is no
// spare capacity. A fixed string borrows its buffer and refuses to allocate, free or append.
#pragma once

#include <cstdint>

namespace Kelvane_lib {

class lOldArchive;

class lString {
public:
    lString();
    explicit lString(char c);
    lString(const char* text);
    lString(const char* buffer, int n);
    lString(const lString& other);
    lString(lString&& other) noexcept;
    ~lString();

    lString& operator=(const char* text);
    lString& operator=(const lString& other);
    lString& operator=(lString&& other) noexcept;

    lString operator+(const lString& other) const;
    lString operator+=(const lString& other);
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    lString Left(int n) const;
    lString SubString(int start, int end) const;

    bool operator!=(const char* text) const;
    bool operator==(const char* text) const { return !(*this != text); }
    bool operator==(const lString& other) const { return !(*this != other.m_pData); }
    bool operator!=(const lString& other) const { return *this != other.m_pData; }

    const char* CStr() const { return m_pData ? m_pData : ""; }
    int Length() const { return m_nLength; }
    bool IsEmpty() const { return m_nLength == 0; }
    bool IsFixed() const { return m_bFixed; }
    char* Data() { return m_pData; }

    // Exchanges the text with an object archive as a u32 length and the bytes, without the NUL.
    // Returns false when the archive refused (a length longer than what is left, a failed read).
    static bool Serialize(lOldArchive& archive, lString& string);

    // Low-level steps of every assignment; exposed for the archive transfer.
    void create(int length);
    void destroy();

private:
    void Assign(const char* text, int length);

    char* m_pData;
    int32_t m_nLength;
    bool m_bFixed;
};

} // namespace Kelvane_lib
