#include "engine/physics/Orvan_Physics_Pairing.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Orvan_Physics_Pairing::s_uNumberOfActivePairings = 0;

bool Orvan_Physics_Pairing::Update() { return true; }

void Orvan_Physics_Pairing::Delete(Orvan_Physics_Pairing*) {}

void Orvan_Physics_Pairing::DeleteAll() {}

void Orvan_Physics_Pairing::DeleteAllUsing(const Orvan_Physics_RigidBodyInstance*) {}

void Orvan_Physics_Pairing::RemoveBrokenParings() {}
