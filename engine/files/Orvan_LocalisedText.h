#pragma once
// Localised text: the current language with its two-character code, and the
// indexed string table of the language file (LTXT chunk).
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Chunk_Header.h"

#include <vector>

enum Orvan_LocalisedText_Language
{
    ORVAN_LANGUAGE_ENGLISH = 0,
    ORVAN_LANGUAGE_FRENCH = 1,
    ORVAN_LANGUAGE_GERMAN = 2,
    ORVAN_LANGUAGE_ITALIAN = 3,
    ORVAN_LANGUAGE_SPANISH = 4,
    ORVAN_LANGUAGE_RUSSIAN = 5,
    ORVAN_LANGUAGE_AMERICAN = 6,
    ORVAN_LANGUAGE_JAPANESE = 7,
    ORVAN_LANGUAGE_DUTCH = 8,
    ORVAN_LANGUAGE_PORTUGUESE = 9,
    ORVAN_LANGUAGE_DANISH = 10,
    ORVAN_LANGUAGE_FINNISH = 11,
    ORVAN_LANGUAGE_NORWEGIAN = 12,
    ORVAN_LANGUAGE_COUNT = 13,
};

extern const char* const g_aszTwoCharCodes[ORVAN_LANGUAGE_COUNT];

// Strings of a text chunk, read whole before any of them is stored, so that a
// chunk that does not fit changes nothing. Every string ends with 0.
struct Orvan_LocalisedText_StringSet
{
    std::vector<u32> m_auHash;      // text hashes (hashed chunks only)
    std::vector<u32> m_auStart;     // first character of each string in m_awText
    std::vector<Orvan_WChar> m_awText;
};

class Orvan_LocalisedText
{
public:
    static void Initialise(unsigned int uLanguage);
    static void Shutdown();

    static i32 GetCurrentLanguage() { return g_eCurrentLanguage; }
    // Null for a language outside 0 to 12.
    static const char* GetTwoCharCodeForCurLang();
    static const char* GetTwoCharCodeForLang(Orvan_LocalisedText_Language eLanguage);

    // The language file of an asset file: everything after the last '.' is
    // replaced by the current language's code and "BE" ("a\b.orvBE" becomes
    // "a\b.enBE" in English). A name without '.' gets one when
    // bAppendDotWhenNone is set, else it is refused. False when the result
    // does not fit in uSize bytes.
    static bool MakeLanguageFilename(const char* pszName, char* pszOut, unsigned int uSize, bool bAppendDotWhenNone);

    // A new string buffer of uBytes, replacing the old one only when it could
    // be had; null on failure.
    static u8* AllocateStringBuffer(unsigned int uBytes);
    // uCount null pointers, replacing the old array only when it could be had.
    static bool AllocateStringPtrArray(unsigned int uCount);
    // Refuses an index at or beyond the count and a filled slot.
    static bool AddString(int iIndex, Orvan_WChar* pwszText);
    // Replaces the table with the strings read from a chunk; false, with the
    // old table kept, when memory cannot be had.
    static bool SetTable(const Orvan_LocalisedText_StringSet& rxSet);
    // The string at an index, or null.
    static const Orvan_WChar* GetString(unsigned int uIndex);
    static u32 GetMaxStrings() { return g_uMaxStrings; }

    // Reads uCount strings of a text chunk: for each, a text hash when
    // bHashed, a length L in 16-bit characters and 2L bytes. Every length is
    // checked against the chunk's bytes left (lowered as they are read) and
    // the text room (2L bytes each, counted); false when a string does not fit
    // or the file ends.
    static bool ReadStrings(int iFile, u32 uCount, bool bHashed, u32& ruBytesLeft, u32 uTextRoom,
                            Orvan_LocalisedText_StringSet& rxSet);
    static bool ReadWord(int iFile, u32& ruBytesLeft, u32& ruValue);

    static bool s_bLocalisedTextOperational;
    static i32 g_eCurrentLanguage;
    static Orvan_WChar** g_pwszLocalisedText;
    static u32 g_uMaxStrings;
    static u8* g_pcStringBuffer;

private:
    static void FreeTables();
};

// Chunk "LTXT": the language file's string table (versions 3 and 4).
class Orvan_Chunk_LocalText : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 20;
    int Process(int iFile) const;
};

// Chunk "PTXT": always refused, so the loader skips it.
class Orvan_Chunk_LocalText_Page : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
