// The timing of the in-process comparisons: the seconds one piece of work
// takes on the steady clock, and the median of a set of per-round figures
// (the mean of the middle two for an even count).
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

inline double seconds(const std::function<void()> &work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The medians of rounds that interleave our side and a peer's (the first
// side alternates from round to round), and the median of the per-round
// ratios ours / peer; `after_ours` runs untimed after each of ours.
struct PEER_ROUNDS {
    double ours = 0.0;
    double peer = 0.0;
    double ratio = 0.0;
};

inline PEER_ROUNDS interleavedRounds(int rounds, const std::function<void()> &ours,
                                     const std::function<void()> &after_ours, const std::function<void()> &peer)
{
    std::vector<double> mine, theirs, ratios;
    for (int r = 0; r < rounds; ++r) {
        double t_ours = 0.0, t_peer = 0.0;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (r % 2 == 0)) {
                t_ours = seconds(ours);
                after_ours();
            } else {
                t_peer = seconds(peer);
            }
        }
        mine.push_back(t_ours);
        theirs.push_back(t_peer);
        ratios.push_back(t_ours / t_peer);
    }
    return {median(mine), median(theirs), median(ratios)};
}
