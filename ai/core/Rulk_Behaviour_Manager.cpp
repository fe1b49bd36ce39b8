/*
 * Turns a configured list of type ids into running children, with a different rule in each
 * composite for which id comes next. Message 41 has to bring the list before Activate, which fails
 * on an empty one. Activate only makes and links children, because DoActivate walks them right
 * afterwards; Update comes after that walk and so activates each replacement itself. As children
 * update before their parent, a child that finishes is replaced in the same DoUpdate. Deactivate
 * gives all children back to the brain.
 */
#include "ai/core/Rulk_Behaviour_Manager.h"

#include "ai/core/Rulk_Brain.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Message.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Rulk_Behaviour_Manager::Rulk_Behaviour_Manager(Rulk_Brain* pxBrain, u32 uType)
    : Rulk_Behaviour(uType), m_pxBrain(pxBrain)
{
}

// Frees the id list only; children have to be released by Deactivate beforehand.
Rulk_Behaviour_Manager::~Rulk_Behaviour_Manager() { delete[] m_puTypes; }

bool Rulk_Behaviour_Manager::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage->uType != MSG_CONFIGURE || !pxMessage->HasData(CONFIG_HEADER_BYTES))
        return false;
    const u8* pucPayload = pxMessage->GetData();
    const u32 uCount = Orvan_BE_ReadU32(pucPayload + 8);
    // Dividing the space left avoids the overflow that multiplying a huge count by 4 could cause.
    // A payload of 36 bytes has room for (36 - 24) / 4 = 3 ids.
    if (uCount == 0 || uCount > (pxMessage->uDataSize - CONFIG_HEADER_BYTES) / 4)
        return false;
    u32* puTypes = new (std::nothrow) u32[uCount];
    if (!puTypes)
        return false;
    for (u32 i = 0; i < uCount; ++i)
        puTypes[i] = Orvan_BE_ReadU32(pucPayload + CONFIG_HEADER_BYTES + 4 * i);
    // The old list goes only once the new one is complete, so a refused message changes nothing.
    // List and count are in place before Configure, because the random composite shuffles them
    // there.
    delete[] m_puTypes;
    m_puTypes = puTypes;
    m_uCount = uCount;
    Configure(pucPayload);
    return true;
}

Rulk_Behaviour* Rulk_Behaviour_Manager::MakeChild(u32 uType) { return m_pxBrain->CreateBehaviour(uType, nullptr); }

void Rulk_Behaviour_Manager::ReleaseChild(Rulk_Behaviour* pxChild)
{
    if (!pxChild)
        return;
    // Unlinked first so the tree no longer points at it, and destroyed last because its Deactivate
    // still needs the object, for instance to release its own children.
    UnlinkChild(pxChild);
    pxChild->DoDeactivate();
    m_pxBrain->DestroyBehaviour(pxChild);
}

void Rulk_Behaviour_Manager::ReleaseAllChildren()
{
    // Ends because each release unlinks the current first child.
    while (Rulk_Behaviour* pxChild = GetFirstChild())
        ReleaseChild(pxChild);
}

// Sequential.

void Rulk_Behaviour_Manager_Sequential::Configure(const u8* pucPayload)
{
    m_iLoopCount = Orvan_BE_ReadI32(pucPayload + 16);
}

bool Rulk_Behaviour_Manager_Sequential::Activate()
{
    m_iCurrentIndex = 0;
    m_iLoopsDone = 0;
    if (m_uCount == 0)
        return false;
    Rulk_Behaviour* pxChild = MakeChild(m_puTypes[0]);
    if (!pxChild)
        return false;
    LinkChild(pxChild);
    return true;
}

void Rulk_Behaviour_Manager_Sequential::Update(float fDt)
{
    Rulk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild || !pxChild->IsFinished())
        return;
    ReleaseChild(pxChild);
    // The test also catches an index left beyond the end when a later message 41 brought a shorter
    // list.
    if (++m_iCurrentIndex >= static_cast<i32>(m_uCount))
    {
        // With 3 ids and a loop count of 2, the sixth finished child ends the sequence. A count of
        // 0 skips the increment and repeats without end; a negative one finishes after the first
        // pass.
        if (m_iLoopCount != 0 && ++m_iLoopsDone >= m_iLoopCount)
        {
            SetFinished();
            return;
        }
        m_iCurrentIndex = 0;
    }
    Rulk_Behaviour* pxNext = MakeChild(m_puTypes[m_iCurrentIndex]);
    if (!pxNext)
    {
        SetFailed();
        return;
    }
    pxNext->DoActivate();
    LinkChild(pxNext);
}

void Rulk_Behaviour_Manager_Sequential::Deactivate()
{
    ReleaseAllChildren();
    m_iCurrentIndex = 0;
    m_iLoopsDone = 0;
}

// One-of.

u32 Rulk_Behaviour_Manager_OneOf::ChooseType() const
{
    // Scores of 0.2, 0.7 and 0.7 choose the second id, as a tie stays with the earlier entry. If
    // none is above 0 the first id is taken, so the list must not be empty.
    float fBest = 0.0f;
    u32 uChoice = 0;
    for (u32 i = 0; i < m_uCount; ++i)
    {
        const float fScore = m_pxBrain->EvaluateBehaviour(m_puTypes[i]);
        if (fScore > fBest)
        {
            fBest = fScore;
            uChoice = i;
        }
    }
    return m_puTypes[uChoice];
}

