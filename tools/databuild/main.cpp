// databuild: makes the game's demo data set, or checks one.
//
//   databuild --out DIR [--layout loose|pack] [--variant normal|test] [--font FILE] [--no-verify] [--verbose]
//   databuild --verify DIR [--verbose]
#include "build.h"
#include "verify.h"

#include "kelvane/platform/llog.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

using namespace databuild;

// The engine logs every file it reads; the builder prints only its own summary unless asked.
struct Quiet : Kelvane_lib::lLogListener {
    // Both overrides are empty, so a message sent to this listener is dropped.
    void Open() override {}
    void Output(time_t, int, int, const char*, const char*, bool) override {}
};

int Usage()
{
    std::fprintf(stderr, "usage: databuild --out DIR [--layout loose|pack] [--variant normal|test] [--font FILE]\n"
                         "                 [--no-verify] [--verbose]\n"
                         "       databuild --verify DIR [--verbose]\n");
    // 2 marks a wrong command line, apart from 1 for problems or an exception and 0 for success.
    return 2;
}

int Report(const VerifyReport& report, const std::string& folder)
{
    // Problems go to stderr and the summary to stdout, so the two can be redirected apart.
    for (const std::string& problem : report.problems)
        std::fprintf(stderr, "databuild: %s\n", problem.c_str());
    std::printf("databuild: verified %s: %d files read, %zu problems\n", folder.c_str(), report.filesRead,
                report.problems.size());
    return report.Ok() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out, verify;
    Layout layout = Layout::Loose;
    BuildOptions options;
    bool check = true, verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last fails its test and falls through to Usage.
        // If an option is repeated, the last one counts.
        const bool hasValue = i + 1 < argc;
        // The ++i steps over the value, so the loop does not read it as an option.
        if (arg == "--out" && hasValue)
            out = argv[++i];
        else if (arg == "--verify" && hasValue)
            verify = argv[++i];
        else if (arg == "--layout" && hasValue) {
            const std::string v = argv[++i];
            if (v != "loose" && v != "pack")
                return Usage();
            layout = v == "pack" ? Layout::Pack : Layout::Loose;
        } else if (arg == "--variant" && hasValue) {
            const std::string v = argv[++i];
            if (v != "normal" && v != "test")
                return Usage();
            options.variant = v == "test" ? Variant::Test : Variant::Normal;
        } else if (arg == "--font" && hasValue)
            options.fontPath = argv[++i];
        else if (arg == "--no-verify")
            check = false;
        else if (arg == "--verbose")
            verbose = true;
        else
            return Usage();
    }
    // Exactly one of the two folders must be given: the comparison is true when both are empty or
    // both are set.
    if (out.empty() == verify.empty())
        return Usage();
    // Static, so the listener registered by address lives on after main returns.
    static Quiet quiet;
    if (!verbose)
        Kelvane_lib::lLog_Get()->AddListener(&quiet);
    try {
        // Checking an existing folder builds nothing, so layout, variant and font have no effect
        // here.
        if (!verify.empty())
            return Report(Verify(verify), verify);
        // The time covers building and writing, not the check that follows.
        const auto start = std::chrono::steady_clock::now();
        const DataSet data = BuildDataSet(options);
        WriteLayout(data, layout, out);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("databuild: %zu files, %llu bytes, written to %s (%s) in %.2f s\n", data.Files().size(),
                    static_cast<unsigned long long>(data.TotalSize()), out.c_str(),
                    layout == Layout::Pack ? "pack" : "loose", seconds);
        // The check is given the written folder and not the data in memory, and its result becomes
        // the exit code.
        return check ? Report(Verify(out), out) : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "databuild: %s\n", e.what());
        return 1;
    }
}
