#pragma once
// Knowledge systems: the base holds the record pool and the id counter that
// every sense of every brain shares; the standard system owns one sense of
// each kind and drives them in the order vision, hearing, touch.
#include "ai/core/Rulk_Knowledge.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Blueprint;
class Orvan_Chunk_Stream;
class Orvan_RecordCodec;
class Orvan_ResizingMempool;
class Rulk_Sense_Hearing;
class Rulk_Sense_Touch;
class Rulk_Sense_Vision;
struct Orvan_Message;

class Rulk_Knowledge_System
{
public:
    virtual ~Rulk_Knowledge_System() = default;

    virtual void InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint) = 0;
    virtual void DescribeRecord(Orvan_RecordCodec& rxRecord) = 0;
    virtual void Initialise() = 0;
    virtual void Update(float fElapsed) = 0;
    virtual void Shutdown() = 0;
    virtual bool HandleMessage(const Orvan_Message* pxMessage) = 0;

    void ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    void WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const;

    // A cleared record with the next id from the pool; null without a pool
    // or when no page can be had.
    static Rulk_Knowledge* NewRecord();
    static void ReleaseRecord(Rulk_Knowledge* pxRecord);
    // Made by the AI system's start-up, freed with its pages at shutdown.
    static void CreateMempool();
    static void DestroyMempool();

    static Orvan_ResizingMempool* s_pxKnowledgeMempool;
    static i32 s_iMempoolPageSize;
    // Never reset: ids keep growing across brains, senses and levels.
    static u32 s_uCurrentKnowledgeID;
};

class Rulk_Knowledge_System_Standard : public Rulk_Knowledge_System
{
public:
    static constexpr i32 RECORD_VERSION = 1;

    Rulk_Knowledge_System_Standard() = default;
    // The senses must have been destroyed by Shutdown.
    ~Rulk_Knowledge_System_Standard() override = default;

    void InitialiseFromBlueprint(const Orvan_Blueprint& rxBlueprint) override;
    // Version 1, then each present sense's own record; a version-0 record
    // holds the library records only.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    void Initialise() override;
    void Update(float fElapsed) override;
    void Shutdown() override;
    // Every present sense sees the message; true when any took it.
    bool HandleMessage(const Orvan_Message* pxMessage) override;

    virtual Rulk_Sense_Vision* CreateVisionSense();
    virtual void DestroyVisionSense(Rulk_Sense_Vision*& rpxSense);
    virtual Rulk_Sense_Hearing* CreateHearingSense();
    virtual void DestroyHearingSense(Rulk_Sense_Hearing*& rpxSense);
    virtual Rulk_Sense_Touch* CreateTouchSense();
    virtual void DestroyTouchSense(Rulk_Sense_Touch*& rpxSense);

    Rulk_Sense_Vision* GetVision() const { return m_pxVision; }
    Rulk_Sense_Hearing* GetHearing() const { return m_pxHearing; }
    Rulk_Sense_Touch* GetTouch() const { return m_pxTouch; }

protected:
    Rulk_Sense_Vision* m_pxVision = nullptr;
    Rulk_Sense_Hearing* m_pxHearing = nullptr;
    Rulk_Sense_Touch* m_pxTouch = nullptr;
};
