/*
 * Lets level entities create console variables and change them by message. A record gives an
 * entity a type and a name; AddConsoleVar then either adopts a variable already registered under
 * that name's hash or registers a new one stored in the entity's own m_xValue. m_bOwnsVariable
 * marks the second case, and it matters because the repository then points into the entity. Before
 * an owner goes away, the variable must pass to another entity of the same name or be removed;
 * code can also take it over through TransferConsoleVarToCode.
 */
#include "engine/entity/Orvan_ClientEntity_ConsoleVar.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_ServerEntity_ConsoleVar.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ClientEntity_ConsoleVar> Orvan_ClientEntity_ConsoleVar::s_xList(16);

namespace
{
using Var = Orvan_CommandConsole_VarRepository::Var;

constexpr u32 WIDE_NAME_LENGTH = 256;

// The value the variable holds now, as a double.
double CurrentValue(const Var& rxVar)
{
    if (!rxVar.m_xData.pValue)
        return 0.0;
    switch (rxVar.m_eType)
    {
    case Var::TYPE_BOOL:
        return *static_cast<const bool*>(rxVar.m_xData.pValue) ? 1.0 : 0.0;
    case Var::TYPE_INT:
        // The signedness decides the reading: the bits 0xFFFFFFFF are 4294967295 when unsigned and
        // -1 otherwise. A double holds either exactly.
        if (rxVar.m_xData.bUnsigned)
            return *static_cast<const u32*>(rxVar.m_xData.pValue);
        return *static_cast<const i32*>(rxVar.m_xData.pValue);
    case Var::TYPE_FLOAT:
        return *static_cast<const f32*>(rxVar.m_xData.pValue);
    default:
        return 0.0;
    }
}

// Widens an 8-bit name for the console.
void Widen(const char* pszName, Orvan_WChar* pszOut, u32 uCapacity)
{
    u32 i = 0;
    // A null name gives an empty string. The unsigned cast keeps bytes above 0x7F from being
    // sign-extended into the wide character.
    for (; pszName && pszName[i] && i + 1 < uCapacity; ++i)
        pszOut[i] = static_cast<unsigned char>(pszName[i]);
    pszOut[i] = 0;
}

// Narrows a console name to hash it.
u32 NarrowHash(const Orvan_WChar* pszName)
{
    char acNarrow[WIDE_NAME_LENGTH];
    u32 i = 0;
    for (; pszName[i] && i + 1 < WIDE_NAME_LENGTH; ++i)
        acNarrow[i] = static_cast<char>(pszName[i]);
    acNarrow[i] = 0;
    return Orvan_GetHashID(acNarrow);
}
} // namespace

