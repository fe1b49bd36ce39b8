/*
 * Tallies how often each listed GL function is called, by replacing its name with a macro that
 * bumps a counter and then calls the epoxy entry point. One list of names drives both the enum
 * that indexes the counters and the table of printable names, so a function's counter and its name
 * share an index. A call such as glClear(mask) goes through its macro to the shared wrapper, which
 * adds one to that function's atomic slot and passes the arguments on. The macros must come into
 * force before the enum is declared, and code compiled ahead of them is not counted.
 */
#pragma once
// Counts the GL backend's calls by function: included by the backend alone,
// after the GL headers, it routes each listed function through a counter.
#include <epoxy/gl.h>

#include <atomic>
#include <cstdint>

// The order here fixes each function's index: glActiveTexture is 0, glClear is 13 and glViewport,
// the last of 87, is 86. Adding a function takes two edits, an entry here and an #undef/#define
// pair below. With only the pair, a use fails to compile because GLCall lacks the name. With only
// the entry, everything compiles, but epoxy's own macro stays in force, so calls bypass the
// counter, its slot stays at zero and the enumerator comes out with the epoxy_ prefix.
#define DOSK_GL_CALLS(X) \
    X(glActiveTexture) X(glAttachShader) X(glBindBuffer) X(glBindFramebuffer) X(glBindSampler) \
    X(glBindTexture) X(glBindVertexArray) X(glBlendEquation) X(glBlendFunc) X(glBlitFramebuffer) \
    X(glBufferData) X(glBufferStorage) X(glBufferSubData) X(glClear) X(glClearColor) X(glClearDepth) X(glClearTexSubImage) \
    X(glClientWaitSync) X(glColorMask) X(glCompileShader) X(glCreateProgram) X(glCreateShader) X(glCullFace) \
    X(glDeleteBuffers) X(glDeleteFramebuffers) X(glDeleteProgram) X(glDeleteSamplers) X(glDeleteShader) \
    X(glDeleteSync) X(glDeleteTextures) X(glDeleteVertexArrays) X(glDepthFunc) X(glDepthMask) X(glDepthRange) \
    X(glDisable) X(glDrawArrays) X(glDrawBuffers) X(glDrawElements) X(glDrawElementsBaseVertex) X(glEnable) X(glEnableVertexAttribArray) X(glFenceSync) \
    X(glFinish) X(glFlush) X(glFramebufferTexture2D) X(glFrontFace) X(glGenBuffers) X(glGenFramebuffers) X(glGenSamplers) \
    X(glGenTextures) X(glGenVertexArrays) X(glGetIntegerv) X(glGetProgramBinary) X(glGetProgramInfoLog) X(glGetProgramiv) \
    X(glGetShaderInfoLog) X(glGetShaderiv) X(glGetUniformLocation) X(glLinkProgram) X(glLogicOp) \
    X(glMapBufferRange) X(glPixelStorei) X(glProgramBinary) X(glProgramParameteri) X(glReadPixels) X(glSamplerParameterf) X(glSamplerParameteri) \
    X(glScissor) X(glShaderSource) X(glTexImage2D) X(glTexParameterf) X(glTexParameteri) X(glTexSubImage2D) \
    X(glUniform1i) X(glUniform1iv) X(glUniform2f) X(glUniform2fv) X(glUniform2i) X(glUniform3fv) \
    X(glUniform4fv) X(glUniform4iv) X(glUniformMatrix4fv) X(glUnmapBuffer) X(glUseProgram) \
    X(glVertexAttribIPointer) X(glVertexAttribPointer) X(glViewport)

