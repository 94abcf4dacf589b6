// The library's soft-body ropes under the benchmark's hanging load. Only this file and
// the physics world's own sources see the library.

#include "platform/physics/soft_rope_reference.h"

#include <btBulletDynamicsCommon.h>
#include <BulletSoftBody/btDefaultSoftBodySolver.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace hoist {

// The world holds plain pointers to the locals declared here. Settling frames run untimed, then
// each measured frame is timed and its stretch taken.
SoftRopeFigures RunSoftRopeReference(SoftRopeSetting setting, const SoftRopeScene& scene) {
    btSoftBodyRigidBodyCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDefaultSoftBodySolver softSolver;
    btSoftRigidDynamicsWorld world(&dispatcher, &broadphase, &solver, &config, &softSolver);
    const btVector3 gravity(0, -9.81f, 0);
    world.setGravity(gravity);
    // Soft bodies take their gravity from this record and not from setGravity, so it is set in
    // both places.
    btSoftBodyWorldInfo& info = world.getWorldInfo();
    info.m_gravity = gravity;
    info.m_broadphase = &broadphase;
    info.m_dispatcher = &dispatcher;
    info.m_sparsesdf.Initialize();

    const btVector3 half(2, 0.5f, 1);
    btBoxShape box(half);
    btVector3 inertia;
    box.calculateLocalInertia(scene.loadMass, inertia);
    btDefaultMotionState motion(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, 0)));
    btRigidBody load(btRigidBody::btRigidBodyConstructionInfo(scene.loadMass, &motion, &box, inertia));
    // The load never goes to sleep, so even a box hanging still costs solver work in the measured
    // frames.
    load.setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(&load);

    std::vector<std::unique_ptr<btSoftBody>> ropes;
    for (float x : {-1.8f, 1.8f})
        for (float z : {-0.8f, 0.8f}) {
            const btVector3 bottom(x, half.y(), z);
            // CreateRope is given the number of nodes between the two ends, hence segments - 1
            // below: 20 segments make 21 nodes, 0.25 apart at length 5. Node 0, the top, is the
            // fixed one.
            const btVector3 top = bottom + btVector3(0, scene.ropeLength, 0);
            // Nodes from the top (fixed) to the bottom, anchored to the load.
            std::unique_ptr<btSoftBody> rope(
                btSoftBodyHelpers::CreateRope(info, top, bottom, scene.segments - 1, /*fixeds=*/1));
            rope->setTotalMass(scene.ropeMassPerLength * scene.ropeLength);
            rope->m_materials[0]->m_kLST = 1;
            rope->m_cfg.piterations = setting.iterations;
            rope->m_cfg.kAHR = 1;
            rope->m_cfg.kDP = 0.001f;
            // The last node is the bottom end, because the rope was made from the top down.
            rope->appendAnchor(rope->m_nodes.size() - 1, &load, false, 1);
            world.addSoftBody(rope.get());
            ropes.push_back(std::move(rope));
        }

    const float dt = 1.0f / 60.0f;
    const int substeps = std::max(1, setting.substeps);
    // Mean over the ropes of path length over rest length, less one. The path is summed from node
    // to node, so a bent rope counts its whole curve: 5.025 for a rope of 5 gives 0.005.
    auto stretch = [&] {
        double sum = 0;
        for (const auto& rope : ropes) {
            double length = 0;
            for (int i = 1; i < rope->m_nodes.size(); ++i)
                length += (rope->m_nodes[i].m_x - rope->m_nodes[i - 1].m_x).length();
            sum += length / scene.ropeLength - 1;
        }
        return sum / static_cast<double>(ropes.size());
    };
    // One call covers a frame in `substeps` equal steps: with 4, they are 1/240 s each.
    for (int i = 0; i < scene.settleFrames; ++i) world.stepSimulation(dt, substeps, dt / static_cast<float>(substeps));

    SoftRopeFigures out;
    double seconds = 0;
    for (int i = 0; i < scene.frames; ++i) {
        // The clock covers the world step alone; measuring the stretch stays outside it.
        auto start = std::chrono::steady_clock::now();
        world.stepSimulation(dt, substeps, dt / static_cast<float>(substeps));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double s = stretch();
        out.meanStretch += s;
        out.worstStretch = std::max(out.worstStretch, s);
    }
    // At least 1, so that no measured frames give zero figures and not a division by zero.
    const int n = std::max(1, scene.frames);
    out.meanStretch /= n;
    out.microsPerFrame = seconds * 1e6 / n;
    // Taken out by hand because the ropes and the load are destroyed before the world, whose
    // destructor still goes through the objects it holds.
    for (auto& rope : ropes) world.removeSoftBody(rope.get());
    world.removeRigidBody(&load);
    return out;
}

}  // namespace hoist