Orvan_ClientEntity_ConsoleVar::Orvan_ClientEntity_ConsoleVar(unsigned int uGUID) : Orvan_Entity_Client(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Orvan_ClientEntity_ConsoleVar* Orvan_ClientEntity_ConsoleVar::Create(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ClientEntity_ConsoleVar>(uGUID, rxRecord);
}

Orvan_ClientEntity_ConsoleVar::~Orvan_ClientEntity_ConsoleVar()
{
    if (m_pszName)
    {
        const u32 uHash = m_uNameHash;
        // Cleared first, so that the search for an heir cannot find this one.
        m_uNameHash = 0;
        // Only an owner has its m_xValue referenced by the repository, so only an owner has to
        // move or remove the variable before its memory goes.
        if (m_bOwnsVariable)
        {
            m_bOwnsVariable = false;
            if (!TransferConsoleVar(uHash, m_xValue.u))
            {
                Orvan_WChar aszName[WIDE_NAME_LENGTH];
                // Built while m_pszName is still allocated, since the console removes variables by
                // wide name.
                WideName(aszName, WIDE_NAME_LENGTH);
                Orvan_CommandConsole::RemoveVar(aszName);
            }
        }
        delete[] m_pszName;
        m_pszName = nullptr;
    }
    m_eType = TYPE_NONE;
    s_xList.Remove(this);
}

void Orvan_ClientEntity_ConsoleVar::WideName(Orvan_WChar* pszOut, u32 uCapacity) const
{
    Widen(m_pszName, pszOut, uCapacity);
}

void Orvan_ClientEntity_ConsoleVar::DescribeTail(Orvan_RecordCodec& rxRecord, i32 iVersion, Record& rxTail)
{
    if (iVersion >= 0)
    {
        rxRecord.I32(rxTail.iType);
        // The stored length counts the terminator, and an empty name is stored as length 0 with no
        // bytes.
        u32 uLength = rxTail.acName[0] ? static_cast<u32>(std::strlen(rxTail.acName)) + 1 : 0;
        rxRecord.U32(uLength);
        if (uLength > MAX_NAME_BYTES)
        {
            rxRecord.Fail("console variable name too long");
            return;
        }
        rxRecord.Bytes(rxTail.acName, uLength);
        // Closes the string even when the bytes read have no terminator, as strlen is run on it
        // later.
        rxTail.acName[uLength] = 0;
        // Pads the name to a multiple of four: "light" takes 6 bytes and 2 of padding. The outer
        // remainder turns a padding of 4 into 0.
        rxRecord.Pad((4 - uLength % 4) % 4);
    }
    if (iVersion >= 1)
        rxRecord.U32(rxTail.uTrackedEntity).U32(rxTail.uOptions);
}

void Orvan_ClientEntity_ConsoleVar::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(Orvan_ServerEntity_ConsoleVar::CHUNK_VERSION);
    Orvan_Entity_Server::DescribeAbsentServerPart(rxRecord);
    Record xTail;
    xTail.iType = m_eType;
    if (m_pszName)
        std::strncpy(xTail.acName, m_pszName, MAX_NAME_BYTES);
    DescribeTail(rxRecord, iVersion, xTail);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    // A type outside the known range becomes TYPE_NONE, which makes AddConsoleVar and later change
    // messages do nothing.
    m_eType = xTail.iType >= TYPE_BOOL && xTail.iType <= TYPE_FLOAT ? static_cast<TYPE>(xTail.iType) : TYPE_NONE;
    if (xTail.acName[0])
    {
        const size_t uLength = std::strlen(xTail.acName);
        // The new copy is made before the old name is released, so a failed allocation keeps the
        // old name and its matching hash.
        char* pszName = new (std::nothrow) char[uLength + 1];
        if (pszName)
        {
            std::memcpy(pszName, xTail.acName, uLength + 1);
            delete[] m_pszName;
            m_pszName = pszName;
            m_uNameHash = Orvan_GetHashID(pszName);
        }
    }
    AddConsoleVar();
}

// Also resets m_xValue to zero for the type, and hands out a pointer to it, so the entity must
// outlive the repository's use of that pointer.
Var::Data Orvan_ClientEntity_ConsoleVar::GetDefaultData(TYPE eType)
{
    Var::Data xData = {};
    xData.pValue = &m_xValue;
    xData.uFlags = 0;
    switch (eType)
    {
    case TYPE_BOOL:
        m_xValue.b = false;
        xData.xMin.i = 0;
        xData.xMax.i = 1;
        break;
    case TYPE_INT:
        m_xValue.i = 0;
        xData.xMin.i = INT_MIN;
        xData.xMax.i = INT_MAX;
        break;
    case TYPE_FLOAT:
        m_xValue.f = 0.0f;
        xData.xMin.f = -FLT_MAX;
        xData.xMax.f = FLT_MAX;
        break;
    default:
        break;
    }
    return xData;
}

