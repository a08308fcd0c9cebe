// The ini text: reading it from streams and files, and writing it back.
#include "kelvane/config/lconfigfile.h"
#include "kelvane/config/ldataopener.h"
#include "kelvane/platform/lfileiostream.h"
#include "kelvane/platform/lmemory.h"

#include <cstring>

namespace Kelvane_lib {

namespace {

// Turns ini text into sections and tokens and writes them out again in a form the parser reads
// back. Load, LoadFile and Read lead to ParseInto, which cuts a private copy of the text into
// NUL-terminated pieces and hands them to SetString, so reading merges into what the object
// already holds. SaveFile leads to Write, which sends the pieces through StreamWriter.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Parses [text, end) in place, writing NULs over the separators.
void ParseInto(lConfigFile& file, char* text, char* end)
{
    // Points into the buffer at the current header's name; while it is null, key lines are skipped
    // because they belong to no section.
    const char* section = nullptr;
    char* p = text;
    while (p < end) {
        while (p < end && IsLineEnd(*p))
            ++p;
        if (p == end)
            break;
        char* line = p;
        while (p < end && !IsLineEnd(*p))
            ++p;
        char* lineEnd = p;
        if (p < end)
            ++p; // past the line break, which may now be overwritten
        // Only a # in the first column starts a comment; after a blank it is part of the key.
        if (*line == '#')
            continue;
        while (lineEnd > line && IsBlank(lineEnd[-1]))
            --lineEnd;
        // Trailing blanks are already gone, so "[ a ]  " names section "a". "[]" is accepted and
        // names the section with the empty name.
        if (lineEnd - line >= 2 && line[0] == '[' && lineEnd[-1] == ']') {
            char* name = line + 1;
            char* nameEnd = lineEnd - 1;
            while (name < nameEnd && IsBlank(*name))
                ++name;
            while (nameEnd > name && IsBlank(nameEnd[-1]))
                --nameEnd;
            *nameEnd = '\0';
            section = name;
            continue;
        }
        char* key = line;
        while (key < lineEnd && IsBlank(*key))
            ++key;
        // The first = separates, so a value may contain more of them: eq=a=b gives "a=b".
        char* equals = static_cast<char*>(std::memchr(key, '=', static_cast<size_t>(lineEnd - key)));
        if (!equals || !section)
            continue;
        char* keyEnd = equals;
        while (keyEnd > key && IsBlank(keyEnd[-1]))
            --keyEnd;
        char* value = equals + 1;
        while (value < lineEnd && IsBlank(*value))
            ++value;
        char* valueEnd = lineEnd;
        // Blanks were trimmed outside the quotes, so those inside survive. Just the outer pair is
        // removed, which lets a value contain quotes without escapes.
        if (valueEnd > value && *value == '"' && valueEnd[-1] == '"') {
            // A lone quote is both ends of the pair: the value is empty.
            valueEnd = valueEnd - value == 1 ? value : valueEnd - 1;
            value = value == valueEnd ? value : value + 1;
        }
        *keyEnd = '\0';
        *valueEnd = '\0';
        file.SetString(section, key, value);
    }
}

struct StreamWriter {
    lIOStream* stream;
    bool ok = true;
    void Put(const char* text)
    {
        const int32_t length = static_cast<int32_t>(std::strlen(text));
        // After a short write ok stays false and later calls do nothing. Empty text is skipped and
        // does not count as a failure.
        if (ok && length > 0 && stream->Write(text, length) != length)
            ok = false;
    }
};

} // namespace

bool lConfigFile::Read(lIOStreamSeekable* stream)
{
    if (!stream)
        return false;
    const int32_t length = stream->GetLength();
    // An empty stream, or one reporting a negative length, is read as empty text and succeeds.
    const int32_t size = length > 0 ? length : 0;
    char* text = static_cast<char*>(lPlatform_MemAlloc(static_cast<size_t>(size) + 1));
    if (!text)
        return false;
    int32_t got = size > 0 ? stream->Read(text, size) : 0;
    // A count outside the buffer is treated as nothing read, which keeps the terminator below in
    // bounds.
    if (got < 0 || got > size)
        got = 0;
    text[got] = '\0';
    // The text ends at the bytes read, or at a NUL inside them.
    ParseInto(*this, text, text + std::strlen(text));
    // Possible because SetString copied the names and values that pointed into this buffer.
    lPlatform_MemFree(text);
    return true;
}

bool lConfigFile::Write(lIOStream* stream)
{
    if (!stream)
        return false;
    StreamWriter out{stream};
    for (const Section& section : m_sections) {
        out.Put("[");
        out.Put(Text(section.name));
        out.Put("]\r\n");
        for (const Token& token : section.tokens) {
            out.Put(Text(token.key));
            out.Put("=\"");
            // Values are quoted without exception, since the parser would otherwise trim their
            // outer blanks.
            out.Put(Text(token.value));
            out.Put("\"\r\n");
        }
    }
    return out.ok;
}

bool lConfigFile::LoadFile(const char* path)
{
    lFileIOStream stream;
    if (!stream.Open(path, lFileAccess_Read, lFileDisposition_Auto))
        return false;
    const bool result = Read(&stream);
    stream.Close();
    return result;
}

bool lConfigFile::SaveFile(const char* path)
{
    lFileIOStream stream;
    if (!stream.Open(path, lFileAccess_Write, lFileDisposition_Auto))
        return false;
    const bool result = Write(&stream);
    stream.Close();
    return result;
}

bool lConfigFile::Load(const char* name)
{
    lIOStreamSeekable* stream = lData_OpenFile(name);
    if (!stream)
        return false;
    const bool result = Read(stream);
    // The stream from lData_OpenFile belongs to the caller, whichever opener made it.
    delete stream;
    return result;
}

} // namespace Kelvane_lib
