#pragma once
// The owner of every sound event and sample, found by name hash. An event
// may stand under several names (its own and mapped ones) and is counted by
// them; samples are owned by their tree. Everything loaded before the reset
// point is permanent; the rest is deleted at the next level reset.
#include "engine/core/Orvan_TemplateHashTree.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Sound_Event;
class Orvan_Sound_Sample;

struct Orvan_Sound_Event_Mapping
{
    Orvan_Sound_Event* m_pxEvent = nullptr;
    bool m_bPermanent = false;
};

class Orvan_Sound_Event_Handler
{
public:
    Orvan_Sound_Event_Handler() = default;
    // At program exit: deletes what a shutdown left (data loaded without the
    // sound system running).
    ~Orvan_Sound_Event_Handler();
    Orvan_Sound_Event_Handler(const Orvan_Sound_Event_Handler&) = delete;
    Orvan_Sound_Event_Handler& operator=(const Orvan_Sound_Event_Handler&) = delete;

    void AddEventToTree(Orvan_Sound_Event& rxEvent);
    void AddEventMappingToTree(unsigned int uNewHash, unsigned int uExistingHash);
    Orvan_Sound_Event* FindEvent(unsigned int uHash) const;
    void AddSampleToTree(Orvan_Sound_Sample& rxSample);
    void RemoveSampleFromTree(const Orvan_Sound_Sample& rxSample);
    Orvan_Sound_Sample* FindSample(unsigned int uHash) const;
    void SetResetPoint();

    static void FlagEventAsPermanent(unsigned int uHash, Orvan_Sound_Event_Mapping* pxMapping);
    static void FlagSampleAsPermanent(unsigned int uHash, Orvan_Sound_Sample** ppxSample);
    static void DeleteNonPermanentEvent(unsigned int uHash, Orvan_Sound_Event_Mapping* pxMapping);
    static void DeleteNonPermanentSample(unsigned int uHash, Orvan_Sound_Sample** ppxSample);
    static void DeleteEvent(unsigned int uHash, Orvan_Sound_Event_Mapping* pxMapping);
    static void DeleteSample(unsigned int uHash, Orvan_Sound_Sample** ppxSample);

    Orvan_TemplateHashTree<Orvan_Sound_Event_Mapping> m_xEventTree;
    Orvan_TemplateHashTree<Orvan_Sound_Sample*> m_xSampleTree;
};

class Orvan_Sound_Event_Storage
{
public:
    // Drops everything that is not permanent.
    static void Reset();
    // Deletes everything.
    static void Shutdown();

    static Orvan_Sound_Event_Handler s_xHandler;
    static bool s_bShuttingDown;
    static Orvan_Sound_Event_Handler* s_pxWalkedHandler;
};
