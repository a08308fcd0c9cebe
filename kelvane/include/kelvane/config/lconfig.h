// lConfig: typed settings looked up by section and key. The integer-key forms name the key by its
// decimal text and forward to the text-key forms, so an implementation only provides those.
#pragma once

namespace Kelvane_lib {

class lConfig {
public:
    lConfig() = default;
    lConfig(const lConfig&) = delete;
    lConfig& operator=(const lConfig&) = delete;
    virtual ~lConfig();

    virtual bool GetBool(const char* section, int key, bool defaultValue);
    virtual bool GetBool(const char* section, const char* key, bool defaultValue) = 0;
    virtual int GetInt(const char* section, int key, int defaultValue);
    virtual int GetInt(const char* section, const char* key, int defaultValue) = 0;
    virtual float GetFloat(const char* section, int key, float defaultValue);
    virtual float GetFloat(const char* section, const char* key, float defaultValue) = 0;
    virtual const char* GetString(const char* section, int key, const char* defaultValue);
    virtual const char* GetString(const char* section, const char* key, const char* defaultValue) = 0;

    virtual void SetBool(const char* section, int key, bool value);
    virtual void SetBool(const char* section, const char* key, bool value) = 0;
    virtual void SetInt(const char* section, int key, int value);
    virtual void SetInt(const char* section, const char* key, int value) = 0;
    virtual void SetFloat(const char* section, int key, float value);
    virtual void SetFloat(const char* section, const char* key, float value) = 0;
    virtual void SetString(const char* section, int key, const char* value);
    virtual void SetString(const char* section, const char* key, const char* value) = 0;

    // Walking: null starts at the first; null comes back after the last.
    virtual const char* NextSection(const char* section);
    virtual const char* NextKey(const char* section, const char* key);
};

} // namespace Kelvane_lib
