#pragma once
// The lines of a run's output that speak of a cache (the game's program
// cache or the GL driver's shader cache).
#include <string>
#include <vector>

inline std::vector<std::string> CacheLines(const std::string& szOutput)
{
    std::vector<std::string> axLines;
    std::size_t uAt = 0;
    for (std::size_t uEnd; (uEnd = szOutput.find('\n', uAt)) != std::string::npos; uAt = uEnd + 1)
    {
        const std::string szLine = szOutput.substr(uAt, uEnd - uAt);
        if (szLine.find("cache") != std::string::npos)
            axLines.push_back(szLine);
    }
    return axLines;
}
