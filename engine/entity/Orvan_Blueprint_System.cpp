/*
 * Turns the body of a BLUE chunk into groups of blueprints and answers parameter lookups through
 * their parent chains. The chunk's Process loads the body into temporary memory and hands it as a
 * stream to the system, which first reads the groups into a private list and only then moves them
 * to the shared list s_pxBlueprintTypes. Parents are linked after that move, because linking
 * searches the shared list. A group owns its blueprints and a blueprint its parameters, whose
 * values come from one shared pool; parent pointers own nothing.
 */
#include "engine/entity/Orvan_Blueprint_System.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_FileAccess.h"

#include <bit>
#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ResizingMempool Orvan_Parameter::s_xValuePool(32, sizeof(Orvan_Value));
Orvan_Blueprint_Group* Orvan_Blueprint_System::s_pxBlueprintTypes = nullptr;

namespace
{
// The smallest records, to check counts against the bytes left.
constexpr u32 MIN_GROUP_BYTES = 12;
// Five words: version, name hash, parent hash, the shortest string and the parameter count.
constexpr u32 MIN_BLUEPRINT_BYTES = 20;
constexpr u32 MIN_PARAMETER_BYTES = 20;
// A type word and the single byte of a bool, the shortest payload.
constexpr u32 MIN_VALUE_BYTES = 5;
// Parent chains longer than this are taken as loops.
constexpr u32 MAX_PARENT_DEPTH = 64;

u32 BytesLeft(const Orvan_Chunk_Stream& rxStream, u32 uStreamSize)
{
    const u32 uPosition = rxStream.GetPosition();
    // At or past the end this gives 0, so the unsigned subtraction cannot wrap into a huge
    // remainder.
    return uPosition < uStreamSize ? uStreamSize - uPosition : 0;
}

// Reads a big-endian word. On a short read the target keeps its old value.
bool ReadU32(Orvan_Chunk_Stream& rxStream, u32& ruValue)
{
    u8 a[4];
    if (rxStream.Read(4, a) != 4)
        return false;
    ruValue = Orvan_BE_ReadU32(a);
    return true;
}

bool ReadI32(Orvan_Chunk_Stream& rxStream, i32& riValue)
{
    u32 u = 0;
    if (!ReadU32(rxStream, u))
        return false;
    // Keeps the bits, so a stored 0xFFFFFFFF becomes -1; callers that read counts therefore test
    // for negative ones.
    riValue = static_cast<i32>(u);
    return true;
}

// Reads and drops a string.
bool SkipString(Orvan_Chunk_Stream& rxStream)
{
    char acText[16];
    return rxStream.ReadString(acText, sizeof acText) != 0;
}

// Half away from zero, saturated; NaN gives 0.
i32 RoundToInt(f32 f)
{
    // Works in f64 because the sum could round up in f32: 0.49999997 + 0.5 would become 1 there,
    // but truncates to 0 here. 2.5 gives 3 and -2.5 gives -3.
    const f64 d = f > 0.0f ? std::trunc(static_cast<f64>(f) + 0.5) : std::trunc(static_cast<f64>(f) - 0.5);
    // Only NaN differs from itself. This test and the two range tests must come before the cast,
    // which is undefined for NaN and for values an i32 cannot hold.
    if (!(d == d))
        return 0;
    if (d >= 2147483647.0)
        return 2147483647;
    if (d <= -2147483648.0)
        return static_cast<i32>(-2147483647 - 1);
    return static_cast<i32>(d);
}

// Reads a type word, then a payload whose length depends on type and version. A wrong choice here
// would shift everything read after it.
bool ReadValue(int iVersion, Orvan_Chunk_Stream& rxStream, Orvan_Value& rxValue)
{
    i32 iType = 0;
    if (!ReadI32(rxStream, iType))
        return false;
    switch (iType)
    {
    case Orvan_Value::TYPE_FLOAT:
    {
        u32 uBits = 0;
        if (!ReadU32(rxStream, uBits))
            return false;
        rxValue.m_uType = Orvan_Value::TYPE_FLOAT;
        rxValue.m_uData = uBits;
        return true;
    }
    case Orvan_Value::TYPE_BOOL:
    {
        u8 ucByte = 0;
        if (rxStream.Read(1, &ucByte) != 1)
            return false;
        rxValue.SetBool(ucByte != 0);
        return true;
    }
    case Orvan_Value::TYPE_HASH:
    case 4:
        // Type 3 is a hash in each version. Type 4 is a hash too, except in version 4, where it
        // falls through and is read as a plain integer.
        if (iVersion != 4 || iType == Orvan_Value::TYPE_HASH)
        {
            u32 uHash = 0;
            if (!ReadU32(rxStream, uHash))
                return false;
            rxValue.SetHash(uHash);
            // Version 4 follows the hash with a flag word that tells whether a string comes next.
            // Before that the hash itself tells: 0 has no string, anything else has one.
            if (iVersion == 4)
            {
                u32 uFlag = 0;
                if (!ReadU32(rxStream, uFlag))
                    return false;
                return uFlag == 0 || SkipString(rxStream);
            }
            return uHash == 0 || SkipString(rxStream);
        }
        [[fallthrough]];
    default:
    {
        // Type numbers without a case of their own also land here and are stored as integers,
        // taking four bytes.
        i32 iValue = 0;
        if (!ReadI32(rxStream, iValue))
            return false;
        rxValue.SetInt(iValue);
        return true;
    }
    }
}
} // namespace

