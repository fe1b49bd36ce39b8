/*
 * Parses numbers and truth words, and compares, searches, strips and copies texts. Templates in
 * the unnamed namespace hold the parsing once for both character types, and the public overloads
 * forward to them. A whole number passes through StartNumber and ParseWhole, then ParseInt wraps
 * it to 32 bits or ParseInt64 clamps it to 64. The parsers write their output only on success, so
 * a caller's default survives a bad text. The strip functions return pointers into the text they
 * were given; only Duplicate allocates.
 */
#include "engine/core/Orvan_StringUtil.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cstdint>
#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Narrow characters go through u8 first: where char is signed, byte 0xE9 would otherwise widen to
// 0xFFFFFFE9 instead of 0xE9.
template <typename T>
unsigned int Unit(T c)
{
    if constexpr (sizeof(T) == 1)
        return static_cast<u8>(c);
    else
        return static_cast<unsigned int>(c);
}

// Has no end test of its own, so it relies on IsWhiteSpace refusing the terminator.
template <typename T>
const T* SkipWhite(const T* p)
{
    while (Orvan_StringUtil::IsWhiteSpace(Unit(*p)))
        ++p;
    return p;
}

// White space ends a number and what follows it is not looked at: "12 apples" reads as 12, while
// "12a" is refused.
template <typename T>
bool EndOfNumber(const T* p)
{
    return *p == 0 || Orvan_StringUtil::IsWhiteSpace(Unit(*p));
}

int HexDigit(unsigned int c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

// A number's start: a non-empty text, leading white space, one optional sign.
template <typename T>
bool StartNumber(const T* pszText, const T*& p, bool& bNegative)
{
    if (pszText == nullptr || *pszText == 0)
        return false;
    // A text of nothing but white space still returns true, with p on the terminator; the callers
    // then fail for want of a digit.
    p = SkipWhite(pszText);
    bNegative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    return true;
}

// A whole number's sign and digits: its magnitude modulo 2^32, as the
// game's data reads it, and its magnitude whole (held at the most 64 bits
// hold once past them).
template <typename T>
bool ParseWhole(const T* pszText, bool bHex, bool& rbNegative, u32& ruLow, u64& ruWhole)
{
    const T* p = nullptr;
    if (!StartNumber(pszText, p, rbNegative))
        return false;
    // The prefix switches to hex even when bHex is false. p[1] is read only once p[0] is known to
    // be '0', so the test stays inside the text.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        bHex = true;
        p += 2;
    }
    const u32 uBase = bHex ? 16u : 10u;
    // Decimal numbers may not have leading zeros: "0" passes and "007" is refused, though with
    // bHex set "007" reads as 7.
    if (!bHex && p[0] == '0' && p[1] >= '0' && p[1] <= '9')
        return false;
    // Unsigned arithmetic: long digit runs wrap instead of overflowing.
    u32 uLow = 0;
    u64 uWhole = 0;
    const T* pDigits = p;
    for (int d; (d = bHex ? HexDigit(Unit(*p)) : (*p >= '0' && *p <= '9' ? static_cast<int>(*p - '0') : -1)) >= 0;
         ++p)
    {
        // "4294967297" leaves 1 here, while uWhole keeps the full value.
        uLow = uLow * uBase + static_cast<u32>(d);
        // The limit is divided rather than the value multiplied, so the test cannot overflow
        // itself. Once at the maximum, the value stays there for all further digits.
        uWhole = uWhole > (UINT64_MAX - static_cast<u64>(d)) / uBase ? UINT64_MAX : uWhole * uBase + static_cast<u64>(d);
    }
    // Refuses a lone sign or a bare "0x", which have no digits, and digits that run into other
    // characters.
    if (p == pDigits || !EndOfNumber(p))
        return false;
    ruLow = uLow;
    ruWhole = uWhole;
    return true;
}

template <typename T>
bool ParseInt(const T* pszText, int* piOut, bool bHex)
{
    bool bNegative = false;
    u32 uValue = 0;
    u64 uWhole = 0;
    if (!ParseWhole(pszText, bHex, bNegative, uValue, uWhole))
        return false;
    // Negated modulo 2^32: "-1" becomes 0xFFFFFFFF and is stored as -1, as is "4294967295".
    if (bNegative)
        uValue = 0u - uValue;
    *piOut = static_cast<int>(uValue);
    return true;
}

template <typename T>
bool ParseInt64(const T* pszText, i64* piOut, bool bHex)
{
    bool bNegative = false;
    u32 uLow = 0;
    u64 uWhole = 0;
    if (!ParseWhole(pszText, bHex, bNegative, uLow, uWhole))
        return false;
    constexpr u64 MOST = static_cast<u64>(INT64_MAX);
    // A magnitude of 2^63 is already above MOST, so the lowest 64-bit value comes from the clamp
    // and the negation never overflows.
    if (bNegative)
        *piOut = uWhole > MOST ? INT64_MIN : -static_cast<i64>(uWhole);
    else
        *piOut = uWhole > MOST ? INT64_MAX : static_cast<i64>(uWhole);
    return true;
}

