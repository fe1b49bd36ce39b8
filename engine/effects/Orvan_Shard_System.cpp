/*
 * Runs short-lived effects made of triangular shards, from creation through ageing and fading to
 * release. Each effect holds pointers to shards taken from one shared pool, and the effects
 * themselves live in a second pool addressed by handle. Update gathers time, steps and ages the
 * shards and marks an effect finished when none are left; the next Render pass releases it, so
 * both passes have to run. Callers create an effect, look it up by handle and add shards before
 * its next step, since an empty effect is finished by that step.
 */
#include "engine/effects/Orvan_Shard_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResizingMempool.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/core/Orvan_TrackingHandlePool.h"
#include "engine/effects/Orvan_Corona_System.h"
#include "engine/render/Orvan_Camera.h"

#include <algorithm>
#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ResizingMempool* Orvan_Shard_System::s_pxShardPool = nullptr;
Orvan_TrackingHandlePool<Orvan_Shard_Effect>* Orvan_Shard_System::s_pxShardEffectList = nullptr;
int Orvan_Shard_System::s_iNumberOfActiveShards = 0;

namespace
{
// A step runs once this much scaled game time has gathered.
constexpr float STEP_TIME = 0.04f;
constexpr float MOVING_SQUARED = 0.000001f;
constexpr float EDGE_SPREAD = 10.0f;
constexpr float REST_SPEED_SQUARED = 0.75f;
constexpr float LIFT = 13.0f;
// Starts the bounds inside out, so that the first corner replaces both ends.
constexpr float NO_BOUND = 1.0e30f;
} // namespace

void Orvan_Shard::StepVelocities(float dt)
{
    int aiMoving[3];
    int iMoving = 0;
    for (int k = 0; k < 3; ++k)
    {
        Orvan_Vector_3& v = m_axVelocities[k];
        if ((v * dt).LengthSquared() >= MOVING_SQUARED)
        {
            // The halving is per step and does not scale with dt, unlike the lift added at the
            // end.
            v.x *= 0.5f;
            v.z *= 0.5f;
            aiMoving[iMoving++] = k;
        }
        else
        {
            // The corner's move over the step, at its old speed slowed by
            // drag; corners are not moved, so that move is 0.
            const float fSpeed = v.Length() * (1.0f - 0.025f * dt);
            Orvan_Vector_3 xMove(0.0f, 0.0f, 0.0f);
            xMove.Normalise();
            v = xMove * fSpeed;
        }
    }
    // The edges are handled in turn, so a later edge sees velocities an earlier one has already
    // changed.
    static constexpr int aaiEdges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (const auto& e : aaiEdges)
    {
        Orvan_Vector_3& va = m_axVelocities[e[0]];
        Orvan_Vector_3& vb = m_axVelocities[e[1]];
        const Orvan_Vector_3 d = vb - va;
        if (d.LengthSquared() > EDGE_SPREAD * EDGE_SPREAD)
        {
            // Pulls the two ends together by a quarter of their difference each, halving it: 0 and
            // 12 along one axis become 3 and 9.
            va = va + d * 0.25f;
            vb = vb - d * 0.25f;
        }
    }
    // Takes the first two moving corners after damping: speeds of 0.6 and 0.6 give 0.72, which is
    // below the limit. With fewer than two moving, the shard is not put to rest here.
    if (iMoving >= 2 && m_axVelocities[aiMoving[0]].LengthSquared() + m_axVelocities[aiMoving[1]].LengthSquared() <
                            REST_SPEED_SQUARED)
        m_fRestTimer = m_fLife;
    for (Orvan_Vector_3& v : m_axVelocities)
        v.y += LIFT * dt;
}

Orvan_Shard_Effect::~Orvan_Shard_Effect()
{
    // The shards belong to the effect, so they go back to the pool here. The shard pool must
    // therefore outlive the effects.
    for (int i = 0; i < m_iShardCount; ++i)
        Orvan_Shard_System::DeallocateShard(m_apxShards[i]);
    m_iShardCount = 0;
}

