/*
 * Draws the UI canvases and the notice lines as textured, tinted triangles in framebuffer pixels
 * with y up. Draw and DrawNotice each empty the shared vertex, index and run lists, fill them in
 * painting order and end in Flush, which makes one draw call per run of neighbours on the same
 * texture page. Sprites and letters are read or rasterised when first needed, packed into the
 * pages and remembered, so filling the lists may also upload textures. Init has to succeed first;
 * if only the font functions are missing it still does, and images are drawn without texts.
 */
#include "platform/gl/ui_draw.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/engine.h"
#include "platform/gl/gl_util.h"
#include "platform/gl/png_read.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/ui/ui_service.h"

// Sections: [SECTION] Shader, [SECTION] Set-up, [SECTION] Texture pages, [SECTION] Sprites,
//           [SECTION] Glyphs, [SECTION] Images, [SECTION] Texts, [SECTION] Frame.

namespace hoist::gl {
namespace {

// [SECTION] Shader. Common ground of GLSL 3.30 and GLSL ES 3.00, as the 3D shaders.

const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;    // framebuffer pixels, y up
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;  // premultiplied
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPos / uViewport * 2.0 - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

const char* kUiFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    fragColor = texture(uTex, vUv) * vColor;
}
)";

constexpr const char* kFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";  // Chinese and Latin
constexpr int kPageSize = 2048;  // the size every GL ES 3.0 device takes
constexpr int kPadding = 4;      // transparent pixels around each picture: no bleeding into the
                                 // neighbours down to the second mipmap level
constexpr int kMipLevels = 2;
constexpr float kPressedShade = 0.78f;  // a held button's image, fraction of its colour

// Packs a tint into four bytes, red lowest. The colour is multiplied by alpha before rounding, as
// the blend mode in Flush expects: white at alpha 0.5 gives 128 in all four bytes (127.5 rounded
// up). Only the alpha argument counts; c.a is not read.
std::uint32_t PackTint(Color c, float alpha) {
    auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    float a = std::clamp(alpha, 0.0f, 1.0f);
    return byte(c.r * a) | byte(c.g * a) << 8 | byte(c.b * a) << 16 | byte(a) << 24;
}

bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

}  // namespace

// [SECTION] Set-up

UiDrawer::~UiDrawer() {
    for (Page& p : pages_) gl_.glDeleteTextures(1, &p.texture);
    if (vbo_) gl_.glDeleteBuffers(1, &vbo_);
    if (ebo_) gl_.glDeleteBuffers(1, &ebo_);
    if (vao_) gl_.glDeleteVertexArrays(1, &vao_);
    if (program_) gl_.glDeleteProgram(program_);
    for (auto& [pixels, face] : faces_)
        if (face.font) ttf_->TTF_CloseFont(face.font);
}

