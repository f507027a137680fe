// The demo: the settings of the DANFE route and its folders, and the rows in dados.mdb that a
// clerk needs to issue a first NF-e without registering anything (the municipality codes, the
// company, CFOPs, payment terms, one customer, two products and their NCM rates). A settings
// file that is there and a table that already holds rows are left as they are, so the demo can
// be prepared again over a used installation.
#include "registers/demonstracao.h"

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "platform/schema.h"
#include "platform/text.h"
#include "purchases/entrada_nota.h"
#include "registers/ibpt.h"
#include "registers/tabibge.h"
#include "shell/rotinas.h"
#include "shell/settings.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace demonstracao {

namespace {

bool TemLinhas(db::Database& banco, const QString& sqlConta, const QVariantList& params = {})
{
    return banco.Scalar(sqlConta, params).toInt() > 0;
}

void Municipios(db::Database& banco)
{
    if (TemLinhas(banco, QStringLiteral("select count(*) from tab_ibge")))
        return;
    QString erro;
    const auto linhas = tabibge::LeMunicipiosTsv(tabibge::MunicipiosEmbutidos(), &erro);
    if (!linhas)
        throw std::runtime_error(erro.toStdString());
    tabibge::SubstituiTabela(banco, *linhas);
}

// São Paulo (SP): IBGE state 35, municipality 50308.
const QString kCdUF = QStringLiteral("35"), kCdCid = QStringLiteral("50308"), kPais = QStringLiteral("1058");

// The accountant the contributions file names (its CPF with valid check digits). A demo
// company prepared before it had one gets it; an accountant already typed stays, and so does
// any company other than the demo's own.
void Contador(db::Database& banco)
{
    banco.Execute(QStringLiteral("update empresa set nmcont = ?, cpfcont = ?, crc = ?, cepcont = ?, ruacont = ?, "
                                 "nrcont = ?, bairrocont = ?, cidadecont = ?, ufcont = ?, cdcidcont = ?, "
                                 "fonecont = ? where cpf = ? and trim(coalesce(nmcont, '')) = '' "
                                 "and trim(coalesce(cpfcont, '')) = '' and trim(coalesce(crc, '')) = ''"),
                  {QStringLiteral("MARIA CONTADORA DEMONSTRACAO"), QStringLiteral("52998224725"),
                   QStringLiteral("SP-123456/O-7"), QStringLiteral("01001000"), QStringLiteral("RUA DA DEMONSTRACAO"),
                   QStringLiteral("200"), QStringLiteral("CENTRO"), QStringLiteral("SAO PAULO"), QStringLiteral("SP"),
                   kCdUF + kCdCid, QStringLiteral("1130000001"), CnpjEmpresa});
}

void Empresa(db::Database& banco)
{
    // The database ships with the company's one row, empty; a company already registered stays.
    if (TemLinhas(banco, QStringLiteral("select count(*) from empresa where trim(coalesce(cpf, '')) <> ''"))) {
        Contador(banco);
        return;
    }
    if (!TemLinhas(banco, QStringLiteral("select count(*) from empresa")))
        banco.Execute(QStringLiteral("insert into empresa default values"));
    // Simples Nacional (Crt 1), as most small shops; the state registration has SP's check digits.
    banco.Execute(QStringLiteral("update empresa set nmemp = ?, nmfant = ?, cpf = ?, RG = ?, rua = ?, nr = ?, "
                                 "bairro = ?, cep = ?, cidade = ?, uf = ?, fone = ?, CDcid = ?, cdUF = ?, "
                                 "CDpais = ?, Crt = ?"),
                  {QStringLiteral("NORDELIX DEMONSTRACAO LTDA"), QStringLiteral("NORDELIX DEMO"), CnpjEmpresa,
                   QStringLiteral("246813576000"), QStringLiteral("RUA DA DEMONSTRACAO"), QStringLiteral("100"),
                   QStringLiteral("CENTRO"), QStringLiteral("01001000"), QStringLiteral("SAO PAULO"),
                   QStringLiteral("SP"), QStringLiteral("1130000000"), kCdCid, kCdUF, kPais, QStringLiteral("1")});
    Contador(banco);
}

// The switches as the CFOP register stores them: the option texts, the direction cut to ten
// characters and the ICMS switch's yes spelled as its option is.
struct Cfop {
    const char* codigo;
    const char* natureza;
    bool entrada, movimenta, st, foraDoEstado, venda, icms;
};

void Cfops(db::Database& banco)
{
    if (TemLinhas(banco, QStringLiteral("select count(*) from cfops")))
        return;
    static const Cfop cfops[] = {
        {"5102", "VENDA DE MERCADORIA", false, true, false, false, true, true},
        {"6102", "VENDA DE MERCADORIA", false, true, false, true, true, true},
        {"5403", "VENDA DE MERCADORIA COM ST", false, true, true, false, true, true},
        {"6403", "VENDA DE MERCADORIA COM ST", false, true, true, true, true, true},
        {"5405", "VENDA MERCADORIA ST RETIDO", false, true, false, false, true, false},
        {"5202", "DEVOLUCAO DE COMPRA", false, true, false, false, false, true},
        {"6202", "DEVOLUCAO DE COMPRA", false, true, false, true, false, true},
        {"5411", "DEVOLUCAO DE COMPRA COM ST", false, true, true, false, false, true},
        {"6411", "DEVOLUCAO DE COMPRA COM ST", false, true, true, true, false, true},
        {"1202", "DEVOLUCAO DE VENDA", true, true, false, false, false, true},
        {"2202", "DEVOLUCAO DE VENDA", true, true, false, true, false, true},
        {"1411", "DEVOLUCAO DE VENDA COM ST", true, true, true, false, false, true},
        {"2411", "DEVOLUCAO DE VENDA COM ST", true, true, true, true, false, true},
    };
    auto sn = [](bool v) { return v ? QStringLiteral("1 - Sim") : QStringLiteral("0 - Não"); };
    for (const Cfop& c : cfops)
        banco.Execute(QStringLiteral("insert into cfops (cfop, natop, tipo, movimenta, st, estado, venda, ipi, iss, "
                                     "Icms, retrem, rement, sn) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {QString::fromLatin1(c.codigo), QString::fromLatin1(c.natureza),
                       c.entrada ? QStringLiteral("1 - Entrad") : QStringLiteral("0 - Saída"), sn(c.movimenta),
                       sn(c.st), sn(c.foraDoEstado), sn(c.venda), sn(false), sn(false),
                       c.icms ? QStringLiteral("1 - Siim") : sn(false), sn(false), sn(false), sn(false)});
}

void PrazosDePagamento(db::Database& banco)
{
    if (TemLinhas(banco, QStringLiteral("select count(*) from fpagto")))
        return;
    static const std::pair<int, const char*> prazos[] = {
        {1, "0"}, {1, "15"}, {1, "30"}, {2, "30;60"}, {3, "30;60;90"}};
    for (const auto& [parcelas, dias] : prazos)
        banco.Execute(QStringLiteral("insert into fpagto (qtp, intervalo) values (?, ?)"),
                      {parcelas, QString::fromLatin1(dias)});
}

void Cliente(db::Database& banco)
{
    if (TemLinhas(banco, QStringLiteral("select count(*) from clientes where tipo = ?"), {QStringLiteral("C")}))
        return;
    banco.Execute(QStringLiteral("insert into clientes (tipo, nmcli, nmfant, cpf, RG, rua, nr, bairro, cep, cidade, "
                                 "uf, CDcid, cdUF, CDpais, fone) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("C"), QStringLiteral("CLIENTE DEMONSTRACAO LTDA"), QStringLiteral("CLIENTE DEMO"),
                   rotinas::ValidarCpfCnpj(CnpjCliente).formatado, QStringLiteral("135792465007"),
                   QStringLiteral("AVENIDA DO CLIENTE"), QStringLiteral("200"), QStringLiteral("CENTRO"),
                   QStringLiteral("01002000"), QStringLiteral("SAO PAULO"), QStringLiteral("SP"), kCdCid, kCdUF, kPais,
                   QStringLiteral("1130001000")});
    // The company carries goods (it issues the CT-e): registered among the parties as a carrier,
    // under its document in the register's mask, so that the CT-e finds it as the sender of its
    // own goods, as it finds every party, in the register.
    auto empresa = banco.OpenRecordset(QStringLiteral("select * from empresa limit 1"));
    const auto doc = empresa.Eof() ? rotinas::ResultadoCpfCnpj{} : rotinas::ConfereCpfCnpj(empresa["cpf"].toString());
    if (!doc.valido)
        return;
    banco.Execute(QStringLiteral("insert into clientes (tipo, nmcli, nmfant, cpf, RG, rua, nr, bairro, cep, cidade, "
                                 "uf, CDcid, cdUF, CDpais, fone) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {QStringLiteral("T"), empresa["nmemp"].value(), empresa["nmfant"].value(), doc.formatado,
                   empresa["RG"].value(), empresa["rua"].value(), empresa["nr"].value(), empresa["bairro"].value(),
                   empresa["cep"].value(), empresa["cidade"].value(), empresa["uf"].value(), empresa["CDcid"].value(),
                   empresa["cdUF"].value(), empresa["CDpais"].value(), empresa["fone"].value()});
}

// Approximate-tax rates of the demo products' NCMs, in percent (illustrative figures of the
// kind the IBPT table holds; the IBPT import replaces them).
const std::vector<ibpt::LinhaIbpt>& LinhasIbpt()
{
    static const std::vector<ibpt::LinhaIbpt> linhas = [] {
        auto linha = [](const char* ncm, double federal, double importado, double estadual) {
            ibpt::LinhaIbpt l;
            l.ncm = QString::fromLatin1(ncm);
            l.pfederal = federal;
            l.pimportado = importado;
            l.pestado = estadual;
            return l;
        };
        return std::vector<ibpt::LinhaIbpt>{linha("73181500", 15.15, 25.03, 18), linha("82054000", 13.45, 19.72, 18)};
    }();
    return linhas;
}

void Produtos(const db::DatabasePtr& banco)
{
    ibpt::AcrescentaFaltantes(banco, LinhasIbpt());
    if (TemLinhas(*banco, QStringLiteral("select count(*) from produtos")))
        return;
    struct Produto {
        QString codigo, descricao;
        const ibpt::LinhaIbpt& ncm;
        double custo, venda, pesoBruto, pesoLiquido, estoque;
    };
    const Produto produtos[] = {
        {ProdutoParafuso, QStringLiteral("PARAFUSO SEXTAVADO ZINCADO 1/4 X 2"), LinhasIbpt().at(0), 0.40, 0.80,
         0.030, 0.025, 500},
        {ProdutoChave, QStringLiteral("CHAVE DE FENDA 1/4 X 6"), LinhasIbpt().at(1), 6.45, 12.90, 0.150, 0.120, 50},
    };
    // Simples Nacional: CSOSN 102 (kept in the cfop column) and PIS/COFINS 49; the CST 00 and the
    // 18 % rate serve a company that changes to the normal regime.
    for (const Produto& p : produtos)
        banco->Execute(QStringLiteral("insert into produtos (cdbarra, cdgtin, dspro, un, ncm, cest, origem, st, cfop, "
                                     "Icms, rbcicms, iva, ipi, cstpis, pis, cstcf, cofins, peribt, pfcp, custo, "
                                     "margem, venda, genero, pesob, pesol, qtde, cf) "
                                     "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      {p.codigo, QStringLiteral("SEM GTIN"), p.descricao, QStringLiteral("UN"), p.ncm.ncm, QString(),
                       QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("102"), 18, 0, 0, 0, 49, 0, 49, 0,
                       p.ncm.tribnac(), 0, p.custo, 100, p.venda, QStringLiteral("0"), p.pesoBruto, p.pesoLiquido,
                       p.estoque, QStringLiteral("0")});
}

// The units of measure the products use, so that the fiscal files find each one's
// description. A unit already registered keeps its description.
void Unidades(db::Database& banco)
{
    static const std::pair<const char*, const char*> conhecidas[] = {
        {"UN", "UNIDADE"}, {"PC", "PECA"}, {"CX", "CAIXA"}, {"KG", "QUILOGRAMA"}, {"MT", "METRO"}, {"LT", "LITRO"}};
    auto rs = banco.OpenRecordset(QStringLiteral("select distinct trim(un) as un from produtos "
                                                 "where trim(coalesce(un, '')) <> ''"));
    QStringList usadas;
    for (; !rs.Eof(); rs.MoveNext())
        usadas << rs["un"].toString();
    for (const QString& un : usadas) {
        if (TemLinhas(banco, QStringLiteral("select count(*) from CadUnidade where un = ?"), {un}))
            continue;
        QString descricao = un;
        for (const auto& [codigo, nome] : conhecidas)
            if (un.compare(QLatin1String(codigo), Qt::CaseInsensitive) == 0)
                descricao = QString::fromLatin1(nome);
        banco.Execute(QStringLiteral("insert into CadUnidade (un, dsun) values (?, ?)"), {un, descricao});
    }
}

// The rows, in one transaction: on a failure nothing is written.
void PreencheBancoDemo(const db::DatabasePtr& banco)
{
    db::Transaction t(banco);
    Municipios(*banco);
    Empresa(*banco);
    Cfops(*banco);
    PrazosDePagamento(*banco);
    Cliente(*banco);
    Produtos(banco);
    Unidades(*banco);
    t.Commit();
}

// The CT-e's ICMS rates between each pair of states (and inside each state) from the shipped
// table, while the CT-e database holds none.
void AliquotasCte(const QString& pastaDados)
{
    const QString caminho = pastaDados + QStringLiteral("bdCTE.mdb");
    schema::CreateIfMissing(QStringLiteral("bdCTE.mdb"), caminho);
    auto banco = db::OpenDatabase(caminho);
    if (TemLinhas(*banco, QStringLiteral("select count(*) from TAbIcm")))
        return;
    QString erro;
    const auto linhas = LeAliquotasIcms(AliquotasIcmsEmbutidas(), &erro);
    if (!linhas)
        throw std::runtime_error(erro.toStdString());
    db::Transaction t(banco);
    for (const AliquotaIcms& a : *linhas)
        banco->Execute(QStringLiteral("insert into TAbIcm (uf, ufdest, aliqicm) values (?, ?, ?)"),
                       {a.uf, a.ufdest, a.aliquota});
    t.Commit();
}

// The GNRE rate of the demo customer's state (the guide is reckoned at the recipient's state),
// its internal ICMS rate from the shipped table, while that state has none.
void AliquotaGnre(db::Database& banco)
{
    const QString uf = QStringLiteral("SP");
    if (TemLinhas(banco, QStringLiteral("select count(*) from GnreAliq where uf = ?"), {uf}))
        return;
    QString erro;
    const auto linhas = LeAliquotasIcms(AliquotasIcmsEmbutidas(), &erro);
    if (!linhas)
        throw std::runtime_error(erro.toStdString());
    for (const AliquotaIcms& a : *linhas)
        if (a.uf == uf && a.ufdest == uf) {
            banco.Execute(QStringLiteral("insert into GnreAliq (uf, aliq) values (?, ?)"), {uf, a.aliquota});
            return;
        }
}

// The supplier's NF-e the purchase road captures, put where the clerk saves such files.
bool XmlDeCompra(const QString& pastaCompras)
{
    const QString arquivo = pastaCompras + XmlCompraDemo;
    if (fs::FileExists(arquivo))
        return true;
    QFile f(QStringLiteral(":/data/nfe-fornecedor-demo.xml"));
    return f.open(QIODevice::ReadOnly) && text::WriteFileAtomic(arquivo, f.readAll());
}

}  // namespace

