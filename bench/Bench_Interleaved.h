#pragma once
// Timings of two sides taken in turn, one of each per repetition, so that a
// ratio between them is not skewed when the machine's load changes during
// the run. Figures are medians.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

#include <time.h>

class Bench_Interleaved
{
public:
    // Seconds taken by a call.
    template <typename Fn>
    static double Time(Fn&& fnWork)
    {
        const auto xStart = std::chrono::steady_clock::now();
        fnWork();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
    }

    // Seconds of the calling thread's processor time taken by a call: work
    // done on this thread alone, timed without the moments the machine gave
    // the core to other programs.
    template <typename Fn>
    static double ThreadTime(Fn&& fnWork)
    {
        const double dStart = ThreadSeconds();
        fnWork();
        return ThreadSeconds() - dStart;
    }

    static double ThreadSeconds()
    {
        timespec xNow{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &xNow);
        return static_cast<double>(xNow.tv_sec) + 1e-9 * static_cast<double>(xNow.tv_nsec);
    }

    // One repetition: both sides, the first of them alternating.
    template <typename FnOurs, typename FnReference>
    void Repeat(FnOurs&& fnOurs, FnReference&& fnReference)
    {
        double dOurs, dReference;
        if (m_adOurs.size() % 2 == 0)
        {
            dOurs = Time(fnOurs);
            dReference = Time(fnReference);
        }
        else
        {
            dReference = Time(fnReference);
            dOurs = Time(fnOurs);
        }
        Add(dOurs, dReference);
    }

    // The same inside a benchmark's loop: the library's timers are paused
    // around the reference, so that its Time and CPU columns count our side
    // alone (the reference shows in the counters).
    template <typename State, typename FnOurs, typename FnReference>
    void Repeat(State& rxState, FnOurs&& fnOurs, FnReference&& fnReference)
    {
        double dOurs = 0, dReference = 0;
        const auto fnTimedReference = [&] {
            rxState.PauseTiming();
            dReference = Time(fnReference);
            rxState.ResumeTiming();
        };
        if (m_adOurs.size() % 2 == 0)
        {
            dOurs = Time(fnOurs);
            fnTimedReference();
        }
        else
        {
            fnTimedReference();
            dOurs = Time(fnOurs);
        }
        Add(dOurs, dReference);
    }

    void Add(double dOurs, double dReference)
    {
        m_adOurs.push_back(dOurs);
        m_adReference.push_back(dReference);
    }

    std::size_t Count() const { return m_adOurs.size(); }
    double LastOurs() const { return m_adOurs.empty() ? 0 : m_adOurs.back(); }
    double MedianOurs() const { return Median(m_adOurs); }
    double MedianReference() const { return Median(m_adReference); }

    // The median over repetitions of reference time / our time: above 1 when
    // ours is faster.
    double MedianSpeedRatio() const
    {
        std::vector<double> adRatios;
        for (size_t i = 0; i < m_adOurs.size(); ++i)
        {
            if (m_adOurs[i] > 0)
            {
                adRatios.push_back(m_adReference[i] / m_adOurs[i]);
            }
        }
        return Median(adRatios);
    }

    // The median over repetitions of our time / reference time: a cost ratio.
    double MedianCostRatio() const
    {
        const double dSpeed = MedianSpeedRatio();
        return dSpeed > 0 ? 1.0 / dSpeed : 0;
    }

    static double Median(std::vector<double> adValues)
    {
        if (adValues.empty())
        {
            return 0;
        }
        const size_t uMid = adValues.size() / 2;
        std::nth_element(adValues.begin(), adValues.begin() + static_cast<long>(uMid), adValues.end());
        double dMedian = adValues[uMid];
        if (adValues.size() % 2 == 0)
        {
            dMedian = (dMedian + *std::max_element(adValues.begin(), adValues.begin() + static_cast<long>(uMid))) / 2;
        }
        return dMedian;
    }

private:
    std::vector<double> m_adOurs;
    std::vector<double> m_adReference;
};
