// The wall time a step of a bench takes, in milliseconds.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <time.h>
#include <vector>

inline double Ms(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The processor time of this process up to now, in milliseconds.
inline double MsProcessador()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The median and the worst wall time of a step run that many times, and its median processor
// time (what the machine's other work does not change, and no wait for a folder counts in).
struct Mediana {
    double mediana = 0, pior = 0, processador = 0;
};

inline Mediana Mede(int vezes, const std::function<void()>& f)
{
    std::vector<double> t, p;
    for (int i = 0; i < vezes; ++i) {
        const double antes = MsProcessador();
        t.push_back(Ms(f));
        p.push_back(MsProcessador() - antes);
    }
    std::sort(t.begin(), t.end());
    std::sort(p.begin(), p.end());
    return {t[t.size() / 2], t.back(), p[p.size() / 2]};
}
