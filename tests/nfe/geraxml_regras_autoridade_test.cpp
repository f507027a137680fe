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