// Needs a current GL context. It fails with `error` when a GL entry point, the program or the
// first texture page cannot be had; missing font functions only turn the texts off.
bool UiDrawer::Init(bool es, std::string& error) {
    if (!sdl_) {
        error = "the UI needs SDL2 for its GL entry points";
        return false;
    }
    xgl_.glTexSubImage2D = reinterpret_cast<PFNGLTEXSUBIMAGE2DPROC>(sdl_->SDL_GL_GetProcAddress("glTexSubImage2D"));
    xgl_.glDrawElements = reinterpret_cast<PFNGLDRAWELEMENTSPROC>(sdl_->SDL_GL_GetProcAddress("glDrawElements"));
    if (!xgl_.glTexSubImage2D || !xgl_.glDrawElements) {
        error = "the OpenGL driver lacks glTexSubImage2D or glDrawElements";
        return false;
    }

    // GLSL wants #version before anything else, so the shader texts carry none and get it here; ES
    // fragment shaders also need a default float precision.
    std::string header = es ? "#version 300 es\nprecision highp float;\nprecision highp sampler2D;\n" : "#version 330 core\n";
    program_ = BuildProgram(gl_, header, kUiVs, kUiFs, "UI ", error);
    if (!program_) return false;
    uViewport_ = gl_.glGetUniformLocation(program_, "uViewport");
    uTex_ = gl_.glGetUniformLocation(program_, "uTex");

    gl_.glGenVertexArrays(1, &vao_);
    gl_.glGenBuffers(1, &vbo_);
    gl_.glGenBuffers(1, &ebo_);
    gl_.glBindVertexArray(vao_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl_.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    gl_.glEnableVertexAttribArray(0);
    gl_.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, x)));
    gl_.glEnableVertexAttribArray(1);
    gl_.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, u)));
    gl_.glEnableVertexAttribArray(2);
    gl_.glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<const void*>(offsetof(Vertex, r)));
    gl_.glBindVertexArray(0);

    // Plain rectangles sample the middle of a white block on the first page.
    const std::vector<std::uint8_t> white(8 * 8 * 4, 255);
    Region block;
    if (!Allocate(8, 8, block)) {
        error = "the UI texture page cannot be made";
        return false;
    }
    Upload(block, white.data(), 8);
    // Upload finds the block's place from its true edges, so the coordinates are squeezed to the
    // middle only afterwards. The block covers pixels 4 to 11, so both ends become 8 / 2048, and a
    // quad of any size samples plain white.
    white_ = block;
    white_.u0 = white_.u1 = (block.u0 + block.u1) / 2;
    white_.v0 = white_.v1 = (block.v0 + block.v1) / 2;

    if (ttf_) {
        if (void* lib = OpenLibrary({"libSDL2_ttf-2.0.so.0", "libSDL2_ttf.so"}, RTLD_NOW | RTLD_NOLOAD)) {
            xttf_.TTF_RenderGlyph32_Blended =
                reinterpret_cast<decltype(xttf_.TTF_RenderGlyph32_Blended)>(LibrarySymbol(lib, "TTF_RenderGlyph32_Blended"));
            xttf_.TTF_GlyphMetrics32 = reinterpret_cast<decltype(xttf_.TTF_GlyphMetrics32)>(LibrarySymbol(lib, "TTF_GlyphMetrics32"));
            xttf_.TTF_GlyphIsProvided32 =
                reinterpret_cast<decltype(xttf_.TTF_GlyphIsProvided32)>(LibrarySymbol(lib, "TTF_GlyphIsProvided32"));
            xttf_.TTF_FontHeight = reinterpret_cast<decltype(xttf_.TTF_FontHeight)>(LibrarySymbol(lib, "TTF_FontHeight"));
        }
    }
    if (!ttf_ || !xttf_.TTF_RenderGlyph32_Blended || !xttf_.TTF_GlyphMetrics32 || !xttf_.TTF_GlyphIsProvided32 ||
        !xttf_.TTF_FontHeight) {
        textsOff_ = true;
        log::Warning("UI texts will not be drawn: SDL2_ttf 2.0.18 or later is needed (scripts/setup installs it)");
    }
    return true;
}

// [SECTION] Texture pages

bool UiDrawer::Allocate(int width, int height, Region& out) {
    // Pictures are packed left to right in shelves as tall as their tallest picture. A 100 x 50
    // picture on a fresh page sits at (4, 4), takes 104 x 54 with its padding and gets u from 4.5
    // / 2048 to 103.5 / 2048; the next one starts at x = 108. `out` is written only on success.
    int w = width + kPadding, h = height + kPadding;
    if (width < 1 || height < 1 || w > kPageSize - kPadding || h > kPageSize - kPadding) return false;
    // Starting a new shelf changes the page even when the answer is then no; that page is not
    // asked again, because a new one follows it.
    auto fits = [&](Page& p) {
        if (p.shelfX + w > kPageSize) {  // next shelf
            p.shelfY += p.shelfHeight;
            p.shelfX = kPadding;
            p.shelfHeight = 0;
        }
        return p.shelfY + h <= kPageSize;
    };
    // Only the newest page takes new pictures: older ones are full enough.
    if (pages_.empty() || !fits(pages_.back())) {
        Page p;
        p.shelfX = p.shelfY = kPadding;
        gl_.glGenTextures(1, &p.texture);
        gl_.glBindTexture(GL_TEXTURE_2D, p.texture);
        // Cleared to transparent: the padding must hold nothing.
        std::vector<std::uint8_t> clear(static_cast<std::size_t>(kPageSize) * kPageSize * 4, 0);
        gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // Each level up to GL_TEXTURE_MAX_LEVEL needs storage, or the texture is incomplete and
        // cannot be sampled. The buffer sized for level 0 is more than the smaller levels read, so
        // it serves them too.
        for (int level = 0; level <= kMipLevels; ++level)
            gl_.glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, kPageSize >> level, kPageSize >> level, 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, clear.data());
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, kMipLevels);
        SetTextureFilters(gl_, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
        pages_.push_back(p);
        if (!fits(pages_.back())) return false;
    }
    Page& p = pages_.back();
    constexpr float s = 1.0f / kPageSize;
    // Texel centres at the edges, so a stretched picture does not fade into the padding.
    out.page = static_cast<int>(pages_.size()) - 1;
    out.width = width;
    out.height = height;
    out.u0 = (static_cast<float>(p.shelfX) + 0.5f) * s;
    out.u1 = (static_cast<float>(p.shelfX + width) - 0.5f) * s;
    out.v0 = (static_cast<float>(p.shelfY) + 0.5f) * s;
    out.v1 = (static_cast<float>(p.shelfY + height) - 0.5f) * s;
    p.shelfX += w;
    p.shelfHeight = std::max(p.shelfHeight, h);
    return true;
}

