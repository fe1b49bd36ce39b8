#pragma once
// A gamescene node that pulls NPCs onto itself: while active it sends an
// attraction pulse (message 63) about every quarter second, to one target
// or to a quarter of all physical objects in turn, and renews the pull on
// the entity it is drawing in every frame until that entity arrives.
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneNode.h"

class Orvan_ServerEntity_PhysicalObject;

class Orvan_ServerNode_GamesceneAttractor : public Orvan_ServerNode_GamesceneNode
{
public:
    static constexpr u16 CLASS_ID = 58;
    static constexpr i32 ATTRACTOR_VERSION = 2;
    static constexpr u32 FLAG_KEEP_ATTRACTING = 0x80000000u;
    static constexpr u32 PULSE_BYTES = 28;

    enum : u16
    {
        MSG_ATTRACT = 63,
        MSG_CANCEL = 64,
        MSG_ARRIVED = 65,
    };

    explicit Orvan_ServerNode_GamesceneAttractor(unsigned int uGUID);

    static Orvan_ServerNode_GamesceneAttractor* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    struct Record
    {
        i32 iVersion = ATTRACTOR_VERSION;
        Orvan_ServerNode_GamesceneNode::Record xNode;
        u32 uMode = 0;
        u32 uTarget = 999;
        u32 uUnbounded = 0;
        f32 fRadius = 0.0f;
        f32 fSpeed = 1.0f;
        u32 uFlags = 0;
    };
    // Version 2: the gamescene node, mode, target, unbounded word, radius,
    // speed (version 2) and attractor flags (versions 1 and 2). Another
    // version reads nothing.
    static void DescribeAttractor(Orvan_RecordCodec& rxRecord, Record& rxAttractor);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsBaseOrDerivativeOf(unsigned short uClassification) const override;
    // 65: the attracted entity arrived: the attraction ends and the node
    // goes inactive, unless it keeps attracting.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Update() override;
    void OnActivation() override { SendAttractionPulse(); }
    void OnDeactivation() override { CancelAttraction(); }

    virtual void SendAttractionPulse();
    virtual void CancelAttraction();
    // Message 63 to a living entity within reach.
    virtual void SendAttractionPulseToEntity(const Orvan_ServerEntity_PhysicalObject* pxEntity) const;

    // The game's pulse to what a GUID names, asked first; false lets the
    // attractor look the GUID up among physical objects.
    static bool (*s_pfnProjectAttractServerEntity)(unsigned int, const Orvan_ServerNode_GamesceneAttractor*);

    u32 m_uMode = 0;
    u32 m_uTarget = 999;
    // Not 0: entities are attracted from any distance.
    u32 m_uUnbounded = 0;
    f32 m_fRadius = 0.0f;
    f32 m_fSpeed = 1.0f;
    u32 m_uAttractorFlags = 0;
    f32 m_fPulseTimer;
    u32 m_uQuarter = 0;
    // The entity being drawn in; 999 none.
    u32 m_uAttracted = 999;
};
