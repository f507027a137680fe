// What the authority checks by rule in a CT-e or an MDF-e, and the schema cannot see, is
// refused before the request is written, naming the box in the clerk's words and leaving
// nothing in the monitor's folder: the parties' CPF and CNPJ by their check digits, the keys
// carried by their check digit and model, the CT-e's CFOP against its journey, the manifest's
// road state by state. The right documents of each table pass.
#include "cte_xml_apoio.h"

#include "nfe/consulta_situacao.h"
#include "nfe/esquema_pedido.h"
#include "nfe/regras_pedido.h"
#include "nfe/regras_transporte.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "support/recusa_esperada.h"
#include "support/texto.h"
#include "support/xsd_check.h"
#include "transport/cte_eventos.h"
#include "transport/mdfe_eventos.h"
#include "transport/mdfe_pagamento.h"
#include "transport/mdfe_xml.h"

#include <set>

namespace {

struct CasoRegra {
    const char* nome;
    QVariantMap colunas;       // header columns replaced
    QStringList recusa;        // what the refusal names; empty: the request is written
};

// The refusal holds each text; a written request passes the schema too.
void ConfereResultado(bool ok, const QString& erro, const QString& caminho, const QStringList& recusa)
{
    if (recusa.isEmpty()) {
        ASSERT_TRUE(ok) << erro.toStdString();
        EXPECT_TRUE(xsdcheck::Valida({caminho}));
        return;
    }
    EXPECT_FALSE(ok);
    for (const QString& t : recusa)
        EXPECT_TRUE(erro.contains(t)) << erro.toStdString() << "\n  sem: " << t.toStdString();
    EXPECT_FALSE(fs::FileExists(caminho)) << caminho.toStdString();
}

// The table's answer for a request: none, or a refusal holding every text given.
void ConfereRecusaRegras(const QByteArray& pedido, const QStringList& textos)
{
    ConfereRecusa(nfe::RecusaRegras(pedido), textos);
}

// The issuer's state registration and a carrier's insurance, as the writers write them: a
// request of the table's cases carries them unless the case is about them.
const QString kIeEmitente = "<IE>111222330446</IE>";
const QString kSeguro = "<seg><infResp><respSeg>1</respSeg></infResp><infSeg><xSeg>SEGURADORA X</xSeg><CNPJ>"
                        "24681357000140</CNPJ></infSeg><nApol>AP-1</nApol><nAver>AV-2</nAver></seg>";
QString SeguroDoPrestador(const char* tpEmit)
{
    return QString(tpEmit) == "2" ? QString() : kSeguro;
}

QString DigitoTrocado(QString chave)
{
    chave[43] = QChar(u'0' + (chave[43].digitValue() + 1) % 10);
    return chave;
}

}  // namespace

class RegrasCte : public ::testing::Test {
protected:
    RegrasCte() { Var.Ambiente = "1"; }
    cte::ResultadoCte gera(const QString& numero, const QString& modo = "N")
    {
        cte::PedidoCte p;
        p.serie = "1";
        p.numero = numero;
        p.modo = modo;
        p.ambiente = "1";
        p.horarioVerao = "0";
        p.agora = QTime(10, 0, 0);
        // Written on the day the CT-e is dated, as the clerk writes it.
        const QDate dia = inst.cte()->Scalar("select dte from cte where serie = '1' and ctenr = ?", {numero}).toDate();
        if (dia.isValid())
            inst.relogio.Set(QDateTime(dia, QTime(10, 0)));
        return cte::GeraXmlCte(*inst.banco(), *inst.cte(), p);
    }
    CteXmlInstall inst;
};

class RegrasMdfe : public ::testing::Test {
protected:
    mdfe::ResultadoMdfe gera(const QString& numero)
    {
        mdfe::PedidoMdfe p;
        p.serie = "1";
        p.numero = numero;
        p.modo = "N";
        p.ambiente = "1";
        p.horarioVerao = "0";
        p.agora = QTime(10, 0, 0);
        return mdfe::GeraXmlMdfe(*inst.banco(), p);
    }
    MdfeXmlInstall inst;
};

// Every party of the CT-e with its own rule: right documents (bare or masked, CPF or CNPJ)
// pass; a wrong check digit, a document of zeros or none for a party in Brazil is refused
// naming the party's box; a party abroad goes with the zeros the layout takes.
TEST_F(RegrasCte, DocumentosDasPartes)
{
    const QString remetente = "\"CPF/CNPJ\" do Remetente", destinatario = QString::fromUtf8("\"CPF/CNPJ\" do Destinatário"),
                  tomador = "\"CPF/CNPJ\" do Tomador";
    const QVariantMap outros{{"tpreceb", "2 - Outros"}};
    auto com = [](QVariantMap m, const QVariantMap& mais) {
        for (auto it = mais.begin(); it != mais.end(); ++it)
            m[it.key()] = it.value();
        return m;
    };
    const std::vector<CasoRegra> casos = {
        {"todos certos", {}, {}},
        {"remetente pessoa, destinatário mascarado", {{"CpfRem", "52998224725"}, {"cpfdest", "529.982.247-25"}}, {}},
        {"tomador outro, CNPJ certo", outros, {}},
        {"tomador outro, CPF certo", com(outros, {{"cpftoma", "12345678909"}}), {}},
        {"remetente com CPF de dígito errado", {{"CpfRem", "12345678900"}}, {remetente, "12345678900", "Regra 416"}},
        {"remetente com CNPJ de dígito errado", {{"CpfRem", "24681357000141"}}, {remetente, "CNPJ", "Regra 415"}},
        {"remetente com CPF de zeros", {{"CpfRem", "00000000000"}}, {remetente, "Regra 416"}},
        {"destinatário com CPF de dígito errado", {{"cpfdest", "52998224724"}}, {destinatario, "Regra 237"}},
        {"destinatário com CNPJ de dígito errado", {{"cpfdest", "11.222.333/0001-80"}}, {destinatario, "Regra 208"}},
        {"destinatário no Brasil com CNPJ de zeros", {{"cpfdest", "00000000000000"}}, {destinatario, "Regra 208"}},
        {"tomador com CNPJ de dígito errado", com(outros, {{"cpftoma", "11222333000182"}}), {tomador, "Regra 444"}},
        {"tomador com CPF de dígito errado", com(outros, {{"cpftoma", "12345678901"}}), {tomador, "Regra 445"}},
        {"destinatário no exterior sem documento",
         {{"cpfdest", "00000000000000"}, {"ufdest", "EX"}, {"cdmundest", "9999999"}, {"cidadedest", "EXTERIOR"}},
         {}},
    };
    int numero = 0;
    for (const CasoRegra& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nr = QString::number(++numero);
        inst.conhecimentoCompleto(nr, c.colunas);
        const auto r = gera(nr);
        ConfereResultado(r.ok, r.erro, r.caminho, c.recusa);
    }
}

// The NF-e keys the CT-e carries (by their row in the box's grid) and the CT-e it
// complements: the check digit and the model of each.
TEST_F(RegrasCte, ChavesCarregadas)
{
    const QString nfe1 = MdfeInstall::Chave("1", "101"), nfe2 = MdfeInstall::Chave("1", "102");
    const QString cte = CteXmlInstall::ChaveCte("900");
    struct Caso {
        const char* nome;
        QStringList notas;
        QString complementado;  // finality 1 with this key
        QStringList recusa;
    };
    const std::vector<Caso> casos = {
        {"duas NF-e certas", {nfe1, nfe2}, {}, {}},
        {"segunda NF-e com dígito errado", {nfe1, DigitoTrocado(nfe2)}, {},
         {"\"Notas Fiscais - Chave de aceso\", linha 2,", DigitoTrocado(nfe2), "Regra 591"}},
        {"uma chave de CT-e entre as NF-e", {MdfeInstall::Chave("1", "103", "57")}, {},
         {"\"Notas Fiscais - Chave de aceso\", linha 1,", "modelo 57", "Regra 605"}},
        {"complemento de um CT-e certo", {}, cte, {}},
        {"complemento com dígito errado", {}, DigitoTrocado(cte), {"CTe Complemento", "Regra 236"}},
        {"complemento de uma NF-e", {}, nfe1, {"CTe Complemento", "modelo 55", "Regra 236"}},
        {"complemento de um CT-e de outro emitente", {},
         *cte::ChaveCte("35", "24681357000140", QDate(2026, 5, 12), "1", "900"),
         {"CTe Complemento", "outro emitente (CNPJ 24681357000140)", "Regra 269"}},
        {"a mesma NF-e duas vezes", {nfe1, nfe2, nfe1}, {}, {nfe1, "duas vezes", "Regra 527"}},
    };
    int numero = 20;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nr = QString::number(++numero);
        inst.conhecimentoCompleto(nr, c.complementado.isEmpty() ? QVariantMap{} : QVariantMap{{"finems", "1"}}, true, false);
        for (const QString& k : c.notas)
            inst.linhaCte("CteNfs", {{"serie", "1"}, {"ctenr", nr}, {"Chave", k}, {"dt", "2026-05-20"}});
        if (!c.complementado.isEmpty())
            inst.linhaCte("CteCompl", {{"serie", "1"}, {"ctenr", nr}, {"Chave", c.complementado}});
        const auto r = gera(nr);
        ConfereResultado(r.ok, r.erro, r.caminho, c.recusa);
    }
}

