// The wall time a step of a bench takes, in milliseconds.
#pragma once

#include <chrono>
#include <functional>

inline double Ms(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
