#include "transport/cte_copias.h"

#include "platform/fs.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QFileInfo>
#include <QSet>

namespace cte {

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
                                            QList<pacote::Recusado>* recusados)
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
    QStringList copiados;
    if (pastaMes.isEmpty())
        return copiados;
    QStringList origens;
    for (const QString& nome : fs::ListFiles(pastaMes))
        if (nome.endsWith(QLatin1String("cte.xml"), Qt::CaseInsensitive))
            origens << fs::Join(pastaMes, nome);
    // Every file leaves through the one exit, which checks it.
    const QList<pacote::Recusado> recusa = pacote::ConfereNaSaida(origens, pacote::EmitenteDoTransporte());
    const QStringList recusadosAgora = pacote::ArquivosRecusados(recusa);
    const QSet<QString> fora(recusadosAgora.begin(), recusadosAgora.end());
    if (recusados)
        *recusados << recusa;
    QList<fs::FileCopy> copias;
    for (const QString& origem : std::as_const(origens)) {
        if (fora.contains(origem))
            continue;
        const QString nome = QFileInfo(origem).fileName();
        copias.append({origem, fs::Join(w, nome)});
        copiados << nome;
    }
    const QList<bool> copiado = fs::CopyFiles(copias);
    if (const qsizetype falha = copiado.indexOf(false); falha >= 0) {
        *erro = QStringLiteral("Não foi possível copiar ") + copias[falha].source;
        return std::nullopt;
    }
    return copiados;
}

Movimento ReuneMovimento(const QString& pastaMes, const QList<pacote::Autorizado>& autorizados)
{
    Movimento m;
    m.copiados = PreparaMovimento(pastaMes, &m.erro, &m.pasta, &m.recusados);
    if (!m.copiados)
        return m;
    // What the owner found outside the month folder (its copy of an event the monitor filed
    // nowhere) goes too, under the archive's own name.
    QStringList recusadas;
    for (const QString& r : pacote::ArquivosRecusados(m.recusados))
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
    const QList<pacote::Recusado> recusa = pacote::ConfereNaSaida(origens, pacote::EmitenteDoTransporte());
    const QStringList recusadosAgora = pacote::ArquivosRecusados(recusa);
    const QSet<QString> fora(recusadosAgora.begin(), recusadosAgora.end());
    m.recusados << recusa;
    QList<fs::FileCopy> copias;
    QStringList nomes;
    for (const QString& origem : std::as_const(origens)) {
        if (fora.contains(origem))
            continue;
        const QString nome = QFileInfo(origem).fileName();
        copias.append({origem, fs::Join(m.pasta, nome)});
        nomes << nome;
    }
    for (const pacote::Recusado& r : std::as_const(recusa))
        recusadas << QFileInfo(r.arquivo).fileName();
    const QList<bool> copiado = fs::CopyFiles(copias);
    if (const qsizetype falha = copiado.indexOf(false); falha >= 0) {
        m.erro = QStringLiteral("Não foi possível copiar ") + copias[falha].source;
        m.copiados.reset();
        return m;
    }
    *m.copiados << nomes;
    // A file the exit refused is named with why, not again as one the monitor never filed.
    m.fora = pacote::ForaDoPacote(autorizados, *m.copiados + recusadas);
    return m;
}

}  // namespace cte
