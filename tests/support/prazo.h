// A step of a test that must end within a time limit: a slip that makes a routine read the same
// answer over and over fails the test at the limit instead of holding the run until the test
// runner's own (minutes). The step runs on a thread of its own while the test waits; past the limit
// the program ends at once, failed (the step still holds the test's state, which nothing else may
// touch), saying which step did not end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

inline void ComPrazo(std::chrono::seconds limite, const std::string& passo, const std::function<void()>& f)
{
    struct Estado {
        std::mutex m;
        std::condition_variable cv;
        bool feito = false;
        std::exception_ptr erro;
    };
    const auto e = std::make_shared<Estado>();
    std::thread t([e, &f] {
        std::exception_ptr erro;
        try {
            f();
        } catch (...) {
            erro = std::current_exception();
        }
        const std::lock_guard<std::mutex> trava(e->m);
        e->erro = erro;
        e->feito = true;
        e->cv.notify_all();
    });
    std::unique_lock<std::mutex> trava(e->m);
    if (!e->cv.wait_for(trava, limite, [&] { return e->feito; })) {
        const auto* teste = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "\n[  FAILED  ] %s.%s: \"%s\" did not end within %lld s\n", teste ? teste->test_suite_name() : "",
                     teste ? teste->name() : "", passo.c_str(), static_cast<long long>(limite.count()));
        std::fflush(stderr);
        std::fflush(stdout);
        std::_Exit(1);
    }
    trava.unlock();
    t.join();
    if (e->erro)
        std::rethrow_exception(e->erro);
}
