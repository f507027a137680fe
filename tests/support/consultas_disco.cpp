#include "support/consultas_disco.h"

#include <QFile>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex& Trava()
{
    static std::mutex trava;
    return trava;
}
std::string& Prefixo()  // guarded by Trava(); empty while no counter lives
{
    static std::string prefixo;
    return prefixo;
}
std::atomic<int> contadas{0};
std::atomic<int> listagens{0};
std::atomic<bool> contando{false};

// Whether the path is the folder itself (with or without its trailing '/') or anything inside
// it, while a counter lives.
bool SobAPasta(const char* caminho)
{
    if (!contando.load() || !caminho)
        return false;
    std::lock_guard lock(Trava());
    const std::string& p = Prefixo();
    if (p.empty())
        return false;
    const size_t n = std::strlen(caminho), semBarra = p.size() - 1;
    return (n >= p.size() && std::strncmp(caminho, p.c_str(), p.size()) == 0) ||
           (n == semBarra && std::strncmp(caminho, p.c_str(), semBarra) == 0);
}

bool Conta(const char* caminho)
{
    if (!SobAPasta(caminho))
        return false;
    ++contadas;
    return true;
}

template <typename F>
F Original(const char* nome)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, nome));
}

}  // namespace

extern "C" {

int stat(const char* __restrict caminho, struct stat* __restrict st) noexcept
{
    static const auto f = Original<int (*)(const char*, struct stat*)>("stat");
    Conta(caminho);
    return f(caminho, st);
}

int stat64(const char* __restrict caminho, struct stat64* __restrict st) noexcept
{
    static const auto f = Original<int (*)(const char*, struct stat64*)>("stat64");
    Conta(caminho);
    return f(caminho, st);
}

int lstat(const char* __restrict caminho, struct stat* __restrict st) noexcept
{
    static const auto f = Original<int (*)(const char*, struct stat*)>("lstat");
    Conta(caminho);
    return f(caminho, st);
}

int lstat64(const char* __restrict caminho, struct stat64* __restrict st) noexcept
{
    static const auto f = Original<int (*)(const char*, struct stat64*)>("lstat64");
    Conta(caminho);
    return f(caminho, st);
}

int statx(int dir, const char* __restrict caminho, int flags, unsigned int mascara, struct statx* __restrict st) noexcept
{
    static const auto f = Original<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    Conta(caminho);
    return f(dir, caminho, flags, mascara, st);
}

int access(const char* caminho, int modo) noexcept
{
    static const auto f = Original<int (*)(const char*, int)>("access");
    Conta(caminho);
    return f(caminho, modo);
}

DIR* opendir(const char* caminho)
{
    static const auto f = Original<DIR* (*)(const char*)>("opendir");
    if (Conta(caminho))
        ++listagens;
    return f(caminho);
}

DIR* fdopendir(int fd)
{
    static const auto f = Original<DIR* (*)(int)>("fdopendir");
    if (contando.load()) {
        // The folder open as fd, by its path.
        char proprio[40], caminho[4096];
        std::snprintf(proprio, sizeof proprio, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(proprio, caminho, sizeof caminho - 2);
        if (n > 0) {
            caminho[n] = '/';
            caminho[n + 1] = 0;
            // Its reading alone: the descriptor was opened without a look-up counted here.
            if (SobAPasta(caminho))
                ++listagens;
        }
    }
    return f(fd);
}

}  // extern "C"

ConsultasDisco::ConsultasDisco(const QString& pasta)
{
    std::lock_guard lock(Trava());
    QString p = pasta;
    if (!p.endsWith(u'/'))
        p += u'/';
    Prefixo() = QFile::encodeName(p).toStdString();
    contadas = 0;
    listagens = 0;
    contando = true;
}

ConsultasDisco::~ConsultasDisco()
{
    contando = false;
    std::lock_guard lock(Trava());
    Prefixo().clear();
}

int ConsultasDisco::Quantas() const { return contadas.load(); }

int ConsultasDisco::Listagens() const { return listagens.load(); }
