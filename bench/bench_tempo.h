// The wall time a step of a bench takes, and the processor time the process has used, in
// milliseconds.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <time.h>
#include <vector>

inline double Ms(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

inline double Processador()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The sizes a bench runs at: those given on its command line (each at least `menor`), else
// `padrao`.
inline std::vector<int> Tamanhos(int argc, char** argv, std::vector<int> padrao, int menor)
{
    std::vector<int> t;
    for (int i = 1; i < argc; ++i)
        t.push_back(std::max(menor, std::atoi(argv[i])));
    return t.empty() ? padrao : t;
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
        const double antes = Processador();
        t.push_back(Ms(f));
        p.push_back(Processador() - antes);
    }
    std::sort(t.begin(), t.end());
    std::sort(p.begin(), p.end());
    return {t[t.size() / 2], t.back(), p[p.size() / 2]};
}
