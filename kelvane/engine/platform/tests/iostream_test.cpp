#include "kelvane/platform/lfileiostream.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <dirent.h>

using namespace Kelvane_lib;

namespace {

int OpenDescriptors()
{
    int n = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++n;
        closedir(dir);
    }
    return n;
}

const char kStillActive[] = "lFileIOStream::~lFileIOStream(): File handle still active, use Detach() or Close()\n";

} // namespace

TEST(FileStream, SlotsForwardToTheHandle)
{
    TempDir dir;
    const std::string path = dir / "s.bin";
    {
        lFileIOStream out;
        ASSERT_TRUE(out.Open(path.c_str(), lFileAccess_Write, 0));
        EXPECT_FALSE(out.CanRead());
        EXPECT_TRUE(out.CanWrite());
        EXPECT_EQ(out.Write("abcdef", 6), 6);
        EXPECT_EQ(out.Tell(), 6);
        out.Close();
        EXPECT_EQ(out.GetHandle(), nullptr);
    }
    lAutoFileIOStream in(lPlatform_FileOpen(path.c_str(), lFileAccess_Read, 0));
    ASSERT_NE(in.GetHandle(), nullptr);
    EXPECT_TRUE(in.CanRead());
    EXPECT_FALSE(in.CanWrite());
    EXPECT_EQ(in.GetLength(), 6);
    EXPECT_EQ(in.Seek(-2, lSeek_End), 4);
    char buffer[8] = {};
    EXPECT_EQ(in.Read(buffer, 8), 2);
    EXPECT_STREQ(buffer, "ef");
    EXPECT_EQ(in.Write("x", 1), 0);
}

TEST(FileStream, OpenFailureLeavesNoHandle)
{
    TempDir dir;
    lFileIOStream s;
    CapturedOutput([&] { EXPECT_FALSE(s.Open((dir / "missing").c_str(), lFileAccess_Read, 0)); });
    EXPECT_EQ(s.GetHandle(), nullptr);
    // Without a handle the slots answer 0 and name the platform call.
    EXPECT_EQ(CapturedOutput([&] { EXPECT_FALSE(s.CanRead()); }),
              "lPlatform_FileGetAccessMode: Invalid file handle (NULL)\n");
}

TEST(FileStream, DestructorsWarnOrClose)
{
    TempDir dir;
    const std::string path = dir / "d.bin";
    const int before = OpenDescriptors();

    // A plain stream warns and leaves the file open: the handle still works afterwards.
    lPlatformFileHandle* handle = lPlatform_FileOpen(path.c_str(), lFileAccess_ReadWrite, 0);
    ASSERT_NE(handle, nullptr);
    auto* plain = new lFileIOStream(handle);
    EXPECT_EQ(CapturedOutput([&] { delete plain; }), kStillActive);
    EXPECT_EQ(lPlatform_FileWrite(handle, "ok", 2), 2);
    EXPECT_EQ(OpenDescriptors(), before + 1);

    // Detached, it says nothing and still leaves the file to its owner.
    auto* detached = new lFileIOStream(handle);
    detached->Detach();
    EXPECT_EQ(CapturedOutput([&] { delete detached; }), "");
    EXPECT_EQ(OpenDescriptors(), before + 1);

    // The auto stream closes the handle silently.
    lIOStreamSeekable* automatic = new lAutoFileIOStream(handle);
    EXPECT_EQ(CapturedOutput([&] { delete automatic; }), "");
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(dir.Read("d.bin"), "ok");
}