template <typename T>
bool ParseFloat(const T* pszText, float* pfOut)
{
    const T* p = nullptr;
    bool bNegative = false;
    if (!StartNumber(pszText, p, bNegative))
        return false;
    // A leading point is accepted, so ".5" needs no zero before it.
    if (!((*p >= '0' && *p <= '9') || *p == '.'))
        return false;

    // Built digit by digit in single precision, as the data was authored.
    float fValue = 0.0f;
    for (; *p >= '0' && *p <= '9'; ++p)
        fValue = fValue * 10.0f + static_cast<float>(*p - '0');
    if (*p == '.')
    {
        ++p;
        // "2.25" goes from 2 to 2.2 to 2.25 as the scale falls from 0.1 to 0.01. Rounding adds up
        // at each step, so a library conversion could differ in the last bits.
        float fScale = 0.1f;
        for (; *p >= '0' && *p <= '9'; ++p)
        {
            fValue += static_cast<float>(*p - '0') * fScale;
            fScale *= 0.1f;
        }
    }
    // One lower-case suffix is allowed, as in "1.5f".
    if (*p == 'f')
        ++p;
    if (!EndOfNumber(p))
        return false;
    *pfOut = bNegative ? -fValue : fValue;
    return true;
}

// pszWord must be lower case, as only the text is folded. A shorter text stops at its terminator,
// which matches no character of the word.
template <typename T>
bool EqualsNoCase(const T* p, const char* pszWord)
{
    for (; *pszWord != 0; ++p, ++pszWord)
    {
        if (Orvan_StringUtil::ToLower(Unit(*p)) != static_cast<unsigned int>(*pszWord))
            return false;
    }
    return *p == 0;
}

// The word must end the text: leading white space is skipped, but "true " with a trailing space is
// refused, unlike the numbers.
template <typename T>
bool ParseBool(const T* pszText, bool* pbOut)
{
    if (pszText == nullptr || *pszText == 0)
        return false;
    const T* p = SkipWhite(pszText);
    if (EqualsNoCase(p, "1") || EqualsNoCase(p, "true"))
    {
        *pbOut = true;
        return true;
    }
    if (EqualsNoCase(p, "0") || EqualsNoCase(p, "false"))
    {
        *pbOut = false;
        return true;
    }
    return false;
}

template <typename T>
int CompareNoCaseT(const T* pszA, const T* pszB)
{
    // Stands in for a null text, so null and empty compare equal.
    static const T s_cEmpty = 0;
    pszA = pszA ? pszA : &s_cEmpty;
    pszB = pszB ? pszB : &s_cEmpty;
    for (;; ++pszA, ++pszB)
    {
        const unsigned int a = Orvan_StringUtil::ToLower(Unit(*pszA));
        const unsigned int b = Orvan_StringUtil::ToLower(Unit(*pszB));
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
}
} // namespace

bool Orvan_StringUtil::GetIntValue(const char* pszText, int* piOut, bool bHex) { return ParseInt(pszText, piOut, bHex); }
bool Orvan_StringUtil::GetIntValue(const Orvan_WChar* pszText, int* piOut, bool bHex)
{
    return ParseInt(pszText, piOut, bHex);
}
bool Orvan_StringUtil::GetInt64Value(const char* pszText, i64* piOut, bool bHex)
{
    return ParseInt64(pszText, piOut, bHex);
}
bool Orvan_StringUtil::GetInt64Value(const Orvan_WChar* pszText, i64* piOut, bool bHex)
{
    return ParseInt64(pszText, piOut, bHex);
}
bool Orvan_StringUtil::GetFloatValue(const char* pszText, float* pfOut) { return ParseFloat(pszText, pfOut); }
bool Orvan_StringUtil::GetFloatValue(const Orvan_WChar* pszText, float* pfOut) { return ParseFloat(pszText, pfOut); }
bool Orvan_StringUtil::GetBoolValue(const char* pszText, bool* pbOut) { return ParseBool(pszText, pbOut); }
bool Orvan_StringUtil::GetBoolValue(const Orvan_WChar* pszText, bool* pbOut) { return ParseBool(pszText, pbOut); }

bool Orvan_StringUtil::StartsWith(const char* pszText, const char* pszPrefix, bool bIgnoreCase)
{
    if (pszText == nullptr || pszPrefix == nullptr)
        return false;
    // A text shorter than the prefix fails at its terminator, before anything past it is read. An
    // empty prefix matches every text that is not null.
    for (; *pszPrefix != 0; ++pszText, ++pszPrefix)
    {
        unsigned int a = static_cast<u8>(*pszText);
        unsigned int b = static_cast<u8>(*pszPrefix);
        if (bIgnoreCase)
        {
            a = ToLower(a);
            b = ToLower(b);
        }
        if (a != b)
            return false;
    }
    return true;
}

