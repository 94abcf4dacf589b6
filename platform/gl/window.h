#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context (or OpenGL ES 3.0),
// the player's mouse, touches and back key, and the renderer drawing what platform/render/render.h
// describes. SDL2 is looked up when a window is opened, so headless runs never need it.
//
//   std::string error;
//   auto window = Window::Open({}, error);             // 540 x 960, resizable, vsync
//   engine.device().screenWidth = window->PixelWidth(); ...
//   while (window->PumpEvents(engine)) {
//       engine.Step(window->FrameSeconds());
//       window->Render(engine);
//       window->Present();
//   }
//
// Input: the left mouse button is the single pointer, in drawable pixels with y up (origin at
// the bottom-left, like Input::PointerPosition); touches drive the pointer too and set the
// touch count; Escape and the Android back button are the back key. A resize writes the new
// drawable size into engine.device(), so screen conversions and the UI follow it.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/input.h"

namespace hoist {

class Engine;

struct WindowOptions {
    int width = 540;          ///< window size in screen points (1..16384); pixels may be more on high-DPI screens
    int height = 960;
    bool vsync = true;        ///< wait for the display's refresh (60 frames per second on most)
    bool gles = false;        ///< an OpenGL ES 3.0 context (as phones have) instead of desktop GL 3.3 core;
                              ///< also set by the environment variable HOIST_GL=es
    bool allowOffscreen = false;  ///< with no display, draw off screen instead of failing (screenshots, benchmarks)
    bool resizable = true;        ///< false while recording: a recording plays back at one screen size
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

    /// Drawable size in pixels.
    int PixelWidth() const;
    int PixelHeight() const;
    /// "x11, 4.5 (Core Profile) Mesa ... / llvmpipe ...": SDL's video driver, then GL's version and renderer.
    std::string DriverName() const;

    /// Hands pending window events to engine.input() and engine.device(). False once the
    /// player closed the window.
    bool PumpEvents(Engine& engine);
    /// Puts a pointer press (`Down`), move, release or a back-key press into the window's own
    /// event queue, as the player's hand would; `position` in drawable pixels with y up. The next
    /// PumpEvents hands it on like any other event (tests of the recorder drive the window so).
    void QueueEvent(const FedInput& event);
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
