/*
 * Records a failed assert instead of stopping: the newest "function:file" text overwrites one
 * shared buffer, and a running count lets callers detect failures by comparing before and after.
 */
#include "kelvane/platform/lassert.h"

#include <cstdio>

namespace Kelvane_lib {

namespace {
char g_assertText[2048];
int g_assertCount;
} // namespace

void lPlatform_AssertFailed(const char* function, const char* file, int /*line*/, const char* /*expression*/)
{
    std::snprintf(g_assertText, sizeof g_assertText, "%s:%s", function ? function : "", file ? file : "");
    ++g_assertCount;
}

const char* lPlatform_AssertLastText() { return g_assertText; }
int lPlatform_AssertCount() { return g_assertCount; }

} // namespace Kelvane_lib
