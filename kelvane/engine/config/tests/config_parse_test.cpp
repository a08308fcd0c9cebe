// The ini text as the reader sees it: one table of texts and what they hold.
#include "configtext.h"

#include <gtest/gtest.h>

using namespace Kelvane_lib;

namespace {

// The text is a std::string, not a plain pointer, so that one case can carry a NUL in its middle;
// that case passes the length 12 because a literal alone would be cut at the NUL. The expected
// string is in the format of Dump: sections joined by ';', keys by ','.
struct ParseCase {
    const char* name;
    std::string text;
    const char* held;
};

const ParseCase kCases[] = {
    {"key before any section is dropped", "k=1\n[s]\na=2\n", "[s]a=2"},
    {"blanks inside brackets are trimmed", "[ \tsec  tion \t]\nk=v", "[sec  tion]k=v"},
    {"section line after a blank is a key line without '='", "[a]\n [b]\nk=v", "[a]k=v"},
    {"blanks after the closing bracket", "[s]  \t\nk=v", "[s]k=v"},
    {"a lone quote is an empty value", "[s]\nk=\"\nj=2", "[s]k=,j=2"},
    {"one pair of quotes is removed", "[s]\na=\"x\"\nb=\"x\nc=x\"\nd=\"a\"b\"\ne=\"\"\nf= \" y \" ",
     "[s]a=x,b=\"x,c=x\",d=a\"b,e=,f= y "},
    {"'=' inside a value stays", "[s]\nk = a=b = c\n", "[s]k=a=b = c"},
    {"duplicate key keeps first place and case, takes the later value", "[s]\nKey=1\nj=2\nkEY=3",
     "[s]Key=3,j=2"},
    {"comments only in the first column", "#c\n[s]\n#k=1\n  #x=2\nk=v # not a comment",
     "[s]#x=2,k=v # not a comment"},
    {"CR, LF and CR LF end lines; empty lines vanish", "[s]\rk=1\r\nj=2\n\n\r\n\rl=3", "[s]k=1,j=2,l=3"},
    {"blanks around key and value are trimmed", "[s]\n \t key \t =\t value  \t\r\n", "[s]key=value"},
    {"a section without keys never comes into being", "[empty]\n[s]\nk=v\n[empty2]\n", "[s]k=v"},
    {"a repeated section continues in any case", "[S]\na=1\n[t]\nb=2\n[s]\nc=3", "[S]a=1,c=3;[t]b=2"},
    {"an empty section name is a section", "[]\nk=v", "[]k=v"},
    {"lines without '=' are dropped", "[s]\njunk\n[\n]\nk=v", "[s]k=v"},
    {"a section line must close its bracket", "[s]\n[t\nk=v\n[u] x\nj=w", "[s]k=v,j=w"},
    {"an empty key is kept", "[s]\n=v", "[s]=v"},
    {"the text ends at a NUL", std::string("[s]\nk=v\0\nj=w", 12), "[s]k=v"},
    {"the last line needs no line break", "[s]\nk=v", "[s]k=v"},
    {"empty text", "", ""},
};

TEST(ConfigParse, Table)
{
    // Each case parses into a configuration of its own, so sections of one text cannot merge with
    // those of the next.
    for (const ParseCase& c : kCases) {
        lConfigFile config;
        EXPECT_TRUE(ReadText(config, c.text)) << c.name;
        EXPECT_EQ(Dump(config), c.held) << c.name;
    }
}

// Claims more bytes than it delivers and leaves more text behind its count in the buffer.
class ShortReadStream : public MemoryStream {
public:
    using MemoryStream::MemoryStream;
    // Only a claim: Read below delivers 8 bytes, so a reader that takes this length as the text
    // size would go on into bytes it never received.
    int32_t GetLength() override { return 64; }
    int32_t Read(void* buffer, int32_t count) override
    {
        const char tail[] = "[s]\nk=v\n[t]\nx=y\n";
        // Copies up to 16 bytes, leaving out the literal's closing NUL, but reports 8. A buffer
        // with room for them then holds "[t]\nx=y\n" right behind the counted bytes.
        std::memcpy(buffer, tail, std::min<size_t>(sizeof tail - 1, static_cast<size_t>(count)));
        return 8; // "[s]\nk=v\n"
    }
};

TEST(ConfigParse, OnlyTheBytesReadAreParsed)
{
    lConfigFile config;
    ShortReadStream stream;
    EXPECT_TRUE(config.Read(&stream));
    // If the parser went beyond the returned count, ";[t]x=y" would show up here.
    EXPECT_EQ(Dump(config), "[s]k=v");
}

TEST(ConfigParse, ReadsFromTheCurrentPosition)
{
    lConfigFile config;
    MemoryStream stream("[a]\nk=1\n[b]\nj=2\n");
    // Offset 8 is just past "[a]\nk=1\n", which is two lines of four bytes, so section a must not
    // appear in the result.
    stream.Seek(8, lSeek_Begin);
    EXPECT_TRUE(config.Read(&stream));
    EXPECT_EQ(Dump(config), "[b]j=2");
}

TEST(ConfigParse, NullStream)
{
    lConfigFile config;
    EXPECT_FALSE(config.Read(nullptr));
    EXPECT_FALSE(config.Write(nullptr));
}

} // namespace
