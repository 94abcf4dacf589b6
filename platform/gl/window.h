#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context (or OpenGL ES 3.0),
// the player's mouse, touches and back key, and the renderer drawing what platform/render/render.h
// describes. SDL2 is looked up when a window is opened, so headless runs never need it.
//
//   std::string error;
//   auto window = Window::Open({}, error);             // 540 x 960, resizable, vsync
//   while (window->PumpEvents(engine)) {
//       engine.Step(window->FrameSeconds());
//       window->Render(engine);
//       window->Present();
//   }
//
// The game's screen is engine.device()'s (the phone screen the game runs on, 1080 x 1920
// unless told otherwise), whatever the window's size: it is drawn scaled to fill the window
// with its own shape, black bars where the window's shape differs, and every pointer event is
// handed on in that screen's pixels. So the UI, ray casts, input scripts and recordings see
// the same pixels in any window, and in the headless build. With `screenFromWindow` (a played
// session) the screen is the window's own drawable size instead, and follows it when resized.
//
// Input: the left mouse button is the single pointer, in screen pixels with y up (origin at
// the bottom-left, like Input::PointerPosition; a press on a bar goes to the nearest edge);
// touches drive the pointer too and set the touch count; Escape and the Android back button
// are the back key.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/input.h"

namespace hoist {

class Engine;
struct Device;

struct WindowOptions {
    int width = 540;          ///< window size in screen points (1..16384); pixels may be more on high-DPI screens
    int height = 960;
    bool vsync = true;        ///< wait for the display's refresh (60 frames per second on most)
    bool gles = false;        ///< an OpenGL ES 3.0 context (as phones have) instead of desktop GL 3.3 core;
                              ///< also set by the environment variable HOIST_GL=es
    bool allowOffscreen = false;  ///< with no display, draw off screen instead of failing (screenshots, benchmarks)
    bool resizable = true;        ///< false keeps the window's size
    bool screenFromWindow = false;  ///< the game's screen is the drawable size, written into engine.device()
    std::string title = "Hoist";
};

class Window {
public:
    /// Opens the window and its GL context and readies the renderer; null with `error` set
    /// (no SDL2, no display, no GL 3.3 driver).
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    /// Shows `text` in a message box of the desktop (without a window of the game) and waits for
    /// the player to close it. False if no box could be shown (no SDL2, no display).
    static bool ShowError(const std::string& title, const std::string& text);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Drawable size in pixels (the window's own, not the game's screen).
    int PixelWidth() const;
    int PixelHeight() const;
    /// "x11, 4.5 (Core Profile) Mesa ... / llvmpipe ...": SDL's video driver, then GL's version and renderer.
    std::string DriverName() const;

    /// Hands pending window events to engine.input() and engine.device(). False once the
    /// player closed the window.
    bool PumpEvents(Engine& engine);
    /// Puts a pointer press (`Down`), move, release or a back-key press into the window's own
    /// event queue, as the player's hand would; `position` in pixels of `screen` (the engine's
    /// device) with y up. The next PumpEvents hands it on like any other event, through the
    /// window's whole pixels (tests of the recorder drive the window so).
    void QueueEvent(const Device& screen, const FedInput& event);
    /// Lines shown over the top of every frame until replaced ({} for none): the live
    /// reload's errors.
    void ShowNotice(std::vector<std::string> lines);
    /// Sprite pictures are read again from their files when next drawn (live reload).
    void ForgetPictures();
    /// True once after F5 was pressed (the player asks for the scene files to be read again).
    bool TakeReloadRequest();
    /// Real seconds since the previous call (the first call: 1/60).
    float FrameSeconds();
    /// Draws every camera of the engine into the back buffer.
    void Render(Engine& engine);
    /// Writes the back buffer as PNG (after Render, before Present); false with `error` set.
    bool SaveScreenshot(const std::filesystem::path& file, std::string& error);
    /// Shows the back buffer (waits for the display with vsync).
    void Present();

private:
    struct State;
    explicit Window(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace hoist
