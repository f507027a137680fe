// The authority's rules the schema cannot see, checked on the NF-e and its events as they are
// about to be written, whatever filled the values (a window, an import, an older document): the
// check digits of every CPF and CNPJ and of every access key with its model, and the final
// consumer a recipient who pays no ICMS is. A refusal names the box and the party, and nothing
// is written.
#include "geraxml_fixture.h"
#include "invoice/aliquotas_estados.h"
#include "invoice/chave_acesso.h"
#include "nfe/cartacorrecao.h"
#include "nfe/consulta_situacao.h"
#include "nfe/esquema_pedido.h"
#include "nfe/evento_xml.h"
#include "nfe/inutilizacao.h"
#include "nfe/regras_pedido.h"
#include "nfe/tabela_ncm.h"
#include "registers/tabibge.h"
#include "support/recusa_esperada.h"
#include "support/troca_xml.h"

#include <functional>
#include <tuple>

namespace geraxml_teste {

namespace {

struct RegrasAutoridade : NotaXml {
    void limpa()
    {
        for (const char* t : {"nf_dados", "nf_corpo", "nfref"})
            sql(QString("delete from ") + t);
    }
    void referencia(const Colunas& c) { insere("nfref", junta({{"nrnf", "27"}, {"serienf", "1"}}, c)); }
};

// A key of the model given, with its check digit.
QString Chave(const char* modelo, const char* numero = "000000123", const char* emitente = "12345678000195")
{
    // State 35, December 2026, the issuer (the fixture's unless given), the model, series 1, the
    // number, type 1.
    const QString c = QStringLiteral("352612") + emitente + modelo + "001" + numero + "1" + "00000012";
    return c + QString::number(saida::DigitoVerificadorChave(c));
}

// The same key with its check digit changed.
QString ComDigitoErrado(const QString& chave)
{
    QString k = chave;
    k[43] = QChar('0' + (k[43].unicode() - '0' + 1) % 10);
    return k;
}

// Every CPF and CNPJ of the NF-e, party by party (rules 207, 208, 237, 542, 543, 548, 549, 550):
// masked or bare as typed, right documents go; a wrong check digit, one digit repeated or zeros
// are refused naming the party, the document as written and the box where it is corrected. A
// recipient abroad carries no document.
TEST_F(RegrasAutoridade, CpfECnpjDeCadaParteConferidos)
{
    struct Caso {
        const char* nome;
        Colunas cabecalho;
        QString empresa;  // the issuer's document; empty: the fixture's
        Colunas referencia;
        QStringList recusa;  // empty: written
    };
    const std::vector<Caso> casos{
        {"cnpj do destinatario", {}, {}, {}, {}},
        {"cpf do destinatario mascarado", {{"cpf", "529.982.247-25"}, {"RG", ""}, {"tpcons", "1"}}, {}, {}, {}},
        {"cpf do destinatario sem mascara", {{"cpf", "52998224725"}, {"RG", ""}, {"tpcons", "1"}}, {}, {}, {}},
        {"208 cnpj do destinatario", {{"cpf", "11.222.333/0001-80"}}, {}, {},
         {"CNPJ do destinatário", "(11222333000180)", "campo CPF/CNPJ da aba Destinatário", "Regra 208"}},
        {"208 cnpj de zeros", {{"cpf", "00.000.000/0000-00"}}, {}, {}, {"CNPJ do destinatário", "Regra 208"}},
        {"237 cpf do destinatario", {{"cpf", "123.456.789-00"}, {"RG", ""}, {"tpcons", "1"}}, {}, {},
         {"CPF do destinatário", "(12345678900)", "aba Destinatário", "Regra 237"}},
        {"237 cpf repetido", {{"cpf", "111.111.111-11"}, {"RG", ""}, {"tpcons", "1"}}, {}, {}, {"CPF do destinatário", "Regra 237"}},
        {"transportador cnpj", {{"nmtra", "TRANSPORTES LTDA"}, {"cpftra", "11.222.333/0001-81"}}, {}, {}, {}},
        {"transportador cpf", {{"nmtra", "MOTORISTA"}, {"cpftra", "529.982.247-25"}}, {}, {}, {}},
        {"542 transportador cnpj", {{"nmtra", "TRANSPORTES LTDA"}, {"cpftra", "11222333000118"}}, {}, {},
         {"CNPJ do transportador", "(11222333000118)", "campo CPF/CNPJ da aba Transportador/Imp", "Regra 542"}},
        {"543 transportador cpf", {{"nmtra", "MOTORISTA"}, {"cpftra", "529.982.247-52"}}, {}, {},
         {"CPF do transportador", "(52998224752)", "Regra 543"}},
        {"207 cnpj do emitente", {}, "12345678000159", {}, {"CNPJ do emitente", "cadastro da empresa", "Regra 207"}},
        {"548 nota modelo 1", {}, {},
         {{"modelo", "1"}, {"uf", "35"}, {"dt", "2403"}, {"cpf", "12.345.678/0001-59"}, {"serie", "1"}, {"nf", "123"}},
         {"CNPJ da nota fiscal referenciada", "(o 1º informado)", "aba NF Referênciada", "Regra 548"}},
        {"550 nota de produtor com cpf", {}, {},
         {{"modelo", "04"}, {"uf", "35"}, {"dt", "2312"}, {"cpf", "123.456.789-00"}, {"inscest", "110042490114"},
          {"serie", "0"}, {"nf", "55"}},
         {"CPF da nota de produtor referenciada", "Regra 550"}},
        {"549 nota de produtor com cnpj", {}, {},
         {{"modelo", "01"}, {"uf", "35"}, {"dt", "2312"}, {"cpf", "12345678000159"}, {"inscest", "ISENTO"},
          {"serie", "2"}, {"nf", "56"}},
         {"CNPJ da nota de produtor referenciada", "Regra 549"}},
        {"nota de produtor certa", {}, {},
         {{"modelo", "04"}, {"uf", "35"}, {"dt", "2312"}, {"cpf", "123.456.789-09"}, {"inscest", "110042490114"},
          {"serie", "0"}, {"nf", "55"}},
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        sql("update empresa set cpf = ?", {c.empresa.isEmpty() ? QString("12345678000195") : c.empresa});
        cabecalho(c.cabecalho);
        item();
        // A paper or producer's note is referenced on a note issued before 01/09/2026, when the
        // authority's homologation, where these requests go, still took them (production until
        // 05/10/2026).
        emitidaEm(c.referencia.isEmpty() ? QDate(2026, 12, 12) : QDate(2026, 8, 31));
        if (!c.referencia.isEmpty())
            referencia(c.referencia);
        if (!c.recusa.isEmpty()) {
            recusado(c.recusa);
            continue;
        }
        geraOk(c.nome);
    }

    // Abroad: no document at all, and none refused.
    relogio->Set(QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30)));
    tela.txtchave = kChave;
    limpa();
    sql("update empresa set cpf = '12345678000195'");
    cabecalho({{"cpf", "EXTERIOR"}, {"RG", ""}, {"uf", "EX"}, {"cdUF", "99"}, {"CDCIDADE", "99999"},
               {"CDpais", "1600"}, {"cep", ""}, {"fone", ""}, {"cidade", "EXTERIOR"}, {"tpop", "3"}});
    item({{"cfop", "7102"}, {"st", "41"}, {"bcicms", 0}, {"Icms", 0}, {"vricms", 0}});  // an export goes untaxed (rule 527)
    Var.TipoOperacaoExterior = "E";
    dialogos.queueInput("china").queueInput("SP").queueInput("SANTOS");
    geraOk("exterior");
    // No number typed: the group, empty, with no document beside it.
    EXPECT_TRUE(tem("//dest/idEstrangeiro"));
    EXPECT_EQ(v("//dest/idEstrangeiro"), "");
    EXPECT_FALSE(tem("//dest/CNPJ") || tem("//dest/CPF"));
    confereGuardados();
}

// The referenced keys (rule 547 and the model each reference takes): an NF-e's, an NFC-e's or a
// CF-e SAT coupon's in refNFe, whatever window or import stored them; a wrong check digit or a
// key of another document is refused naming the reference by its place in the request.
TEST_F(RegrasAutoridade, ChavesReferenciadasConferidas)
{
    struct Caso {
        const char* nome;
        QStringList chaves;  // the references' keys, in order
        QStringList recusa;
    };
    const std::vector<Caso> casos{
        {"nfe", {Chave("55")}, {}},
        {"nfce e cupom", {Chave("65"), Chave("59", "000045000")}, {}},
        {"547 digito errado", {ComDigitoErrado(Chave("55"))}, {"referência 1", ComDigitoErrado(Chave("55")), "dígito verificador", "aba NF Referênciada", "Regra 547"}},
        // An uneven split: the second of three is wrong, and it is the one named.
        {"547 segunda de tres", {Chave("55", "000000001"), ComDigitoErrado(Chave("55", "000000002")), Chave("55", "000000003")}, {"referência 2", "Regra 547"}},
        {"chave de cte em refNFe", {Chave("57")}, {"referência 1", "modelo 57", "NF-e (55), NFC-e (65) ou CF-e SAT (59)", "Regra 679"}},
        {"chave de mdfe em refNFe", {Chave("58")}, {"modelo 58"}},
        // A supplier whose CNPJ has letters: its key goes whole, the largest and the smallest
        // of their characters.
        {"nfe de fornecedor com letras", {Chave("55", "000000123", "M4Q8ZB7W000166"), Chave("55", "000000001", "ZZZZZZZZZZZZ62"),
                                          Chave("55", "999999999", "A0000000000032")}, {}},
    };
    // In production, where an exit still referenced an NFC-e or a CF-e SAT on 12/12/2026 (rule
    // 679 from 14/12/2026; homologation refuses it from 01/09/2026).
    inst.escreveDados("ambiente.ini", {"1 - Producao"});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        cabecalho();
        item();
        for (const QString& k : c.chaves)
            referencia({{"modelo", "55"}, {"Chave", k}});
        if (!c.recusa.isEmpty()) {
            recusado(c.recusa);
            continue;
        }
        geraOk(c.nome);
        EXPECT_EQ(conta("//NFref/refNFe"), c.chaves.size());
        EXPECT_EQ(v("//NFref/refNFe"), c.chaves.first());
    }
    confereGuardados();
}

