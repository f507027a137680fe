// The longest time a window handled no event during a click: a timer in the event loop ticks
// every few milliseconds, and the longest gap between two ticks (or between the last tick and the
// end of the click) is the longest silence the clerk saw. Armed around the click only.
// With NORDELIX_BENCH_PILHA=ms set, a watcher thread prints the window thread's stack to stderr
// each time it has been silent that long (addresses to be read with addr2line): where it stands.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <execinfo.h>
#include <functional>
#include <pthread.h>
#include <thread>
#include <unistd.h>

class Silencio : public QObject {
public:
    Silencio()
    {
        timer_.setInterval(5);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { tique(); });
        if (const char* p = std::getenv("NORDELIX_BENCH_PILHA"))
            limitePilha_ = std::atoi(p);
    }
    ~Silencio() override { para(); }

    // The longest silence of f, in milliseconds.
    double Mede(const std::function<void()>& f)
    {
        inicia();
        f();
        return para();
    }

    void inicia()
    {
        maior_ = 0;
        ultimoNs_ = 0;
        relogio_.start();
        ultimo_.store(0);
        timer_.start();
        if (limitePilha_ > 0 && !vigia_.joinable()) {
            static bool instalado = false;
            if (!instalado) {
                void* b[4];
                ::backtrace(b, 4);  // loads what backtrace needs before a signal asks for it
                std::signal(SIGUSR2, [](int) {
                    void* pilha[64];
                    const int n = ::backtrace(pilha, 64);
                    ::write(2, "---- silêncio ----\n", sizeof("---- silêncio ----\n") - 1);
                    ::backtrace_symbols_fd(pilha, n, 2);
                });
                instalado = true;
            }
            parar_.store(false);
            const pthread_t janela = pthread_self();
            vigia_ = std::thread([this, janela] {
                qint64 avisado = -1;
                while (!parar_.load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    const qint64 agora = relogio_.elapsed(), ultimo = ultimo_.load();
                    if (agora - ultimo >= limitePilha_ && (avisado < 0 || agora - avisado >= limitePilha_)) {
                        avisado = agora;
                        pthread_kill(janela, SIGUSR2);
                    } else if (agora - ultimo < limitePilha_) {
                        avisado = -1;
                    }
                }
            });
        }
    }

    double para()
    {
        if (!timer_.isActive())
            return maior_;
        tique();
        timer_.stop();
        if (vigia_.joinable()) {
            parar_.store(true);
            vigia_.join();
        }
        return maior_;
    }

private:
    void tique()
    {
        const qint64 agora = relogio_.nsecsElapsed();
        const double lacuna = double(agora - ultimoNs_) / 1e6;
        if (ultimoNs_ >= 0 && lacuna > maior_)
            maior_ = lacuna;
        ultimoNs_ = agora;
        ultimo_.store(agora / 1000000);
    }

    QTimer timer_;
    QElapsedTimer relogio_;
    qint64 ultimoNs_ = 0;
    std::atomic<qint64> ultimo_{0};
    double maior_ = 0;
    int limitePilha_ = 0;
    std::thread vigia_;
    std::atomic<bool> parar_{false};
};