// The service's value and type: the components (the other expenses among them) add up to the
// total, the ICMS is the base times the rate (a cent of rounding apart), and only the normal
// service is written, its previous documents having no box.
TEST_F(RegrasCte, ValorETipoDoServico)
{
    struct Caso {
        const char* nome;
        QVariantMap colunas;
        double mais;  // a component added after the total was saved
        QStringList recusa;
    };
    const std::vector<Caso> casos = {
        {"componente e outras despesas somam o total", {{"VrCte", 1075.0}, {"VROUT", 75.0}, {"bcicms", 1075.0}, {"vricms", 129.0}}, 0, {}},
        {"componente incluído depois do total", {{"VrCte", 1050.0}, {"VROUT", 50.0}, {"bcicms", 1050.0}, {"vricms", 126.0}}, 25,
         {"R$ 1.075,00", "\"Vr.Total\" do CT-e é R$ 1.050,00"}},
        {"menor componente, de um centavo", {{"VrCte", 1000.0}}, 0.01, {"R$ 1.000,01", "R$ 1.000,00"}},
        // The key made before the date was changed.
        {"chave de outro mês", {{"dte", "2026-06-01"}}, 0, {"não confere com o documento", "Regra 227"}},
        {"remetente com município de outro estado", {{"cdmunrem", "4106902"}}, 0,
         {"\"Cód.IBGE\" do Remetente", "de PR", "Regra 418"}},
        {"tomador outro com município de outro estado", {{"tpreceb", "2 - Outros"}, {"cdmunToma", "3550308"}}, 0,
         {"\"Cód.IBGE\" do Tomador", "Regra 447"}},
        {"ICMS de um centavo a menos, do arredondamento", {{"VrCte", 151.5}, {"bcicms", 151.5}, {"Icms", 7.0}, {"vricms", 10.60}}, 0, {}},
        {"ICMS de um centavo a mais, do arredondamento", {{"VrCte", 151.5}, {"bcicms", 151.5}, {"Icms", 7.0}, {"vricms", 10.62}}, 0, {}},
        // The tolerance is one cent: two are a value other than base times rate.
        {"ICMS de dois centavos a mais", {{"VrCte", 151.5}, {"bcicms", 151.5}, {"Icms", 7.0}, {"vricms", 10.63}}, 0,
         {"R$ 10,63", "R$ 10,61", "Regra 675"}},
        {"ICMS de dois centavos a menos", {{"VrCte", 151.5}, {"bcicms", 151.5}, {"Icms", 7.0}, {"vricms", 10.59}}, 0,
         {"R$ 10,59", "Regra 675"}},
        {"ICMS que não é a base vezes a alíquota", {{"vricms", 100.0}}, 0, {"\"Valor ICMS\"", "R$ 120,00", "Regra 675"}},
        {"CST sem valor de ICMS", {{"Cst", "41"}, {"vricms", 100.0}}, 0, {}},
        // The CFOP from the authority's list for a CT-e: a sale's is refused (the route SP to PR).
        {"CFOP de venda", {{"cfop", "6102"}}, 0, {"6102", "\"CFOP\"", "F7 Salvar", "Regra 676"}},
        {"CFOP logo abaixo da lista", {{"cfop", "6350"}}, 0, {"6350", "Regra 676"}},
        {"CFOP logo acima da lista", {{"cfop", "6361"}}, 0, {"6361", "Regra 676"}},
        {"CFOP de outra saída", {{"cfop", "6949"}}, 0, {}},
        {"CFOP de anulação", {{"cfop", "6206"}}, 0, {}},
        {"CFOP de transporte a contribuinte substituto", {{"cfop", "6360"}}, 0, {}},
        {"subcontratação", {{"fpagto", QString::fromUtf8("1 - SubContratação")}}, 0,
         {QString::fromUtf8("\"Tipo Serviço\" \"1 - SubContratação\""), "Regra 521"}},
        {"redespacho", {{"fpagto", "2"}}, 0, {QString::fromUtf8("\"Tipo Serviço\" 2"), "Regra 521"}},
    };
    int numero = 80;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nr = QString::number(++numero);
        inst.conhecimentoCompleto(nr, c.colunas);
        if (c.mais)
            inst.linhaCte("CteFrete", {{"serie", "1"}, {"ctenr", nr}, {"dspro", "PEDAGIO"}, {"valor", c.mais}});
        const auto r = gera(nr);
        ConfereResultado(r.ok, r.erro, r.caminho, c.recusa);
    }
}

