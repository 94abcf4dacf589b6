#pragma once
// Private to platform/gl: draws the render state of platform/render/render.h with OpenGL 3.3 core
// (or OpenGL ES 3.0: the shaders are written once and get their #version line per context).
//
// One frame: a shadow map from the directional light, then every camera by depth with its
// clear flags and culling mask: opaque meshes (batched by mesh, one instanced draw per
// batch), outlines, transparent meshes far to near, particles; then the UI canvases over all
// of it (ui_draw.h). The caller owns the context.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/gl_api.h"
#include "platform/gl/rope_draw.h"
#include "platform/gl/ui_draw.h"
#include "platform/render/render.h"

namespace hoist::gl {

class Renderer {
public:
    explicit Renderer(const GlApi& gl) : gl_(gl) {}
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Compiles the shaders (`es`: as GLSL ES 3.00) and makes the buffers. False with `error`.
    bool Init(bool es, std::string& error);
    /// Where the game's screen lands in the bound framebuffer: the rect it fills (pixels from
    /// the bottom-left) inside the framebuffer's whole size. Around the rect stays black.
    struct Placement {
        int x = 0, y = 0, width = 0, height = 0;
        int framebufferWidth = 0, framebufferHeight = 0;
    };
    /// Draws the engine's cameras and canvases (laid out for engine.device()'s screen) into
    /// `placement`'s rect, the notice over the whole framebuffer, and writes the
    /// RenderService's stats.
    void Render(Engine& engine, const Placement& placement);
    /// Lines drawn over everything at the top of each frame until replaced; {} for none.
    void SetNotice(std::vector<std::string> lines) { notice_ = std::move(lines); }
    /// Sprite pictures are read again from their files when next drawn.
    void ForgetPictures() {
        if (ui_) ui_->ForgetSprites();
    }
    /// The bound framebuffer's pixels, RGBA, rows from the top.
    std::vector<std::uint8_t> ReadPixels(int width, int height) const;

private:
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ebo = 0;
        GLsizei indexCount = 0;
        MeshRef keep;  // holds the Mesh alive while its pointer keys the cache
    };
    struct Item {
        const Mesh* mesh;
        float model[16];
        Color color;
        Color outlineColor;
        float outline;      // pixels
        bool transparent, castShadows, receiveShadows;
        int layer;
        float viewDepth;    // filled per camera
    };
    struct Program {
        GLuint id = 0;
        std::map<std::string, GLint> uniforms;
        GLint U(const char* name);
    };

    GpuMesh& Upload(const MeshRef& mesh);
    bool Build(Program& p, bool es, const char* vs, const char* fs, std::string& error);
    void CollectItems(Engine& engine);
    void ShadowPass(Engine& engine, const Light* light, Mat4& lightViewProj);
    void DrawBatches(std::vector<const Item*>& items, bool sortByMesh, int mode, int& drawCalls, int& triangles);
    void DrawParticles(const Camera& cam, const Mat4& viewProj, int& drawCalls);
    void DrawTexts(Engine& engine, const Camera& cam, const Mat4& viewProj, int& drawCalls);
    /// The UI canvases over the finished 3D picture.
    bool InitUi(bool es, std::string& error);
    void DrawUi(Engine& engine, const Placement& placement);

    struct TextTexture {
        std::string text;
        GLuint texture = 0;
        int width = 0, height = 0;  // pixels
        bool seen = false;
    };
    TextTexture* TextFor(const TextMesh& t);

    const GlApi& gl_;
    RopeDrawer ropes_{gl_};  // the ropes as tubes, drawn with mesh_ among the opaque meshes
    Program mesh_, sky_, particles_, text_;
    std::map<const Mesh*, GpuMesh> meshes_;
    GLuint instanceVbo_ = 0;
    GLuint emptyVao_ = 0;
    GLuint quadVao_ = 0, quadVbo_ = 0, particleVbo_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    GLuint textVao_ = 0;
    TTF_Font* font_ = nullptr;
    int fontLineSkip_ = 1;  // pixels from one line to the next
    const TtfApi* ttf_ = nullptr;
    const SdlApi* sdl_ = nullptr;
    std::map<const TextMesh*, TextTexture> texts_;
    int shadowSize_ = 2048;
    std::vector<Item> items_;
    std::vector<float> scratch_;
    std::vector<std::string> notice_;
    std::unique_ptr<UiDrawer> ui_;  // declared last: its GL objects go first
};

}  // namespace hoist::gl