// Each call: counted, then made.
#define DOSK_GL_COUNTED(name, ...) (::Console::GX::CountGL(::Console::GX::GLCall::name), epoxy_##name(__VA_ARGS__))
#undef glActiveTexture
// The #undef is needed because epoxy already defines the name as a plain macro for its epoxy_
// entry point. The replacement takes arguments, so it acts only where a parenthesis follows the
// name. That is what lets the name pass through the wrapper as a bare word, to be used as an
// enumerator and pasted after epoxy_. It also means that a GL name written without parentheses,
// say to take its address, no longer resolves to epoxy's function.
#define glActiveTexture(...) DOSK_GL_COUNTED(glActiveTexture, __VA_ARGS__)
#undef glAttachShader
#define glAttachShader(...) DOSK_GL_COUNTED(glAttachShader, __VA_ARGS__)
#undef glBindBuffer
#define glBindBuffer(...) DOSK_GL_COUNTED(glBindBuffer, __VA_ARGS__)
#undef glBindFramebuffer
#define glBindFramebuffer(...) DOSK_GL_COUNTED(glBindFramebuffer, __VA_ARGS__)
#undef glBindSampler
#define glBindSampler(...) DOSK_GL_COUNTED(glBindSampler, __VA_ARGS__)
#undef glBindTexture
#define glBindTexture(...) DOSK_GL_COUNTED(glBindTexture, __VA_ARGS__)
#undef glBindVertexArray
#define glBindVertexArray(...) DOSK_GL_COUNTED(glBindVertexArray, __VA_ARGS__)
#undef glBlendEquation
#define glBlendEquation(...) DOSK_GL_COUNTED(glBlendEquation, __VA_ARGS__)
#undef glBlendFunc
#define glBlendFunc(...) DOSK_GL_COUNTED(glBlendFunc, __VA_ARGS__)
#undef glBlitFramebuffer
#define glBlitFramebuffer(...) DOSK_GL_COUNTED(glBlitFramebuffer, __VA_ARGS__)
#undef glBufferData
#define glBufferData(...) DOSK_GL_COUNTED(glBufferData, __VA_ARGS__)
#undef glBufferStorage
#define glBufferStorage(...) DOSK_GL_COUNTED(glBufferStorage, __VA_ARGS__)
#undef glBufferSubData
#define glBufferSubData(...) DOSK_GL_COUNTED(glBufferSubData, __VA_ARGS__)
#undef glClear
#define glClear(...) DOSK_GL_COUNTED(glClear, __VA_ARGS__)
#undef glClearColor
#define glClearColor(...) DOSK_GL_COUNTED(glClearColor, __VA_ARGS__)
#undef glClearTexSubImage
// These pairs need not follow the list's order, as here, where glClearTexSubImage comes before
// glClearDepth: a counter is found by name, and the index comes from the list alone.
#define glClearTexSubImage(...) DOSK_GL_COUNTED(glClearTexSubImage, __VA_ARGS__)
#undef glClearDepth
#define glClearDepth(...) DOSK_GL_COUNTED(glClearDepth, __VA_ARGS__)
#undef glClientWaitSync
#define glClientWaitSync(...) DOSK_GL_COUNTED(glClientWaitSync, __VA_ARGS__)
#undef glColorMask
#define glColorMask(...) DOSK_GL_COUNTED(glColorMask, __VA_ARGS__)
#undef glCompileShader
#define glCompileShader(...) DOSK_GL_COUNTED(glCompileShader, __VA_ARGS__)
#undef glCreateProgram
// A call without arguments works too: glCreateProgram() leaves the variable part empty, and the
// wrapper ends in epoxy_glCreateProgram(). glFinish and glFlush take the same path.
#define glCreateProgram(...) DOSK_GL_COUNTED(glCreateProgram, __VA_ARGS__)
#undef glCreateShader
#define glCreateShader(...) DOSK_GL_COUNTED(glCreateShader, __VA_ARGS__)
#undef glCullFace
#define glCullFace(...) DOSK_GL_COUNTED(glCullFace, __VA_ARGS__)
#undef glDeleteBuffers
#define glDeleteBuffers(...) DOSK_GL_COUNTED(glDeleteBuffers, __VA_ARGS__)
#undef glDeleteFramebuffers
#define glDeleteFramebuffers(...) DOSK_GL_COUNTED(glDeleteFramebuffers, __VA_ARGS__)
#undef glDeleteProgram
#define glDeleteProgram(...) DOSK_GL_COUNTED(glDeleteProgram, __VA_ARGS__)
#undef glDeleteSamplers
#define glDeleteSamplers(...) DOSK_GL_COUNTED(glDeleteSamplers, __VA_ARGS__)
#undef glDeleteShader
#define glDeleteShader(...) DOSK_GL_COUNTED(glDeleteShader, __VA_ARGS__)
#undef glDeleteSync
#define glDeleteSync(...) DOSK_GL_COUNTED(glDeleteSync, __VA_ARGS__)
#undef glDeleteTextures
#define glDeleteTextures(...) DOSK_GL_COUNTED(glDeleteTextures, __VA_ARGS__)
#undef glDeleteVertexArrays
#define glDeleteVertexArrays(...) DOSK_GL_COUNTED(glDeleteVertexArrays, __VA_ARGS__)
#undef glDepthFunc
#define glDepthFunc(...) DOSK_GL_COUNTED(glDepthFunc, __VA_ARGS__)
#undef glDepthMask
#define glDepthMask(...) DOSK_GL_COUNTED(glDepthMask, __VA_ARGS__)
#undef glDepthRange
#define glDepthRange(...) DOSK_GL_COUNTED(glDepthRange, __VA_ARGS__)
#undef glDisable
#define glDisable(...) DOSK_GL_COUNTED(glDisable, __VA_ARGS__)
#undef glDrawBuffers
#define glDrawBuffers(...) DOSK_GL_COUNTED(glDrawBuffers, __VA_ARGS__)
#undef glDrawArrays
#define glDrawArrays(...) DOSK_GL_COUNTED(glDrawArrays, __VA_ARGS__)
#undef glDrawElements
#define glDrawElements(...) DOSK_GL_COUNTED(glDrawElements, __VA_ARGS__)
#undef glDrawElementsBaseVertex
#define glDrawElementsBaseVertex(...) DOSK_GL_COUNTED(glDrawElementsBaseVertex, __VA_ARGS__)
#undef glEnable
#define glEnable(...) DOSK_GL_COUNTED(glEnable, __VA_ARGS__)
#undef glEnableVertexAttribArray
#define glEnableVertexAttribArray(...) DOSK_GL_COUNTED(glEnableVertexAttribArray, __VA_ARGS__)
#undef glFenceSync
#define glFenceSync(...) DOSK_GL_COUNTED(glFenceSync, __VA_ARGS__)
#undef glFinish
#define glFinish(...) DOSK_GL_COUNTED(glFinish, __VA_ARGS__)
#undef glFlush
#define glFlush(...) DOSK_GL_COUNTED(glFlush, __VA_ARGS__)
#undef glFramebufferTexture2D
#define glFramebufferTexture2D(...) DOSK_GL_COUNTED(glFramebufferTexture2D, __VA_ARGS__)
#undef glFrontFace
#define glFrontFace(...) DOSK_GL_COUNTED(glFrontFace, __VA_ARGS__)
#undef glGenBuffers
#define glGenBuffers(...) DOSK_GL_COUNTED(glGenBuffers, __VA_ARGS__)
#undef glGenFramebuffers
#define glGenFramebuffers(...) DOSK_GL_COUNTED(glGenFramebuffers, __VA_ARGS__)
#undef glGenSamplers
#define glGenSamplers(...) DOSK_GL_COUNTED(glGenSamplers, __VA_ARGS__)
#undef glGenTextures
#define glGenTextures(...) DOSK_GL_COUNTED(glGenTextures, __VA_ARGS__)
#undef glGenVertexArrays
#define glGenVertexArrays(...) DOSK_GL_COUNTED(glGenVertexArrays, __VA_ARGS__)
#undef glGetIntegerv
#define glGetIntegerv(...) DOSK_GL_COUNTED(glGetIntegerv, __VA_ARGS__)
#undef glGetProgramBinary
#define glGetProgramBinary(...) DOSK_GL_COUNTED(glGetProgramBinary, __VA_ARGS__)
#undef glProgramBinary
#define glProgramBinary(...) DOSK_GL_COUNTED(glProgramBinary, __VA_ARGS__)
#undef glProgramParameteri
#define glProgramParameteri(...) DOSK_GL_COUNTED(glProgramParameteri, __VA_ARGS__)
#undef glGetProgramInfoLog
#define glGetProgramInfoLog(...) DOSK_GL_COUNTED(glGetProgramInfoLog, __VA_ARGS__)
#undef glGetProgramiv
#define glGetProgramiv(...) DOSK_GL_COUNTED(glGetProgramiv, __VA_ARGS__)
#undef glGetShaderInfoLog
#define glGetShaderInfoLog(...) DOSK_GL_COUNTED(glGetShaderInfoLog, __VA_ARGS__)
#undef glGetShaderiv
#define glGetShaderiv(...) DOSK_GL_COUNTED(glGetShaderiv, __VA_ARGS__)
#undef glGetUniformLocation
#define glGetUniformLocation(...) DOSK_GL_COUNTED(glGetUniformLocation, __VA_ARGS__)
#undef glLinkProgram
#define glLinkProgram(...) DOSK_GL_COUNTED(glLinkProgram, __VA_ARGS__)
#undef glLogicOp
#define glLogicOp(...) DOSK_GL_COUNTED(glLogicOp, __VA_ARGS__)
#undef glMapBufferRange
// The wrapper is a comma expression whose value is that of its right side, so the mapped pointer
// still reaches the caller, and a counted call can stand wherever the plain one could, inside a
// condition or another call's arguments included.
#define glMapBufferRange(...) DOSK_GL_COUNTED(glMapBufferRange, __VA_ARGS__)
#undef glPixelStorei
#define glPixelStorei(...) DOSK_GL_COUNTED(glPixelStorei, __VA_ARGS__)
#undef glReadPixels
#define glReadPixels(...) DOSK_GL_COUNTED(glReadPixels, __VA_ARGS__)
#undef glSamplerParameterf
#define glSamplerParameterf(...) DOSK_GL_COUNTED(glSamplerParameterf, __VA_ARGS__)
#undef glSamplerParameteri
#define glSamplerParameteri(...) DOSK_GL_COUNTED(glSamplerParameteri, __VA_ARGS__)
#undef glScissor
#define glScissor(...) DOSK_GL_COUNTED(glScissor, __VA_ARGS__)
#undef glShaderSource
#define glShaderSource(...) DOSK_GL_COUNTED(glShaderSource, __VA_ARGS__)
#undef glTexImage2D
#define glTexImage2D(...) DOSK_GL_COUNTED(glTexImage2D, __VA_ARGS__)
#undef glTexParameterf
#define glTexParameterf(...) DOSK_GL_COUNTED(glTexParameterf, __VA_ARGS__)
#undef glTexParameteri
#define glTexParameteri(...) DOSK_GL_COUNTED(glTexParameteri, __VA_ARGS__)
#undef glTexSubImage2D
#define glTexSubImage2D(...) DOSK_GL_COUNTED(glTexSubImage2D, __VA_ARGS__)
#undef glUniform1i
#define glUniform1i(...) DOSK_GL_COUNTED(glUniform1i, __VA_ARGS__)
#undef glUniform1iv
#define glUniform1iv(...) DOSK_GL_COUNTED(glUniform1iv, __VA_ARGS__)
#undef glUniform2f
#define glUniform2f(...) DOSK_GL_COUNTED(glUniform2f, __VA_ARGS__)
#undef glUniform2fv
#define glUniform2fv(...) DOSK_GL_COUNTED(glUniform2fv, __VA_ARGS__)
#undef glUniform2i
#define glUniform2i(...) DOSK_GL_COUNTED(glUniform2i, __VA_ARGS__)
#undef glUniform3fv
#define glUniform3fv(...) DOSK_GL_COUNTED(glUniform3fv, __VA_ARGS__)
#undef glUniform4fv
#define glUniform4fv(...) DOSK_GL_COUNTED(glUniform4fv, __VA_ARGS__)
#undef glUniform4iv
#define glUniform4iv(...) DOSK_GL_COUNTED(glUniform4iv, __VA_ARGS__)
#undef glUniformMatrix4fv
#define glUniformMatrix4fv(...) DOSK_GL_COUNTED(glUniformMatrix4fv, __VA_ARGS__)
#undef glUnmapBuffer
#define glUnmapBuffer(...) DOSK_GL_COUNTED(glUnmapBuffer, __VA_ARGS__)
#undef glUseProgram
#define glUseProgram(...) DOSK_GL_COUNTED(glUseProgram, __VA_ARGS__)
#undef glVertexAttribIPointer
#define glVertexAttribIPointer(...) DOSK_GL_COUNTED(glVertexAttribIPointer, __VA_ARGS__)
#undef glVertexAttribPointer
#define glVertexAttribPointer(...) DOSK_GL_COUNTED(glVertexAttribPointer, __VA_ARGS__)
#undef glViewport
#define glViewport(...) DOSK_GL_COUNTED(glViewport, __VA_ARGS__)

