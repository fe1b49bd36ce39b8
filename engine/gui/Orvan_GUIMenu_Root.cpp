/*
 * Builds and runs the tree of GUI objects. Reading goes from a child count to each child's version
 * and type, creates the object and lets it read itself, after which it joins its container; a
 * refusal is noted in Orvan_GUIMenu_Reader and stops the loops. Containers own their children,
 * modifiers and animators through growing pointer arrays. World positions are stored, so changes
 * to a position or to the tree recalculate them downwards, while ids are hashes of the path of
 * names from the top.
 */
#include "engine/gui/Orvan_GUIMenu_Root.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/gui/Orvan_GUIMenu_Animator.h"
#include "engine/gui/Orvan_GUIMenu_Factory.h"
#include "engine/gui/Orvan_GUIMenu_Modifier.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"

#include <new>
#include <string>

namespace
{
// Moves the pointers to a larger array whose unused slots are null. On failure the old array and
// capacity stay as they were, so the caller's list is still valid. uNewCapacity must be at least
// uCount.
template <typename T> bool Grow(T**& rppArray, u32 uCount, u32& ruCapacity, u32 uNewCapacity)
{
    T** ppNew = new (std::nothrow) T*[uNewCapacity]();
    if (!ppNew)
        return false;
    for (u32 i = 0; i < uCount; ++i)
        ppNew[i] = rppArray[i];
    delete[] rppArray;
    rppArray = ppNew;
    ruCapacity = uNewCapacity;
    return true;
}

// On failure p is not stored and still belongs to the caller; AddModifier and AddAnimator delete
// it then.
template <typename T> bool Append(T**& rppArray, u32& ruCount, u32& ruCapacity, T* p)
{
    if (ruCount == ruCapacity && !Grow(rppArray, ruCount, ruCapacity, ruCapacity + Orvan_GUIMenu_Root::CONTAINER_GROWTH))
        return false;
    rppArray[ruCount++] = p;
    return true;
}

// A null name and an empty one count as the same, and neither equals a real name; this also keeps
// null away from CompareNoCase.
bool SameName(const char* a, const char* b)
{
    const bool bEmptyA = !a || !*a;
    const bool bEmptyB = !b || !*b;
    if (bEmptyA || bEmptyB)
        return bEmptyA == bEmptyB;
    return Orvan_StringUtil::CompareNoCase(a, b) == 0;
}
} // namespace

// The container owns its children, so one that is to be deleted elsewhere must first leave through
// RemoveFromThisContainer, or it would be deleted twice.
Orvan_GUIMenu_Root::~Orvan_GUIMenu_Root()
{
    for (u32 i = 0; i < m_uChildCount; ++i)
        delete m_ppxChildren[i];
    delete[] m_ppxChildren;
    for (u32 i = 0; i < m_uModifierCount; ++i)
        delete m_ppxModifiers[i];
    delete[] m_ppxModifiers;
    for (u32 i = 0; i < m_uAnimatorCount; ++i)
        delete m_ppxAnimators[i];
    delete[] m_ppxAnimators;
}

void Orvan_GUIMenu_Root::Update(float fFrameTime)
{
    const bool bHidden = !m_xConditionVars.IsConditionMet();
    // The flags are written just when the condition's result changes, so a FLAG_HIDDEN set or
    // cleared by other code lasts until the next change.
    if (bHidden != GetFlag(FLAG_HIDDEN_BY_CONDITION))
    {
        SetHiddenByConditionVar(bHidden);
        ChangeFlag(FLAG_HIDDEN, bHidden);
    }
    // Children of an object hidden by its condition get no update, so their own conditions and
    // timing stand still until it shows again. FLAG_HIDDEN set by other means does not stop them.
    if (bHidden)
        return;
    for (u32 i = 0; i < m_uChildCount; ++i)
        m_ppxChildren[i]->Update(fFrameTime);
}

// Copies look and conditions but not identity or place: name, id, position, parent and children
// stay this object's own. Modifiers and animators have their own copy methods. m_uFlags is taken
// whole, the hidden bits included.
void Orvan_GUIMenu_Root::Copy(const Orvan_GUIMenu_Root* pxSource)
{
    if (!pxSource || pxSource == this)
        return;
    m_uFlags = pxSource->m_uFlags;
    m_xColour = pxSource->m_xColour;
    m_uTranslucencyMode = pxSource->m_uTranslucencyMode;
    m_xConditionVars.Copy(&pxSource->m_xConditionVars);
    m_uDisplayConditionCount = pxSource->m_uDisplayConditionCount;
    for (u32 i = 0; i < 2; ++i)
        m_axDisplayConditions[i] = pxSource->m_axDisplayConditions[i];
}

