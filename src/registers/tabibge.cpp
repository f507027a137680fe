#include "registers/tabibge.h"

#include "platform/db.h"
#include "platform/fs.h"
#include "registers/leitorxls.h"
#include "shell/rotinas.h"
#include "shell/settings.h"

#include <QFile>
#include <QHash>
#include <QMutex>

namespace tabibge {

std::optional<QList<Linha>> LeTabelaXls(const QString& caminho, QString* erro)
{
    const auto planilha = leitorxls::LePlanilha(caminho, QStringLiteral("cidades"), erro);
    if (!planilha)
        return std::nullopt;
    static const QString cabecalhos[] = {"uf", "nome_uf", QString::fromUtf8("município"),
                                         QString::fromUtf8("nome_município"), "distrito", "nome_distrito"};
    const QStringList primeira = planilha->isEmpty() ? QStringList() : planilha->first();
    int coluna[6];
    for (int i = 0; i < 6; ++i) {
        coluna[i] = -1;
        for (int c = 0; c < primeira.size() && coluna[i] < 0; ++c)
            if (primeira.at(c).trimmed().compare(cabecalhos[i], Qt::CaseInsensitive) == 0)
                coluna[i] = c;
        if (coluna[i] < 0) {
            if (erro)
                *erro = QStringLiteral("A coluna %1 não foi encontrada na planilha cidades.").arg(cabecalhos[i]);
            return std::nullopt;
        }
    }
    QList<Linha> linhas;
    for (qsizetype r = 1; r < planilha->size(); ++r) {
        const QStringList& l = planilha->at(r);
        QString v[6];
        bool vazia = true;
        for (int i = 0; i < 6; ++i) {
            v[i] = l.value(coluna[i]);
            vazia = vazia && v[i].trimmed().isEmpty();
        }
        if (vazia)
            continue;
        // Only a state's code: a blank or unknown one would file the municipality under no state.
        v[0] = v[0].trimmed();
        if (SiglaUF(v[0]).isEmpty()) {
            if (erro)
                *erro = QStringLiteral("Linha %1 da planilha cidades: código de UF inválido (%2).").arg(r + 1).arg(v[0]);
            return std::nullopt;
        }
        // A numeric cell loses the codes' leading zeros: five digits of the municipality, two of
        // the district.
        for (const auto& [i, digitos] : {std::pair{2, 5}, std::pair{4, 2}}) {
            bool numero = false;
            v[i].toInt(&numero);
            if (numero && v[i].size() < digitos)
                v[i] = v[i].rightJustified(digitos, u'0');
        }
        linhas << Linha{v[0], v[1], v[2], v[3], v[4], v[5]};
    }
    // The table is replaced by what was read: a sheet of headers alone would only empty it.
    if (linhas.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("A planilha cidades de %1 não tem nenhum município.").arg(caminho);
        return std::nullopt;
    }
    return linhas;
}

std::optional<QList<Linha>> LeMunicipiosTsv(const QByteArray& conteudo, QString* erro)
{
    auto falha = [erro](const QString& texto) {
        if (erro)
            *erro = texto;
        return std::nullopt;
    };
    const QStringList linhasTexto = QString::fromUtf8(conteudo).split(QLatin1Char('\n'));
    const QStringList cabecalho = linhasTexto.value(0).trimmed().split(QLatin1Char('\t'));
    static const char* const nomes[] = {"cUF", "estado", "cMun", "municipio"};
    int coluna[4];
    for (int i = 0; i < 4; ++i) {
        coluna[i] = int(cabecalho.indexOf(QString::fromLatin1(nomes[i])));
        if (coluna[i] < 0)
            return falha(QStringLiteral("A coluna %1 não foi encontrada na lista de municípios.").arg(QLatin1String(nomes[i])));
    }
    QList<Linha> linhas;
    for (qsizetype n = 1; n < linhasTexto.size(); ++n) {
        const QString texto = linhasTexto.at(n).trimmed();
        if (texto.isEmpty())
            continue;
        const QStringList c = linhasTexto.at(n).split(QLatin1Char('\t'));
        const QString uf = c.value(coluna[0]).trimmed(), codigo = c.value(coluna[2]).trimmed();
        const QString nome = c.value(coluna[3]).trimmed();
        bool numero = false;
        codigo.toInt(&numero);
        if (!numero || codigo.size() != 7 || SiglaUF(uf).isEmpty() || !codigo.startsWith(uf) || nome.isEmpty())
            return falha(QStringLiteral("Linha %1 da lista de municípios incorreta: %2").arg(n + 1).arg(texto));
        linhas << Linha{uf, c.value(coluna[1]).trimmed(), codigo.mid(2), nome, QString(), nome};
    }
    return linhas;
}

QByteArray MunicipiosEmbutidos()
{
    QFile f(QStringLiteral(":/data/municipios-ibge.tsv"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {

std::shared_ptr<const QSet<QString>> CodigosEmbutidos()
{
    static const std::shared_ptr<const QSet<QString>> codigos = [] {
        auto s = std::make_shared<QSet<QString>>();
        QString erro;
        if (const auto linhas = LeMunicipiosTsv(MunicipiosEmbutidos(), &erro))
            for (const Linha& l : *linhas)
                s->insert(l.cdUF + l.CDcid);
        return s;
    }();
    return codigos;
}

// The codes last read from a file, with the file's mark when they were read.
struct Lidos {
    QString caminho;
    QByteArray marca;
    std::shared_ptr<const QSet<QString>> codigos;
};

}  // namespace

std::shared_ptr<const QSet<QString>> CodigosMunicipios()
{
    const QString caminho = settings::CaminhoDados();
    if (!fs::FileExists(caminho))
        return CodigosEmbutidos();
    static QMutex trava;
    static Lidos lidos;
    try {
        const db::DatabasePtr banco = db::OpenDatabase(caminho);
        const QMutexLocker guarda(&trava);
        // The mark is taken before the rows: a load committed while they are read moves it, and
        // the next question reads again.
        const QByteArray marca = banco->Marca();
        if (lidos.codigos && lidos.caminho == banco->path() && lidos.marca == marca)
            return lidos.codigos;
        auto codigos = std::make_shared<QSet<QString>>();
        auto rs = banco->OpenRecordset(QStringLiteral("select distinct cdUF, CDcid from tab_ibge"));
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString codigo = rs["cdUF"].toString().trimmed() + rs["CDcid"].toString().trimmed();
            if (codigo.size() == 7)
                codigos->insert(codigo);
        }
        lidos = {banco->path(), marca, codigos->isEmpty() ? CodigosEmbutidos() : codigos};
        return lidos.codigos;
    } catch (const db::DbError&) {
        return CodigosEmbutidos();  // no table to read (a file of another kind, locked past the wait)
    }
}

void SubstituiTabela(db::Database& banco, const QList<Linha>& linhas,
                     const std::function<void(int, const Linha&)>& progresso)
{
    banco.BeginTrans();
    try {
        banco.Execute(QStringLiteral("delete from tab_ibge"));
        for (int i = 0; i < linhas.size(); ++i) {
            const Linha& l = linhas.at(i);
            if (progresso)
                progresso(i, l);
            banco.Execute(QStringLiteral("insert into tab_ibge (cdUF, nmuf, CDcid, cidade, cddist, distrito, pais) "
                                         "values (?, ?, ?, ?, ?, ?, '1058')"),
                          {l.cdUF, l.nmuf, l.CDcid, l.cidade, l.cddist, l.distrito});
        }
        banco.CommitTrans();
    } catch (...) {
        banco.Rollback();
        throw;
    }
}

QString SiglaUF(const QString& codigo)
{
    static const QHash<QString, QString> tabela = {
        {"11", "RO"}, {"12", "AC"}, {"13", "AM"}, {"14", "RR"}, {"15", "PA"}, {"16", "AP"}, {"17", "TO"},
        {"21", "MA"}, {"22", "PI"}, {"23", "CE"}, {"24", "RN"}, {"25", "PB"}, {"26", "PE"}, {"27", "AL"},
        {"28", "SE"}, {"29", "BA"}, {"31", "MG"}, {"32", "ES"}, {"33", "RJ"}, {"35", "SP"}, {"41", "PR"},
        {"42", "SC"}, {"43", "RS"}, {"50", "MS"}, {"51", "MT"}, {"52", "GO"}, {"53", "DF"}};
    return tabela.value(codigo);
}

QString CodigoUF(const QString& sigla)
{
    const QString s = sigla.trimmed().toUpper();
    for (int c = 11; c <= 53; ++c)
        if (const QString codigo = QString::number(c); !s.isEmpty() && SiglaUF(codigo) == s)
            return codigo;
    return {};
}

QList<Municipio> MunicipiosDoNome(db::Database& banco, const QString& uf, const QString& nome)
{
    const auto normal = [](const QString& t) { return rotinas::TiraAcentos(t).toUpper().simplified(); };
    const QString procurado = normal(nome);
    const QString codigoUF = CodigoUF(uf);
    QList<Municipio> achados;
    if (procurado.isEmpty() || codigoUF.isEmpty())
        return achados;
    // A state has a few hundred municipalities: its rows are read and compared as a clerk reads
    // the names, which no index of the column does.
    auto rs = banco.OpenRecordset(QStringLiteral("select distinct cdUF, CDcid, pais, cidade from tab_ibge where cdUF = ? "
                                                 "order by CDcid"),
                                  {codigoUF});
    for (; !rs.Eof(); rs.MoveNext()) {
        if (normal(rs["cidade"].toString()) != procurado)
            continue;
        const QString cdcid = rs["CDcid"].toString().trimmed();
        if (!achados.isEmpty() && achados.back().CDcid == cdcid)
            continue;
        const QString pais = rs["pais"].toString().trimmed();
        achados << Municipio{rs["cdUF"].toString().trimmed(), cdcid, pais.isEmpty() ? QStringLiteral("1058") : pais,
                             rs["cidade"].toString().trimmed()};
    }
    return achados;
}

}  // namespace tabibge
