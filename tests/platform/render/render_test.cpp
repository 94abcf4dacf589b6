// Rendering state without a window: camera projections and rays, the main camera, material
// instances, primitive and OBJ meshes, particle effects, and scene-file errors.

#include <cmath>

#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"

namespace hoist {
namespace {

// Used for the ideal volumes in the primitive table: a sphere of radius 0.5 holds kPi / 6, about
// 0.524.
constexpr float kPi = 3.14159265358979f;

// Fixture for the tests that need a running engine. Mesh building and OBJ parsing work without
// one, so the RenderMesh tests are plain TESTs.
class RenderTest : public test::EngineTest {
protected:
    // Writes the scene first, then starts an engine whose scene list has it at index 0, and loads
    // that index. Layer 11 gets a name here so that a scene's cullingMask can refer to it. A
    // failed load is an EXPECT, so the test carries on and its later lookups may fail too.
    Engine& StartWith(const std::string& sceneJson) {
        Scene("Boot", sceneJson);
        Engine& e = Start(R"({"scenes": ["Boot"], "layers": {"11": "OptionFloor"}})");
        EXPECT_TRUE(e.LoadSceneNow(0)) << testing::PrintToString(e.SceneErrors());
        return e;
    }
    // Needs StartWith to have run, because the object is created in the fixture's engine. fov is
    // in degrees and spans the height of the view. The camera lives on its own object, so
    // destroying that object removes it.
    Camera* AddCamera(Vec3 position, Quat rotation, float fov) {
        GameObject* o = engine->CreateObject("Cam");
        o->transform().SetPosition(position);
        o->transform().SetRotation(rotation);
        auto* c = o->AddComponent<Camera>();
        c->fieldOfView = fov;
        return c;
    }
};

// [SECTION] Cameras

struct Projection {
    const char* what;
    int width, height;
    Vec3 cameraPosition;
    Quat cameraRotation;
    bool orthographic;
    Vec3 world;
    // x and y are pixels counted from the bottom left corner; z is the distance along the viewing
    // direction, negative behind the camera.
    Vec3 screen;  // worked out by hand from the pinhole model
};

TEST_F(RenderTest, WorldPointsLandWhereAPinholeCameraPutsThem) {
    StartWith(R"({"objects": []})");
    // 90 degrees: at distance d the view is 2d high; half a screen is d units.
    const Projection kCases[] = {
        {"straight ahead", 100, 100, {}, Quat::Identity(), false, {0, 0, 10}, {50, 50, 10}},
        {"right edge", 100, 100, {}, Quat::Identity(), false, {10, 0, 10}, {100, 50, 10}},
        {"up left", 100, 100, {}, Quat::Identity(), false, {-5, 5, 10}, {25, 75, 10}},
        {"wide screen stretches x", 200, 100, {}, Quat::Identity(), false, {10, 0, 10}, {150, 50, 10}},
        {"moved camera", 100, 100, {0, 0, -10}, Quat::Identity(), false, {0, 0, 0}, {50, 50, 10}},
        {"turned to +x, back is right", 100, 100, {}, Quat::AngleAxis(90, Vec3::Up()), false, {10, 0, -10}, {100, 50, 10}},
        {"behind the camera", 100, 100, {}, Quat::Identity(), false, {0, 0, -4}, {50, 50, -4}},
        {"orthographic corner", 100, 100, {}, Quat::Identity(), true, {5, -5, 3}, {100, 0, 3}},
    };
    // Traced for "up left": at distance 10 half the view is 10 units and covers 50 pixels, so 5
    // pixels per unit, and (-5, 5) lands at (50 - 25, 50 + 25) = (25, 75). On the 200 by 100
    // screen the height still sets the scale of 5 pixels per unit, so x = 10 lands at 100 + 50 =
    // 150.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        engine->device().screenWidth = c.width;
        engine->device().screenHeight = c.height;
        Camera* cam = AddCamera(c.cameraPosition, c.cameraRotation, 90);
        cam->orthographic = c.orthographic;
        // Half the height of the orthographic view: 10 units over 100 pixels is 10 pixels per
        // unit, so (5, -5) lands at (100, 0) whatever its depth. The perspective cases don't
        // depend on it.
        cam->orthographicSize = 5;
        Vec3 s = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
        EXPECT_NEAR(s.z, c.screen.z, 1e-3f);
        // A pixel together with its depth names one world point, so the projection can be undone.
        // This is checked only for points in front of the camera.
        if (c.screen.z > 0) {
            Vec3 back = cam->ScreenToWorldPoint(c.screen);
            EXPECT_NEAR(Vec3::Distance(back, c.world), 0, 1e-3f) << back;
        }
        engine->DestroyImmediate(&cam->gameObject());
    }
}

TEST_F(RenderTest, ScreenPointRaysStartOnTheNearPlaneAndRunThroughThePixel) {
    StartWith(R"({"objects": []})");
    engine->device().screenWidth = 100;
    engine->device().screenHeight = 100;
    Camera* cam = AddCamera({1, 2, 3}, Quat::Identity(), 90);
    Ray centre = cam->ScreenPointToRay(Vec2{50, 50});
    // The camera stands at z = 3 and the ray starts at 3.3, so this pins the default near distance
    // at 0.3.
    EXPECT_NEAR(Vec3::Distance(centre.origin, {1, 2, 3.3f}), 0, 1e-4f);
    EXPECT_NEAR(Vec3::Distance(centre.direction, Vec3::Forward()), 0, 1e-5f);
    Ray edge = cam->ScreenPointToRay(Vec2{100, 50});  // 45 degrees to the right
    EXPECT_NEAR(Vec3::Distance(edge.direction, Vec3{1, 0, 1}.Normalized()), 0, 1e-5f);
    // The near distance is measured along the viewing direction, not along the ray: at 45 degrees
    // the origin moves 0.3 forward and also 0.3 to the right.
    EXPECT_NEAR(Vec3::Distance(edge.origin, {1.3f, 2, 3.3f}), 0, 1e-4f);
    // A point the ray reaches projects back onto the pixel it was cast through.
    Camera* tilted = AddCamera({-2, 5, -7}, Quat::Euler(25, -40, 10), 60);
    // The pixel is off centre on both axes and the camera is turned about all three, so a swapped
    // axis or a wrong sign can't cancel out. The distance of 20 is arbitrary.
    Ray r = tilted->ScreenPointToRay(Vec2{12, 87});
    Vec3 s = tilted->WorldToScreenPoint(r.GetPoint(20));
    EXPECT_NEAR(s.x, 12, 1e-2f);
    EXPECT_NEAR(s.y, 87, 1e-2f);
    EXPECT_NEAR(r.direction.Length(), 1, 1e-5f);
}

// A camera framed on a square screen (90 degrees: at distance 10 the view is 20 across) keeps
// those 20 units across on a taller screen, and its rays still run through the pixels.
TEST_F(RenderTest, AFramedCameraKeepsItsWidthOnTallerScreensAndItsHeightOnWiderOnes) {
    StartWith(R"({"objects": []})");
    struct Case {
        const char* what;
        int width, height;
        bool orthographic;
        Vec3 world, screen;
    };
    const Case kCases[] = {
        {"framed shape", 100, 100, false, {10, 5, 10}, {100, 75, 10}},
        {"taller: the right edge stays", 100, 200, false, {10, 0, 10}, {100, 100, 10}},
        {"taller: more above", 100, 200, false, {0, 10, 10}, {50, 150, 10}},
        {"wider: the top edge stays", 200, 100, false, {10, 10, 10}, {150, 100, 10}},
        {"taller, orthographic", 100, 200, true, {5, 5, 3}, {100, 150, 3}},
    };
    // On the 100 by 200 screen the 20 framed units fill the 100 pixels of width, 5 pixels per
    // unit, so y = 10 lands at 100 + 50 = 150. On the 200 by 100 screen the height keeps its 20
    // units, again 5 pixels per unit, and x = 10 lands at 150. The orthographic case shows 10
    // units across, 10 pixels per unit, so (5, 5) lands at (100, 150).
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        engine->device().screenWidth = c.width;
        engine->device().screenHeight = c.height;
        Camera* cam = AddCamera({}, Quat::Identity(), 90);
        // Width over height of the screen the view was framed for. The wide case gives the same
        // scale as "wide screen stretches x" in the pinhole test, so it is the taller cases that
        // show what the framing changes.
        cam->framedAspect = 1;
        cam->orthographic = c.orthographic;
        cam->orthographicSize = 5;
        Vec3 s = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
        Vec3 back = cam->ScreenToWorldPoint(c.screen);
        EXPECT_NEAR(Vec3::Distance(back, c.world), 0, 1e-3f) << back;
        // The ray must agree with the projection under framing too. Only x and y are compared,
        // since the point 7 units along the ray has a depth of its own.
        Ray ray = cam->ScreenPointToRay(Vec2{c.screen.x, c.screen.y});
        Vec3 along = cam->WorldToScreenPoint(ray.GetPoint(7));
        EXPECT_NEAR(along.x, c.screen.x, 1e-2f);
        EXPECT_NEAR(along.y, c.screen.y, 1e-2f);
        engine->DestroyImmediate(&cam->gameObject());
    }
}

