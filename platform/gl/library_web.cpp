#include "platform/core/library.h"

// The browser build links SDL2, SDL2_ttf, SDL2_mixer and libpng into the module: "opening" one
// of them finds this table of the functions the game looks up, by name.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <SDL2/SDL_ttf.h>
#include <png.h>

#include <cstring>
#include <string_view>

#include "platform/gl/gl_api.h"


namespace hoist {
namespace {

struct LinkedFunction {
    const char* name;
    void* address;
};

#define HOIST_LINKED(name) {#name, reinterpret_cast<void*>(&::name)},
// The window and its text look theirs up through platform/gl/gl_api.h; the sound and the
// UI text these (platform/audio/audio_sdl.cpp, platform/gl/ui_draw.cpp).
#define HOIST_LINKED_AUDIO(X)                                                                                      \
    X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_GetCurrentAudioDriver) X(Mix_Init) X(Mix_Quit) X(Mix_OpenAudio) \
    X(Mix_CloseAudio) X(Mix_QuerySpec) X(Mix_AllocateChannels) X(Mix_LoadWAV) X(Mix_QuickLoad_RAW) X(Mix_FreeChunk) \
    X(Mix_PlayChannelTimed) X(Mix_Volume) X(Mix_HaltChannel) X(Mix_Pause) X(Mix_Resume) X(Mix_Paused) X(Mix_Playing)
#define HOIST_LINKED_EXTRA(X)                                                                          \
    X(TTF_RenderGlyph32_Blended) X(TTF_GlyphMetrics32) X(TTF_GlyphIsProvided32) X(TTF_FontHeight)     \
    X(png_image_begin_read_from_file) X(png_image_finish_read) X(png_image_free)

const LinkedFunction kLinked[] = {
    HOIST_SDL_FUNCTIONS(HOIST_LINKED) HOIST_TTF_FUNCTIONS(HOIST_LINKED) HOIST_LINKED_AUDIO(HOIST_LINKED)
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
