// A file another program keeps mapped and rewrites whole through the mapping, pass after pass,
// for the backup tests.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Another program's file of the data folder, kept mapped and rewritten whole through the
// mapping, pass after pass: every line names the pass that wrote it.
class EscritorMapeado {
public:
    static constexpr int kLinha = 32;
    static constexpr int kLinhas = (16 << 20) / kLinha;  // 16 MB: sixteen pieces of the backup

    explicit EscritorMapeado(const QString& arquivo) : nome_(QFile::encodeName(arquivo))
    {
        fd_ = ::open(nome_.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0 || ::ftruncate(fd_, off_t(kLinhas) * kLinha) != 0)
            return;
        void* m = ::mmap(nullptr, size_t(kLinhas) * kLinha, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
        if (m != MAP_FAILED)
            mapa_ = static_cast<char*>(m);
    }
    ~EscritorMapeado()
    {
        if (mapa_)
            ::munmap(mapa_, size_t(kLinhas) * kLinha);
        if (fd_ >= 0)
            ::close(fd_);
    }
    EscritorMapeado(const EscritorMapeado&) = delete;
    EscritorMapeado& operator=(const EscritorMapeado&) = delete;

    bool aberto() const { return mapa_ != nullptr; }
    int passo() const { return passo_; }

    // The next pass, written into the mapped pages only.
    void escrevePasso()
    {
        ++passo_;
        char linha[kLinha + 1];
        for (int i = 0; i < kLinhas; ++i) {
            std::snprintf(linha, sizeof linha, "passo %06d linha %07d ....\n", passo_, i);
            std::memcpy(mapa_ + qsizetype(i) * kLinha, linha, kLinha);
        }
    }
    // Its time put back some seconds, as when the last pass began a while before the backup:
    // the pages it dirtied stay dirty, and the next writes into them do not touch the time.
    bool envelhece(int segundos)
    {
        struct timespec t[2] {};
        ::clock_gettime(CLOCK_REALTIME, &t[0]);
        t[0].tv_sec -= segundos;
        t[1] = t[0];
        return ::futimens(fd_, t) == 0;
    }
    // The single pass the bytes were written by, -1 for bytes of more than one pass.
    static int passoUnico(const QByteArray& bytes)
    {
        if (bytes.size() != qsizetype(kLinhas) * kLinha)
            return -1;
        const int primeiro = bytes.mid(6, 6).toInt();
        const QByteArray marca = bytes.left(12);
        for (qsizetype i = 0; i < bytes.size(); i += kLinha)
            if (std::memcmp(bytes.constData() + i, marca.constData(), size_t(marca.size())) != 0)
                return -1;
        return primeiro;
    }

private:
    QByteArray nome_;
    int fd_ = -1;
    char* mapa_ = nullptr;
    int passo_ = 0;
};
