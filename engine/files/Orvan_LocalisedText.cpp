/*
 * Reads a chunk of length-prefixed, big-endian 16-bit text into an indexed table of zero-ended
 * strings, and keeps the current language, whose two-letter code names the language files.
 * Orvan_Chunk_LocalText::Process checks version, size and language, has ReadStrings collect the
 * strings in a set, and hands that set to SetTable, which swaps it in whole. GetString then gives
 * out pointers into the table's buffer. The table is changed under s_xTableLock, and replaced
 * arrays go to Orvan_DeferredFree because callers may still be reading strings from them.
 */
#include "engine/files/Orvan_LocalisedText.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_DeferredFree.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Mutex.h"
#include "engine/files/Orvan_FileAccess.h"

#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Indexed by Orvan_LocalisedText_Language, so the order must follow the enum. MakeLanguageFilename
// copies exactly two characters of a code.
const char* const g_aszTwoCharCodes[ORVAN_LANGUAGE_COUNT] = {"en", "fr", "ge", "it", "sp", "ru", "am",
                                                             "jp", "du", "po", "da", "fi", "no"};

bool Orvan_LocalisedText::s_bLocalisedTextOperational = false;
i32 Orvan_LocalisedText::g_eCurrentLanguage = ORVAN_LANGUAGE_ENGLISH;
Orvan_WChar** Orvan_LocalisedText::g_pwszLocalisedText = nullptr;
u32 Orvan_LocalisedText::g_uMaxStrings = 0;
u8* Orvan_LocalisedText::g_pcStringBuffer = nullptr;

namespace
{
// Characters are read in pieces, so that what is held grows only with what
// the file really gives, whatever its lengths claim.
constexpr u32 kReadPieceChars = 2048;

// The level-loading thread loads a table while the main thread reads the
// one it replaces.
constinit Orvan_Mutex s_xTableLock;
} // namespace

// Deletes at once instead of through Orvan_DeferredFree, so no string from GetString may be in use
// when Initialise or Shutdown gets here. With the count at 0, GetString gives null and AddString
// refuses, and neither touches the null array.
void Orvan_LocalisedText::FreeTables()
{
    Orvan_MutexLock xLock(s_xTableLock);
    delete[] g_pcStringBuffer;
    g_pcStringBuffer = nullptr;
    delete[] g_pwszLocalisedText;
    g_pwszLocalisedText = nullptr;
    g_uMaxStrings = 0;
}

