// The shader assembler: vs.1.x and ps.1.x text parsed into instructions (asm_parse.cpp), then written
// out as a GLSL 3.30 stage that follows the device's interface (asm_glsl.cpp).
#pragma once

#include "compat/d3d9.h"

#include <string>
#include <vector>

namespace compat::d3dx9 {

enum class RegFile {
    Input,     // v: vertex inputs, or the colours in a pixel program
    Temp,      // r
    Const,     // c
    Texture,   // t: texture registers of a pixel program
    Address,   // a0
    OutPos,    // oPos
    OutColour, // oD0, oD1
    OutTex,    // oT0 - oT7
    OutFog,    // oFog
    OutPoint,  // oPts
};

struct Register {
    RegFile file = RegFile::Temp;
    int index = 0;
    bool relative = false; // c[a0.x + index]
};

struct Destination {
    Register reg;
    unsigned mask = 0xF; // bit 0 x .. bit 3 w
};

struct Source {
    Register reg;
    bool negate = false;
    bool complement = false; // 1 - x
    bool bias = false;       // x - 0.5
    bool signedScale = false; // 2x - 1 (_bx2)
    bool times2 = false;     // 2x (_x2)
    int swizzle[4] = {0, 1, 2, 3};
};

enum class Op {
    Nop, Mov, Add, Sub, Mul, Mad, Dp3, Dp4, Rcp, Rsq, Min, Max, Slt, Sge, Exp, Log, Frc, Lit, Dst,
    M4x4, M4x3, M3x4, M3x3, M3x2, Lrp, Cnd, Cmp, Tex, TexCoord, TexKill, Def, Dcl,
};

struct Instruction {
    Op op = Op::Nop;
    int line = 0;
    bool coissue = false;
    bool saturate = false;
    float scale = 1.0f; // _x2, _x4, _x8, _d2, _d4, _d8
    Destination dst;
    std::vector<Source> src;
    float values[4] = {}; // def
    BYTE usage = 0, usageIndex = 0; // dcl
};

struct Program {
    bool pixel = false;
    int major = 1, minor = 1;
    std::vector<Instruction> code;
};

// Parses the text; false with one "(line): error: ..." line per fault in errors.
bool Parse(const char* text, size_t length, Program* program, std::string* errors);

// The GLSL of a parsed program; false (with errors) for a program GL cannot be given.
bool EmitGLSL(const Program& program, std::string* glsl, std::string* errors);

} // namespace compat::d3dx9