// --- Orvan_Value ----------------------------------------------------------------

f32 Orvan_Value::GetFloat() const { return std::bit_cast<f32>(m_uData); }

// Like the other setters, replaces type and data but leaves m_pxNext alone, so a value can be set
// while it is part of a chain.
void Orvan_Value::SetInt(i32 i)
{
    m_uType = TYPE_INTEGER;
    m_uData = static_cast<u32>(i);
}

void Orvan_Value::SetFloat(f32 f)
{
    m_uType = TYPE_FLOAT;
    m_uData = std::bit_cast<u32>(f);
}

void Orvan_Value::SetBool(bool b)
{
    m_uType = TYPE_BOOL;
    // True sits in the top byte, where GetBool looks for it by shifting right by 24.
    m_uData = b ? 0x01000000u : 0u;
}

void Orvan_Value::SetHash(u32 u)
{
    m_uType = TYPE_HASH;
    m_uData = u;
}

// This value keeps its type whatever xBy holds; the operand is converted instead. An integer 10
// multiplied by a float 1.25 gives 12.5, stored as the integer 13. Bools and hashes ignore
// multiply and add.
void Orvan_Value::ApplyOverride(Orvan_Blueprint_Override_Type eType, const Orvan_Value& xBy)
{
    const bool bInt = m_uType == TYPE_INTEGER;
    const bool bFloat = m_uType == TYPE_FLOAT;
    switch (eType)
    {
    case ORVAN_BLUEPRINT_OVERRIDE_MULTIPLY:
    case ORVAN_BLUEPRINT_OVERRIDE_ADD:
    {
        const bool bMultiply = eType == ORVAN_BLUEPRINT_OVERRIDE_MULTIPLY;
        if (xBy.m_uType == TYPE_INTEGER)
        {
            if (bInt)
            {
                // Wraps as the integer arithmetic of the data does, without undefined behaviour.
                const u32 a = m_uData;
                const u32 b = xBy.m_uData;
                m_uData = bMultiply ? a * b : a + b;
            }
            else if (bFloat)
            {
                const f32 fBy = static_cast<f32>(xBy.GetInt());
                SetFloat(bMultiply ? GetFloat() * fBy : GetFloat() + fBy);
            }
        }
        else if (xBy.m_uType == TYPE_FLOAT)
        {
            const f32 fBy = xBy.GetFloat();
            if (bFloat)
                SetFloat(bMultiply ? GetFloat() * fBy : GetFloat() + fBy);
            else if (bInt)
            {
                // The arithmetic is done in f32 and rounded once at the end, so integers beyond 24
                // bits can lose their low digits.
                const f32 fV = static_cast<f32>(GetInt());
                SetInt(RoundToInt(bMultiply ? fBy * fV : fV + fBy));
            }
        }
        return;
    }
    case ORVAN_BLUEPRINT_OVERRIDE_REPLACE:
        switch (xBy.m_uType)
        {
        case TYPE_INTEGER:
            if (bInt)
                m_uData = xBy.m_uData;
            else if (bFloat)
                SetFloat(static_cast<f32>(xBy.GetInt()));
            return;
        case TYPE_FLOAT:
            if (bFloat)
                m_uData = xBy.m_uData;
            else if (bInt)
                SetInt(RoundToInt(xBy.GetFloat()));
            return;
        case TYPE_BOOL:
        case TYPE_HASH:
            // Bools and hashes have no conversion: a replacement of another type leaves the value
            // as it was.
            if (m_uType == xBy.m_uType)
                m_uData = xBy.m_uData;
            return;
        default:
            return;
        }
    default:
        return;
    }
}