// The new position shifts the whole subtree, so the stored world positions below are recalculated
// after this object's own.
void Orvan_GUIMenu_Root::SetLocalPos(float x, float y, float z)
{
    m_xLocalPos = Orvan_Vector_3(x, y, z);
    CalculateWorldPos();
    RecurseCalcWorldPosOnChildren();
}

// pfX and pfY are both required: if either is null nothing is written, not even z. pfZ may be
// null.
void Orvan_GUIMenu_Root::GetWorldPos(float* pfX, float* pfY, float* pfZ) const
{
    if (!pfX || !pfY)
        return;
    *pfX = m_xWorldPos.x;
    *pfY = m_xWorldPos.y;
    if (pfZ)
        *pfZ = m_xWorldPos.z;
}

// The first child in container order that reports a hit wins. The base object is never a hit
// itself; it just passes the question down.
Orvan_GUIMenu_Root* Orvan_GUIMenu_Root::FindSelectableWidgetAtPos(const Orvan_Vector_2& xPos)
{
    for (u32 i = 0; i < m_uChildCount; ++i)
        if (Orvan_GUIMenu_Root* px = m_ppxChildren[i]->FindSelectableWidgetAtPos(xPos))
            return px;
    return nullptr;
}

// The base has no extent of its own, so it covers what its children cover, and nothing when it has
// none.
bool Orvan_GUIMenu_Root::ContainsPos(const Orvan_Vector_2& xPos) const
{
    for (u32 i = 0; i < m_uChildCount; ++i)
        if (m_ppxChildren[i]->ContainsPos(xPos))
            return true;
    return false;
}

// Refreshes the ancestors first, up to the top, so the parent's stored position is current when it
// is added: local (10, 5, 0) under a parent at (100, 50, 0) gives (110, 55, 0). The local part
// comes from the virtual GetLocalPos, so a derived class can shift it.
void Orvan_GUIMenu_Root::CalculateWorldPos()
{
    const Orvan_Vector_3 xLocal = GetLocalPos();
    if (m_pxParent)
    {
        m_pxParent->CalculateWorldPos();
        const Orvan_Vector_3 xParent = m_pxParent->GetWorldPos();
        m_xWorldPos = Orvan_Vector_3(xLocal.x + xParent.x, xLocal.y + xParent.y, xLocal.z + xParent.z);
    }
    else
        m_xWorldPos = xLocal;
}

// Goes through the object's own child array, parents before their children.
void Orvan_GUIMenu_Root::RecurseCalcWorldPosOnChildren()
{
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        m_ppxChildren[i]->CalculateWorldPos();
        m_ppxChildren[i]->RecurseCalcWorldPosOnChildren();
    }
}

// Red is in the top byte and alpha in the lowest: 0xFF800040 gives r 1.0, g 128/255 (about 0.502),
// b 0 and a 64/255 (about 0.251).
void Orvan_GUIMenu_Root::SetColour(u32 uRGBA)
{
    m_xColour = Orvan_RGBA(static_cast<float>((uRGBA >> 24) & 0xFF) / 255.0f,
                           static_cast<float>((uRGBA >> 16) & 0xFF) / 255.0f,
                           static_cast<float>((uRGBA >> 8) & 0xFF) / 255.0f, static_cast<float>(uRGBA & 0xFF) / 255.0f);
}

void Orvan_GUIMenu_Root::SetName(const char* pszName)
{
    // Passing the object's own text just redoes the hash, without setting the string from its own
    // buffer. An object without text gets hash 0. m_uID is not touched; GenerateHashID must run if
    // it is to follow the new name.
    if (pszName != m_xName.GetText())
        m_xName.Set(pszName);
    m_uNameHash = m_xName.GetText() ? Orvan_GetHashID(m_xName.GetText()) : 0;
}