TEST_F(RenderTest, MainCameraIsTheFirstShownOneTaggedMainCameraAndCamerasDrawByDepth) {
    Engine& e = StartWith(R"({"objects": [
        {"name": "Overlay", "components": [{"type": "Camera", "depth": 5, "clearFlags": "Depth"}]},
        {"name": "Off", "tag": "MainCamera", "active": false, "components": [{"type": "Camera", "depth": -1}]},
        {"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera", "depth": 0}]},
        {"name": "Desk", "components": [{"type": "Camera", "depth": 1, "cullingMask": ["OptionFloor"]}]}]})");
    Camera* main = e.FindByPath("/Main")->GetComponent<Camera>();
    // "Off" comes earlier in the scene and has the tag as well, but its object is inactive, so it
    // is passed over.
    EXPECT_EQ(Camera::Main(), main);
    std::vector<std::string> order;
    for (Camera* c : Camera::AllCameras()) order.push_back(c->gameObject().Name());
    // Ascending depth (0, 1, 5), not scene order, which has Overlay first. "Off" would lead with
    // its depth of -1 if inactive cameras were listed.
    EXPECT_EQ(order, (std::vector<std::string>{"Main", "Desk", "Overlay"}));
    Camera* desk = e.FindByPath("/Desk")->GetComponent<Camera>();
    // The scene names the layer and the mask holds its number, 11 from the project settings.
    // Naming a layer leaves the others out, while a camera without the field still sees layers 0
    // and 31.
    EXPECT_TRUE(desk->cullingMask.Contains(11));
    EXPECT_FALSE(desk->cullingMask.Contains(0));
    EXPECT_TRUE(main->cullingMask.Contains(0) && main->cullingMask.Contains(31));

    main->SetEnabled(false);
    // Disabling the component is enough, even though its object stays active. The result is null:
    // the untagged Desk and Overlay are still shown but don't stand in.
    EXPECT_EQ(Camera::Main(), nullptr);
    e.FindByPath("/Off")->SetActive(true);
    EXPECT_EQ(Camera::Main()->gameObject().Name(), "Off");
}

