// lConfigFile: lConfig over an ini text held in memory. Sections and keys keep the order in which they
// first appeared, so callers may number entries by their place in the file; names compare without
// regard to case. A lookup that misses falls back to the section named by m_defaultSection.
#pragma once

#include "kelvane/config/lconfig.h"
#include "kelvane/containers/larray.h"
#include "kelvane/containers/lstring.h"

namespace Kelvane_lib {

class lIOStream;
class lIOStreamSeekable;

class lConfigFile : public lConfig {
public:
    // Texts are NUL-terminated arrays of char.
    static const char* Text(const lArray<char>& text) { return text.IsEmpty() ? "" : text.Data(); }
    struct Token {
        lArray<char> key;
        lArray<char> value;
    };
    struct Section {
        lArray<char> name;
        lArray<Token> tokens;
    };

    lConfigFile() = default;
    ~lConfigFile() override;

    using lConfig::GetBool;
    using lConfig::GetFloat;
    using lConfig::GetInt;
    using lConfig::GetString;
    using lConfig::SetBool;
    using lConfig::SetFloat;
    using lConfig::SetInt;
    using lConfig::SetString;

    bool GetBool(const char* section, const char* key, bool defaultValue) override;
    int GetInt(const char* section, const char* key, int defaultValue) override;
    float GetFloat(const char* section, const char* key, float defaultValue) override;
    // The stored text, valid until the key is set again or the file is cleared.
    const char* GetString(const char* section, const char* key, const char* defaultValue) override;

    void SetBool(const char* section, const char* key, bool value) override;
    void SetInt(const char* section, const char* key, int value) override;
    void SetFloat(const char* section, const char* key, float value) override;
    void SetString(const char* section, const char* key, const char* value) override;

    const char* NextSection(const char* section) override;
    const char* NextKey(const char* section, const char* key) override;

    // A game data file, through the data opener (pack first, then a loose file).
    virtual bool Load(const char* name);
    // Adds the stream's text to what is held already; keys read later replace equal keys.
    virtual bool Read(lIOStreamSeekable* stream);
    virtual bool SaveFile(const char* path);
    // False when the stream took fewer bytes than it was given.
    virtual bool Write(lIOStream* stream);
    virtual bool LoadFile(const char* path);
    // Appends copies of the section's keys and values; false when there is no such section.
    virtual bool GetSection(const char* section, lArray<lString>& keys, lArray<lString>& values);
    // Section names are patterns ('*' any run, '?' one character). The n-th section whose pattern
    // matches the name; score counts the literal characters that compared equal.
    virtual const char* FindMatchingSection(const char* name, int n, int* score);
    // Ignores the default section.
    virtual bool HasKey(const char* section, const char* key);
    // Of the matching sections that hold the key, the best scored; the later one on a tie.
    virtual const char* FindBestSection(const char* name, const char* key);

    void Clear();

    lString m_defaultSection; // empty: no fallback

private:
    Section* FindSection(const char* name);
    const Token* Lookup(const char* section, const char* key);

    lArray<Section> m_sections;
};

} // namespace Kelvane_lib