void Orvan_GUIMenu_Root::GenerateHashID()
{
    std::string xPath;
    // Walks upwards and puts each ancestor's name in front: for Ok in Box in Page the path grows
    // from "Box/" to "Page/Box/" and ends as "Page/Box/Ok". A nameless ancestor still adds its
    // slash. Siblings with the same name get the same id.
    for (const Orvan_GUIMenu_Root* px = m_pxParent; px; px = px->m_pxParent)
        xPath = std::string(px->m_xName.GetText() ? px->m_xName.GetText() : "") + "/" + xPath;
    if (m_xName.GetText())
        xPath += m_xName.GetText();
    const u32 uNew = Orvan_GetHashID(xPath.c_str());
    // The parent hears of the change while this object still carries the old id, so it can replace
    // an id it has kept.
    if (m_pxParent && uNew != m_uID)
        m_pxParent->ChildIDChanged(m_uID, uNew);
    m_uID = uNew;
}

// A descendant's path contains this object's name, so after a rename or a move the whole subtree
// needs new ids, not just this object.
void Orvan_GUIMenu_Root::ForceGenerateAllSubIDs()
{
    GenerateHashID();
    for (u32 i = 0; i < m_uChildCount; ++i)
        m_ppxChildren[i]->ForceGenerateAllSubIDs();
}

bool Orvan_GUIMenu_Root::GrowChildren()
{
    return Grow(m_ppxChildren, m_uChildCount, m_uChildCapacity, m_uChildCapacity + CONTAINER_GROWTH);
}

bool Orvan_GUIMenu_Root::AppendChild(Orvan_GUIMenu_Root* pxChild)
{
    if (!pxChild)
        return false;
    // Growth may fail for lack of memory, so the capacity is tested again afterwards. On failure
    // the child keeps its old parent and still belongs to the caller.
    if (m_uChildCount == m_uChildCapacity)
        GrowChildren();
    if (m_uChildCount == m_uChildCapacity)
        return false;
    m_ppxChildren[m_uChildCount++] = pxChild;
    pxChild->m_pxParent = this;
    return true;
}

// Returns 1 when the child was taken and 0 when it was not; ownership passes with the 1. The
// positions are recalculated because the child's world position now depends on this container.
u32 Orvan_GUIMenu_Root::AddToThisContainer(Orvan_GUIMenu_Root* pxChild)
{
    if (!AppendChild(pxChild))
        return 0;
    CalculateWorldPos();
    RecurseCalcWorldPosOnChildren();
    return 1;
}

// Closes the gap so that the others keep their order, which the searches depend on. The child is
// not deleted: it belongs to the caller from here on.
bool Orvan_GUIMenu_Root::RemoveFromThisContainer(Orvan_GUIMenu_Root* pxChild)
{
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        if (m_ppxChildren[i] != pxChild)
            continue;
        for (u32 j = i + 1; j < m_uChildCount; ++j)
            m_ppxChildren[j - 1] = m_ppxChildren[j];
        m_ppxChildren[--m_uChildCount] = nullptr;
        return true;
    }
    return false;
}

bool Orvan_GUIMenu_Root::IsContainerFull()
{
    if (m_uChildCount == m_uChildCapacity)
        GrowChildren();
    return false;
}

// The longest run among the animators of this object and its descendants whose state flags share a
// bit with uMask. Looping ones are left out, as they have no end to wait for: 0.5, 1.2 and a
// looping 3.0 give 1.2. With no match the result is 0.
float Orvan_GUIMenu_Root::GetLongestAnimatorDuration(u32 uMask) const
{
    float fLongest = 0.0f;
    for (u32 i = 0; i < m_uAnimatorCount; ++i)
    {
        const Orvan_GUIMenu_Animator* px = m_ppxAnimators[i];
        if (!px->IsLooping() && (px->GetStateFlags() & uMask) != 0 && px->GetDuration() > fLongest)
            fLongest = px->GetDuration();
    }
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        const float f = m_ppxChildren[i]->GetLongestAnimatorDuration(uMask);
        if (f > fLongest)
            fLongest = f;
    }
    return fLongest;
}

// Climbs to the topmost ancestor without checking its type. An object without a parent gets null,
// not itself.
Orvan_GUIMenu_Root* Orvan_GUIMenu_Root::FindOwnerMenu() const
{
    if (!m_pxParent)
        return nullptr;
    Orvan_GUIMenu_Root* px = m_pxParent;
    while (px->m_pxParent)
        px = px->m_pxParent;
    return px;
}

