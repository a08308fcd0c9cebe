// The GL back end's programs: one GL shader object per Direct3D shader, and one linked program per
// vertex and pixel pair, made at its first draw and kept until either stage goes.
#include "gl_gpu.h"

#include <cstdio>
#include <string>

namespace compat::d3d9 {

namespace {

// The info log of a shader or program object, read with that kind's two calls.
std::string InfoLog(GLuint object, void (*length)(GLuint, GLenum, GLint*), void (*read)(GLuint, GLsizei, GLsizei*, GLchar*))
{
    GLint n = 0;
    length(object, GL_INFO_LOG_LENGTH, &n);
    std::string text(static_cast<size_t>(n > 0 ? n : 1), '\0');
    read(object, n, nullptr, text.data());
    return text.c_str();
}

void BindBlock(GLuint program, const char* name, GLuint binding)
{
    const GLuint index = glGetUniformBlockIndex(program, name);
    if (index != GL_INVALID_INDEX)
        glUniformBlockBinding(program, index, binding);
}

} // namespace

GpuShader* GLGpu::CreateShader(bool pixel, const char* glsl, std::string* error)
{
    MakeCurrent();
    const GLuint name = glCreateShader(pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
    glShaderSource(name, 1, &glsl, nullptr);
    glCompileShader(name);
    GLint ok = GL_FALSE;
    glGetShaderiv(name, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (error)
            *error = InfoLog(name, glGetShaderiv, glGetShaderInfoLog);
        glDeleteShader(name);
        return nullptr;
    }
    auto* s = new GLShader;
    s->pixel = pixel;
    s->name = name;
    return s;
}

void GLGpu::DestroyShader(GpuShader* shader)
{
    auto* s = static_cast<GLShader*>(shader);
    MakeCurrent();
    for (auto it = m_programs.begin(); it != m_programs.end();) {
        if (it->first.first == s || it->first.second == s) {
            if (m_currentProgram == it->second)
                m_currentProgram = 0;
            glDeleteProgram(it->second);
            it = m_programs.erase(it);
        } else {
            ++it;
        }
    }
    glDeleteShader(s->name);
    delete s;
}

GLuint GLGpu::Program(GLShader* vertex, GLShader* pixel)
{
    if (!pixel)
        pixel = &m_fallbackPixel;
    const auto key = std::make_pair(vertex, pixel);
    const auto found = m_programs.find(key);
    if (found != m_programs.end())
        return found->second;
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex->name);
    glAttachShader(program, pixel->name);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (!m_bWarnedLink)
            std::fprintf(stderr, "d3d9: a vertex and pixel program do not link: %s\n", InfoLog(program, glGetProgramiv, glGetProgramInfoLog).c_str());
        m_bWarnedLink = true;
        glDeleteProgram(program);
        program = 0; // remembered too, so that the pair is not linked again at every draw
    } else {
        BindBlock(program, "D3DVertexConstants", glsl::kVertexConstantBinding);
        BindBlock(program, "D3DPixelConstants", glsl::kPixelConstantBinding);
        BindBlock(program, "D3DFixup", glsl::kFixupBinding);
        glUseProgram(program);
        m_currentProgram = program;
        for (int i = 0; i < glsl::kSamplers; ++i) {
            const std::string sampler = "d3d_s" + std::to_string(i);
            const GLint location = glGetUniformLocation(program, sampler.c_str());
            if (location >= 0)
                glUniform1i(location, i);
        }
    }
    m_programs[key] = program;
    return program;
}

} // namespace compat::d3d9
