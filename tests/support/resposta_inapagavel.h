// An answer in the monitor's return folder that the program cannot remove, whoever runs it: made
// immutable where the user may set that (root, who passes over permission bits), else its folder
// made read-only. Put back as it was on leaving.
#pragma once

#include "platform/fs.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace inapagavel {

// The file attributes' ioctl (linux/fs.h, not included: it clashes with other system headers).
inline constexpr unsigned long kLeAtributos = _IOR('f', 1, long);
inline constexpr unsigned long kGravaAtributos = _IOW('f', 2, long);
inline constexpr int kImutavel = 0x00000010;

class Inapagavel {
public:
    explicit Inapagavel(const QString& caminho) : caminho_(fs::Resolve(caminho))
    {
        if (::geteuid() == 0) {
            imutavel_ = Marca(true);
            EXPECT_TRUE(imutavel_);
        } else {
            pasta_ = QFileInfo(caminho_).absolutePath();
            EXPECT_TRUE(QFile::setPermissions(pasta_, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
    }
    ~Inapagavel()
    {
        if (imutavel_)
            Marca(false);
        if (!pasta_.isEmpty())
            QFile::setPermissions(pasta_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    Inapagavel(const Inapagavel&) = delete;
    Inapagavel& operator=(const Inapagavel&) = delete;

private:
    bool Marca(bool liga) const
    {
        const int fd = ::open(QFile::encodeName(caminho_).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, kLeAtributos, &flags) == 0;
        flags = liga ? (flags | kImutavel) : (flags & ~kImutavel);
        ok = ok && ::ioctl(fd, kGravaAtributos, &flags) == 0;
        ::close(fd);
        return ok;
    }
    QString caminho_, pasta_;
    bool imutavel_ = false;
};

}  // namespace inapagavel
