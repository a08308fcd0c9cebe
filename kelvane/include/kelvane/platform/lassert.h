// Engine asserts record the failure and let the caller skip the guarded step; they never stop the program.
#pragma once

namespace Kelvane_lib {

void lPlatform_AssertFailed(const char* function, const char* file, int line, const char* expression);
// The last recorded failure, "function:file" (empty when none); kept for tests and debuggers.
const char* lPlatform_AssertLastText();
// How many asserts have failed since start-up.
int lPlatform_AssertCount();

} // namespace Kelvane_lib

// Evaluates to the condition, recording a failure when it is false: `if (!L_ASSERT(ok, "msg")) return;`
#define L_ASSERT(cond, message)                                                                      \
    ((cond) ? true                                                                                   \
            : (::Kelvane_lib::lPlatform_AssertFailed(__PRETTY_FUNCTION__, __FILE__, __LINE__,        \
                                                     "!(" message ")"),                              \
               false))

#ifdef NDEBUG
#define L_DEBUG_ASSERT(cond, message) ((void)0)
#else
#define L_DEBUG_ASSERT(cond, message) ((void)L_ASSERT(cond, message))
#endif
