#pragma once
// Parsers of numbers and booleans and small string utilities, for narrow and
// 16-bit wide text. The parsers accept any text: on failure they return false
// and leave the output untouched.
#include "engine/core/Orvan_Types.h"

class Orvan_StringUtil
{
public:
    // Decimal (no leading zeros) or hexadecimal after "0x" or with bHex set;
    // an optional sign before either. Only the end of the text or white space
    // may follow the digits. Values wrap modulo 2^32.
    static bool GetIntValue(const char* pszText, int* piOut, bool bHex);
    static bool GetIntValue(const Orvan_WChar* pszText, int* piOut, bool bHex);
    // The same text read whole, for a check of its range: a value past what
    // 64 bits hold stays at the largest (or, with a minus, the smallest).
    static bool GetInt64Value(const char* pszText, i64* piOut, bool bHex);
    static bool GetInt64Value(const Orvan_WChar* pszText, i64* piOut, bool bHex);

    // Digits with an optional fraction and an optional trailing 'f'; no exponent.
    static bool GetFloatValue(const char* pszText, float* pfOut);
    static bool GetFloatValue(const Orvan_WChar* pszText, float* pfOut);

    // "1"/"true" or "0"/"false", in any case, after optional leading white space.
    static bool GetBoolValue(const char* pszText, bool* pbOut);
    static bool GetBoolValue(const Orvan_WChar* pszText, bool* pbOut);

    static bool StartsWith(const char* pszText, const char* pszPrefix, bool bIgnoreCase);
    static bool EndsWith(const char* pszText, const char* pszSuffix, bool bIgnoreCase);
    static bool Contains(const char* pszText, const char* pszPart, int* piPosition);

    static void MakeLowercase(char* pszText);
    static void MakeUppercase(char* pszText);

    // Flag bit 0 skips leading white space, bit 1 leaves trailing white space
    // out of the length. The first form returns the start and the length; the
    // second writes a terminator after the kept text.
    enum
    {
        STRIP_LEADING = 1,
        STRIP_TRAILING = 2
    };
    static const Orvan_WChar* StripWhitespace(const Orvan_WChar* pszText, unsigned int uFlags, unsigned int* puLength);
    static Orvan_WChar* StripWhitespace(Orvan_WChar* pszText, unsigned int uFlags);

    // A text of two or more characters that begins and ends with '"' and holds
    // no other '"' loses the quotes; anything else is returned whole.
    static const Orvan_WChar* StripQuotes(const Orvan_WChar* pszText, unsigned int* puLength);

    // A heap copy (free with delete[]), or null for null or when memory is short.
    static Orvan_WChar* Duplicate(const Orvan_WChar* pszText);

    // The engine's own wide-text helpers (ASCII case folding).
    static unsigned int Length(const Orvan_WChar* pszText);
    static int CompareNoCase(const Orvan_WChar* pszA, const Orvan_WChar* pszB);
    static int CompareNoCase(const char* pszA, const char* pszB);
    static bool IsWhiteSpace(unsigned int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static unsigned int ToLower(unsigned int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
    static unsigned int ToUpper(unsigned int c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }
};