void Orvan_LocalisedText::Initialise(unsigned int uLanguage)
{
    if (s_bLocalisedTextOperational)
    {
        FreeTables();
    }
    s_bLocalisedTextOperational = true;
    g_eCurrentLanguage = static_cast<i32>(uLanguage);
    // The console variable is given the address of g_eCurrentLanguage itself. A new value changes
    // the file codes and the language a version 4 chunk must match, while the table already loaded
    // stays as it is.
    Orvan_CommandConsole::AddVar(u"Orvan.CurrentLanguage", &g_eCurrentLanguage, 0, ORVAN_LANGUAGE_COUNT - 1,
                                 Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
}

void Orvan_LocalisedText::Shutdown()
{
    if (s_bLocalisedTextOperational)
    {
        FreeTables();
        s_bLocalisedTextOperational = false;
    }
    // Arrays replaced by a table swap can no longer be reached from the statics, so FreeTables
    // cannot release them; this does.
    Orvan_DeferredFree::FreeAll();
}

const char* Orvan_LocalisedText::GetTwoCharCodeForCurLang()
{
    return GetTwoCharCodeForLang(static_cast<Orvan_LocalisedText_Language>(g_eCurrentLanguage));
}

const char* Orvan_LocalisedText::GetTwoCharCodeForLang(Orvan_LocalisedText_Language eLanguage)
{
    if (eLanguage < 0 || eLanguage >= ORVAN_LANGUAGE_COUNT)
    {
        return nullptr;
    }
    return g_aszTwoCharCodes[eLanguage];
}

bool Orvan_LocalisedText::MakeLanguageFilename(const char* pszName, char* pszOut, unsigned int uSize,
                                               bool bAppendDotWhenNone)
{
    const char* pszCode = GetTwoCharCodeForCurLang();
    if (pszName == nullptr || pszOut == nullptr || pszCode == nullptr)
    {
        return false;
    }
    const char* pszDot = std::strrchr(pszName, '.');
    if (pszDot == nullptr && !bAppendDotWhenNone)
    {
        return false;
    }
    // For "a\b.orvBE" the stem is 3 characters, and 3 + 6 = 9 bytes hold "a\b.enBE" with its
    // terminator.
    const size_t uStem = pszDot != nullptr ? static_cast<size_t>(pszDot - pszName) : std::strlen(pszName);
    // stem, '.', two characters, "BE", terminator
    if (uStem + 6 > uSize)
    {
        return false;
    }
    // memmove allows pszOut to be the same buffer as pszName. The stem is measured before this, as
    // the writes below destroy the old ending.
    std::memmove(pszOut, pszName, uStem);
    pszOut[uStem] = '.';
    pszOut[uStem + 1] = pszCode[0];
    pszOut[uStem + 2] = pszCode[1];
    pszOut[uStem + 3] = 'B';
    pszOut[uStem + 4] = 'E';
    pszOut[uStem + 5] = 0;
    return true;
}

u8* Orvan_LocalisedText::AllocateStringBuffer(unsigned int uBytes)
{
    u8* pcBuffer = new (std::nothrow) u8[uBytes == 0 ? 1 : uBytes];
    if (pcBuffer == nullptr)
    {
        return nullptr;
    }
    Orvan_MutexLock xLock(s_xTableLock);
    Orvan_DeferredFree::DeleteArray(g_pcStringBuffer);
    g_pcStringBuffer = pcBuffer;
    return pcBuffer;
}

bool Orvan_LocalisedText::AllocateStringPtrArray(unsigned int uCount)
{
    // The closing () sets the slots to null, which AddString relies on: it takes a null slot as
    // free.
    Orvan_WChar** ppwszArray = new (std::nothrow) Orvan_WChar*[uCount == 0 ? 1 : uCount]();
    if (ppwszArray == nullptr)
    {
        return false;
    }
    Orvan_MutexLock xLock(s_xTableLock);
    Orvan_DeferredFree::DeleteArray(g_pwszLocalisedText);
    g_pwszLocalisedText = ppwszArray;
    g_uMaxStrings = uCount;
    return true;
}

// Stores the pointer without copying the text, so the text must live as long as the table.
// SetTable leaves no slot null, so this can only fill an array from AllocateStringPtrArray.
bool Orvan_LocalisedText::AddString(int iIndex, Orvan_WChar* pwszText)
{
    Orvan_MutexLock xLock(s_xTableLock);
    if (iIndex < 0 || static_cast<u32>(iIndex) >= g_uMaxStrings || g_pwszLocalisedText[iIndex] != nullptr)
    {
        return false;
    }
    g_pwszLocalisedText[iIndex] = pwszText;
    return true;
}

bool Orvan_LocalisedText::SetTable(const Orvan_LocalisedText_StringSet& rxSet)
{
    // Both new tables first: a failed allocation keeps the old ones.
    const u32 uCount = static_cast<u32>(rxSet.m_auStart.size());
    const size_t uTextBytes = rxSet.m_awText.size() * sizeof(Orvan_WChar);
    Orvan_WChar** ppwszArray = new (std::nothrow) Orvan_WChar*[uCount == 0 ? 1 : uCount]();
    u8* pcBuffer = new (std::nothrow) u8[uTextBytes == 0 ? 1 : uTextBytes];
    if (ppwszArray == nullptr || pcBuffer == nullptr)
    {
        delete[] ppwszArray;
        delete[] pcBuffer;
        return false;
    }
    // Filled before it replaces the old table, which may be read until the
    // frame ends.
    Orvan_WChar* pwszText = reinterpret_cast<Orvan_WChar*>(pcBuffer);
    if (uTextBytes != 0)
    {
        std::memcpy(pwszText, rxSet.m_awText.data(), uTextBytes);
    }
    // The set holds offsets because m_awText may move while it grows. They become pointers only
    // here, where the text has its final place.
    for (u32 i = 0; i < uCount; ++i)
    {
        ppwszArray[i] = pwszText + rxSet.m_auStart[i];
    }
    // One lock covers all three changes, so GetString cannot pair the new count with the old
    // array.
    Orvan_MutexLock xLock(s_xTableLock);
    Orvan_DeferredFree::DeleteArray(g_pwszLocalisedText);
    Orvan_DeferredFree::DeleteArray(g_pcStringBuffer);
    g_pwszLocalisedText = ppwszArray;
    g_uMaxStrings = uCount;
    g_pcStringBuffer = pcBuffer;
    return true;
}

// The lock covers only the lookup. The returned pointer outlives it because a replaced buffer is
// freed late, so fetch the string again each frame instead of keeping it.
const Orvan_WChar* Orvan_LocalisedText::GetString(unsigned int uIndex)
{
    Orvan_MutexLock xLock(s_xTableLock);
    return uIndex < g_uMaxStrings ? g_pwszLocalisedText[uIndex] : nullptr;
}

bool Orvan_LocalisedText::ReadWord(int iFile, u32& ruBytesLeft, u32& ruValue)
{
    u8 aucWord[4];
    if (ruBytesLeft < 4 || !Orvan_FileAccess::ReadData(iFile, aucWord, 4, false))
    {
        return false;
    }
    ruBytesLeft -= 4;
    ruValue = Orvan_BE_ReadU32(aucWord);
    return true;
}

bool Orvan_LocalisedText::ReadStrings(int iFile, u32 uCount, bool bHashed, u32& ruBytesLeft, u32 uTextRoom,
                                      Orvan_LocalisedText_StringSet& rxSet)
{
    rxSet = Orvan_LocalisedText_StringSet{};
    const u32 uWordsPerString = bHashed ? 2 : 1;
    // Each string takes at least 4 bytes, or 8 with a hash. With 40 bytes left, a hashed chunk can
    // hold 5 strings at most, so a count of 6 is refused before anything is read.
    if (uCount > ruBytesLeft / (4 * uWordsPerString))
    {
        return false;
    }
    u8 aucPiece[kReadPieceChars * 2];
    for (u32 i = 0; i < uCount; ++i)
    {
        u32 uHash = 0;
        u32 uLength = 0;
        if ((bHashed && !ReadWord(iFile, ruBytesLeft, uHash)) || !ReadWord(iFile, ruBytesLeft, uLength))
        {
            return false;
        }
        // Widened to 64 bits because doubling can overflow 32: a length of 0x80000001 would come
        // out as 2 bytes and pass the check.
        const u64 uBytes = static_cast<u64>(uLength) * 2;
        if (uBytes > ruBytesLeft || uBytes > uTextRoom)
        {
            return false;
        }
        ruBytesLeft -= static_cast<u32>(uBytes);
        uTextRoom -= static_cast<u32>(uBytes);
        if (bHashed)
        {
            rxSet.m_auHash.push_back(uHash);
        }
        rxSet.m_auStart.push_back(static_cast<u32>(rxSet.m_awText.size()));
        // A string of 5000 characters is read in pieces of 2048, 2048 and 904.
        for (u32 uLeft = uLength; uLeft > 0;)
        {
            const u32 uChars = uLeft < kReadPieceChars ? uLeft : kReadPieceChars;
            if (!Orvan_FileAccess::ReadData(iFile, aucPiece, static_cast<int>(uChars * 2), false))
            {
                return false;
            }
            for (u32 c = 0; c < uChars; ++c)
            {
                rxSet.m_awText.push_back(static_cast<Orvan_WChar>(Orvan_BE_ReadU16(aucPiece + 2 * c)));
            }
            uLeft -= uChars;
        }
        // The last character always becomes the end, so a string can never
        // run on; an empty string gets an end of its own.
        if (uLength == 0)
        {
            rxSet.m_awText.push_back(0);
        }
        // A length of 3 holding A, B, C is stored as A, B, 0.
        rxSet.m_awText.back() = 0;
    }
    return true;
}

int Orvan_Chunk_LocalText::Process(int iFile) const
{
    if (m_uVersion != 3 && m_uVersion != 4)
    {
        return 0;
    }
    if (m_uSize < HEADER_LENGTH)
    {
        return 0;
    }
    u32 uBytesLeft = m_uSize - HEADER_LENGTH;
    const u32 uCount = GetWord(4);
    if (m_uVersion == 4)
    {
        u32 uLanguage = 0;
        if (!Orvan_LocalisedText::ReadWord(iFile, uBytesLeft, uLanguage))
        {
            Orvan_FileAccess::ReportBadFile(iFile, "LTXT chunk cut short");
            return 0;
        }
        // A chunk for another language is no error: it is refused without a report and the table
        // stays.
        if (static_cast<i32>(uLanguage) != Orvan_LocalisedText::g_eCurrentLanguage)
        {
            return 0;
        }
    }
    // The text is what is left after one length word per string.
    if (uCount > uBytesLeft / 4)
    {
        Orvan_FileAccess::ReportBadFile(iFile, "LTXT chunk holds fewer strings than it counts");
        return 0;
    }
    // The check above keeps this from going below zero. A version 3 chunk of size 100 with 5
    // strings has 80 bytes after its header; the length words take 20, which leaves 60 bytes, or
    // 30 characters, of text.
    const u32 uTextSize = uBytesLeft - uCount * 4;
    Orvan_LocalisedText_StringSet xSet;
    if (!Orvan_LocalisedText::ReadStrings(iFile, uCount, false, uBytesLeft, uTextSize, xSet))
    {
        Orvan_FileAccess::ReportBadFile(iFile, "LTXT string does not fit its chunk");
        return 0;
    }
    return Orvan_LocalisedText::SetTable(xSet) ? 1 : 0;
}

int Orvan_Chunk_LocalText_Page::Process(int) const
{
    return 0;
}