// [SECTION] Materials

TEST_F(RenderTest, ChangingOneRenderersMaterialLeavesTheOthersAlone) {
    // The scene below refers to this material by path, so it has to be written before StartWith
    // loads the scene.
    Template("Materials/Point", R"({"color": [1, 0, 0], "transparent": true, "floats": {"_Outline": 0}})");
    Engine& e = StartWith(R"({"objects": [
        {"name": "A", "components": [{"type": "MeshRenderer", "mesh": "sphere", "materials": ["Materials/Point"]}]},
        {"name": "B", "components": [{"type": "MeshRenderer", "mesh": "sphere", "materials": ["Materials/Point"]}]}]})");
    auto* a = e.FindByPath("/A")->GetComponent<MeshRenderer>();
    auto* b = e.FindByPath("/B")->GetComponent<MeshRenderer>();
    ASSERT_EQ(a->SharedMaterials().size(), 1u);
    EXPECT_EQ(a->SharedMaterials()[0], b->SharedMaterials()[0]);  // one asset, loaded once

    // Materials() gives this renderer an instance of its own, unlike SharedMaterials(), which
    // hands out the common asset. The writes below must therefore not show up in b.
    Material* mine = a->Materials()[0].get();
    mine->color = Color::Green();
    mine->SetFloat("_Outline", 2.88f);
    EXPECT_EQ(a->Materials()[0].get(), mine);  // the instance is made once, then kept
    EXPECT_EQ(b->SharedMaterials()[0]->color, Color::Red());
    EXPECT_EQ(b->SharedMaterials()[0]->GetFloat("_Outline"), 0);
    EXPECT_TRUE(b->SharedMaterials()[0]->transparent);

    // A copy starts from the original's look but owns its own instance.
    GameObject* copy = e.Instantiate(a->gameObject());
    auto* c = copy->GetComponent<MeshRenderer>();
    // Green is the colour of a's instance, while the asset is still red, so the copy was made from
    // the instance.
    EXPECT_EQ(c->Materials()[0]->color, Color::Green());
    c->Materials()[0]->color = Color::Blue();
    EXPECT_EQ(a->Materials()[0]->color, Color::Green());

    // A material handed to several renderers is shared until one asks for its own.
    auto shared = std::make_shared<Material>();
    // Replaces the instance that a got above, so both renderers now point at the same object and
    // the write to black reaches both.
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);
    shared->color = Color::Black();
    EXPECT_EQ(b->SharedMaterials()[0]->color, Color::Black());
    // material() splits b off from the shared material before the write, so white goes to b's
    // instance and a keeps seeing black.
    b->material().color = Color::White();
    EXPECT_EQ(a->SharedMaterials()[0]->color, Color::Black());
}

