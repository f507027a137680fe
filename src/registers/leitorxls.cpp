#include "registers/leitorxls.h"

#include "platform/process.h"
#include "registers/leitorxls_protocolo.h"

namespace leitorxls {

namespace {

// A workbook the size of the format's limits is read in a few seconds; a reader still at work
// after this long is stuck on a malformed file.
constexpr int kTempoMaximoMs = 120'000;

QString DesfazEscape(const QByteArray& celula)
{
    if (!celula.contains('\\'))
        return QString::fromUtf8(celula);
    QByteArray b;
    b.reserve(celula.size());
    for (qsizetype i = 0; i < celula.size(); ++i) {
        char c = celula[i];
        if (c == '\\' && i + 1 < celula.size()) {
            const char e = celula[++i];
            c = e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        }
        b += c;
    }
    return QString::fromUtf8(b);
}

}  // namespace

std::optional<QList<QStringList>> LePlanilha(const QString& caminho, const QString& planilha, QString* erro)
{
    auto falha = [erro](const QString& m) -> std::optional<QList<QStringList>> {
        if (erro)
            *erro = m;
        return std::nullopt;
    };
    // The spreadsheet library runs in a process of its own: a malformed file can end that
    // process, never this one.
    const QString programa = proc::HelperPath(QString::fromLatin1(kPrograma));
    const proc::HelperRun r = proc::RunHelper(programa, {caminho, planilha}, kTempoMaximoMs);
    switch (r.status) {
    case proc::HelperRun::NotStarted:
        return falha(QStringLiteral("O leitor de planilhas %1 não pôde ser iniciado.").arg(programa));
    case proc::HelperRun::Crashed:
    case proc::HelperRun::TimedOut:
        return falha(QStringLiteral("A planilha %1 está danificada e não pôde ser lida.").arg(caminho));
    case proc::HelperRun::Finished:
        break;
    }
    const QList<QByteArray> detalhe = r.output.trimmed().split(' ');
    switch (r.exitCode) {
    case 0:
        break;
    case int(Falha::Abrir):
        return falha(QStringLiteral("Não foi possível abrir a planilha %1.").arg(caminho));
    case int(Falha::SemPlanilha):
        return falha(QStringLiteral("A planilha %1 não foi encontrada em %2.").arg(planilha, caminho));
    case int(Falha::Planilha):
        return falha(QStringLiteral("Não foi possível ler a planilha %1.").arg(planilha));
    case int(Falha::Grande):
        return falha(QStringLiteral("A planilha %1 é grande demais (%2 linhas e %3 colunas).")
                         .arg(planilha, QString::fromLatin1(detalhe.value(0)), QString::fromLatin1(detalhe.value(1))));
    case int(Falha::Celula):
        return falha(QStringLiteral("Célula ilegível na linha %1 da planilha %2.")
                         .arg(QString::fromLatin1(detalhe.value(0)), planilha));
    default:  // Arquivo, Uso, or a code no reader of ours gives
        return falha(QStringLiteral("Não foi possível ler a planilha %1.").arg(caminho));
    }
    QList<QStringList> saida;
    const QList<QByteArray> linhas = r.output.split('\n');
    // Every row ends with "\n": the last piece of the split is empty.
    saida.reserve(linhas.size() - 1);
    for (qsizetype i = 0; i + 1 < linhas.size(); ++i) {
        QStringList linha;
        for (const QByteArray& celula : linhas[i].split('\t'))
            linha << DesfazEscape(celula);
        saida << linha;
    }
    return saida;
}

}  // namespace leitorxls
