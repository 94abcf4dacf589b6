/*
 * Opens an SDL window with an OpenGL context, turns its events into engine input and puts the
 * rendered frames on the display. Open fills a State step by step, and the Window methods then
 * work on that one object. Positions pass through three spaces: window points (y down), drawable
 * pixels (y up) and the game's own screen pixels (y up). PumpEvents maps inward through them and
 * QueueEvent maps outward. Drawing and input share one placement, refreshed whenever the drawable
 * or the device's screen changes, so a press lands on what is shown under it. ShowError stands
 * apart and needs no open window.
 */
#include "platform/gl/window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <set>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/engine/engine.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/renderer.h"
#include "platform/core/log.h"
#include "platform/core/png.h"

namespace hoist {

// Owns the SDL session, window, context and renderer. Open may give up at several points, so the
// destructor has to cope with a State that is only partly filled.
struct Window::State {
    const gl::SdlApi* sdl = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    gl::GlApi gl;
    std::unique_ptr<gl::Renderer> renderer;
    int pixelWidth = 0, pixelHeight = 0;
    // Counter value at the last FrameSeconds call; 0 means there has been none yet.
    std::uint64_t lastCounter = 0;
    // Ids of the fingers now down. Being a set, it counts a repeated down of one id once, and an
    // up for an unknown id changes nothing.
    std::set<SDL_FingerID> fingers;
    bool pace = false;              // vsync asked for but refused: hold frames to 60 per second ourselves
    std::uint64_t lastPresent = 0;
    std::string driver;
    // Set by F5 in PumpEvents and cleared when TakeReloadRequest reads it.
    bool reloadAsked = false;
    // When set, the device's screen size follows the drawable, so the picture fills the window
    // without bars.
    bool screenFromWindow = false;

    ~State() {
        renderer.reset();  // its GL objects go while the context is still there
        // The context goes before its window, and SDL_Quit comes last because both deletions still
        // need SDL running.
        if (context) sdl->SDL_GL_DeleteContext(context);
        if (window) sdl->SDL_DestroyWindow(window);
        if (sdl) sdl->SDL_Quit();
    }

    // The drawable can hold more pixels than the window has points on a high-density display, so
    // its size is asked for separately. Placement depends on it and is redone at once.
    void UpdateSize() {
        sdl->SDL_GL_GetDrawableSize(window, &pixelWidth, &pixelHeight);
        Place();
    }

    // The game's screen, as large as the drawable holds it with its own shape, centred.
    int screenWidth = 1080, screenHeight = 1920;
    gl::Renderer::Placement view;
    // The smaller of the two ratios wins, so the whole screen fits and bars fill the other
    // direction. A 1080 × 1920 screen in a 1920 × 1080 drawable gets scale min(1.78, 0.5625) =
    // 0.5625, a view of 608 × 1080 (607.5 rounded up) and x = (1920 - 608) / 2 = 656, y = 0. The
    // view is never smaller than 1 × 1, which ToScreen relies on when it divides by it.
    void Place() {
        const float w = static_cast<float>(std::max(pixelWidth, 1)), h = static_cast<float>(std::max(pixelHeight, 1));
        const float scale = std::min(w / static_cast<float>(screenWidth), h / static_cast<float>(screenHeight));
        view.width = std::max(1, static_cast<int>(std::lround(static_cast<float>(screenWidth) * scale)));
        view.height = std::max(1, static_cast<int>(std::lround(static_cast<float>(screenHeight) * scale)));
        view.x = (std::max(pixelWidth, 1) - view.width) / 2;
        view.y = (std::max(pixelHeight, 1) - view.height) / 2;
        view.framebufferWidth = pixelWidth;
        view.framebufferHeight = pixelHeight;
    }
    // Cheap enough to call before each use: the placement is recomputed only when the size differs
    // from the stored one.
    void TakeScreen(const Device& device) {
        if (device.screenWidth == screenWidth && device.screenHeight == screenHeight) return;
        screenWidth = std::max(device.screenWidth, 1);
        screenHeight = std::max(device.screenHeight, 1);
        Place();
    }

