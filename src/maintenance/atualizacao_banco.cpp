#include "maintenance/atualizacao_banco.h"

#include "platform/db_erros.h"
#include "platform/fs.h"
#include "platform/schema.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QHash>

#include <optional>

namespace atualizacao {

namespace {

const QString kJaExecutado = QStringLiteral("Procedimento já executado!");
const QString kProcessado = QStringLiteral("Procedimento processado!");
const QString kSucesso = QStringLiteral("Procedimento executado com sucesso!");
const QString kSucessoSemSonda = QStringLiteral("Procedimento Executado com Sucesso!");
const QString kAtencao = QStringLiteral("Atenção");
const QString kTituloSistema = QStringLiteral("Tarvonel Diduzezuvuv");

Passo Sondado(const char* botao, const char* legenda, bool r, const char* tabela, const char* sonda,
              QStringList colunas, QStringList tipos, QVariantList iniciais, const QString& mensagem)
{
    Passo p;
    p.botao = QString::fromUtf8(botao);
    p.legenda = QString::fromUtf8(legenda);
    p.relePasta = r;
    p.tabela = QString::fromUtf8(tabela);
    p.sonda = QString::fromUtf8(sonda);
    p.colunas = std::move(colunas);
    p.tiposJet = std::move(tipos);
    p.iniciais = std::move(iniciais);
    p.mensagem = mensagem;
    return p;
}

Passo CriaTabela(const char* botao, const char* legenda, const char* tabela, const char* sonda, const char* criacao)
{
    Passo p = Sondado(botao, legenda, false, tabela, sonda, {}, {}, {}, kSucesso);
    p.criacaoJet = QString::fromUtf8(criacao);
    return p;
}

// A column's width or type: probed only for its existence.
Passo SemSonda(const char* botao, const char* legenda, const char* banco, const char* tabela, const char* coluna)
{
    Passo p;
    p.botao = QString::fromUtf8(botao);
    p.legenda = QString::fromUtf8(legenda);
    p.tipo = Tipo::SemSonda;
    p.banco = QString::fromUtf8(banco);
    p.tabela = QString::fromUtf8(tabela);
    p.colunas = {QString::fromUtf8(coluna)};
    p.mensagem = kSucessoSemSonda;
    return p;
}

std::vector<Passo> MontaPassos()
{
    std::vector<Passo> v;
    v.push_back(SemSonda("Command1", "Corrige Erro 3265 no Lançamento do Produto no Preenchimento da NFe", "dados.mdb",
                         "nf_corpo", "DsPro"));
    v.push_back(Sondado("Command3", "Cria Variaveis do IBPT na Tabela NF_Corpo", false, "nf_corpo",
                        "select distinct pIbtEstado,pIbtFed,pIbtMun from nf_corpo", {"pIbtEstado", "pIbtFed", "pIbtMun"},
                        {"Single", "Single", "Single"}, {}, kProcessado));
    v.push_back(Sondado("Command4", "Cria Variaveis do Numero do Pedido do Item na tabela NF_Corpo", true, "nf_corpo",
                        "select distinct xNped,xNItPed from nf_corpo", {"xNped", "xNItPed"}, {"text(20)", "text(13)"}, {},
                        kProcessado));
    v.push_back(Sondado("Command5", "Cria na tabela NF_Dados Variaveis do Tipo de Atendimento", true, "nf_dados",
                        "select distinct exigiss,incfisciss,tpcons,tpop,tpatend from nf_dados",
                        {"exigiss", "incfisciss", "tpcons", "tpop", "tpatend"},
                        {"text(1)", "text(1)", "text(1)", "text(1)", "text(1)"}, {}, kSucesso));
    v.push_back(Sondado("Command6", "Cria na tabela NF_Corpo Variaveis do Tipo de Atendimento", true, "nf_corpo",
                        "select distinct exigiss,incfisciss from nf_corpo", {"exigiss", "incfisciss"},
                        {"text(1)", "text(1)"}, {}, kSucesso));
    v.push_back(CriaTabela("Command7", "Cria Tabela NF_Pedidos", "Nf_Pedido", "select * from Nf_Pedido",
                           "CREATE TABLE Nf_Pedido (nrv text(6), nfnr text(10), serie text(3), dtnf date)"));
    v.push_back(Sondado("Command8", "Cria Variavel do CEST na tabela NF_Corpo", false, "nf_corpo",
                        "select distinct Cest from nf_corpo", {"Cest"}, {"text(10)"}, {}, kSucesso));
    v.push_back(Sondado("Command9", "CRIA VARIAVEIS DO FCP 1", true, "produtos", "select distinct pfcp from produtos",
                        {"pFCP"}, {"single"}, {0}, kProcessado));
    v.push_back(Sondado("Command10", "CRIA VARIEAVEIS DO FCP 2", true, "nf_corpo",
                        "select distinct pfcp,vfcp from nf_corpo", {"pFCP", "vFCP"}, {"single", "currency"},
                        {0, 0}, kProcessado));
    v.push_back(CriaTabela("Command11", "CRIA TABELA MEIO PAGAMENTO NFE 4.0", "Nf_MP", "select * from Nf_MP",
                           "CREATE TABLE Nf_MP (Serie text(3), NfNr text(10), cdmp text(2), dsmp text(15), vrmp currency)"));
    v.push_back(Sondado("Command12", "Cria Varial OUTRAS INFORMAÇÕES cadastro do cliente", true, "clientes",
                        "select distinct OutInf from clientes", {"OutInf"}, {"text(50)"}, {}, kProcessado));
    v.push_back(CriaTabela("Command13", "CRIA TABELA DOS NCM MONOFÁSICO", "ncmmono", "select * from NcmMono",
                           "CREATE TABLE NcmMono (NCM text(10))"));
    {
        Passo p;
        p.botao = QStringLiteral("Command14");
        p.legenda = QStringLiteral(
            "Criar Variaveis do MDF-e - RNTRC CnpjCont e Seguradora e Vale Pedágio e Prod.Predominante");
        p.tipo = Tipo::Mdf;
        p.relePasta = true;
        p.tabela = QStringLiteral("mdf");
        p.sonda = QStringLiteral("select * from mdf");
        v.push_back(p);
    }
    v.push_back(SemSonda("Command15", "CORRIGE ERRO 3265 CADASTRO DE PRODUTOS", "dados.mdb", "produtos", "DsPro"));
    v.push_back(SemSonda("Command16", "ALTERA PARA 6 CASA DECIMAL O VALOR UNITARIO DO PRODUTO NA NF", "dados.mdb",
                         "nf_corpo", "vru"));
    v.push_back(Sondado("Command17", "CRIAR VARIAVEL NRCONV CADASTRO DE PRODUTOS", true, "produtos",
                        "select NrConv from Produtos", {"NrConv"}, {"text(20)"}, {}, kProcessado));
    v.push_back(SemSonda("Command18", "CORRIGE ERRO 3163 NA IMPORTAÇÃO DO PEDIDO DE VENDA", "nfetmp.mdb", "corponf",
                         "Dspro"));
    v.push_back(CriaTabela("Command19", "CRIA TABELA ALIQUITOAS DO GNRE", "GnreAliq", "select * from GnreAliq",
                           "CREATE TABLE GnreAliq (Aliq single ,UF text(2))"));
    v.push_back(CriaTabela(
        "Command20", "CRIA TABELA GNRE", "Gnre", "select * from Gnre",
        "CREATE TABLE Gnre (SitLote text(1),DtLote date,IDLote text(50), DtVct date,Aliq single ,MunCli text(10),"
        "Valor currency,UF text(2),Serie text(3),NF text(10),Chave text(44),Cpf text(18),Rg text(18), nmcli text(50), "
        "mes text(2), ano text(4), cidadecli text(100), CodReceita text(10),ProtoCOlo text(50),OPg text(50),"
        "OPp text(50))"));
    v.push_back(Sondado("Command21", "CRIA CAMPOS GLP", false, "produtos", "select vpart from Produtos",
                        {"descAnp", "pGLPp", "pGNn", "PGNi", "vPart"},
                        {"text(20)", "single", "single", "single", "single"},
                        {QStringLiteral(""), 0, 0, 0, 0}, kSucesso));
    {
        Passo p = Sondado("Command22", "CRIA NUMERO ITEM NF", true, "nf_corpo", "select distinct NrItemNF from nf_corpo",
                          {"NrItemNF"}, {"single"}, {}, kProcessado);
        p.numeraItens = true;
        v.push_back(p);
    }
    v.push_back(Sondado("Command23", "CRIA CAMPOS PESO COPOR DA NOTA", true, "nf_corpo",
                        "select PesoB,PesoL from nf_corpo", {"PesoB", "PesoL"}, {"single", "single"}, {}, kProcessado));
    {
        Passo p = Sondado("Command24", "CRIA CAMPOS PESO CADASTRO PRODUTO", true, "produtos",
                          "select PesoB,PesoL from Produtos", {"PesoB", "PesoL"}, {"single", "single"}, {}, kProcessado);
        p.copiaPesos = true;
        v.push_back(p);
    }
    v.push_back(SemSonda("Command25", "ALTERA CAMPO NOME CLIENTE PARA 60 NA NOTA FISCAL", "dados.mdb", "nf_dados",
                         "NmCli"));
    v.push_back(CriaTabela(
        "Command26", "CRIA TABELA PARA NF DE IMPORTAÇÃO", "nf_importacao", "select * from Nf_Importacao",
        "CREATE TABLE Nf_Importacao (Serie text(3), NfNr text(10), CdPro text(13), IdPro single, nve text(6), "
        "NrDocImp text(15), DtDocImp date, LocDesemb text(60), ufDesemb text(2), DtDesemb date, TpVia text(2), "
        "VrAfrmm currency, tpimp text(1), cnpjimp text(14), ufimp text(2), cdexp text(60), bcimp currency, "
        "vrad currency, vrimp currency, vriof currency, cdfab text(60))"));
    v.push_back(Sondado("Command27", "Cria Varial ICMS MonoFasico do GLP", false, "produtos",
                        "select qtribicm,icmadrem from Produtos", {"qTribIcm", "IcmAdRem"}, {"single", "single"},
                        {0, 0}, kSucesso));
    v.push_back(CriaTabela("Command28", "Cria Tabela Produtos KIT", "ProdutosKIT", "select * from ProdutosKIT",
                           "CREATE TABLE ProdutosKIT (idkit text(14), nmkit text(30), CdPro text(13), dspro text(60), "
                           "qtde single, valor currency)"));
    return v;
}

Resultado Mostra(Situacao s, const QString& mensagem, const QString& titulo = kAtencao)
{
    Resultado r;
    r.situacao = s;
    r.mensagem = mensagem;
    r.titulo = titulo;
    return r;
}

Resultado Falha(const db::DbError& e)
{
    return Mostra(Situacao::Erro, QString::number(db::NumeroErro(e)) + u' ' + e.message());
}

bool FaltaEsquema(const db::DbError& e)
{
    return e.kind() == db::ErrorKind::NoSuchTable || e.kind() == db::ErrorKind::NoSuchColumn;
}

// True when the probe runs; false when it names a missing table or column. Any other failure
// (a locked or damaged file) propagates: it says nothing about the layout.
bool SondaPassa(db::Database& d, const QString& sonda)
{
    try {
        d.Scalar(sonda + QStringLiteral(" limit 1"));
        return true;
    } catch (const db::DbError& e) {
        if (FaltaEsquema(e))
            return false;
        throw;
    }
}

bool TemColuna(db::Database& d, const QString& tabela, const QString& coluna)
{
    return d.Scalar(QStringLiteral("select count(*) from pragma_table_info(?) where name = ? collate nocase"),
                    {tabela, coluna})
               .toInt() > 0;
}

// Adds the column as the shipped schema defines it, or with its old type where the schema
// has no such column.
void AcrescentaColuna(db::Database& d, const QString& tabela, const std::optional<schema::ShippedTable>& enviada,
                      const QString& coluna, const QString& tipoJet)
{
    QString def = enviada ? enviada->columnSql(coluna) : QString();
    if (def.isEmpty())
        def = coluna + u' ' + tipoJet;
    d.Execute(QStringLiteral("alter table ") + tabela + QStringLiteral(" add column ") + def);
}

// The shipped indexes of a table. One over a column the old layout still lacks comes with the
// step that adds that column. A unique index that the stored rows break is left out and named
// in the result, so that the step's own change is not lost for it.
QStringList CriaIndices(db::Database& d, const std::optional<schema::ShippedTable>& enviada)
{
    QStringList faltaram;
    if (!enviada)
        return faltaram;
    for (const QString& sql : enviada->indexSql) {
        d.BeginTrans();
        try {
            d.Execute(sql);
            d.CommitTrans();
        } catch (const db::DbError& e) {
            d.Rollback();
            if (FaltaEsquema(e))
                continue;
            if (e.kind() != db::ErrorKind::Constraint)
                throw;
            faltaram << QStringLiteral("O índice da tabela %1 não foi criado: %2").arg(enviada->name, e.message());
        }
    }
    return faltaram;
}

// The shipped indexes that a table of a database made by an earlier release still lacks (an
// index added to the schema after the file was made). They are looked up first, so that a
// table that has them all takes no write lock.
QStringList CompletaIndices(db::Database& d, const QString& banco, const QString& tabela)
{
    const auto enviada = schema::Table(banco, tabela);
    if (!enviada)
        return {};
    bool falta = false;
    for (const QString& nome : enviada->indexNames)
        if (d.Scalar(QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = ? collate nocase"),
                     {nome})
                .toInt() == 0)
            falta = true;
    if (!falta)
        return {};
    db::Transaction t(d.shared_from_this());
    const QStringList avisos = CriaIndices(d, enviada);
    t.Commit();
    return avisos;
}

QString CaminhoDoBanco(const Passo& p, const Ambiente& a)
{
    if (p.banco.compare(QLatin1String("nfetmp.mdb"), Qt::CaseInsensitive) == 0)
        return settings::PathIn(a.pastaPrograma, QStringLiteral("nfetmp.mdb"));
    return settings::PathIn(Var.PastaDados, QStringLiteral("dados.mdb"));
}

// Width and type changes. SQLite keeps any length of text in a text column, so the widths are
// already what the step asks; a unit value in a column of numeric affinity keeps every decimal
// it is given. What is left to check is that the table and column exist.
Resultado ExecutaSemSonda(const Passo& p, const Ambiente& a)
{
    try {
        db::DatabasePtr d = db::OpenDatabase(CaminhoDoBanco(p, a));
        // Names of the step table, never quoted: SQLite would take a quoted unknown column for a text.
        d->Scalar(QStringLiteral("select ") + p.colunas.value(0) + QStringLiteral(" from ") + p.tabela +
                  QStringLiteral(" limit 1"));
        const QString tipo =
            d->Scalar(QStringLiteral("select type from pragma_table_info(?) where name = ? collate nocase"),
                      {p.tabela, p.colunas.value(0)})
                .toString()
                .toUpper();
        const bool numero = p.colunas.value(0).compare(QLatin1String("vru"), Qt::CaseInsensitive) == 0;
        if (numero && (tipo.contains(QLatin1String("CHAR")) || tipo.contains(QLatin1String("TEXT")) ||
                       tipo.contains(QLatin1String("CLOB"))))
            return Mostra(Situacao::Erro,
                          QStringLiteral("O campo %1 da tabela %2 guarda textos e não pode ser convertido aqui. "
                                         "Contate o suporte técnico.")
                              .arg(p.colunas.value(0), p.tabela));
        Resultado r = Mostra(Situacao::Executado, p.mensagem, kTituloSistema);
        r.avisos = CompletaIndices(*d, p.banco, p.tabela);
        return r;
    } catch (const db::DbError& e) {
        return Falha(e);
    }
}

Resultado ExecutaMdf(const Passo& p)
{
    try {
        db::DatabasePtr d = db::OpenDatabase(settings::PathIn(Var.PastaDados, QStringLiteral("dados.mdb")));
        if (!SondaPassa(*d, p.sonda))
            return Mostra(Situacao::MdfAusente, QStringLiteral("MODULO DE MDF-e NÃO HABILITADO! PROCEDIMENTO NÃO EFETUADO!"),
                          QStringLiteral("ATENÇÃO"));
        settings::CarregaPastaDados();
        d = db::OpenDatabase(settings::PathIn(Var.PastaDados, QStringLiteral("dados.mdb")));
        const auto enviada = schema::Table(QStringLiteral("dados.mdb"), p.tabela);
        db::Transaction t(d);
        bool acrescentou = false;
        for (const ColunaMdf& c : ColunasMdf()) {
            if (SondaPassa(*d, QStringLiteral("select ") + c.nome + QStringLiteral(" from mdf")))
                continue;
            AcrescentaColuna(*d, QStringLiteral("mdf"), enviada, c.nome,
                             c.largura == 0 ? QStringLiteral("Currency") : QStringLiteral("text(%1)").arg(c.largura));
            acrescentou = true;
        }
        QStringList avisos;
        if (acrescentou)
            avisos = CriaIndices(*d, enviada);
        t.Commit();
        Resultado r = Mostra(acrescentou ? Situacao::Executado : Situacao::JaExecutado, acrescentou ? kSucesso : kJaExecutado);
        r.avisos = acrescentou ? avisos : CompletaIndices(*d, QStringLiteral("dados.mdb"), p.tabela);
        return r;
    } catch (const db::DbError& e) {
        return Falha(e);
    }
}

}  // namespace

const std::vector<Passo>& Passos()
{
    static const std::vector<Passo> passos = MontaPassos();
    return passos;
}

const Passo* PassoDoBotao(const QString& botao)
{
    for (const Passo& p : Passos())
        if (p.botao == botao)
            return &p;
    return nullptr;
}

const std::vector<ColunaMdf>& ColunasMdf()
{
    static const std::vector<ColunaMdf> colunas = {
        {"RNTRC", 10},    {"CnpjCont", 14}, {"RespSeg", 1},  {"CnpjSeg", 14},   {"CnpjSegur", 14}, {"NmSegur", 50},
        {"NoAP", 50},     {"NoAV", 50},     {"CnpjFVP", 14}, {"CnpjPVP", 14},   {"nCompraVP", 20}, {"ValorVP", 0},
        {"TpEmit", 1},    {"TpTransp", 1},  {"TpVP", 2},     {"CbVeic", 2},     {"TpCarga", 2},    {"DsPro", 50},
        {"cBar", 14},     {"NCM", 10},      {"CepCar", 8},   {"CepDes", 8},
    };
    return colunas;
}

void NumeraItens(db::Database& dados)
{
    // One statement over the whole table: the window function numbers each invoice's rows in
    // the order they were written.
    dados.Execute(QStringLiteral(
        "update nf_corpo set NrItemNF = t.n from (select rowid as r, row_number() over "
        "(partition by serie, nfnr, tipoprod order by rowid) as n from nf_corpo) as t where nf_corpo.rowid = t.r"));
}

namespace {

// The sibling's weights by product code (first row of a code wins, as a search from the top of
// the list ordered by code would find it); nothing when there is nothing to copy from.
std::optional<QHash<QString, std::pair<QVariant, QVariant>>> LePesosIrmao(const Ambiente& a, QString* irmaoLido)
{
    const auto linha = settings::LastLine(a.pastaPrograma, QStringLiteral("caminho.txt"));
    if (!linha)
        return std::nullopt;
    const QString irmao = fs::FromWindowsPath(*linha + QStringLiteral("dados.mdb"));
    if (irmaoLido)
        *irmaoLido = irmao;
    if (linha->isEmpty() || !fs::FileExists(irmao))
        return std::nullopt;
    QHash<QString, std::pair<QVariant, QVariant>> pesos;
    db::DatabasePtr origem = db::OpenSource(fs::Resolve(irmao));
    db::Recordset e = origem->OpenRecordset(QStringLiteral("select cdpro, pb, pl from estoque order by cdpro"));
    for (; !e.Eof(); e.MoveNext()) {
        const QString chave = e["cdpro"].toString().toCaseFolded();
        if (!pesos.contains(chave))
            pesos.insert(chave, {e["pb"].value(), e["pl"].value()});
    }
    return pesos;
}

// Writes the weights onto every product, 0 where the stock lacks it; inside the caller's
// transaction when there is one. Returns how many products found their weights.
int GravaPesos(db::Database& d, const QHash<QString, std::pair<QVariant, QVariant>>& pesos, const Ambiente& a)
{
    int achados = 0;
    db::Transaction t(d.shared_from_this());
    db::Recordset p = d.OpenRecordset(QStringLiteral("select * from produtos order by cdbarra"));
    for (; !p.Eof(); p.MoveNext()) {
        const QString cdbarra = p["cdbarra"].toString();
        if (a.progresso)
            a.progresso(cdbarra);
        const auto it = pesos.constFind(cdbarra.toCaseFolded());
        p.Edit();
        if (it != pesos.cend()) {
            p["pesob"] = it->first;
            p["pesol"] = it->second;
            ++achados;
        } else {
            p["pesob"] = 0;
            p["pesol"] = 0;
        }
        p.Update();
    }
    t.Commit();
    return achados;
}

}  // namespace

Resultado Executa(const Passo& p, const Ambiente& a)
{
    if (p.tipo == Tipo::SemSonda)
        return ExecutaSemSonda(p, a);
    if (p.tipo == Tipo::Mdf)
        return ExecutaMdf(p);

    // An unreadable rede.tvn leaves the data folder as it was.
    if (p.relePasta)
        settings::CarregaPastaDados();
    Resultado r;
    try {
        db::DatabasePtr d = db::OpenDatabase(CaminhoDoBanco(p, a));
        if (SondaPassa(*d, p.sonda)) {
            Resultado feito = Mostra(Situacao::JaExecutado, kJaExecutado);
            feito.avisos = CompletaIndices(*d, p.banco, p.tabela);
            return feito;
        }
        // The sibling is read before the write lock is taken; its weights are written in the
        // same transaction as the columns, so a copy that fails leaves the step to be run again.
        QString irmao;
        std::optional<QHash<QString, std::pair<QVariant, QVariant>>> pesos;
        if (p.copiaPesos)
            pesos = LePesosIrmao(a, &irmao);
        const auto enviada = schema::Table(p.banco, p.tabela);
        db::Transaction t(d);
        if (SondaPassa(*d, p.sonda))  // another workstation made the change meanwhile
            return Mostra(Situacao::JaExecutado, kJaExecutado);
        const bool existe =
            d->Scalar(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ? collate nocase"),
                      {p.tabela})
                .toInt() > 0;
        if (!existe)
            d->Execute(enviada ? enviada->createSql : p.criacaoJet);
        // Only the columns added now get their first value: a column the table already had
        // keeps what the rows hold.
        QStringList preenchidas;
        QVariantList valores;
        for (qsizetype i = 0; i < p.colunas.size(); ++i) {
            if (TemColuna(*d, p.tabela, p.colunas[i]))
                continue;
            AcrescentaColuna(*d, p.tabela, enviada, p.colunas[i], p.tiposJet.value(i));
            if (existe && p.iniciais.value(i).isValid()) {
                preenchidas << p.colunas[i] + QStringLiteral(" = ?");
                valores << p.iniciais.value(i);
            }
        }
        if (!preenchidas.isEmpty())
            d->Execute(QStringLiteral("update ") + p.tabela + QStringLiteral(" set ") + preenchidas.join(QStringLiteral(", ")),
                       valores);
        if (p.numeraItens)
            NumeraItens(*d);
        r = Mostra(Situacao::Executado, p.mensagem);
        if (p.copiaPesos) {
            if (pesos)
                GravaPesos(*d, *pesos, a);
            else
                r.mensagem = QStringLiteral("Os campos de peso foram criados, mas nenhum peso foi copiado: não foi "
                                            "encontrado o arquivo caminho.txt na pasta do programa ou o banco de dados "
                                            "do outro sistema que ele indica%1.")
                                 .arg(irmao.isEmpty() ? QString() : QStringLiteral(" (") + irmao + u')');
        }
        r.avisos = CriaIndices(*d, enviada);
        t.Commit();
    } catch (const db::DbError& e) {
        return Falha(e);
    }
    return r;
}

}  // namespace atualizacao
