/*
 * Formats printf-style text into narrow or wide buffers of a fixed room, and into strings that
 * grow to fit. The four buffer functions wrap their arguments in a VaListHolder and share
 * InternalPrintfToBfr, which copies plain text, has ParseFmtSpec read each directive, and sends
 * numbers to the C library through FormatNumber and text to OutputStr. These steps draw on one
 * argument list, so each must take exactly the arguments its directive names, in order.
 * Orvan_FormatWhole stands apart and gives the whole format to vsnprintf.
 */
#include "engine/core/Orvan_PrintfToBfr.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cstdio>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// The argument list travels by pointer so that the directive parser and the
// conversions consume arguments from the one list.
struct VaListHolder
{
    va_list xArgs;
};

// Widths and precisions beyond this are cut: nothing is printed that large,
// and the value must stay within int arithmetic.
constexpr i32 MAX_FIELD = 4096;

const char s_acNull[] = "[NULL]";

// Directive and result buffers, one pair per output character type. Per
// thread: the loading thread prints while the main thread does.
template <typename T>
struct PrintfStatics
{
    // The longest directive FormatNumber builds is 13 characters: the percent sign, five flags,
    // two stars, a dot, ll, the conversion and the terminator. s_acResult holds at most 63
    // characters of a number's text.
    static thread_local char s_acDirective[32];
    static thread_local char s_acResult[64];
};
template <typename T> thread_local char PrintfStatics<T>::s_acDirective[32];
template <typename T> thread_local char PrintfStatics<T>::s_acResult[64];

// Tests the limit before reading, so a text with a precision need not have a terminator within
// that many characters.
template <typename T>
size_t TextLength(const T* p, size_t uMost)
{
    size_t n = 0;
    while (n < uMost && p[n] != 0)
    {
        ++n;
    }
    return n;
}

// Moves the caller's pointer past every digit but stops accumulating at MAX_FIELD, which keeps
// iValue from overflowing: 99999 grows to 9999, skips the last digit and returns 4096.
template <typename T>
i32 ReadDigits(const T*& p)
{
    i32 iValue = 0;
    while (*p >= '0' && *p <= '9')
    {
        if (iValue < MAX_FIELD)
        {
            iValue = iValue * 10 + static_cast<i32>(*p - '0');
        }
        ++p;
    }
    return iValue < MAX_FIELD ? iValue : MAX_FIELD;
}

// Bounding the negative side too lets ParseFmtSpec negate a width without overflow, even for the
// lowest int.
i32 ClampField(int iValue)
{
    if (iValue > MAX_FIELD)
    {
        return MAX_FIELD;
    }
    if (iValue < -MAX_FIELD)
    {
        return -MAX_FIELD;
    }
    return iValue;
}

// Narrowing a character for a narrow buffer: anything beyond a byte is '?'.
template <typename T, typename U>
T ConvertChar(U c)
{
    if constexpr (sizeof(T) == 1 && sizeof(U) > 1)
    {
        return c > 255 ? static_cast<T>('?') : static_cast<T>(static_cast<u8>(c));
    }
    else if constexpr (sizeof(T) > 1 && sizeof(U) == 1)
    {
        // Goes through u8 so that a char above 127 is not sign-extended where char is signed: byte
        // 0xE9 becomes 0x00E9, not 0xFFE9.
        return static_cast<T>(static_cast<u8>(c));
    }
    else
    {
        return static_cast<T>(c);
    }
}
} // namespace

