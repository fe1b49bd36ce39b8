// Up to 16 bodies made from arbitrary bytes (type, shape proxy, half extents
// with zeros, places with huge values and NaN, velocities, flags, handles to
// ignore) over the demo world, run for 20 steps with a body destroyed and
// another moved on the way, with broadphase queries, oriented-box tests and
// placement between steps. The step must finish, the pairing count must
// match the pairing list, and no body may be found after it is destroyed.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_Broadphase_System.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_Pairing.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "fuzz/driver/DoskFuzz.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace PEW = PhysicsEnvironmentWriter;

namespace
{
constexpr int MOST_BODIES = 16;
constexpr int STEPS = 20;

class Reader
{
public:
    Reader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    uint8_t Byte() { return m_i < m_n ? m_p[m_i++] : 0; }
    // Mostly small values; an escape byte 0xFF reads raw float bits.
    float Float()
    {
        const uint8_t uc = Byte();
        if (uc == 0xFF)
        {
            u32 u = 0;
            for (int i = 0; i < 4; ++i)
                u = (u << 8) | Byte();
            float f;
            std::memcpy(&f, &u, 4);
            return f;
        }
        return (static_cast<int>(uc) - 128) / 16.0f;
    }
    Orvan_Vector_3 Vector()
    {
        const float x = Float(), y = Float();
        return {x, y, Float()};
    }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_i = 0;
};

void Fail(const char* pszWhat)
{
    std::fprintf(stderr, "physics_scene: %s\n", pszWhat);
    std::abort();
}

void SetUp()
{
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    Orvan_CommandConsole::EarlyInitialise();
    Orvan_Physics_System::Initialise();
}

// The world's chunk is the same for every input: it is written once.
void LoadWorld()
{
    static const PEW::Layout s_xLayout = PEW::Build(PEW::DemoWorld());
    static const std::vector<u8> s_xBody = PEW::Body(s_xLayout);
    Orvan_Physics_Environment::s_xZone.Process(s_xBody.data(), static_cast<u32>(s_xBody.size()),
                                               PEW::Header(s_xLayout, s_xBody.size()));
}

void CheckCount()
{
    if (Orvan_Physics_Pairing::s_uNumberOfActivePairings != Orvan_Physics_Pairing::s_xPairingsList.GetCount())
        Fail("the active count and the pairing list differ");
}

void NotFound(const Orvan_Physics_RigidBodyInstance* pxGone)
{
    Orvan_Physics_Broadphase_Query q;
    const float f = 1e6f;
    q.MakeQuery({-f, f, -f, f, -f, f}, true, true, true, true);
    for (const Orvan_Physics_Broadphase_Entry* e = q.GetFirstEntry(); e; e = e->GetNextEntry())
        if (e->GetInstance() == pxGone)
            Fail("a destroyed body was found");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each input ends with a reset, so the system starts clean: one reset an
    // input keeps the work per input bounded by the steps.
    SetUp();
    LoadWorld();
    Reader r(data, size);
    const int iCount = r.Byte() % (MOST_BODIES + 1);
    std::unique_ptr<Orvan_Collision_Box> apxShapes[MOST_BODIES];
    Orvan_Physics_Object* apxObjects[MOST_BODIES] = {};
    for (int i = 0; i < iCount; ++i)
    {
        const uint8_t ucKind = r.Byte();
        const Orvan_Vector_3 h = r.Vector();
        apxShapes[i] = std::make_unique<Orvan_Collision_Box>(-h.x, h.x, -h.y, h.y, -h.z, h.z);
        Orvan_Physics_Object* px = Orvan_Physics_Object::Create(static_cast<ORVAN_PHYSICS_OBJECT_TYPE>(ucKind & 3));
        if (px == nullptr)
            continue;
        apxObjects[i] = px;
        px->SetCollisionObject(apxShapes[i].get());
        px->SetCollisionProxy(static_cast<Orvan_Physics_Object::COLLISION_PROXY>((ucKind >> 2) & 3));
        px->TeleportTo(r.Vector());
        px->SetVelocities(r.Vector(), r.Vector());
        px->SetElasticity(r.Float());
        px->SetFriction(r.Float());
        px->SetFeelsGravity(ucKind & 0x10);
        px->SetIgnoreDynamicObjects(ucKind & 0x20);
        px->SetActorsDontPushMe(ucKind & 0x40);
        if (ucKind & 0x80)
            px->SetHandleToIgnore(r.Byte() % MOST_BODIES);
        px->WakeUp();
    }
    Orvan_Timers::s_fGameTime = 0.02f;
    const int iDestroyAt = r.Byte() % STEPS, iMoveAt = r.Byte() % STEPS;
    for (int iStep = 0; iStep < STEPS; ++iStep)
    {
        Orvan_Physics_System::Update();
        CheckCount();
        if (iStep == iDestroyAt && iCount > 0 && apxObjects[0] != nullptr)
        {
            const Orvan_Physics_RigidBodyInstance* pxGone = apxObjects[0]->GetBody();
            Orvan_Physics_Object::Destroy(apxObjects[0]);
            apxObjects[0] = nullptr;
            NotFound(pxGone);
            CheckCount();
        }
        if (iStep == iMoveAt && iCount > 1 && apxObjects[1] != nullptr)
            apxObjects[1]->SetPosition(r.Vector());
        const Orvan_Vector_3 p = r.Vector();
        Orvan_Physics_Broadphase_Query q;
        q.MakeQuery({p.x - 2, p.x + 2, p.y - 2, p.y + 2, p.z - 2, p.z + 2}, true, true, true, true);
        q.MakeQuery_StandardActorMovement({p.x - 1, p.x + 1, p.y - 1, p.y + 1, p.z - 1, p.z + 1}, true, true, true);
        Orvan_AMatrix3x3 I;
        I.Identity();
        const Orvan_OBB xBox(Orvan_AVector3(1, 1, 1), Orvan_AVector3(p), I);
        Orvan_Physics_System::DoesOBBIntersectDynamicObjects(xBox, -1);
        Orvan_Physics_Broadphase_System::DoesOBBIntersectStaticObjects(xBox, -1);
        const Orvan_Collision_Box xPlace(-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f);
        Orvan_Physics_System::CanPlaceObjectAt(p, xPlace, 0, -1, 0xFFFF, true, true);
    }
    Orvan_Physics_System::Reset();
    CheckCount();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    auto F = [](float f) { return static_cast<uint8_t>(static_cast<int>(f * 16.0f) + 128); };
    std::vector<std::vector<uint8_t>> seeds;
    // Two boxes head on over the floor, a sphere dropped on a static box, a
    // stack of two, and an actor by a crate it cannot push.
    {
        std::vector<uint8_t> s = {6};
        auto Body = [&](uint8_t ucKind, float hx, float x, float y, float z, float vx, float vy) {
            for (uint8_t u : {ucKind, F(hx), F(hx), F(hx), F(x), F(y), F(z), F(vx), F(vy), F(0), F(0), F(0), F(0), F(0),
                              F(1), F(0.5f)})
                s.push_back(u);
        };
        Body(2 | 0x10, 0.5f, -2, -0.5f, 0, 5, 0);
        Body(2 | 0x10, 0.5f, 2, -0.5f, 0, -5, 0);
        Body(2 | 4 | 0x10, 0.5f, 0, -3, 3, 0, 0);
        Body(0, 0.5f, 0, -0.5f, 3, 0, 0);
        Body(1, 0.5f, -3, -0.6f, -3, 2, 0);
        Body(2 | 0x40, 0.5f, -2, -0.5f, -3, 0, 0);
        s.push_back(5);
        s.push_back(9);
        seeds.push_back(s);
    }
    // Raw values: NaN, huge places, zero sizes.
    {
        std::vector<uint8_t> s = {4};
        auto Raw = [&](float f) {
            u32 u;
            std::memcpy(&u, &f, 4);
            s.push_back(0xFF);
            for (int k = 3; k >= 0; --k)
                s.push_back(static_cast<uint8_t>(u >> (8 * k)));
        };
        for (int i = 0; i < 4; ++i)
        {
            s.push_back(static_cast<uint8_t>(i == 0 ? 2 : (i == 1 ? 4 | 2 : 3)));
            Raw(i == 2 ? 0.0f : 0.5f);
            Raw(0.5f);
            Raw(i == 3 ? 0.0f : 0.5f);
            Raw(i == 0 ? std::nanf("") : 1e30f * static_cast<float>(i));
            Raw(0.0f);
            Raw(0.0f);
            for (int k = 0; k < 8; ++k)
                s.push_back(F(0.25f * k));
        }
        seeds.push_back(s);
    }
    seeds.push_back({});
    seeds.push_back({16});
    return seeds;
}