// Rules a request written by these windows never breaks today, checked on the request itself.
TEST(RegrasPedidoMontado, ValoresChavesEDocumentosDoEmitente)
{
    const QString cte1 = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "5");
    const QString cte2 = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "6");
    const QString nf = MdfeInstall::Chave("1", "9");
    auto ct = [](const QString& corpo) {
        return ("<CTe><infCte><emit><CNPJ>" + QString(MdfeInstall::kCnpjEmitente) + "</CNPJ>" + kIeEmitente + "</emit>" + corpo +
                "</infCte></CTe>").toUtf8();
    };
    // A manifest of this issuer type (with the RNTRC a carrier gives) carrying these documents.
    auto md = [](const char* tpEmit, const QString& docs) {
        return (QString("<MDFe><infMDFe><ide><tpEmit>") + tpEmit + "</tpEmit></ide><emit>" + kIeEmitente +
                "</emit><infDoc><infMunDescarga>" + docs +
                "</infMunDescarga></infDoc><infModal><rodo><infANTT><RNTRC>12345678</RNTRC></infANTT></rodo></infModal>" +
                SeguroDoPrestador(tpEmit) + "</infMDFe></MDFe>").toUtf8();
    };
    auto infCte = [](const QString& k) { return "<infCTe><chCTe>" + k + "</chCTe></infCTe>"; };
    const QString mdf = *mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "5");
    // The issue so many seconds from now, as the writers write it.
    auto emissao = [](int segundos) {
        return clk::Now().addSecs(segundos).toString("yyyy-MM-ddTHH:mm:ss") + "-03:00";
    };
    // A manifest issued on 12/05/2026 paid in these instalments (number, due date).
    auto pagamento = [](const std::vector<std::pair<const char*, const char*>>& parcelas) {
        QString x = "<MDFe><infMDFe><ide><dhEmi>2026-05-12T10:00:00-03:00</dhEmi></ide><infPag>";
        for (const auto& [n, vence] : parcelas)
            x += QString("<infPrazo><nParcela>") + n + "</nParcela><dVenc>" + vence + "</dVenc></infPrazo>";
        return (x + "</infPag></infMDFe></MDFe>").toUtf8();
    };
    // The manifest's key with the fields it is made of, issued on the day given.
    auto mdfePropria = [&mdf](const char* emissao) {
        return (QString("<MDFe><infMDFe Id=\"MDFe") + mdf + "\"><ide><cUF>35</cUF><serie>1</serie><nMDF>5</nMDF><cMDF>" +
                mdf.mid(35, 8) + "</cMDF><cDV>" + mdf.right(1) + "</cDV><dhEmi>" + emissao +
                "T10:00:00-03:00</dhEmi><tpEmis>" + mdf.mid(34, 1) + "</tpEmis></ide><emit><CNPJ>" +
                MdfeInstall::kCnpjEmitente + "</CNPJ>" + kIeEmitente + "</emit></infMDFe></MDFe>")
            .toUtf8();
    };
    auto infNfe = [](const QString& k) { return "<infNFe><chNFe>" + k + "</chNFe></infNFe>"; };
    // A manifest of an issuer under a CPF whose key was made with chaveCpf.
    auto mdfeDoCpf = [](const QString& cpf, const QString& chaveCpf) {
        const QString k = *mdfe::ChaveMdf("35", "000" + chaveCpf, QDate(2026, 5, 12), "1", "5");
        return (QString("<MDFe><infMDFe Id=\"MDFe") + k + "\"><ide><cUF>35</cUF><serie>1</serie><nMDF>5</nMDF><cMDF>" +
                k.mid(35, 8) + "</cMDF><cDV>" + k.right(1) + "</cDV><dhEmi>2026-05-12T10:00:00-03:00</dhEmi><tpEmis>" +
                k.mid(34, 1) + "</tpEmis></ide><emit><CPF>" + cpf + "</CPF>" + kIeEmitente + "</emit></infMDFe></MDFe>")
            .toUtf8();
    };
    // A manifest of this issuer type with this road group (and kind of carrier).
    auto rodo = [](const char* tpEmit, const QString& grupo, const char* tpTransp = "") {
        return (QString("<MDFe><infMDFe><ide><tpEmit>") + tpEmit + "</tpEmit>" +
                (*tpTransp ? QString("<tpTransp>") + tpTransp + "</tpTransp>" : QString()) +
                "</ide><emit><CNPJ>" + MdfeInstall::kCnpjEmitente + "</CNPJ>" + kIeEmitente + "</emit><infModal><rodo>" +
                grupo + "</rodo></infModal>" + SeguroDoPrestador(tpEmit) + "</infMDFe></MDFe>")
            .toUtf8();
    };
    auto seguro = [](const char* resp, const QString& documento) {
        return (QString("<MDFe><infMDFe><seg><infResp><respSeg>") + resp + "</respSeg>" + documento +
                "</infResp></seg></infMDFe></MDFe>")
            .toUtf8();
    };
    // A shop's own cargo with this kind of carrier and its tractor's owner (none: the issuer's).
    auto propria = [&rodo](const char* tpTransp, const QString& dono) {
        const QString prop = dono.isEmpty() ? QString()
                                            : "<prop><" + QString(dono.size() == 11 ? "CPF" : "CNPJ") + ">" + dono +
                                                  "</" + (dono.size() == 11 ? "CPF" : "CNPJ") + "></prop>";
        return rodo("2", "<veicTracao><placa>ABC1D23</placa>" + prop + "</veicTracao>", tpTransp);
    };
    struct Caso {
        const char* nome;
        QByteArray pedido;
        QStringList recusa;
    };
    const std::vector<Caso> casos = {
        {"a receber igual ao total", ct("<vPrest><vTPrest>100.00</vTPrest><vRec>100.00</vRec></vPrest>"), {}},
        {"a receber menor que o total", ct("<vPrest><vTPrest>100.00</vTPrest><vRec>0.01</vRec></vPrest>"), {}},
        {"a receber maior que o total", ct("<vPrest><vTPrest>100.00</vTPrest><vRec>100.01</vRec></vPrest>"),
         {"R$ 100,01", "R$ 100,00", "Regra 531"}},
        {"dois CT-e complementados", ct("<infCteComp><chCTe>" + cte1 + "</chCTe><chCTe>" + cte2 + "</chCTe></infCteComp>"), {}},
        {"o mesmo CT-e complementado duas vezes",
         ct("<infCteComp><chCTe>" + cte1 + "</chCTe><chCTe>" + cte1 + "</chCTe></infCteComp>"), {cte1, "Regra 907"}},
        {"carga própria com NF-e", md("2", infNfe(nf)), {}},
        {"prestador com CT-e", md("1", infCte(cte1) + infCte(cte2)), {}},
        {"o mesmo CT-e duas vezes", md("1", infCte(cte1) + infCte(cte1)), {cte1, "Regra 668"}},
        {"a mesma NF-e duas vezes", md("2", infNfe(nf) + infNfe(nf)), {nf, "Regra 669"}},
        {"prestador com NF-e", md("1", infCte(cte1) + infNfe(nf)), {"\"Tp.Emitente\" 1", nf, "Regra 638"}},
        {"carga própria com CT-e", md("2", infNfe(nf) + infCte(cte1)), {"\"Tp.Emitente\" 2", cte1, "Regra 639"}},
        // The taker among the parties; each municipality in its state, abroad unchecked.
        {"tomador destinatário presente", ct("<ide><toma3><toma>3</toma></toma3></ide><dest><CPF>12345678909</CPF></dest>"), {}},
        {"tomador destinatário ausente", ct("<ide><toma3><toma>3</toma></toma3></ide>"), {"destinatário", "Regra 463"}},
        {"tomador expedidor ausente", ct("<ide><toma3><toma>1</toma></toma3></ide><rem><CPF>12345678909</CPF></rem>"),
         {"expedidor", "Regra 461"}},
        {"municípios em seus estados",
         ct("<ide><cMunEnv>3550308</cMunEnv><UFEnv>SP</UFEnv><cMunIni>1100015</cMunIni><UFIni>RO</UFIni>"
            "<cMunFim>9999999</cMunFim><UFFim>EX</UFFim></ide>"),
         {}},
        {"início em outro estado", ct("<ide><cMunIni>4106902</cMunIni><UFIni>SP</UFIni></ide>"),
         {"4106902", "\"Local Inicio do Frete\"", "de PR", "Regra 456"}},
        {"remetente em outro estado", ct("<rem><enderReme><cMun>5300108</cMun><UF>GO</UF></enderReme></rem>"),
         {"\"Cód.IBGE\" do Remetente", "de DF", "Regra 418"}},
        {"descarga em outro estado",
         QByteArray("<MDFe><infMDFe><ide><UFFim>PR</UFFim></ide><infDoc><infMunDescarga><cMunDescarga>3550308"
                    "</cMunDescarga><infNFe><chNFe>") + nf.toUtf8() + "</chNFe></infNFe></infMunDescarga></infDoc></infMDFe></MDFe>",
         {"\"Municipio de Descarga\"", "de SP", "Regra 612"}},
        {"descarga sem documento",
         QByteArray("<MDFe><infMDFe><ide><UFFim>PR</UFFim></ide><infDoc><infMunDescarga><cMunDescarga>4106902"
                    "</cMunDescarga></infMunDescarga></infDoc></infMDFe></MDFe>"),
         {"4106902", "Regra 616"}},
        {"descarga repetida",
         QByteArray("<MDFe><infMDFe><infDoc><infMunDescarga><cMunDescarga>4106902</cMunDescarga><infNFe><chNFe>") +
             nf.toUtf8() + "</chNFe></infNFe></infMunDescarga><infMunDescarga><cMunDescarga>4106902</cMunDescarga>"
                          "<infCTe><chCTe>" + cte1.toUtf8() + "</chCTe></infCTe></infMunDescarga></infDoc></infMDFe></MDFe>",
         {"4106902", "Regra 680"}},
        {"totais que contam os documentos",
         QByteArray("<MDFe><infMDFe><infDoc><infMunDescarga><infNFe><chNFe>") + nf.toUtf8() +
             "</chNFe></infNFe></infMunDescarga></infDoc><tot><qNFe>1</qNFe></tot></infMDFe></MDFe>",
         {}},
        {"totais de um documento a mais",
         QByteArray("<MDFe><infMDFe><infDoc><infMunDescarga><infNFe><chNFe>") + nf.toUtf8() +
             "</chNFe></infNFe></infMunDescarga></infDoc><tot><qCTe>1</qCTe><qNFe>1</qNFe></tot></infMDFe></MDFe>",
         {"qCTe", "Regra 667"}},
        // The parties the writer does not write today, each with its rule all the same.
        {"emitente sem inscrição estadual", QByteArray("<CTe><infCte><emit><CNPJ>11222333000181</CNPJ><IE/></emit></infCte></CTe>"),
         {"\"I.E.\"", "Regra 229"}},
        {"manifesto sem inscrição estadual do emitente",
         QByteArray("<MDFe><infMDFe><emit><CNPJ>11222333000181</CNPJ><IE> </IE></emit></infMDFe></MDFe>"), {"MDF-e", "Regra 229"}},
        {"emitente com CNPJ de dígito errado", QByteArray("<CTe><infCte><emit><CNPJ>11222333000180</CNPJ></emit></infCte></CTe>"),
         {"cadastro da empresa", "Regra 207"}},
        {"expedidor com CNPJ errado", ct("<exped><CNPJ>11222333000180</CNPJ></exped>"), {"Expedidor", "Regra 428"}},
        {"expedidor com CPF errado", ct("<exped><CPF>12345678900</CPF></exped>"), {"Expedidor", "Regra 429"}},
        {"recebedor com CNPJ errado", ct("<receb><CNPJ>11222333000180</CNPJ></receb>"), {"Recebedor", "Regra 436"}},
        {"recebedor com CPF errado", ct("<receb><CPF>12345678900</CPF></receb>"), {"Recebedor", "Regra 437"}},
        {"tomador remetente ausente", ct("<ide><toma3><toma>0</toma></toma3></ide>"), {"remetente", "Regra 460"}},
        {"tomador recebedor ausente", ct("<ide><toma3><toma>2</toma></toma3></ide>"), {"recebedor", "Regra 462"}},
        {"emitente em outro estado",
         QByteArray("<CTe><infCte><emit><CNPJ>11222333000181</CNPJ><IE>111222330446</IE><enderEmit><cMun>4106902"
                    "</cMun><UF>SP</UF></enderEmit></emit></infCte></CTe>"),
         {"cadastro da empresa", "de PR", "Regra 712"}},
        {"destinatário em outro estado", ct("<dest><enderDest><cMun>3550308</cMun><UF>PR</UF></enderDest></dest>"),
         {"Destinatário", "Regra 424"}},
        {"destinatário no exterior", ct("<dest><enderDest><cMun>9999999</cMun><UF>EX</UF></enderDest></dest>"), {}},
        {"expedidor em outro estado", ct("<exped><enderExped><cMun>3550308</cMun><UF>PR</UF></enderExped></exped>"),
         {"Expedidor", "Regra 431"}},
        {"recebedor em outro estado", ct("<receb><enderReceb><cMun>3550308</cMun><UF>PR</UF></enderReceb></receb>"),
         {"Recebedor", "Regra 439"}},
        {"emissão em outro estado", ct("<ide><cMunEnv>3550308</cMunEnv><UFEnv>MG</UFEnv></ide>"),
         {"\"Local Emissão\"", "Regra 493"}},
        {"fim em outro estado", ct("<ide><cMunFim>3550308</cMunFim><UFFim>RJ</UFFim></ide>"),
         {"\"Local Termino do Frete\"", "Regra 414"}},
        {"manifesto com CPF do emitente errado", QByteArray("<MDFe><infMDFe><emit><CPF>12345678900</CPF></emit></infMDFe></MDFe>"),
         {"cadastro da empresa", "Regra 210"}},
        {"manifesto com CNPJ do emitente errado", QByteArray("<MDFe><infMDFe><emit><CNPJ>11222333000180</CNPJ></emit></infMDFe></MDFe>"),
         {"cadastro da empresa", "Regra 207"}},
        {"manifesto de emitente em outro estado",
         QByteArray("<MDFe><infMDFe><emit><IE>111222330446</IE><enderEmit><cMun>5300108</cMun><UF>GO</UF></enderEmit>"
                    "</emit></infMDFe></MDFe>"),
         {"de DF", "Regra 407"}},
        {"carregamento em outro estado",
         QByteArray("<MDFe><infMDFe><ide><UFIni>SP</UFIni><infMunCarrega><cMunCarrega>4106902</cMunCarrega></infMunCarrega>"
                    "</ide></infMDFe></MDFe>"),
         {"\"Local Carregamento\"", "Regra 456"}},
        {"carregamento repetido",
         QByteArray("<MDFe><infMDFe><ide><UFIni>PR</UFIni><infMunCarrega><cMunCarrega>4106902</cMunCarrega></infMunCarrega>"
                    "<infMunCarrega><cMunCarrega>4106902</cMunCarrega></infMunCarrega></ide></infMDFe></MDFe>"),
         {"4106902", "Regra 685"}},
        {"manifesto com a chave dos seus campos", mdfePropria("2026-05-12"), {}},
        {"manifesto com a chave de outro mês", mdfePropria("2026-06-12"), {"não confere com o documento", "Regra 227"}},
        {"manifesto com chave de dígito errado",
         QByteArray("<MDFe><infMDFe Id=\"MDFe") + DigitoTrocado(mdf).toUtf8() + "\"><ide/></infMDFe></MDFe>",
         {"MDF-e", "Regra 253"}},
        // The series reserved, at both ends and just outside them.
        {"série 889", ct("<ide><serie>889</serie></ide>"), {}},
        {"série 890", ct("<ide><serie>890</serie></ide>"), {"890", "Regra 670"}},
        {"série 899", ct("<ide><serie>899</serie></ide>"), {"899", "Regra 670"}},
        {"série 900", ct("<ide><serie>900</serie></ide>"), {}},
        {"tomador outro que é o remetente",
         ct("<rem><CNPJ>24681357000140</CNPJ><IE>ISENTO</IE></rem><toma4><CNPJ>24681357000140</CNPJ><IE>isento</IE></toma4>"),
         {"remetente", "Regra 799"}},
        {"tomador outro com o CNPJ do remetente e outra IE",
         ct("<rem><CNPJ>24681357000140</CNPJ><IE>ISENTO</IE></rem><toma4><CNPJ>24681357000140</CNPJ><IE>123</IE></toma4>"), {}},
        // The issue against the clock, with the five minutes the authority allows.
        {"emitido agora", ct("<ide><dhEmi>" + emissao(0) + "</dhEmi></ide>"), {}},
        {"emitido daqui a quatro minutos", ct("<ide><dhEmi>" + emissao(4 * 60) + "</dhEmi></ide>"), {}},
        {"emitido daqui a seis minutos", ct("<ide><dhEmi>" + emissao(6 * 60) + "</dhEmi></ide>"), {"posterior", "Regra 212"}},
        {"manifesto emitido amanhã",
         ("<MDFe><infMDFe><ide><dhEmi>" + emissao(24 * 3600) + "</dhEmi></ide></infMDFe></MDFe>").toUtf8(),
         {"MDF-e", "Regra 212"}},
        // The freight's instalments: in order from 001, due from the issue on, each after the one before.
        {"parcelas em ordem", pagamento({{"001", "2026-05-12"}, {"002", "2026-06-12"}}), {}},
        {"parcela fora da numeração", pagamento({{"002", "2026-05-12"}}), {"002", "Regra 735"}},
        {"parcela antes da emissão", pagamento({{"001", "2026-05-11"}}), {"11/05/2026", "Regra 736"}},
        {"parcela antes da anterior", pagamento({{"001", "2026-06-12"}, {"002", "2026-06-11"}}), {"11/06/2026", "Regra 737"}},
        {"chave própria de dígito errado",
         QByteArray("<CTe><infCte Id=\"CTe") + DigitoTrocado(cte1).toUtf8() + "\"><ide/></infCte></CTe>",
         {DigitoTrocado(cte1), "Regra 253"}},
        // An issuer under a CPF: its key carries the CPF with the three zeros before it.
        {"manifesto de emitente pessoa física com a chave dos seus campos", mdfeDoCpf("12345678909", "12345678909"), {}},
        {"manifesto de emitente pessoa física com a chave de outro CPF", mdfeDoCpf("12345678909", "52998224725"),
         {"não confere com o documento", "Regra 227"}},
        // A carrier providing the service gives its RNTRC; a shop's own cargo need not.
        {"prestador com RNTRC", rodo("1", "<infANTT><RNTRC>12345678</RNTRC></infANTT>"), {}},
        {"prestador sem RNTRC", rodo("1", ""), {"\"RNTRC\"", "\"Tp.Emitente\" 1", "Regra 688"}},
        {"prestador com o grupo da ANTT sem RNTRC", rodo("1", "<infANTT><infContratante><CNPJ>11222333000181</CNPJ>"
                                                             "</infContratante></infANTT>"),
         {"\"RNTRC\"", "Regra 688"}},
        {"carga própria sem RNTRC", rodo("2", ""), {}},
        // The contractor responsible for the insurance is named by its document.
        {"seguro do emitente sem documento", seguro("1", ""), {}},
        {"seguro do contratante sem documento", seguro("2", ""), {"\"Cnpj.Resp.Seg.\"", "Regra 542"}},
        {"seguro do contratante com CNPJ", seguro("2", "<CNPJ>11222333000181</CNPJ>"), {}},
        {"seguro do contratante com CPF", seguro("2", "<CPF>12345678909</CPF>"), {}},
        // The kind of carrier of a shop's own cargo.
        {"carga própria com veículo próprio sem tipo", propria("", ""), {}},
        {"carga própria com veículo próprio e tipo", propria("2", ""), {"\"Tp.Transp.\" 2", "Regra 458"}},
        {"carga própria com veículo do próprio emitente no proprietário", propria("", MdfeInstall::kCnpjEmitente), {}},
        {"carga própria com veículo de terceiro, TAC", propria("2", "12345678909"), {}},
        {"carga própria com veículo de terceiro, ETC", propria("1", "24681357000140"), {"\"2 - TAC\"", "Regra 454"}},
        {"carga própria com veículo de terceiro sem tipo", propria("", "12345678909"), {"\"Tp.Transp.\"", "Regra 454"}},
        {"prestador com veículo de terceiro, ETC", rodo("1", "<infANTT><RNTRC>12345678</RNTRC></infANTT><veicTracao><prop>"
                                                             "<CNPJ>24681357000140</CNPJ></prop></veicTracao>", "1"),
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ConfereRecusaRegras(c.pedido, c.recusa);
    }
}