// [SECTION] Meshes

// Signed volume by the divergence theorem: positive only if the triangles face outwards.
float Volume(const Mesh& m) {
    float v = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
        // Signed volume of the tetrahedron between the origin and the triangle. Over a closed mesh
        // the parts outside the shape cancel, wherever the origin lies. The open plane passes
        // through the origin, so its terms are all 0.
        v += Vec3::Dot(a, Vec3::Cross(b, c)) / 6;
    }
    return v;
}

TEST(RenderMesh, PrimitivesHaveTheirDocumentedSizeAndFaceOutwards) {
    struct Case {
        const char* name;
        Vec3 min, max;
        float volume;  // of the ideal shape; tessellation loses a little
    };
    // The capsule is a cylinder of radius 0.5 and height 1 (kPi * 0.25) plus two half spheres that
    // make one whole (kPi / 6), 2 units high in total. The cone is a third of a cylinder of height
    // 1.
    const Case kCases[] = {
        {"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1},
        {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi / 6},
        {"cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, kPi * 0.25f * 2},
        {"capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, kPi * 0.25f + kPi / 6},
        {"cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, kPi * 0.25f / 3},
        {"plane", {-5, 0, -5}, {5, 0, 5}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MeshRef m = MakePrimitiveMesh(c.name);
        ASSERT_TRUE(m);
        EXPECT_NEAR(Vec3::Distance(m->boundsMin, c.min), 0, 1e-4f) << m->boundsMin;
        EXPECT_NEAR(Vec3::Distance(m->boundsMax, c.max), 0, 1e-4f) << m->boundsMax;
        // Three percent covers the flat facets. The added 1e-5 leaves the plane some tolerance, as
        // its expected volume is 0.
        EXPECT_NEAR(Volume(*m), c.volume, 0.03f * c.volume + 1e-5f);
        ASSERT_EQ(m->normals.size(), m->positions.size());
        for (Vec3 n : m->normals) ASSERT_NEAR(n.Length(), 1, 1e-4f);
        // Every shape is convex around its centre (the plane: seen from above), so each face
        // must turn away from the centre.
        int inward = 0;
        // The volume check alone could miss a few flipped triangles within its tolerance, so they
        // are counted one by one. Triangles without area count as well, because their cross
        // product is 0.
        for (std::size_t i = 0; i < m->indices.size(); i += 3) {
            Vec3 a = m->positions[m->indices[i]], b = m->positions[m->indices[i + 1]], p = m->positions[m->indices[i + 2]];
            // The shapes are centred on the origin, so a face's centroid is also the direction
            // out. For the plane that vector lies in the surface and its dot product would be 0,
            // hence Up.
            Vec3 out = std::string_view(c.name) == "plane" ? Vec3::Up() : (a + b + p) / 3;
            if (Vec3::Dot(Vec3::Cross(b - a, p - a), out) <= 0) ++inward;
        }
        EXPECT_EQ(inward, 0);
    }
    EXPECT_FALSE(MakePrimitiveMesh("teapot"));
}

TEST(RenderMesh, ObjFilesAreMirroredIntoOurHandednessAndKeepFacingOutwards) {
    // A tetrahedron written by a right-handed tool: counter-clockwise seen from outside.
    std::string error;
    auto tetra = ParseObj(
        "# corner at the origin\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
        "f 1 3 2\nf 1 2 4\nf 1 4 3\nf 2 3 4\n",
        error);
    ASSERT_TRUE(tetra) << error;
    // Mirroring x alone would turn the triangles inside out and give -1/6, so the positive sign
    // shows that the winding was reversed along with it. The three faces at the origin add
    // nothing; the whole volume comes from the fourth.
    EXPECT_NEAR(Volume(*tetra), 1.0f / 6, 1e-5f);
    EXPECT_NEAR(tetra->boundsMin.x, -1, 1e-6f);  // x mirrored
    EXPECT_NEAR(tetra->boundsMax.x, 0, 1e-6f);
    // Quads with normals and texture corners, negative indices, CRLF line ends.
    auto quad = ParseObj("v 0 0 0\r\nv 1 0 0\r\nv 1 0 1\r\nv 0 0 1\r\nvn 0 1 0\r\nvt 0 0\r\nf -4/1/1 -1/1/1 -2/1/1 -3/1/1\r\n", error);
    ASSERT_TRUE(quad) << error;
    // The quad is split into two triangles. Negative indices count back from the newest vertex:
    // with four read, -4 is the first and -1 the fourth.
    EXPECT_EQ(quad->TriangleCount(), 2);
    EXPECT_NEAR(quad->normals[0].y, 1, 1e-6f);

    struct Bad {
        const char* text;
        const char* error;
    };
    // Line numbers start at 1. "no faces" has none, since it can only be known once the whole text
    // is read.
    const Bad kBad[] = {
        {"v 0 0\n", "line 1: expected three numbers"},
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "line 3: a face needs at least three corners"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 7\n", "line 4: face refers to a missing vertex"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3//4\n", "line 4: face refers to a missing normal"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 x\n", "line 4: bad face corner 'x'"},
        {"v 0 0 0\n", "no faces"},
    };
    for (const auto& b : kBad) {
        SCOPED_TRACE(b.text);
        EXPECT_FALSE(ParseObj(b.text, error));
        // The same string is reused for every case, so each failure has to write its own message;
        // one left from the case before would not match.
        EXPECT_NE(error.find(b.error), std::string::npos) << error;
    }
}

// [SECTION] Particles

TEST_F(RenderTest, ParticleBurstPlaysWhenShownAndEndsByItself) {
    Engine& e = StartWith(R"({"objects": [{"name": "Effect", "active": false, "components": [
        {"type": "ParticleSystem", "duration": 0.5, "startLifetime": 0.4, "burstCount": 20,
         "startSize": [0.1, 0.3], "stopAction": "Disable"}]}]})");
    GameObject* fx = e.FindByPath("/Effect");
    auto* ps = fx->GetComponent<ParticleSystem>();
    Frames(3);
    // No particles are made while the object is inactive, however many frames pass.
    EXPECT_EQ(ps->ParticleCount(), 0);
    fx->SetActive(true);
    EXPECT_TRUE(ps->IsPlaying());
    // The burst is emitted during activation itself: no frame has run since SetActive.
    EXPECT_EQ(ps->ParticleCount(), 20);
    for (const Particle& p : ps->Particles()) {
        EXPECT_GE(p.startSize, 0.1f);
        EXPECT_LE(p.startSize, 0.3f);
    }
    Frames(20);  // 0.33 s: all still alive, no more are made
    EXPECT_EQ(ps->ParticleCount(), 20);
    Frames(12);  // past 0.5 s: emission over, the burst has died (lifetime 0.4 s)
    EXPECT_FALSE(ps->IsPlaying());
    EXPECT_EQ(ps->ParticleCount(), 0);
    // Disable switches off the whole object. That also makes the SetActive(true) below a real
    // change, which plays the effect again.
    EXPECT_FALSE(fx->ActiveSelf());  // stop action

    // Effects shrink it by writing the start-size range; the next particles follow.
    ps->startSize = {0, 0};
    fx->SetActive(true);
    for (const Particle& p : ps->Particles()) EXPECT_EQ(p.size, 0);
}

TEST_F(RenderTest, SteadyEmissionRunsForItsDurationAndLeavesTheGameRandomAlone) {
    Engine& e = StartWith(R"({"objects": [{"name": "Smoke", "components": [
        {"type": "ParticleSystem", "duration": 1, "startLifetime": 5, "burstCount": 0, "rateOverTime": 30,
         "shape": "Cone", "gravityModifier": -0.1}]}]})");
    auto* ps = e.FindByPath("/Smoke")->GetComponent<ParticleSystem>();
    Frames(60);
    // One second at 30 per second; the margin of 1 allows for rounding at the frame boundaries.
    EXPECT_NEAR(ps->ParticleCount(), 30, 1);
    Frames(60);
    // Two seconds in, no particle has reached its lifetime of 5, so an unchanged count means that
    // emission stopped after its duration, not that deaths made up for births.
    EXPECT_NEAR(ps->ParticleCount(), 30, 1);
    Random fresh(1);  // the engine's seed: particles draw from their own generator
    // Both generators must be at their first number. A single draw from the engine's generator by
    // the emission would shift its sequence and make the values differ.
    EXPECT_EQ(e.random().Next64(), fresh.Next64());
}