// A recipient who pays no ICMS (indIEDest 9) buys as a final consumer (rule 696): "Cons. Final"
// "0 - Não" is refused naming the box; an exempt or registered recipient, an entry and an
// operation abroad are outside the rule.
TEST_F(RegrasAutoridade, NaoContribuinteSoComoConsumidorFinal)
{
    struct Caso {
        const char* nome;
        Colunas cabecalho;
        const char* cfop;
        bool recusa;
        Colunas item = {};
    };
    const std::vector<Caso> casos{
        {"696 nao contribuinte", {{"cpf", "529.982.247-25"}, {"RG", ""}, {"tpcons", "0"}}, "5102", true},
        {"696 empresa sem inscricao", {{"RG", " "}, {"tpcons", "0"}}, "5102", true},
        {"nao contribuinte consumidor final", {{"cpf", "529.982.247-25"}, {"RG", ""}, {"tpcons", "1"}}, "5102", false},
        // In SP an exempt contributor buys only what goes untaxed (805).
        {"isento", {{"RG", "ISENTO"}, {"tpcons", "0"}}, "5102", false, {{"st", "40"}, {"bcicms", 0}, {"Icms", 0}, {"vricms", 0}}},
        {"contribuinte", {{"RG", "110042490114"}, {"tpcons", "0"}}, "5102", false},
        {"entrada de nao contribuinte", {{"RG", ""}, {"tpcons", "0"}}, "1102", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        cabecalho(c.cabecalho);
        Colunas colunas = c.item;
        colunas.insert("cfop", c.cfop);
        item(colunas);
        if (c.recusa) {
            recusado({"não é contribuinte do ICMS", "Cons. Final", "\"1 - Sim\"", "Regra 696"});
            continue;
        }
        geraOk(c.nome);
    }

    // Abroad (idDest 3) the rule does not hold.
    limpa();
    cabecalho({{"cpf", "EXTERIOR"}, {"RG", ""}, {"uf", "EX"}, {"cdUF", "99"}, {"CDCIDADE", "99999"},
               {"CDpais", "1600"}, {"cep", ""}, {"fone", ""}, {"cidade", "EXTERIOR"}, {"tpop", "3"}, {"tpcons", "0"}});
    item({{"cfop", "7102"}, {"st", "41"}, {"bcicms", 0}, {"Icms", 0}, {"vricms", 0}});  // an export goes untaxed (rule 527)
    Var.TipoOperacaoExterior = "E";
    dialogos.queueInput("china").queueInput("SP").queueInput("SANTOS");
    geraOk("exterior");
    EXPECT_EQ(v("//ide/indFinal"), "0");
    confereGuardados();
}

// A normal interstate exit taxes no item above the rate between the two states (rule 693): 12 %,
// 7 % from the South and Southeast but ES to the North, Northeast, Centre-West and ES, 4 % for
// imported origins; a sale to order, a return by its purpose and a sale inside the state are
// outside it. The refusal names the item, the rate, the two states and the box.
TEST_F(RegrasAutoridade, AliquotaInterestadualDeSaidaNormal)
{
    struct Caso {
        const char* nome;
        Colunas destino;  // the recipient's state
        const char* cfop;
        const char* origem;
        double aliquota;
        QStringList recusa;
    };
    const Colunas rj{{"uf", "RJ"}, {"RG", "99999993"}, {"cdUF", "33"}, {"CDCIDADE", "04557"}, {"cidade", "RIO DE JANEIRO"}, {"cep", "20010000"}, {"tpop", "2"}};
    const Colunas ba{{"uf", "BA"}, {"RG", "100000306"}, {"cdUF", "29"}, {"CDCIDADE", "27408"}, {"cidade", "SALVADOR"}, {"cep", "40010000"}, {"tpop", "2"}};
    const std::vector<Caso> casos{
        {"693 interna em outro estado", rj, "6102", "0", 18,
         {"item 1 (produto 789100)", "18,00%", "interestadual de SP para RJ (12,00%)", "campo ICMS", "Regra 693"}},
        {"doze para o rio", rj, "6102", "0", 12, {}},
        {"693 doze para o nordeste", ba, "6102", "0", 12, {"12,00%", "de SP para BA (7,00%)", "Regra 693"}},
        {"sete para o nordeste", ba, "6102", "0", 7, {}},
        {"663 importada a sete", ba, "6102", "1", 7, {"de SP para BA (4,00%)", "Regra 663"}},
        {"663 importada origem 8", rj, "6102", "8", 12, {"(4,00%)", "Regra 663"}},
        {"importada a quatro", rj, "6102", "3", 4, {}},
        {"sem similar nacional a doze", rj, "6102", "6", 12, {}},
        {"venda a ordem", rj, "6119", "0", 18, {}},
        {"interna", {}, "5102", "0", 18, {}},
    };
    insere("cfops", {{"cfop", "6119"}, {"natop", "VENDA A ORDEM"}, {"estado", "1 - Sim"}, {"tipo", "0 - Saída"}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        cabecalho(c.destino);
        item({{"cfop", c.cfop}, {"origem", c.origem}, {"Icms", c.aliquota}, {"vricms", c.aliquota}});
        if (!c.recusa.isEmpty()) {
            recusado(c.recusa);
            continue;
        }
        geraOk(c.nome);
        EXPECT_EQ(v("//det/imposto/ICMS/ICMS00/pICMS"), QString::number(c.aliquota, 'f', 2));
    }
    confereGuardados();
    // Goods the buyer from Bahia withdraws in SP (retirada in another state than the
    // recipient's) stand outside 693; the same rate without the withdrawal does not.
    limpa();
    cabecalho(ba);
    item({{"cfop", "6102"}, {"Icms", 7}, {"vricms", 7}});
    geraOk("sete para a Bahia");
    QByteArray doze = xml.toUtf8();
    doze = trocaxml::Troca(trocaxml::Troca(trocaxml::Troca(doze, "ICMS00", "pICMS", "12.00"), "ICMS00", "vICMS", "12.00"),
                           "ICMSTot", "vICMS", "12.00");
    EXPECT_TRUE(nfe::RecusaRegras(doze).contains("Regra 693")) << nfe::RecusaRegras(doze).toStdString();
    QByteArray retirada = doze;
    retirada.insert(retirada.indexOf("<det "), QByteArray("<retirada><CNPJ>12345678000195</CNPJ><xLgr>AV PAULISTA</xLgr>"
                                                          "<nro>1000</nro><xBairro>BELA VISTA</xBairro><cMun>3550308</cMun>"
                                                          "<xMun>SAO PAULO</xMun><UF>SP</UF></retirada>"));
    EXPECT_TRUE(nfe::RecusaRegras(retirada).isEmpty()) << nfe::RecusaRegras(retirada).toStdString();
    // A return of the published table (indRetor) stands outside 693 too.
    const QByteArray retorno = trocaxml::Troca(doze, "det", "CFOP", "6453");
    EXPECT_TRUE(nfe::RecusaRegras(retorno).isEmpty()) << nfe::RecusaRegras(retorno).toStdString();
}

// Boa Esperança do Norte (MT, 5101837), installed on 01/01/2025: a sale to a customer there is
// written and leaves, and the company's place there passes the rules of the place of the
// operation and of the issuer (270, 272), as the recipient's and the places of withdrawal and
// delivery pass theirs (274, 276, 278); the code beside it, no municipality's, is refused by each.
TEST_F(RegrasAutoridade, MunicipioInstaladoEm2025NaNota)
{
    limpa();
    cabecalho({{"uf", "MT"}, {"RG", "0013000001-9"}, {"cdUF", "51"}, {"CDCIDADE", "01837"},
               {"cidade", "BOA ESPERANCA DO NORTE"}, {"cep", "78400000"}, {"tpop", "2"}});
    item({{"cfop", "6102"}, {"Icms", 7}, {"vricms", 7}});
    geraOk("venda a Boa Esperanca do Norte");
    EXPECT_EQ(v("//dest/enderDest/cMun"), "5101837");
    EXPECT_EQ(v("//dest/enderDest/UF"), "MT");
    confereGuardados();
    const QByteArray nota = xml.toUtf8();
    const QByteArray local = QByteArray("<cMun>5101837</cMun><xMun>BOA ESPERANCA DO NORTE</xMun><UF>MT</UF>");
    const struct {
        const char* onde;
        int regra;
        std::function<QByteArray(const char*)> com;  // the request with that code in the place
    } lugares[] = {
        {"local da operacao", 270, [&](const char* c) { return trocaxml::Troca(nota, "ide", "cMunFG", c); }},
        {"emitente", 272, [&](const char* c) { return trocaxml::Troca(nota, "enderEmit", "cMun", c); }},
        {"destinatario", 274, [&](const char* c) { return trocaxml::Troca(nota, "enderDest", "cMun", c); }},
        {"retirada", 276,
         [&](const char* c) {
             QByteArray r = nota;
             r.insert(r.indexOf("<det "), QByteArray("<retirada><CNPJ>12345678000195</CNPJ><xLgr>RUA A</xLgr><nro>1</nro>"
                                                     "<xBairro>CENTRO</xBairro>") + local + "</retirada>");
             return trocaxml::Troca(r, "retirada", "cMun", c);
         }},
        {"entrega", 278,
         [&](const char* c) {
             QByteArray r = nota;
             r.insert(r.indexOf("<det "), QByteArray("<entrega><CNPJ>12345678000195</CNPJ><xLgr>RUA A</xLgr><nro>1</nro>"
                                                     "<xBairro>CENTRO</xBairro>") + local + "</entrega>");
             return trocaxml::Troca(r, "entrega", "cMun", c);
         }},
    };
    for (const auto& l : lugares) {
        SCOPED_TRACE(l.onde);
        const QString regra = QString("Regra %1").arg(l.regra);
        const QString instalado = nfe::RecusaRegras(l.com("5101837"));
        EXPECT_FALSE(instalado.contains(regra)) << instalado.toStdString();
        const QString vizinho = nfe::RecusaRegras(l.com("5101838"));
        EXPECT_TRUE(vizinho.contains(regra) && vizinho.contains("5101838")) << vizinho.toStdString();
    }

    // A table of São Paulo's municipalities alone, loaded by the clerk, takes no other state's
    // away; the refusal names the table and its update.
    QString erro;
    const auto lista = tabibge::LeMunicipiosTsv(tabibge::MunicipiosEmbutidos(), &erro);
    ASSERT_TRUE(lista) << erro.toStdString();
    QList<tabibge::Linha> saoPaulo;
    for (const tabibge::Linha& l : *lista)
        if (l.cdUF == "35")
            saoPaulo << l;
    tabibge::SubstituiTabela(*inst.banco(), saoPaulo);
    for (const auto& l : lugares) {
        SCOPED_TRACE(l.onde);
        const QString regra = QString("Regra %1").arg(l.regra);
        const QString instalado = nfe::RecusaRegras(l.com("5101837"));
        EXPECT_FALSE(instalado.contains(regra)) << instalado.toStdString();
        const QString vizinho = nfe::RecusaRegras(l.com("5101838"));
        EXPECT_TRUE(vizinho.contains(regra) && vizinho.contains("\"Atualizar Tabela do IBGE de Municipio\""))
            << vizinho.toStdString();
    }
}

// The access key names the NF-e it keys (rule 502): state, year and month of issue, issuer's
// CNPJ, model, series, number, emission type, numeric code and check digit; the first that
// disagrees is named with both values. An NF-e first written in contingency keeps its key and is
// sent later, in the normal mode, as the contingency it was (tpEmis 2, the moment it began).
TEST_F(RegrasAutoridade, ChaveDeAcessoConfereComAIdentificacao)
{
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QStringList recusa;
    };
    const std::vector<Caso> casos{
        {"ano e mes", [this] { sql("update nf_dados set dte = '2026-11-30', dts = '2026-11-30'"); },
         {"não confere com a própria nota", "o ano e mês da emissão é 2612 na chave e 2611 na nota", "Regra 502"}},
        {"cnpj do emitente", [this] { sql("update empresa set cpf = '11222333000181'"); },
         {"o CNPJ do emitente é 12345678000195 na chave e 11222333000181 na nota", "Regra 502"}},
        {"estado", [this] { sql("update empresa set cdUF = '33'"); },
         {"o estado (cUF) é 35 na chave e 33 na nota", "Regra 502"}},
        {"numero", [this] { sql("update nf_dados set nfnr = '28'"); sql("update nf_corpo set nfnr = '28'"); },
         {"o número é 000000027 na chave e 000000028 na nota", "Regra 502"}},
        {"tipo de emissao",
         [this] {
             tela.txtchave = saida::ChaveComTipoEmissao(kChave, "9");
             sql("update nf_dados set Chave = ?", {tela.txtchave});
         },
         {"o tipo de emissão (tpEmis) é 9 na chave e 1 na nota", "Regra 502"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        sql("update empresa set cpf = '12345678000195', cdUF = '35', CDcid = '50308', uf = 'SP'");
        cabecalho();
        item();
        tela.txtchave = kChave;
        c.prepara();
        recusado(c.recusa);
    }
    sql("update empresa set cpf = '12345678000195', cdUF = '35', CDcid = '50308', uf = 'SP'");

    // The parts the writer takes from the key itself, spoiled after it: each named.
    limpa();
    cabecalho();
    item();
    tela.txtchave = kChave;
    geraOk("chave certa");
    const QByteArray certo = xml.toUtf8();
    EXPECT_TRUE(nfe::RecusaRegras(certo).isEmpty());
    const struct {
        const char* tag;
        const char* valor;
        const char* parte;
    } trocas[] = {{"cNF", "12202613", "o código numérico (cNF) é 12202612 na chave e 12202613"},
                  {"cDV", "5", "o dígito verificador (cDV) é 4 na chave e 5"},
                  {"mod", "65", "o modelo é 55 na chave e 65"},
                  {"serie", "2", "a série é 001 na chave e 002"}};
    for (const auto& t : trocas) {
        SCOPED_TRACE(t.tag);
        const QString recusa = nfe::RecusaRegras(trocaxml::Troca(certo, "ide", t.tag, t.valor));
        EXPECT_TRUE(recusa.contains(QString::fromUtf8(t.parte))) << recusa.toStdString();
        EXPECT_TRUE(recusa.contains("Regra 502")) << recusa.toStdString();
    }

    // First written in contingency, then sent in the normal mode: the key and the contingency
    // kept, with the moment it began as the request validated then says.
    const QString contingencia = saida::ChaveComTipoEmissao(kChave, "2");
    const QString validado = Var.PastaValidar + "Validado/";
    QDir().mkpath(validado);
    QFile f(validado + contingencia + "-NFE.xml");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<NFe><infNFe><ide><dhCont>2026-12-12T09:05:00-03:00</dhCont></ide></infNFe></NFe>");
    f.close();
    limpa();
    cabecalho({{"Chave", contingencia}});
    item();
    tela.txtchave = contingencia;
    Var.ModoEmissao = "1";
    geraOk("contingencia enviada no modo normal");
    EXPECT_EQ(QFileInfo(resultado.caminho).fileName(), contingencia + "-NFE.xml");
    EXPECT_EQ(v("//ide/tpEmis"), "2");
    EXPECT_EQ(v("//ide/dhCont"), "2026-12-12T09:05:00-03:00");
    EXPECT_FALSE(v("//ide/xJust").isEmpty());
    EXPECT_EQ(doc.SelectSingleNode("//infNFe").attribute("Id"), "NFe" + contingencia);
    // Without the validated request the contingency begins when it is written.
    QFile::remove(validado + contingencia + "-NFE.xml");
    geraOk("contingencia sem o validado");
    EXPECT_EQ(v("//ide/dhCont"), "2026-12-12T10:20:00-03:00");

    // A departure typed earlier in the day than the writing is the moment of issue: the entry
    // into contingency is taken no later than it (rule 558), in either mode; an entry validated
    // earlier still is kept.
    limpa();
    cabecalho({{"Chave", contingencia}, {"hr", "08:00:00"}});
    item();
    for (const char* modo : {"2", "1"}) {
        SCOPED_TRACE(modo);
        Var.ModoEmissao = modo;
        geraOk(QString("saida antes da escrita, modo ") + modo);
        EXPECT_EQ(v("//ide/dhEmi"), "2026-12-12T08:00:00-03:00");
        EXPECT_EQ(v("//ide/dhCont"), "2026-12-12T08:00:00-03:00");
    }
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<NFe><infNFe><ide><dhCont>2026-12-12T07:59:59-03:00</dhCont></ide></infNFe></NFe>");
    f.close();
    geraOk("entrada validada antes da saida");
    EXPECT_EQ(v("//ide/dhCont"), "2026-12-12T07:59:59-03:00");
    confereGuardados();
}

// The key of an event (voiding, letter of correction) and of the situation query: its check
// digit (rule 236) and its model (rule 618: an NF-e for the events, an NF-e or NFC-e for the
// query); the event's author by the check digits of the CNPJ (rule 489), whatever wrote them.
TEST(RegrasAutoridadeEventos, ChaveECnpjDoEventoEDaConsulta)
{
    auto evento = [](const QString& tp, const QString& chave, const QString& cnpj, const QString& dh = "2026-12-14T10:00:00-03:00",
                     const QString& seq = "1", const QString& sufixo = "01") {
        nfe::EventoNfe e;
        e.tpEvento = tp;
        e.chave = chave;
        e.sufixoId = sufixo;
        e.nSeqEvento = seq;
        e.cOrgao = "35";
        e.tpAmb = "2";
        e.cnpj = cnpj;
        e.dhEvento = dh;
        if (tp == "110111") {
            e.descEvento = "Cancelamento";
            e.detalhe = {nfe::Elemento("nProt", "135260000000001"),
                         nfe::Elemento("xJust", "CANCELAMENTO POR ERRO DE DIGITACAO")};
        } else {
            e.descEvento = "Carta de Correcao";
            e.detalhe = {nfe::Elemento("xCorrecao", "CORRECAO DO ENDERECO DO DESTINATARIO"),
                         nfe::cce::LinhaCondicoesUso()};
        }
        return (nfe::LinhasEvento(e).join("\r\n") + "\r\n").toUtf8();
    };
    auto inutilizacao = [](const QString& cnpj, const QDate& hoje = QDate(2026, 12, 14)) {
        nfe::inut::Pedido p;
        p.cUF = "35";
        p.cnpj = cnpj;
        p.tpAmb = "2";
        p.hoje = hoje;
        p.serie = "1";
        p.numero = "27";
        return (nfe::inut::LinhasPedido(p).join("\r\n") + "\r\n").toUtf8();
    };
    const QString nfe = Chave("55"), cnpj = "12345678000195";
    struct Caso {
        const char* nome;
        QByteArray pedido;
        QStringList recusa;
    };
    const std::vector<Caso> casos{
        {"cancelamento", evento("110111", nfe, cnpj), {}},
        {"carta", evento("110110", nfe, cnpj), {}},
        {"236 cancelamento", evento("110111", ComDigitoErrado(nfe), cnpj), {"pedido de cancelamento", "dígito verificador", "Chave de Acesso", "Regra 236"}},
        {"236 carta", evento("110110", ComDigitoErrado(nfe), cnpj), {"carta de correção", "Regra 236"}},
        {"618 cancelamento de cte", evento("110111", Chave("57"), cnpj), {"modelo 57", "NF-e (55)", "Regra 618"}},
        {"489 autor", evento("110111", nfe, "12345678000159"), {"CNPJ do autor do evento", "(12345678000159)", "Regra 489"}},
        {"490 autor com cpf", evento("110111", nfe, cnpj).replace("<CNPJ>" + cnpj.toUtf8() + "</CNPJ>", "<CPF>52998224752</CPF>"),
         {"CPF do autor do evento", "(52998224752)", "Regra 490"}},
        {"consulta nfe", (nfe::consulta::LinhasPedido(nfe, "2").join("\r\n") + "\r\n").toUtf8(), {}},
        {"consulta nfce", (nfe::consulta::LinhasPedido(Chave("65"), "2").join("\r\n") + "\r\n").toUtf8(), {}},
        {"236 consulta", (nfe::consulta::LinhasPedido(ComDigitoErrado(nfe), "2").join("\r\n") + "\r\n").toUtf8(), {"da consulta", "Regra 236"}},
        {"618 consulta de mdfe", (nfe::consulta::LinhasPedido(Chave("58"), "2").join("\r\n") + "\r\n").toUtf8(), {"modelo 58", "Regra 618"}},
        {"carta 20, a ultima aceita", evento("110110", nfe, cnpj, "2026-12-14T10:00:00-03:00", "20", "20"), {}},
        {"572 identificador de outra sequencia", evento("110111", nfe, cnpj, "2026-12-14T10:00:00-03:00", "1", "02"), {"identificador do evento", "Regra 572"}},
        {"574 nota de outro emitente", evento("110111", nfe, "11222333000181"), {"outro emitente (12345678000195)", "(11222333000181)", "Chave de Acesso", "Regra 574"}},
        {"578 evento no futuro", evento("110110", nfe, cnpj, "2099-01-01T10:00:00-03:00"), {"data do evento (01/01/2099)", "Regra 578"}},
        {"577 evento antes do mes da nota", evento("110111", nfe, cnpj, "2026-11-30T23:59:00-03:00"), {"data do evento (30/11/2026)", "12/2026", "Regra 577"}},
        {"evento no primeiro dia do mes da nota", evento("110111", nfe, cnpj, "2026-12-01T00:00:00-03:00"), {}},
        {"inutilizacao", inutilizacao(cnpj), {}},
        {"489 inutilizacao digito errado", inutilizacao("12345678000159"), {"CNPJ da empresa no pedido de inutilização", "(12345678000159)", "cadastro da empresa", "Regra 489"}},
        {"489 inutilizacao zeros", inutilizacao("00000000000000"), {"pedido de inutilização", "Regra 489"}},
        {"inutilizacao de 2006", inutilizacao(cnpj, QDate(2006, 1, 2)), {}},
        {"454 inutilizacao de 2005", inutilizacao(cnpj, QDate(2005, 12, 31)), {"ano do pedido de inutilização (05)", "anterior a 2006", "Regra 454"}},
        {"453 inutilizacao de ano futuro", inutilizacao(cnpj, QDate(2099, 1, 1)), {"(99)", "posterior ao ano atual", "Regra 453"}},
        {"224 faixa invertida", inutilizacao(cnpj).replace("<nNFFin>27</nNFFin>", "<nNFFin>26</nNFFin>"),
         {"inicial da faixa a inutilizar (27)", "final (26)", "Regra 224"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ConfereRecusa(nfe::RecusaEsquema(c.pedido), c.recusa);
    }
}


// What the clerk keys in the invoice and the authority holds against its own tables or against
// another value, written from the saved invoice: "Emissão" after today (rule 703), "Saída"
// before "Emissão" (506), an entry CFOP on a sale (518), a return CFOP on a normal note (328)
// and a sale CFOP on a return (327), a GTIN whose GS1 prefix is not issued (882), an NCM the
// program's NCM table lacks (778), a Brazilian customer with another country (511) and a
// municipality not in the IBGE list or of another state (274, 275). Each is refused naming its
// box; the right value beside it goes.
TEST_F(RegrasAutoridade, ValoresQueAAutoridadeConfereSaoRecusadosNaGeracao)
{
    // The installation's IBPT table in force on the notes' day: what it lacks does not exist.
    insere("indibt", {{"ncm", "84713012"}, {"tribnac", 13.45}, {"vigenciainicio", "2026-11-01"}, {"vigenciafim", "2027-01-31"}});
    insere("indibt", {{"ncm", "27112100"}, {"tribnac", 13.45}, {"vigenciainicio", "2026-11-01"}, {"vigenciafim", "2027-01-31"}});
    for (const auto& [c, tipo] : {std::pair{"5949", "0 - Saída"}, std::pair{"1949", "1 - Entrada"}, std::pair{"1102", "1 - Entrada"},
                                  std::pair{"5214", "0 - Saída"}})
        insere("cfops", {{"cfop", c}, {"natop", "OUTRAS"}, {"estado", Q("0 - Não")}, {"tipo", Q(tipo)}});
    const Colunas devolucao{{"modelo", "55"}, {"Chave", Chave("55")}};
    struct Caso {
        const char* nome;
        Colunas cabecalho;
        std::vector<Colunas> itens;  // each over the fixture's item, numbered in order
        Colunas referencia;
        QStringList recusa;  // empty: written
    };
    const std::vector<Caso> casos{
        {"emissao hoje", {}, {{}}, {}, {}},
        {"703 emissao amanha", {{"dte", "2026-12-13"}, {"dts", "2026-12-13"}}, {{}}, {},
         {"data de emissão da nota (13/12/2026)", "hoje (12/12/2026)", "campo Emissão", "Regra 703"}},
        {"saida no dia seguinte", {{"dts", "2026-12-13"}}, {{}}, {}, {}},
        {"506 saida antes da emissao", {{"dte", "2026-12-12"}, {"dts", "2026-12-11"}}, {{}}, {},
         {"data de saída (11/12/2026)", "emissão (12/12/2026)", "campo Saída", "Regra 506"}},
        {"518 cfop de entrada numa venda", {}, {{{"cfop", "1202"}}, {{"cfop", "5102"}}}, {},
         {"CFOP 1202 do item 1 (789100)", "é de entrada", "nota é de saída", "aba Produtos", "Regra 518"}},
        {"328 devolucao com finalidade normal", {}, {{{"cfop", "5202"}}}, {},
         {"CFOP 5202", "é de devolução", "\"4 - Devolução\"", "Regra 328"}},
        {"328 devolucao num ajuste", {{"finemis", 3}}, {{{"cfop", "5202"}}}, {}, {"CFOP 5202", "Regra 328"}},
        {"complementar de devolucao", {{"finemis", 2}}, {{{"cfop", "5202"}}}, devolucao, {}},
        {"327 venda com finalidade devolucao", {{"finemis", 4}}, {{{"cfop", "5202"}}, {{"cfop", "5102"}}}, devolucao,
         {"CFOP 5102 do item 2", "não é de devolução", "Finalidade", "Regra 327"}},
        {"devolucao certa", {{"finemis", 4}}, {{{"cfop", "5202"}}}, devolucao, {}},
        // The CFOPs a return takes beside the return CFOPs: the symbolic return of natural gas
        // under 5949 (and no other goods), and 1949 in the return received.
        {"devolucao simbolica de gas natural", {{"finemis", 4}}, {{{"cfop", "5949"}, {"ncm", "27112100"}}}, devolucao, {}},
        {"327 devolucao em 5949 de outras mercadorias", {{"finemis", 4}}, {{{"cfop", "5949"}}}, devolucao,
         {"CFOP 5949 do item 1", "não é de devolução", "Regra 327"}},
        {"devolucao recebida em 1949", {{"finemis", 4}}, {{{"cfop", "1949"}}}, devolucao, {}},
        // The return CFOPs of the published table (indDevol) the program's list lacked.
        {"devolucao de entrada com fim especifico de exportacao", {{"finemis", 4}}, {{{"cfop", "5214"}}}, devolucao, {}},
        {"327 devolucao recebida em 1102", {{"finemis", 4}}, {{{"cfop", "1102"}}}, devolucao,
         {"CFOP 1102 do item 1", "Regra 327"}},
        // Goods the NCM table cannot classify carry 00000000, outside the rule.
        {"ncm 00000000", {}, {{{"ncm", "00000000"}}}, {}, {}},
        {"882 prefixo 150", {}, {{{"cdgtin", "1500000000004"}}}, {},
         {"GTIN 1500000000004 do item 1 (789100)", "prefixo (150)", "campo GTIN", "SEM GTIN", "Regra 882"}},
        {"882 prefixo 140 o primeiro livre", {}, {{{"cdgtin", "1400000000007"}}}, {}, {"prefixo (140)", "Regra 882"}},
        // The Portal's table lists the restricted circulation and coupon ranges; it lacks 390.
        {"circulacao restrita 200", {}, {{{"cdgtin", "2000000000008"}}}, {}, {}},
        {"cupom 990", {}, {{{"cdgtin", "9900000000004"}}}, {}, {}},
        {"882 prefixo 390", {}, {{{"cdgtin", "3900000000000"}}}, {}, {"prefixo (390)", "Regra 882"}},
        {"882 prefixo 985", {}, {{{"cdgtin", "9850000000002"}}}, {}, {"prefixo (985)", "Regra 882"}},
        {"prefixo 139 o ultimo dos EUA", {}, {{{"cdgtin", "1390000000001"}}}, {}, {}},
        {"prefixo 979 livros", {}, {{{"cdgtin", "9790000000001"}}}, {}, {}},
        {"778 ncm fora da tabela no segundo item", {}, {{}, {{"ncm", "84713099"}}}, {},
         {"NCM 84713099 do item 2", "tabela de NCM", "campo NCM", "Regra 778"}},
        {"511 pais de fora em SP", {{"CDpais", "1600"}}, {{}}, {},
         {"UF SP", "Cód. País", "1600", "1058", "Regra 511"}},
        {"275 municipio do RJ em SP", {{"cdUF", "33"}, {"CDCIDADE", "04557"}}, {{}}, {},
         {"3304557 do destinatário", "outro estado (RJ)", "UF SP", "Cód. Município", "Regra 275"}},
        {"274 municipio inexistente", {{"CDCIDADE", "99999"}}, {{}}, {},
         {"3599999 do destinatário", "tabela do IBGE", "Cód. Município", "Regra 274"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        cabecalho(c.cabecalho);
        int n = 0;
        for (const Colunas& i : c.itens)
            item(junta({{"NrItemNF", ++n}, {"cdbarra", n == 1 ? "789100" : "789200"}}, i));
        if (!c.referencia.isEmpty())
            referencia(c.referencia);
        if (c.cabecalho.contains("CDpais"))  // another country: the writer asks its name
            dialogos.queueInput("china");
        if (!c.recusa.isEmpty()) {
            recusado(c.recusa);
            continue;
        }
        geraOk(c.nome);
    }
    confereGuardados();
}

// A new installation has imported no IBPT table: the NCM is held against the published
// nomenclature shipped with the program (rule 778), from its first code to its last, on the
// note's day (12/12/2026, after the edition of 02/11/2025): the code split on 1 February 2026
// and its successor as the authority has them; a code the earlier editions ended is refused with
// its last day; a code no edition knows may have been created since, so the clerk is asked,
// naming the edition's date: No writes nothing, Yes sends it; a code the installation's IBPT
// table has goes.
TEST_F(RegrasAutoridade, NcmContraANomenclaturaPublicadaSemTabelaIbpt)
{
    struct Caso {
        const char* nome;
        const char* ncm;
        bool naIbpt;  // imported before the emission
        QStringList recusa;  // empty: written (or asked about)
        QStringList pergunta = {};  // the clerk's question, answered No then Yes
    };
    const QStringList duvida{"Atenção! O NCM", "do item 2", "tabela de NCM do programa (edição de 02/11/2025)",
                             "data da nota (12/12/2026)", "Regra 778", "envia a nota assim mesmo?"};
    const std::vector<Caso> casos{
        {"o primeiro codigo da tabela", "01012100", false, {}},
        {"o ultimo codigo da tabela", "97069000", false, {}},
        {"um codigo que entrou em vigor em outubro de 2025", "23099070", false, {}},
        {"o notebook", "84713012", false, {}},
        {"o tubo soldado de 2026", "73063090", false, {}},
        {"778 o tubo soldado extinto em 31/01/2026", "73063000", false,
         {"NCM 73063000 do item 2", "tabela de NCM em vigor", "extinto em 31/01/2026", "campo NCM", "Regra 778"}},
        {"778 frango inteiro congelado, extinto em 31/03/2023", "02071200", false,
         {"NCM 02071200 do item 2", "extinto em 31/03/2023", "Regra 778"}},
        {"codigo nunca publicado", "84713099", false, {}, duvida},
        {"codigo que so a tabela IBPT da instalacao tem", "84713099", true, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        sql("delete from indibt");
        if (c.naIbpt)
            insere("indibt", {{"ncm", c.ncm}, {"tribnac", 13.45}});
        cabecalho({});
        item({{"NrItemNF", 1}, {"cdbarra", "789100"}, {"ncm", "09012100"}});
        item({{"NrItemNF", 2}, {"cdbarra", "789200"}, {"ncm", c.ncm}});
        if (!c.recusa.isEmpty()) {
            recusado(c.recusa);
            continue;
        }
        if (!c.pergunta.isEmpty()) {
            TomaERecusa(Var.PastaEnvio);
            dialogos.expectMsg(c.pergunta.front(), dlg::vbNo);
            const auto r = gera();
            dialogos.verify();
            EXPECT_FALSE(r.ok());
            EXPECT_EQ(r.situacao, nfe::ResultadoXml::Cancelado);
            const auto& m = dialogos.messages().back();
            EXPECT_EQ(m.buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
            for (const QString& t : c.pergunta)
                EXPECT_TRUE(m.prompt.contains(t)) << m.prompt.toStdString() << " / " << t.toStdString();
            EXPECT_TRUE(m.prompt.contains(QString("NCM ") + c.ncm)) << m.prompt.toStdString();
            EXPECT_TRUE(QDir(Var.PastaEnvio).entryList(QDir::Files).isEmpty());
            dialogos.expectMsg(c.pergunta.front(), dlg::vbYes);
        }
        geraOk(c.nome);
        dialogos.verify();
        EXPECT_EQ(v("//det[@nItem='2']/prod/NCM"), c.ncm);
    }
    confereGuardados();

    // The table speaks for the days of its edition only: before its first code's start, it holds
    // nothing against a code, and a code counts from its own start to its end.
    struct Dia {
        const char* ncm;
        QDate dia;
        bool emVigor, cobre;
    };
    for (const Dia& d : {Dia{"23099070", QDate(2025, 9, 30), false, true}, Dia{"23099070", QDate(2025, 10, 1), true, true},
                         Dia{"01012100", QDate(2022, 4, 1), true, true}, Dia{"01012100", QDate(2022, 3, 31), false, false},
                         Dia{"02071210", QDate(2023, 4, 1), true, true}, Dia{"02071200", QDate(2026, 12, 12), false, true},
                         Dia{"0101210", QDate(2026, 12, 12), false, true}, Dia{"", QDate(2026, 12, 12), false, true}}) {
        SCOPED_TRACE(std::string(d.ncm) + " " + d.dia.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(tabela_ncm::EmVigor(QString::fromLatin1(d.ncm), d.dia), d.emVigor);
        EXPECT_EQ(tabela_ncm::Cobre(d.dia), d.cobre);
    }
}

// Rule 778 as the tables age, by the note's day against the shipped edition (02/11/2025, with
// 7306.30.00 ended on 31/01/2026 and 7306.30.90 from 01/02/2026) and the validity each IBPT
// row was published with: on the exact first and last days a code is in force; a code ended
// (by either table, while that table still runs) or not yet in force is refused; a code a table
// not older than the note lacks does not exist; one that only older tables lack is a question
// naming their dates. A stale IBPT row lets no ended code out; an undated row (imported before
// the dates were kept) and one whose validity ends before it starts (imported before such a file
// was refused) still vouch for their code.
TEST_F(RegrasAutoridade, Regra778PelasDatasDaEdicaoEDaTabelaIbpt)
{
    using P = tabela_ncm::Parecer;
    ASSERT_EQ(tabela_ncm::Edicao(), QDate(2025, 11, 2));
    struct Caso {
        const char* nome;
        const char* ncm;
        QDate dia;
        bool ibpt;  // the installation's IBPT table of the first quarter of 2026
        P::Tipo tipo;
        QDate data = {};      // the day the refusal names
        QString tabela = {};  // what the answer names
    };
    const QString edicao = "tabela de NCM do programa (edição de 02/11/2025)";
    const std::vector<Caso> casos{
        {"codigo novo no seu primeiro dia", "73063090", QDate(2026, 2, 1), false, P::Conhecido},
        {"codigo novo na vespera", "73063090", QDate(2026, 1, 31), false, P::AindaNao, QDate(2026, 2, 1), "tabela de NCM"},
        {"codigo novo na vespera com a IBPT", "73063010", QDate(2026, 1, 31), true, P::AindaNao, QDate(2026, 2, 1)},
        {"codigo extinto no seu ultimo dia", "73063000", QDate(2026, 1, 31), false, P::Conhecido},
        {"codigo extinto no dia seguinte", "73063000", QDate(2026, 2, 1), false, P::Extinto, QDate(2026, 1, 31), "tabela de NCM"},
        {"linha IBPT vigente de codigo extinto", "73063000", QDate(2026, 2, 15), true, P::Extinto, QDate(2026, 1, 31)},
        {"codigo inventado no dia da edicao", "84713099", QDate(2025, 11, 2), false, P::Inexistente, {}, "tabela de NCM"},
        {"codigo inventado no dia seguinte a edicao", "84713099", QDate(2025, 11, 3), false, P::Incerto, {}, edicao},
        {"nota anterior a edicao com codigo inventado", "84713099", QDate(2025, 10, 1), false, P::Inexistente},
        {"nota anterior a edicao e ao codigo", "23099070", QDate(2025, 9, 30), false, P::AindaNao, QDate(2025, 10, 1)},
        {"nota anterior a edicao no primeiro dia do codigo", "23099070", QDate(2025, 10, 1), false, P::Conhecido},
        {"nota anterior a tabela sem IBPT", "84713099", QDate(2022, 3, 31), false, P::Conhecido},
        {"codigo so da IBPT no primeiro dia da linha", "99999901", QDate(2026, 1, 1), true, P::Conhecido, {}, "tabela IBPT"},
        {"codigo so da IBPT no ultimo dia da linha", "99999901", QDate(2026, 3, 31), true, P::Conhecido, {}, "tabela IBPT"},
        {"codigo so da IBPT depois da tabela", "99999901", QDate(2026, 4, 1), true, P::Incerto, {},
         edicao + " nem na tabela IBPT da instalação (vigente até 31/03/2026)"},
        {"codigo so da IBPT antes da tabela", "99999901", QDate(2025, 12, 31), true, P::Incerto},
        {"codigo inventado com a IBPT vigente", "84713099", QDate(2026, 2, 15), true, P::Inexistente, {}, "tabela IBPT"},
        {"linha IBPT encerrada no seu ultimo dia", "99999902", QDate(2026, 1, 31), true, P::Conhecido},
        {"linha IBPT encerrada com a tabela vigente", "99999902", QDate(2026, 2, 1), true, P::Extinto, QDate(2026, 1, 31),
         "tabela IBPT"},
        {"linha IBPT sem datas", "99999903", QDate(2026, 12, 12), true, P::Conhecido},
        {"linha IBPT que termina antes de comecar", "99999904", QDate(2026, 2, 15), true, P::Conhecido, {},
         "tabela IBPT"},
        {"codigo da tabela com a IBPT vencida", "84713012", QDate(2026, 12, 12), true, P::Conhecido, {}, "tabela de NCM"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("delete from indibt");
        if (c.ibpt) {
            for (const char* ncm : {"84713012", "73063000", "99999901"})
                insere("indibt", {{"ncm", ncm}, {"tribnac", 13.45}, {"vigenciainicio", "2026-01-01"}, {"vigenciafim", "2026-03-31"}});
            insere("indibt", {{"ncm", "99999902"}, {"tribnac", 13.45}, {"vigenciainicio", "2026-01-01"}, {"vigenciafim", "2026-01-31"}});
            insere("indibt", {{"ncm", "99999903"}, {"tribnac", 13.45}});
            // As an import that took any validity wrote it.
            insere("indibt",
                   {{"ncm", "99999904"}, {"tribnac", 13.45}, {"vigenciainicio", "2026-11-01"}, {"vigenciafim", "2025-12-31"}});
        }
        tabela_ncm::ConsultaNcm consulta(inst.banco(), c.dia);
        const P p = consulta.Confere(c.ncm);
        EXPECT_EQ(p.tipo, c.tipo);
        EXPECT_EQ(p.data, c.data);
        EXPECT_TRUE(p.tabela.contains(c.tabela)) << p.tabela.toStdString();
    }
}

// Rule 778 by each act that changed the nomenclature from the first edition of the 2022 system
// to the acts in force from 1 February 2026, the whole of each: on the day before the act a code
// it ends is in force and one it creates is not yet; on its first day the ended code is refused
// with its last day and the created one is in force; the codes it split from and kept, and a
// code only redescribed, stay in force on both days.
TEST_F(RegrasAutoridade, Regra778PorCadaAtoDaNomenclatura)
{
    using P = tabela_ncm::Parecer;
    struct Ato {
        const char* nome;
        QDate vigor;  // its first day
        QStringList extintos, criados, mantidos = {};
    };
    const std::vector<Ato> atos{
        {"Resolução Camex 321/2022", QDate(2022, 7, 1), {"15132110", "15132910", "33029090", "87051010"},
         {"15132111", "15132119", "15132911", "15132919", "33029091", "33029099", "87051020", "87051030"}, {"39202012"}},
        {"Resolução Camex 371/2022", QDate(2022, 9, 1), {"39239000", "94032000"},
         {"39239010", "39239090", "94032010", "94032090", "90183925"}},
        {"Resoluções Camex 412 e 413/2022", QDate(2023, 1, 1),
         {"39081024", "40022090", "47032100", "87149310", "87149600", "90183924"},
         {"39081025", "39081026", "40022091", "40022099", "47032110", "47032190", "87149311", "87149319", "87149611",
          "87149612", "87149619", "87149690", "87149920", "90183926", "39074020", "76061230", "76071120"}},
        {"Resolução Camex 440/2022", QDate(2023, 4, 1), {"02071200", "03029100", "03039100", "03052000"},
         {"02071210", "02071220", "03029110", "03029190", "03039110", "03039190", "03052010", "03052090"}},
        {"Resolução Camex 499/2023, novembro", QDate(2023, 11, 1), {}, {"30049098"}, {"21069030", "30063017", "84194020",
         "84433299"}},
        {"Resolução Camex 499/2023, janeiro", QDate(2024, 1, 1), {"19012000"}, {"19012010", "19012020", "19012090"}},
        {"Resolução Camex 547/2023, abril", QDate(2024, 4, 1),
         {"27109100", "28201000", "28273998", "29299021", "29299022", "29299029", "29314930", "29398000", "30024993",
          "39072990", "39172200", "48119010", "74094010", "85059010", "85441910", "90029000"},
         {"27109110", "27109120", "27109190", "28201010", "28201090", "28273931", "28273939", "28439040", "29299031",
          "29299039", "29299040", "29299050", "29299060", "29314931", "29314932", "29314939", "29315995", "29315996",
          "29315998", "29333936", "29333941", "29333942", "29398010", "29398090", "38249961", "38249962", "38249969",
          "39072991", "39072999", "39172210", "39172290", "48119011", "48119019", "74094011", "74094019", "84502020",
          "85043193", "85059011", "85059019", "85441911", "85441919", "90029010", "90029090"},
         {"29038910", "29309051", "29309097", "30063012", "38249988"}},
        {"Resolução Camex 561/2024", QDate(2024, 7, 1), {"85045000"}, {"85045010", "85045090", "48119020"},
         {"30039078", "30049068"}},
        {"Resolução Camex 547/2023, agosto", QDate(2024, 8, 1), {"02071400"},
         {"02071411", "02071412", "02071413", "02071419", "02071421", "02071422", "02071423", "02071424", "02071429",
          "02071431", "02071432", "02071433", "02071434", "02071439"}},
        {"Resolução Camex 607/2024", QDate(2024, 10, 1),
         {"32071010", "39069041", "39069042", "39069043", "39069044", "39069045", "39069046", "39069047", "39069048",
          "39069049", "73151100"},
         {"32071020", "32071030", "39069051", "39069052", "39069053", "39069054", "39069059", "39069061", "39069062",
          "39069063", "39069064", "39069065", "39069069", "73151110", "73151190"}},
        {"Resolução Camex 641/2024", QDate(2025, 1, 1), {"07129010"}, {"07129020"}},
        {"Resolução Camex 771/2025", QDate(2025, 10, 1), {}, {"23099070", "76129020", "90189097"}},
        {"Resolução Gecex 812/2025", QDate(2026, 2, 1), {"59039000", "65061000", "73063000", "74061000"},
         {"26011220", "29159070", "39072992", "59039010", "59039090", "65061010", "65061090", "73063010", "73063090",
          "74061010", "74061020", "74061090", "85177120"},
         {"26011290", "29159090", "29309051", "29309059", "39072999", "85177110", "85177190"}},
    };
    sql("delete from indibt");
    for (const Ato& a : atos) {
        const QDate vespera = a.vigor.addDays(-1);
        const auto confere = [&](const QString& ncm, const QDate& dia, P::Tipo tipo, const QDate& data) {
            SCOPED_TRACE(QString("%1, %2 em %3").arg(a.nome, ncm, dia.toString("dd/MM/yyyy")).toStdString());
            tabela_ncm::ConsultaNcm consulta(inst.banco(), dia);
            const P p = consulta.Confere(ncm);
            EXPECT_EQ(p.tipo, tipo);
            EXPECT_EQ(p.data, data);
        };
        for (const QString& ncm : a.extintos) {
            confere(ncm, vespera, P::Conhecido, {});
            confere(ncm, a.vigor, P::Extinto, vespera);
        }
        for (const QString& ncm : a.criados) {
            confere(ncm, vespera, P::AindaNao, a.vigor);
            confere(ncm, a.vigor, P::Conhecido, {});
        }
        for (const QString& ncm : a.mantidos) {
            confere(ncm, vespera, P::Conhecido, {});
            confere(ncm, a.vigor, P::Conhecido, {});
        }
    }
}

// Each state's poverty fund admits the percentages of the authority's published table (rules
// 874 and 875): in a sale inside SP only 2 %, on the item's own FCP and on the FCP of its ST.
// The request is refused naming the box; the table's other bounds (a fund of up to 4 %, of a
// few fixed percentages, no fund at all) are judged as published.
TEST_F(RegrasAutoridade, FcpForaDaTabelaDoEstado)
{
    limpa();
    cabecalho();
    item({{"pfcp", 2}, {"vfcp", 2}});
    // Beer under ST at 40 %: base 140,00, 2 % of FCP on it (2,80) less the own FCP (2,00).
    item({{"NrItemNF", 2}, {"cdbarra", "789200"}, {"ncm", "22030000"}, {"st", "10"}, {"cest", "0302100"},
          {"iva", 40}, {"bcicmsst", 140}, {"vricmsst", 7.2}, {"pfcp", 2}, {"vfcp", 2}, {"pfcpst", 2}, {"vfcpst", 0.8}});
    geraOk("fcp");
    const QByteArray certo = xml.toUtf8();
    ASSERT_TRUE(nfe::RecusaRegras(certo).isEmpty()) << nfe::RecusaRegras(certo).toStdString();
    ASSERT_EQ(v("//det[@nItem='2']/imposto/ICMS/ICMS10/pFCPST"), "2.00");
    ASSERT_EQ(v("//ICMSTot/vFCPST"), "0.80");
    struct Caso {
        const char *pFCP, *vFCP, *pFCPST;
        QStringList recusa;
    };
    const Caso casos[] = {
        {"2.00", "2.00", "2.00", {}},
        {"3.00", "3.00", "2.00", {"percentual do FCP do item 1 (789100) (3,00%)", "SP admite (2,00%)", "% FCP", "Regra 874"}},
        {"1.00", "1.00", "2.00", {"(1,00%)", "SP admite (2,00%)", "Regra 874"}},
        {"2.00", "2.00", "1.00", {"FCP da substituição tributária do item 2 (789200) (1,00%)", "Regra 875"}},
    };
    // A consumer from Pará buying at the counter in SP: the item's own FCP is SP's fund, which
    // Pará's table (no fund) does not judge.
    limpa();
    cabecalho({{"tpcons", "1"}, {"RG", ""}, {"cpf", "123.456.789-09"}, {"uf", "PA"}, {"cdUF", "15"},
               {"CDCIDADE", "01402"}, {"cidade", "BELEM"}});
    item({{"pfcp", 2}, {"vfcp", 2}});
    geraOk("consumidor do Para no balcao");
    EXPECT_EQ(v("//det/imposto/ICMS/ICMS00/pFCP"), "2.00");
    EXPECT_EQ(v("//ide/idDest"), "1");
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.pFCP) + " " + c.pFCPST);
        QByteArray pedido = trocaxml::Troca(trocaxml::Troca(certo, "det", "pFCP", c.pFCP), "det", "vFCP", c.vFCP);
        pedido = trocaxml::Troca(pedido, "det nItem=\"2\"", "pFCPST", c.pFCPST);
        const QString recusa = nfe::RecusaRegras(pedido);
        if (c.recusa.isEmpty()) {
            EXPECT_TRUE(recusa.isEmpty()) << recusa.toStdString();
        }
        for (const QString& texto : c.recusa)
            EXPECT_TRUE(recusa.contains(texto)) << recusa.toStdString() << " / " << texto.toStdString();
    }
    // A new vehicle billed straight to its buyer (tpOp 2) leaves the substitution (ICMS-ST
    // 7,20 and FCP-ST 0,80) out of vNF, as rule 610 composes it.
    QByteArray veiculo = certo;
    veiculo.insert(veiculo.indexOf("</prod>"), QByteArray("<veicProd><tpOp>2</tpOp></veicProd>"));
    const double vNFCerto = QString(certo).section("<vNF>", 1).section("</vNF>", 0, 0).toDouble();
    const QByteArray semSubstituicao = trocaxml::Troca(veiculo, "ICMSTot", "vNF", QByteArray::number(vNFCerto - 8, 'f', 2));
    EXPECT_TRUE(nfe::RecusaRegras(semSubstituicao).isEmpty()) << nfe::RecusaRegras(semSubstituicao).toStdString();
    EXPECT_TRUE(nfe::RecusaRegras(veiculo).contains("Regra 610")) << nfe::RecusaRegras(veiculo).toStdString();
    // The published table at its bounds, state by state: each percentage as the table judges
    // it, and as the item's own FCP of a request from an issuer in that state.
    struct Tabela {
        const char* uf;
        double percentual;
        bool admitido;
    };
    const Tabela tabela[] = {
        {"RJ", 4, true},     {"RJ", 4.01, false}, {"RJ", 0.01, true}, {"RJ", 0, false},  {"AL", 1, true},
        {"AL", 1.5, false},  {"SC", 2, false},    {"PA", 1, false},   {"AP", 2, false},  {"GO", 2, true},
        {"GO", 2.5, false},  {"SP", 2, true},     {"SP", 3, false},   {"MA", 2, true},   {"TO", 2, true},
        {"33", 2, true},
        // Acre has no fund; Amazonas admits 2 % and 1,2 %; Mato Grosso any above 0 up to 2 %;
        // Piauí 2 % alone; Sergipe 2 % and 1 %.
        {"AC", 2, false},    {"AC", 0.01, false}, {"AM", 2, true},    {"AM", 1.2, true}, {"AM", 1.19, false},
        {"AM", 1.21, false}, {"AM", 1.6, false},  {"AM", 1.8, false}, {"AM", 1.9, false}, {"MT", 0.01, true},
        {"MT", 1, true},     {"MT", 2, true},     {"MT", 2.01, false}, {"PI", 2, true},   {"PI", 1, false},
        {"PI", 2.01, false}, {"SE", 1, true},     {"SE", 2, true},    {"SE", 0.99, false}, {"SE", 1.5, false},
        {"SE", 2.01, false},
    };
    auto doc = [](const QString& tag, const QString& v) { return "<" + tag + ">" + v + "</" + tag + ">"; };
    auto pedido = [&doc](const QString& uf, double percentual) {
        return ("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"><ide>" + doc("tpNF", "1") +
                doc("finNFe", "1") + "</ide><emit><enderEmit>" + doc("UF", uf) + "</enderEmit></emit><det nItem=\"1\"><prod>" +
                doc("cProd", "789100") + "</prod><imposto><ICMS><ICMS00>" + doc("orig", "0") + doc("CST", "00") +
                doc("pFCP", QString::number(percentual, 'f', 2)) + "</ICMS00></ICMS></imposto></det></infNFe></NFe>")
            .toUtf8();
    };
    for (const Tabela& t : tabela) {
        SCOPED_TRACE(std::string(t.uf) + " " + std::to_string(t.percentual));
        EXPECT_EQ(saida::FcpAdmitido(t.uf, t.percentual), t.admitido);
        if (!QChar(t.uf[0]).isLetter() || !(t.percentual > 0))
            continue;
        const QString recusa = nfe::RecusaRegras(pedido(t.uf, t.percentual));
        if (t.admitido)
            EXPECT_TRUE(recusa.isEmpty()) << recusa.toStdString();
        else
            EXPECT_TRUE(recusa.contains("Regra 874") && recusa.contains(QString("que %1 admite (").arg(t.uf)))
                << recusa.toStdString();
    }
    EXPECT_TRUE(nfe::RecusaRegras(pedido("AM", 1.9)).contains("AM admite (2,00% ou 1,20%)"));
    EXPECT_TRUE(nfe::RecusaRegras(pedido("AC", 2)).contains("AC admite (nenhum"));
    EXPECT_TRUE(nfe::RecusaRegras(pedido("MT", 2.5)).contains("MT admite (até 2,00%)"));
    confereGuardados();
}

// ICMSTot and ISSQNtot against its items (a cent off is refused), vNF against what composes
// it, an item's value against quantity × unit value and its ICMS and FCP against base × rate
// (a cent off is the authority's tolerance, two are refused), the instalments' order and sum,
// the change, the payment of an adjustment, and an emission after today. Each names its box.
TEST_F(RegrasAutoridade, SomasDaNotaConferidas)
{
    limpa();
    cabecalho();
    item();
    item({{"NrItemNF", 2}, {"cdbarra", "789200"}, {"qtde", 3}, {"vru", 33.3333}, {"vrt", 100}, {"pfcp", 2}, {"vfcp", 2}});
    servico({{"NrItemNF", 3}});
    for (const auto& [nr, dtv, valor] : {std::tuple{"27A", "2027-01-12", 100.0}, std::tuple{"27B", "2027-02-12", 159.99}})
        insere("faturas", {{"nfnr", "27"}, {"serie", "1"}, {"fatnr", nr}, {"dtv", dtv}, {"valor", valor}});
    geraOk("somas");
    const QByteArray certo = xml.toUtf8();
    ASSERT_TRUE(nfe::RecusaRegras(certo).isEmpty()) << nfe::RecusaRegras(certo).toStdString();
    ASSERT_TRUE(tem("//ISSQNtot") && tem("//cobr/dup") && tem("//det[@nItem='2']/imposto/ICMS/ICMS00/pFCP"));
    // A service's GTIN boxes hold the literal, and anything else in them is refused.
    EXPECT_EQ(v("//det[@nItem='3']/prod/cEAN"), "SEM GTIN");
    EXPECT_EQ(v("//det[@nItem='3']/prod/cEANTrib"), "SEM GTIN");
    for (const char* tag : {"cEAN", "cEANTrib"})
        for (const char* gtin : {"7891000100103", ""}) {
            SCOPED_TRACE(std::string(tag) + " " + gtin);
            const QString recusa = nfe::RecusaRegras(trocaxml::Troca(certo, "det nItem=\"3\"", tag, gtin));
            EXPECT_TRUE(recusa.contains("serviço (ISSQN)") && recusa.contains(tag) && recusa.contains("Regra 887")) << recusa.toStdString();
        }
    // Goods: an empty GTIN field passes the schema and is refused; the literal is taken.
    for (const auto& [tag, regra] : {std::pair{"cEAN", 883}, std::pair{"cEANTrib", 888}}) {
        SCOPED_TRACE(tag);
        const QString recusa = nfe::RecusaRegras(trocaxml::Troca(certo, "det nItem=\"1\"", tag, ""));
        EXPECT_TRUE(recusa.contains(QString("(%1) do item 1").arg(tag)) && recusa.contains("SEM GTIN") &&
                    recusa.contains(QString("Regra %1").arg(regra)))
            << recusa.toStdString();
        EXPECT_EQ(nfe::RecusaRegras(trocaxml::Troca(certo, "det nItem=\"1\"", tag, "SEM GTIN")), "");
    }
    auto mais = [this](const QString& caminho, double centavos) {
        return QByteArray::number(v(caminho).toDouble() + centavos / 100, 'f', 2);
    };

    // Every total of ICMSTot a cent off its items.
    const struct {
        const char* tag;
        int regra;
        const char* nome;
    } totais[] = {{"vBC", 531, "base de cálculo do ICMS"}, {"vICMS", 532, "do ICMS"}, {"vICMSDeson", 795, "ICMS desonerado"},
                  {"vFCPUFDest", 798, "FCP da UF de destino"}, {"vICMSUFDest", 799, "ICMS da UF de destino"},
                  {"vICMSUFRemet", 800, "UF do remetente"}, {"vFCP", 861, "do FCP"}, {"vBCST", 533, "ICMS-ST"},
                  {"vST", 534, "do ICMS-ST"}, {"vFCPST", 862, "FCP retido por ST"}, {"vFCPSTRet", 859, "retido anteriormente"},
                  {"vProd", 564, "dos produtos"}, {"vFrete", 535, "do frete"}, {"vSeg", 536, "do seguro"},
                  {"vDesc", 537, "do desconto"}, {"vII", 601, "imposto de importação"}, {"vIPI", 538, "do IPI"},
                  {"vIPIDevol", 863, "IPI devolvido"}, {"vPIS", 602, "PIS dos produtos"}, {"vCOFINS", 603, "COFINS dos produtos"},
                  {"vOutro", 604, "outras despesas"}};
    for (const auto& t : totais) {
        SCOPED_TRACE(t.tag);
        const QString recusa = nfe::RecusaRegras(trocaxml::Troca(certo, "ICMSTot", t.tag, mais(QString("//ICMSTot/") + t.tag, 1)));
        for (const QString& texto : {QString(t.nome), QString("ICMSTot/") + t.tag, QString("soma dos itens"), QString("aba Produtos"),
                                     QString("Regra %1 ").arg(t.regra)})
            EXPECT_TRUE(recusa.contains(texto)) << recusa.toStdString() << " / " << texto.toStdString();
    }

    // The bill in one instalment of the whole net value.
    QByteArray umaParcela = certo;
    {
        const qsizetype segunda = umaParcela.indexOf("<dup>", umaParcela.indexOf("<dup>") + 1);
        umaParcela.remove(segunda, umaParcela.indexOf("</dup>", segunda) + 6 - segunda);
        umaParcela = trocaxml::Troca(umaParcela, "dup", "vDup", "259.99");
    }
    QByteArray monoReten = certo;
    monoReten.replace("</ICMSTot>", "<vICMSMonoReten>5.00</vICMSMonoReten></ICMSTot>");
    auto pisSt = [&certo](const char* soma) {
        QByteArray x = certo;
        return x.insert(x.indexOf("</PIS>") + 6, QByteArray("<PISST><vBC>100.00</vBC><pPIS>0.65</pPIS><vPIS>0.65</vPIS>"
                                                            "<indSomaPISST>") + soma + "</indSomaPISST></PISST>");
    };
    const QByteArray fcpFora = trocaxml::Troca(trocaxml::Troca(certo, "det nItem=\"2\"", "vFCP", "2.50"), "ICMSTot", "vFCP", "2.50");
    auto complementar = [](QByteArray x) {
        x = trocaxml::Troca(x, "ide", "finNFe", "2");
        return x.replace("</ide>", "<NFref><refNFe>" + Chave("55").toUtf8() + "</refNFe></NFref></ide>");
    };
    auto antes = [&certo](const char* marca, const QByteArray& texto) {
        QByteArray x = certo;
        return x.replace(marca, texto + marca);
    };
    const QByteArray nf = mais("//ICMSTot/vNF", 100);
    auto contingencia = [&certo](const char* dhCont) {
        QByteArray x = trocaxml::Troca(certo, "ide", "dhEmi", "2026-12-12T08:00:00-03:00");
        return x.replace("</ide>", QByteArray("<dhCont>") + dhCont + "</dhCont></ide>");
    };
    const QByteArray vNF = mais("//ICMSTot/vNF", 0), vNFMenos = mais("//ICMSTot/vNF", -1), vNFMais = mais("//ICMSTot/vNF", 1);
    const QByteArray vNFMaisCinco = mais("//ICMSTot/vNF", 500), vNFMaisPisSt = mais("//ICMSTot/vNF", 65);

    // An interstate sale to a final consumer in Rio de Janeiro who pays no ICMS, with the sharing
    // of its ICMS: a national item at 12 % and an imported one at 4 %, the 2 % FECP there.
    limpa();
    Var.UsaPartilhaIcms = "1";
    cabecalho({{"tpop", "2"}, {"tpcons", "1"}, {"RG", ""}, {"cpf", "123.456.789-09"}, {"uf", "RJ"}, {"cdUF", "33"},
               {"CDCIDADE", "04557"}, {"cidade", "RIO DE JANEIRO"}});
    item({{"cfop", "6102"}, {"Icms", 12}, {"vricms", 12}});
    item({{"NrItemNF", 2}, {"cdbarra", "789200"}, {"origem", "1"}, {"cfop", "6102"}, {"Icms", 4}, {"vricms", 4}});
    geraOk("partilha");
    Var.UsaPartilhaIcms = "0";
    const QByteArray partilha = xml.toUtf8();
    ASSERT_TRUE(tem("//det[@nItem='2']/imposto/ICMSUFDest") && v("//ICMSTot/vFCPUFDest") == "4.00");
    auto naPartilha = [&partilha](const char* grupo, const char* tag, const char* valor) {
        return trocaxml::Troca(partilha, grupo, tag, valor);
    };
    // The place of delivery, before the first item.
    auto entrega = [](QByteArray pedido, const char* cMun, const char* xMun, const char* uf) {
        return pedido.insert(pedido.indexOf("<det "), QByteArray("<entrega><CNPJ>11222333000181</CNPJ><xLgr>RUA B</xLgr>"
                                                                 "<nro>1</nro><xBairro>CENTRO</xBairro><cMun>") +
                                                          cMun + "</cMun><xMun>" + xMun + "</xMun><UF>" + uf + "</UF></entrega>");
    };
    auto entregaEmMinas = [&entrega](const QByteArray& pedido) { return entrega(pedido, "3106200", "BELO HORIZONTE", "MG"); };
    struct Caso {
        const char* nome;
        QByteArray pedido;
        QStringList recusa;  // empty: kept
    };
    const std::vector<Caso> casos{
        {"685 tributos aproximados", antes("</ICMSTot>", "<vTotTrib>0.01</vTotTrib>"), {"tributos aproximados", "R$ 0,01", "Regra 685"}},
        {"605 servicos", trocaxml::Troca(certo, "ISSQNtot", "vServ", "150.01"), {"total dos serviços da nota (ISSQNtot/vServ: R$ 150,01)", "R$ 150,00", "Regra 605"}},
        {"606 base do iss", trocaxml::Troca(certo, "ISSQNtot", "vBC", "149.99"), {"base de cálculo do ISS", "Regra 606"}},
        {"607 iss", trocaxml::Troca(certo, "ISSQNtot", "vISS", "7.51"), {"do ISS", "Regra 607"}},
        {"608 pis dos servicos", antes("<dCompet>", "<vPIS>0.01</vPIS>"), {"PIS dos serviços", "Regra 608"}},
        {"609 cofins dos servicos", antes("<dCompet>", "<vCOFINS>0.01</vCOFINS>"), {"COFINS dos serviços", "Regra 609"}},
        {"610 total da nota", trocaxml::Troca(certo, "ICMSTot", "vNF", mais("//ICMSTot/vNF", -1)), {"total da nota (vNF", "Regra 610"}},
        {"valor do item um centavo fora, a tolerancia", trocaxml::Troca(certo, "det", "vProd", "100.01"), {"os produtos", "Regra 564"}},
        {"629 valor do item dois centavos fora", trocaxml::Troca(certo, "det", "vProd", "100.02"),
         {"valor do item 1 (789100) (R$ 100,02)", "Qtde × Valor unitário (R$ 100,00)", "aba Produtos", "Regra 629"}},
        {"630 quantidade tributavel", trocaxml::Troca(certo, "det", "qTrib", "2.0000"), {"Qtde tributável", "(R$ 200,00)", "Regra 630"}},
        {"icms um centavo fora, a tolerancia", trocaxml::Troca(certo, "det", "vICMS", "18.01"), {"total do ICMS", "Regra 532"}},
        {"528 icms dois centavos fora", trocaxml::Troca(certo, "det", "vICMS", "17.98"),
         {"ICMS do item 1 (789100) (R$ 17,98)", "R$ 100,00 × 18,00% = R$ 18,00", "Regra 528"}},
        {"icms de um ajuste fora da conta", trocaxml::Troca(trocaxml::Troca(certo, "ide", "finNFe", "3"), "det", "vICMS", "17.98"), {"Regra 532"}},
        {"860 fcp", trocaxml::Troca(certo, "det nItem=\"2\"", "vFCP", "2.02"), {"FCP do item 2 (789200) (R$ 2,02)", "× 2,00% = R$ 2,00", "Regra 860"}},
        {"872 parcelas", trocaxml::Troca(certo, "dup", "vDup", "100.01"), {"soma das parcelas (R$ 260,00)", "valor líquido da fatura (R$ 259,99)", "Encerramento", "Regra 872"}},
        {"parcelas no mesmo dia", trocaxml::Troca(certo, "dup", "dVenc", "2027-02-12"), {}},
        {"867 parcela antes da anterior", trocaxml::Troca(certo, "dup", "dVenc", "2027-02-13"),
         {"parcela 002 vence em 12/02/2027, antes da parcela anterior (13/02/2027)", "Encerramento", "Regra 867"}},
        {"867 parcela sem vencimento", trocaxml::Troca(certo, "dup", "dVenc", nullptr), {"parcela 001 não tem data de vencimento", "Regra 867"}},
        {"852 numero guardado da parcela", trocaxml::Troca(certo, "dup", "nDup", "27A"),
         {"1ª parcela da fatura tem o número \"27A\"", "esta seria a 001", "Encerramento", "Regra 852"}},
        {"852 sem os zeros", trocaxml::Troca(certo, "dup", "nDup", "1"), {"\"1\"", "Regra 852"}},
        {"852 segunda repete a primeira", trocaxml::Troca(certo, "/dup>", "nDup", "001"), {"2ª parcela", "\"001\"", "esta seria a 002", "Regra 852"}},
        {"852 fora da ordem", trocaxml::Troca(trocaxml::Troca(certo, "dup", "nDup", "002"), "/dup>", "nDup", "001"), {"\"002\"", "Regra 852"}},
        {"852 sem numero", trocaxml::Troca(certo, "dup", "nDup", nullptr), {"\"\"", "Regra 852"}},
        {"483 desconto maior que o item", antes("<indTot>", "<vDesc>100.01</vDesc>"),
         {"desconto do item 1 (789100) (R$ 100,01)", "valor do item (R$ 100,00)", "aba Produtos", "Regra 483"}},
        {"desconto igual ao item, outra regra", antes("<indTot>", "<vDesc>100.00</vDesc>"), {"Regra 537"}},
        {"865 pago a menos", trocaxml::Troca(trocaxml::Troca(certo, "detPag", "tPag", "01"), "detPag", "vPag", vNFMenos),
         {"pagamentos (R$ ", "somam menos que o total da nota", "Meio de Pagamento", "Regra 865"}},
        {"pago o total", trocaxml::Troca(trocaxml::Troca(certo, "detPag", "tPag", "01"), "detPag", "vPag", vNF), {}},
        {"866 pago a mais sem troco", trocaxml::Troca(trocaxml::Troca(certo, "detPag", "tPag", "01"), "detPag", "vPag", vNFMais),
         {"passam do total da nota", "troco (vTroco)", "Regra 866"}},
        {"441 outros sem descricao", trocaxml::Troca(trocaxml::Troca(certo, "detPag", "tPag", "99"), "detPag", "vPag", vNF),
         {"\"99 - Outros\"", "descrição (xPag)", "Meio de Pagamento", "Regra 441"}},
        {"outros com descricao", trocaxml::Troca(trocaxml::Troca(certo, "detPag", "tPag", "99"), "detPag", "vPag", vNF)
                                     .replace("<tPag>99</tPag>", "<tPag>99</tPag><xPag>VALE DA CASA</xPag>"), {}},
        {"ajuste sem pagamento", trocaxml::Troca(certo, "ide", "finNFe", "3"), {}},
        {"pagamento posterior", trocaxml::Troca(certo, "detPag", "tPag", "91"), {}},
        {"904 pagamento posterior com valor", trocaxml::Troca(trocaxml::Troca(certo, "detPag", "tPag", "91"), "detPag", "vPag", vNF),
         {"\"91 - Pagamento posterior\"", "valor zero", "Regra 904"}},
        // Instalments beside a means marked as paid in cash; the same means in term, and one
        // instalment due the day of issue in term, pass.
        {"853 parcelas com pagamento a vista",
         trocaxml::Troca(trocaxml::Troca(certo, "detPag", "tPag", "01"), "detPag", "vPag", vNF)
             .replace("<tPag>01</tPag>", "<indPag>0</indPag><tPag>01</tPag>"),
         {"2 parcela(s)", "meio de pagamento 01", "(indPag 0)", "Encerramento", "Regra 853"}},
        {"853 uma parcela com pagamento a vista",
         trocaxml::Troca(trocaxml::Troca(umaParcela, "detPag", "tPag", "01"), "detPag", "vPag", vNF)
             .replace("<tPag>01</tPag>", "<indPag>0</indPag><tPag>01</tPag>"),
         {"1 parcela(s)", "Regra 853"}},
        {"parcelas em dinheiro a prazo",
         trocaxml::Troca(trocaxml::Troca(certo, "detPag", "tPag", "01"), "detPag", "vPag", vNF)
             .replace("<tPag>01</tPag>", "<indPag>1</indPag><tPag>01</tPag>"),
         {}},
        {"uma parcela no dia da emissao a prazo", trocaxml::Troca(umaParcela, "dup", "dVenc", "2026-12-12"), {}},
        {"uma parcela no dia seguinte", trocaxml::Troca(umaParcela, "dup", "dVenc", "2026-12-13"), {}},
        {"parcela dez anos depois de hoje", trocaxml::Troca(certo, "/dup>", "dVenc", "2036-12-12"), {}},
        {"797 parcela dez anos e um dia depois de hoje", trocaxml::Troca(certo, "/dup>", "dVenc", "2036-12-13"),
         {"parcela 002 vence em 13/12/2036", "mais de 10 anos", "Encerramento", "Regra 797"}},
        // An entry recorded may have come in before its note (506 reads exits).
        {"entrada antes da emissao", trocaxml::Troca(trocaxml::Troca(trocaxml::Troca(certo, "ide", "tpNF", "0"), "ide", "dhSaiEnt", "2026-12-11T14:30:00-03:00"), "ide", "finNFe", "3")
                                         .replace("<CFOP>5102</CFOP>", "<CFOP>1102</CFOP>").replace("<CFOP>5933</CFOP>", "<CFOP>1933</CFOP>"), {}},
        {"506 saida antes da emissao", trocaxml::Troca(trocaxml::Troca(certo, "ide", "dhSaiEnt", "2026-12-11T14:30:00-03:00"), "ide", "finNFe", "3"),
         {"data de saída (11/12/2026)", "Regra 506"}},
        // The fuel's ICMS under retention and the PIS under substitution the issuer adds
        // (indSomaPISST 1) are parts of vNF.
        {"icms monofasico retido no total", trocaxml::Troca(monoReten, "ICMSTot", "vNF", vNFMaisCinco), {}},
        {"610 icms monofasico retido fora do total", monoReten, {"Regra 610"}},
        {"pis st somado ao total", trocaxml::Troca(pisSt("1"), "ICMSTot", "vNF", vNFMaisPisSt), {}},
        {"610 pis st nao somado e no total", trocaxml::Troca(pisSt("0"), "ICMSTot", "vNF", vNFMaisPisSt), {"Regra 610"}},
        // A complementary note states a difference of FCP, not base × rate.
        {"fcp de uma complementar", complementar(fcpFora), {}},
        {"860 o mesmo fcp numa nota normal", fcpFora, {"FCP do item 2 (789200) (R$ 2,50)", "Regra 860"}},
        {"871 ajuste pago em dinheiro", trocaxml::Troca(trocaxml::Troca(certo, "ide", "finNFe", "3"), "detPag", "tPag", "01"),
         {"\"3 - Ajuste\"", "Meio de Pagamento é 01", "90 - Sem pagamento", "Regra 871"}},
        {"troco certo", trocaxml::Troca(antes("</pag>", "<vTroco>1.00</vTroco>").replace("<vPag>0.00</vPag>", "<vPag>" + nf + "</vPag>"), "detPag", "tPag", "01"), {}},
        {"869 troco errado", trocaxml::Troca(antes("</pag>", "<vTroco>0.99</vTroco>").replace("<vPag>0.00</vPag>", "<vPag>" + nf + "</vPag>"), "detPag", "tPag", "01"),
         {"troco (R$ 0,99)", "Meio de Pagamento", "Regra 869"}},
        {"703 emissao amanha", trocaxml::Troca(certo, "ide", "dhEmi", "2026-12-13T00:00:00-03:00"),
         {"data de emissão da nota (13/12/2026)", "hoje (12/12/2026)", "campo Emissão", "Regra 703"}},
        {"contingencia na hora da emissao", contingencia("2026-12-12T08:00:00-03:00"), {}},
        {"contingencia antes, noutro fuso", contingencia("2026-12-12T09:00:00-02:00"), {}},
        // The entry is held against the reception (the clock, 10:20:30), five minutes either way.
        {"contingencia depois da emissao", contingencia("2026-12-12T08:00:01-03:00"), {}},
        {"contingencia cinco minutos depois do relogio", contingencia("2026-12-12T10:25:30-03:00"), {}},
        {"558 contingencia cinco minutos e um segundo depois do relogio", contingencia("2026-12-12T10:25:31-03:00"),
         {"entrada em contingência (12/12/2026 10:25:31)", "horário atual (12/12/2026 10:20:30)", "Regra 558"}},
        {"558 contingencia depois, noutro fuso", contingencia("2026-12-12T11:25:31-02:00"), {"Regra 558"}},
        {"partilha", partilha, {}},
        {"697 importada a doze", naPartilha("det nItem=\"2\"", "pICMSInter", "12.00"),
         {"partilha do item 2 (789200) (12,00%)", "origem 1", "importada: 4,00%", "campo Origem", "Regra 697"}},
        {"697 nacional a quatro", naPartilha("ICMSUFDest", "pICMSInter", "4.00"), {"item 1 (789100) (4,00%)", "origem 0", "Regra 697"}},
        {"698 sete de SP para RJ", naPartilha("ICMSUFDest", "pICMSInter", "7.00"),
         {"(7,00%) não é a de SP para RJ (12,00%)", "tabela de partilha", "Regra 698"}},
        {"fcp da UF de destino um centavo fora, a tolerancia", naPartilha("ICMSUFDest", "vFCPUFDest", "2.01"), {"Regra 798"}},
        {"793 fcp da UF de destino dois centavos fora", naPartilha("ICMSUFDest", "vFCPUFDest", "2.02"),
         {"FCP da UF de destino do item 1 (789100) (R$ 2,02)", "R$ 100,00 × 2,00% = R$ 2,00", "Regra 793"}},
        {"876 fcp proprio na venda a nao contribuinte", QByteArray(partilha).replace("</ICMS00>", "<pFCP>2.00</pFCP><vFCP>2.00</vFCP></ICMS00>"),
         {"item 1 (789100)", "FCP próprio (R$ 2,00)", "campo FCP", "Regra 876"}},
        {"695 partilha numa venda a contribuinte", naPartilha("dest", "indIEDest", "1").replace("<indFinal>1</indFinal>", "<indFinal>0</indFinal>"),
         {"item 1 (789100)", "ICMSUFDest", "Cons. Final", "Regra 695"}},
        // Goods delivered in another state than the two addresses': the group is not out of
        // place (695) and its rate is not the two addresses' (698).
        {"partilha a contribuinte com entrega em MG", entregaEmMinas(naPartilha("dest", "indIEDest", "1").replace("<indFinal>1</indFinal>", "<indFinal>0</indFinal>")), {}},
        {"partilha entregue em MG a sete por cento", entregaEmMinas(naPartilha("ICMSUFDest", "pICMSInter", "7.00")), {}},
        {"partilha de um retorno a sete por cento", trocaxml::Troca(naPartilha("ICMSUFDest", "pICMSInter", "7.00"), "det", "CFOP", "6906"), {}},
        {"698 partilha entregue em SP a sete por cento", entrega(naPartilha("ICMSUFDest", "pICMSInter", "7.00"), "3550308", "SAO PAULO", "SP"), {"Regra 698"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ConfereRecusa(nfe::RecusaRegras(c.pedido), c.recusa);
    }
    confereGuardados();
}

// The rule table read on a request alone, whatever wrote it: every party of the NF-e that
// carries a CPF or CNPJ (a refusal names the party and, in a group that repeats, which of them
// by its place), the taxable unit's GTIN, the addresses of withdrawal and delivery, and a
// recipient abroad.
TEST_F(RegrasAutoridade, CadaParteEEnderecoDaNotaConferidos)
{
    const QString ok = "11222333000181", errado = "11222333000180", cpf = "52998224725", cpfErrado = "52998224752";
    auto nota = [](const QString& corpo, const QString& cMunFG, const QString& tpNF) {
        return ("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"><ide><cUF>35</cUF>"
                "<tpNF>" + tpNF + "</tpNF><finNFe>1</finNFe><cMunFG>" + cMunFG + "</cMunFG></ide>" + corpo + "</infNFe></NFe>").toUtf8();
    };
    auto doc = [](const QString& tag, const QString& v) { return "<" + tag + ">" + v + "</" + tag + ">"; };
    auto det = [&doc](const QString& prod) { return "<det nItem=\"1\"><prod>" + doc("cProd", "789100") + prod + "</prod></det>"; };
    auto lugar = [&doc](const QString& grupo, const QString& cMun, const QString& uf) {
        return "<" + grupo + ">" + doc("CNPJ", "11222333000181") + doc("cMun", cMun) + doc("UF", uf) + "</" + grupo + ">";
    };
    // A recipient abroad carries its foreign identification (rule 720).
    auto dest = [&doc](const QString& uf, const QString& cMun, const QString& pais) {
        return QString("<dest>") + (uf == "EX" ? "<idEstrangeiro/>" : "") + "<enderDest>" + doc("cMun", cMun) + doc("UF", uf) +
               doc("cPais", pais) + "</enderDest></dest>";
    };
    struct Caso {
        const char* nome;
        QString corpo;
        QStringList recusa;  // empty: kept
        QString cMunFG = "3550308";
        QString tpNF = "1";
    };
    const std::vector<Caso> casos{
        {"todas as partes certas",
         "<emit>" + doc("CNPJ", "12345678000195") + "</emit>" + dest("SP", "3550308", "1058") + lugar("retirada", "3304557", "RJ") +
             lugar("entrega", "3550308", "SP") + "<autXML>" + doc("CNPJ", ok) + "</autXML><autXML>" + doc("CPF", cpf) +
             "</autXML>" + det("<DI>" + doc("CNPJ", ok) + "</DI>") + "<transp><transporta>" + doc("CPF", cpf) +
             "</transporta></transp><infIntermed>" + doc("CNPJ", ok) + "</infIntermed>",
         {}},
        {"207 emitente", "<emit>" + doc("CNPJ", "12345678000159") + "</emit>", {"CNPJ do emitente", "Regra 207"}},
        {"512 retirada", "<retirada>" + doc("CNPJ", errado) + "</retirada>", {"CNPJ do local de retirada", "(" + errado + ")", "Regra 512"}},
        {"540 retirada cpf", "<retirada>" + doc("CPF", cpfErrado) + "</retirada>", {"CPF do local de retirada", "Regra 540"}},
        {"514 entrega", "<entrega>" + doc("CNPJ", errado) + "</entrega>", {"CNPJ do local de entrega", "Regra 514"}},
        {"541 entrega cpf", "<entrega>" + doc("CPF", cpfErrado) + "</entrega>", {"CPF do local de entrega", "Regra 541"}},
        {"323 primeira pessoa autorizada", "<autXML>" + doc("CNPJ", errado) + "</autXML>",
         {"CNPJ da pessoa autorizada a obter o XML (o 1º informado)", "Regra 323"}},
        {"325 segunda pessoa autorizada, a primeira com CNPJ",
         "<autXML>" + doc("CNPJ", ok) + "</autXML><autXML>" + doc("CPF", cpfErrado) + "</autXML>",
         {"CPF da pessoa autorizada a obter o XML (o 2º informado)", "(" + cpfErrado + ")", "Regra 325"}},
        {"332 importacao", det("<DI>" + doc("CNPJ", errado) + "</DI>"),
         {"CNPJ do adquirente ou encomendante da importação do item 1", "dados de importação", "Regra 332"}},
        {"440 intermediador", "<infIntermed>" + doc("CNPJ", "00000000000000") + "</infIntermed>", {"CNPJ do intermediador", "Regra 440"}},
        {"519 cfop de saida numa entrada", det(doc("CFOP", "5102")), {"CFOP 5102 do item 1 (789100)", "é de saída", "nota é de entrada", "Regra 519"}, "3550308", "0"},
        {"entrada", det(doc("CFOP", "1102")), {}, "3550308", "0"},
        {"884 gtin da unidade tributavel", det(doc("cEAN", "SEM GTIN") + doc("cEANTrib", "1500000000004")),
         {"GTIN 1500000000004 da unidade tributável do item 1", "Regra 884"}},
        {"277 retirada de outro estado", lugar("retirada", "3304557", "SP"), {"3304557 do local de retirada", "outro estado (RJ)", "Regra 277"}},
        {"276 retirada inexistente", lugar("retirada", "3399999", "RJ"), {"3399999 do local de retirada", "IBGE", "Regra 276"}},
        {"279 entrega de outro estado", lugar("entrega", "3550308", "RJ"), {"local de entrega", "Regra 279"}},
        {"278 entrega inexistente", lugar("entrega", "1100000", "RO"), {"local de entrega", "Regra 278"}},
        {"515 entrega no exterior", lugar("entrega", "3550308", "EX"), {"local de entrega é no exterior", "9999999", "Regra 515"}},
        {"513 retirada no exterior", lugar("retirada", "3304557", "EX"), {"local de retirada é no exterior", "Regra 513"}},
        {"retirada no exterior", lugar("retirada", "9999999", "EX"), {}},
        {"exterior", dest("EX", "9999999", "1600"), {}},
        {"509 exterior com municipio", dest("EX", "3550308", "1600"), {"destinatário é no exterior", "Regra 509"}},
        {"510 exterior com pais Brasil", dest("EX", "9999999", "1058"), {"exterior (UF EX)", "Cód. País", "Regra 510"}},
        {"menor codigo de municipio", dest("RO", "1100015", "1058"), {}},
        {"maior codigo de municipio", dest("DF", "5300108", "1058"), {}},
        {"270 local da operacao inexistente", "", {"3599999 do local da operação", "IBGE", "cadastro da empresa", "Regra 270"}, "3599999"},
        {"271 local da operacao em outro estado", "", {"3304557 do local da operação", "outro estado (RJ)", "UF SP", "Regra 271"}, "3304557"},
        {"272 emitente inexistente", "<emit><enderEmit>" + doc("cMun", "3500000") + doc("UF", "SP") + "</enderEmit></emit>",
         {"3500000 do emitente", "cadastro da empresa", "Regra 272"}},
        {"273 emitente em outro estado", "<emit><enderEmit>" + doc("cMun", "4106902") + doc("UF", "SP") + "</enderEmit></emit>",
         {"4106902 do emitente", "outro estado (PR)", "Regra 273"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ConfereRecusa(nfe::RecusaRegras(nota(c.corpo, c.cMunFG, c.tpNF)), c.recusa);
    }
}

// The rule table on a request alone, for what a window, an import or an older document may
// carry: references repeated (680 to 684), a CT-e's key (552, 683), a complementary note of
// another issuer or state (269, 678), the recipient among the persons authorised to obtain the
// XML (324, 326), the series (244, 503, 495), the key's numeric code (897), the carrier's state (559), a
// vehicle in an interstate operation (868), an item under tax substitution without CEST (806),
// an import on another's account without that buyer (331, 333).
TEST_F(RegrasAutoridade, ReferenciasTransporteEItensConferidos)
{
    // The requests carry no emission and are read on the clock's day: one before 05/10/2026, when
    // the authority still took a paper and a producer's note.
    relogio->Set(QDateTime(QDate(2026, 10, 4), QTime(10, 20, 30)));
    auto doc = [](const QString& tag, const QString& v) { return "<" + tag + ">" + v + "</" + tag + ">"; };
    auto chaveDe = [](const QString& uf, const QString& emitente, const char* modelo = "55") {
        const QString c = uf + "2612" + emitente + modelo + "001000000123100000012";
        return c + QString::number(saida::DigitoVerificadorChave(c));
    };
    auto nota = [&doc](const QString& ide, const QString& corpo) {
        return ("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"><ide>" + doc("cUF", "35") +
                doc("cNF", "12202612") + doc("serie", "1") + doc("nNF", "27") + doc("tpNF", "1") + ide + "</ide><emit>" +
                doc("CNPJ", "12345678000195") + "</emit>" + corpo + "</infNFe></NFe>")
            .toUtf8();
    };
    auto ref = [&doc](const QString& tag, const QString& v) { return "<NFref>" + doc(tag, v) + "</NFref>"; };
    const QString propria = chaveDe("35", "12345678000195"), outra = chaveDe("35", "11222333000181");
    const QString nf1 = "<NFref><refNF>" + doc("cUF", "35") + doc("AAMM", "2612") + doc("CNPJ", "12345678000195") +
                        doc("mod", "01") + doc("serie", "1") + doc("nNF", "10") + "</refNF></NFref>";
    const QString produtor = "<NFref><refNFP>" + doc("cUF", "35") + doc("AAMM", "2612") + doc("CPF", "52998224725") +
                             doc("IE", "ISENTO") + doc("mod", "04") + doc("serie", "0") + doc("nNF", "5") + "</refNFP></NFref>";
    const QString cupom = "<NFref><refECF>" + doc("mod", "2D") + doc("nECF", "1") + doc("nCOO", "123") + "</refECF></NFref>";
    auto det = [&doc](const QString& prod, const QString& icms) {
        return "<det nItem=\"1\"><prod>" + doc("cProd", "789100") + prod + "</prod><imposto><ICMS>" + icms +
               "</ICMS></imposto></det>";
    };
    const QString st60 = "<ICMS60>" + doc("orig", "0") + doc("CST", "60") + "</ICMS60>";
    const QString sn500 = "<ICMSSN500>" + doc("orig", "0") + doc("CSOSN", "500") + "</ICMSSN500>";
    auto di = [&doc](const QString& tp, const QString& resto) {
        return "<DI>" + doc("nDI", "123") + doc("tpIntermedio", tp) + resto + "</DI>";
    };
    const QString dest = "<dest>" + doc("CNPJ", "11222333000181") + "</dest>";
    // A deferral of a third of the ICMS on 98,99 at 18 %.
    auto cst51 = [&doc](const char* op, const char* dif, const char* icms) {
        return "<ICMS51>" + doc("orig", "0") + doc("CST", "51") + doc("vBC", "98.99") + doc("pICMS", "18.00") + doc("vICMSOp", op) +
               doc("pDif", "33.33") + doc("vICMSDif", dif) + doc("vICMS", icms) + "</ICMS51>";
    };
    struct Caso {
        const char* nome;
        QString ide, corpo;
        QStringList recusa;  // empty: kept
    };
    const std::vector<Caso> casos{
        {"referencias diferentes", doc("finNFe", "1") + ref("refNFe", propria) + ref("refNFe", outra) + nf1 + produtor + cupom, "", {}},
        {"680 chave repetida", doc("finNFe", "1") + ref("refNFe", outra) + ref("refNFe", propria) + ref("refNFe", outra), "",
         {"referência 3 repete a referência 1", "aba NF Referênciada", "Regra 680"}},
        {"681 nota modelo 1 repetida", doc("finNFe", "1") + nf1 + nf1, "", {"referência 2 repete a referência 1", "Regra 681"}},
        {"682 nota de produtor repetida", doc("finNFe", "1") + produtor + produtor, "", {"Regra 682"}},
        {"684 cupom repetido", doc("finNFe", "1") + cupom + cupom, "", {"Regra 684"}},
        {"cte referenciado", doc("finNFe", "1") + ref("refCTe", chaveDe("35", "11222333000181", "57")), "", {}},
        {"547 cte com digito errado", doc("finNFe", "1") + ref("refCTe", ComDigitoErrado(chaveDe("35", "11222333000181", "57"))), "",
         {"chave de acesso do CT-e", "dígito verificador", "Regra 547"}},
        {"679 chave de nfe em refCTe", doc("finNFe", "1") + ref("refCTe", outra), "", {"modelo 55", "CT-e (57)", "Regra 679"}},
        {"complementar da propria nota", doc("finNFe", "2") + ref("refNFe", propria) + nf1, "", {}},
        {"269 complementar de outro emitente", doc("finNFe", "2") + ref("refNFe", propria) + ref("refNFe", outra), "",
         {"referência 2 é de outro emitente (11222333000181)", "empresa (12345678000195)", "Finalidade", "Regra 269"}},
        {"269 complementar de nota modelo 1 de outro", doc("finNFe", "2") + QString(nf1).replace("12345678000195", "11222333000181"), "",
         {"Regra 269"}},
        {"678 complementar de outro estado", doc("finNFe", "2") + ref("refNFe", chaveDe("33", "12345678000195")), "",
         {"outro estado (RJ)", "estado da empresa (SP)", "Regra 678"}},
        {"324 destinatario autorizado", "", dest + "<autXML>" + doc("CNPJ", "11222333000181") + "</autXML>",
         {"CNPJ da pessoa autorizada a obter o XML (o 1º informado)", "destinatário", "Regra 324"}},
        {"326 destinatario autorizado por cpf", "", "<dest>" + doc("CPF", "52998224725") + "</dest><autXML>" + doc("CNPJ", "11222333000181") +
             "</autXML><autXML>" + doc("CPF", "52998224725") + "</autXML>",
         {"CPF da pessoa autorizada a obter o XML (o 2º informado)", "Regra 326"}},
        {"outra pessoa autorizada", "", dest + "<autXML>" + doc("CNPJ", "12345678000195") + "</autXML>", {}},
        {"transportador com ie e uf", doc("idDest", "1"), "<transp><transporta>" + doc("IE", "110042490114") + doc("UF", "SP") + "</transporta></transp>", {}},
        {"559 transportador sem uf", doc("idDest", "1"), "<transp><transporta>" + doc("IE", "110042490114") + "</transporta></transp>",
         {"inscrição estadual (110042490114)", "não tem UF", "aba Transportador/Imp", "Regra 559"}},
        {"placa numa operacao interna", doc("idDest", "1"), "<transp><veicTransp>" + doc("placa", "ABC1234") + "</veicTransp></transp>", {}},
        {"868 placa numa interestadual", doc("idDest", "2"), "<transp><veicTransp>" + doc("placa", "ABC1234") + "</veicTransp></transp>",
         {"interestadual", "placa do veículo", "Regra 868"}},
        {"868 reboque numa interestadual", doc("idDest", "2"), "<transp><reboque>" + doc("placa", "ABC1234") + "</reboque></transp>",
         {"placa do reboque", "Regra 868"}},
        {"substituicao com cest", "", det(doc("CEST", "0100100"), st60), {}},
        {"806 cst 60 sem cest", "", det("", st60), {"item 1 (789100)", "substituição tributária (CST 60)", "CEST", "Regra 806"}},
        {"806 csosn 500 sem cest", "", det("", sn500), {"(CSOSN 500)", "Regra 806"}},
        {"importacao direta", "", det(di("1", ""), ""), {}},
        {"importacao por conta e ordem", "", det(di("2", doc("CNPJ", "11222333000181") + doc("UFTerceiro", "RJ")), ""), {}},
        {"331 por conta e ordem sem cnpj", "", det(di("2", doc("UFTerceiro", "RJ")), ""), {"por conta e ordem", "o CNPJ do adquirente", "Regra 331"}},
        {"333 encomenda sem uf", "", det(di("3", doc("CNPJ", "11222333000181")), ""), {"a UF do adquirente", "Regra 333"}},
        // An entry: the walk reads the last tpNF of ide.
        {"importacao com DI", doc("tpNF", "0"), det(doc("CFOP", "3102") + di("1", ""), ""), {}},
        {"525 importacao sem DI", doc("tpNF", "0"), det(doc("CFOP", "3102"), ""),
         {"item 1 (789100)", "CFOP de importação (3102)", "declaração de importação (DI)", "Regra 525"}},
        {"devolucao de exportacao sem DI", doc("tpNF", "0"), det(doc("CFOP", "3201"), ""), {}},
        {"anulacao sem DI", doc("tpNF", "0"), det(doc("CFOP", "3553"), ""), {}},
        {"diferimento", "", det("", cst51("17.82", "5.94", "11.88")), {}},
        {"diferimento um centavo fora, a tolerancia", "", det("", cst51("17.83", "5.94", "11.89")), {}},
        {"351 icms da operacao", "", det("", cst51("17.84", "5.95", "11.89")),
         {"diferimento (CST 51) do item 1 (789100)", "ICMS da operação (R$ 17,84) difere de base de cálculo × alíquota (R$ 17,82)", "Regra 351"}},
        {"352 icms diferido", "", det("", cst51("17.82", "6.00", "11.82")), {"ICMS diferido (R$ 6,00)", "(R$ 5,94)", "Regra 352"}},
        {"353 icms devido", "", det("", cst51("17.82", "5.94", "12.00")), {"ICMS (R$ 12,00) difere de ICMS da operação - ICMS diferido (R$ 11,88)", "Regra 353"}},
        {"695 partilha numa venda interna", doc("idDest", "1"),
         "<det nItem=\"1\"><prod>" + doc("cProd", "789100") + "</prod><imposto><ICMSUFDest>" + doc("vBCUFDest", "100.00") +
             "</ICMSUFDest></imposto></det>",
         {"item 1 (789100)", "ICMSUFDest", "Regra 695"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ConfereRecusa(nfe::RecusaRegras(nota(c.ide, c.corpo)), c.recusa);
    }

    // The series and the numeric code, over the note's own: issued by the company's own program
    // (procEmi 0), by an issuer with CNPJ or, for the series, with CPF.
    auto troca = [&nota, &doc](const char* tag, const char* valor) {
        return trocaxml::Troca(nota(doc("procEmi", "0"), ""), "ide", tag, valor);
    };
    auto comCpf = [&troca](const char* serie) {
        return troca("serie", serie).replace("<CNPJ>12345678000195</CNPJ></emit>", "<CPF>52998224725</CPF></emit>");
    };
    const struct {
        const char* nome;
        QByteArray pedido;
        QStringList recusa;
    } ide[] = {
        {"serie 0", troca("serie", "0"), {}},
        {"serie 889", troca("serie", "889"), {}},
        {"244 serie 890", troca("serie", "890"), {"série da nota (890)", "0 a 889 e de 920 a 969", "Regra 244"}},
        {"244 serie 919", troca("serie", "919"), {"Regra 244"}},
        {"503 serie 920 com CNPJ", troca("serie", "920"), {"série da nota (920)", "0 a 909 e de 980 a 989", "CNPJ", "Regra 503"}},
        {"serie 920 com CPF", comCpf("920"), {}},
        {"serie 969 com CPF", comCpf("969"), {}},
        {"244 serie 970 com CPF", comCpf("970"), {"Regra 244"}},
        {"495 serie 1 com CPF", comCpf("1"), {"série da nota (1)", "890 a 899 e de 910 a 979", "CPF", "Regra 495"}},
        {"897 um algarismo repetido", troca("cNF", "00000000"), {"cNF 00000000", "Regra 897"}},
        {"897 em sequencia", troca("cNF", "12345678"), {"Regra 897"}},
        {"897 em sequencia passando do 9 ao 0", troca("cNF", "34567890"), {"cNF 34567890", "Regra 897"}},
        {"897 em sequencia a partir do 9", troca("cNF", "90123456"), {"Regra 897"}},
        {"897 em sequencia a partir do 0", troca("cNF", "01234567"), {"Regra 897"}},
        {"em sequencia descendo, fora da lista publicada", troca("cNF", "98765432"), {}},
        {"897 o numero da nota", troca("cNF", "00000027"), {"Regra 897"}},
        {"codigo quase em sequencia", troca("cNF", "12345679"), {}},
    };
    for (const auto& c : ide) {
        SCOPED_TRACE(c.nome);
        ConfereRecusa(nfe::RecusaRegras(c.pedido), c.recusa);
    }
}

// A contributor registered as exempt (indIEDest 2) in a taxed operation, on a request alone: each
// of the twelve states that refuse one (NT 2025.001) is refused naming the recipient, the state and
// the taxed item; the states that take one pass, and so do the published exceptions (ST
// highlighted or retained earlier on any item, an operation of untaxed items only, an emission
// before July 2016).
TEST_F(RegrasAutoridade, IsentoNaUfQueNaoOAceitaRecusado)
{
    auto doc = [](const QString& tag, const QString& v) { return "<" + tag + ">" + v + "</" + tag + ">"; };
    auto nota = [&doc](const QString& uf, const QStringList& icms, const QString& dhEmi = "2026-12-12T10:00:00-03:00",
                       const QString& indIEDest = "2") {
        QString itens;
        for (int i = 0; i < icms.size(); ++i)
            itens += QString("<det nItem=\"%1\"><prod>").arg(i + 1) + doc("cProd", QString("78910%1").arg(i)) +
                     doc("CEST", "0100100") + doc("CFOP", uf == "SP" ? "5102" : "6102") + "</prod><imposto><ICMS>" + icms[i] + "</ICMS></imposto></det>";
        return ("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"><ide>" + doc("cUF", "35") +
                doc("dhEmi", dhEmi) + doc("tpNF", "1") + doc("idDest", uf == "SP" ? "1" : "2") + doc("finNFe", "1") +
                doc("indFinal", "0") + "</ide><emit><enderEmit>" + doc("UF", "SP") + "</enderEmit>" + doc("CRT", "3") +
                "</emit><dest>" + doc("CNPJ", "11222333000181") + "<enderDest>" + doc("UF", uf) + "</enderDest>" +
                doc("indIEDest", indIEDest) + "</dest>" + itens + "</infNFe></NFe>")
            .toUtf8();
    };
    auto cst = [&doc](const char* grupo, const char* codigo, const QString& mais = {}) {
        return QString("<%1>").arg(grupo) + doc("orig", "0") + doc("CST", codigo) + mais + QString("</%1>").arg(grupo);
    };
    auto csosn = [&doc](const char* grupo, const char* codigo, const QString& mais = {}) {
        return QString("<%1>").arg(grupo) + doc("orig", "0") + doc("CSOSN", codigo) + mais + QString("</%1>").arg(grupo);
    };
    const QString tributado = cst("ICMS00", "00");
    for (const char* uf : {"AM", "BA", "CE", "GO", "MG", "MS", "MT", "PA", "PE", "RN", "SE", "SP"}) {
        SCOPED_TRACE(uf);
        ConfereRecusa(nfe::RecusaRegras(nota(uf, {tributado})),
                      {"destinatário (CNPJ 11222333000181)", "ISENTO", QString("SEFAZ de %1").arg(uf), "item 1 (789100)",
                       "CST 00", "RG/IE", "Regra 805"});
    }
    struct Caso {
        const char* nome;
        QByteArray pedido;
        QStringList recusa;  // empty: kept
    };
    const std::vector<Caso> casos{
        {"isento no RJ", nota("RJ", {tributado}), {}},
        {"isento no PR", nota("PR", {tributado}), {}},
        {"isento no AC", nota("AC", {tributado}), {}},
        {"contribuinte em SP", nota("SP", {tributado}, "2026-12-12T10:00:00-03:00", "1"), {}},
        {"isento em SP, CST 40", nota("SP", {cst("ICMS40", "40")}), {}},
        {"isento em SP, CST 41", nota("SP", {cst("ICMS40", "41")}), {}},
        {"isento em SP, CSOSN 103", nota("SP", {csosn("ICMSSN102", "103")}), {}},
        {"isento em SP, CSOSN 300", nota("SP", {csosn("ICMSSN102", "300")}), {}},
        {"isento em SP, CSOSN 400", nota("SP", {csosn("ICMSSN102", "400")}), {}},
        {"805 isento em SP, CSOSN 102", nota("SP", {csosn("ICMSSN102", "102")}), {"CSOSN 102", "Regra 805"}},
        {"805 isento em SP, CST 51", nota("SP", {cst("ICMS51", "51")}), {"CST 51", "Regra 805"}},
        {"805 isento na BA, um item isento e o segundo tributado", nota("BA", {cst("ICMS40", "40"), tributado}),
         {"item 2 (789101)", "CST 00", "Regra 805"}},
        {"isento em SP com ST destacado no segundo item",
         nota("SP", {tributado, cst("ICMS10", "10", doc("vICMSST", "12.34"))}), {}},
        {"805 isento em SP com ST zerado", nota("SP", {tributado, cst("ICMS10", "10", doc("vICMSST", "0.00"))}),
         {"item 1 (789100)", "Regra 805"}},
        {"isento em SP com ST retido antes", nota("SP", {tributado, cst("ICMS60", "60", doc("vICMSSTRet", "0.00"))}), {}},
        {"isento em SP, CSOSN 500 com ST retido antes",
         nota("SP", {csosn("ICMSSN500", "500", doc("vICMSSTRet", "1.00"))}), {}},
        {"isento em SP antes de julho de 2016", nota("SP", {tributado}, "2016-06-30T23:59:59-03:00"), {}},
        {"805 isento em SP no primeiro dia de julho de 2016", nota("SP", {tributado}, "2016-07-01T00:00:00-03:00"),
         {"Regra 805"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A note of 2016 is read on a day it could still be sent.
        const bool antiga = c.pedido.contains("<dhEmi>2016-");
        relogio->Set(antiga ? QDateTime(QDate(2016, 7, 1), QTime(12, 0, 0)) : QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30)));
        ConfereRecusa(nfe::RecusaRegras(c.pedido), c.recusa);
    }
}

// The published exceptions of 508 and 529, on a request alone: a new vehicle sold takes CST 50 to
// one who pays no ICMS; a repair sent (x915) or returned (x916) takes CST 50 to an exempt
// contributor. The same codes elsewhere are refused.
TEST_F(RegrasAutoridade, VeiculoNovoEConsertoNasExcecoesDe508E529)
{
    auto doc = [](const QString& tag, const QString& v) { return "<" + tag + ">" + v + "</" + tag + ">"; };
    auto nota = [&doc](const QString& indIEDest, const QString& cfop, const QString& prod = {}) {
        const bool interna = cfop.startsWith('5');
        return ("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"><ide>" + doc("cUF", "35") +
                doc("dhEmi", "2026-12-12T10:00:00-03:00") + doc("tpNF", "1") + doc("idDest", interna ? "1" : "2") +
                doc("finNFe", "1") + doc("indFinal", indIEDest == "9" ? "1" : "0") + "</ide><emit><enderEmit>" +
                doc("UF", "SP") + "</enderEmit>" + doc("CRT", "3") + "</emit><dest>" +
                (indIEDest == "9" ? doc("CPF", "52998224725") : doc("CNPJ", "11222333000181")) + "<enderDest>" +
                doc("UF", interna ? "SP" : "RJ") + "</enderDest>" + doc("indIEDest", indIEDest) + "</dest>" +
                "<det nItem=\"1\"><prod>" + doc("cProd", "789100") + doc("CFOP", cfop) + prod +
                "</prod><imposto><ICMS><ICMS51>" + doc("orig", "0") + doc("CST", "50") +
                "</ICMS51></ICMS></imposto></det></infNFe></NFe>")
            .toUtf8();
    };
    const QString veiculo = "<veicProd>" + doc("tpOp", "1") + doc("chassi", "9BWZZZ377VT004251") + "</veicProd>";
    const struct {
        const char* nome;
        QByteArray pedido;
        QStringList recusa;
    } casos[] = {
        {"508 consumidor, CST 50 numa venda", nota("9", "5102"), {"CST 50", "não contribuinte", "Regra 508"}},
        {"consumidor, CST 50 na venda de veículo novo", nota("9", "5102", veiculo), {}},
        {"529 isento, CST 50 numa venda", nota("2", "6102"), {"CST 50", "ISENTO", "Regra 529"}},
        {"isento, CST 50 no conserto 6915", nota("2", "6915"), {}},
        {"isento, CST 50 no retorno de conserto 6916", nota("2", "6916"), {}},
        {"isento, CST 50 na demonstração 6912", nota("2", "6912"), {}},
        {"isento, CST 50 no retorno de demonstração 6913", nota("2", "6913"), {}},
        {"529 isento, CST 50 na remessa 6949", nota("2", "6949"), {"Regra 529"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ConfereRecusa(nfe::RecusaRegras(c.pedido), c.recusa);
    }
}

// The buyer abroad and the destination state's group, on a request alone (a window, an import,
// an older document): no foreign identification (720), a registration beside it (792, 925), a
// contributor abroad (790); an interstate sale to a final consumer who pays no ICMS without the
// group where no exception of the rule holds (694).
TEST_F(RegrasAutoridade, EstrangeiroEPartilhaConferidos)
{
    auto doc = [](const QString& tag, const QString& v) { return "<" + tag + ">" + v + "</" + tag + ">"; };
    struct Nota {
        QString idDest = "2", indFinal = "1", tpNF = "1", finNFe = "1", dhEmi = "2026-12-12T10:00:00-03:00", crt = "3";
        QString dest;       // the dest group's children
        QString itens;      // the det elements
        QString extra;      // after dest (entrega...)
    };
    auto monta = [&doc](const Nota& n) {
        return ("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"><ide>" + doc("cUF", "35") +
                doc("dhEmi", n.dhEmi) + doc("tpNF", n.tpNF) + doc("idDest", n.idDest) + doc("finNFe", n.finNFe) +
                doc("indFinal", n.indFinal) + "</ide><emit><enderEmit>" + doc("UF", "SP") + "</enderEmit>" + doc("IM", "1234567") + doc("CRT", n.crt) +
                "</emit><dest>" + n.dest + "</dest>" + n.extra + n.itens + "</infNFe></NFe>")
            .toUtf8();
    };
    auto endereco = [&doc](const QString& uf, const QString& cMun, const QString& pais) {
        return "<enderDest>" + doc("cMun", cMun) + doc("UF", uf) + doc("cPais", pais) + "</enderDest>";
    };
    const QString exterior = endereco("EX", "9999999", "0230");
    const QString minas = endereco("MG", "3106200", "1058");
    auto item = [&doc](const QString& cfop, const QString& icms, bool partilha, const QString& prod = {}) {
        return "<det nItem=\"1\"><prod>" + doc("cProd", "789100") + doc("CFOP", cfop) + prod + "</prod><imposto><ICMS>" + icms +
               "</ICMS>" + (partilha ? QString("<ICMSUFDest>") + doc("vBCUFDest", "0.00") + "</ICMSUFDest>" : QString()) +
               "</imposto></det>";
    };
    const QString icms00 = "<ICMS00>" + doc("orig", "0") + doc("CST", "00") + "</ICMS00>";
    const QString icms41 = "<ICMS40>" + doc("orig", "0") + doc("CST", "41") + "</ICMS40>";
    const QString embarque = "<exporta>" + doc("UFSaidaPais", "SP") + doc("xLocExporta", "SANTOS") + "</exporta>";
    const QString combustivelNoExterior = "<comb>" + doc("cProdANP", "820101034") + doc("UFCons", "EX") + "</comb>";
    const QString semPartilha = item("6102", icms00, false);
    auto consumidor = [&](const QString& itens) {
        Nota n;
        n.dest = doc("CPF", "52998224725") + minas + doc("indIEDest", "9");
        n.itens = itens;
        return n;
    };
    auto com = [](Nota n, auto f) {
        f(n);
        return n;
    };
    struct Caso {
        const char* nome;
        Nota nota;
        QStringList recusa;  // empty: kept
    };
    const std::vector<Caso> casos{
        {"exterior com idEstrangeiro", com(Nota{}, [&](Nota& n) { n.idDest = "3"; n.dest = doc("idEstrangeiro", "DE123456789") + exterior + doc("indIEDest", "9"); }), {}},
        {"exterior com idEstrangeiro vazio", com(Nota{}, [&](Nota& n) { n.idDest = "3"; n.dest = "<idEstrangeiro/>" + exterior + doc("indIEDest", "9"); }), {}},
        {"720 exterior com CNPJ", com(Nota{}, [&](Nota& n) { n.idDest = "3"; n.dest = doc("CNPJ", "11222333000181") + exterior + doc("indIEDest", "9"); }),
         {"exterior (UF EX)", "idEstrangeiro", "(11222333000181)", "campo RG/IE da aba Destinatário", "Regra 720"}},
        {"720 UF EX numa nota interestadual", com(Nota{}, [&](Nota& n) { n.dest = doc("CPF", "52998224725") + exterior + doc("indIEDest", "9"); }),
         {"Regra 720"}},
        {"792 exterior com IE", com(Nota{}, [&](Nota& n) { n.idDest = "3"; n.dest = doc("idEstrangeiro", "DE123456789") + exterior + doc("indIEDest", "9") + doc("IE", "123456789"); }),
         {"inscrição estadual 123456789", "campo RG/IE da aba Destinatário", "Regra 792"}},
        {"925 idEstrangeiro com IE fora do exterior", com(Nota{}, [&](Nota& n) { n.idDest = "1"; n.dest = doc("idEstrangeiro", "DE123456789") + endereco("SP", "3550308", "1058") + doc("indIEDest", "1") + doc("IE", "110042490114"); }),
         {"identificação de estrangeiro (DE123456789)", "110042490114", "Regra 925"}},
        {"790 exterior contribuinte", com(Nota{}, [&](Nota& n) { n.idDest = "3"; n.dest = doc("idEstrangeiro", "DE123456789") + exterior + doc("indIEDest", "1"); }),
         {"contribuinte do ICMS (indIEDest 1)", "Regra 790"}},
        {"790 exterior isento", com(Nota{}, [&](Nota& n) { n.idDest = "3"; n.dest = doc("idEstrangeiro", "DE123456789") + exterior + doc("indIEDest", "2"); }),
         {"contribuinte isento", "Regra 790"}},
        // Exports the authority excepts from 720 and 790: goods received to be exported (7501)
        // and fixed assets (7552) billed to a trading company in Brazil; fuel consumed abroad
        // (7667, UFCons EX) by a buyer whose CNPJ stands with the country 1058.
        // A foreigner buying at the counter, identified as such, with his country beside a
        // state's address (511's exception).
        {"estrangeiro no balcao com o pais de origem", com(Nota{}, [&](Nota& n) { n.idDest = "1"; n.dest = doc("idEstrangeiro", "X1234567") + endereco("SP", "3550308", "1600") + doc("indIEDest", "9"); n.itens = item("5102", icms00, false); }), {}},
        {"511 brasileiro no balcao com outro pais", com(Nota{}, [&](Nota& n) { n.idDest = "1"; n.dest = doc("CPF", "52998224725") + endereco("SP", "3550308", "1600") + doc("indIEDest", "9"); n.itens = item("5102", icms00, false); }), {"Regra 511"}},
        {"exportacao indireta a uma trading", com(Nota{}, [&](Nota& n) { n.idDest = "3"; n.extra = embarque; n.dest = doc("CNPJ", "11222333000181") + endereco("SP", "3548500", "1058") + doc("indIEDest", "1") + doc("IE", "110042490114"); n.itens = item("7501", icms41, false); }), {}},
        {"exportacao de ativo a uma trading", com(Nota{}, [&](Nota& n) { n.idDest = "3"; n.extra = embarque; n.dest = doc("CNPJ", "11222333000181") + endereco("SP", "3548500", "1058") + doc("indIEDest", "1") + doc("IE", "110042490114"); n.itens = item("7552", icms41, false); }), {}},
        {"720 exportacao direta a uma trading", com(Nota{}, [&](Nota& n) { n.idDest = "3"; n.dest = doc("CNPJ", "11222333000181") + endereco("SP", "3548500", "1058") + doc("indIEDest", "9"); n.itens = item("7102", icms41, false); }), {"Regra 720"}},
        {"790 exportacao direta a contribuinte", com(Nota{}, [&](Nota& n) { n.idDest = "3"; n.dest = doc("idEstrangeiro", "") + endereco("SP", "3548500", "1058") + doc("indIEDest", "1"); n.itens = item("7102", icms41, false); }), {"Regra 790"}},
        {"combustivel consumido no exterior por comprador do Brasil", com(Nota{}, [&](Nota& n) { n.idDest = "3"; n.extra = embarque; n.dest = doc("CNPJ", "11222333000181") + endereco("SP", "3548500", "1058") + doc("indIEDest", "1") + doc("IE", "110042490114"); n.itens = item("7667", icms41, false, combustivelNoExterior); }), {}},
        {"720 combustivel consumido no exterior com CNPJ e outro pais", com(Nota{}, [&](Nota& n) { n.idDest = "3"; n.dest = doc("CNPJ", "11222333000181") + exterior + doc("indIEDest", "9"); n.itens = item("7667", icms41, false, combustivelNoExterior); }), {"Regra 720"}},
        {"partilha presente", consumidor(item("6102", icms00, true)), {}},
        {"694 sem partilha", consumidor(semPartilha),
         {"item 1 (produto 789100)", "consumidor final não contribuinte de outro estado (MG)", "partilha", "Cons. Final", "Regra 694"}},
        {"694 o segundo item sem partilha", consumidor(item("6102", icms00, true) + QString(semPartilha).replace("nItem=\"1\"", "nItem=\"2\"")),
         {"item 2", "Regra 694"}},
        {"694 emitida em julho de 2016", com(consumidor(semPartilha), [](Nota& n) { n.dhEmi = "2016-07-01T08:00:00-03:00"; }), {"Regra 694"}},
        {"emitida antes de julho de 2016", com(consumidor(semPartilha), [](Nota& n) { n.dhEmi = "2016-06-30T08:00:00-03:00"; }), {}},
        {"partilha no grupo ICMSPart", consumidor(item("6102", "<ICMSPart>" + doc("orig", "0") + doc("CST", "10") + "</ICMSPart>", false, doc("CEST", "0100100"))), {}},
        // MG takes an exempt contributor only in an untaxed sale (805).
        {"contribuinte isento", com(consumidor(item("6102", icms41, false)), [&](Nota& n) { n.dest = doc("CPF", "52998224725") + minas + doc("indIEDest", "2"); }), {}},
        {"nao consumidor final: a 696, nao a 694", com(consumidor(semPartilha), [](Nota& n) { n.indFinal = "0"; }), {"Regra 696"}},
        {"exterior numa nota interestadual, fora da 694", com(consumidor(semPartilha), [&](Nota& n) { n.dest = "<idEstrangeiro/>" + exterior + doc("indIEDest", "9"); }), {}},
        {"operacao interna", com(consumidor(semPartilha), [](Nota& n) { n.idDest = "1"; }), {}},
        {"com servico", consumidor(semPartilha + "<det nItem=\"2\"><prod>" + doc("cProd", "SRV") + "</prod><imposto><ISSQN>" + doc("vBC", "0.00") + "</ISSQN></imposto></det>"), {}},
        {"simples nacional", com(consumidor(semPartilha), [](Nota& n) { n.crt = "1"; }), {}},
        {"microempreendedor individual", com(consumidor(semPartilha), [](Nota& n) { n.crt = "4"; }), {}},
        {"694 simples nacional com excesso de sublimite", com(consumidor(semPartilha), [](Nota& n) { n.crt = "2"; }), {"Regra 694"}},
        {"complementar", com(consumidor(semPartilha), [](Nota& n) { n.finNFe = "2"; }), {}},
        {"ajuste", com(consumidor(semPartilha), [](Nota& n) { n.finNFe = "3"; }), {}},
        {"isenta", consumidor(item("6102", "<ICMS40>" + doc("orig", "0") + doc("CST", "40") + "</ICMS40>", false)), {}},
        {"nao tributada", consumidor(item("6102", "<ICMS40>" + doc("orig", "0") + doc("CST", "41") + "</ICMS40>", false)), {}},
        {"694 suspensa", consumidor(item("6102", "<ICMS40>" + doc("orig", "0") + doc("CST", "50") + "</ICMS40>", false)), {"Regra 694"}},
        {"csosn imune", consumidor(item("6102", "<ICMSSN102>" + doc("orig", "0") + doc("CSOSN", "300") + "</ICMSSN102>", false)), {}},
        {"csosn isento", consumidor(item("6102", "<ICMSSN102>" + doc("orig", "0") + doc("CSOSN", "103") + "</ICMSSN102>", false)), {}},
        {"csosn nao tributado", consumidor(item("6102", "<ICMSSN102>" + doc("orig", "0") + doc("CSOSN", "400") + "</ICMSSN102>", false)), {}},
        {"cfop 6552", consumidor(item("6552", icms00, false)), {}},
        // The remittances and returns of the published table (indRemes, indRetor).
        {"brinde a consumidor de outro estado", consumidor(item("6910", icms00, false)), {}},
        {"retorno de conserto a consumidor de outro estado", consumidor(item("6916", icms00, false)), {}},
        {"694 venda de bem do ativo", consumidor(item("6551", icms00, false)), {"Regra 694"}},
        // 7930, the return of goods under temporary admission, is not a return CFOP of the table.
        {"devolucao de admissao temporaria numa nota normal", com(Nota{}, [&](Nota& n) { n.idDest = "3"; n.extra = embarque; n.dest = doc("idEstrangeiro", "DE123456789") + exterior + doc("indIEDest", "9"); n.itens = item("7930", icms41, false); }), {}},
        {"cfop 6922", consumidor(item("6922", icms00, false)), {}},
        {"cfop 6929", consumidor(item("6929", icms00, false)), {}},
        {"entrega no estado do emitente", com(consumidor(semPartilha), [&](Nota& n) { n.extra = "<entrega>" + doc("UF", "SP") + "</entrega>"; }), {}},
        {"694 entrega em outro estado", com(consumidor(semPartilha), [&](Nota& n) { n.extra = "<entrega>" + doc("UF", "MG") + "</entrega>"; }), {"Regra 694"}},
        {"combustivel de outro codigo", consumidor(item("6102", icms00, false, "<comb>" + doc("cProdANP", "320101001") + "</comb>")), {}},
        {"694 combustivel da lista", consumidor(item("6102", icms00, false, "<comb>" + doc("cProdANP", "820101001") + "</comb>")), {"Regra 694"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A note of 2016 is read on a day it could still be sent.
        const QDateTime emissao = QDateTime::fromString(c.nota.dhEmi.left(19), Qt::ISODate);
        relogio->Set(emissao.date().year() == 2016 ? emissao.addDays(1) : QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30)));
        ConfereRecusa(nfe::RecusaRegras(monta(c.nota)), c.recusa);
    }
}

}  // namespace

}  // namespace geraxml_teste

namespace geraxml_teste {

// The one rule the request and the item's fund box both ask whether the invoice takes the
// destination state's share: each road out of it, every code of idDest and indIEDest, the
// "Cons. Final" as stored, the recipient abroad either way it is stored, and a service row.
TEST(PartilhaDaNota, OneRuleForTheRequestAndTheBox)
{
    struct Caso {
        const char* nome;
        const char *cpf, *uf, *rg, *idDest, *tpcons;
        bool servico;
        const char* indIEDest;  // as the request writes it
        const char* motivo;     // a word of why no share goes ("": it goes)
    };
    const Caso casos[] = {
        {"consumidor de outro estado", "529.982.247-25", "RJ", "", "2", "1 - Sim", false, "9", ""},
        {"consumidor com espaços no registro", "529.982.247-25", "RJ", "   ", "2", " 1 - Sim", false, "9", ""},
        {"contribuinte para uso próprio", "11.222.333/0001-81", "RJ", "99999993", "2", "1 - Sim", false, "1",
         "contribuinte do ICMS"},
        {"isento", "11.222.333/0001-81", "RJ", "ISENTO", "2", "1 - Sim", false, "2", "ISENTO"},
        {"isento em minúsculas", "11.222.333/0001-81", "RJ", " isento ", "2", "1 - Sim", false, "2", "ISENTO"},
        {"não consumidor final", "529.982.247-25", "RJ", "", "2", "0 - Não", false, "9", "consumidor final"},
        {"sem Cons. Final", "529.982.247-25", "RJ", "", "2", "", false, "9", "consumidor final"},
        {"dentro do estado", "529.982.247-25", "SP", "", "1", "1 - Sim", false, "9", "não é interestadual"},
        {"ao exterior pelo idDest", "529.982.247-25", "RJ", "", "3", "1 - Sim", false, "9", "não é interestadual"},
        {"documento EXTERIOR", "EXTERIOR", "RJ", "AB123", "2", "1 - Sim", false, "9", "exterior"},
        {"estado EX", "529.982.247-25", "ex", "AB123", "2", "1 - Sim", false, "9", "exterior"},
        {"com serviço", "529.982.247-25", "RJ", "", "2", "1 - Sim", true, "9", "serviços"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        nfe::NotaPartilha nota;
        nota.exterior = nfe::DestinatarioNoExterior(c.cpf, c.uf);
        nota.idDest = c.idDest;
        nota.tpcons = c.tpcons;
        nota.indIEDest = nfe::IndIEDestinatario(nota.exterior, c.rg);
        nota.comServico = c.servico;
        EXPECT_EQ(nota.indIEDest, QString(c.indIEDest));
        const QString motivo = nfe::MotivoSemPartilha(nota);
        EXPECT_EQ(nfe::PartilhaDevida(nota), !*c.motivo);
        if (*c.motivo) {
            EXPECT_TRUE(motivo.contains(QString(c.motivo))) << motivo.toStdString();
        }

        // An item the authority excepts (CST 41) carries the group only where the invoice takes the
        // share and the sharing switch asks for it; a taxed one wherever the invoice takes it.
        nfe::ItemPartilha tributado{"1", "1", "3", "2026-12-17", "SP", "", "6102", "00", ""};
        nfe::ItemPartilha isento = tributado;
        isento.cst = "41";
        for (const bool chave : {false, true}) {
            EXPECT_EQ(nfe::PartilhaNoItem(nota, tributado, chave), !*c.motivo);
            EXPECT_EQ(nfe::PartilhaNoItem(nota, isento, chave), !*c.motivo && chave);
        }
    }
}

}  // namespace geraxml_teste
