#include "engine/input/Orvan_Input.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Input::Initialise() {}

void Orvan_Input::Shutdown() {}

void Orvan_Input::Update() {}
