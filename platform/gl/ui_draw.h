#pragma once
// Private to platform/gl: draws the UI canvases (platform/ui/ui_service.h) over the 3D frame.
//
// Everything the canvases show comes out of a few shared texture pages (2048 × 2048 RGBA,
// premultiplied alpha): a white block for plain rectangles, every sprite PNG the first time it
// is drawn, and every glyph the first time it is drawn at a pixel size. One frame of UI is then
// one vertex stream, drawn with one call per run of items on the same page; a screen whose
// sprites and letters fit one page is one draw call.
//
// What is drawn, per UiDrawItem, back to front:
//   Image   its sprite (or a plain rectangle) tinted by its colour times the item's alpha;
//           Filled images cut to their fill amount (horizontal, vertical, radial 90/180/360);
//           darkened to 78 % while the Button on its object is held down.
//   Text    its string in the Chinese-and-Latin font, letters rasterised at the pixel size they
//           show at (font size × canvas scale), wrapped at the rect's width and at "\n", placed
//           by the alignment. Without SDL2_ttf or the font, texts are skipped (one warning).
// Sliders and input fields are drawn through their images and texts. Rects may be moved,
// scaled and turned: quads follow the item's four corners.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gl/gl_api.h"
#include "platform/render/render.h"

namespace hoist {
class Engine;
class Image;
class Text;
struct UiDrawItem;
}  // namespace hoist

namespace hoist::gl {

class UiDrawer {
public:
    /// `sdl` and `ttf` may be null (no texts then); the GL context must be current for every call.
    UiDrawer(const GlApi& gl, const SdlApi* sdl, const TtfApi* ttf) : gl_(gl), sdl_(sdl), ttf_(ttf) {}
    ~UiDrawer();
    UiDrawer(const UiDrawer&) = delete;
    UiDrawer& operator=(const UiDrawer&) = delete;

    /// Compiles the shader (`es`: GLSL ES 3.00) and makes the buffers. False with `error`.
    bool Init(bool es, std::string& error);
    /// Draws the engine's canvases, laid out for a screen of width × height pixels, into the
    /// current GL viewport, adding its draw calls and triangles to `stats`. Nothing without a
    /// UiService.
    void Draw(Engine& engine, int width, int height, RenderStats& stats);

    /// Lines over the top of the picture on a dark band (the live reload's errors): white
    /// letters a line each, cut at the right edge; width × height pixels of the current viewport.
    void DrawNotice(const std::vector<std::string>& lines, int width, int height, RenderStats& stats);
    /// Forgets every sprite picture, so each is read from its PNG again when next drawn.
    void ForgetSprites() { sprites_.clear(); }

    /// Texture pages in use (1 until the sprites and glyphs overflow the first).
    int PageCount() const { return static_cast<int>(pages_.size()); }

private:
    struct Region {
        int page = -1;          // -1: nothing to draw from (a failed sprite)
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // v0 at the picture's top row
        int width = 0, height = 0;  // pixels
    };
    struct Glyph {
        Region region;
        int offsetX = 0;  // pixels from the pen to the bitmap's left edge
        int advance = 0;  // pixels
    };
    struct Face {
        TTF_Font* font = nullptr;
        int height = 0, lineSkip = 0;  // pixels
    };
    struct Page {
        GLuint texture = 0;
        bool dirty = false;  // new pictures since its mipmaps were made
        int shelfX = 0, shelfY = 0, shelfHeight = 0;  // shelf packing cursor, pixels
    };
    struct Vertex {
        float x, y;  // framebuffer pixels, y up
        float u, v;
        std::uint8_t r, g, b, a;  // premultiplied tint
    };
    // Entry points the 3D renderer does not use, looked up by this class.
    struct ExtraGl {
        PFNGLTEXSUBIMAGE2DPROC glTexSubImage2D = nullptr;
        PFNGLDRAWELEMENTSPROC glDrawElements = nullptr;
    };
    struct ExtraTtf {
        decltype(&::TTF_RenderGlyph32_Blended) TTF_RenderGlyph32_Blended = nullptr;
        decltype(&::TTF_GlyphMetrics32) TTF_GlyphMetrics32 = nullptr;
        decltype(&::TTF_GlyphIsProvided32) TTF_GlyphIsProvided32 = nullptr;
        decltype(&::TTF_FontHeight) TTF_FontHeight = nullptr;
    };

    bool Allocate(int width, int height, Region& out);
    void Upload(const Region& r, const std::uint8_t* premultipliedRgba, int pitchPixels);
    const Region& SpriteRegion(Engine& engine, const std::string& texturePath);
    Face* FaceFor(int pixels);
    const Glyph& GlyphFor(int pixels, char32_t c);

    void AddImage(const UiDrawItem& item, const Image& image);
    void AddText(const UiDrawItem& item, const Text& text, float canvasScale);
    /// A textured polygon: `unit` points in the rect's 0..1 square, mapped through the corners.
    void AddPolygon(const UiDrawItem& item, const Region& r, const float (*unit)[2], int count, std::uint32_t tint);
    void AddQuad(const float corner[4][2], const Region& r, float u0, float v0, float u1, float v1, std::uint32_t tint);
    void Flush(int width, int height, RenderStats& stats);

    const GlApi& gl_;
    const SdlApi* sdl_;
    const TtfApi* ttf_;
    ExtraGl xgl_;
    ExtraTtf xttf_;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ebo_ = 0;
    GLint uViewport_ = -1, uTex_ = -1;
    std::vector<Page> pages_;
    Region white_;
    std::unordered_map<std::string, Region> sprites_;
    std::map<int, Face> faces_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    bool textsOff_ = false;  // no SDL2_ttf or no font: warned once

    // The frame being built: vertices and indices, and where the page changes.
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    struct Run {
        int page;
        std::size_t firstIndex, indexCount;
    };
    std::vector<Run> runs_;
};

}  // namespace hoist::gl
