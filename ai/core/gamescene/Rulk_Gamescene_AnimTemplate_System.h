#pragma once
// The registry of the level's animation templates, in chunk order, and the
// clock that gamescene sequences run on.
#include "engine/core/Orvan_Types.h"

class Rulk_Gamescene_AnimTemplate;

class Rulk_Gamescene_AnimTemplate_System
{
public:
    // No templates.
    static void Initialise();
    // Both destroy every template and leave the registry empty.
    static void Shutdown();
    static void Reset();

    // Room for n templates (the old ones are destroyed); false when none
    // could be had.
    static bool AllocateAnimTemplatePointers(u32 uCount);
    static void SetAnimTemplatePointer(u32 uIndex, Rulk_Gamescene_AnimTemplate* pxTemplate);
    // The first template with the id; -1 when none.
    static int GetIndexFromUniqueID(u32 uUniqueID);
    // Null outside the registry.
    static Rulk_Gamescene_AnimTemplate* GetAnimTemplate(u32 uIndex);
    // The template of a unique id; null when none (or the id is -1).
    static Rulk_Gamescene_AnimTemplate* FindAnimTemplate(u32 uUniqueID);
    // The server's absolute time in a network game, else local scaled time.
    static float GetTimeForAnimSequence();

    static u32 s_uNumberOfAnimTemplates;
    static Rulk_Gamescene_AnimTemplate** s_ppxAnimTemplates;
};