// Copies pixels into the place Allocate gave and marks the page so that Flush renews its mipmaps.
// `pitchPixels` is the length of a source row in pixels, not bytes.
void UiDrawer::Upload(const Region& r, const std::uint8_t* rgba, int pitchPixels) {
    Page& p = pages_[static_cast<std::size_t>(r.page)];
    // Undoes Allocate's half-texel inset to get the corner back: u0 = 4.5 / 2048 gives 4.5 - 0.5 =
    // 4. Rounding absorbs float error, which truncation could turn into 3.
    int x = static_cast<int>(std::lround(r.u0 * kPageSize - 0.5f)), y = static_cast<int>(std::lround(r.v0 * kPageSize - 0.5f));
    gl_.glBindTexture(GL_TEXTURE_2D, p.texture);
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, pitchPixels);
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    xgl_.glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The row length is context state, so it goes back to 0 (rows as wide as the upload) for later
    // texture uploads.
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    p.dirty = true;
}

// [SECTION] Sprites

const UiDrawer::Region& UiDrawer::SpriteRegion(Engine& engine, const std::string& texturePath) {
    // A path is tried once: a failure is remembered too, as a region with page -1, so the file is
    // not read or warned about again while the entry stays.
    auto it = sprites_.find(texturePath);
    if (it != sprites_.end()) return it->second;
    Region& region = sprites_[texturePath];  // stays page -1 (drawn as a plain rectangle) on failure
    auto file = engine.resources().Find(texturePath, AssetKind::Texture);
    PngPicture picture;
    std::string error = "no PNG file";
    // The largest picture a texture page takes, checked from the header before decoding.
    static_assert(kMaxSpriteSide == kPageSize - 2 * kPadding);
    if (!file || !ReadPng(*file, kMaxSpriteSide, picture, error)) {
        log::Warning("UI sprite " + log::Outside(texturePath) + ": " + log::Outside(error) +
                     "; drawn as a plain rectangle");
        return region;
    }
    std::vector<std::uint8_t>& pixels = picture.rgba;
    const int w = picture.width, h = picture.height;
    // PNGs hold straight alpha; the pages hold premultiplied, so filtering never drags in the
    // colour of transparent pixels.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        unsigned a = pixels[i + 3];
        // Adding 127 rounds to the nearest value instead of down: colour 150 at alpha 200 gives
        // 30127 / 255 = 118, where 30000 / 255 would be cut to 117.
        for (int k = 0; k < 3; ++k) pixels[i + k] = static_cast<std::uint8_t>((pixels[i + k] * a + 127) / 255);
    }
    if (!Allocate(w, h, region)) {
        log::Warning("UI sprite " + log::Outside(texturePath) + ": " + std::to_string(w) + " x " + std::to_string(h) +
                     " does not fit a " + std::to_string(kPageSize) + " texture page; drawn as a plain rectangle");
        region = Region{};
        return region;
    }
    Upload(region, pixels.data(), w);
    return region;
}

// [SECTION] Glyphs

UiDrawer::Face* UiDrawer::FaceFor(int pixels) {
    // The font is opened once per pixel size. A size that failed keeps its entry with a null font,
    // so the file is not tried again for it and the answer stays null.
    auto it = faces_.find(pixels);
    if (it != faces_.end()) return it->second.font ? &it->second : nullptr;
    Face& face = faces_[pixels];
    face.font = ttf_->TTF_OpenFont(kFontFile, pixels);
    if (!face.font) {
        if (faces_.size() == 1 || !textsOff_) log::Warning(std::string("UI texts will not be drawn: ") + kFontFile +
                                                           " cannot be opened (fonts-wqy-microhei)");
        // From here on AddText returns at once and DrawNotice shows its band without letters, even
        // for sizes that did open.
        textsOff_ = true;
        return nullptr;
    }
    face.height = xttf_.TTF_FontHeight(face.font);
    face.lineSkip = std::max(1, ttf_->TTF_FontLineSkip(face.font));
    return &face;
}

