#pragma once
// The server base of level logic that other entities switch on and off: the
// active flag (which also decides the update list) and the five control
// messages, 2 destroy, 3 activate, 4 deactivate, 5 trigger and 0xA untrigger.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_Message.h"

class Orvan_ServerEntity_Activatable : public Orvan_Entity_Server
{
public:
    enum : u16
    {
        MSG_DESTROY = 2,
        MSG_ACTIVATE = 3,
        MSG_DEACTIVATE = 4,
        MSG_TRIGGER = 5,
        MSG_UNTRIGGER = 0xA,
    };
    // The version the writers write.
    static constexpr u32 CHUNK_VERSION = 3;

    // Active and updated.
    explicit Orvan_ServerEntity_Activatable(unsigned int uGUID);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool CanBeSavedToChunk() const override { return true; }
    // The activatable part; the active flag read picks the update list, and
    // a restored flag that changes runs the activation or deactivation.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    virtual void OnActivation();
    virtual void OnDeactivation();
    virtual void OnTrigger() {}
    virtual void OnUnTrigger() {}
    virtual void OnDestruction();

    // The activatable part for any class: version, the server part (from
    // version 3; into the events given, else read and dropped or written
    // empty), the active flag. A version-1 part is its version word alone,
    // which the derived part reads again as its own: nothing is read then
    // and the flag is left alone.
    static void DescribePart(Orvan_RecordCodec& rxRecord, bool& rbActive, Orvan_RecordArray<Event>* paxEvents);

    bool IsActive() const { return m_bActive; }

protected:
    // Sets the flag and the update list to match.
    void SetActive(bool bActive);

    bool m_bActive = true;
};

// An activatable with a place and an orientation, listed by GUID.
class Orvan_ServerEntity_ActivatableWithPosition : public Orvan_ServerEntity_Activatable
{
public:
    explicit Orvan_ServerEntity_ActivatableWithPosition(unsigned int uGUID);
    ~Orvan_ServerEntity_ActivatableWithPosition() override;

    // The activatable part, a word of 0, the position and the orientation.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // The part after the activatable part.
    static void DescribePosition(Orvan_RecordCodec& rxRecord, Orvan_Vector_3& rxPosition,
                                 Orvan_Matrix_3x3& rxOrientation);

    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    static Orvan_Hashed_List<Orvan_ServerEntity_ActivatableWithPosition> s_xList;
};

// The control messages for either half: a destroyed half takes everything
// and does nothing; the handlers run only on a change of state, yet every
// control message is taken. fnSetActive applies the new flag.
template <class T, class F>
bool Orvan_Activatable_HandleControlMessage(T& rxEntity, const Orvan_Message* pxMessage, F&& fnSetActive)
{
    if (!pxMessage)
        return false;
    if (rxEntity.IsDestroyed())
        return true;
    switch (pxMessage->uType)
    {
    case Orvan_ServerEntity_Activatable::MSG_DESTROY:
        rxEntity.OnDestruction();
        fnSetActive(false);
        return true;
    case Orvan_ServerEntity_Activatable::MSG_ACTIVATE:
        if (!rxEntity.IsActive())
        {
            rxEntity.OnActivation();
            fnSetActive(true);
        }
        return true;
    case Orvan_ServerEntity_Activatable::MSG_DEACTIVATE:
        if (rxEntity.IsActive())
        {
            rxEntity.OnDeactivation();
            fnSetActive(false);
        }
        return true;
    case Orvan_ServerEntity_Activatable::MSG_TRIGGER:
        if (rxEntity.IsActive())
            rxEntity.OnTrigger();
        return true;
    case Orvan_ServerEntity_Activatable::MSG_UNTRIGGER:
        if (rxEntity.IsActive())
            rxEntity.OnUnTrigger();
        return true;
    default:
        return false;
    }
}