// --- Orvan_Parameter ------------------------------------------------------------

Orvan_Parameter::Orvan_Parameter() { SetArraySize(1); }

Orvan_Parameter::~Orvan_Parameter() { SetArraySize(0); }

// Frees the old chain before building the new one, so old contents are lost even when the size
// stays the same.
bool Orvan_Parameter::SetArraySize(unsigned int n)
{
    while (m_pxValues)
    {
        // The link must be read before the node goes back to the pool.
        Orvan_Value* pxNext = m_pxValues->m_pxNext;
        m_pxValues->~Orvan_Value();
        s_xValuePool.Free(m_pxValues);
        m_pxValues = pxNext;
    }
    m_uArraySize = 0;
    // Points at the link to fill next: first the head, then the m_pxNext of the newest node. This
    // keeps the order without a special case for the first value.
    Orvan_Value** ppxLink = &m_pxValues;
    for (unsigned int i = 0; i < n; ++i)
    {
        void* pMemory = s_xValuePool.Allocate();
        if (!pMemory)
            return false;
        *ppxLink = new (pMemory) Orvan_Value();
        ppxLink = &(*ppxLink)->m_pxNext;
        // Counted one by one, so after a failed allocation the size still matches the chain.
        ++m_uArraySize;
    }
    return true;
}

// --- Orvan_Blueprint ------------------------------------------------------------

Orvan_Blueprint::~Orvan_Blueprint()
{
    // Runs each parameter's destructor, which returns its values to the pool. The parent belongs
    // to its group and is left alone.
    delete[] m_pxParameters;
    m_pxParameters = nullptr;
    m_iParameterCount = 0;
}

bool Orvan_Blueprint::GetParameterValue(unsigned int uNameHash, Orvan_Value& rxValue) const
{
    return GetParameterValue(uNameHash, rxValue, 0);
}

// Recurses towards the root, then applies overrides on the way back. With 100 in the grandparent,
// multiply by 2 in the parent and add 5 here, the result is 205. When it returns false, rxValue is
// unchanged.
bool Orvan_Blueprint::GetParameterValue(unsigned int uNameHash, Orvan_Value& rxValue, u32 uDepth) const
{
    // The first blueprint has depth 0, so up to 65 are consulted before the search gives up.
    if (uDepth > MAX_PARENT_DEPTH)
        return false;
    const Orvan_Parameter* pxFound = nullptr;
    // With duplicate hashes the first parameter wins.
    for (i32 i = 0; i < m_iParameterCount && !pxFound; ++i)
        if (m_pxParameters[i].m_uNameHash == uNameHash)
            pxFound = &m_pxParameters[i];
    if (!pxFound)
        return m_pxParent && m_pxParent->GetParameterValue(uNameHash, rxValue, uDepth + 1);
    if (pxFound->m_iOverrideType == ORVAN_BLUEPRINT_OVERRIDE_NONE)
    {
        if (!pxFound->m_pxValues)
            return false;
        // Only the first value of an array is handed out. The link is cleared so that the caller
        // gets no pointer into the pool's chain.
        rxValue.m_uType = pxFound->m_pxValues->m_uType;
        rxValue.m_uData = pxFound->m_pxValues->m_uData;
        rxValue.m_pxNext = nullptr;
        return true;
    }
    if (!m_pxParent || !m_pxParent->GetParameterValue(uNameHash, rxValue, uDepth + 1))
        return false;
    // An override without values passes the parent's value on unchanged.
    if (pxFound->m_pxValues)
        rxValue.ApplyOverride(static_cast<Orvan_Blueprint_Override_Type>(pxFound->m_iOverrideType),
                              *pxFound->m_pxValues);
    return true;
}

bool Orvan_Blueprint::ReadParameterFromStream(int iVersion, Orvan_Chunk_Stream& rxStream, u32 uStreamSize,
                                              Orvan_Parameter& rxParameter)
{
    // Another version reads nothing: the parameter stays as constructed.
    if (iVersion < 2 || iVersion > 4)
        return true;
    u32 uUnused = 0;
    if (!ReadU32(rxStream, rxParameter.m_uNameHash) || !SkipString(rxStream) ||
        !ReadI32(rxStream, rxParameter.m_iOverrideType) || !ReadU32(rxStream, uUnused))
        return false;
    // Version 2 stores no count and has exactly one value; later versions may store 0, which
    // leaves the parameter empty.
    u32 uCount = 1;
    if (iVersion >= 3 && !ReadU32(rxStream, uCount))
        return false;
    // Dividing the bytes left avoids the overflow that multiplying the count could cause. With 100
    // bytes left, at most 20 values are accepted, so a wild count fails before anything is
    // allocated.
    if (uCount > BytesLeft(rxStream, uStreamSize) / MIN_VALUE_BYTES)
        return false;
    if (!rxParameter.SetArraySize(uCount))
        return false;
    for (Orvan_Value* pxValue = rxParameter.m_pxValues; pxValue; pxValue = pxValue->m_pxNext)
        if (!ReadValue(iVersion, rxStream, *pxValue))
            return false;
    return true;
}

