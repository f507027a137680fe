// The authority's rules the schema cannot see, checked on the NF-e and its events as they are
// about to be written, whatever filled the values (a window, an import, an older document): the
// check digits of every CPF and CNPJ and of every access key with its model, and the final
// consumer a recipient who pays no ICMS is. A refusal names the box and the party, and nothing
// is written.
#include "geraxml_fixture.h"
#include "invoice/chave_acesso.h"
#include "nfe/cartacorrecao.h"
#include "nfe/consulta_situacao.h"
#include "nfe/esquema_pedido.h"
#include "nfe/evento_xml.h"
#include "nfe/regras_pedido.h"
#include "support/troca_xml.h"

#include <functional>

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
QString Chave(const char* modelo, const char* numero = "000000123")
{
    // State 35, December 2026, the fixture's issuer, the model, series 1, the number, type 1.
    const QString c = QStringLiteral("352612") + "12345678000195" + modelo + "001" + numero + "1" + "00000012";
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
         {{"modelo", "04"}, {"uf", "35"}, {"dt", "2312"}, {"cpf", "123.456.789-00"}, {"inscest", "123456789"},
          {"serie", "0"}, {"nf", "55"}},
         {"CPF da nota de produtor referenciada", "Regra 550"}},
        {"549 nota de produtor com cnpj", {}, {},
         {{"modelo", "01"}, {"uf", "35"}, {"dt", "2312"}, {"cpf", "12345678000159"}, {"inscest", "ISENTO"},
          {"serie", "2"}, {"nf", "56"}},
         {"CNPJ da nota de produtor referenciada", "Regra 549"}},
        {"nota de produtor certa", {}, {},
         {{"modelo", "04"}, {"uf", "35"}, {"dt", "2312"}, {"cpf", "123.456.789-09"}, {"inscest", "123456789"},
          {"serie", "0"}, {"nf", "55"}},
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        sql("update empresa set cpf = ?", {c.empresa.isEmpty() ? QString("12345678000195") : c.empresa});
        cabecalho(c.cabecalho);
        item();
        if (!c.referencia.isEmpty())
            referencia(c.referencia);
        if (!c.recusa.isEmpty()) {
            recusado(c.recusa);
            continue;
        }
        geraOk(c.nome);
    }

    // Abroad: no document at all, and none refused.
    limpa();
    sql("update empresa set cpf = '12345678000195'");
    cabecalho({{"cpf", "EXTERIOR"}, {"RG", ""}, {"uf", "EX"}, {"cdUF", "99"}, {"CDCIDADE", "99999"},
               {"CDpais", "1600"}, {"cep", ""}, {"fone", ""}, {"cidade", "EXTERIOR"}, {"tpop", "3"}});
    item({{"cfop", "7102"}});
    Var.TipoOperacaoExterior = "E";
    dialogos.queueInput("china").queueInput("SP").queueInput("SANTOS");
    geraOk("exterior");
    EXPECT_EQ(v("//dest/idEstrangeiro"), "EXTERIOR");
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
        {"chave de cte em refNFe", {Chave("57")}, {"referência 1", "modelo 57", "NF-e (55), NFC-e (65) ou CF-e SAT (59)"}},
        {"chave de mdfe em refNFe", {Chave("58")}, {"modelo 58"}},
    };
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
    };
    const std::vector<Caso> casos{
        {"696 nao contribuinte", {{"cpf", "529.982.247-25"}, {"RG", ""}, {"tpcons", "0"}}, "5102", true},
        {"696 empresa sem inscricao", {{"RG", " "}, {"tpcons", "0"}}, "5102", true},
        {"nao contribuinte consumidor final", {{"cpf", "529.982.247-25"}, {"RG", ""}, {"tpcons", "1"}}, "5102", false},
        {"isento", {{"RG", "ISENTO"}, {"tpcons", "0"}}, "5102", false},
        {"contribuinte", {{"RG", "110042490114"}, {"tpcons", "0"}}, "5102", false},
        {"entrada de nao contribuinte", {{"RG", ""}, {"tpcons", "0"}}, "1202", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        limpa();
        cabecalho(c.cabecalho);
        item({{"cfop", c.cfop}});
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
    item({{"cfop", "7102"}});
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
    const Colunas rj{{"uf", "RJ"}, {"cdUF", "33"}, {"CDCIDADE", "04557"}, {"cidade", "RIO DE JANEIRO"}, {"cep", "20010000"}, {"tpop", "2"}};
    const Colunas ba{{"uf", "BA"}, {"cdUF", "29"}, {"CDCIDADE", "27408"}, {"cidade", "SALVADOR"}, {"cep", "40010000"}, {"tpop", "2"}};
    const std::vector<Caso> casos{
        {"693 interna em outro estado", rj, "6102", "0", 18,
         {"item 1 (produto 789100)", "18,00%", "interestadual de SP para RJ (12,00%)", "campo ICMS", "Regra 693"}},
        {"doze para o rio", rj, "6102", "0", 12, {}},
        {"693 doze para o nordeste", ba, "6102", "0", 12, {"12,00%", "de SP para BA (7,00%)", "Regra 693"}},
        {"sete para o nordeste", ba, "6102", "0", 7, {}},
        {"693 importada a sete", ba, "6102", "1", 7, {"de SP para BA (4,00%)", "Regra 693"}},
        {"693 importada origem 8", rj, "6102", "8", 12, {"(4,00%)", "Regra 693"}},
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
    confereGuardados();
}

// The key of an event (voiding, letter of correction) and of the situation query: its check
// digit (rule 236) and its model (rule 618: an NF-e for the events, an NF-e or NFC-e for the
// query); the event's author by the check digits of the CNPJ (rule 489), whatever wrote them.
TEST(RegrasAutoridadeEventos, ChaveECnpjDoEventoEDaConsulta)
{
    auto evento = [](const QString& tp, const QString& chave, const QString& cnpj) {
        nfe::EventoNfe e;
        e.tpEvento = tp;
        e.chave = chave;
        e.sufixoId = "01";
        e.nSeqEvento = "1";
        e.cOrgao = "35";
        e.tpAmb = "2";
        e.cnpj = cnpj;
        e.dhEvento = "2026-12-14T10:00:00-03:00";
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
        {"consulta nfe", (nfe::consulta::LinhasPedido(nfe, "2").join("\r\n") + "\r\n").toUtf8(), {}},
        {"consulta nfce", (nfe::consulta::LinhasPedido(Chave("65"), "2").join("\r\n") + "\r\n").toUtf8(), {}},
        {"236 consulta", (nfe::consulta::LinhasPedido(ComDigitoErrado(nfe), "2").join("\r\n") + "\r\n").toUtf8(), {"da consulta", "Regra 236"}},
        {"618 consulta de mdfe", (nfe::consulta::LinhasPedido(Chave("58"), "2").join("\r\n") + "\r\n").toUtf8(), {"modelo 58", "Regra 618"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString recusa = nfe::RecusaEsquema(c.pedido);
        if (c.recusa.isEmpty()) {
            EXPECT_TRUE(recusa.isEmpty()) << recusa.toStdString();
            continue;
        }
        for (const QString& t : c.recusa)
            EXPECT_TRUE(recusa.contains(t)) << recusa.toStdString() << " / " << t.toStdString();
    }
}

}  // namespace

}  // namespace geraxml_teste
