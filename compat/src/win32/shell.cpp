// Documents folder, folder creation, free disk space and starting a program, over POSIX.
#include "compat/command_line.h"
#include "window_table.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

// Windows-style paths and command lines are turned into POSIX calls, and failures are mapped back
// to Windows results. Paths from the caller pass through PosixPath, which swaps backslashes for
// slashes. CreateProcessA splits the command line, lets FindProgram choose the executable, and
// spawns it with this process's environment. The process handle it returns is just the process id,
// so CloseHandle has nothing to release.
extern char** environ;

namespace {

std::string PosixPath(const char* path)
{
    std::string s = path ? path : "";
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

// A program named like "skarngame.exe" is looked up beside the running program, without the suffix.
std::string FindProgram(const std::string& name)
{
    std::string base = PosixPath(name.c_str());
    // The suffix is cut in any letter case, so "Tool.EXE" becomes "Tool"; a bare ".exe" is too
    // short and stays.
    if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".exe") == 0)
        base.resize(base.size() - 4);
    // A name with a folder is used as given, apart from the suffix already cut.
    if (base.find('/') != std::string::npos)
        return base;
    char self[4096];
    // readlink does not write a closing null, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        std::string dir(self);
        // The slash is kept, so "/opt/g/run" becomes "/opt/g/" and the name can be appended
        // directly.
        dir.resize(dir.find_last_of('/') + 1);
        if (access((dir + base).c_str(), X_OK) == 0)
            return dir + base;
    }
    return "./" + base;
}

} // namespace

extern "C" {

HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR path)
{
    if (!path || csidl != CSIDL_PERSONAL)
        return E_FAIL;
    std::string folder;
    // A relative XDG_DATA_HOME is ignored and HOME is tried instead.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        folder = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.local/share";
    else
        return E_FAIL;
    // A path of exactly MAX_PATH characters is refused too, since the closing null needs a byte.
    if (folder.size() >= MAX_PATH)
        return E_FAIL;
    std::strcpy(path, folder.c_str());
    return S_OK;
}

int SHCreateDirectoryExA(HWND, LPCSTR path, const SECURITY_ATTRIBUTES*)
{
    const std::string p = PosixPath(path);
    if (p.empty())
        return 161; // bad path name
    // Each parent is made before its child: "/a/b" makes "/a", then "/a/b". Starting at 1 skips
    // the leading slash, which would give an empty name.
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            const std::string part = p.substr(0, i);
            // A folder that already exists is no failure, so the walk passes over existing
            // parents.
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return errno == EACCES ? 5 : 3; // access denied / path not found
        }
    }
    return 0;
}

BOOL GetDiskFreeSpaceExA(LPCSTR directory, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* total,
                         ULARGE_INTEGER* totalFree)
{
    struct statvfs s;
    const std::string dir = directory ? PosixPath(directory) : ".";
    if (statvfs(dir.c_str(), &s) != 0)
        return FALSE;
    // f_bavail leaves out blocks reserved for the superuser, while f_bfree below counts them. The
    // cast makes the product 64 bits wide.
    if (freeToCaller)
        freeToCaller->QuadPart = static_cast<ULONGLONG>(s.f_bavail) * s.f_frsize;
    if (total)
        total->QuadPart = static_cast<ULONGLONG>(s.f_blocks) * s.f_frsize;
    if (totalFree)
        totalFree->QuadPart = static_cast<ULONGLONG>(s.f_bfree) * s.f_frsize;
    return TRUE;
}

BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*, BOOL,
                    DWORD, LPVOID, LPCSTR currentDirectory, STARTUPINFOA*, PROCESS_INFORMATION* info)
{
    // The arguments go straight to the new program: no shell ever sees the command line. The program is
    // the application when one is named, else the command line's first argument.
    std::vector<std::string> args = compat::SplitCommandLine(commandLine);
    // The new program still needs an argument zero, so the application's name fills an empty list.
    if (application && args.empty())
        args.push_back(application);
    if (args.empty())
        return FALSE;
    const std::string program = FindProgram(application ? application : args[0]);
    // These pointers lead into the strings of args, which must stay unchanged until the spawn call
    // returns.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (currentDirectory) {
        const std::string dir = PosixPath(currentDirectory);
        // The change of directory happens in the child; this process keeps its own.
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly. Whatever the cause, the caller sees code 2,
    // file not found.
    if (rc != 0) {
        compat::SetLastErrorCode(2);
        return FALSE;
    }
    if (info) {
        info->hProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(pid));
        info->hThread = nullptr;
        info->dwProcessId = static_cast<DWORD>(pid);
        info->dwThreadId = 0;
    }
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) { return handle ? TRUE : FALSE; }

} // extern "C"