// Returns false, with the effect unchanged, when it is full or no shard can be had.
bool Orvan_Shard_Effect::AddShard(const Orvan_Vector_3 (&axPositions)[3], const Orvan_Vector_3 (&axVelocities)[3],
                                  const float (&afU)[3], const float (&afV)[3], float fLife)
{
    if (m_iShardCount >= static_cast<int>(MAX_SHARDS))
        return false;
    Orvan_Shard* p = Orvan_Shard_System::AllocateShard();
    if (!p)
        return false;
    p->m_fLife = fLife;
    p->m_fRestTimer = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        p->m_axPositions[k] = axPositions[k];
        p->m_axVelocities[k] = axVelocities[k];
        p->m_afU[k] = afU[k];
        p->m_afV[k] = afV[k];
        // Length k runs from corner k to the next one, wrapping round: 0 to 1, 1 to 2, 2 to 0, the
        // same order StepVelocities uses for its edges.
        p->m_afEdgeRestLengths[k] = (axPositions[(k + 1) % 3] - axPositions[k]).Length();
    }
    m_apxShards[m_iShardCount++] = p;
    // An effect that ran empty comes back to life if a shard is added before Render releases it.
    m_uFlags &= ~FLAG_FINISHED;
    return true;
}

void Orvan_Shard_Effect::Update()
{
    m_fAccumulatedTime += Orvan_Timers::s_fGameTime;
    const float s = Orvan_Timers::s_bSystemPause ? 0.0f : Orvan_Timers::s_fGameTimeScale;
    // At scale 1, frames of 0.016 gather to 0.048 on the third and the step uses all of it, with
    // no remainder kept. While paused the threshold is 0, and the second test then prevents a step
    // of no length.
    if (m_fAccumulatedTime < STEP_TIME * s || m_fAccumulatedTime == 0.0f)
        return;
    const float dt = m_fAccumulatedTime;
    m_fAccumulatedTime = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        // Each axis keeps its minimum at 2k and its maximum at 2k + 1, the layout Render reads.
        m_afBounds[2 * k] = NO_BOUND;
        m_afBounds[2 * k + 1] = -NO_BOUND;
    }
    int i = 0;
    while (i < m_iShardCount)
    {
        Orvan_Shard* p = m_apxShards[i];
        if (p->m_fRestTimer <= 0.0f)
            p->StepVelocities(dt);
        // Corners are counted before the life test, so a shard that dies in this step still widens
        // the bounds.
        for (const Orvan_Vector_3& c : p->m_axPositions)
        {
            const float af[3] = {c.x, c.y, c.z};
            for (int k = 0; k < 3; ++k)
            {
                m_afBounds[2 * k] = std::min(m_afBounds[2 * k], af[k]);
                m_afBounds[2 * k + 1] = std::max(m_afBounds[2 * k + 1], af[k]);
            }
        }
        p->m_fLife -= dt;
        p->m_fRestTimer -= dt;
        if (p->m_fLife <= 0.0f)
        {
            Orvan_Shard_System::DeallocateShard(p);
            // The last shard fills the gap and i stays put, so the moved shard still gets its turn
            // in this step. Shard order is not preserved.
            m_apxShards[i] = m_apxShards[--m_iShardCount];
            m_apxShards[m_iShardCount] = nullptr;
        }
        else
        {
            ++i;
        }
    }
    if (m_iShardCount == 0)
        m_uFlags |= FLAG_FINISHED;
    else if (m_apxShards[0]->m_fLife < m_fFadeLife)
        m_fFade = (m_fFadeLife - m_apxShards[0]->m_fLife) / m_fFadeLife;
}

void Orvan_Shard_Effect::Render()
{
    const Orvan_Vector_3 xMin(m_afBounds[0], m_afBounds[2], m_afBounds[4]);
    const Orvan_Vector_3 xMax(m_afBounds[1], m_afBounds[3], m_afBounds[5]);
    const Orvan_Vector_3 xCentre = (xMin + xMax) * 0.5f;
    // Half the diagonal gives a sphere round the whole box: sides of 2, 2 and 1 have a diagonal of
    // 3 and a radius of 1.5.
    const float fRadius = (xMax - xMin).Length() * 0.5f;
    unsigned int uMask = 0;
    const int iCameras = std::min(Orvan_Camera::GetNumberOfCameras(), static_cast<int>(Orvan_Camera::MAX_CAMERAS));
    for (int i = 0; i < iCameras; ++i)
    {
        Orvan_Camera::SetCameraIndex(static_cast<unsigned int>(i));
        // Bit i stands for camera i. Platform_Render is called once with all the cameras that see
        // the sphere, not once per camera.
        if (Orvan_Camera::IsCameraActive() && Orvan_Corona_System::SphereInView(xCentre, fRadius))
            uMask |= 1u << i;
    }
    if (uMask != 0)
        Platform_Render(uMask);
}