void Orvan_ClientEntity_ConsoleVar::AddConsoleVar()
{
    if (m_eType == TYPE_NONE || !m_pszName)
        return;
    // An existing variable wins over the record: its type replaces the one read, its value is
    // copied as a snapshot, and ownership is not taken.
    if (const Var* pxVar = Orvan_CommandConsole_VarRepository::Find(m_uNameHash))
    {
        const i32 iType = pxVar->m_eType;
        m_eType = iType >= TYPE_BOOL && iType <= TYPE_FLOAT ? static_cast<TYPE>(iType) : TYPE_NONE;
        // Clears all the bits first, because the bool case below sets only the bool member.
        m_xValue.u = 0;
        if (pxVar->m_xData.pValue && m_eType == TYPE_BOOL)
            m_xValue.b = *static_cast<const bool*>(pxVar->m_xData.pValue);
        else if (pxVar->m_xData.pValue && m_eType != TYPE_NONE)
            std::memcpy(&m_xValue.u, pxVar->m_xData.pValue, 4);
        return;
    }
    const Var::Data xData = GetDefaultData(m_eType);
    Orvan_WChar aszName[WIDE_NAME_LENGTH];
    WideName(aszName, WIDE_NAME_LENGTH);
    // Without a registered variable the type is dropped, so the entity ignores changes and cannot
    // be picked as an heir.
    if (Orvan_CommandConsole_VarRepository::Add(aszName, static_cast<Var::TYPE>(m_eType), xData,
                                                Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, true))
        m_bOwnsVariable = true;
    else
        m_eType = TYPE_NONE;
}

// Rounds halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
double Orvan_ClientEntity_ConsoleVar::Round(double dValue)
{
    return dValue > 0.0 ? std::trunc(dValue + 0.5) : std::trunc(dValue - 0.5);
}

bool Orvan_ClientEntity_ConsoleVar::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage && pxMessage->uType == MSG_CHANGE)
    {
        // The handler reads two 4-byte words; a shorter payload is ignored, yet the message still
        // counts as handled.
        if (pxMessage->HasData(8))
            HandleMessage_Change(pxMessage->GetData());
        return true;
    }
    return Orvan_Entity::HandleMessage(pxMessage);
}

void Orvan_ClientEntity_ConsoleVar::HandleMessage_Change(const u8* pPayload)
{
    if (m_eType == TYPE_NONE)
        return;
    // Looked up again for each message, since the variable may have been removed or moved to other
    // storage in the meantime.
    Var* pxVar = Orvan_CommandConsole_VarRepository::Find(m_uNameHash);
    if (!pxVar || !pxVar->m_xData.pValue || pxVar->m_bReadOnly)
        return;
    if (pxVar->m_xData.uFlags && !Orvan_CommandConsole::Project_CheckRestrictions(pxVar->m_xData.uFlags, false))
        return;
    // Both words are big-endian; the operation is the low byte of the first and the operand is the
    // float after it.
    const u32 uOperation = Orvan_BE_ReadU32(pPayload) & 0xFF;
    const double v = Orvan_BE_ReadF32(pPayload + 4);
    const double dCurrent = CurrentValue(*pxVar);
    void* pValue = pxVar->m_xData.pValue;

    if (pxVar->m_eType == Var::TYPE_BOOL)
    {
        bool bNew;
        if (uOperation == OP_SET)
            bNew = v != 0.0;
        else if (uOperation == OP_TOGGLE)
            bNew = dCurrent == 0.0;
        else
            return;
        // Leaving here when nothing changes also keeps the changed flag from being raised.
        if (bNew == (dCurrent != 0.0))
            return;
        *static_cast<bool*>(pValue) = bNew;
    }
    else if (pxVar->m_eType == Var::TYPE_INT || pxVar->m_eType == Var::TYPE_FLOAT)
    {
        const bool bInt = pxVar->m_eType == Var::TYPE_INT;
        double dNew;
        switch (uOperation)
        {
        case OP_SET:
            dNew = bInt ? Round(v) : v;
            break;
        case OP_ADD:
            // For an integer the operand is rounded before the addition, so 10 plus 2.5 gives 13.
            dNew = dCurrent + (bInt ? Round(v) : v);
            break;
        case OP_MULTIPLY:
            // Here the product is rounded, not the factor: 5 times 1.5 is 7.5 and gives 8, where
            // rounding the factor first would give 10.
            dNew = bInt ? Round(dCurrent * v) : dCurrent * v;
            break;
        case OP_TOGGLE:
            dNew = dCurrent == 0.0 ? 1.0 : 0.0;
            break;
        default:
            return;
        }
        // No number to store.
        if (std::isnan(dNew))
            return;
        // Each limit widened on its own: int and float mixed would go through float.
        const Var::Data& xData = pxVar->m_xData;
        const double dMin = bInt ? xData.IntLimitValue(xData.xMin) : static_cast<double>(xData.xMin.f);
        const double dMax = bInt ? xData.IntLimitValue(xData.xMax) : static_cast<double>(xData.xMax.f);
        // Clamping has to precede the integer casts below, which are undefined for values outside
        // the target type. An infinite result ends at a limit too.
        if (dNew > dMax)
            dNew = dMax;
        if (dNew < dMin)
            dNew = dMin;
        // Equal as stored: a float result is compared once narrowed.
        if (bInt ? dNew == dCurrent : static_cast<f32>(dNew) == static_cast<f32>(dCurrent))
            return;
        if (bInt && xData.bUnsigned)
            *static_cast<u32*>(pValue) = static_cast<u32>(dNew);
        else if (bInt)
            *static_cast<i32*>(pValue) = static_cast<i32>(dNew);
        else
            *static_cast<f32*>(pValue) = static_cast<f32>(dNew);
    }
    else
        return;
    // Reached only after a new value was stored, as every other path has returned; the pointer is
    // optional.
    if (pxVar->m_pbChanged)
        *pxVar->m_pbChanged = true;
}