// Rasterises a letter on first use at a size and keeps it with its advance. If a step fails, the
// entry stays as far as it got and is not tried again, so callers must check region.page before
// drawing. AddText also calls this just to measure.
const UiDrawer::Glyph& UiDrawer::GlyphFor(int pixels, char32_t c) {
    // The size fills the upper 32 bits and the code point the lower, so one letter at two sizes
    // makes two entries.
    std::uint64_t key = static_cast<std::uint64_t>(pixels) << 32 | c;
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    Glyph& g = glyphs_[key];
    Face* face = FaceFor(pixels);
    if (!face) return g;
    Uint32 code = c;
    // A letter the font lacks is drawn as U+FFFD or, failing that, as '?', but stays filed under
    // the letter asked for.
    if (!xttf_.TTF_GlyphIsProvided32(face->font, code)) code = xttf_.TTF_GlyphIsProvided32(face->font, 0xFFFD) ? 0xFFFD : '?';
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (xttf_.TTF_GlyphMetrics32(face->font, code, &minx, &maxx, &miny, &maxy, &advance) != 0) return g;
    g.advance = advance;
    // SDL_ttf lays a glyph's picture out as a one-letter line: its left edge is at the pen,
    // or further left for a letter reaching back past it; its top at the line's top.
    g.offsetX = std::min(0, minx);
    SDL_Surface* drawn = xttf_.TTF_RenderGlyph32_Blended(face->font, code, SDL_Color{255, 255, 255, 255});
    if (!drawn) return g;
    // Blended output is ARGB8888: the coverage is in the alpha byte of each 32-bit pixel.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(drawn->w) * static_cast<std::size_t>(drawn->h) * 4);
    bool any = false;
    for (int y = 0; y < drawn->h; ++y) {
        // pitch is in bytes and may exceed w * 4, so rows are stepped in bytes and then read as
        // whole 32-bit pixels; the shift finds alpha whatever the machine's byte order.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const std::uint8_t*>(drawn->pixels) + y * drawn->pitch);
        for (int x = 0; x < drawn->w; ++x) {
            auto a = static_cast<std::uint8_t>(row[x] >> 24);
            std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * drawn->w + x) * 4;
            p[0] = p[1] = p[2] = p[3] = a;  // premultiplied white
            any = any || a != 0;
        }
    }
    // A letter without ink, such as a space, takes no room on a page: its region stays at page -1,
    // and it still moves the pen by its advance.
    if (any && !Allocate(drawn->w, drawn->h, g.region)) {
        g.region = Region{};
        log::Warning("UI text: a letter of " + std::to_string(pixels) + " pixels does not fit a texture page");
    } else if (any) {
        Upload(g.region, rgba.data(), drawn->w);
    }
    sdl_->SDL_FreeSurface(drawn);
    return g;
}

// [SECTION] Images

void UiDrawer::AddQuad(const float c[4][2], const Region& r, float u0, float v0, float u1, float v1, std::uint32_t tint) {
    // A run grows only while the page stays the same. Going back to an earlier page starts a new
    // run, since merging across the ones between would change what covers what.
    if (runs_.empty() || runs_.back().page != r.page) runs_.push_back({r.page, indices_.size(), 0});
    auto base = static_cast<std::uint32_t>(vertices_.size());
    auto vertex = [&](const float p[2], float u, float v) {
        vertices_.push_back({p[0], p[1], u, v, static_cast<std::uint8_t>(tint), static_cast<std::uint8_t>(tint >> 8),
                             static_cast<std::uint8_t>(tint >> 16), static_cast<std::uint8_t>(tint >> 24)});
    };
    // Corners: bottom-left, top-left, top-right, bottom-right (v0 is the picture's top).
    vertex(c[0], u0, v1);
    vertex(c[1], u0, v0);
    vertex(c[2], u1, v0);
    vertex(c[3], u1, v1);
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    runs_.back().indexCount += 6;
}

// Appends a shape given in unit coordinates of the item's rectangle, (0, 0) bottom-left to (1, 1)
// top-right. The same coordinates place it on the screen and in the picture, so a cut shape shows
// the matching part of the picture unstretched. Triangles fan out from point 0: four points give
// (0, 1, 2) and (0, 2, 3), six indices.
void UiDrawer::AddPolygon(const UiDrawItem& item, const Region& r, const float (*unit)[2], int count, std::uint32_t tint) {
    if (count < 3) return;
    if (runs_.empty() || runs_.back().page != r.page) runs_.push_back({r.page, indices_.size(), 0});
    Vec3 o = item.corners[0], ex = item.corners[3] - o, ey = item.corners[1] - o;
    auto base = static_cast<std::uint32_t>(vertices_.size());
    for (int i = 0; i < count; ++i) {
        float s = unit[i][0], t = unit[i][1];
        vertices_.push_back({o.x + ex.x * s + ey.x * t, o.y + ex.y * s + ey.y * t, r.u0 + (r.u1 - r.u0) * s,
                             r.v1 + (r.v0 - r.v1) * t, static_cast<std::uint8_t>(tint),
                             static_cast<std::uint8_t>(tint >> 8), static_cast<std::uint8_t>(tint >> 16),
                             static_cast<std::uint8_t>(tint >> 24)});
    }
    for (int i = 1; i + 1 < count; ++i) indices_.insert(indices_.end(), {base, base + i, base + i + 1});
    runs_.back().indexCount += static_cast<std::size_t>(count - 2) * 3;
}