// The payment of the freight of a full load (302), as the request carries it: one document, of a
// carrier (tpEmit 1, or 3 for the global CT-e) or of a shop's own cargo with the kind of carrier
// written; not of two documents, nor of a shop's own cargo on its own truck (no tpTransp).
TEST(RegrasPedidoMontado, PagamentoDaCargaLotacao)
{
    const QString cte1 = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "5");
    const QString cte2 = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "6");
    const QString nf1 = MdfeInstall::Chave("1", "9"), nf2 = MdfeInstall::Chave("1", "10");
    auto infCte = [](const QString& k) { return "<infCTe><chCTe>" + k + "</chCTe></infCTe>"; };
    auto infNfe = [](const QString& k) { return "<infNFe><chNFe>" + k + "</chNFe></infNFe>"; };
    // A manifest of this issuer type and kind of carrier (a tractor of another owner with it),
    // these documents, the predominant product's NCM, and the payment group when pago.
    auto md = [](const char* tpEmit, const char* tpTransp, const QString& docs, bool pago) {
        const bool terceiro = *tpTransp != '\0';
        return (QString("<MDFe><infMDFe><ide><tpEmit>") + tpEmit + "</tpEmit>" +
                (terceiro ? QString("<tpTransp>") + tpTransp + "</tpTransp>" : QString()) + "</ide><emit><CNPJ>" +
                MdfeInstall::kCnpjEmitente + "</CNPJ>" + kIeEmitente + "</emit><infModal><rodo><infANTT><RNTRC>12345678</RNTRC>" +
                (pago ? "<infPag><CNPJ>11222333000181</CNPJ></infPag>" : "") + "</infANTT><veicTracao><placa>ABC1D23</placa>" +
                (terceiro ? "<prop><CPF>12345678909</CPF></prop>" : "") +
                "</veicTracao></rodo></infModal><infDoc><infMunDescarga>" + docs +
                "</infMunDescarga></infDoc>" + SeguroDoPrestador(tpEmit) + "<prodPred><NCM>12019000</NCM></prodPred></infMDFe></MDFe>")
            .toUtf8();
    };
    struct Caso {
        const char* nome;
        QByteArray pedido;
        QStringList recusa;
    };
    const std::vector<Caso> casos = {
        {"prestador, um CT-e, sem pagamento", md("1", "", infCte(cte1), false),
         {"\"Pagamento do Frete\"", "\"Tp.Emitente\" 1", "Regra 302"}},
        {"prestador, um CT-e, com pagamento", md("1", "", infCte(cte1), true), {}},
        {"prestador, dois CT-e, sem pagamento", md("1", "", infCte(cte1) + infCte(cte2), false), {}},
        {"CT-e globalizado, um CT-e, sem pagamento", md("3", "", infCte(cte1), false), {"\"Tp.Emitente\" 3", "Regra 302"}},
        {"CT-e globalizado, um CT-e, com pagamento", md("3", "", infCte(cte1), true), {}},
        {"carga própria de TAC, uma NF-e, sem pagamento", md("2", "2", infNfe(nf1), false),
         {"\"Pagamento do Frete\"", "\"Tp.Transp.\" 2", "Regra 302"}},
        {"carga própria de TAC, uma NF-e, com pagamento", md("2", "2", infNfe(nf1), true), {}},
        {"carga própria de TAC, duas NF-e, sem pagamento", md("2", "2", infNfe(nf1) + infNfe(nf2), false), {}},
        {"carga própria em veículo próprio, uma NF-e, sem pagamento", md("2", "", infNfe(nf1), false), {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ConfereRecusaRegras(c.pedido, c.recusa);
    }
}

// Rules checked against the program's own IBGE list and the request itself: every municipality
// the CT-e, the MDF-e and the closing carry is in the list (its first and last codes pass, the
// codes just beside them and one inside a state are refused naming the box); a normal CT-e
// carries its documents, 2000 at most; the taker's IE indicator agrees with its IE; an event is
// no later than the clock; the CT-e's own key is of model 57; the closing's municipality is in
// the state the event names.
TEST(RegrasPedidoMontado, MunicipiosDoIbgeDocumentosEIndicadores)
{
    auto ct = [](const QString& corpo, const QString& id = {}) {
        return ("<CTe><infCte" + (id.isEmpty() ? QString() : " Id=\"CTe" + id + "\"") + ">" + corpo + "</infCte></CTe>")
            .toUtf8();
    };
    auto md = [](const QString& corpo) { return ("<MDFe><infMDFe>" + corpo + "</infMDFe></MDFe>").toUtf8(); };
    auto encerra = [](const char* cUF, const char* cMun) {
        return (QString("<eventoMDFe><infEvento><detEvento><evEncMDFe><cUF>") + cUF + "</cUF><cMun>" + cMun +
                "</cMun></evEncMDFe></detEvento></infEvento></eventoMDFe>")
            .toUtf8();
    };
    // A normal CT-e of a normal service carrying these documents.
    auto normal = [&ct](const QString& docs) {
        return ct("<ide><tpCTe>0</tpCTe><tpServ>0</tpServ></ide><infCTeNorm><infCarga/>" + docs + "</infCTeNorm>");
    };
    auto papeis = [](int n) {
        QString x = "<infDoc>";
        for (int i = 0; i < n; ++i)
            x += "<infNF/>";
        return x + "</infDoc>";
    };
    // The taker (toma3 0: the sender) with this indicator and IE.
    auto tomador = [&ct](const char* indicador, const char* ie) {
        return ct(QString("<ide><indIEToma>") + indicador + "</indIEToma><toma3><toma>0</toma></toma3></ide><rem><IE>" +
                  ie + "</IE></rem>");
    };
    // An event dated so many seconds from now, as the writers write it.
    auto evento = [](const char* raiz, int segundos) {
        return (QString("<") + raiz + "><infEvento><dhEvento>" +
                clk::Now().addSecs(segundos).toString("yyyy-MM-ddTHH:mm:ss") + "-03:00</dhEvento></infEvento></" + raiz + ">")
            .toUtf8();
    };
    const QString nf = MdfeInstall::Chave("1", "9");
    const QString mdf = *mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "5");
    const QString cte = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "5");
    struct Caso {
        const char* nome;
        QByteArray pedido;
        QStringList recusa;
    };
    const std::vector<Caso> casos = {
        {"municípios do CT-e do primeiro ao último da tabela",
         ct("<ide><cMunEnv>3550308</cMunEnv><UFEnv>SP</UFEnv><cMunIni>1100015</cMunIni><UFIni>RO</UFIni><cMunFim>"
            "5300108</cMunFim><UFFim>DF</UFFim></ide><emit><IE>111222330446</IE><enderEmit><cMun>3550308</cMun>"
            "<UF>SP</UF></enderEmit></emit>"
            "<rem><enderReme><cMun>1100015</cMun><UF>RO</UF></enderReme></rem><dest><enderDest><cMun>9999999</cMun>"
            "<UF>EX</UF></enderDest></dest>"),
         {}},
        {"emitente", ct("<emit><IE>111222330446</IE><enderEmit><cMun>3550309</cMun><UF>SP</UF></enderEmit></emit>"),
         {"3550309", "\"Cód.IBGE\" do cadastro da empresa (emitente)", "tabela do IBGE", "Regra 713"}},
        {"remetente antes do primeiro", ct("<rem><enderReme><cMun>1100014</cMun><UF>RO</UF></enderReme></rem>"),
         {"1100014", "\"Cód.IBGE\" do Remetente", "Regra 532"}},
        {"destinatário depois do último", ct("<dest><enderDest><cMun>5300109</cMun><UF>DF</UF></enderDest></dest>"),
         {"5300109", "\"Cód.IBGE\" do Destinatário", "Regra 533"}},
        {"expedidor", ct("<exped><enderExped><cMun>4199999</cMun><UF>PR</UF></enderExped></exped>"),
         {"\"Cód.IBGE\" do Expedidor", "Regra 534"}},
        {"recebedor", ct("<receb><enderReceb><cMun>4199999</cMun><UF>PR</UF></enderReceb></receb>"),
         {"\"Cód.IBGE\" do Recebedor", "Regra 535"}},
        {"tomador outro", ct("<ide><toma4><enderToma><cMun>4199999</cMun><UF>PR</UF></enderToma></toma4></ide>"),
         {"\"Cód.IBGE\" do Tomador", "Regra 536"}},
        {"local de emissão", ct("<ide><cMunEnv>3550309</cMunEnv><UFEnv>SP</UFEnv></ide>"), {"\"Local Emissão\"", "Regra 537"}},
        {"início", ct("<ide><cMunIni>3550309</cMunIni><UFIni>SP</UFIni></ide>"), {"\"Local Inicio do Frete\"", "Regra 541"}},
        {"fim", ct("<ide><cMunFim>3550309</cMunFim><UFFim>SP</UFFim></ide>"), {"\"Local Termino do Frete\"", "Regra 542"}},
        {"municípios do MDF-e na tabela",
         md("<ide><UFIni>RO</UFIni><infMunCarrega><cMunCarrega>1100015</cMunCarrega></infMunCarrega></ide><emit>"
            "<IE>111222330446</IE><enderEmit><cMun>3550308</cMun><UF>SP</UF></enderEmit></emit><infDoc><infMunDescarga><cMunDescarga>5300108</cMunDescarga>"
            "<infNFe><chNFe>" + nf + "</chNFe></infNFe></infMunDescarga></infDoc>"),
         {}},
        {"emitente do manifesto", md("<emit><IE>111222330446</IE><enderEmit><cMun>3550309</cMun><UF>SP</UF></enderEmit></emit>"),
         {"\"Cód.IBGE\" do cadastro da empresa (emitente)", "Regra 408"}},
        {"carregamento", md("<ide><infMunCarrega><cMunCarrega>1100014</cMunCarrega></infMunCarrega></ide>"),
         {"1100014", "\"Local Carregamento\"", "Regra 405"}},
        {"descarga",
         md("<infDoc><infMunDescarga><cMunDescarga>5300109</cMunDescarga><infNFe><chNFe>" + nf +
            "</chNFe></infNFe></infMunDescarga></infDoc>"),
         {"5300109", "\"Municipio de Descarga\"", "Regra 406"}},
        // Boa Esperança do Norte (MT), installed on 01/01/2025, in every place of a CT-e, of an
        // MDF-e and of a closing; the code beside it is no municipality's.
        {"CT-e todo em município instalado em 2025",
         ct("<ide><cMunEnv>5101837</cMunEnv><UFEnv>MT</UFEnv><cMunIni>5101837</cMunIni><UFIni>MT</UFIni><cMunFim>"
            "5101837</cMunFim><UFFim>MT</UFFim></ide><emit><IE>00130000019</IE><enderEmit><cMun>5101837</cMun><UF>MT</UF></enderEmit></emit>"
            "<rem><enderReme><cMun>5101837</cMun><UF>MT</UF></enderReme></rem><exped><enderExped><cMun>5101837</cMun>"
            "<UF>MT</UF></enderExped></exped><receb><enderReceb><cMun>5101837</cMun><UF>MT</UF></enderReceb></receb>"
            "<dest><enderDest><cMun>5101837</cMun><UF>MT</UF></enderDest></dest>"),
         {}},
        {"tomador outro no município de 2025",
         ct("<ide><toma4><enderToma><cMun>5101837</cMun><UF>MT</UF></enderToma></toma4></ide>"), {}},
        {"destinatário ao lado do município de 2025",
         ct("<dest><enderDest><cMun>5101838</cMun><UF>MT</UF></enderDest></dest>"),
         {"5101838", "\"Cód.IBGE\" do Destinatário", "Regra 533"}},
        {"MDF-e carregando e descarregando no município de 2025",
         md("<ide><UFIni>MT</UFIni><infMunCarrega><cMunCarrega>5101837</cMunCarrega></infMunCarrega></ide><emit>"
            "<IE>00130000019</IE><enderEmit><cMun>5101837</cMun><UF>MT</UF></enderEmit></emit><infDoc><infMunDescarga>"
            "<cMunDescarga>5101837</cMunDescarga><infNFe><chNFe>" + nf + "</chNFe></infNFe></infMunDescarga></infDoc>"),
         {}},
        {"encerramento no município de 2025", encerra("51", "5101837"), {}},
        {"encerramento na sua UF", encerra("35", "3550308"), {}},
        {"encerramento em município que não existe", encerra("35", "3550309"),
         {"3550309", "município do encerramento", "Regra 714"}},
        {"encerramento em município de outra UF", encerra("41", "3550308"), {"de SP", "encerramento é PR", "Regra 614"}},
        // The documents of a normal service.
        {"normal com uma NF-e", normal("<infDoc><infNFe><chave>" + nf + "</chave></infNFe></infDoc>"), {}},
        {"normal sem documentos", normal(""), {"\"Notas Fiscais - Chave de aceso\"", "Regra 693"}},
        {"normal com 2000 documentos", normal(papeis(2000)), {}},
        {"normal com 2001 documentos", normal(papeis(2001)), {"2001", "Regra 601"}},
        // The taker's IE against its indicator.
        {"contribuinte com IE", tomador("1", "110042490114"), {}},
        {"contribuinte sem IE", tomador("1", ""), {"\"IE\" do tomador", "Regra 481"}},
        {"contribuinte com ISENTO", tomador("1", "ISENTO"), {"\"IE\" do tomador", "Regra 481"}},
        {"isento com ISENTO", tomador("2", "isento"), {}},
        {"isento com IE", tomador("2", "110042490114"), {"110042490114", "Regra 482"}},
        {"não contribuinte sem IE", tomador("9", ""), {}},
        {"tomador outro contribuinte sem IE",
         ct("<ide><indIEToma>1</indIEToma><toma4><toma>4</toma><IE/></toma4></ide>"), {"Regra 481"}},
        // An event against the clock, with the five minutes the authority allows.
        {"evento daqui a quatro minutos", evento("eventoCTe", 4 * 60), {}},
        {"evento de CT-e daqui a seis minutos", evento("eventoCTe", 6 * 60), {"O evento do CT-e", "Regra 635"}},
        {"evento de MDF-e amanhã", evento("eventoMDFe", 24 * 3600), {"O evento do MDF-e", "Regra 635"}},
        // The CT-e's own key.
        {"chave própria de CT-e", ct("<ide/>", cte), {}},
        {"chave própria de MDF-e", ct("<ide/>", mdf), {mdf, "modelo 58", "Regra 732"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ConfereRecusaRegras(c.pedido, c.recusa);
    }
}

// The CFOP against the journey (the issuer in SP): 5 inside a state, 6 across a state line,
// 7 to abroad; a service starting outside SP takes 5932 or 6932. The SP to MG service
// keyed 5353 is refused naming "CFOP" and the states.
TEST(RegrasCfop, CfopContraAPrestacao)
{
    struct Caso {
        const char *cfop, *ini, *fim;
        int regra;  // 0: kept
    };
    const Caso casos[] = {
        {"5353", "SP", "SP", 0},   {"6353", "SP", "MG", 0},   {"7358", "SP", "EX", 0},   {"5932", "PR", "PR", 0},
        {"6932", "PR", "SC", 0},   {"6932", "RS", "AM", 0},   {"5353", "SP", "MG", 519}, {"6353", "SP", "SP", 519},
        {"7358", "SP", "RJ", 519}, {"6353", "SP", "EX", 519}, {"5932", "PR", "SC", 519}, {"6932", "PR", "PR", 519},
        {"5353", "PR", "PR", 524}, {"6353", "PR", "SC", 524}, {"6353", "MG", "SP", 524}, {"5932", "MG", "MG", 0},
        {"6353", "sp", "mg", 0},
        // The CFOP of a service started in another state, for one started in the issuer's.
        {"5932", "SP", "SP", 908}, {"6932", "SP", "MG", 908},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.cfop) + " " + c.ini + "-" + c.fim);
        int regra = 0;
        const QString recusa = nfe::RecusaCfopPrestacao(c.cfop, c.ini, c.fim, "SP", &regra);
        EXPECT_EQ(recusa.isEmpty(), c.regra == 0) << recusa.toStdString();
        EXPECT_EQ(regra, c.regra);
        if (c.regra) {
            EXPECT_TRUE(recusa.contains("\"CFOP\"")) << recusa.toStdString();
            EXPECT_TRUE(recusa.contains(QString(c.ini).toUpper())) << recusa.toStdString();
        }
    }
    // A CFOP or a journey not yet typed is the boxes' to ask for.
    EXPECT_TRUE(nfe::RecusaCfopPrestacao("", "SP", "MG", "SP").isEmpty());
    EXPECT_TRUE(nfe::RecusaCfopPrestacao("5353", "", "MG", "SP").isEmpty());
}

