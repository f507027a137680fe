#include "invoice/bloqueio_comunic.h"

#include "platform/fs.h"
#include "platform/text.h"
#include "shell/estacao.h"

#include <QFile>

namespace saida {

namespace {

const QString kBloqueio = QStringLiteral("bloq.txt");
const QString kIrmao = QStringLiteral("nfe_p.txt");
const QByteArray kTexto = "Processo em execução no modo normal";

QString Registro() { return QStringLiteral("bloq_") + estacao::Processo() + QStringLiteral(".txt"); }

// Registrations of programs still running (as far as this workstation can tell).
bool OutrosRegistrados(const QString& pasta)
{
    const QString meu = Registro();
    for (const QString& nome : fs::ListFiles(pasta, QStringLiteral("bloq_*.txt"))) {
        if (nome.compare(meu, Qt::CaseInsensitive) == 0)
            continue;
        const QString processo = nome.mid(5, nome.size() - 9);
        if (estacao::ProcessoEncerrado(processo)) {
            fs::DeleteFile(fs::Join(pasta, nome));
            continue;
        }
        return true;
    }
    return false;
}

bool GaranteBloqueio(const QString& pasta)
{
    const QString bloqueio = fs::Join(pasta, kBloqueio);
    if (fs::FileExists(bloqueio))
        return true;
    return text::WriteFileAtomic(bloqueio, text::EncodeCp1252(QString::fromUtf8(kTexto) + QStringLiteral("\r\n")));
}

}  // namespace

Comunic EntraComunic(const QString& pasta)
{
    if (!fs::FolderExists(pasta))
        return Comunic::SemPasta;
    QFile registro(fs::Join(fs::Resolve(pasta), Registro()));
    if (registro.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        registro.write(text::EncodeCp1252(QString::fromUtf8(kTexto) + QStringLiteral("\r\n")));
        registro.close();
    }
    GaranteBloqueio(pasta);
    if (fs::FileExists(fs::Join(pasta, kIrmao))) {
        SaiComunic(pasta);
        return Comunic::Ocupada;
    }
    return Comunic::Registrada;
}

void SaiComunic(const QString& pasta)
{
    if (!fs::FolderExists(pasta))
        return;
    fs::DeleteFile(fs::Join(pasta, Registro()));
    if (OutrosRegistrados(pasta))
        return;
    fs::DeleteFile(fs::Join(pasta, kBloqueio));
    // A program that registered while this one looked relies on bloq.txt being there.
    if (OutrosRegistrados(pasta))
        GaranteBloqueio(pasta);
}

}  // namespace saida
