#pragma once
// The game's answers to the animation system's hooks.

class Orvan_Hierarchy_Skin;

class Dosk_Animation_System
{
public:
    static void InstallHooks();
    // The game draws its models with the engine's plain skin.
    static Orvan_Hierarchy_Skin* AllocateSkin();
    // The game's animation tables have one state.
    static int ConvertHashToAnimState(unsigned int uHash);
};