// Parses the directive at p (which points at '%'). Returns through the
// pointers the characters consumed and the '*' arguments taken. At the end
// of the format the conversion is 0 and the terminator is not consumed.
template <typename T>
static void ParseFmtSpec(const T* p, VaListHolder* pArgs, FmtSpecInfo<T>* pSpec, unsigned int* puChars,
                         unsigned int* puArgsUsed)
{
    const T* pStart = p;
    FmtSpecInfo<T>& s = *pSpec;
    s = FmtSpecInfo<T>{};
    // -1 marks a field as absent, which differs from a given 0: %.0f prints no decimals, %f the
    // library's default of six.
    s.iPrecision = -1;
    s.iWidth = -1;
    unsigned int uArgs = 0;
    ++p; // '%'

    // Flags may come in any order and may repeat. A leading 0 is taken here, so %-08d sets bLeft
    // and bZero and leaves 8 as the width.
    for (;; ++p)
    {
        if (*p == '#')
            s.bAlternate = 1;
        else if (*p == '-')
            s.bLeft = 1;
        else if (*p == '+')
            s.bPlus = 1;
        else if (*p == ' ')
            s.bSpace = 1;
        else if (*p == '0')
            s.bZero = 1;
        else
            break;
    }

    if (*p == '*')
    {
        i32 iWidth = ClampField(va_arg(pArgs->xArgs, int));
        ++uArgs;
        ++p;
        if (iWidth < 0)
        {
            // As in C: a negative width from the arguments means '-'.
            s.bLeft = 1;
            iWidth = -iWidth;
        }
        s.iWidth = iWidth;
    }
    else if (*p >= '0' && *p <= '9')
    {
        s.iWidth = ReadDigits(p);
    }

    if (*p == '.')
    {
        ++p;
        if (*p == '*')
        {
            const i32 iPrecision = ClampField(va_arg(pArgs->xArgs, int));
            ++uArgs;
            ++p;
            // A negative precision argument counts as none given, as in C.
            s.iPrecision = iPrecision < 0 ? -1 : iPrecision;
        }
        else if (*p >= '0' && *p <= '9')
        {
            s.iPrecision = ReadDigits(p);
        }
    }

    for (;; ++p)
    {
        if (*p == 'h')
            s.bShort = 1;
        else if (*p == 'L')
            s.bLongDouble = 1;
        else if (*p == 'l')
        {
            if (p[1] == 'l')
            {
                s.uLong = 2;
                ++p;
            }
            else if (s.uLong == 0)
            {
                s.uLong = 1;
            }
        }
        else
            break;
    }

    s.cConversion = *p;
    if (*p != 0)
    {
        ++p;
    }
    *puChars = static_cast<unsigned int>(p - pStart);
    *puArgsUsed = uArgs;
}

// Writes a character or string of type U into a buffer of type T, padded
// to the directive's width. Never writes beyond uRoom characters.
template <typename T, typename U>
static void OutputStr(T** ppOut, unsigned int uRoom, const FmtSpecInfo<T>& xSpec, const U* pSource,
                      unsigned int uMostChars)
{
    size_t uMost = uMostChars;
    if (xSpec.iPrecision >= 0 && static_cast<size_t>(xSpec.iPrecision) < uMost)
    {
        uMost = static_cast<size_t>(xSpec.iPrecision);
    }

    T* pOut = *ppOut;
    T* const pEnd = pOut + uRoom;
    auto emit = [&](T c) {
        if (pOut < pEnd)
        {
            *pOut++ = c;
        }
    };

    size_t uLength;
    if (pSource == nullptr)
    {
        uLength = TextLength(s_acNull, uMost);
    }
    else
    {
        uLength = TextLength(pSource, uMost);
    }
    // Width 8 with a text of 5 gives a fill of 3; the comparison comes first because the unsigned
    // subtraction would wrap for a longer text.
    const size_t uFill =
        (xSpec.iWidth >= 0 && static_cast<size_t>(xSpec.iWidth) > uLength) ? static_cast<size_t>(xSpec.iWidth) - uLength : 0;
    const bool bFillAfter = xSpec.bLeft || xSpec.bZero;

    if (!bFillAfter)
    {
        for (size_t i = 0; i < uFill; ++i)
            emit(static_cast<T>(' '));
    }
    for (size_t i = 0; i < uLength; ++i)
    {
        if (pSource == nullptr)
            emit(static_cast<T>(s_acNull[i]));
        else
            emit(ConvertChar<T>(pSource[i]));
    }
    if (bFillAfter)
    {
        const T cFill = static_cast<T>(xSpec.bZero ? '0' : ' ');
        for (size_t i = 0; i < uFill; ++i)
            emit(cFill);
    }
    *ppOut = pOut;
}

