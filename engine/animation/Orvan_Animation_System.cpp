/*
 * Keeps the loaded animations and skins in two tables keyed by the hash of their names, behind one
 * mutex. NewAnimation and NewSkin find or add an entry and return true only for a new one; the
 * getters look entries up later. Animations are stored in their table, whereas skins are separate
 * objects that the table points to and the handler deletes. Pointers handed out for either are
 * good only until ReleaseAll.
 */
#include "engine/animation/Orvan_Animation_System.h"

#include "engine/animation/Orvan_AnimTable.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

static constexpr ORVAN_RESOURCE_TYPE ANIMATION_RESOURCE = 2;

Orvan_Animation_Handler Orvan_Animation_System::s_xHandler;

void Orvan_Animation_System::Initialise()
{
    Orvan_Hierarchy_System::Initialise();
    Orvan_AnimTable_System::Initialise();
}

void Orvan_Animation_System::Reset()
{
    // The skins came from Orvan_Hierarchy_System, so they are deleted before that system is reset.
    // Shutdown keeps the same order.
    s_xHandler.ReleaseAll();
    Orvan_Hierarchy_System::Reset();
    Orvan_AnimTable_System::Reset();
}

void Orvan_Animation_System::Shutdown()
{
    s_xHandler.ReleaseAll();
    Orvan_Hierarchy_System::Shutdown();
    Orvan_AnimTable_System::Shutdown();
}

Orvan_Animation_Handler::~Orvan_Animation_Handler()
{
    ReleaseAll();
}

bool Orvan_Animation_Handler::NewAnimation(const char* pszName, Orvan_Hierarchy_Anim*& rpxAnim)
{
    const u32 uHash = Orvan_GetHashID(pszName);
    Orvan_MutexLock xLock(m_xMutex);
    // The lock spans lookup and insertion, so two threads asking for one name cannot both add it.
    // False has two meanings: with a pointer the animation already existed, with null the
    // insertion failed.
    if (Orvan_Hierarchy_Anim* pxFound = m_xAnimations.GetDataByHash(uHash, true))
    {
        rpxAnim = pxFound;
        return false;
    }
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    rpxAnim = m_xAnimations.Insert(uHash);
    return rpxAnim != nullptr;
}

bool Orvan_Animation_Handler::NewSkin(const char* pszName, Orvan_Hierarchy_Skin*& rpxSkin)
{
    const u32 uHash = Orvan_GetHashID(pszName);
    Orvan_MutexLock xLock(m_xMutex);
    if (Orvan_Hierarchy_Skin** ppxFound = m_xSkins.GetDataByHash(uHash, true))
    {
        rpxSkin = *ppxFound;
        return false;
    }
    rpxSkin = nullptr;
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    // The skin is made before its slot, so a failed allocation leaves no empty slot for DeleteSkin
    // or ForEachSkin to meet. If the slot fails instead, the skin is in no table yet and is
    // deleted here.
    Orvan_Hierarchy_Skin* pxSkin = Orvan_Hierarchy_System::Project_AllocateSkin();
    if (pxSkin == nullptr)
        return false;
    Orvan_Hierarchy_Skin** ppxSlot = m_xSkins.Insert(uHash);
    if (ppxSlot == nullptr)
    {
        delete pxSkin;
        return false;
    }
    *ppxSlot = pxSkin;
    // Name and hash are filled in under the lock, so GetSkinByHash cannot return a skin without
    // them.
    pxSkin->m_xName.Set(pszName);
    pxSkin->m_uNameHash = uHash;
    rpxSkin = pxSkin;
    return true;
}

Orvan_Hierarchy_Skin* Orvan_Animation_Handler::GetSkinByHash(unsigned int uHash) const
{
    Orvan_MutexLock xLock(m_xMutex);
    Orvan_Hierarchy_Skin** ppxSkin = m_xSkins.GetDataByHash(uHash, true);
    return ppxSkin ? *ppxSkin : nullptr;
}

Orvan_Hierarchy_Skin* Orvan_Animation_Handler::GetSkin(const char* pszName) const
{
    return GetSkinByHash(Orvan_GetHashID(pszName));
}

Orvan_Hierarchy_Anim* Orvan_Animation_Handler::GetAnimationByHash(unsigned int uHash) const
{
    Orvan_MutexLock xLock(m_xMutex);
    return m_xAnimations.GetDataByHash(uHash, true);
}

u32 Orvan_Animation_Handler::GetNumberOfAnimations() const
{
    Orvan_MutexLock xLock(m_xMutex);
    return m_xAnimations.GetCount();
}

u32 Orvan_Animation_Handler::GetNumberOfSkins() const
{
    Orvan_MutexLock xLock(m_xMutex);
    return m_xSkins.GetCount();
}

static void DeleteSkin(unsigned int, Orvan_Hierarchy_Skin** ppxSkin)
{
    delete *ppxSkin;
    *ppxSkin = nullptr;
}

void Orvan_Animation_Handler::ReleaseAll()
{
    Orvan_MutexLock xLock(m_xMutex);
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    m_xAnimations.Reset();
    // Must run before the table is reset, which would otherwise drop the only pointers the handler
    // has to the skins.
    m_xSkins.Traverse(DeleteSkin);
    m_xSkins.Reset();
}

void Orvan_Animation_Handler::ForEachSkin(void (*pfnVisit)(Orvan_Hierarchy_Skin*, void*), void* pUser)
{
    // Traverse passes a single context pointer, so the callback and its user pointer travel
    // together in this struct.
    struct Visit
    {
        void (*pfn)(Orvan_Hierarchy_Skin*, void*);
        void* p;
    } xVisit{pfnVisit, pUser};
    // The callback runs with the mutex held, so lookups from other threads wait until the whole
    // walk is over.
    Orvan_MutexLock xLock(m_xMutex);
    m_xSkins.Traverse(
        [](unsigned int, Orvan_Hierarchy_Skin** ppxSkin, void* pContext) {
            const Visit* pxVisit = static_cast<const Visit*>(pContext);
            pxVisit->pfn(*ppxSkin, pxVisit->p);
            return true;
        },
        &xVisit);
}

void Orvan_Animation_Handler::ForEachAnimation(void (*pfnVisit)(Orvan_Hierarchy_Anim*, void*), void* pUser)
{
    struct Visit
    {
        void (*pfn)(Orvan_Hierarchy_Anim*, void*);
        void* p;
    } xVisit{pfnVisit, pUser};
    Orvan_MutexLock xLock(m_xMutex);
    // The table yields the animation itself, so there is no second pointer to follow as with
    // skins.
    m_xAnimations.Traverse(
        [](unsigned int, Orvan_Hierarchy_Anim* pxAnim, void* pContext) {
            const Visit* pxVisit = static_cast<const Visit*>(pContext);
            pxVisit->pfn(pxAnim, pxVisit->p);
            return true;
        },
        &xVisit);
}
