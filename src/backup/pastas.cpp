#include "backup/pastas.h"

#include "platform/fs.h"
#include "platform/text.h"
#include "shell/settings.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

namespace bkp {

EntradaLista LeEntradaLista(const QString& linha)
{
    const QStringList campos = linha.split(u'|');
    EntradaLista e;
    e.subpastas = campos.value(0) == QLatin1String("S");
    e.pasta = campos.value(1).trimmed();
    return e;
}

QString LinhaLista(const EntradaLista& entrada)
{
    return (entrada.subpastas ? QStringLiteral("S|") : QStringLiteral("N|")) + entrada.pasta;
}

EntradaBackup LeEntradaBackup(const QString& linha)
{
    EntradaBackup e;
    e.subpastas = linha.startsWith(u'S');
    e.pasta = linha.mid(2, 500).trimmed();
    return e;
}

std::optional<QStringList> LeListaPastas(const QString& pastaPrograma)
{
    return settings::Lines(pastaPrograma, QStringLiteral("pastas.txt"));
}

bool GravaListaPastas(const QString& pastaPrograma, const QList<EntradaLista>& entradas)
{
    QStringList linhas;
    for (const EntradaLista& e : entradas)
        linhas << LinhaLista(e);
    return text::WriteAllLines(settings::PathIn(pastaPrograma, QStringLiteral("pastas.txt")), linhas, true);
}

QStringList PastasDaInstalacao(const QString& pastaPrograma)
{
    QStringList pastas = settings::PastasDaInstalacao(pastaPrograma);
    if (const auto linhas = LeListaPastas(pastaPrograma))
        for (const QString& linha : *linhas)
            if (const QString pasta = LeEntradaBackup(linha).pasta; !pasta.isEmpty())
                pastas << fs::Resolve(fs::FromWindowsPath(pasta));
    return pastas;
}

QString PastaStaging(const QString& pastaPrograma)
{
    return fs::Folder(fs::Resolve(fs::Join(pastaPrograma, QStringLiteral("TempBkp"))));
}

TravaStaging::TravaStaging(const QString& staging) : trava_(std::make_unique<fs::FolderHold>(staging)) {}

TravaStaging::~TravaStaging() = default;

TravaStaging::Estado TravaStaging::estado() const
{
    switch (trava_->state()) {
    case fs::FolderHold::State::Held: return Estado::Obtida;
    case fs::FolderHold::State::InUse: return Estado::EmUso;
    default: return Estado::Erro;
    }
}

QString NomeStaging(const QDateTime& momento, int posicao)
{
    return QStringLiteral("Bkp_") + momento.toString(QStringLiteral("yyyyMMddHHmmss")) + u'_'
           + QString::number(posicao) + QStringLiteral(".zip");
}

QString NomeCopia(const QString& nomeStaging)
{
    return nomeStaging.mid(4, 100);
}

qint64 TamanhoPasta(const QString& pasta)
{
    qint64 total = 0;
    QDirIterator it(pasta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

std::optional<qint64> EspacoLivre(const QString& pasta)
{
    if (!QFileInfo(pasta).isDir())
        return std::nullopt;
    const QStorageInfo volume(pasta);
    if (!volume.isValid() || !volume.isReady())
        return std::nullopt;
    return volume.bytesAvailable();
}

namespace {

bool MesmoConteudo(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 bloco = 1 << 20;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(bloco);
        if (x.isEmpty() || x != fb.read(bloco))
            return false;
    }
    return fb.atEnd();
}

}  // namespace

bool CopiaVerificada(const QString& origem, const QString& destino, QString* erro, const Copiador& copia)
{
    auto falha = [&](const QString& texto) {
        if (erro)
            *erro = texto;
        return false;
    };
    // A drive that cannot take a file that large (FAT) is told before the copy, not after it.
    const quint64 tamanho = quint64(QFileInfo(origem).size());
    const QString pasta = QFileInfo(destino).absolutePath();
    if (const QString porque = fs::TooLargeFor(pasta, tamanho); !porque.isEmpty())
        return falha(QStringLiteral("Não foi possível gravar %1: %2.").arg(destino, porque));
    if (!(copia ? copia(origem, destino) : fs::CopyFile(origem, destino, true))) {
        const QString porque = fs::WriteFailureReason(pasta, errno, tamanho);
        return falha(porque.isEmpty() ? QStringLiteral("Não foi possível gravar %1.").arg(destino)
                                      : QStringLiteral("Não foi possível gravar %1: %2.").arg(destino, porque));
    }
    // Reading a year's archive back takes seconds: the window answers meanwhile.
    bool mesmo = false;
    fs::RunStepping([&] { mesmo = MesmoConteudo(origem, destino); });
    if (!mesmo)
        return falha(QStringLiteral("A cópia %1 não confere com o original.").arg(destino));
    if (erro)
        erro->clear();
    return true;
}

}  // namespace bkp