// Formats one numeric directive into the result buffer. The directive handed
// to the C library is rebuilt from the parsed fields, so it is always one
// well-formed conversion that matches the argument taken here.
template <typename T>
static void FormatNumber(const FmtSpecInfo<T>& s, VaListHolder* pArgs)
{
    char* pDir = PrintfStatics<T>::s_acDirective;
    char* const pResult = PrintfStatics<T>::s_acResult;
    const size_t uResultSize = sizeof(PrintfStatics<T>::s_acResult);
    const char cConv = static_cast<char>(s.cConversion);
    const bool bInteger = cConv == 'd' || cConv == 'i' || cConv == 'o' || cConv == 'u' || cConv == 'x' || cConv == 'X';
    const bool bLongDouble = !bInteger && cConv != 'p' && s.bLongDouble;
    // On an integer, L means the same as ll, and ll wins over l, so at most one size prefix is
    // written.
    const bool bLongLong = bInteger && (s.uLong == 2 || s.bLongDouble);
    const bool bLong = bInteger && !bLongLong && s.uLong == 1;

    size_t n = 0;
    pDir[n++] = '%';
    // C defines only the left flag and a width for p, so the other flags and the precision are
    // dropped.
    if (s.bAlternate && cConv != 'p') pDir[n++] = '#';
    if (s.bLeft) pDir[n++] = '-';
    if (s.bPlus && cConv != 'p') pDir[n++] = '+';
    if (s.bSpace && cConv != 'p') pDir[n++] = ' ';
    if (s.bZero && cConv != 'p') pDir[n++] = '0';
    if (s.iWidth >= 0)
        pDir[n++] = '*';
    if (s.iPrecision >= 0 && cConv != 'p')
    {
        pDir[n++] = '.';
        pDir[n++] = '*';
    }
    if (bLongDouble)
        pDir[n++] = 'L';
    else if (bLongLong)
    {
        pDir[n++] = 'l';
        pDir[n++] = 'l';
    }
    else if (bLong)
        pDir[n++] = 'l';
    else if (bInteger && s.bShort)
        pDir[n++] = 'h';
    pDir[n++] = cConv;
    pDir[n] = 0;

    // Field values are handed to the library as '*' arguments; absent ones
    // are left out of the directive and get dummies that it ignores.
    const int iA = s.iWidth >= 0 ? s.iWidth : (s.iPrecision >= 0 && cConv != 'p' ? s.iPrecision : 0);
    const int iB = (s.iWidth >= 0 && s.iPrecision >= 0 && cConv != 'p') ? s.iPrecision : 0;
    // %8.3f becomes %*.*f with iA 8, iB 3 and two stars; %.3f becomes %.*f with iA 3 and one star.
    const int iStars = (s.iWidth >= 0 ? 1 : 0) + (s.iPrecision >= 0 && cConv != 'p' ? 1 : 0);

    auto print = [&](auto xValue) {
        if (iStars == 0)
            std::snprintf(pResult, uResultSize, pDir, xValue);
        else if (iStars == 1)
            std::snprintf(pResult, uResultSize, pDir, iA, xValue);
        else
            std::snprintf(pResult, uResultSize, pDir, iA, iB, xValue);
    };

    // The type given to va_arg must match what the caller passed, or the arguments after it may be
    // misread; short values arrive promoted to int, so they need no va_arg case of their own.
    const bool bSigned = cConv == 'd' || cConv == 'i';
    if (cConv == 'p')
        print(va_arg(pArgs->xArgs, void*));
    else if (bLongDouble)
        print(va_arg(pArgs->xArgs, long double));
    else if (!bInteger)
        print(va_arg(pArgs->xArgs, double));
    else if (bLongLong)
        bSigned ? print(va_arg(pArgs->xArgs, long long)) : print(va_arg(pArgs->xArgs, unsigned long long));
    else if (bLong)
        bSigned ? print(va_arg(pArgs->xArgs, long)) : print(va_arg(pArgs->xArgs, unsigned long));
    else
        bSigned ? print(va_arg(pArgs->xArgs, int)) : print(va_arg(pArgs->xArgs, unsigned int));
}