TEST_F(RegrasCte, CfopDaPrestacaoNoPedido)
{
    const std::vector<CasoRegra> casos = {
        {"SP para MG com 6353", {{"cfop", "6353"}, {"nmcidfim", "06200BELO HORIZONTE"}, {"ufcidfim", "MG31"}}, {}},
        {"SP para MG com 5353", {{"cfop", "5353"}, {"nmcidfim", "06200BELO HORIZONTE"}, {"ufcidfim", "MG31"}},
         {"\"CFOP\"", "5353", "de SP para MG", "Regra 519"}},
        {"início no PR, fora do estado do emitente",
         {{"cfop", "6353"}, {"nmcidini", "06902CURITIBA"}, {"ufcidini", "PR41"}, {"nmcidfim", "50308SAO PAULO"},
          {"ufcidfim", "SP35"}},
         {"\"CFOP\"", "6932", "Regra 524"}},
        {"início no PR com 6932",
         {{"cfop", "6932"}, {"nmcidini", "06902CURITIBA"}, {"ufcidini", "PR41"}, {"nmcidfim", "50308SAO PAULO"},
          {"ufcidfim", "SP35"}},
         {}},
    };
    int numero = 40;
    for (const CasoRegra& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nr = QString::number(++numero);
        inst.conhecimentoCompleto(nr, c.colunas);
        const auto r = gera(nr);
        ConfereResultado(r.ok, r.erro, r.caminho, c.recusa);
    }
    // The preview the clerk prints is no request: it is written unchecked.
    const auto previa = gera("42", "S");
    EXPECT_TRUE(previa.ok) << previa.erro.toStdString();
    EXPECT_TRUE(fs::FileExists(previa.caminho));
}

// The border table: every state has its neighbours, each pair both ways, none of itself.
TEST(RegrasPercurso, TabelaDeDivisas)
{
    const QStringList estados{"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                              "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    int pares = 0;
    for (const QString& uf : estados) {
        SCOPED_TRACE(uf.toStdString());
        ASSERT_FALSE(nfe::UfsVizinhas(uf).isEmpty());
        EXPECT_FALSE(nfe::UfsVizinhas(uf).contains(uf));
        for (const QString& v : nfe::UfsVizinhas(uf)) {
            EXPECT_TRUE(estados.contains(v)) << v.toStdString();
            EXPECT_TRUE(nfe::UfsVizinhas(v).contains(uf)) << v.toStdString();
            ++pares;
        }
    }
    EXPECT_EQ(pares, 2 * 51);  // the Brazilian states share 51 borders
    const std::map<QString, QStringList> conhecidas{
        {"SP", {"MG", "MS", "PR", "RJ"}},
        {"PR", {"MS", "SC", "SP"}},
        {"BA", {"AL", "ES", "GO", "MG", "PE", "PI", "SE", "TO"}},
        {"DF", {"GO", "MG"}},
        {"RS", {"SC"}},
        {"AP", {"PA"}},
        {"MG", {"BA", "DF", "ES", "GO", "MS", "RJ", "SP"}},
        {"TO", {"BA", "GO", "MA", "MT", "PA", "PI"}},
    };
    for (const auto& [uf, vizinhas] : conhecidas)
        EXPECT_EQ(nfe::UfsVizinhas(uf), vizinhas) << uf.toStdString();
    EXPECT_TRUE(nfe::UfsVizinhas("XX").isEmpty());
    EXPECT_EQ(nfe::UfsVizinhas(" sp "), nfe::UfsVizinhas("SP"));
}

TEST(RegrasPercurso, EstradaEstadoAEstado)
{
    struct Caso {
        QStringList estrada;
        QString par;  // the pair named; empty: kept
    };
    const std::vector<Caso> casos = {
        {{"PR", "SP", "MG", "BA"}, {}},
        {{"SP", "SP"}, {}},
        {{"PR", "PR", "SP", "SP", "RJ"}, {}},  // consecutive equal states
        {{"RS", "SC", "PR", "SP", "MG", "GO", "TO", "PA", "AP"}, {}},
        {{"AC", "RO", "MT", "GO", "DF"}, {}},
        {{"PR", "SP", "BA"}, "SP e BA"},
        {{"PR", "BA"}, "PR e BA"},
        {{"RS", "PR"}, "RS e PR"},
        {{"SP", "MG", "DF", "BA"}, "DF e BA"},
        {{"sp", "rj", "es", "ba"}, {}},
        {{"SP", "EX"}, {}},
        {{"SP", "", "RJ"}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.estrada.join(",").toStdString());
        const QString recusa = nfe::RecusaPercurso(c.estrada);
        if (c.par.isEmpty()) {
            EXPECT_TRUE(recusa.isEmpty()) << recusa.toStdString();
        } else {
            EXPECT_TRUE(recusa.contains(c.par)) << recusa.toStdString();
            EXPECT_TRUE(recusa.contains("\"UF Percurso\"")) << recusa.toStdString();
        }
    }
}

// The manifest: loading in PR, unloading in BA, the route keyed as SP only is refused
// naming "Percurso" and the pair that does not meet; with MG added it is written.
TEST_F(RegrasMdfe, PercursoDoManifesto)
{
    struct Caso {
        const char* nome;
        QStringList rota;
        QStringList recusa;
    };
    const std::vector<Caso> casos = {
        {"PR, SP, BA", {"SP"}, {"Percurso", "PR, SP, BA", "SP e BA", "Regra 663"}},
        {"PR, BA sem percurso", {}, {"Percurso", "PR e BA", "Regra 663"}},
        {"PR, SP, MG, BA", {"SP", "MG"}, {}},
        {"estados de carga e descarga repetidos na rota", {"PR", "SP", "MG", "BA"}, {}},
    };
    int numero = 60;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nr = QString::number(++numero);
        inst.manifesto(nr, {{"ufini", "41PR"}, {"cidini", "06902CURITIBA"}, {"ufdesc", "29BA"}});
        inst.banco()->Execute("delete from mdfufper where mdfnr = ?", {nr});
        for (const QString& uf : c.rota)
            inst.linha("mdfufper", {{"serie", "1"}, {"mdfnr", nr}, {"ufper", uf}});
        inst.documento(nr, MdfeInstall::Chave("1", "5" + nr), "29BA", "27408SALVADOR", 100, 10);
        const auto r = gera(nr);
        ConfereResultado(r.ok, r.erro, r.caminho, c.recusa);
    }
}