bool Orvan_Blueprint::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, u32 uStreamSize)
{
    i32 iVersion = 0;
    i32 iCount = 0;
    if (!ReadI32(rxStream, iVersion) || !ReadU32(rxStream, m_uNameHash) || !ReadU32(rxStream, m_uParentNameHash) ||
        !SkipString(rxStream) || !ReadI32(rxStream, iCount))
        return false;
    // The sign is tested first, since a negative count would turn into a huge one in the cast.
    if (iCount < 0 || static_cast<u32>(iCount) > BytesLeft(rxStream, uStreamSize) / MIN_PARAMETER_BYTES)
        return false;
    // Without parameters of its own, the blueprint answers each lookup from its parent.
    if (iCount == 0)
        return true;
    m_pxParameters = new (std::nothrow) Orvan_Parameter[static_cast<u32>(iCount)];
    if (!m_pxParameters)
        return false;
    m_iParameterCount = iCount;
    for (i32 i = 0; i < iCount; ++i)
        if (!ReadParameterFromStream(iVersion, rxStream, uStreamSize, m_pxParameters[i]))
            return false;
    return true;
}

// Needs the blueprint's group to be in the shared list already. The search covers the whole group,
// so a parent may be stored after its child.
void Orvan_Blueprint::EstablishLinkage(unsigned int uTypeHash)
{
    m_pxParent = nullptr;
    if (m_uParentNameHash == 0)
        return;
    Orvan_Blueprint* pxParent = nullptr;
    // A parent that is not found leaves the pointer null: inherited parameters are then missing
    // and overrides have no base to work on.
    if (Orvan_Blueprint_System::GetBlueprint(uTypeHash, m_uParentNameHash, pxParent))
        m_pxParent = pxParent;
}

// --- Groups and the system ----------------------------------------------------

Orvan_Blueprint_Group::~Orvan_Blueprint_Group()
{
    // m_iCount covers only slots already filled, so a group that was read halfway can be deleted
    // as well.
    for (i32 i = 0; i < m_iCount; ++i)
        delete m_ppxBlueprints[i];
    delete[] m_ppxBlueprints;
}

// Resets the head without freeing anything, so it belongs before the first load or after Shutdown.
void Orvan_Blueprint_System::Initialise() { s_pxBlueprintTypes = nullptr; }

void Orvan_Blueprint_System::Shutdown()
{
    while (s_pxBlueprintTypes)
    {
        // Deleting a group does not follow its link, so the next one is fetched first.
        Orvan_Blueprint_Group* pxNext = s_pxBlueprintTypes->m_pxNext;
        delete s_pxBlueprintTypes;
        s_pxBlueprintTypes = pxNext;
    }
}

bool Orvan_Blueprint_System::GetBlueprint(unsigned int uTypeHash, unsigned int uNameHash,
                                          Orvan_Blueprint*& rpxBlueprint)
{
    rpxBlueprint = nullptr;
    if (uTypeHash == 0)
        return false;
    for (Orvan_Blueprint_Group* pxGroup = s_pxBlueprintTypes; pxGroup; pxGroup = pxGroup->m_pxNext)
    {
        if (pxGroup->m_uTypeHash != uTypeHash)
            continue;
        for (i32 i = 0; i < pxGroup->m_iCount; ++i)
        {
            if (pxGroup->m_ppxBlueprints[i]->m_uNameHash == uNameHash)
            {
                rpxBlueprint = pxGroup->m_ppxBlueprints[i];
                return true;
            }
        }
        // Older groups of the same type are not searched. A newer group thus hides an older one
        // whole, not just the names it repeats.
        return false;
    }
    return false;
}

