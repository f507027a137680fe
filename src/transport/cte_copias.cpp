#include "transport/cte_copias.h"

#include "nfe/monitor_pastas.h"
#include "platform/fs.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QFileInfo>
#include <QSet>

namespace cte {

namespace {

// The names of the files a copy made.
QStringList NomesDosCopiados(const nfe::ArquivadosCopiados& r)
{
    QStringList nomes;
    for (const QString& c : r.copiados)
        nomes << QFileInfo(c).fileName();
    return nomes;
}

}  // namespace

QString PastaPdfDacte()
{
    const auto ajuste = settings::LastLine(Var.PastaPrograma, QStringLiteral("CtePastaPdf.txt"));
    if (ajuste && !ajuste->trimmed().isEmpty())
        return settings::AsFolder(ajuste->trimmed());
    return fs::Folder(fs::Join(Var.PastaAcbrCte, QStringLiteral("pdf")));
}

QString PdfDacte(const QString& chave) { return fs::Join(PastaPdfDacte(), chave.trimmed() + QStringLiteral("-cte.pdf")); }

QString NomeExportacao(const QString& serie, const QString& numero)
{
    return QStringLiteral("CTe_") + serie + u'_' + numero;
}

QString CompetenciaAnterior(const QDate& hoje)
{
    return QDate(hoje.year(), hoje.month(), 1).addDays(-1).toString(QStringLiteral("MMyyyy"));
}

QString PastaMovimentos() { return fs::Folder(fs::Join(Var.PastaPrograma, QStringLiteral("TempMovCte"))); }

QString PastaMovimento() { return fs::LastWorkFolder(PastaMovimentos()); }

std::optional<QStringList> PreparaMovimento(const QString& pastaMes, QString* erro, QString* pasta,
                                            QList<pacote::Recusado>* recusados, QList<pacote::Recusado>* alterados)
{
    // A file of an earlier month, or of another copy's click, would go into this month's
    // package: the click gathers in a new folder of its own, and the earlier package is removed
    // while the clerk goes on.
    QString motivo;
    const QString w = fs::NewWorkFolder(PastaMovimentos(), &motivo);
    if (w.isEmpty()) {
        *erro = QStringLiteral("Não foi possível esvaziar a pasta ") + PastaMovimentos() + QStringLiteral(": ") + motivo;
        return std::nullopt;
    }
    if (pasta)
        *pasta = w;
    QStringList origens;
    for (const QString& origem : nfe::ArquivosDaPasta(pastaMes))
        if (origem.endsWith(QLatin1String("cte.xml"), Qt::CaseInsensitive))
            origens << origem;
    // Every file leaves through the one exit, which checks it: the owner of the archives copies.
    nfe::ArquivadosCopiados r;
    nfe::CopiaArquivados(origens, w, {}, pacote::EmitenteDoTransporte(), r);
    if (recusados)
        *recusados << r.recusados;
    if (alterados)
        *alterados << r.alterados;
    if (!r.falhas.isEmpty()) {
        *erro = QStringLiteral("Não foi possível copiar ") + r.falhas.first();
        return std::nullopt;
    }
    return NomesDosCopiados(r);
}

Movimento ReuneMovimento(const QString& pastaMes, const QList<pacote::Autorizado>& autorizados)
{
    Movimento m;
    m.copiados = PreparaMovimento(pastaMes, &m.erro, &m.pasta, &m.recusados, &m.alterados);
    if (!m.copiados)
        return m;
    // What the owner found outside the month folder (its copy of an event the monitor filed
    // nowhere) goes too, under the archive's own name.
    QStringList recusadas;
    for (const QString& r : pacote::ArquivosRecusados(m.recusados) + pacote::ArquivosRecusados(m.alterados))
        recusadas << QFileInfo(r).fileName();
    QSet<QString> levados = pacote::NomesSemCaixa(*m.copiados + recusadas);
    QStringList origens;
    for (const pacote::Autorizado& a : autorizados) {
        const QString nome = QFileInfo(a.arquivo).fileName();
        if (nome.isEmpty() || levados.contains(pacote::NomeSemCaixa(nome)))
            continue;
        levados.insert(pacote::NomeSemCaixa(nome));
        origens << a.arquivo;
    }
    nfe::ArquivadosCopiados r;
    nfe::CopiaArquivados(origens, m.pasta, {}, pacote::EmitenteDoTransporte(), r);
    m.recusados << r.recusados;
    m.alterados << r.alterados;
    for (const QString& x : pacote::ArquivosRecusados(r.recusados) + pacote::ArquivosRecusados(r.alterados))
        recusadas << QFileInfo(x).fileName();
    if (!r.falhas.isEmpty()) {
        m.erro = QStringLiteral("Não foi possível copiar ") + r.falhas.first();
        m.copiados.reset();
        return m;
    }
    const QStringList nomes = NomesDosCopiados(r);
    *m.copiados << nomes;
    // A file the exit refused is named with why, not again as one the monitor never filed.
    m.fora = pacote::ForaDoPacote(autorizados, *m.copiados + recusadas);
    return m;
}

}  // namespace cte