// Turns an image into one polygon: the whole rectangle, a strip of it or a wedge, depending on its
// fill. Without a usable sprite it samples the white block and becomes a plain shape in its
// colour.
void UiDrawer::AddImage(const UiDrawItem& item, const Image& image) {
    Color color = image.GetColor();
    if (const Button* button = image.gameObject().GetComponent<Button>(); button && button->IsPressed())
        color = {color.r * kPressedShade, color.g * kPressedShade, color.b * kPressedShade, color.a};
    std::uint32_t tint = PackTint(color, item.alpha);
    // An alpha that rounds to 0 counts as invisible; leaving here also avoids loading the sprite
    // for it.
    if (tint >> 24 == 0) return;
    const Region* region = &white_;
    if (const Sprite* sprite = image.GetSprite()) {
        const Region& r = SpriteRegion(image.engine(), sprite->texture);
        if (r.page >= 0) region = &r;
    }

    float amount = image.Type() == ImageType::Filled ? image.FillAmount() : 1;
    if (amount <= 0) return;
    // The mask keeps the origin inside the four-entry tables below, whatever value the image
    // holds.
    int origin = image.FillOrigin() & 3;
    if (amount >= 1 || image.Type() == ImageType::Simple || image.GetFillMethod() == FillMethod::Horizontal ||
        image.GetFillMethod() == FillMethod::Vertical) {
        float x0 = 0, x1 = 1, y0 = 0, y1 = 1;
        // Origin 1 fills from the right or the top, the others from the left or the bottom: a
        // horizontal amount of 0.3 covers x from 0.7 to 1, or from 0 to 0.3.
        if (amount < 1) {
            if (image.GetFillMethod() == FillMethod::Horizontal)
                (origin == 1 ? x0 : x1) = origin == 1 ? 1 - amount : amount;
            else
                (origin == 1 ? y0 : y1) = origin == 1 ? 1 - amount : amount;
        }
        const float square[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
        AddPolygon(item, *region, square, 4, tint);
        return;
    }

    // Radial fills: the square cut to a wedge around a centre on it. `start` is the angle
    // (degrees, counter-clockwise from +x) the clockwise sweep begins at; the sweep covers `range`.
    float cx = 0.5f, cy = 0.5f, start = 0, range = 360;
    switch (image.GetFillMethod()) {
        case FillMethod::Radial90: {  // corners bottom-left, top-left, top-right, bottom-right
            const float corner[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            cx = corner[origin][0], cy = corner[origin][1], start = 90.0f - 90.0f * static_cast<float>(origin), range = 90;
            break;
        }
        case FillMethod::Radial180: {  // edges bottom, left, top, right
            const float edge[4][2] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
            cx = edge[origin][0], cy = edge[origin][1], start = 180.0f - 90.0f * static_cast<float>(origin), range = 180;
            break;
        }
        default:  // Radial360 from bottom, right, top, left
            start = -90.0f + 90.0f * static_cast<float>(origin);
            break;
    }
    // Counter-clockwise, the sweep grows from the far end of its range. Radial90 at origin 0
    // (start 90) with amount 0.5 covers 90 down to 45 clockwise, and 0 up to 45 otherwise.
    float hi = image.FillClockwise() ? start : start - range + amount * range;
    float lo = hi - amount * range;
    std::vector<float> angles{lo};
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Corners of the square inside the sweep have to be points of the outline, or the wedge would
    // cut straight past them. Radial360 at origin 0, amount 0.25, clockwise, sweeps -180 to -90
    // and picks up only the corner at -135. The fan is then the centre, (0, 0.5), (0, 0) and (0.5,
    // 0): the bottom-left quarter.
    for (const auto& k : corners) {
        float dx = k[0] - cx, dy = k[1] - cy;
        if (std::fabs(dx) < 1e-6f && std::fabs(dy) < 1e-6f) continue;
        float a = std::atan2(dy, dx) * 57.29578f;
        while (a > lo) a -= 360;
        // The angle is now at or below lo, so going up by full turns meets each angle of this
        // corner inside the sweep, whichever turn lo and hi lie in.
        for (a += 360; a < hi; a += 360)
            if (a > lo) angles.push_back(a);
    }
    angles.push_back(hi);
    std::sort(angles.begin(), angles.end());
    std::vector<float> fan;  // centre, then the square's edge at each angle
    fan.insert(fan.end(), {cx, cy});
    for (float a : angles) {
        float dx = std::cos(a / 57.29578f), dy = std::sin(a / 57.29578f);
        // Distance along the ray to the square's boundary (the centre lies on or in it).
        float t = 1e9f;
        // Components within 1e-6 of zero are passed over. With the centre on an edge, a ray along
        // that edge could otherwise get distance 0 from rounding noise and collapse onto the
        // centre.
        if (dx > 1e-6f) t = std::min(t, (1 - cx) / dx);
        if (dx < -1e-6f) t = std::min(t, -cx / dx);
        if (dy > 1e-6f) t = std::min(t, (1 - cy) / dy);
        if (dy < -1e-6f) t = std::min(t, -cy / dy);
        fan.insert(fan.end(), {std::clamp(cx + dx * t, 0.0f, 1.0f), std::clamp(cy + dy * t, 0.0f, 1.0f)});
    }
    AddPolygon(item, *region, reinterpret_cast<const float(*)[2]>(fan.data()), static_cast<int>(fan.size() / 2), tint);
}

// [SECTION] Texts

void UiDrawer::AddText(const UiDrawItem& item, const Text& text, float canvasScale) {
    if (textsOff_ || text.GetText().empty()) return;
    std::uint32_t tint = PackTint(text.GetColor(), item.alpha);
    if (tint >> 24 == 0) return;
    // Letters are rasterised at the canvas's pixel size, not at the rect's current scale: a
    // scale tween then stretches them instead of filling the pages with every size it passes.
    int pixels = std::clamp(static_cast<int>(std::lround(static_cast<float>(text.FontSize()) * canvasScale)), 4, 512);
    Face* face = FaceFor(pixels);
    if (!face) return;
    Vec2 size = item.rect->Size();
    float width = size.x * canvasScale, height = size.y * canvasScale;  // the rect in raster pixels
    if (width <= 0 || height <= 0) return;

    std::u32string cps = text.Codepoints();
    struct Line {
        std::size_t begin, end;
        int width;
    };
    std::vector<Line> lines;
    std::size_t i = 0, n = cps.size();
    while (true) {  // one paragraph per "\n", wrapped at the rect's width
        std::size_t begin = i, breakAt = 0;
        int pen = 0, breakWidth = 0;
        while (i < n && cps[i] != U'\n') {
            int advance = GlyphFor(pixels, cps[i]).advance;
            // `i > begin` lets a letter wider than the rect stand alone on its line, so the loop
            // always moves on. Spaces never start a new line; they hang over the edge. With
            // letters and spaces 10 wide and a width of 40, "ab cd" overflows at d (40 + 10 > 40),
            // goes back to index 3 and gives "ab " with width 20, then "cd".
            if (pen + advance > width && i > begin && cps[i] != U' ') {
                // Back to the last place a line may end: after a space, or beside a Chinese letter.
                if (IsCjk(cps[i]) || breakAt <= begin) breakAt = i, breakWidth = pen;
                lines.push_back({begin, breakAt, breakWidth});
                i = begin = breakAt;
                while (i < n && cps[i] == U' ') ++i;
                begin = i;
                pen = 0;
                breakAt = 0;
                continue;
            }
            // The width noted at a space leaves the space out, so it does not shift a wrapped line
            // that is centred or right-aligned.
            if (cps[i] == U' ') breakAt = i + 1, breakWidth = pen;
            else if (IsCjk(cps[i])) breakAt = i + 1, breakWidth = pen + advance;
            pen += advance;
            ++i;
        }
        // An empty paragraph gives a line too: blank lines keep their height, and `lines` is never
        // empty when size() - 1 is taken below.
        lines.push_back({begin, i, pen});
        if (i >= n) break;
        ++i;  // past the "\n"
    }

    // The alignment is read as row * 3 + column, rows from top to bottom and columns from left to
    // right, so the enum has to keep that order.
    int a = static_cast<int>(text.Alignment());
    // Three lines with a line skip of 20 and a face height of 24 make a block 64 high. In the
    // middle of a rect 100 high its top lies at y = 82, leaving 18 above and below.
    float block = static_cast<float>(face->lineSkip) * static_cast<float>(lines.size() - 1) + static_cast<float>(face->height);
    float top = a / 3 == 0 ? height : a / 3 == 1 ? (height + block) / 2 : block;  // y of the first line's top
    Vec3 o = item.corners[0];
    Vec3 ex = (item.corners[3] - o) * (1 / width), ey = (item.corners[1] - o) * (1 / height);
    // Unturned and unscaled, letters land on whole pixels and stay crisp.
    bool snap = std::fabs(ex.x - 1) < 1e-3f && std::fabs(ex.y) < 1e-3f && std::fabs(ey.y - 1) < 1e-3f &&
                std::fabs(ey.x) < 1e-3f;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        float x = a % 3 == 0 ? 0 : a % 3 == 1 ? (width - static_cast<float>(line.width)) / 2 : width - static_cast<float>(line.width);
        float y = top - static_cast<float>(face->lineSkip) * static_cast<float>(l);
        // The framebuffer position is what gets rounded, hence the corner added and taken off
        // again. Advances are whole pixels, so rounding the line's start is enough for its
        // letters.
        if (snap) x = std::round(x + o.x) - o.x, y = std::round(y + o.y) - o.y;
        for (std::size_t k = line.begin; k < line.end; ++k) {
            const Glyph& g = GlyphFor(pixels, cps[k]);
            if (g.region.page >= 0) {
                float left = x + static_cast<float>(g.offsetX), right = left + static_cast<float>(g.region.width);
                float bottom = y - static_cast<float>(g.region.height);
                auto at = [&](float px, float py, float out[2]) {
                    out[0] = o.x + ex.x * px + ey.x * py;
                    out[1] = o.y + ex.y * px + ey.y * py;
                };
                float q[4][2];
                at(left, bottom, q[0]);
                at(left, y, q[1]);
                at(right, y, q[2]);
                at(right, bottom, q[3]);
                // The glyph picture is sampled edge to edge, as it was rasterised for this size.
                const Region& r = g.region;
                float hu = 0.5f / kPageSize;
                AddQuad(q, r, r.u0 - hu, r.v0 - hu, r.u1 + hu, r.v1 + hu, tint);
            }
            x += static_cast<float>(g.advance);
        }
    }
}

// [SECTION] Frame

void UiDrawer::Draw(Engine& engine, int width, int height, RenderStats& stats) {
    UiService* ui = engine.FindService<UiService>();
    if (!ui || width < 1 || height < 1) return;
    std::vector<UiDrawItem> items = ui->DrawList();
    if (items.empty()) return;
    vertices_.clear();
    indices_.clear();
    runs_.clear();
    const ComponentInfo* imageClass = ComponentRegistry::Get().Find(std::type_index(typeid(Image)));
    Canvas* lastCanvas = nullptr;
    const RectTransform* lastCanvasOf = nullptr;
    float canvasScale = 1;
    for (const UiDrawItem& item : items) {
        if (item.alpha <= 0) continue;
        // Whatever is not exactly an Image is cast to Text unchecked below, so another kind of
        // graphic in the draw list would need its own branch here.
        if (item.graphic->Info() == imageClass) {
            AddImage(item, *static_cast<const Image*>(item.graphic));
            continue;
        }
        // Neighbouring texts mostly share a parent; the canvas is looked up once per parent.
        const RectTransform* parent = item.rect->ParentRect();
        // A null parent is looked up each time, because null also stands for "nothing looked up
        // yet".
        if (!lastCanvasOf || parent != lastCanvasOf) {
            lastCanvas = item.rect->GetCanvas();
            lastCanvasOf = parent;
            canvasScale = lastCanvas ? lastCanvas->ScaleFactor() : 1;
        }
        AddText(item, *static_cast<const Text*>(item.graphic), canvasScale);
    }
    Flush(width, height, stats);
}

// Draws the lines down from the top-left corner over a dark red band, without any canvas. It
// reuses the lists Draw fills, which works because Draw flushes them before it returns. Without a
// font the band appears alone.
void UiDrawer::DrawNotice(const std::vector<std::string>& lines, int width, int height, RenderStats& stats) {
    if (lines.empty() || width < 1 || height < 1) return;
    vertices_.clear();
    indices_.clear();
    runs_.clear();
    // A height of 720 gives 18 pixel letters; 1080 would give 27 and is held at 24.
    const int pixels = std::clamp(height / 40, 10, 24);
    Face* face = textsOff_ ? nullptr : FaceFor(pixels);
    const float skip = static_cast<float>(face ? face->lineSkip : pixels + 2), margin = 4;
    const float w = static_cast<float>(width), top = static_cast<float>(height);
    // Laid out first (wrapped at the right edge), so the band behind can fit the rows.
    struct Placed {
        // These pointers are kept while later GlyphFor calls may add letters, so glyphs_ has to be
        // a container whose elements stay in place.
        const Glyph* glyph;
        float x, y;  // pen position, y of the row's top
    };
    std::vector<Placed> placed;
    float y = top - margin;
    for (const std::string& line : lines) {
        float x = margin;
        const auto* s = reinterpret_cast<const unsigned char*>(line.data());
        for (std::size_t i = 0, n = line.size(); i < n && face;) {
            // UTF-8, one code point at a time; a broken byte shows as '?'.
            char32_t c = s[i];
            // The first byte tells how many follow and gives its low bits. E4 B8 AD has extra = 2
            // and goes from 4 to 138 to 4E2D (hex). A sequence cut off by the line's end becomes
            // '?' and only its first byte is passed, so nothing is read beyond the line.
            int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
            if (extra) c &= 0x3F >> extra;
            if (extra && i + static_cast<std::size_t>(extra) >= n) c = U'?', extra = 0;
            for (int k = 1; k <= extra; ++k) c = (c << 6) | (s[i + static_cast<std::size_t>(k)] & 0x3F);
            i += 1 + static_cast<std::size_t>(extra);
            const Glyph& g = GlyphFor(pixels, c);
            if (x + static_cast<float>(g.advance) > w - margin && x > margin) {
                x = margin + 2 * static_cast<float>(pixels);  // continued rows stand in a little
                y -= skip;
            }
            placed.push_back({&g, x, y});
            x += static_cast<float>(g.advance);
        }
        y -= skip;
        if (y < skip) break;  // no room for more rows
    }
    const float bottom = std::max(0.0f, y - margin);
    const float band[4][2] = {{0, bottom}, {0, top}, {w, top}, {w, bottom}};
    const float cu = (white_.u0 + white_.u1) / 2, cv = (white_.v0 + white_.v1) / 2;
    // The band is added before the letters so that they are painted over it.
    AddQuad(band, white_, cu, cv, cu, cv, PackTint({0.35f, 0.02f, 0.02f, 0.85f}, 1));
    const std::uint32_t tint = PackTint({1, 1, 1, 1}, 1);
    for (const Placed& p : placed) {
        const Region& r = p.glyph->region;
        // Letters without a picture, and those reaching below the framebuffer's bottom edge, are
        // left out.
        if (r.page < 0 || p.y - static_cast<float>(r.height) < 0) continue;
        float left = std::round(p.x) + static_cast<float>(p.glyph->offsetX), right = left + static_cast<float>(r.width);
        float gy = std::round(p.y), gb = gy - static_cast<float>(r.height);
        const float q[4][2] = {{left, gb}, {left, gy}, {right, gy}, {right, gb}};
        float hu = 0.5f / kPageSize;
        AddQuad(q, r, r.u0 - hu, r.v0 - hu, r.u1 + hu, r.v1 + hu, tint);
    }
    Flush(width, height, stats);
}

// Draws the gathered runs in order into the current framebuffer and viewport. It leaves blending
// off and depth test, depth writes and culling on, whatever they were before. The depth mask
// matters beyond drawing, since glClear obeys it too.
void UiDrawer::Flush(int width, int height, RenderStats& stats) {
    if (indices_.empty()) return;
    // Mipmaps are renewed once per changed page, just before it is drawn from, however many
    // pictures it has taken in since.
    for (Page& p : pages_)
        if (p.dirty) {
            gl_.glBindTexture(GL_TEXTURE_2D, p.texture);
            gl_.glGenerateMipmap(GL_TEXTURE_2D);
            p.dirty = false;
        }
    gl_.glDisable(GL_DEPTH_TEST);
    // Rectangles run clockwise and radial fans counter-clockwise, so with culling on one of the
    // two would vanish.
    gl_.glDisable(GL_CULL_FACE);
    gl_.glDepthMask(GL_FALSE);
    gl_.glEnable(GL_BLEND);
    // The colours already contain their alpha, so the source factor is one; GL_SRC_ALPHA would
    // apply it twice and darken soft edges.
    gl_.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl_.glUseProgram(program_);
    gl_.glUniform2f(uViewport_, static_cast<float>(width), static_cast<float>(height));
    gl_.glUniform1i(uTex_, 0);
    gl_.glActiveTexture(GL_TEXTURE0);
    gl_.glBindVertexArray(vao_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    FillBuffer(gl_, GL_ARRAY_BUFFER, vertices_, GL_STREAM_DRAW);
    FillBuffer(gl_, GL_ELEMENT_ARRAY_BUFFER, indices_, GL_STREAM_DRAW);
    for (const Run& run : runs_) {
        if (run.indexCount == 0) continue;
        gl_.glBindTexture(GL_TEXTURE_2D, pages_[static_cast<std::size_t>(run.page)].texture);
        xgl_.glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(run.firstIndex * sizeof(std::uint32_t)));
        ++stats.drawCalls;
        stats.triangles += static_cast<int>(run.indexCount / 3);
    }
    gl_.glBindVertexArray(0);
    gl_.glDisable(GL_BLEND);
    gl_.glDepthMask(GL_TRUE);
    gl_.glEnable(GL_DEPTH_TEST);
    gl_.glEnable(GL_CULL_FACE);
}

}  // namespace hoist::gl