// A full load of one document carried by a truck of another owner (the kind of carrier written)
// for a shop's own cargo needs the predominant product's NCM (301), typed with its dots, and the
// payment of the freight (302); two documents, or the shop's own truck (no kind of carrier),
// need neither.
TEST_F(RegrasMdfe, NcmDoProdutoPredominanteDaCargaLotacao)
{
    struct Caso {
        const char* nome;
        bool terceiro;  // the tractor's owner another company
        int documentos;
        QVariantMap colunas;
        bool pagamento;  // keyed in "Pagamento do Frete"
        QStringList recusa;
    };
    const QVariantMap ncm{{"NCM", "1201.90.00"}};
    const std::vector<Caso> casos = {
        {"veículo de terceiro, uma NF-e, sem NCM", true, 1, {}, true, {"\"NCM\"", "carga lotação", "Regra 301"}},
        {"veículo de terceiro, uma NF-e, sem o produto", true, 1, {{"DsPro", ""}}, true, {"\"NCM\"", "Regra 301"}},
        {"veículo de terceiro, uma NF-e, NCM e pagamento", true, 1, ncm, true, {}},
        {"veículo de terceiro, uma NF-e, sem pagamento", true, 1, ncm, false,
         {"\"Pagamento do Frete\"", "carga lotação", "\"Tp.Transp.\" 2", "Regra 302"}},
        {"veículo de terceiro, uma NF-e, sem NCM nem pagamento", true, 1, {}, false, {"Regra 30"}},
        {"veículo de terceiro, duas NF-e, sem NCM nem pagamento", true, 2, {}, false, {}},
        {"veículo próprio, uma NF-e, sem NCM nem pagamento", false, 1, {}, false, {}},
    };
    int numero = 120;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nr = QString::number(++numero);
        QVariantMap colunas{{"tpemit", "2"}, {"tptransp", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}};
        colunas.insert(c.colunas);
        inst.manifesto(nr, colunas);
        if (c.terceiro)
            inst.proprietario(nr, QString::fromUtf8("Tração"), "24681357000140", "123456", "2 - Outros");
        for (int d = 0; d < c.documentos; ++d)
            inst.documento(nr, MdfeInstall::Chave("1", nr + QString::number(d)), "41PR", "06902CURITIBA", 5, 1);
        if (c.pagamento)
            inst.pagamento(nr);
        const auto r = gera(nr);
        ConfereResultado(r.ok, r.erro, r.caminho, c.recusa);
        if (r.ok) {
            EXPECT_EQ(MdfeXmlInstall::Le(r.caminho).contains("<infPag>"), c.pagamento);
        }
    }
}

// A manifest counting a document twice, a driver named twice (masked and bare), a
// shop's own cargo manifest with a CT-e: refused before anything reaches the monitor.
TEST_F(RegrasMdfe, DocumentosECondutoresRepetidos)
{
    struct Caso {
        const char* nome;
        QStringList chaves, condutores;
        QStringList recusa;
    };
    const QString nf1 = MdfeInstall::Chave("1", "901"), nf2 = MdfeInstall::Chave("1", "902");
    const QString cte = MdfeInstall::Chave("1", "903", "57");
    const std::vector<Caso> casos = {
        // The manifest has its driver 123.456.789-09 already.
        {"duas NF-e, dois condutores", {nf1, nf2}, {"529.982.247-25"}, {}},
        {"o condutor já listado, sem máscara", {nf1}, {"12345678909"}, {"12345678909", "Regra 577"}},
        {"a mesma NF-e duas vezes", {nf1, nf2, nf1}, {}, {nf1, "duas vezes", "Regra 669"}},
        {"o mesmo condutor com e sem máscara", {nf1}, {"529.982.247-25", "52998224725"},
         {"52998224725", "\"Cpf Motorista\"", "Regra 577"}},
        {"carga própria com um CT-e", {nf1, cte}, {}, {"Tp.Emitente 2", "CT-e"}},
    };
    int numero = 90;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nr = QString::number(++numero);
        inst.manifesto(nr, {{"tpemit", "2"}, {"vrcarga", 18000.0}});
        for (const QString& k : c.chaves)
            inst.documento(nr, k, "41PR", "06902CURITIBA", 9000, 10);
        for (const QString& cpf : c.condutores)
            inst.linha("MDFmot", {{"serie", "1"}, {"mdfnr", nr}, {"cpf", cpf}, {"nmmot", "PEDRO"}});
        const auto r = gera(nr);
        ConfereResultado(r.ok, r.erro, r.caminho, c.recusa);
    }
}

// Every party of the manifest with its rule, each named by its box: the contractor, the
// driver, the owners, the toll voucher's supplier and payer, the insurance, the payment's
// responsible, its CIOT's and its institution; and the documents' keys.
TEST_F(RegrasMdfe, DocumentosDasPartesEChaves)
{
    struct Caso {
        const char* nome;
        std::function<void(const QString& nr)> monta;
        QStringList recusa;
    };
    auto cab = [this](const QString& nr, const char* coluna, const char* valor) {
        inst.banco()->Execute(QStringLiteral("update mdf set %1 = ? where mdfnr = ?").arg(coluna), {valor, nr});
    };
    auto pagamento = [this](const QString& nr, const QString& doc, const QString& ciot, const QString& ipef) {
        mdfe::Pagamento p = MdfeXmlInstall::Pagamento(false, ciot);
        p.documento = doc;
        if (!ipef.isEmpty()) {
            p.pix.clear();
            p.cnpjIpef = ipef;
        }
        inst.pagamento(nr, p);
    };
    const std::vector<Caso> casos = {
        {"todos certos",
         [&](const QString& nr) {
             cab(nr, "cnpjcont", "52998224725");
             inst.proprietario(nr, "Tração", "11.222.333/0001-81");
             pagamento(nr, "529.982.247-25", "11222333000181", {});
         },
         {}},
        // The contractor is carried in the carrier's group, with the payment of the freight.
        {"contratante com dígito errado",
         [&](const QString& nr) {
             cab(nr, "cnpjcont", "11222333000180");
             pagamento(nr, "11222333000181", {}, {});
         },
         {"\"Cnpj Contr/Tomador\"", "Regra 717"}},
        {"contratante pessoa com dígito errado",
         [&](const QString& nr) {
             cab(nr, "cnpjcont", "529.982.247-24");
             pagamento(nr, "11222333000181", {}, {});
         },
         {"\"Cnpj Contr/Tomador\"", "CPF", "Regra 717"}},
        {"condutor com CPF de zeros",
         [&](const QString& nr) {
             inst.linha("MDFmot", {{"serie", "1"}, {"mdfnr", nr}, {"cpf", "000.000.000-00"}, {"nmmot", "PEDRO"}});
         },
         {"\"Cpf Motorista\" do condutor PEDRO", "Regra 645"}},
        {"proprietário do veículo com dígito errado",
         [&](const QString& nr) {
             inst.proprietario(nr, "Tração", "12345678900");
             pagamento(nr, "11222333000181", "11222333000181", {});
         },
         {"do proprietário do veículo JOAO TRANSPORTES", "Regra 718"}},
        {"fornecedor do vale-pedágio com dígito errado",
         [&](const QString& nr) {
             cab(nr, "cnpjfvp", "11222333000180");
             cab(nr, "cnpjpvp", "24681357000140");
             cab(nr, "ncompravp", "123");
             cab(nr, "valorvp", "10");
         },
         {"\"Fornecedor VP\"", "Regra 732"}},
        {"pagador do vale-pedágio com dígito errado",
         [&](const QString& nr) {
             cab(nr, "cnpjfvp", "11222333000181");
             cab(nr, "cnpjpvp", "12345678900");
             cab(nr, "ncompravp", "123");
             cab(nr, "valorvp", "10");
         },
         {"\"Pagador VP\"", "Regra 734"}},
        {"seguradora com dígito errado",
         [&](const QString& nr) {
             cab(nr, "cnpjseg", "11222333000181");
             cab(nr, "cnpjsegur", "24681357000141");
             cab(nr, "nmsegur", "SEGURADORA X");
         },
         {"\"Cnpj.Seguradora\"", "Regra 699"}},
        {"responsável pelo seguro com dígito errado",
         [&](const QString& nr) {
             cab(nr, "cnpjseg", "11222333000180");
             cab(nr, "cnpjsegur", "24681357000140");
             cab(nr, "nmsegur", "SEGURADORA X");
         },
         {"\"Cnpj.Resp.Seg.\"", "Regra 699"}},
        {"responsável pelo pagamento com dígito errado",
         [&](const QString& nr) { pagamento(nr, "11.222.333/0001-80", {}, {}); },
         {QString::fromUtf8("\"Cpf/Cnpj\" do Responsável pelo Pagamento"), "Regra 727"}},
        {"responsável pelo CIOT com dígito errado",
         [&](const QString& nr) { pagamento(nr, "11222333000181", "52998224724", {}); },
         {"\"Cpf/Cnpj Resp. CIOT\"", "Regra 716"}},
        {"instituição de pagamento com dígito errado",
         [&](const QString& nr) { pagamento(nr, "11222333000181", {}, "24681357000141"); },
         {"\"Cnpj Inst. Pagamento\"", "Regra 728"}},
        {"NF-e com dígito errado",
         [&](const QString& nr) {
             inst.documento(nr, DigitoTrocado(MdfeInstall::Chave("1", "7" + nr)), "41PR", "06902CURITIBA", 10, 1);
         },
         {"\"Chave de Acesso da NF-e\"", "Regra 604"}},
        // A carrier's manifest (CT-e only, with the insurance it requires).
        {"CT-e com dígito errado",
         [&](const QString& nr) {
             const QVariantMap seguro = MdfeXmlInstall::Seguro();
             for (auto it = seguro.begin(); it != seguro.end(); ++it)
                 cab(nr, it.key().toLatin1().constData(), it.value().toString().toLatin1().constData());
             cab(nr, "tpemit", "1");
             inst.banco()->Execute("delete from MDFNF where mdfnr = ?", {nr});
             inst.documento(nr, MdfeInstall::Chave("1", "6" + nr, "57"), "41PR", "06902CURITIBA", 10, 1);
             inst.documento(nr, DigitoTrocado(MdfeInstall::Chave("1", "7" + nr, "57")), "41PR", "06902CURITIBA", 10, 1);
         },
         {"um CT-e", "Regra 601"}},
    };
    int numero = 70;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString nr = QString::number(++numero);
        inst.manifesto(nr, {{"tpemit", "2"}});
        inst.documento(nr, MdfeInstall::Chave("1", "8" + nr), "41PR", "06902CURITIBA", 100, 10);
        c.monta(nr);
        const auto r = gera(nr);
        ConfereResultado(r.ok, r.erro, r.caminho, c.recusa);
    }
}

