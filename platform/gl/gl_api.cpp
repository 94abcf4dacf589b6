/*
 * Opens SDL2 and SDL2_ttf at run time and turns their symbols, and the OpenGL driver's, into
 * tables of typed function pointers. LoadGl depends on the SDL table, because
 * SDL_GL_GetProcAddress is in it. The library tables and their failure texts are function statics:
 * the first call does the loading, and later calls get the same table or the same error, so a
 * failed load is not tried again.
 */
#include "platform/gl/gl_api.h"

#include <dlfcn.h>

namespace hoist::gl {

namespace {

// Looks `name` up in `lib` unless an earlier look-up failed: the first missing function is the
// one the message names.
template <class Fn>
void Find(void* lib, const char* library, const char* name, Fn& fn, std::string& failure) {
    if (!failure.empty()) return;
    fn = reinterpret_cast<Fn>(LibrarySymbol(lib, name));
    if (!fn) failure = std::string(library) + " lacks " + name + " (too old a version)";
}

}  // namespace

const SdlApi* Sdl(std::string& error) {
    static SdlApi api;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        void* lib = OpenLibrary({"libSDL2-2.0.so.0", "libSDL2-2.0.so", "libSDL2.so"}, RTLD_NOW | RTLD_GLOBAL);
        if (!lib) {
            failure = "SDL2 is not installed (libSDL2-2.0.so.0; scripts/setup installs it)";
        } else {
#define HOIST_SDL_LOAD(name) Find(lib, "SDL2", #name, api.name, failure);
            HOIST_SDL_FUNCTIONS(HOIST_SDL_LOAD)
#undef HOIST_SDL_LOAD
        }
    }
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    return &api;
}

const TtfApi* Ttf(std::string& error) {
    static TtfApi api;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        void* lib = OpenLibrary({"libSDL2_ttf-2.0.so.0", "libSDL2_ttf.so"}, RTLD_NOW | RTLD_GLOBAL);
        if (!lib) {
            failure = "SDL2_ttf is not installed (libSDL2_ttf-2.0.so.0; scripts/setup installs it)";
        } else {
#define HOIST_TTF_LOAD(name) Find(lib, "SDL2_ttf", #name, api.name, failure);
            HOIST_TTF_FUNCTIONS(HOIST_TTF_LOAD)
#undef HOIST_TTF_LOAD
        }
        // TTF_Init may be called only once the whole table has been found; after a failed look-up
        // its pointer could be null.
        if (failure.empty() && api.TTF_Init() != 0) failure = "SDL2_ttf did not start";
    }
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    return &api;
}

namespace {

// OpenGL ES and WebGL clear the depth buffer with a float only.
PFNGLCLEARDEPTHFPROC clearDepthf = nullptr;
// A plain function pointer carries no state, so the driver's float version is reached through the
// namespace variable, which LoadGl sets before it hands this function out.
void APIENTRY ClearDepthFromFloat(GLdouble depth) { clearDepthf(static_cast<GLfloat>(depth)); }

}  // namespace

bool LoadGl(const SdlApi& sdl, GlApi& gl, std::string& error) {
#define HOIST_GL_LOAD(name, type) gl.name = reinterpret_cast<type>(sdl.SDL_GL_GetProcAddress(#name));
    HOIST_GL_FUNCTIONS(HOIST_GL_LOAD)
#undef HOIST_GL_LOAD
    if (!gl.glClearDepth) {
        // This substitution has to come before the check below, which would otherwise reject a
        // context that has just glClearDepthf.
        clearDepthf = reinterpret_cast<PFNGLCLEARDEPTHFPROC>(sdl.SDL_GL_GetProcAddress("glClearDepthf"));
        if (clearDepthf) gl.glClearDepth = &ClearDepthFromFloat;
    }
#define HOIST_GL_CHECK(name, type)                                  \
    if (!gl.name) {                                                 \
        error = std::string("the OpenGL driver lacks ") + #name;    \
        return false;                                               \
    }
    HOIST_GL_FUNCTIONS(HOIST_GL_CHECK)
#undef HOIST_GL_CHECK
    return true;
}

}  // namespace hoist::gl
