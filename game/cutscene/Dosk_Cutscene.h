#pragma once
// The game's cutscene: while one with a game flag plays, the AI actors are
// put into cutscene mode (halted, and hidden with the stronger flag).
#include "engine/cutscene/Orvan_Cutscene.h"

class Dosk_Cutscene : public Orvan_Cutscene
{
public:
    static constexpr u16 MSG_CUTSCENE_MODE = 0x8049;
    static constexpr u32 MODE_ENTER = 0x80000000;
    static constexpr u32 MODE_HIDE = 0x40000000;
    static constexpr u32 MODE_HALT = 0x20000000;

    explicit Dosk_Cutscene(const Orvan_String& xName) : Orvan_Cutscene(xName) {}
    ~Dosk_Cutscene() override;

    void Initialise() override;
    void Finish() override;

    // The engine's hook: a game cutscene for every type.
    static Orvan_Cutscene* Project_AllocateCutscene(int iType, const Orvan_String& xName);
    static void InstallHooks();

    // The value a start (or finish) sends for the flags; 0 for none.
    static u32 ModeValue(u32 uFlags, bool bStart);

private:
    static void SendCutsceneMode(u32 uValue);
};