bool Orvan_ClientEntity_ConsoleVar::TransferConsoleVarToCode(const Orvan_WChar* pszName, Var::TYPE eType,
                                                             const Var::Data& xData, Orvan_CommandConsole::REMOVE eRemove)
{
    if (!pszName || !pszName[0] || eType == Var::TYPE_INVALID)
        return false;
    // Hashed from the narrowed name so that it can match the m_uNameHash the entities took from
    // their 8-bit names.
    const u32 uHash = NarrowHash(pszName);
    if (uHash == 0)
        return false;
    Orvan_ClientEntity_ConsoleVar* pxOwner = nullptr;
    s_xList.ForEach([&](Orvan_ClientEntity_ConsoleVar* pxEntity) {
        // Takes the first live owner of the name; a variable that no entity owns is left alone.
        if (!pxOwner && !pxEntity->IsDestroyed() && pxEntity->m_uNameHash == uHash && pxEntity->m_bOwnsVariable &&
            pxEntity->m_eType != TYPE_NONE)
            pxOwner = pxEntity;
    });
    if (!pxOwner)
        return false;
    Var* pxVar = Orvan_CommandConsole_VarRepository::Find(uHash);
    if (!pxVar)
        return false;
    // The variable keeps its place in the repository but now uses the caller's type, storage and
    // limits.
    pxVar->m_eType = eType;
    pxVar->m_xData = xData;
    pxVar->m_eRemove = eRemove;
    // Ends the entity's claim, so its destructor will not remove a variable that now belongs to
    // code.
    pxOwner->m_bOwnsVariable = false;
    return true;
}

bool Orvan_ClientEntity_ConsoleVar::TransferConsoleVar(unsigned int uNameHash, u32 uValueBits)
{
    Orvan_ClientEntity_ConsoleVar* pxHeir = nullptr;
    s_xList.ForEach([&](Orvan_ClientEntity_ConsoleVar* pxEntity) {
        // An heir must be live, named, typed and not already an owner. The dying entity has
        // cleared its hash, so it cannot match.
        if (!pxHeir && !pxEntity->IsDestroyed() && pxEntity->m_uNameHash == uNameHash && pxEntity->m_pszName &&
            pxEntity->m_eType != TYPE_NONE && !pxEntity->m_bOwnsVariable)
            pxHeir = pxEntity;
    });
    Var* pxVar = pxHeir ? Orvan_CommandConsole_VarRepository::Find(uNameHash) : nullptr;
    if (!pxVar)
        return false;
    pxHeir->m_bOwnsVariable = true;
    // The value moves across before the pointer does, so the variable keeps its value; its type,
    // limits and flags stay untouched.
    pxHeir->m_xValue.u = uValueBits;
    pxVar->m_xData.pValue = &pxHeir->m_xValue;
    return true;
}