QByteArray AliquotasIcmsEmbutidas()
{
    QFile f(QStringLiteral(":/data/aliquotas-icms.tsv"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::optional<QList<AliquotaIcms>> LeAliquotasIcms(const QByteArray& tsv, QString* erro)
{
    QList<AliquotaIcms> linhas;
    const QList<QByteArray> texto = tsv.split('\n');
    for (qsizetype i = 1; i < texto.size(); ++i) {
        const QString linha = QString::fromUtf8(texto.at(i)).trimmed();
        if (linha.isEmpty())
            continue;
        const QStringList c = linha.split(u'\t');
        bool ok = false;
        const double aliquota = c.size() == 3 ? c.at(2).toDouble(&ok) : 0;
        if (!ok || c.at(0).size() != 2 || c.at(1).size() != 2 || aliquota < 0 || aliquota > 100) {
            if (erro)
                *erro = QStringLiteral("Tabela de alíquotas de ICMS inválida na linha %1: %2").arg(i + 1).arg(linha);
            return std::nullopt;
        }
        linhas.append({c.at(0).toUpper(), c.at(1).toUpper(), aliquota});
    }
    if (linhas.isEmpty()) {
        if (erro)
            *erro = QStringLiteral("Tabela de alíquotas de ICMS vazia.");
        return std::nullopt;
    }
    return linhas;
}

// The sibling sales system's database with one closed order of the demo's customer for both
// demo products, so that the order billing (F8 of the invoice, layout 1) has an order to load.
// An existing file is left as it is.
void BancoDeVendas(const QString& pastaVendas)
{
    const QString arquivo = pastaVendas + PapelDemo;
    if (QFile::exists(arquivo))
        return;
    const QString cnpj = rotinas::ValidarCpfCnpj(CnpjCliente).formatado;
    db::Database::CreateFromSchema(
        arquivo,
        QStringLiteral(
            "CREATE TABLE vendas (nrv TEXT, fecha TEXT, tipo TEXT, codcli INTEGER, codpro TEXT, qtde REAL, vru REAL,"
            " vrt REAL, descr TEXT, nomeven TEXT, obs TEXT, Nped TEXT, Xped TEXT, ref TEXT);\n"
            "CREATE TABLE contas (refdoc TEXT, destino TEXT, pago TEXT, dtvct TEXT, vrdoc REAL, deve REAL, nrdoc TEXT);\n"
            "CREATE TABLE clientes (codcli INTEGER, cpf TEXT, RG TEXT, nomecli TEXT, rua TEXT, bairro TEXT, cep TEXT,"
            " cidade TEXT, uf TEXT);\n"
            "INSERT INTO vendas VALUES ('%1', 'S', 'P', 1, '%2', 10, 0.80, 8, 'PARAFUSO SEXTAVADO ZINCADO 1/4 X 2',"
            " 'VENDEDOR', '', '', '', '%2');\n"
            "INSERT INTO vendas VALUES ('%1', 'S', 'P', 1, '%3', 1, 12.90, 12.90, 'CHAVE DE FENDA 1/4 X 6',"
            " 'VENDEDOR', '', '', '', '%3');\n"
            "INSERT INTO clientes VALUES (1, '%4', '135792465007', 'CLIENTE DEMONSTRACAO LTDA',"
            " 'AVENIDA DO CLIENTE', 'CENTRO', '01002000', 'SAO PAULO', 'SP');\n")
            .arg(PedidoDemo, ProdutoParafuso, ProdutoChave, cnpj));
}

instalacao::Resultado Prepara(const QString& raiz)
{
    instalacao::Resultado r = instalacao::PreparaInstalacao(raiz);
    if (!r.ok)
        return r;
    r.ok = false;
    // The command-file monitor's folder (its being there is the monitor installed) and the
    // folder where it leaves its PDFs, both in the program folder; the DANFE copies go to the
    // data folder.
    const QString pastaPdf = r.pastaDados + PastaPdfNfe;
    // The suppliers' XML files are saved into their place before the first capture.
    const QString pastaVendas = QDir(r.pastaDados + "../vendas").absolutePath() + "/";
    const QString pastaGnre = r.pastaDados + PastaLoteGnre;
    QStringList pastas = {r.pastaPrograma + "AcbrMonitorPlus/", r.pastaPrograma + "pdf/", pastaPdf,
                          compras::PastaXmlCompras(r.pastaDados), pastaVendas, pastaGnre};
    // The signing monitor's in-processing folder under its sent folder (line 5 of
    // caminhonfe.txt), where the pending-invoice operations copy a request.
    const auto monitor = settings::Lines(r.pastaPrograma, "caminhonfe.txt");
    if (monitor && monitor->size() >= 5 && !settings::AsFolder(monitor->at(4)).isEmpty())
        pastas << settings::AsFolder(monitor->at(4)) + "emprocessamento/";
    r.erro = instalacao::CriaPastas(pastas);
    if (!r.erro.isEmpty())
        return r;
    // NF-e in series 1, as the configuration screen would set it up; the DANFE through the
    // command-file monitor ("1 - Acbr"), which the demo's stand-in answers, and the MDF-e's
    // copies with it. The CT-e enabled in series 1, its copies through the same monitor, whose
    // PDFs are left in the program folder's pdf/.
    const QString pastaMonitorCte = r.pastaPrograma + "AcbrMonitorPlus/";
    const bool ok = instalacao::GravaSeFaltar(r.pastaDados + "nf.ini", {"990", "00 - NFe"})
                    && instalacao::GravaSeFaltar(r.pastaDados + "series.ini", {"001 NOTA FISCAL ELETRONICA"})
                    && instalacao::GravaSeFaltar(r.pastaDados + "SisPrintDanfe.txt", {"1 - Acbr"})
                    && instalacao::GravaSeFaltar(r.pastaDados + "pastapdf.txt", {pastaPdf})
                    && instalacao::GravaSeFaltar(r.pastaDados + "ProcCte.txt", {"1"})
                    && instalacao::GravaSeFaltar(r.pastaDados + "CTeSerie.txt", {"1"})
                    && instalacao::GravaSeFaltar(r.pastaPrograma + "RedeAcbrPDF.txt", {pastaMonitorCte})
                    && instalacao::GravaSeFaltar(r.pastaPrograma + "CtePastaPdf.txt", {r.pastaPrograma + "pdf/"})
                    // The order billing of layout 1, from the sibling sales system's folder
                    // beside the data folder; the prescriptions menu turned on.
                    && instalacao::GravaSeFaltar(r.pastaDados + "imped.ini", {"1"})
                    && instalacao::GravaSeFaltar(r.pastaPrograma + "caminho.txt", {pastaVendas})
                    && instalacao::GravaSeFaltar(r.pastaDados + "ra.txt", {"1"})
                    // The GNRE batches into their folder, the portal the window opens.
                    && instalacao::GravaSeFaltar(r.pastaDados + "GNREpath.txt", {pastaGnre + u'|' + PortalGnre})
                    && XmlDeCompra(compras::PastaXmlCompras(r.pastaDados))
                    // The IBPT rows the demo ships are loaded now: the date the exit judges
                    // the table's age by, as an import records it.
                    && instalacao::GravaSeFaltar(r.pastaDados + "UpIBPT.txt",
                                                 {clk::Date().toString(QStringLiteral("dd/MM/yyyy"))});
    if (!ok) {
        r.erro = "Não foi possível gravar os arquivos de configuração em " + r.pastaDados;
        return r;
    }
    try {
        auto banco = db::OpenDatabase(r.pastaDados + "dados.mdb");
        PreencheBancoDemo(banco);
        AliquotaGnre(*banco);
        AliquotasCte(r.pastaDados);
        BancoDeVendas(pastaVendas);
    } catch (const std::exception& e) {
        r.erro = "Não foi possível gravar os dados de demonstração: " + QString::fromUtf8(e.what());
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace demonstracao