// The events' and the queries' keys: of their own document, with their check digit; the
// event's author is the issuer's CNPJ.
TEST(RegrasEventos, ChavesEAutorDosEventosEConsultas)
{
    const QString cte = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "5");
    const QString mdf = *mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "5");
    auto cabecalho = [](const QString& chave, const QString& cnpj = MdfeInstall::kCnpjEmitente) {
        return mdfe::CabecalhoEvento{chave, "35", "1", cnpj, "2026-05-12T10:00:00-03:00"};
    };
    auto linhas = [](const QStringList& l) { return l.join("\r\n").toUtf8(); };
    struct Caso {
        const char* nome;
        QByteArray pedido;
        QStringList recusa;
    };
    const std::vector<Caso> casos = {
        {"cancelamento de CT-e", cte::PedidoCancelamento(cabecalho(cte), "135260000000001", "DESISTENCIA DO TOMADOR"), {}},
        {"cancelamento de CT-e com dígito errado",
         cte::PedidoCancelamento(cabecalho(DigitoTrocado(cte)), "135260000000001", "DESISTENCIA DO TOMADOR"),
         {"\"Chave de Acesso\" do CT-e", "Regra 236"}},
        {"cancelamento de CT-e com a chave de um MDF-e",
         cte::PedidoCancelamento(cabecalho(mdf), "135260000000001", "DESISTENCIA DO TOMADOR"),
         {"\"Chave de Acesso\" do CT-e", "modelo 58", "Regra 236"}},
        {"cancelamento de CT-e de outro emitente",
         cte::PedidoCancelamento(cabecalho(*cte::ChaveCte("35", "24681357000140", QDate(2026, 5, 12), "1", "5")),
                                 "135260000000001", "DESISTENCIA DO TOMADOR"),
         {"emitido pelo CNPJ 24681357000140", "Regra 632"}},
        {"cancelamento de CT-e de outro estabelecimento da empresa",
         cte::PedidoCancelamento(cabecalho(*cte::ChaveCte("35", "11222333000262", QDate(2026, 5, 12), "1", "5")),
                                 "135260000000001", "DESISTENCIA DO TOMADOR"),
         {}},
        // The event no earlier than the month of its document's key (May 2026).
        {"cancelamento no mês da emissão",
         cte::PedidoCancelamento(mdfe::CabecalhoEvento{cte, "35", "1", MdfeInstall::kCnpjEmitente, "2026-05-01T00:00:00-03:00"},
                                 "135260000000001", "DESISTENCIA DO TOMADOR"),
         {}},
        {"cancelamento antes da emissão",
         cte::PedidoCancelamento(mdfe::CabecalhoEvento{cte, "35", "1", MdfeInstall::kCnpjEmitente, "2026-04-30T23:59:00-03:00"},
                                 "135260000000001", "DESISTENCIA DO TOMADOR"),
         {"30/04/2026", "Regra 634"}},
        {"encerramento de MDF-e antes da emissão",
         mdfe::PedidoEncerramento(mdfe::CabecalhoEvento{mdf, "35", "1", MdfeInstall::kCnpjEmitente, "2025-05-12T10:00:00-03:00"},
                                  "958260000000001", QDate(2026, 5, 13), "41", "06902"),
         {"MDF-e", "Regra 634"}},
        {"encerramento de MDF-e de outro emitente",
         mdfe::PedidoEncerramento(cabecalho(MdfeInstall::Chave("1", "77", "58")), "958260000000001", QDate(2026, 5, 13),
                                  "41", "06902"),
         {"MDF-e de chave", "Regra 632"}},
        {"cancelamento de CT-e com CNPJ do autor errado",
         cte::PedidoCancelamento(cabecalho(cte, "11222333000180"), "135260000000001", "DESISTENCIA DO TOMADOR"),
         {"cadastro da empresa", "Regra 627"}},
        {"cancelamento de MDF-e", mdfe::PedidoCancelamento(cabecalho(mdf), "958260000000001", "DESISTENCIA DA VIAGEM"), {}},
        {"encerramento de MDF-e com a chave de um CT-e",
         mdfe::PedidoEncerramento(cabecalho(cte), "958260000000001", QDate(2026, 5, 13), "41", "06902"),
         {"\"Chave de Acesso\" do MDF-e", "modelo 57", "Regra 236"}},
        {"consulta de CT-e", linhas(nfe::consulta::LinhasPedido(cte, "1", nfe::consulta::Documento::Cte)), {}},
        {"consulta de CT-e com dígito errado",
         linhas(nfe::consulta::LinhasPedido(DigitoTrocado(cte), "1", nfe::consulta::Documento::Cte)),
         {"CT-e consultado", "Regra 236"}},
        {"consulta de MDF-e com a chave de uma NF-e",
         linhas(nfe::consulta::LinhasPedido(MdfeInstall::Chave("1", "9"), "1", nfe::consulta::Documento::Mdfe)),
         {"MDF-e consultado", "modelo 55", "Regra 236"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString recusa = nfe::RecusaEsquema(c.pedido);
        if (c.recusa.isEmpty()) {
            EXPECT_TRUE(recusa.isEmpty()) << recusa.toStdString();
        }
        for (const QString& t : c.recusa)
            EXPECT_TRUE(recusa.contains(t)) << recusa.toStdString() << "\n  sem: " << t.toStdString();
    }
}

// A CT-e written 168 hours after its issue still reaches the authority in time; a second
// later it is too late (rule 228). The clock is the workstation's, fixed here.
TEST(RegrasPedidoMontado, EmissaoDoCteAte168HorasAntes)
{
    clk::TestClock relogio(QDateTime(QDate(2026, 5, 19), QTime(10, 0, 0)));
    auto ct = [](const char* dhEmi) {
        return (QString("<CTe><infCte><ide><dhEmi>") + dhEmi + "</dhEmi></ide></infCte></CTe>").toUtf8();
    };
    struct Caso {
        const char* dhEmi;
        QStringList recusa;
    };
    const Caso casos[] = {
        {"2026-05-12T10:00:00-03:00", {}},
        {"2026-05-12T09:59:59-03:00", {"12/05/2026 09:59", "168 horas", "\"Emissão\"", "F7 Salvar", "Regra 228"}},
        {"2026-05-01T10:00:00-03:00", {"01/05/2026", "Regra 228"}},
        {"2026-05-19T10:04:59-03:00", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dhEmi);
        const QString recusa = nfe::RecusaRegras(ct(c.dhEmi));
        EXPECT_EQ(recusa.isEmpty(), c.recusa.isEmpty()) << recusa.toStdString();
        for (const QString& t : c.recusa)
            EXPECT_TRUE(recusa.contains(t)) << recusa.toStdString() << "\n  sem: " << t.toStdString();
    }
}

// The CT-e's correction letter corrects nothing the law its text quotes forbids (Convênio SINIEF
// 06/89, art. 58-B): the values that set the tax, the parties' registrations and the issue date;
// nor what the CT-e 4.00 manual lists as out of a letter's reach: the document's identity and
// access key, the modal, the keys of the NF-e carried, the complement. Each is refused where the
// request is written, naming the group, the field, what it is and why; what a letter may correct
// goes. Names as the clerk types them: any case, blanks around.
TEST(RegrasEventos, CartaDeCorrecaoDoCteSoNoQueALeiPermite)
{
    const QString cte = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "5");
    const char* const imposto = "58-B, I, do Convênio SINIEF 06/89 não permite corrigir por carta os valores que "
                                "determinam o imposto";
    const char* const cadastro = "58-B, II, do Convênio SINIEF 06/89 não permite corrigir por carta os dados cadastrais";
    const char* const emissao = "58-B, III, do Convênio SINIEF 06/89 não permite corrigir por carta a data de emissão";
    const char* const manual = "MOC CT-e 4.00";
    struct Caso {
        const char *grupo, *campo;
        const char* porque;  // nullptr: corrected
        const char* oque = nullptr;
    };
    const Caso casos[] = {
        // I - the values that set the tax: the service's, its components', the ICMS's, the IBS's
        // and the CBS's, each group of them and each field named under the group around them.
        {"vPrest", "vTPrest", imposto, "os valores da prestação do serviço"},
        {"VPREST", "vRec", imposto, "os valores da prestação do serviço"},
        {"vPrest", "Comp", imposto},
        {"Comp", "vComp", imposto, "o valor de um componente da prestação"},
        {"infCTeNorm", "vTPrest", imposto, "o valor total da prestação do serviço"},
        {"imp", "vRec", imposto, "o valor a receber"},
        {"ICMS", "CST", imposto, "a tributação do ICMS do CT-e"},
        {"ICMS00", "pICMS", imposto},
        {"icms20", "pRedBC", imposto},
        {"ICMS45", "CST", imposto},
        {"ICMS60", "vICMSSTRet", imposto},
        {"ICMS90", "vCred", imposto},
        {"ICMSOutraUF", "vICMSOutraUF", imposto},
        {"ICMSSN", "indSN", imposto},
        {"ICMSUFFim", "pICMSInter", imposto},
        {"imp", "CST", imposto, "a situação tributária, a base, a alíquota ou o valor do ICMS"},
        {"imp", "vBC", imposto},
        {"imp", "pRedBC", imposto},
        {"imp", "PICMS", imposto},
        {"imp", "vICMS", imposto},
        {"imp", "vCred", imposto},
        {"imp", "vBCSTRet", imposto},
        {"imp", "pICMSSTRet", imposto},
        {"imp", "vICMSSTRet", imposto},
        {"imp", "vBCOutraUF", imposto},
        {"imp", "pRedBCOutraUF", imposto},
        {"imp", "pICMSOutraUF", imposto},
        {"imp", "vICMSOutraUF", imposto},
        {"imp", "indSN", imposto},
        {"imp", "vBCUFFim", imposto, "o ICMS devido à UF de término da prestação"},
        {"imp", "pFCPUFFim", imposto},
        {"imp", "pICMSUFFim", imposto},
        {"imp", "pICMSInter", imposto},
        {"imp", "vFCPUFFim", imposto},
        {"imp", "vICMSUFFim", imposto},
        {"imp", "vICMSUFIni", imposto},
        {"IBSCBS", "cClassTrib", imposto, "a tributação do IBS e da CBS"},
        {"gIBSCBS", "vBC", imposto},
        {"gIBSUF", "pIBSUF", imposto},
        {"gIBSMun", "vIBSMun", imposto},
        {"gCBS", "pCBS", imposto},
        // II - the registration that makes another party of the issuer, the taker, the sender or
        // the recipient, and who the taker is.
        {"emit", "CNPJ", cadastro, "o CNPJ, o CPF ou a inscrição estadual do emitente"},
        {"emit", "CPF", cadastro},
        {"emit", "IE", cadastro},
        {"rem", "CNPJ", cadastro, "o CNPJ, o CPF ou a inscrição estadual do remetente"},
        {"Rem", "cpf", cadastro},
        {"rem", "IE", cadastro},
        {"dest", "CNPJ", cadastro, "o CNPJ, o CPF ou a inscrição estadual do destinatário"},
        {"dest", "CPF", cadastro},
        {"dest", "ie", cadastro},
        {"toma4", "CNPJ", cadastro, "o CNPJ, o CPF ou a inscrição estadual do tomador"},
        {"toma4", "CPF", cadastro},
        {"toma", "IE", cadastro},
        {"toma3", "toma", cadastro, "quem é o tomador do serviço"},
        {"toma4", "toma", cadastro},
        {"ide", "toma", cadastro},
        // III - the issue date, under its group or typed under another.
        {"ide", "dhEmi", emissao, "a data e hora de emissão do CT-e"},
        {" ide ", "DHEMI", emissao},
        {"compl", "dhEmi", emissao},
        // The manual's list.
        {"infCte", "versao", manual, "a versão do leiaute do CT-e"},
        {"INFCTE", "id", manual, "o identificador do CT-e (a sua chave de acesso)"},
        {"ide", "cUF", manual, "o código da UF do emitente, parte da chave de acesso"},
        {"ide", "cCT", manual, "o código numérico da chave de acesso"},
        {"ide", "mod", manual, "o modelo do documento, parte da chave de acesso"},
        {"ide", "serie", manual, "a série do CT-e"},
        {"IDE", "Serie", manual, "a série do CT-e"},
        {"ide", "nCT", manual, "o número do CT-e"},
        {"ide", "tpEmis", manual, "a forma de emissão, parte da chave de acesso"},
        {"ide", "cDV", manual, "o dígito verificador da chave de acesso"},
        {"ide", "tpAmb", manual, "o ambiente de autorização"},
        {"ide", "modal", manual, "o modal do transporte"},
        {"infNFe", "chave", manual, "a chave de acesso de uma NF-e transportada"},
        {"InfNFe ", " CHAVE", manual},
        {"infDoc", "chave", manual},
        {"infCteComp", "chCTe", manual, "o CT-e complementado e os valores do complemento"},
        {"vPresComp", "xNome", manual},
        {"compComp", "xNome", manual},
        {"impComp", "infAdFisco", manual},
        // What a letter may correct: a component's name, the tax authority's note, the nature of
        // the service, the CFOP, the parties' names and addresses, a party the law does not name,
        // the cargo, an NF-e's other data, a paper note's own values; a name that only begins
        // like a refused one.
        {"Comp", "xNome", nullptr},
        {"vPrest", "xNome", nullptr},
        {"imp", "vTotTrib", nullptr},
        {"IMP", "VTOTTRIB", nullptr},
        {"imp", "infAdFisco", nullptr},
        {"ide", "natOp", nullptr},
        {"ide", "CFOP", nullptr},
        {"ide", "xMunFim", nullptr},
        {"rem", "xNome", nullptr},
        {"enderDest", "xLgr", nullptr},
        {"toma4", "xNome", nullptr},
        {"compl", "xObs", nullptr},
        {"exped", "CNPJ", nullptr},
        {"receb", "IE", nullptr},
        {"infCarga", "proPred", nullptr},
        {"infCarga", "vCarga", nullptr},
        {"infNFe", "dPrev", nullptr},
        {"infNF", "serie", nullptr},
        {"infNF", "vBC", nullptr},
        {"rodo", "RNTRC", nullptr},
        {"ide", "series", nullptr},
        {"infCte", "chave", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.grupo) + "/" + c.campo);
        const QByteArray pedido = cte::PedidoCarta(mdfe::CabecalhoEvento{cte, "35", "1", MdfeInstall::kCnpjEmitente,
                                                                        "2026-05-12T10:00:00-03:00"},
                                                   1, {cte::ItemCarta{0, 1, "ide", "natOp", "PRESTACAO", ""},
                                                       cte::ItemCarta{0, 1, c.grupo, c.campo, "CORRIGIDO", ""}});
        const QString recusa = nfe::RecusaRegras(pedido);
        // The window asks the same routine at "Salvar".
        EXPECT_EQ(nfe::RecusaCorrecaoCte(c.grupo, c.campo), recusa);
        if (!c.porque) {
            EXPECT_TRUE(recusa.isEmpty()) << recusa.toStdString();
            continue;
        }
        EXPECT_TRUE(recusa.startsWith(Q("Erro! A carta de correção não pode corrigir "))) << recusa.toStdString();
        EXPECT_TRUE(recusa.contains(Q(c.porque))) << recusa.toStdString();
        EXPECT_TRUE(recusa.contains(QString("(\"ID Grupo\" %1, \"ID Tag\" %2)")
                                        .arg(QString(c.grupo).trimmed(), QString(c.campo).trimmed())))
            << recusa.toStdString();
        if (c.oque) {
            EXPECT_TRUE(recusa.contains(Q("corrigir ") + Q(c.oque) + " (")) << recusa.toStdString();
        }
    }
}