// Searches depth first through the plain child arrays, so objects a derived class offers just
// through GetContainerItem are not found here. The object itself is not tested.
Orvan_GUIMenu_Root* Orvan_GUIMenu_Root::FindContainerObject(u32 uID) const
{
    for (u32 i = 0; i < m_uChildCount; ++i)
    {
        Orvan_GUIMenu_Root* px = m_ppxChildren[i];
        if (px->m_uID == uID)
            return px;
        if (Orvan_GUIMenu_Root* pxFound = px->FindContainerObject(uID))
            return pxFound;
    }
    return nullptr;
}

// Like FindContainerObject, but asks the virtual GetContainerCount and GetContainerItem, so it
// also sees what a derived container presents as its items. Items may be null and are passed over.
Orvan_GUIMenu_Root* Orvan_GUIMenu_Root::FindContainerItemByID(u32 uID) const
{
    const u32 uCount = GetContainerCount();
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_GUIMenu_Root* px = GetContainerItem(i);
        if (!px)
            continue;
        if (px->m_uID == uID)
            return px;
        if (Orvan_GUIMenu_Root* pxFound = px->FindContainerItemByID(uID))
            return pxFound;
    }
    return nullptr;
}

// Compares without regard to case and takes the first match depth first: a child's whole subtree
// is searched before its next sibling. A null or empty pszName finds the first object without a
// name.
Orvan_GUIMenu_Root* Orvan_GUIMenu_Root::FindContainerItemByLocalName(const char* pszName) const
{
    const u32 uCount = GetContainerCount();
    for (u32 i = 0; i < uCount; ++i)
    {
        Orvan_GUIMenu_Root* px = GetContainerItem(i);
        if (!px)
            continue;
        if (SameName(px->m_xName.GetText(), pszName))
            return px;
        if (Orvan_GUIMenu_Root* pxFound = px->FindContainerItemByLocalName(pszName))
            return pxFound;
    }
    return nullptr;
}

// The conditions must hold together, and an object without conditions passes. With {10, 3} and
// {20, 4} the value must be at least 10 and below 20: 15 passes, 20 does not.
bool Orvan_GUIMenu_Root::IsDisplayConditionMet(int iValue) const
{
    for (u32 i = 0; i < m_uDisplayConditionCount; ++i)
    {
        const i32 v = m_axDisplayConditions[i].iValue;
        bool bHolds = true;
        switch (m_axDisplayConditions[i].uComparison)
        {
        case 1:
            bHolds = iValue == v;
            break;
        case 2:
            bHolds = iValue > v;
            break;
        case 3:
            bHolds = iValue >= v;
            break;
        case 4:
            bHolds = iValue < v;
            break;
        case 5:
            bHolds = iValue <= v;
            break;
        // A comparison code outside 1 to 5 sets no limit.
        default:
            break;
        }
        if (!bHolds)
            return false;
    }
    return true;
}

void Orvan_GUIMenu_Root::AddDisplayCondition(i32 iValue, u32 uComparison)
{
    // Further conditions are dropped silently, so a record with more than two can still be read to
    // its end.
    if (m_uDisplayConditionCount < 2)
        m_axDisplayConditions[m_uDisplayConditionCount++] = {iValue, uComparison};
}

// Adds up the non-animated local positions to the top instead of using the stored world position,
// which is built from GetLocalPos.
Orvan_Vector_3 Orvan_GUIMenu_Root::GetNonAnimatedWorldPos() const
{
    Orvan_Vector_3 x(0.0f, 0.0f, 0.0f);
    for (const Orvan_GUIMenu_Root* px = this; px; px = px->m_pxParent)
    {
        const Orvan_Vector_3 xLocal = px->GetNonAnimatedLocalPos();
        x = Orvan_Vector_3(x.x + xLocal.x, x.y + xLocal.y, x.z + xLocal.z);
    }
    return x;
}

// The modifier is taken over even on failure: it is deleted then, so the caller must not touch it
// after a false. A null pointer is simply refused.
bool Orvan_GUIMenu_Root::AddModifier(Orvan_GUIMenu_Modifier* pxModifier)
{
    if (pxModifier && Append(m_ppxModifiers, m_uModifierCount, m_uModifierCapacity, pxModifier))
        return true;
    delete pxModifier;
    return false;
}

