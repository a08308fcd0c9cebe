// Whole data files (scenes, images, music) are larger than libFuzzer's default input limit of 4096
// bytes. A target that reads them names its own limit here; a run that gives no -max_len gets it, so
// the plain command (fuzz_<name> <corpus folders>) mutates inputs as large as a real file. In the
// corpus replay of the normal builds the hook is not called.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#define KELVANE_FUZZ_MAX_LEN(bytes)                                                                      \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                        \
    {                                                                                                    \
        for (int i = 1; i < *argc; ++i)                                                                  \
            if (std::strncmp((*argv)[i], "-max_len=", 9) == 0)                                           \
                return 0;                                                                                \
        static std::string flag = "-max_len=" + std::to_string(bytes);                                  \
        static std::vector<char*> args;                                                                  \
        args.assign(*argv, *argv + *argc);                                                               \
        args.insert(args.begin() + 1, flag.data());                                                      \
        args.push_back(nullptr);                                                                         \
        *argc += 1;                                                                                      \
        *argv = args.data();                                                                             \
        return 0;                                                                                        \
    }
