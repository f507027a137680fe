#include "registers/ibpt.h"

#include "platform/text.h"
#include "registers/fiscal_comum.h"
#include "shell/rotinas.h"

namespace ibpt {

namespace {
constexpr int kPasso = 250;  // progress every so many lines: repainting per line costs more than the work
constexpr int kCampoTipo = 2;  // 0 product (NCM), 1 service (NBS), 2 service (LC 116)
// codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;
// vigenciafim;chave;versao;fonte
constexpr int kCamposPublicados = 13;
constexpr int kCampoVigenciaInicio = 8;

void insere(db::Database& banco, const LinhaIbpt& l)
{
    const auto data = [](const QDate& d) { return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(); };
    banco.Execute(QStringLiteral("insert into indibt (ncm, orig, Pfederal, Pimportado, Pestado, Pmun, tribnac, tribimp, "
                                 "vigenciainicio, vigenciafim) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {l.ncm, QStringLiteral("0"), l.pfederal, l.pimportado, l.pestado, l.pmun, l.tribnac(), l.tribimp(),
                   data(l.inicio), data(l.fim)});
}

}  // namespace

QStringList SeparaCampos(const QString& linha)
{
    QStringList campos;
    QString atual;
    bool aspas = false;
    bool inicio = true;
    for (qsizetype i = 0; i < linha.size(); ++i) {
        const QChar c = linha.at(i);
        if (aspas) {
            if (c == u'"') {
                if (i + 1 < linha.size() && linha.at(i + 1) == u'"') {
                    atual += u'"';
                    ++i;
                } else {
                    aspas = false;
                }
            } else {
                atual += c;
            }
        } else if (c == u';') {
            campos << atual;
            atual.clear();
            inicio = true;
            continue;
        } else if (c == u'"' && inicio) {
            aspas = true;
        } else {
            atual += c;
        }
        inicio = false;
    }
    campos << atual;
    return campos;
}

std::optional<QString> CodigoNcm(const QString& campo)
{
    // Digits only: a number read under the workstation's settings turns "-1", "1e20" or "2,5"
    // into a code no product has, and a ninth digit cut off turns a code into another.
    const QString t = campo.trimmed();
    if (t.size() > 8 || !rotinas::SoDigitos(t))
        return std::nullopt;
    return t.rightJustified(8, u'0');
}

std::optional<double> Taxa(const QString& campo)
{
    const QString t = campo.trimmed();
    if (t.isEmpty())
        return 0.0;
    int separadores = 0;
    QString normal;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            normal += c;
        } else if (c == u'.' || c == u',') {
            if (++separadores > 1)
                return std::nullopt;
            normal += u'.';
        } else if ((c == u'-' || c == u'+') && i == 0) {
            normal += c;
        } else {
            return std::nullopt;
        }
    }
    bool ok = false;
    const double v = normal.toDouble(&ok);  // QString::toDouble reads the C locale
    if (!ok)
        return std::nullopt;
    return v;
}

bool LinhaDeProduto(const QStringList& campos)
{
    const QString tipo = campos.value(kCampoTipo).trimmed();
    return tipo.isEmpty() || tipo == u"0";
}

