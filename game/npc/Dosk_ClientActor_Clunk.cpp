/*
 * Ties one looping sound to one animation. Each frame Update compares the current animation
 * controller with ANIM_WITH_SOUND, then moves the sound with the actor, starts it or stops it, and
 * goes on to the NPC's own frame. The handle m_iLoopSound, -1 before a first start, carries the
 * sound from frame to frame and to the destructor.
 */
#include "game/npc/Dosk_ClientActor_Clunk.h"

#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/sound/Orvan_Sound_Event_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientActor_Clunk::~Dosk_ClientActor_Clunk()
{
    if (m_iLoopSound != -1)
        Orvan_Sound_Event_System::Stop(m_iLoopSound);
}

void Dosk_ClientActor_Clunk::Update()
{
    const Orvan_AnimationController_Animation* pxController = GetCurrentAnimationController();
    if (pxController != nullptr && pxController->GetID() == ANIM_WITH_SOUND)
    {
        // A handle whose sound has ended falls to the else, so the sound starts anew while the
        // animation is still current.
        if (m_iLoopSound != -1 && Orvan_Sound_Event_System::IsPlaying(m_iLoopSound))
            Orvan_Sound_Event_System::UpdatePosition(m_iLoopSound, GetCurrentPosition());
        else
        {
            const Orvan_Vector_3 xHere = GetCurrentPosition();
            Orvan_Sound_Event_System::PlayEvent(Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(LOOP_SOUND, false),
                                                &m_iLoopSound, &xHere, 1.0f);
        }
    }
    else if (m_iLoopSound != -1)
        Orvan_Sound_Event_System::Stop(m_iLoopSound);
    Dosk_ClientActor_NPC::Update();
}
