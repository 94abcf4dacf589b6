#pragma once
// Private to platform/gl: SDL2 and OpenGL entry points, found at run time.
//
// The game's executable does not link against SDL2 or libGL: SDL2 is opened at run time when
// a window is asked for (platform/core/library.h), and every GL function comes from SDL_GL_GetProcAddress. A headless
// run therefore needs neither library, and the build needs no link flags for them. The SDL
// declarations are used only for their types (decltype), never called directly.

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <GL/glcorearb.h>

#include <initializer_list>
#include <string>

#include "platform/core/library.h"

namespace hoist::gl {

// [SECTION] SDL
#define HOIST_SDL_FUNCTIONS(X)                                                                      \
    X(SDL_Init) X(SDL_Quit) X(SDL_GetError) X(SDL_SetHint) X(SDL_CreateWindow) X(SDL_DestroyWindow) \
    X(SDL_GetWindowSize) X(SDL_GL_GetDrawableSize) X(SDL_GL_SetAttribute) X(SDL_GL_CreateContext)   \
    X(SDL_GL_DeleteContext) X(SDL_GL_MakeCurrent) X(SDL_GL_SetSwapInterval) X(SDL_GL_SwapWindow)    \
    X(SDL_GL_GetProcAddress) X(SDL_PollEvent) X(SDL_GetPerformanceCounter)                         \
    X(SDL_GetPerformanceFrequency) X(SDL_Delay) X(SDL_GetVersion) X(SDL_GetCurrentVideoDriver)       \
    X(SDL_ConvertSurfaceFormat) X(SDL_FreeSurface) X(SDL_PushEvent) X(SDL_ShowSimpleMessageBox)

struct SdlApi {
#define HOIST_SDL_MEMBER(name) decltype(&::name) name = nullptr;
    HOIST_SDL_FUNCTIONS(HOIST_SDL_MEMBER)
#undef HOIST_SDL_MEMBER
};

/// The SDL2 library, opened on first use; null with `error` set if it cannot be found.
const SdlApi* Sdl(std::string& error);

// [SECTION] SDL_ttf
#define HOIST_TTF_FUNCTIONS(X) \
    X(TTF_Init) X(TTF_Quit) X(TTF_OpenFont) X(TTF_CloseFont) X(TTF_RenderUTF8_Blended_Wrapped) X(TTF_FontLineSkip)

struct TtfApi {
#define HOIST_TTF_MEMBER(name) decltype(&::name) name = nullptr;
    HOIST_TTF_FUNCTIONS(HOIST_TTF_MEMBER)
#undef HOIST_TTF_MEMBER
};

/// The SDL2_ttf library, opened on first use (after Sdl); null with `error` set.
const TtfApi* Ttf(std::string& error);

// [SECTION] OpenGL
#define HOIST_GL_FUNCTIONS(X)                                                                                    \
    X(glGetString, PFNGLGETSTRINGPROC) X(glGetError, PFNGLGETERRORPROC) X(glViewport, PFNGLVIEWPORTPROC)         \
    X(glScissor, PFNGLSCISSORPROC)                                                                               \
    X(glClearColor, PFNGLCLEARCOLORPROC) X(glClearDepth, PFNGLCLEARDEPTHPROC) X(glClear, PFNGLCLEARPROC)         \
    X(glEnable, PFNGLENABLEPROC) X(glDisable, PFNGLDISABLEPROC) X(glDepthMask, PFNGLDEPTHMASKPROC)               \
    X(glDepthFunc, PFNGLDEPTHFUNCPROC) X(glCullFace, PFNGLCULLFACEPROC) X(glFrontFace, PFNGLFRONTFACEPROC)       \
    X(glBlendFunc, PFNGLBLENDFUNCPROC) X(glColorMask, PFNGLCOLORMASKPROC) X(glPolygonOffset, PFNGLPOLYGONOFFSETPROC) \
    X(glReadPixels, PFNGLREADPIXELSPROC) X(glPixelStorei, PFNGLPIXELSTOREIPROC) X(glFinish, PFNGLFINISHPROC)     \
    X(glGenTextures, PFNGLGENTEXTURESPROC) X(glDeleteTextures, PFNGLDELETETEXTURESPROC)                         \
    X(glBindTexture, PFNGLBINDTEXTUREPROC) X(glTexImage2D, PFNGLTEXIMAGE2DPROC)                                 \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC) X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                       \
    X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC)                       \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC) X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)         \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC) X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)     \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC) X(glDrawBuffers, PFNGLDRAWBUFFERSPROC)         \
    X(glReadBuffer, PFNGLREADBUFFERPROC)                                                                         \
    X(glGenBuffers, PFNGLGENBUFFERSPROC) X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                             \
    X(glBindBuffer, PFNGLBINDBUFFERPROC) X(glBufferData, PFNGLBUFFERDATAPROC)                                   \
    X(glBufferSubData, PFNGLBUFFERSUBDATAPROC)                                                                   \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC) X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)         \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC) X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC) \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC) X(glVertexAttribDivisor, PFNGLVERTEXATTRIBDIVISORPROC) \
    X(glDrawElementsInstanced, PFNGLDRAWELEMENTSINSTANCEDPROC) X(glDrawArraysInstanced, PFNGLDRAWARRAYSINSTANCEDPROC) \
    X(glDrawArrays, PFNGLDRAWARRAYSPROC)                                                                         \
    X(glCreateShader, PFNGLCREATESHADERPROC) X(glShaderSource, PFNGLSHADERSOURCEPROC)                           \
    X(glCompileShader, PFNGLCOMPILESHADERPROC) X(glGetShaderiv, PFNGLGETSHADERIVPROC)                           \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC) X(glDeleteShader, PFNGLDELETESHADERPROC)                   \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC) X(glAttachShader, PFNGLATTACHSHADERPROC)                         \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC) X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                             \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC) X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)               \
    X(glUseProgram, PFNGLUSEPROGRAMPROC) X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                   \
    X(glUniform1i, PFNGLUNIFORM1IPROC) X(glUniform1f, PFNGLUNIFORM1FPROC) X(glUniform2f, PFNGLUNIFORM2FPROC)     \
    X(glUniform3f, PFNGLUNIFORM3FPROC) X(glUniform4f, PFNGLUNIFORM4FPROC)                                       \
    X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)

struct GlApi {
#define HOIST_GL_MEMBER(name, type) type name = nullptr;
    HOIST_GL_FUNCTIONS(HOIST_GL_MEMBER)
#undef HOIST_GL_MEMBER
};

/// Fills every GL entry point through SDL (a context must be current). False with `error`
/// naming the first function the driver lacks.
bool LoadGl(const SdlApi& sdl, GlApi& gl, std::string& error);

}  // namespace hoist::gl