    // Drawable pixels (y up) to window points (y down), whole points as SDL's mouse events carry.
    void ToPoints(Vec2 p, int& x, int& y) const {
        int w = 1, h = 1;
        sdl->SDL_GetWindowSize(window, &w, &h);
        x = static_cast<int>(std::lround(p.x * static_cast<float>(w) / static_cast<float>(std::max(pixelWidth, 1))));
        y = static_cast<int>(std::lround((static_cast<float>(pixelHeight) - p.y) * static_cast<float>(h) /
                                         static_cast<float>(std::max(pixelHeight, 1))));
    }

    // Window points (y down) to drawable pixels (y up).
    Vec2 ToPixels(float x, float y) const {
        int w = 1, h = 1;
        sdl->SDL_GetWindowSize(window, &w, &h);
        // The two scales bring points to pixels: a 960-point-wide window with a 1920-pixel
        // drawable gives sx = 2. The y flip comes after scaling, so y = 0 at the window's top
        // becomes pixelHeight.
        float sx = static_cast<float>(pixelWidth) / static_cast<float>(std::max(w, 1));
        float sy = static_cast<float>(pixelHeight) / static_cast<float>(std::max(h, 1));
        return {x * sx, static_cast<float>(pixelHeight) - y * sy};
    }

    // Drawable pixels to the game's screen pixels (both y up); a point on the bars goes to the
    // nearest edge of the screen.
    Vec2 ToScreen(Vec2 p) const {
        // With the view 608 × 1080 at x = 656, the drawable point (960, 540) becomes (304 × 1080 /
        // 608, 540 × 1920 / 1080) = (540, 960), the screen's centre. A point at x = 0 lies on the
        // left bar and clamps to 0.
        const float kx = static_cast<float>(screenWidth) / static_cast<float>(view.width);
        const float ky = static_cast<float>(screenHeight) / static_cast<float>(view.height);
        return {std::clamp((p.x - static_cast<float>(view.x)) * kx, 0.0f, static_cast<float>(screenWidth)),
                std::clamp((p.y - static_cast<float>(view.y)) * ky, 0.0f, static_cast<float>(screenHeight))};
    }
    // Inverse of ToScreen for points within the screen; it does not clamp, so a position outside
    // lands on the bars or beyond.
    Vec2 FromScreen(Vec2 p) const {
        return {static_cast<float>(view.x) + p.x * static_cast<float>(view.width) / static_cast<float>(screenWidth),
                static_cast<float>(view.y) + p.y * static_cast<float>(view.height) / static_cast<float>(screenHeight)};
    }
    // Window points of a mouse event to screen pixels.
    Vec2 PointerAt(int x, int y) const { return ToScreen(ToPixels(static_cast<float>(x), static_cast<float>(y))); }
};

Window::Window(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here and not in the header because destroying the unique_ptr needs the complete State
// type, which exists only in this file.
Window::~Window() = default;

bool Window::ShowError(const std::string& title, const std::string& text) {
#ifdef __EMSCRIPTEN__
    // The page shows it over the canvas (a browser's alert box would hold the page).
    EM_ASM({ if (Module.showMessage) Module.showMessage(UTF8ToString($0)); }, text.c_str());
    (void)title;
    return true;
#endif
    // Loads SDL by itself, so an error can be shown even after Open has failed. The result is
    // false if SDL cannot be loaded or the box cannot be shown; the loader's own message is
    // dropped.
    std::string error;
    const gl::SdlApi* sdl = gl::Sdl(error);
    return sdl && sdl->SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

std::unique_ptr<Window> Window::Open(const WindowOptions& asked, std::string& error) {
    WindowOptions options = asked;
    // The environment can switch to OpenGL ES but not away from it: any value other than "es"
    // leaves the caller's choice alone.
    if (const char* api = std::getenv("HOIST_GL"); api && std::string_view(api) == "es") options.gles = true;
    const gl::SdlApi* sdl = gl::Sdl(error);
    if (!sdl) return nullptr;
    auto s = std::make_unique<State>();
    if (sdl->SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display: ") + sdl->SDL_GetError();
        return nullptr;
    }
    // Stored only after SDL_Init has succeeded, so the destructor does not call SDL_Quit for a
    // session that never started.
    s->sdl = sdl;
    const char* driver = sdl->SDL_GetCurrentVideoDriver();
    std::string_view video = driver ? driver : "";
    // With no display SDL falls back to drawing off screen: fine for screenshots and
    // benchmarks, but a player would be left with a game nobody can see.
    if ((video == "offscreen" || video == "dummy") && !options.allowOffscreen) {
        error = "no display (SDL video driver '" + std::string(video) + "')";
        return nullptr;
    }
    // Touches move the pointer through SDL's mouse emulation; the finger events give the count.
    sdl->SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // Android's back button then arrives as an SDLK_AC_BACK key press, which PumpEvents treats
    // like Escape.
    sdl->SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // SDL reads these attributes when the window and context are created, so they must all be set
    // before SDL_CreateWindow.
    if (options.gles) {
        sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    sdl->SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    sdl->SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    sdl->SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    sdl->SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    int w = std::clamp(options.width, 1, 16384), h = std::clamp(options.height, 1, 16384);
    s->window = sdl->SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!s->window) {
        // Some drivers offer no multisampling; try again without it.
        sdl->SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        sdl->SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        s->window = sdl->SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    }
    if (!s->window) {
        error = std::string("cannot open a window: ") + sdl->SDL_GetError();
        return nullptr;
    }
    s->context = sdl->SDL_GL_CreateContext(s->window);
    if (!s->context) {
        error = std::string(options.gles ? "no OpenGL ES 3.0 context: " : "no OpenGL 3.3 core context: ") +
                sdl->SDL_GetError();
        return nullptr;
    }
    // The context must be current before LoadGl and the renderer's Init, since GL calls act on the
    // current context.
    sdl->SDL_GL_MakeCurrent(s->window, s->context);
    if (!gl::LoadGl(*sdl, s->gl, error)) return nullptr;
#ifndef __EMSCRIPTEN__  // in a browser the animation frames pace the game, and nothing else may
    // A refusal matters only when vsync was wanted; Present then does the waiting. With vsync off,
    // frames run unpaced.
    if (sdl->SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync) s->pace = true;
#endif
    const GLubyte* version = s->gl.glGetString(GL_VERSION);
    const GLubyte* renderer = s->gl.glGetString(GL_RENDERER);
    s->driver = std::string(video) + ", " + std::string(version ? reinterpret_cast<const char*>(version) : "?") + " / " +
                (renderer ? reinterpret_cast<const char*>(renderer) : "?");
    s->renderer = std::make_unique<gl::Renderer>(s->gl);
    if (!s->renderer->Init(options.gles, error)) return nullptr;
    s->screenFromWindow = options.screenFromWindow;
    // Gives the first drawable size and placement, so the mapping methods have a valid view before
    // any event arrives.
    s->UpdateSize();
    return std::unique_ptr<Window>(new Window(std::move(s)));
}

int Window::PixelWidth() const { return state_->pixelWidth; }
int Window::PixelHeight() const { return state_->pixelHeight; }
std::string Window::DriverName() const { return state_->driver; }

bool Window::PumpEvents(Engine& engine) {
    State& s = *state_;
    Input& input = engine.input();
    // Pointer events land in the screen as it stands (after a resize, in the new one).
    auto sync = [&] {
        // Writing the drawable size into the device first lets TakeScreen pick it up; the scale
        // then comes out as 1 and the view covers the whole drawable.
        if (s.screenFromWindow) {
            engine.device().screenWidth = std::max(s.pixelWidth, 1);
            engine.device().screenHeight = std::max(s.pixelHeight, 1);
        }
        s.TakeScreen(engine.device());
    };
    sync();
    SDL_Event e;
    bool open = true;
    while (s.sdl->SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                engine.prefs().Flush();
                // The loop goes on after a quit, so events already queued behind it are still
                // delivered before false is returned.
                open = false;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                // A phone may end a backgrounded game without notice: the profile goes to disk now.
                engine.prefs().Flush();
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    // UpdateSize must run before sync, which copies the new pixel size into the
                    // device. SDL may send both events for one resize; handling it twice gives the
                    // same result.
                    s.UpdateSize();
                    sync();
                }
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    engine.prefs().Flush();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT) input.FeedPointerDown(s.PointerAt(e.button.x, e.button.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT) input.FeedPointerUp(s.PointerAt(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                input.FeedPointerMove(s.PointerAt(e.motion.x, e.motion.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
                if (e.type == SDL_FINGERDOWN)
                    s.fingers.insert(e.tfinger.fingerId);
                else
                    s.fingers.erase(e.tfinger.fingerId);
                // One finger is the pointer's own count; more is what a two-finger touch asks for.
                input.FeedTouchCount(s.fingers.size() > 1 ? static_cast<int>(s.fingers.size()) : -1);
                break;
            case SDL_KEYDOWN:
                // Key repeats are ignored, so holding the key counts as one press back.
                if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                    input.FeedBackKey();
                if (!e.key.repeat && e.key.keysym.sym == SDLK_F5) s.reloadAsked = true;
                break;
            default:
                break;
        }
    }
    return open;
}

// Sends a made-up input through SDL's own queue, so it reaches the engine on the same path as a
// real one, at a later PumpEvents. The position is in screen pixels and is rounded to whole window
// points, so it can come back slightly shifted. The screen is taken first because FromScreen needs
// the current placement.
void Window::QueueEvent(const Device& screen, const FedInput& event) {
    State& s = *state_;
    s.TakeScreen(screen);
    SDL_Event e{};
    int x = 0, y = 0;
    s.ToPoints(s.FromScreen(event.position), x, y);
    switch (event.kind) {
        case FedInput::Kind::Down:
        case FedInput::Kind::Up:
            e.type = event.kind == FedInput::Kind::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = event.kind == FedInput::Kind::Down ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
            break;
        case FedInput::Kind::Move:
            e.type = SDL_MOUSEMOTION;
            e.motion.x = x;
            e.motion.y = y;
            break;
        case FedInput::Kind::Back:
            e.type = SDL_KEYDOWN;
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = SDLK_ESCAPE;
            break;
        case FedInput::Kind::Touches:
            return;  // fingers come from the touch screen itself; nothing to stand in for them here
    }
    s.sdl->SDL_PushEvent(&e);
}

void Window::ShowNotice(std::vector<std::string> lines) { state_->renderer->SetNotice(std::move(lines)); }

void Window::ForgetPictures() { state_->renderer->ForgetPictures(); }

// Reading clears the flag, so several presses of F5 between two calls count as one request.
bool Window::TakeReloadRequest() {
    bool asked = state_->reloadAsked;
    state_->reloadAsked = false;
    return asked;
}

float Window::FrameSeconds() {
    State& s = *state_;
    std::uint64_t now = s.sdl->SDL_GetPerformanceCounter();
    // The first call has nothing to measure from and reports a sixtieth of a second. Later ones
    // divide the counter difference by its frequency: 160,000 ticks at 10,000,000 per second give
    // 0.016.
    float dt = 1.0f / 60.0f;
    if (s.lastCounter != 0)
        dt = static_cast<float>(static_cast<double>(now - s.lastCounter) /
                                static_cast<double>(s.sdl->SDL_GetPerformanceFrequency()));
    s.lastCounter = now;
    return dt;
}

void Window::Render(Engine& engine) {
    State& s = *state_;
    // The game may have changed its device's screen since the events were pumped; taking it again
    // keeps the view in step with what is drawn.
    s.TakeScreen(engine.device());
    s.renderer->Render(engine, s.view);
}

bool Window::SaveScreenshot(const std::filesystem::path& file, std::string& error) {
    State& s = *state_;
    s.gl.glFinish();
    // Reads the whole drawable, bars included, not just the game's view.
    auto pixels = s.renderer->ReadPixels(s.pixelWidth, s.pixelHeight);
    return WritePng(file, s.pixelWidth, s.pixelHeight, pixels.data(), error);
}

void Window::Present() {
    State& s = *state_;
    s.sdl->SDL_GL_SwapWindow(s.window);
    if (!s.pace) return;
    const std::uint64_t frequency = s.sdl->SDL_GetPerformanceFrequency();
    const std::uint64_t frame = frequency / 60;
    std::uint64_t now = s.sdl->SDL_GetPerformanceCounter();
    // Waits out the rest of the frame in whole milliseconds. At 1,000,000 ticks per second a frame
    // is 16,666 ticks; if 10,000 have passed, 6,666 × 1000 / 1,000,000 gives a delay of 6. The
    // comparison before it also keeps the unsigned subtraction from wrapping.
    if (s.lastPresent != 0 && now - s.lastPresent < frame)
        s.sdl->SDL_Delay(static_cast<Uint32>((frame - (now - s.lastPresent)) * 1000 / frequency));
    // Read afresh after the delay, so the next interval starts from the end of this wait and not
    // from before it.
    s.lastPresent = s.sdl->SDL_GetPerformanceCounter();
}

}  // namespace hoist