// [SECTION] Scene-file errors

TEST_F(RenderTest, BadRenderFieldsInSceneFilesSayWhatIsWrong) {
    // Face corner 9 with only three vertices: the mesh case below must pass on the parser's
    // message together with the file's path.
    test::WriteFile(assets / "Resources" / "Meshes" / "Bad.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n");
    struct Case {
        const char* component;
        const char* expected;
    };
    const Case kCases[] = {
        {R"({"type": "Camera", "cullingMask": ["Nope"]})", "Camera.cullingMask: unknown layer 'Nope'"},
        {R"({"type": "Camera", "clearFlags": "Sky"})", "Camera.clearFlags: unknown value 'Sky'"},
        {R"({"type": "MeshRenderer", "mesh": "teapot"})", "MeshRenderer.mesh: unknown mesh 'teapot'"},
        {R"({"type": "MeshRenderer", "mesh": "Meshes/Bad"})", "Resources/Meshes/Bad.obj: line 4: face refers to a missing vertex"},
        {R"({"type": "MeshRenderer", "materials": [{"colour": [1, 0, 0]}]})", "MeshRenderer.materials[0].colour: unknown material key"},
        {R"({"type": "MeshRenderer", "materials": ["Materials/None"]})", "no material asset Resources/Materials/None.json"},
        {R"({"type": "ParticleSystem", "startSize": [1]})", "ParticleSystem.startSize: expected a number or [min, max]"},
        {R"({"type": "TextMesh", "anchor": "Middle"})", "TextMesh.anchor: unknown value 'Middle'"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.component);
        Scene("Boot", std::string(R"({"objects": [{"name": "Thing", "components": [)") + c.component + "]}]}");
        // StartWith would not do here, because it expects the load to succeed.
        Engine& e = Start(R"({"scenes": ["Boot"]})");
        EXPECT_FALSE(e.LoadSceneNow(0));
        bool found = false;
        // The message and the object's path must stand in the same line, so that an error tells
        // both what is wrong and where. Other lines may be present.
        for (const auto& line : e.SceneErrors())
            found = found || (line.find(c.expected) != std::string::npos && line.find("/Thing") != std::string::npos);
        EXPECT_TRUE(found) << testing::PrintToString(e.SceneErrors());
    }
}

}  // namespace
}  // namespace hoist
