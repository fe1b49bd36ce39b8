// The number and boolean parsers and the console's text path to a variable,
// over any text, narrow and wide.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_StringUtil.h"
#include "fuzz/driver/DoskFuzz.h"

#include <cstring>
#include <string>

namespace
{
// A false condition traps, which the fuzzer reports as a crash with the input that caused it.
// Unlike assert, the trap stays in builds that define NDEBUG.
void Check(bool bCondition)
{
    if (!bCondition)
        __builtin_trap();
}

// Runs the same text through each parser, the integer one twice, with its last argument false and
// then true. The outputs are handed straight to the parsers, so the caller must preset them to see
// whether a failed parse left them alone.
template <typename T>
void ParseAll(const T* pszText, int aiOut[2], float* pfOut, bool* pbOut, bool abOk[4])
{
    abOk[0] = Orvan_StringUtil::GetIntValue(pszText, &aiOut[0], false);
    abOk[1] = Orvan_StringUtil::GetIntValue(pszText, &aiOut[1], true);
    abOk[2] = Orvan_StringUtil::GetFloatValue(pszText, pfOut);
    abOk[3] = Orvan_StringUtil::GetBoolValue(pszText, pbOut);
}

void SetVariables(const Orvan_WChar* pszText)
{
    // The variables are registered once and by address, so they must be static to outlive the
    // call. Their values therefore carry over from one input to the next.
    static bool s_bReady = false;
    static bool s_bValue;
    static int s_iValue;
    static float s_fValue;
    static Orvan_WChar s_awText[8];
    if (!s_bReady)
    {
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_CommandConsole::AddVar(u"fz_bool", &s_bValue, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
        Orvan_CommandConsole::AddVar(u"fz_int", &s_iValue, -1000, 1000, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
        Orvan_CommandConsole::AddVar(u"fz_float", &s_fValue, -1.0f, 1.0f, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
        Orvan_CommandConsole_VarRepository::Var::Data xData{s_awText, {0}, {0}, 0};
        // The limit is the element count of s_awText, so a stored text may have at most 7
        // characters and its terminator, as the length check below demands.
        xData.xMax.i = 8;
        Orvan_CommandConsole_VarRepository::Add(u"fz_text", Orvan_CommandConsole_VarRepository::Var::TYPE_STRING,
                                                xData, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, true);
        s_bReady = true;
    }
    for (const char16_t* pszName : {u"fz_bool", u"fz_int", u"fz_float", u"fz_text"})
    {
        bool bSuccess = false;
        // The check is on the return value, which must be true for these registered names whatever
        // the text. bSuccess is left unchecked, because most texts are no valid value.
        Check(Orvan_CommandConsole_VarRepository::SetValue(pszName, pszText, &bSuccess));
    }
    // The bounds repeat those given to AddVar and must change with them. Both statics start at
    // zero, which is in range, so the checks hold even before a first successful set. A NaN in
    // s_fValue would fail its check.
    Check(s_iValue >= -1000 && s_iValue <= 1000);
    Check(s_fValue >= -1.0f && s_fValue <= 1.0f);
    Check(Orvan_StringUtil::Length(s_awText) < 8);
    // The name may come from outside too.
    bool bSuccess = false;
    Orvan_CommandConsole_VarRepository::SetValue(pszText, u"1", &bSuccess);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string sNarrow(reinterpret_cast<const char*>(data), size);
    std::u16string sWidened;
    // Going through u8 prevents sign extension: where char is signed, byte 0xFF would otherwise
    // become 0xFFFF instead of 0x00FF.
    for (char c : sNarrow)
        sWidened.push_back(static_cast<u8>(c));

    // Untouched outputs on failure, and the same answers narrow and wide.
    int aiNarrow[2] = {7, 7}, aiWide[2] = {7, 7};
    float fNarrow = 7.0f, fWide = 7.0f;
    bool bNarrow = true, bWide = true;
    bool abNarrow[4], abWide[4];
    ParseAll(sNarrow.c_str(), aiNarrow, &fNarrow, &bNarrow, abNarrow);
    ParseAll(sWidened.c_str(), aiWide, &fWide, &bWide, abWide);
    Check(std::memcmp(abNarrow, abWide, sizeof(abNarrow)) == 0);
    Check(aiNarrow[0] == aiWide[0] && aiNarrow[1] == aiWide[1] && bNarrow == bWide);
    // Comparing bytes rather than values lets two identical NaNs match and tells -0.0 from 0.0.
    Check(std::memcmp(&fNarrow, &fWide, sizeof(float)) == 0);
    // Either the parser reported success or the preset 7 is still there. The same holds below for
    // the other outputs, with true as the preset of the boolean.
    Check(abNarrow[0] || aiNarrow[0] == 7);
    Check(abNarrow[1] || aiNarrow[1] == 7);
    Check(abNarrow[2] || fNarrow == 7.0f);
    Check(abNarrow[3] || bNarrow);

    // The bytes as big-endian 16-bit characters.
    std::u16string sWide;
    // An odd last byte is dropped. Bytes 0x26 0x3A give the single character 0x263A.
    for (size_t i = 0; i + 1 < size; i += 2)
        sWide.push_back(static_cast<char16_t>((data[i] << 8) | data[i + 1]));
    float fValue = 7.0f;
    bool bValue = true;
    bool abOk[4];
    int aiValues[2] = {7, 7};
    ParseAll(sWide.c_str(), aiValues, &fValue, &bValue, abOk);

    SetVariables(sWidened.c_str());
    SetVariables(sWide.c_str());
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* psz : {"12", " -0x1F", "12 abc", "012", "ff", "1.5f", ".5", "1e5", "TRUE", "0", "false ",
                            "\"quoted\"", "\"a\"b\"", "99999999999999999999999999", "-.", "0x", "\t+7\n"})
        seeds.emplace_back(psz, psz + std::strlen(psz));
    seeds.emplace_back(std::vector<uint8_t>(300, '9'));
    seeds.push_back({0x00, '1', 0x26, 0x3A, 0xFF, 0xFF});
    return seeds;
}
