#include "registers/tabibge.h"

#include "platform/db.h"
#include "platform/fs.h"
#include "registers/leitorxls.h"
#include "shell/rotinas.h"
#include "shell/settings.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <algorithm>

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
        // A code that is not the municipality's five digits files the row under no municipality
        // (a blank, a text, a cell the file keeps no value for).
        v[2] = v[2].trimmed();
        if (v[2].size() != 5 || !std::all_of(v[2].cbegin(), v[2].cend(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            if (erro)
                *erro = QStringLiteral("Linha %1 da planilha cidades: código de município inválido (%2): são os cinco "
                                       "dígitos do município, sem os dois do estado.")
                            .arg(r + 1)
                            .arg(v[2].isEmpty() ? QStringLiteral("vazio") : v[2]);
            return std::nullopt;
        }
        // A slip of one digit makes another code: the authority refuses it, and the check digit
        // tells it from a municipality newer than the program's list.
        if (!DigitoMunicipioConfere(v[0] + v[2])) {
            if (erro) {
                const QChar digito = DigitoMunicipio(v[0] + v[2]);
                *erro = QStringLiteral("Linha %1 da planilha cidades: código de município inválido (%2 | %3 = %4): o "
                                       "dígito verificador do IBGE não confere (seria %5 no lugar de %6).")
                            .arg(r + 1)
                            .arg(v[0], v[2], v[0] + v[2], QString(digito), v[2].right(1));
            }
            return std::nullopt;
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

QChar DigitoMunicipio(const QString& codigo)
{
    if (codigo.size() < 6)
        return {};
    int soma = 0;
    for (int i = 0; i < 6; ++i) {
        const QChar c = codigo.at(i);
        if (c < u'0' || c > u'9')
            return {};
        const int produto = (c.unicode() - u'0') * (i % 2 == 0 ? 1 : 2);
        soma += produto / 10 + produto % 10;
    }
    return QChar(u'0' + (10 - soma % 10) % 10);
}

bool DigitoMunicipioConfere(const QString& codigo)
{
    // The authority's rules (NF-e's 270 to 279 and the transport documents' alike) except these
    // codes from the check digit.
    static const QSet<QString> excecoes = {"4305871", "2201919", "2202251", "2201988", "2611533",
                                           "3117836", "3152131", "5203939", "5203962"};
    if (codigo.size() != 7 || !std::all_of(codigo.cbegin(), codigo.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    return codigo.at(6) == DigitoMunicipio(codigo) || excecoes.contains(codigo);
}

QByteArray MunicipiosEmbutidos()
{
    QFile f(QStringLiteral(":/data/municipios-ibge.tsv"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {

// The list shipped with the program, read once.
const QList<Linha>& LinhasEmbutidas()
{
    static const QList<Linha> linhas = [] {
        QString erro;
        return LeMunicipiosTsv(MunicipiosEmbutidos(), &erro).value_or(QList<Linha>());
    }();
    return linhas;
}

std::shared_ptr<const QSet<QString>> CodigosEmbutidos()
{
    static const std::shared_ptr<const QSet<QString>> codigos = [] {
        auto s = std::make_shared<QSet<QString>>();
        for (const Linha& l : LinhasEmbutidas())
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

QString Normal(const QString& nome)
{
    return rotinas::TiraAcentos(nome).toUpper().simplified();
}

// An older IBGE table lacks the municipalities installed since it was published: 64 since
// 1997's. A table leaving out more was cut, not published so.
constexpr qsizetype kAusentesDeTabelaAntiga = 100;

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
        auto codigos = std::make_shared<QSet<QString>>(*CodigosEmbutidos());
        const qsizetype embutidos = codigos->size();
        auto rs = banco->OpenRecordset(QStringLiteral("select distinct cdUF, CDcid from tab_ibge"));
        for (; !rs.Eof(); rs.MoveNext()) {
            const QString codigo = rs["cdUF"].toString().trimmed() + rs["CDcid"].toString().trimmed();
            if (DigitoMunicipioConfere(codigo))
                codigos->insert(codigo);
        }
        lidos = {banco->path(), marca, codigos->size() == embutidos ? CodigosEmbutidos() : codigos};
        return lidos.codigos;
    } catch (const db::DbError&) {
        return CodigosEmbutidos();  // no table to read (a file of another kind, locked past the wait)
    }
}

QString RecusaMunicipio(const QString& uf, const QString& codigo)
{
    const auto digitos = [](const QString& t, int n) {
        return t.size() == n && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (!digitos(codigo, 7))
        return QStringLiteral("Código IBGE do município inválido ou não informado (%1).").arg(codigo);
    if (uf.size() != 2 || !std::all_of(uf.begin(), uf.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
        return QStringLiteral("UF inválida (%1).").arg(uf);
    // As the authority checks the code of every document to the party: one of IBGE's list, of the
    // state the party gives; abroad (UF EX), 9999999.
    if (uf == QLatin1String("EX") && codigo == QLatin1String("9999999"))
        return {};
    if (!CodigosMunicipios()->contains(codigo))
        return QStringLiteral("O código IBGE do município %1 %2.").arg(codigo, ForaDaTabela(codigo));
    if (CodigoUF(uf) != codigo.left(2))
        return QStringLiteral("O código IBGE do município %1 é de um município de %2, não da UF %3.")
            .arg(codigo, SiglaUF(codigo.left(2)), uf);
    return {};
}

QString ForaDaTabela(const QString& codigo)
{
    const QString texto = QStringLiteral("não existe na tabela do IBGE (nem na lista de municípios do programa nem na "
                                         "tabela carregada em \"%1\")")
                              .arg(QLatin1String(kAtualizacaoDaTabela));
    const QString c = codigo.trimmed();
    if (const QChar digito = DigitoMunicipio(c); c.size() == 7 && !digito.isNull() && !DigitoMunicipioConfere(c))
        return QStringLiteral("tem o dígito verificador errado (pela regra do IBGE o último dígito seria %1) e ")
                   .arg(digito) +
               texto;
    return texto;
}

bool Ausentes::Muitos() const
{
    return !estados.isEmpty() || municipios.size() > kAusentesDeTabelaAntiga;
}

QString Ausentes::Pergunta() const
{
    QString texto = QStringLiteral("A planilha deixa de fora %1 municípios da lista do IBGE que acompanha o programa")
                        .arg(municipios.size());
    if (!estados.isEmpty())
        texto += QStringLiteral(", entre eles todos os de %1 estado(s) (%2)")
                     .arg(estados.size())
                     .arg(estados.join(QStringLiteral(", ")));
    QStringList nomes;
    constexpr int kNomeados = 10;
    for (qsizetype i = 0; i < municipios.size() && i < kNomeados; ++i) {
        const Linha& l = municipios.at(i);
        nomes << QStringLiteral("%1 (%2, %3)").arg(l.cidade, SiglaUF(l.cdUF), l.cdUF + l.CDcid);
    }
    texto += QStringLiteral(": ") + nomes.join(QStringLiteral(", "));
    if (municipios.size() > kNomeados)
        texto += QStringLiteral(" e mais %1").arg(municipios.size() - kNomeados);
    texto += QStringLiteral(".\r\nEles sairão da tabela e da busca de municípios (as notas e os arquivos fiscais "
                            "continuarão a aceitá-los pela lista do programa).\r\nConfirma a atualização com esta "
                            "planilha?");
    return texto;
}

Ausentes FaltamNaLista(const QList<Linha>& linhas)
{
    QSet<QString> codigos, estados;
    for (const Linha& l : linhas) {
        codigos.insert(l.cdUF.trimmed() + l.CDcid.trimmed());
        estados.insert(l.cdUF.trimmed());
    }
    Ausentes a;
    QSet<QString> contados;
    for (const Linha& l : LinhasEmbutidas()) {
        if (!codigos.contains(l.cdUF + l.CDcid))
            a.municipios << l;
        if (!estados.contains(l.cdUF) && !contados.contains(l.cdUF)) {
            contados.insert(l.cdUF);
            a.estados << SiglaUF(l.cdUF);
        }
    }
    return a;
}

namespace {

// AtualizaTabelaAntiga inside the caller's transaction; without grava, only how many rows it
// would add or rename.
int TrazTabelaAntiga(db::Database& banco, bool grava = true)
{
    struct Guardada {
        qlonglong rowid;
        QString cidade, distrito;
    };
    QHash<QString, QList<Guardada>> porCodigo;
    QHash<QString, QString> nomeDoEstado;
    QList<Linha> linhas;
    auto rs = banco.OpenRecordset(QStringLiteral("select rowid, cdUF, nmuf, CDcid, cidade, distrito from tab_ibge"));
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString uf = rs["cdUF"].toString().trimmed(), cid = rs["CDcid"].toString().trimmed();
        porCodigo[uf + cid] << Guardada{rs["rowid"].toLongLong(), rs["cidade"].toString(), rs["distrito"].toString()};
        if (!nomeDoEstado.contains(uf))
            nomeDoEstado.insert(uf, rs["nmuf"].toString());
        linhas << Linha{uf, {}, cid, {}, {}, {}};
    }
    rs.Close();
    const Ausentes ausentes = FaltamNaLista(linhas);
    if (linhas.isEmpty() || ausentes.municipios.isEmpty() || ausentes.Muitos())
        return 0;
    if (!grava) {
        int devidas = int(ausentes.municipios.size());
        for (const Linha& l : LinhasEmbutidas())
            for (const Guardada& g : porCodigo.value(l.cdUF + l.CDcid))
                devidas += Normal(g.cidade) != Normal(l.cidade);
        return devidas;
    }
    int feitas = 0;
    for (const Linha& l : ausentes.municipios) {
        banco.Execute(QStringLiteral("insert into tab_ibge (cdUF, nmuf, CDcid, cidade, cddist, distrito, pais) "
                                     "values (?, ?, ?, ?, ?, ?, '1058')"),
                      {l.cdUF, nomeDoEstado.value(l.cdUF, l.nmuf), l.CDcid, l.cidade, l.cddist, l.distrito});
        ++feitas;
    }
    // Renamed since the table was published: compared as a clerk reads names, so that a table
    // written in capitals or without accents keeps its own spelling of the others.
    for (const Linha& l : LinhasEmbutidas()) {
        const auto it = porCodigo.constFind(l.cdUF + l.CDcid);
        if (it == porCodigo.cend())
            continue;
        for (const Guardada& g : *it) {
            if (Normal(g.cidade) == Normal(l.cidade))
                continue;
            const bool sede = Normal(g.distrito) == Normal(g.cidade);
            banco.Execute(sede ? QStringLiteral("update tab_ibge set cidade = ?, distrito = ? where rowid = ?")
                               : QStringLiteral("update tab_ibge set cidade = ? where rowid = ?"),
                          sede ? QVariantList{l.cidade, l.cidade, g.rowid} : QVariantList{l.cidade, g.rowid});
            ++feitas;
        }
    }
    return feitas;
}

}  // namespace

int AtualizaTabelaAntiga(db::Database& banco)
{
    // Read first: a start with nothing to bring up takes no write lock. What is due is read
    // again inside the transaction, as another workstation may have brought it up meanwhile.
    if (TrazTabelaAntiga(banco, false) == 0)
        return 0;
    banco.BeginTrans();
    try {
        const int feitas = TrazTabelaAntiga(banco);
        banco.CommitTrans();
        return feitas;
    } catch (...) {
        banco.Rollback();
        throw;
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
        TrazTabelaAntiga(banco);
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
    const auto normal = [](const QString& t) { return Normal(t); };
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
