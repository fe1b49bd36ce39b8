#include "engine/physics/Orvan_Physics_RestFrame.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Physics_RestFrame::Initialise() {}

void Orvan_Physics_RestFrame::Reset() {}

void Orvan_Physics_RestFrame::Shutdown() {}

void Orvan_Physics_RestFrame::UpdateAll() {}

Orvan_Physics_RestFrame* Orvan_Physics_RestFrame::Create(Orvan_Physics_RigidBodyInstance*) { return nullptr; }

void Orvan_Physics_RestFrame::Destroy(Orvan_Physics_RestFrame*) {}

void Orvan_Physics_RestFrame::Link() {}

void Orvan_Physics_RestFrame::Unlink() {}

void Orvan_Physics_RestFrame::TransformPosition(Orvan_AVector3&) const {}

void Orvan_Physics_RestFrame::TransformOrientation(Orvan_AMatrix3x3&) const {}
