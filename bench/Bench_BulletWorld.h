#pragma once
// Bullet's side of the physics benchmarks: a world with the default
// collision configuration, a dynamic-tree broadphase and the sequential-
// impulse solver at 10 iterations, gravity 10 along +y (world y points
// down), and unit-mass boxes of one size matched to our bodies: damping
// (1 - d)^dt giving our per-step drag (0.999 of the velocity and 0.99 of the
// spin kept per step), restitution 0, friction 1, sleeping below 0.25 units
// and 2.5 radians per second.
#if defined(DOSK_HAVE_BULLET)
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

class Bench_BulletWorld
{
public:
    Bench_BulletWorld(float fHalfExtent, float fSlice)
        : m_xDispatcher(&m_xConfiguration),
          m_xWorld(&m_xDispatcher, &m_xBroadphase, &m_xSolver, &m_xConfiguration),
          m_xBox(btVector3(fHalfExtent, fHalfExtent, fHalfExtent)), m_fSlice(fSlice)
    {
        m_xWorld.setGravity(btVector3(0, 10, 0));
        m_xWorld.getSolverInfo().m_numIterations = 10;
    }
    ~Bench_BulletWorld() { Clear(); }

    void AddBox(const btVector3& xAt, const btVector3& xSpin)
    {
        btVector3 xInertia(0, 0, 0);
        m_xBox.calculateLocalInertia(1.0f, xInertia);
        btTransform xPlace;
        xPlace.setIdentity();
        xPlace.setOrigin(xAt);
        m_apxMotions.push_back(std::make_unique<btDefaultMotionState>(xPlace));
        btRigidBody::btRigidBodyConstructionInfo xInfo(1.0f, m_apxMotions.back().get(), &m_xBox, xInertia);
        xInfo.m_linearDamping = 1.0f - std::pow(0.999f, 1.0f / m_fSlice);
        xInfo.m_angularDamping = 1.0f - std::pow(0.99f, 1.0f / m_fSlice);
        xInfo.m_restitution = 0.0f;
        xInfo.m_friction = 1.0f;
        xInfo.m_linearSleepingThreshold = 0.25f;
        xInfo.m_angularSleepingThreshold = 2.5f;
        m_apxBodies.push_back(std::make_unique<btRigidBody>(xInfo));
        m_apxBodies.back()->setAngularVelocity(xSpin);
        m_xWorld.addRigidBody(m_apxBodies.back().get());
    }

    void Clear()
    {
        for (auto& px : m_apxBodies)
            m_xWorld.removeRigidBody(px.get());
        m_apxBodies.clear();
        m_apxMotions.clear();
    }

    void Step() { m_xWorld.stepSimulation(m_fSlice, 1, m_fSlice); }

    btDiscreteDynamicsWorld& GetWorld() { return m_xWorld; }
    const std::vector<std::unique_ptr<btRigidBody>>& GetBodies() const { return m_apxBodies; }

private:
    btDefaultCollisionConfiguration m_xConfiguration;
    btCollisionDispatcher m_xDispatcher;
    btDbvtBroadphase m_xBroadphase;
    btSequentialImpulseConstraintSolver m_xSolver;
    btDiscreteDynamicsWorld m_xWorld;
    btBoxShape m_xBox;
    float m_fSlice;
    std::vector<std::unique_ptr<btDefaultMotionState>> m_apxMotions;
    std::vector<std::unique_ptr<btRigidBody>> m_apxBodies;
};
#endif