LeituraIbpt LeArquivo(const QString& caminho, const Progresso& progresso)
{
    LeituraIbpt r;
    text::TextReader leitor;
    if (!leitor.open(caminho)) {
        r.arquivoAusente = true;
        r.erro = QStringLiteral("Arquivo não encontrado: %1").arg(caminho);
        return r;
    }
    const auto falhaLeitura = [&] {
        r.erro = leitor.failureMessage();
        return r;
    };
    if (leitor.AtEnd()) {
        if (leitor.failed())
            return falhaLeitura();
        r.erro = QStringLiteral("O arquivo da tabela IBPT está vazio.");
        return r;
    }
    leitor.LineInput();  // header
    int numero = 1;
    while (!leitor.AtEnd()) {
        const QString linha = leitor.LineInput();
        ++numero;
        // A read that failed gives the line it stopped in: the file is refused for that, not
        // for the line cut by it.
        if (leitor.failed())
            return falhaLeitura();
        if (linha.trimmed().isEmpty())
            continue;
        const QStringList campos = SeparaCampos(linha);
        if (progresso && numero % kPasso == 0)
            progresso(campos.value(0), numero, 0);
        // A line whose code is no number (a title, a note between the rows) is no row of the
        // table: it is passed over, as the import always did.
        const QString codigoLido = campos.value(0).trimmed();
        if (!rotinas::SoDigitos(codigoLido) || codigoLido.isEmpty()) {
            ++r.ignoradas;
            continue;
        }
        // A row holds the published fields, the last ones included: a line short of them is a
        // download cut there, and the table is not replaced from a part of its file.
        if (campos.size() < kCamposPublicados) {
            r.erro = QStringLiteral("Linha %1 incompleta (código %2): %3 campos em vez de %4.")
                         .arg(numero)
                         .arg(codigoLido)
                         .arg(campos.size())
                         .arg(kCamposPublicados);
            return r;
        }
        if (!LinhaDeProduto(campos)) {
            // The published table also lists services (NBS and LC 116 codes): they are not
            // NCM codes, and no product takes its rate from them.
            ++r.servicos;
            continue;
        }
        const auto codigo = CodigoNcm(codigoLido);
        if (!codigo) {
            r.erro = QStringLiteral("Linha %1: o código \"%2\" não é um NCM (1 a 8 dígitos).").arg(numero).arg(campos.value(0));
            return r;
        }
        LinhaIbpt l;
        l.ncm = *codigo;
        double* destino[] = {&l.pfederal, &l.pimportado, &l.pestado, &l.pmun};
        for (int i = 0; i < 4; ++i) {
            const auto v = Taxa(campos.at(4 + i));
            if (!v) {
                r.erro = QStringLiteral("Linha %1 (código %2): alíquota inválida \"%3\".")
                             .arg(numero).arg(campos.value(0), campos.at(4 + i));
                return r;
            }
            *destino[i] = *v;
        }
        // The validity the file gives each row: rule 778 reads a row only for its own days.
        QDate* vigencia[] = {&l.inicio, &l.fim};
        for (int i = 0; i < 2; ++i) {
            const QString texto = campos.at(kCampoVigenciaInicio + i).trimmed();
            if (texto.isEmpty())
                continue;
            *vigencia[i] = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
            if (!vigencia[i]->isValid())
                *vigencia[i] = QDate::fromString(texto.left(10), Qt::ISODate);
            if (!vigencia[i]->isValid()) {
                r.erro = QStringLiteral("Linha %1 (código %2): data de vigência inválida \"%3\".")
                             .arg(numero).arg(campos.value(0), texto);
                return r;
            }
        }
        // A row that ends before it starts would read as a code ended since its first day, and
        // rule 778 would refuse a code in force: the download is damaged and refused whole.
        if (l.inicio.isValid() && l.fim.isValid() && l.fim < l.inicio) {
            r.erro = QStringLiteral("Linha %1 (código %2): a vigência termina em %3, antes de começar em %4.")
                         .arg(numero)
                         .arg(campos.value(0), l.fim.toString(QStringLiteral("dd/MM/yyyy")),
                              l.inicio.toString(QStringLiteral("dd/MM/yyyy")));
            return r;
        }
        r.linhas.push_back(l);
    }
    // The table is replaced by what was read: a file read in part would lose the rest, and
    // one whose last line stops short is a download cut there.
    if (leitor.failed())
        return falhaLeitura();
    if (!fiscal::TerminaEmFimDeLinha(caminho)) {
        r.erro = QStringLiteral("O arquivo da tabela IBPT termina no meio de uma linha (a linha %1 está cortada): "
                                "parece incompleto.")
                     .arg(numero);
        return r;
    }
    // A header without codes (a download cut after its first line) would only empty the table.
    if (r.linhas.empty()) {
        r.erro = QStringLiteral("O arquivo da tabela IBPT não tem nenhum NCM.");
        return r;
    }
    r.ok = true;
    return r;
}

void SubstituiTabela(const db::DatabasePtr& banco, const std::vector<LinhaIbpt>& linhas,
                     const Progresso& progresso)
{
    db::Transaction t(banco);
    banco->Execute(QStringLiteral("delete from indibt"));
    const int total = int(linhas.size());
    for (int i = 0; i < total; ++i) {
        const LinhaIbpt& l = linhas[size_t(i)];
        insere(*banco, l);
        if (progresso && (i % kPasso == 0 || i + 1 == total))
            progresso(l.ncm, i + 1, total);
    }
    t.Commit();
}

void AcrescentaFaltantes(const db::DatabasePtr& banco, const std::vector<LinhaIbpt>& linhas)
{
    db::Transaction t(banco);
    for (const LinhaIbpt& l : linhas)
        if (!banco->Scalar(QStringLiteral("select 1 from indibt where ncm = ? limit 1"), {l.ncm}).isValid())
            insere(*banco, l);
    t.Commit();
}

}  // namespace ibpt