// Rules whose element the schema lets out while the authority requires it, or its condition: the
// issuer's state registration of every CT-e and manifest (229: left out, blank or zeros; only
// the Nota Fiscal Fácil, tpEmis 3, goes without), and a road carrier's insurance (tpEmit 1 or
// 3): the group itself (698) and each of its data (699; the Nota Fiscal Fácil without the
// endorsement).
TEST(RegrasPedidoMontado, ElementoAusenteQueARegraExige)
{
    const QString cnpj = MdfeInstall::kCnpjEmitente;
    auto ct = [&cnpj](const QString& ie) {
        return ("<CTe><infCte><emit><CNPJ>" + cnpj + "</CNPJ>" + ie + "</emit></infCte></CTe>").toUtf8();
    };
    // A manifest of this issuer type and emission (1 normal, 3 Nota Fiscal Fácil) with this
    // issuer's IE element and this road group (none: no road group).
    auto md = [&cnpj](const char* tpEmit, const char* tpEmis, const QString& ie, const QString& rodo) {
        return (QString("<MDFe><infMDFe><ide><tpEmit>") + tpEmit + "</tpEmit><tpEmis>" + tpEmis +
                "</tpEmis></ide><emit><CNPJ>" + cnpj + "</CNPJ>" + ie + "</emit>" +
                (rodo.isNull() ? QString() : "<infModal><rodo><infANTT><RNTRC>12345678</RNTRC></infANTT>" + rodo +
                                                 "</rodo></infModal>") +
                "</infMDFe></MDFe>")
            .toUtf8();
    };
    const QString ie = "<IE>111222330446</IE>";
    // The insurance with the insurer's group, the policy and the endorsement given.
    auto seg = [](const QString& infSeg, const char* apolice, const char* averbacao) {
        QString s = "<seg><infResp><respSeg>1</respSeg></infResp>" + infSeg;
        if (*apolice)
            s += QString("<nApol>") + apolice + "</nApol>";
        if (*averbacao)
            s += QString("<nAver>") + averbacao + "</nAver>";
        return s + "</seg>";
    };
    const QString seguradora = "<infSeg><xSeg>SEGURADORA X</xSeg><CNPJ>24681357000140</CNPJ></infSeg>";
    const QString completo = seg(seguradora, "AP-1", "AV-2");
    struct Caso {
        const char* nome;
        QByteArray pedido;
        QStringList recusa;
    };
    const std::vector<Caso> casos = {
        {"CT-e com IE", ct(ie), {}},
        {"CT-e sem o elemento IE", ct(""), {"\"I.E.\"", "CT-e", "Regra 229"}},
        {"CT-e com IE de zeros", ct("<IE>000000000</IE>"), {"\"I.E.\"", "Regra 229"}},
        {"prestador com IE", md("1", "1", ie, completo), {}},
        {"prestador sem o elemento IE", md("1", "1", "", completo), {"\"I.E.\"", "MDF-e", "Regra 229"}},
        {"carga própria sem o elemento IE", md("2", "1", "", QString()), {"\"I.E.\"", "Regra 229"}},
        {"CT-e globalizado sem o elemento IE", md("3", "1", "", completo), {"\"I.E.\"", "Regra 229"}},
        {"carga própria com IE em branco", md("2", "1", "<IE></IE>", QString()), {"\"I.E.\"", "Regra 229"}},
        {"carga própria com IE", md("2", "1", ie, QString()), {}},
        {"Nota Fiscal Fácil sem IE", md("2", "3", "", QString()), {}},
        // The insurance of a road carrier.
        {"prestador sem seguro", md("1", "1", ie, ""), {"\"Tp.Emitente\" 1", "\"No Averbação\"", "Regra 698"}},
        {"CT-e globalizado sem seguro", md("3", "1", ie, ""), {"\"Tp.Emitente\" 3", "Regra 698"}},
        {"carga própria sem seguro", md("2", "1", ie, ""), {}},
        {"Nota Fiscal Fácil de prestador sem seguro", md("1", "3", ie, ""), {}},
        {"seguro sem a seguradora", md("1", "1", ie, seg("", "AP-1", "AV-2")), {"\"Cnpj.Seguradora\"", "Regra 699"}},
        {"seguro sem o nome da seguradora",
         md("1", "1", ie, seg("<infSeg><CNPJ>24681357000140</CNPJ></infSeg>", "AP-1", "AV-2")), {"\"Nome Seg.\"", "Regra 699"}},
        {"seguro sem a apólice", md("1", "1", ie, seg(seguradora, "", "AV-2")), {"\"No Apol.\"", "Regra 699"}},
        {"seguro sem a averbação", md("3", "1", ie, seg(seguradora, "AP-1", "")), {"\"No Averbação\"", "Regra 699"}},
        {"segundo seguro sem a averbação", md("1", "1", ie, completo + seg(seguradora, "AP-3", "")),
         {"\"No Averbação\"", "Regra 699"}},
        {"Nota Fiscal Fácil sem a averbação", md("1", "3", ie, seg(seguradora, "AP-1", "")), {}},
        {"carga própria com seguro sem a apólice", md("2", "1", ie, seg(seguradora, "", "")), {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ConfereRecusaRegras(c.pedido, c.recusa);
    }
}
