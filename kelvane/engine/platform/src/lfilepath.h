// Turns engine file names into paths of this file system: '\' becomes '/', and a name that does not
// exist as written is matched one component at a time without regard to case.
#pragma once

#include <cstddef>

namespace Kelvane_lib {

constexpr size_t kFilePathMax = 4096;

// False when the name does not fit.
bool lFilePath_ToNative(char* out, size_t size, const char* name);
// Components that match nothing are kept as written, so a file about to be created lands in the
// directory that was found. False when the name does not fit.
bool lFilePath_Resolve(char* out, size_t size, const char* name);
// The same for a path already in native form.
bool lFilePath_ResolveNative(char* out, size_t size, const char* path);

// '*' any run of characters, '?' any one, letters without regard to case; a pattern ending in ".*"
// also matches a name without a dot, as the data's home file system does.
bool lFilePath_WildcardMatch(const char* pattern, const char* name);
bool lFilePath_HasWildcards(const char* name);

} // namespace Kelvane_lib