// T is the character type of the buffer and format, U the other one, which %C and %S take. Once
// the room is used up, the rest of the format is not read, nor are its arguments.
template <typename T, typename U>
static int InternalPrintfToBfr(T* pBuffer, const T* pFormat, unsigned int uRoom, bool bTerminateWhenFull,
                               VaListHolder* pArgs)
{
    if (pBuffer == nullptr || pFormat == nullptr)
    {
        return 0;
    }
    T* pOut = pBuffer;
    T* const pEnd = pBuffer + uRoom;
    const T* p = pFormat;

    while (pOut < pEnd)
    {
        while (*p != 0 && *p != '%' && pOut < pEnd)
        {
            *pOut++ = *p++;
        }
        if (*p == 0 || pOut >= pEnd)
        {
            break;
        }

        FmtSpecInfo<T> xSpec;
        unsigned int uChars = 0;
        unsigned int uArgsUsed = 0;
        ParseFmtSpec(p, pArgs, &xSpec, &uChars, &uArgsUsed);
        const unsigned int uLeft = static_cast<unsigned int>(pEnd - pOut);

        switch (xSpec.cConversion)
        {
        case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
        case 'p': case 'e': case 'E': case 'f': case 'g': case 'G':
        {
            FormatNumber(xSpec, pArgs);
            for (const char* r = PrintfStatics<T>::s_acResult; *r != 0 && pOut < pEnd; ++r)
            {
                *pOut++ = static_cast<T>(static_cast<u8>(*r));
            }
            break;
        }
        case 'c':
        {
            const T c[2] = {static_cast<T>(va_arg(pArgs->xArgs, int)), 0};
            OutputStr<T, T>(&pOut, uLeft, xSpec, c, 1);
            break;
        }
        case 'C':
        {
            const U c[2] = {static_cast<U>(va_arg(pArgs->xArgs, int)), 0};
            OutputStr<T, U>(&pOut, uLeft, xSpec, c, 1);
            break;
        }
        case 's':
            // The limit of ~0u leaves only the terminator, the precision and the room to end the
            // text.
            OutputStr<T, T>(&pOut, uLeft, xSpec, va_arg(pArgs->xArgs, const T*), ~0u);
            break;
        case 'S':
            OutputStr<T, U>(&pOut, uLeft, xSpec, va_arg(pArgs->xArgs, const U*), ~0u);
            break;
        case 'n':
        {
            // Counts the characters stored so far, and takes its argument even when that is null
            // so that the list stays in step.
            int* piCount = va_arg(pArgs->xArgs, int*);
            if (piCount != nullptr)
            {
                *piCount = static_cast<int>(pOut - pBuffer);
            }
            break;
        }
        case '%':
            *pOut++ = static_cast<T>('%');
            break;
        default:
            // An unknown directive is copied unchanged, so %y prints %y. A format that ends inside
            // a directive also lands here; uChars leaves out the terminator, so the main loop
            // stops on it afterwards.
            for (unsigned int i = 0; i < uChars && pOut < pEnd; ++i)
            {
                *pOut++ = p[i];
            }
            break;
        }
        p += uChars;
    }

    // The count leaves out the terminator. With a room of 8, abc returns 3; a text of 8 or more is
    // cut to 7 and returns 7 when bTerminateWhenFull is set, otherwise it returns 8 and has no
    // terminator.
    int iCount = static_cast<int>(pOut - pBuffer);
    if (pOut < pEnd)
    {
        *pOut = 0;
    }
    else if (bTerminateWhenFull && uRoom > 0)
    {
        pBuffer[uRoom - 1] = 0;
        --iCount;
    }
    return iCount;
}

int Orvan_PrintfToBfr(char* pBuffer, const char* pFormat, va_list xArgs, unsigned int uRoom, bool bTerminateWhenFull)
{
    VaListHolder xHolder;
    // Works on a copy, so the caller's list is not advanced and PrintfWhole can pass the same one
    // again on each attempt.
    va_copy(xHolder.xArgs, xArgs);
    const int iCount = InternalPrintfToBfr<char, Orvan_WChar>(pBuffer, pFormat, uRoom, bTerminateWhenFull != 0, &xHolder);
    va_end(xHolder.xArgs);
    return iCount;
}

int Orvan_PrintfToBfr(Orvan_WChar* pBuffer, const Orvan_WChar* pFormat, va_list xArgs, unsigned int uRoom,
                      bool bTerminateWhenFull)
{
    VaListHolder xHolder;
    va_copy(xHolder.xArgs, xArgs);
    const int iCount = InternalPrintfToBfr<Orvan_WChar, char>(pBuffer, pFormat, uRoom, bTerminateWhenFull, &xHolder);
    va_end(xHolder.xArgs);
    return iCount;
}