bool Orvan_StringUtil::EndsWith(const char* pszText, const char* pszSuffix, bool bIgnoreCase)
{
    if (pszText == nullptr || pszSuffix == nullptr)
        return false;
    const size_t uText = std::strlen(pszText);
    const size_t uSuffix = std::strlen(pszSuffix);
    if (uSuffix > uText)
        return false;
    // The tail has exactly the suffix's length, so a whole-text comparison is enough.
    const char* pszTail = pszText + (uText - uSuffix);
    return bIgnoreCase ? CompareNoCase(pszTail, pszSuffix) == 0 : std::strcmp(pszTail, pszSuffix) == 0;
}

bool Orvan_StringUtil::Contains(const char* pszText, const char* pszPart, int* piPosition)
{
    if (pszText == nullptr || pszPart == nullptr)
        return false;
    // An empty part is found at position 0. When nothing is found, *piPosition keeps its old
    // value.
    const char* pszFound = std::strstr(pszText, pszPart);
    if (pszFound == nullptr)
        return false;
    if (piPosition != nullptr)
        *piPosition = static_cast<int>(pszFound - pszText);
    return true;
}

void Orvan_StringUtil::MakeLowercase(char* pszText)
{
    for (; pszText != nullptr && *pszText != 0; ++pszText)
        *pszText = static_cast<char>(ToLower(static_cast<u8>(*pszText)));
}

void Orvan_StringUtil::MakeUppercase(char* pszText)
{
    for (; pszText != nullptr && *pszText != 0; ++pszText)
        *pszText = static_cast<char>(ToUpper(static_cast<u8>(*pszText)));
}

// Changes nothing in the text: trailing white space is dropped only from the reported length, so a
// caller has to use *puLength and not the terminator.
const Orvan_WChar* Orvan_StringUtil::StripWhitespace(const Orvan_WChar* pszText, unsigned int uFlags,
                                                     unsigned int* puLength)
{
    if (pszText == nullptr)
    {
        if (puLength != nullptr)
            *puLength = 0;
        return nullptr;
    }
    if (uFlags & STRIP_LEADING)
        pszText = SkipWhite(pszText);
    // Measured after the leading strip, so the length counts from the returned pointer.
    unsigned int uLength = Length(pszText);
    if (uFlags & STRIP_TRAILING)
    {
        while (uLength > 0 && IsWhiteSpace(pszText[uLength - 1]))
            --uLength;
    }
    if (puLength != nullptr)
        *puLength = uLength;
    return pszText;
}

// Cuts the text in place, so the buffer must be writable. The result may point past the buffer's
// start, so a buffer that has to be freed must be freed by its original pointer.
Orvan_WChar* Orvan_StringUtil::StripWhitespace(Orvan_WChar* pszText, unsigned int uFlags)
{
    unsigned int uLength = 0;
    Orvan_WChar* pszStart = const_cast<Orvan_WChar*>(StripWhitespace(static_cast<const Orvan_WChar*>(pszText), uFlags, &uLength));
    if (pszStart != nullptr)
        pszStart[uLength] = 0;
    return pszStart;
}

const Orvan_WChar* Orvan_StringUtil::StripQuotes(const Orvan_WChar* pszText, unsigned int* puLength)
{
    const unsigned int uLength = Length(pszText);
    // At least two characters, so that a lone quote is not taken as both the opening and the
    // closing one.
    if (uLength >= 2 && pszText[0] == '"' && pszText[uLength - 1] == '"')
    {
        bool bInnerQuote = false;
        // Any quote in between leaves the text as it is: "a" "b" is not one quoted text.
        for (unsigned int i = 1; i + 1 < uLength; ++i)
            bInnerQuote = bInnerQuote || pszText[i] == '"';
        if (!bInnerQuote)
        {
            // The closing quote is still in memory after the returned text, and only this length
            // leaves it out.
            if (puLength != nullptr)
                *puLength = uLength - 2;
            return pszText + 1;
        }
    }
    if (puLength != nullptr)
        *puLength = uLength;
    return pszText;
}

// The copy comes from new[], so the caller releases it with delete[]. Null means either a null
// text or no memory.
Orvan_WChar* Orvan_StringUtil::Duplicate(const Orvan_WChar* pszText)
{
    if (pszText == nullptr)
        return nullptr;
    const unsigned int uLength = Length(pszText);
    Orvan_WChar* pszCopy = new (std::nothrow) Orvan_WChar[uLength + 1];
    if (pszCopy != nullptr)
        std::memcpy(pszCopy, pszText, (uLength + 1) * sizeof(Orvan_WChar));
    return pszCopy;
}

// A null text counts as length 0, which lets StripQuotes take one without a test of its own.
unsigned int Orvan_StringUtil::Length(const Orvan_WChar* pszText)
{
    unsigned int n = 0;
    while (pszText != nullptr && pszText[n] != 0)
        ++n;
    return n;
}

int Orvan_StringUtil::CompareNoCase(const Orvan_WChar* pszA, const Orvan_WChar* pszB) { return CompareNoCaseT(pszA, pszB); }
int Orvan_StringUtil::CompareNoCase(const char* pszA, const char* pszB) { return CompareNoCaseT(pszA, pszB); }