bool Orvan_GUIMenu_Root::AddAnimator(Orvan_GUIMenu_Animator* pxAnimator)
{
    if (pxAnimator && Append(m_ppxAnimators, m_uAnimatorCount, m_uAnimatorCapacity, pxAnimator))
        return true;
    delete pxAnimator;
    return false;
}

// Adds copies behind the modifiers already here. xSource must be another object, since the loop
// runs to the source's count, which would grow with each addition. If memory runs out, AddModifier
// gets null and that copy is left out.
void Orvan_GUIMenu_Root::CopyModifiers(const Orvan_GUIMenu_Root& xSource)
{
    for (u32 i = 0; i < xSource.m_uModifierCount; ++i)
    {
        Orvan_GUIMenu_Modifier* px = new (std::nothrow) Orvan_GUIMenu_Modifier;
        if (px)
            *px = *xSource.m_ppxModifiers[i];
        AddModifier(px);
    }
}

// Adds to the list in the same way as CopyModifiers, and needs another object as its source for
// the same reason.
void Orvan_GUIMenu_Root::CopyAnimators(const Orvan_GUIMenu_Root& xSource)
{
    for (u32 i = 0; i < xSource.m_uAnimatorCount; ++i)
    {
        Orvan_GUIMenu_Animator* px = new (std::nothrow) Orvan_GUIMenu_Animator;
        if (px)
            *px = *xSource.m_ppxAnimators[i];
        AddAnimator(px);
    }
}

// Reaches the descendants through the virtual container methods, so items a derived container
// presents are restarted as well.
void Orvan_GUIMenu_Root::RecurseRestartAnimators()
{
    for (u32 i = 0; i < m_uAnimatorCount; ++i)
        m_ppxAnimators[i]->Restart();
    const u32 uCount = GetContainerCount();
    for (u32 i = 0; i < uCount; ++i)
        if (Orvan_GUIMenu_Root* px = GetContainerItem(i))
            px->RecurseRestartAnimators();
}

// ---------------------------------------------------------------------------
// Records

u32 Orvan_GUIMenu_Root::ReadVersionNumber(Orvan_Chunk_Stream& rxStream)
{
    // The preset lies above each limit in CheckVersionNumber, so it would be refused if it were
    // left in place.
    u32 uVersion = 0xFFFFFFFF;
    rxStream >> uVersion;
    return uVersion;
}

u32 Orvan_GUIMenu_Root::ReadLocalChunkHeader(Orvan_Chunk_Stream& rxStream, u32& ruType)
{
    u32 uVersion = 0xFFFFFFFF;
    u32 uType = 0;
    rxStream >> uVersion >> uType;
    if (!CheckVersionNumber(uVersion, uType))
    {
        ruType = 0;
        return 0xFFFFFFFF;
    }
    ruType = uType;
    return uVersion;
}

// The newest version the readers understand, by type. A limit may be raised just together with the
// code that reads the new fields, since records carry no length to skip them by.
bool Orvan_GUIMenu_Root::CheckVersionNumber(u32 uVersion, u32 uType)
{
    switch (uType)
    {
    case TYPE_MENU_PAGE:
        return uVersion <= 5;
    case TYPE_ELEMENT_IMAGE:
    case TYPE_ELEMENT_PATH:
    case TYPE_WIDGET_GROUP:
    case TYPE_WIDGET_ANIMIMAGE:
    case TYPE_WIDGET_PROGRESSBAR:
    case PART_ELEMENT_BASE:
        return uVersion == 0;
    case TYPE_ELEMENT_TEXT:
        return uVersion <= 7;
    case TYPE_ELEMENT_ANIMATION:
    case TYPE_WIDGET_BUTTON:
        return uVersion <= 3;
    case TYPE_ELEMENT_STATUS_TEXT:
    case PART_WIDGET_BASE:
        return uVersion <= 1;
    case TYPE_WIDGET_CHECKBOX:
    case TYPE_WIDGET_SLIDER:
        return uVersion <= 2;
    case TYPE_WIDGET_TEXTBOX:
    case TYPE_WIDGET_NUMERIC:
        return uVersion <= 4;
    case TYPE_WIDGET_TEXTLISTBOX:
        return uVersion <= 6;
    case PART_ROOT:
        return uVersion <= ROOT_PART_VERSION;
    // Types without a limit pass with any version; in ReadChildObject an unknown one is refused
    // afterwards, when CreateByType gives null.
    default:
        return true;
    }
}