// One group: type hash, count, type name, blueprints. Null when it breaks off.
static Orvan_Blueprint_Group* ReadGroup(Orvan_Chunk_Stream& rxStream, u32 uStreamSize)
{
    u32 uTypeHash = 0;
    i32 iCount = 0;
    if (!ReadU32(rxStream, uTypeHash) || !ReadI32(rxStream, iCount) || !SkipString(rxStream))
        return nullptr;
    if (iCount < 0 || static_cast<u32>(iCount) > BytesLeft(rxStream, uStreamSize) / MIN_BLUEPRINT_BYTES)
        return nullptr;
    Orvan_Blueprint_Group* pxGroup = new (std::nothrow) Orvan_Blueprint_Group;
    if (!pxGroup)
        return nullptr;
    pxGroup->m_uTypeHash = uTypeHash;
    if (iCount > 0)
    {
        pxGroup->m_ppxBlueprints = new (std::nothrow) Orvan_Blueprint*[static_cast<u32>(iCount)]();
        if (!pxGroup->m_ppxBlueprints)
        {
            delete pxGroup;
            return nullptr;
        }
    }
    for (i32 i = 0; i < iCount; ++i)
    {
        Orvan_Blueprint* pxBlueprint = new (std::nothrow) Orvan_Blueprint;
        if (!pxBlueprint)
        {
            delete pxGroup;
            return nullptr;
        }
        // Stored and counted before it is read, so that deleting the group also frees a blueprint
        // whose read fails.
        pxGroup->m_ppxBlueprints[pxGroup->m_iCount++] = pxBlueprint;
        if (!pxBlueprint->ReadFromChunkStream(rxStream, uStreamSize))
        {
            delete pxGroup;
            return nullptr;
        }
    }
    return pxGroup;
}

bool Orvan_Blueprint_System::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream, u32 uStreamSize)
{
    i32 iLeading = -1;
    i32 iGroups = 0;
    // The body must open with a zero word; anything else is refused without a message.
    if (!ReadI32(rxStream, iLeading) || iLeading != 0)
        return false;
    if (!ReadI32(rxStream, iGroups) || iGroups < 0 ||
        static_cast<u32>(iGroups) > BytesLeft(rxStream, uStreamSize) / MIN_GROUP_BYTES)
    {
        Orvan_CommandConsole::Printf("Blueprints: group count does not fit the chunk");
        return false;
    }
    // The groups are kept only when all of them read through.
    Orvan_Blueprint_Group* pxRead = nullptr;
    Orvan_Blueprint_Group** ppxLast = &pxRead;
    for (i32 i = 0; i < iGroups; ++i)
    {
        Orvan_Blueprint_Group* pxGroup = ReadGroup(rxStream, uStreamSize);
        if (!pxGroup)
        {
            Orvan_CommandConsole::Printf("Blueprints: chunk breaks off in group %d; none loaded", i);
            // These groups are not in the shared list yet, so a failed read leaves the loaded
            // blueprints as they were.
            while (pxRead)
            {
                Orvan_Blueprint_Group* pxNext = pxRead->m_pxNext;
                delete pxRead;
                pxRead = pxNext;
            }
            return false;
        }
        *ppxLast = pxGroup;
        ppxLast = &pxGroup->m_pxNext;
    }
    // Each group goes to the head in file order, then finds its parents.
    while (pxRead)
    {
        Orvan_Blueprint_Group* pxGroup = pxRead;
        pxRead = pxGroup->m_pxNext;
        // Pushing to the front reverses the order: groups A, B, C end up as C, B, A. Of two groups
        // with one type, the later in the file is therefore found first.
        pxGroup->m_pxNext = s_pxBlueprintTypes;
        s_pxBlueprintTypes = pxGroup;
        for (i32 i = 0; i < pxGroup->m_iCount; ++i)
            pxGroup->m_ppxBlueprints[i]->EstablishLinkage(pxGroup->m_uTypeHash);
    }
    return true;
}

// Returns 0 for a version other than 0 or an unreadable body. Once the body is loaded the result
// is 1, even if its contents are refused.
int Orvan_Chunk_Blueprints::Process(int iFile) const
{
    if (m_uVersion != 0)
        return 0;
    const u32 uBody = m_uSize > BASE_LENGTH ? m_uSize - BASE_LENGTH : 0;
    if (uBody == 0)
        return 1;
    char* pcBody = Orvan_ChunkLoading_System::ReadChunkBody(iFile, uBody);
    if (!pcBody)
    {
        Orvan_FileAccess::ReportBadFile(iFile, "BLUE chunk cannot be read whole");
        return 0;
    }
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(pcBody), uBody);
    Orvan_Blueprint_System::ReadFromChunkStream(xStream, uBody);
    // The body can go now: hashes and values were copied out and strings dropped, so no blueprint
    // points into it.
    Orvan_ChunkLoading_System::Platform_ReturnTempChunkMemory(pcBody);
    return 1;
}
