// A child for process tests: writes each of its arguments after the program name to standard output,
// each ended by a NUL, so that any text an argument holds comes back exactly.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, stdout);
    return 0;
}
