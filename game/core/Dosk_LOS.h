#pragma once
// The game's ray queries: the environment, then the game's own object lists
// into a shared output of their own. A result holds until the next query.
// Objects whose rays pass, without a body or with an ignored body are left
// out. Physics objects and lifts are tested; see-saws and actors have no
// lists yet.
#include "engine/physics/Orvan_LOS.h"

class Dosk_LOS
{
public:
    static Orvan_LOS_OutputData* TestAgainstEnvironmentAndStatics(const Orvan_LOS_InputData* pxInput);
    static Orvan_LOS_OutputData* TestAgainstEverythingExceptActors(const Orvan_LOS_InputData* pxInput);
    static Orvan_LOS_OutputData* TestAgainstEverythingExceptActorsAndAwakeHooObjects(const Orvan_LOS_InputData* pxInput);
    static Orvan_LOS_OutputData* TestAgainstPhysicsObjectsLiftsSeeSawsAndActors(const Orvan_LOS_InputData* pxInput);

    static Orvan_LOS_OutputData s_xOutputData;

private:
    static Orvan_LOS_OutputData* TestEnvironment(const Orvan_LOS_InputData* pxInput);
};
