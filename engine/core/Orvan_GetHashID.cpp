/*
 * Builds 32-bit hashes byte by byte: the running value times 31 plus the byte, wrapping on
 * overflow. Both name functions share one loop that folds letters and slashes, and a null name
 * gives 0, as an empty one does.
 */
#include "engine/core/Orvan_GetHashID.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

static u32 HashNameBytes(const char* pszName, size_t uCount)
{
    u32 uHash = 0;
    for (size_t i = 0; i < uCount; ++i)
    {
        // Bytes count as signed chars, so 0x80..0xFF add their value minus 256.
        i32 iValue = static_cast<signed char>(pszName[i]);
        if (iValue >= 'A' && iValue <= 'Z')
        {
            iValue += 'a' - 'A';
        }
        else if (iValue == '\\')
        {
            iValue = '/';
        }
        // "Ab" folds to "ab" and gives 97 * 31 + 98 = 3105.
        uHash = uHash * 31u + static_cast<u32>(iValue);
    }
    return uHash;
}

u32 Orvan_GetHashID(const char* pszName)
{
    if (pszName == nullptr)
    {
        return 0;
    }
    return HashNameBytes(pszName, std::strlen(pszName));
}

u32 Orvan_GetHashID_IgnoreExtension(const char* pszName)
{
    if (pszName == nullptr)
    {
        return 0;
    }
    // The dot is sought in the whole string, directories included: "a.b/c" hashes as "a", while a
    // name without a dot is hashed in full.
    const char* pszDot = std::strrchr(pszName, '.');
    const size_t uCount = pszDot ? static_cast<size_t>(pszDot - pszName) : std::strlen(pszName);
    return HashNameBytes(pszName, uCount);
}

u32 Orvan_GetHashID_Binary(const void* pData, unsigned int uSize)
{
    u32 uHash = 0x9E3779B9u;
    if (pData == nullptr)
    {
        return uHash;
    }
    const u8* pBytes = static_cast<const u8*>(pData);
    for (unsigned int i = 0; i < uSize; ++i)
    {
        uHash = uHash * 31u + pBytes[i];
    }
    return uHash;
}