u32 Orvan_Shard_Effect::VertexColour() const
{
    const float fAlpha = static_cast<float>(m_uColour >> 24) * (1.0f - m_fFade);
    // Moves alpha from the top byte to the bottom and fades it: 0x80FF4020 at fade 0.75 has alpha
    // 128 * 0.25 = 32 and becomes 0xFF402020.
    return (m_uColour << 8) | static_cast<u32>(std::clamp(std::lround(fAlpha), 0l, 255l));
}

void Orvan_Shard_System::Initialise()
{
    s_iNumberOfActiveShards = 0;
    delete s_pxShardEffectList;
    delete s_pxShardPool;
    s_pxShardPool = new Orvan_ResizingMempool(SHARDS_PER_NODE, sizeof(Orvan_Shard), alignof(Orvan_Shard));
    s_pxShardEffectList = new Orvan_TrackingHandlePool<Orvan_Shard_Effect>(EFFECTS_PER_BLOCK);
}

void Orvan_Shard_System::Reset()
{
    if (s_pxShardEffectList)
        s_pxShardEffectList->Clear();
    // Must follow the clearing, because effects destroyed there return their shards through
    // DeallocateShard, which lowers this count.
    s_iNumberOfActiveShards = 0;
    if (s_pxShardPool && s_pxShardPool->IsFirstNodeEmpty())
        s_pxShardPool->FreeAll();
}

void Orvan_Shard_System::Shutdown()
{
    // The effects go before the pool, since their destructors hand shards back to it.
    delete s_pxShardEffectList;
    s_pxShardEffectList = nullptr;
    s_iNumberOfActiveShards = 0;
    delete s_pxShardPool;
    s_pxShardPool = nullptr;
}

Orvan_Shard* Orvan_Shard_System::AllocateShard()
{
    if (!s_pxShardPool)
        return nullptr;
    void* p = s_pxShardPool->Allocate();
    if (!p)
        return nullptr;
    ++s_iNumberOfActiveShards;
    // The pool gives raw memory, so the shard is constructed in place.
    return ::new (p) Orvan_Shard();
}

void Orvan_Shard_System::DeallocateShard(Orvan_Shard* pxShard)
{
    if (s_pxShardPool && pxShard)
        s_pxShardPool->Free(pxShard);
    --s_iNumberOfActiveShards;
}

int Orvan_Shard_System::CreateEffect(u32 uColour, int iTexture, float fFadeLife)
{
    if (!s_pxShardEffectList)
        return -1;
    const int iHandle = s_pxShardEffectList->Allocate();
    Orvan_Shard_Effect* p = s_pxShardEffectList->GetPointer(iHandle);
    if (!p)
        return -1;
    p->m_uColour = uColour;
    p->m_iTexture = iTexture;
    p->m_fFadeLife = fFadeLife;
    // RenderCallback releases the effect by this handle, so it must be stored before the effect
    // can finish.
    p->m_iHandle = iHandle;
    return iHandle;
}

Orvan_Shard_Effect* Orvan_Shard_System::GetEffect(int iHandle)
{
    return s_pxShardEffectList ? s_pxShardEffectList->GetPointer(iHandle) : nullptr;
}

void Orvan_Shard_System::Update()
{
    if (!s_pxShardEffectList)
        return;
    s_pxShardEffectList->ForEach([](int, Orvan_Shard_Effect& rxEffect) {
        // A finished effect waits untouched for the next Render, which releases it.
        if (!(rxEffect.m_uFlags & Orvan_Shard_Effect::FLAG_FINISHED))
            rxEffect.Update();
    });
}

void Orvan_Shard_System::Render()
{
    Platform_BeginRender();
    if (s_pxShardEffectList)
        s_pxShardEffectList->ForEach([](int, Orvan_Shard_Effect& rxEffect) { RenderCallback(&rxEffect); });
    Platform_EndRender();
}

// Expects the effect list to exist, as it does when called from Render. The release happens while
// the list is being walked, so ForEach has to allow the current entry to go.
void Orvan_Shard_System::RenderCallback(Orvan_Shard_Effect* pxEffect)
{
    if (pxEffect->m_uFlags & Orvan_Shard_Effect::FLAG_FINISHED)
        s_pxShardEffectList->Release(pxEffect->m_iHandle);
    else
        pxEffect->Render();
}
