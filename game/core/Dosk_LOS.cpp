/*
 * Answers ray queries by combining the engine's environment test with tests against the game's
 * physics objects and lifts. Each public query first copies the environment result into the shared
 * output, then passes that same output to the objects its filter lets through. The returned
 * pointer refers to that shared output, so a caller must copy what it needs before the next query
 * overwrites it.
 */
#include "game/core/Dosk_LOS.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/objects/Dosk_ServerEntity_Lift.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_LOS_OutputData Dosk_LOS::s_xOutputData;

namespace
{
enum Filter
{
    ANY,
    STATIC_ONLY,
    NOT_AWAKE_HAND_POWER_OBJECTS,
};

// Bit 30 of the game's object flags: the hand power can pick the object up.
constexpr u32 OBJECT_CAN_BE_PICKED_UP = 0x40000000u;

// One object through its engine part, unless the query leaves it out.
void TestObject(const Orvan_ServerEntity_PhysicalObject& rxObject, const Orvan_LOS_InputData* pxInput, Filter eFilter,
                bool bPickable)
{
    // These checks come before the filters, so they hold for every query, and the null check also
    // protects the IsAsleep call below.
    const Orvan_Physics_Object* pxBody = rxObject.GetPhysicsObject();
    const u32 uFlags = rxObject.GetPhysicalObjectFlags();
    if ((uFlags & Orvan_ServerEntity_PhysicalObject::FLAG_LOS_PASSES) || !pxBody || pxBody->IsIgnore())
        return;
    if (eFilter == STATIC_ONLY && !(uFlags & Orvan_ServerEntity_PhysicalObject::FLAG_STATIC))
        return;
    // A pickable object is skipped only while awake: asleep it is still tested, and an object
    // without the pickable bit is tested in either state.
    if (eFilter == NOT_AWAKE_HAND_POWER_OBJECTS && bPickable && !pxBody->IsAsleep())
        return;
    rxObject.LOSTest(pxInput, &Dosk_LOS::s_xOutputData);
}

void TestPhysicsObjects(const Orvan_LOS_InputData* pxInput, Filter eFilter)
{
    Dosk_ServerEntity_PhysicsObject::s_xList.ForEach([&](Dosk_ServerEntity_PhysicsObject* p) {
        TestObject(*p, pxInput, eFilter, (p->GetObjectFlags() & OBJECT_CAN_BE_PICKED_UP) != 0);
    });
}

void TestLifts(const Orvan_LOS_InputData* pxInput)
{
    // Lifts pass false for pickable and use ANY, so an awake lift still counts in the query that
    // leaves out awake pickable objects.
    Dosk_ServerEntity_Lift::s_xList.ForEach([&](Dosk_ServerEntity_Lift* p) { TestObject(*p, pxInput, ANY, false); });
}
} // namespace

Orvan_LOS_OutputData* Dosk_LOS::TestEnvironment(const Orvan_LOS_InputData* pxInput)
{
    // This assignment replaces the whole output, so it has to run before the object tests; run
    // after them, it would discard their results.
    s_xOutputData = *Orvan_LOS::TestAgainstEnvironment(pxInput);
    return &s_xOutputData;
}

Orvan_LOS_OutputData* Dosk_LOS::TestAgainstEnvironmentAndStatics(const Orvan_LOS_InputData* pxInput)
{
    TestEnvironment(pxInput);
    // With a null input the object lists are skipped and the environment result stands alone.
    if (pxInput)
        TestPhysicsObjects(pxInput, STATIC_ONLY);
    return &s_xOutputData;
}

Orvan_LOS_OutputData* Dosk_LOS::TestAgainstEverythingExceptActors(const Orvan_LOS_InputData* pxInput)
{
    TestEnvironment(pxInput);
    if (pxInput)
    {
        TestPhysicsObjects(pxInput, ANY);
        TestLifts(pxInput);
    }
    return &s_xOutputData;
}

Orvan_LOS_OutputData* Dosk_LOS::TestAgainstEverythingExceptActorsAndAwakeHooObjects(const Orvan_LOS_InputData* pxInput)
{
    TestEnvironment(pxInput);
    if (pxInput)
    {
        TestPhysicsObjects(pxInput, NOT_AWAKE_HAND_POWER_OBJECTS);
        TestLifts(pxInput);
    }
    return &s_xOutputData;
}

Orvan_LOS_OutputData* Dosk_LOS::TestAgainstPhysicsObjectsLiftsSeeSawsAndActors(const Orvan_LOS_InputData* pxInput)
{
    TestEnvironment(pxInput);
    if (pxInput)
    {
        TestPhysicsObjects(pxInput, ANY);
        TestLifts(pxInput);
    }
    return &s_xOutputData;
}
