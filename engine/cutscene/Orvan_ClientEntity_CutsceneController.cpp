#include "engine/cutscene/Orvan_ClientEntity_CutsceneController.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_CutsceneController::Orvan_ClientEntity_CutsceneController()
{
    SetClassification(CLASSIFICATION);
    AddToUpdateableList();
}

Orvan_ClientEntity_CutsceneController::~Orvan_ClientEntity_CutsceneController() { RemoveFromUpdateableList(false); }