int Orvan_PrintfToBfr(char* pBuffer, const char* pFormat, unsigned int uRoom, int bTerminateWhenFull, ...)
{
    VaListHolder xHolder;
    // va_start needs a last named parameter whose type is left alone by argument promotion, so the
    // flag must stay an int here and not become a bool.
    va_start(xHolder.xArgs, bTerminateWhenFull);
    const int iCount = InternalPrintfToBfr<char, Orvan_WChar>(pBuffer, pFormat, uRoom, bTerminateWhenFull != 0, &xHolder);
    va_end(xHolder.xArgs);
    return iCount;
}

int Orvan_PrintfToBfr(Orvan_WChar* pBuffer, const Orvan_WChar* pFormat, unsigned int uRoom, int bTerminateWhenFull,
                      ...)
{
    VaListHolder xHolder;
    va_start(xHolder.xArgs, bTerminateWhenFull);
    const int iCount = InternalPrintfToBfr<Orvan_WChar, char>(pBuffer, pFormat, uRoom, bTerminateWhenFull != 0, &xHolder);
    va_end(xHolder.xArgs);
    return iCount;
}

namespace
{
constexpr unsigned int MOST_WHOLE = 1u << 20;

template <typename T>
std::basic_string<T> PrintfWhole(const T* pFormat, va_list xArgs)
{
    std::basic_string<T> szText;
    for (unsigned int uRoom = 256;; uRoom *= 4)
    {
        szText.resize(uRoom);
        // Each attempt reads the arguments from a copy of its own.
        const int iCount = Orvan_PrintfToBfr(szText.data(), pFormat, xArgs, uRoom, true);
        const unsigned int uCount = iCount > 0 ? static_cast<unsigned int>(iCount) : 0;
        // A cut text returns uRoom - 1, so only a count below that proves it fitted: 254
        // characters pass in a room of 256, while 255 cause another attempt. At MOST_WHOLE the
        // text is returned even if cut.
        if (uCount + 1 < uRoom || uRoom >= MOST_WHOLE)
        {
            szText.resize(uCount);
            return szText;
        }
    }
}
} // namespace

std::string Orvan_PrintfToString(const char* pFormat, va_list xArgs) { return PrintfWhole(pFormat, xArgs); }

std::u16string Orvan_PrintfToString(const Orvan_WChar* pFormat, va_list xArgs) { return PrintfWhole(pFormat, xArgs); }

std::string Orvan_FormatWhole(const char* pFormat, va_list xArgs)
{
    va_list xCopy;
    va_copy(xCopy, xArgs);
    // The first pass only measures: vsnprintf with no buffer returns the length the full text
    // needs, or a negative value on error. Each pass consumes its list, hence the two copies.
    const int iLength = pFormat ? std::vsnprintf(nullptr, 0, pFormat, xCopy) : 0;
    va_end(xCopy);
    if (iLength <= 0)
        return std::string();
    std::string szText(static_cast<std::size_t>(iLength) + 1, '\0');
    va_copy(xCopy, xArgs);
    std::vsnprintf(szText.data(), szText.size(), pFormat, xCopy);
    va_end(xCopy);
    szText.resize(static_cast<std::size_t>(iLength));
    return szText;
}

// Works on single 16-bit units, so a character held as a surrogate pair gives two question marks.
// A null pointer gives an empty string.
std::string Orvan_Narrowed(const Orvan_WChar* pszText)
{
    std::string szOut;
    for (const Orvan_WChar* p = pszText; p && *p; ++p)
        szOut.push_back(ConvertChar<char>(*p));
    return szOut;
}

// Each byte becomes one unit from 0 to 255; UTF-8 sequences are not decoded, so a two-byte one
// gives two units.
std::u16string Orvan_Widened(const char* pszText)
{
    std::u16string szOut;
    for (const char* p = pszText; p && *p; ++p)
        szOut.push_back(ConvertChar<Orvan_WChar>(*p));
    return szOut;
}
