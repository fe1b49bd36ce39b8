#pragma once
// The game's meta GUIDs in the entity system's delivery, teleports and
// attraction pulses. Until they exist no GUID is a meta GUID: every call
// answers false and the engine's own handling runs.

struct Orvan_Message;
class Orvan_Quat;
class Orvan_ServerNode_GamesceneAttractor;
class Orvan_Vector_3;

class Dosk_Entity_System
{
public:
    static bool DeliverMessageToMetaGUID(const Orvan_Message* pxMessage);
    static bool TeleportServerEntity(unsigned int uGUID, const Orvan_Vector_3& rxPosition,
                                     const Orvan_Quat& rxOrientation);
    static bool SendAttractionPulseToMetaGUID(unsigned int uGUID,
                                              const Orvan_ServerNode_GamesceneAttractor* pxAttractor);
};