Orvan_GUIMenu_Root* Orvan_GUIMenu_Root::CreateByType(u32 uType)
{
    return Orvan_GUIMenu_Factory::Create(uType);
}

// The return value is 1 even after a failure; callers learn of that from
// Orvan_GUIMenu_Reader::HasFailed. The 8 bytes are a child's version and type, the least it can
// take up, so 40 bytes left allow at most 5 children.
u32 Orvan_GUIMenu_Root::ReadAllChildObjects(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer)
{
    u32 uCount = 0;
    rxStream >> uCount;
    if (!pxContainer ||
        !Orvan_GUIMenu_Reader::CountFits(rxStream, uCount, 8, Orvan_GUIMenu_Reader::MAX_CHILDREN, "too many children"))
        return 1;
    // Reserves the exact count at once. This is done just when there is no array yet, because Grow
    // is told to keep 0 entries. If it fails, AppendChild tries again in smaller steps.
    if (uCount != 0 && !pxContainer->m_ppxChildren)
        Grow(pxContainer->m_ppxChildren, 0, pxContainer->m_uChildCapacity, uCount);
    for (u32 i = 0; i < uCount && !Orvan_GUIMenu_Reader::HasFailed(); ++i)
        ReadChildObject(rxStream, pxContainer);
    return 1;
}

u32 Orvan_GUIMenu_Root::ReadChildObject(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer)
{
    u32 uVersion = 0xFFFFFFFF;
    u32 uType = 0;
    rxStream >> uVersion >> uType;
    if (!CheckVersionNumber(uVersion, uType))
    {
        Orvan_GUIMenu_Reader::Fail("a GUI object of a version too new", uType);
        return 1;
    }
    // A page inside another page would belong to both its container and the
    // page table.
    if (uType == TYPE_MENU_PAGE)
    {
        Orvan_GUIMenu_Reader::Fail("a menu page inside another object", uType);
        return 1;
    }
    // The depth is shared by the whole read and bounds the recursion: objects at depths 0 to 31
    // are read, and one met at depth 32 is refused.
    if (Orvan_GUIMenu_Reader::s_uDepth >= Orvan_GUIMenu_Reader::MAX_DEPTH)
    {
        Orvan_GUIMenu_Reader::Fail("GUI objects nested too deep", Orvan_GUIMenu_Reader::s_uDepth);
        return 1;
    }
    Orvan_GUIMenu_Root* pxChild = CreateByType(uType);
    if (!pxChild)
    {
        Orvan_GUIMenu_Reader::Fail("a GUI object of an unknown type", uType);
        return 1;
    }
    ++Orvan_GUIMenu_Reader::s_uDepth;
    // The child reads its own fields and joins pxContainer at the end of its Root part, which sets
    // its parent.
    pxChild->ReadFromChunkStream(rxStream, pxContainer, uVersion);
    --Orvan_GUIMenu_Reader::s_uDepth;
    // A child that did not get its parent is in no container's array, so nothing else would delete
    // it.
    if (pxChild->m_pxParent != pxContainer)
    {
        Orvan_GUIMenu_Reader::Fail("a GUI object found no room in its container", uType);
        delete pxChild;
    }
    return 1;
}