bool Rulk_Behaviour_Manager_OneOf::Activate()
{
    if (m_uCount == 0)
        return false;
    Rulk_Behaviour* pxChild = MakeChild(ChooseType());
    if (!pxChild)
        return false;
    LinkChild(pxChild);
    return true;
}

void Rulk_Behaviour_Manager_OneOf::Update(float fDt)
{
    // Once a child could not be made, no further one is tried until the failed flag is cleared.
    if (IsFailed() || m_uCount == 0)
        return;
    const u32 uType = ChooseType();
    // Ids are compared, not positions, so a move between two entries with the same id does not
    // restart the child.
    if (uType == m_uCurrentChoice)
        return;
    ReleaseChild(GetFirstChild());
    Rulk_Behaviour* pxChild = MakeChild(uType);
    if (!pxChild)
    {
        SetFailed();
        return;
    }
    pxChild->DoActivate();
    LinkChild(pxChild);
    m_uCurrentChoice = uType;
}

void Rulk_Behaviour_Manager_OneOf::Deactivate() { ReleaseAllChildren(); }

// Random.

void Rulk_Behaviour_Manager_Random::Configure(const u8* pucPayload)
{
    m_iLoopCount = Orvan_BE_ReadI32(pucPayload + 16);
    m_bShuffled = pucPayload[20] != 0;
    if (m_bShuffled)
        Shuffle();
}

void Rulk_Behaviour_Manager_Random::Shuffle()
{
    for (u32 i = 0; i + 1 < m_uCount; ++i)
    {
        // Picks only from the positions after i. With 4 ids, i = 0 draws from 1 to 3 and i = 2 can
        // only draw 3; the loop bound keeps the divisor at 1 or more.
        const u32 j = i + 1 + Orvan_Random::s_xSharedGenerator.GetRandom31() % (m_uCount - 1 - i);
        const u32 uSwap = m_puTypes[i];
        m_puTypes[i] = m_puTypes[j];
        m_puTypes[j] = uSwap;
    }
}

bool Rulk_Behaviour_Manager_Random::Activate()
{
    m_iLoopsDone = 0;
    m_iCurrentIndex = 0;
    if (m_uCount == 0)
        return false;
    const u32 uType =
        m_bShuffled ? m_puTypes[0] : m_puTypes[Orvan_Random::s_xSharedGenerator.GetRandom31() % m_uCount];
    Rulk_Behaviour* pxChild = MakeChild(uType);
    if (!pxChild)
        return false;
    LinkChild(pxChild);
    return true;
}

void Rulk_Behaviour_Manager_Random::Update(float fDt)
{
    Rulk_Behaviour* pxChild = GetFirstChild();
    if (!pxChild || !pxChild->IsFinished())
        return;
    ReleaseChild(pxChild);
    u32 uType;
    // Unshuffled, each draw is independent: an id may repeat at once, and the loop count plays no
    // part.
    if (!m_bShuffled)
        uType = m_puTypes[Orvan_Random::s_xSharedGenerator.GetRandom31() % m_uCount];
    else
    {
        if (++m_iCurrentIndex >= static_cast<i32>(m_uCount))
        {
            // After its loops the composite stops making children; it does
            // not finish by itself.
            if (m_iLoopCount != 0 && ++m_iLoopsDone >= m_iLoopCount)
                return;
            m_iCurrentIndex = 0;
            // Shuffles the order just played, so an id can run twice in a row across passes: A, B
            // always becomes B, A.
            Shuffle();
        }
        uType = m_puTypes[m_iCurrentIndex];
    }
    Rulk_Behaviour* pxNext = MakeChild(uType);
    if (!pxNext)
    {
        SetFailed();
        return;
    }
    pxNext->DoActivate();
    LinkChild(pxNext);
}

void Rulk_Behaviour_Manager_Random::Deactivate()
{
    ReleaseAllChildren();
    m_iCurrentIndex = 0;
    m_iLoopsDone = 0;
}

// Concurrent.

bool Rulk_Behaviour_Manager_Concurrent::Activate()
{
    if (m_uCount == 0)
        return false;
    for (u32 i = 0; i < m_uCount; ++i)
    {
        Rulk_Behaviour* pxChild = MakeChild(m_puTypes[i]);
        // Children linked so far stay linked until Deactivate releases them.
        if (!pxChild)
            return false;
        LinkChild(pxChild);
    }
    return true;
}

void Rulk_Behaviour_Manager_Concurrent::Update(float fDt)
{
    // Only marks the composite; the finished child and its siblings stay linked until Deactivate.
    for (Rulk_Behaviour* pxChild = GetFirstChild(); pxChild; pxChild = pxChild->GetNextSibling())
        if (pxChild->IsFinished())
            SetFinished();
}

void Rulk_Behaviour_Manager_Concurrent::Deactivate() { ReleaseAllChildren(); }