namespace Console::GX
{
// After the redefinitions, so that the names stay plain.
enum class GLCall : uint8_t
{
// Here a listed name is followed by a comma, not a parenthesis, so the macros above leave it alone
// and the enumerator is glClear itself, the spelling the wrapper looks up after GLCall::.
#define DOSK_GL_ENUM(name) name,
    // Expands to one enumerator per entry, numbered from 0, which makes Count the number of
    // functions and not a function itself. At 87 it fits the uint8_t base, which holds values up
    // to 255.
    DOSK_GL_CALLS(DOSK_GL_ENUM)
#undef DOSK_GL_ENUM
        Count
};

// One slot per function, indexed by GLCall. Being inline, the array is a single object however
// many sources include this header, and static storage starts it at zero. Nothing here resets it,
// so the totals run from program start; a rate per frame has to come from the difference between
// two readings.
inline std::atomic<uint64_t> g_auGLCalls[size_t(GLCall::Count)];
// Runs parallel to g_auGLCalls: entry 13 is "glClear" and slot 13 its count. There is no entry for
// Count, so a loop over both must stop before it.
inline const char* const g_aszGLCallNames[] = {
#define DOSK_GL_NAME(name) #name,
    DOSK_GL_CALLS(DOSK_GL_NAME)
#undef DOSK_GL_NAME
};

// Runs before the GL call and before that call's arguments are evaluated, so a call that GL
// rejects with an error is counted as well. The atomic add loses no increments when several
// threads count at once. Relaxed order is enough for a tally, but it orders no other memory: a
// reader going through the slots while calls are being made gets no snapshot of one moment. Count
// must not be passed, since it would index one past the end.
inline void CountGL(GLCall e) { g_auGLCalls[size_t(e)].fetch_add(1, std::memory_order_relaxed); }
} // namespace Console::GX