void Orvan_GUIMenu_Root::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, Orvan_GUIMenu_Root* pxContainer, u32)
{
    // The Root part has its own version, apart from the object's, which arrives as the unnamed
    // argument. The fields below must be read in exactly this order.
    const u32 uVersion = ReadVersionNumber(rxStream);
    if (!CheckVersionNumber(uVersion, PART_ROOT))
        Orvan_GUIMenu_Reader::Fail("a GUI object's base part of a version too new", uVersion);
    else
    {
        Orvan_String xName;
        Orvan_GUIMenu_Reader::ReadString(rxStream, xName, 256);
        SetName(xName.GetText());
        rxStream >> m_xColour.r >> m_xColour.g >> m_xColour.b >> m_xColour.a;
        rxStream >> m_xLocalPos.x >> m_xLocalPos.y >> m_xLocalPos.z;
        rxStream >> m_uID >> m_uFlags;
        // Up to version 6, bit 32 also stands for bit 1024: flags of 32 become 1056. Later records
        // are taken as they are.
        if (uVersion <= 6 && (m_uFlags & 32))
            m_uFlags |= 1024;
        // Version 0 holds exactly one condition, with no count before it.
        if (uVersion == 0)
        {
            i32 iValue = 0;
            u32 uComparison = 0;
            rxStream >> iValue >> uComparison;
            AddDisplayCondition(iValue, uComparison);
        }
        else
        {
            u32 uCount = 0;
            rxStream >> uCount;
            // The count is limited by the bytes left alone. Conditions after the second are still
            // read, to keep the stream in place, and AddDisplayCondition drops them.
            if (Orvan_GUIMenu_Reader::CountFits(rxStream, uCount, 8, 0xFFFFFFFFu, "too many display conditions"))
                for (u32 i = 0; i < uCount; ++i)
                {
                    i32 iValue = 0;
                    u32 uComparison = 0;
                    rxStream >> iValue >> uComparison;
                    AddDisplayCondition(iValue, uComparison);
                }
        }
        rxStream >> m_uTranslucencyMode;
        u32 uIgnored = 0;
        // These values are read just to get past them: two in version 2, four in version 3, six in
        // versions 4 to 8, and four again from version 9.
        if (uVersion >= 2 && uVersion <= 8)
            rxStream >> uIgnored >> uIgnored;
        if (uVersion >= 3)
            rxStream >> uIgnored >> uIgnored;
        if (uVersion >= 4)
            rxStream >> uIgnored >> uIgnored;
        // Versions 5 to 9 hold a single condition; from version 10 the manager reads its own
        // record.
        if (uVersion >= 5 && uVersion <= 9)
        {
            Orvan_GUIMenu_ConditionVar xCondition;
            if (xCondition.ReadFromChunkStream(rxStream))
                m_xConditionVars.AddCondition(xCondition);
        }
        if (uVersion >= 10)
            m_xConditionVars.ReadFromChunkStream(rxStream);
        if (uVersion >= 6)
        {
            u32 uCount = 0;
            rxStream >> uCount;
            if (Orvan_GUIMenu_Reader::CountFits(rxStream, uCount, 16, Orvan_GUIMenu_Reader::MAX_ENTRIES,
                                                "too many modifiers"))
            {
                if (uCount && !m_ppxModifiers)
                    Grow(m_ppxModifiers, 0, m_uModifierCapacity, uCount);
                for (u32 i = 0; i < uCount && !Orvan_GUIMenu_Reader::HasFailed(); ++i)
                {
                    Orvan_GUIMenu_Modifier* px = new (std::nothrow) Orvan_GUIMenu_Modifier;
                    if (px)
                        px->ReadFromChunkStream(rxStream);
                    // Without memory the modifier's record was not read, so the stream is no
                    // longer at the next one and the read must fail.
                    if (!AddModifier(px))
                        Orvan_GUIMenu_Reader::Fail("no memory for a modifier", i);
                }
            }
        }
        if (uVersion >= 8)
        {
            u32 uCount = 0;
            rxStream >> uCount;
            if (Orvan_GUIMenu_Reader::CountFits(rxStream, uCount, 12, Orvan_GUIMenu_Reader::MAX_ENTRIES,
                                                "too many animators"))
            {
                // As with the modifiers, room is reserved just for an empty list; AddAnimator
                // grows it if this fails.
                if (uCount && !m_ppxAnimators)
                    Grow(m_ppxAnimators, 0, m_uAnimatorCapacity, uCount);
                for (u32 i = 0; i < uCount && !Orvan_GUIMenu_Reader::HasFailed(); ++i)
                {
                    Orvan_GUIMenu_Animator* px = new (std::nothrow) Orvan_GUIMenu_Animator;
                    if (px)
                        px->ReadFromChunkStream(rxStream);
                    if (!AddAnimator(px))
                        Orvan_GUIMenu_Reader::Fail("no memory for an animator", i);
                }
            }
        }
    }
    // Joining comes last, when the local position is known, so the world position comes out right.
    // It happens after a failed read too, so that the container owns the object and deletes it
    // with the rest.
    if (pxContainer)
        pxContainer->AddToThisContainer(this);
}
