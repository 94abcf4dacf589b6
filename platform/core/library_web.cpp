#include "platform/core/library.h"

// The browser build links SDL2, SDL2_ttf, SDL2_mixer and libpng into the module: "opening" one
// of them finds this table of the functions the game looks up, by name.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <SDL2/SDL_ttf.h>
#include <png.h>

#include <cstring>
#include <string_view>


namespace hoist {
namespace {

struct LinkedFunction {
    const char* name;
    void* address;
};

#define HOIST_LINKED(name) {#name, reinterpret_cast<void*>(&::name)},
// Every function the window, the text and the sound look up (platform/gl/gl_api.h,
// platform/gl/ui_draw.cpp, platform/audio/audio_sdl.cpp).
#define HOIST_LINKED_SDL(X)                                                                          \
    X(SDL_Init) X(SDL_Quit) X(SDL_GetError) X(SDL_SetHint) X(SDL_CreateWindow) X(SDL_DestroyWindow) \
    X(SDL_GetWindowSize) X(SDL_GL_GetDrawableSize) X(SDL_GL_SetAttribute) X(SDL_GL_CreateContext)   \
    X(SDL_GL_DeleteContext) X(SDL_GL_MakeCurrent) X(SDL_GL_SetSwapInterval) X(SDL_GL_SwapWindow)    \
    X(SDL_GL_GetProcAddress) X(SDL_PollEvent) X(SDL_GetPerformanceCounter)                         \
    X(SDL_GetPerformanceFrequency) X(SDL_Delay) X(SDL_GetVersion) X(SDL_GetCurrentVideoDriver)       \
    X(SDL_ConvertSurfaceFormat) X(SDL_FreeSurface) X(SDL_PushEvent) X(SDL_ShowSimpleMessageBox)     \
    X(TTF_Init) X(TTF_Quit) X(TTF_OpenFont) X(TTF_CloseFont) X(TTF_RenderUTF8_Blended_Wrapped) X(TTF_FontLineSkip)
#define HOIST_LINKED_AUDIO(X)                                                                                      \
    X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_GetCurrentAudioDriver) X(Mix_Init) X(Mix_Quit) X(Mix_OpenAudio) \
    X(Mix_CloseAudio) X(Mix_QuerySpec) X(Mix_AllocateChannels) X(Mix_LoadWAV) X(Mix_QuickLoad_RAW) X(Mix_FreeChunk) \
    X(Mix_PlayChannelTimed) X(Mix_Volume) X(Mix_HaltChannel) X(Mix_Pause) X(Mix_Resume) X(Mix_Paused) X(Mix_Playing)
#define HOIST_LINKED_EXTRA(X)                                                                          \
    X(TTF_RenderGlyph32_Blended) X(TTF_GlyphMetrics32) X(TTF_GlyphIsProvided32) X(TTF_FontHeight)     \
    X(png_image_begin_read_from_file) X(png_image_finish_read) X(png_image_free)

const LinkedFunction kLinked[] = {
    HOIST_LINKED_SDL(HOIST_LINKED) HOIST_LINKED_AUDIO(HOIST_LINKED)
    HOIST_LINKED_EXTRA(HOIST_LINKED)
};

// Any non-null address stands for "the module itself".
char module;

}  // namespace

void* OpenLibrary(std::initializer_list<const char*> names, int) {
    for (std::string_view name : names)
        if (name.starts_with("libSDL2") || name.starts_with("libpng")) return &module;
    return nullptr;  // nothing else is linked in (no ALSA in a browser)
}

void* LibrarySymbol(void* library, const char* name) {
    if (library != &module) return nullptr;
    for (const auto& f : kLinked)
        if (std::strcmp(f.name, name) == 0) return f.address;
    return nullptr;
}

}  // namespace hoist
