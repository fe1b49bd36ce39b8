/*
 * Keeps the live ragdolls in a handle pool and the loaded descriptions in a tree keyed by the hash
 * of their names. A "RAGD" chunk is read into a scratch description that moves into the tree only
 * once it has been read whole. Creating a ragdoll finds a description by name, lays it over a
 * model and hands out the pool handle by which the ragdoll is later fetched or destroyed. Ragdolls
 * keep a pointer to their description, so they have to go before the tree is emptied.
 */
#include "engine/physics/Orvan_Physics_Ragdoll_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_TrackingHandlePool.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/files/Orvan_Chunk_File_Stream.h"
#include "engine/physics/Orvan_Physics_System.h"

// Stands ahead of the tree because dynamically initialised statics in one source file are
// constructed in order of definition.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_TemplateHashTree<Orvan_Physics_Ragdoll_Description> Orvan_Physics_Ragdoll_System::s_xRagdollDescriptionTree;

namespace
{
// Built on the first call, so it does not depend on the order in which statics are initialised.
Orvan_TrackingHandlePool<Orvan_Physics_Ragdoll>& Factory()
{
    static Orvan_TrackingHandlePool<Orvan_Physics_Ragdoll> s_xFactory(Orvan_Physics_Ragdoll_System::RAGDOLLS_PER_BLOCK);
    return s_xFactory;
}

void ReleaseAll()
{
    // Handles are given back during the walk, so ForEach must tolerate the current entry being
    // released.
    Factory().ForEach([](int iHandle, Orvan_Physics_Ragdoll& rxRagdoll) {
        rxRagdoll.Release();
        Factory().Release(iHandle);
    });
    Factory().Clear();
}
} // namespace

void Orvan_Physics_Ragdoll_System::Initialise() {}

// Descriptions stay loaded; only the ragdolls go.
void Orvan_Physics_Ragdoll_System::Reset() { ReleaseAll(); }

void Orvan_Physics_Ragdoll_System::Shutdown()
{
    ReleaseAll();
    s_xRagdollDescriptionTree.Reset();
}

void Orvan_Physics_Ragdoll_System::Update()
{
    Factory().ForEach([](int, Orvan_Physics_Ragdoll& rxRagdoll) {
        // A sleeping ragdoll costs only this test, but keeps its slot until it is destroyed.
        if (rxRagdoll.IsAsleep() || rxRagdoll.GetNumberOfNodes() == 0)
            return;
        rxRagdoll.Update();
        rxRagdoll.CheckSleepiness();
    });
}

Orvan_Physics_Ragdoll_Description* Orvan_Physics_Ragdoll_System::CreateNewRagdollDescription(const Orvan_String& xName)
{
    const u32 h = Orvan_GetHashID(xName.GetText() != nullptr ? xName.GetText() : "");
    // Duplicates are judged by hash alone, so two names with the same hash count as one.
    if (s_xRagdollDescriptionTree.GetDataByHash(h, true) != nullptr)
        return nullptr;
    Orvan_Physics_Ragdoll_Description* pxDescription = s_xRagdollDescriptionTree.Insert(h);
    if (pxDescription != nullptr)
        pxDescription->SetName(xName);
    return pxDescription;
}

const Orvan_Physics_Ragdoll_Description* Orvan_Physics_Ragdoll_System::GetRagdollDescription(const char* pszName)
{
    return pszName != nullptr ? s_xRagdollDescriptionTree.GetDataByHash(Orvan_GetHashID(pszName), true) : nullptr;
}

int Orvan_Physics_Ragdoll_System::CreateRagdoll(const char* pszDescription, Orvan_Animation* pxAnimation,
                                                const Orvan_Vector_3& xVelocity)
{
    const Orvan_Physics_Ragdoll_Description* pxDescription = GetRagdollDescription(pszDescription);
    if (pxDescription == nullptr)
    {
        Orvan_CommandConsole::Printf("Ragdoll: no description named \"%s\"", pszDescription ? pszDescription : "");
        return -1;
    }
    const int iHandle = Factory().Allocate();
    Orvan_Physics_Ragdoll* pxRagdoll = Factory().GetPointer(iHandle);
    // Allocation is judged by the pointer, not by the handle.
    if (pxRagdoll == nullptr)
        return -1;
    if (!pxRagdoll->Create(pxDescription, pxAnimation, xVelocity))
    {
        Orvan_CommandConsole::Printf("Ragdoll: description \"%s\" does not fit the model", pszDescription);
        // A failed Create keeps nothing, so only the slot has to be given back.
        Factory().Release(iHandle);
        return -1;
    }
    return iHandle;
}

Orvan_Physics_Ragdoll* Orvan_Physics_Ragdoll_System::GetRagdoll(int iHandle) { return Factory().GetPointer(iHandle); }

void Orvan_Physics_Ragdoll_System::DestroyRagdoll(int iHandle)
{
    if (Orvan_Physics_Ragdoll* pxRagdoll = Factory().GetPointer(iHandle))
    {
        // Contacts and tables are given back while the handle still reaches the ragdoll.
        pxRagdoll->Release();
        Factory().Release(iHandle);
    }
}

u32 Orvan_Physics_Ragdoll_System::GetNumberOfRagdolls()
{
    u32 uCount = 0;
    // Sleeping ragdolls count too.
    Factory().ForEach([&uCount](int, Orvan_Physics_Ragdoll&) { ++uCount; });
    return uCount;
}

int Orvan_Chunk_RagdollDescription::Process(int iFile) const
{
    Orvan_Chunk_File_Stream xFile(iFile);
    return Process(xFile);
}

int Orvan_Chunk_RagdollDescription::Process(Orvan_Chunk_Stream& rxStream) const
{
    if (m_uVersion > 0)
        return 0;
    // The chunk size includes its header. Without the test, a size 4 below BASE_LENGTH would wrap
    // to 4294967292 in 32 bits instead of giving an empty body.
    Orvan_Chunk_Bounded_Stream xBody(rxStream, m_uSize > BASE_LENGTH ? m_uSize - BASE_LENGTH : 0);
    Orvan_String xName;
    xBody.ReadString(&xName);
    const char* pszName = xName.GetText() != nullptr ? xName.GetText() : "";
    // A name already held is refused before its body is read, and a body
    // that does not hold together changes nothing.
    if (Orvan_Physics_Ragdoll_System::s_xRagdollDescriptionTree.GetDataByHash(Orvan_GetHashID(pszName), true) !=
        nullptr)
    {
        Orvan_CommandConsole::Printf("RAGD: a ragdoll description named \"%s\" is loaded already", pszName);
        return 0;
    }
    Orvan_Physics_Ragdoll_Description xRead;
    if (!xRead.ReadFromChunkStream(xBody) || xBody.HasFailed())
    {
        Orvan_CommandConsole::Printf("RAGD: ragdoll description \"%s\" is cut short or names nodes it does not have",
                                     pszName);
        return 0;
    }
    Orvan_Physics_Ragdoll_Description* pxDescription =
        Orvan_Physics_Ragdoll_System::CreateNewRagdollDescription(xName);
    // The name was found free above, so null here means the insert failed.
    if (pxDescription == nullptr)
        return 0;
    // TakeFrom takes the name along with the tables, so without this the entry would lose the name
    // it was just given.
    xRead.SetName(xName);
    pxDescription->TakeFrom(xRead);
    return 1;
}
