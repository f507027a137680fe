// What the authority refuses in a manifest is refused before the request is written, with a
// message naming the field; the payment of the freight as keyed is checked whole.
#include "mdfe_xml_apoio.h"

#include "support/xsd_check.h"
#include "transport/mdfe_pagamento.h"
#include "transport/mdfe_xml.h"

#include <cmath>

namespace {
QString ChaveDocRegras(const QString& numero, const QString& modelo) { return MdfeInstall::Chave("1", numero, modelo); }
}  // namespace

TEST(MdfeRegras, RecusasNomeiamOCampoESuaCorrecaoPassa)
{
    MdfeXmlInstall inst;
    auto banco = inst.banco();
    struct Caso {
        const char* nome;
        QVariantMap colunas;
        std::function<void(const QString& numero)> monta;  // the child rows
        QString campo;                                      // what the refusal names
        std::function<void(const QString& numero)> corrige;
    };
    // A carrier's full load of one CT-e with everything the rules ask.
    QVariantMap carga = MdfeXmlInstall::Seguro();
    carga.insert({{"tpemit", "1"}, {"RNTRC", "12345678"}, {"NCM", "12019000"}});
    auto umCte = [&](const QString& n) { inst.documento(n, ChaveDocRegras("60" + n, "57"), "41PR", "06902CURITIBA", 10, 1); };
    auto duasNotas = [&](const QString& n) {
        inst.documento(n, ChaveDocRegras("70" + n, "55"), "41PR", "06902CURITIBA", 10, 1);
        inst.documento(n, ChaveDocRegras("71" + n, "55"), "41PR", "13700LONDRINA", 10, 1);
    };
    auto sem = [&](QVariantMap m, const char* coluna) {
        m[QString::fromLatin1(coluna)] = "";
        return m;
    };
    const std::vector<Caso> casos = {
        {"município de descarga noutra UF", {{"tpemit", "2"}},
         [&](const QString& n) {
             inst.documento(n, ChaveDocRegras("80", "55"), "41PR", "06902CURITIBA", 10, 1);
             inst.documento(n, ChaveDocRegras("81", "55"), "35SP", "50308SAO PAULO", 10, 1);
         },
         "UF Desc.", [&](const QString& n) { banco->Execute("update MDFNF set uf = '41PR', nmcid = '06902CURITIBA' where mdfnr = ?", {n}); }},
        {"todos os documentos descarregam noutra UF", {{"tpemit", "2"}},
         [&](const QString& n) {
             inst.documento(n, ChaveDocRegras("82", "55"), "35SP", "50308SAO PAULO", 10, 1);
             inst.documento(n, ChaveDocRegras("83", "55"), "35SP", "09502CAMPINAS", 10, 1);
         },
         "UF Desc.", [&](const QString& n) { banco->Execute("update MDFNF set uf = '41PR', nmcid = '06902CURITIBA' where mdfnr = ?", {n}); }},
        {"documento sem o código do município de descarga", {{"tpemit", "2"}},
         [&](const QString& n) {
             inst.documento(n, ChaveDocRegras("84", "55"), "41PR", "CURITIBA", 10, 1);
             inst.documento(n, ChaveDocRegras("85", "55"), "41PR", "CURITIBA", 10, 1);
         },
         QString::fromUtf8("MDF-e: campo Cód.IBGE do município de descarga inválido (\"41CURIT\")"),
         [&](const QString& n) { banco->Execute("update MDFNF set nmcid = '06902CURITIBA' where mdfnr = ?", {n}); }},
        {"cavalo mecânico sem reboque", {{"tpemit", "2"}, {"tprod", 3}}, duasNotas, "Reboque Placa",
         [&](const QString& n) {
             banco->Execute("update mdf set placar = 'XYZ9E87', tarar = '7000', capkgr = '30000', ufplacar = 'PR' "
                            "where mdfnr = ?", {n});
         }},
        {"prestador sem seguro", sem(carga, "CnpjSegur"), [&](const QString& n) { umCte(n); inst.pagamento(n); },
         "Cnpj.Seguradora",
         [&](const QString& n) { banco->Execute("update mdf set CnpjSegur = '24681357000140' where mdfnr = ?", {n}); }},
        {"prestador sem nome da seguradora", sem(carga, "NmSegur"), [&](const QString& n) { umCte(n); inst.pagamento(n); },
         "Nome Seg.",
         [&](const QString& n) { banco->Execute("update mdf set NmSegur = 'SEGURADORA X' where mdfnr = ?", {n}); }},
        {"prestador sem apólice", sem(carga, "NoAP"), [&](const QString& n) { umCte(n); inst.pagamento(n); },
         "No Apol.", [&](const QString& n) { banco->Execute("update mdf set NoAP = 'AP-1' where mdfnr = ?", {n}); }},
        {"prestador sem averbação", sem(carga, "NoAV"), [&](const QString& n) { umCte(n); inst.pagamento(n); },
         QString::fromUtf8("No Averbação"),
         [&](const QString& n) { banco->Execute("update mdf set NoAV = 'AV-9' where mdfnr = ?", {n}); }},
        {"prestador com NF-e", carga,
         [&](const QString& n) {
             umCte(n);
             inst.documento(n, ChaveDocRegras("90", "55"), "41PR", "06902CURITIBA", 10, 1);
             inst.pagamento(n);
         },
         "NF-e", [&](const QString& n) { banco->Execute("delete from MDFNF where mdfnr = ? and substr(Chave, 21, 2) = '55'", {n}); }},
        {"lotação sem NCM", sem(carga, "NCM"), [&](const QString& n) { umCte(n); inst.pagamento(n); }, "NCM",
         [&](const QString& n) { banco->Execute("update mdf set NCM = '1201.90.00' where mdfnr = ?", {n}); }},
        {"lotação com NCM que não é um", carga,
         [&](const QString& n) {
             umCte(n);
             inst.pagamento(n);
             banco->Execute("update mdf set NCM = 'SOJA' where mdfnr = ?", {n});
         },
         "NCM", [&](const QString& n) { banco->Execute("update mdf set NCM = '12' where mdfnr = ?", {n}); }},
        // The full load's places: both postal codes left empty, one of them, one not a postal code.
        {"lotação sem os CEPs", sem(sem(carga, "CepCar"), "CepDes"), [&](const QString& n) { umCte(n); inst.pagamento(n); },
         QString::fromUtf8("informe CEP Carregamento e CEP Descarga (8 dígitos)"),
         [&](const QString& n) { banco->Execute("update mdf set CepCar = '01001-000', CepDes = '80010000' where mdfnr = ?", {n}); }},
        {"lotação sem o CEP de descarga", sem(carga, "CepDes"), [&](const QString& n) { umCte(n); inst.pagamento(n); },
         QString::fromUtf8("informe CEP Descarga (8 dígitos)"),
         [&](const QString& n) { banco->Execute("update mdf set CepDes = '80010-000' where mdfnr = ?", {n}); }},
        {"lotação com CEP de carregamento curto", carga,
         [&](const QString& n) {
             umCte(n);
             inst.pagamento(n);
             banco->Execute("update mdf set CepCar = '0100100' where mdfnr = ?", {n});
         },
         QString::fromUtf8("informe CEP Carregamento (8 dígitos)"),
         [&](const QString& n) { banco->Execute("update mdf set CepCar = '01001000' where mdfnr = ?", {n}); }},
        {"lotação sem pagamento", carga, umCte, "Pagamento do Frete", [&](const QString& n) { inst.pagamento(n); }},
        {"veículo de TAC sem pagamento", {{"tpemit", "2"}, {"tptransp", "2"}},
         [&](const QString& n) {
             duasNotas(n);
             inst.proprietario(n, QString::fromUtf8("Tração"), "529.982.247-25", {}, "0 - TAC Agreg.");
         },
         "Pagamento do Frete",
         [&](const QString& n) { inst.pagamento(n, MdfeXmlInstall::Pagamento(false, "529.982.247-25")); }},
        {"reboque de TAC sem CIOT", {{"tpemit", "2"}, {"tptransp", "2"}, {"placar", "XYZ9E87"}, {"tarar", "7000"}, {"capkgr", "30000"}},
         [&](const QString& n) {
             duasNotas(n);
             inst.proprietario(n, "Reboque", "529.982.247-25");
             inst.pagamento(n, MdfeXmlInstall::Pagamento(true));
         },
         "CIOT",
         [&](const QString& n) { inst.pagamento(n, MdfeXmlInstall::Pagamento(true, "11.222.333/0001-81")); }},
        {"pagamento guardado que não fecha", carga,
         [&](const QString& n) {
             umCte(n);
             auto p = MdfeXmlInstall::Pagamento();
             p.contrato = 1500.01;
             inst.pagamento(n, p);
         },
         "Valor do contrato", [&](const QString& n) { inst.pagamento(n); }},
    };
    QStringList corrigidos;
    int numero = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString n = QString::number(++numero);
        inst.manifesto(n, c.colunas);
        c.monta(n);
        const auto r = mdfe::GeraXmlMdfe(*banco, {"1", n, "N", "2", "0", QTime(9, 0)});
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.erro.contains(c.campo)) << r.erro.toStdString();
        EXPECT_FALSE(fs::FileExists(r.caminho));
        c.corrige(n);
        const auto certo = mdfe::GeraXmlMdfe(*banco, {"1", n, "N", "2", "0", QTime(9, 0)});
        ASSERT_TRUE(certo.ok) << certo.erro.toStdString();
        // A carrier's full load of one document carries its loading and unloading places.
        if (QString::fromUtf8(c.nome).startsWith(QString::fromUtf8("lotação"))) {
            EXPECT_TRUE(MdfeXmlInstall::Le(certo.caminho).contains("<infLotacao>"));
        }
        corrigidos << certo.caminho;
    }
    EXPECT_TRUE(xsdcheck::Valida(corrigidos));
}

TEST(MdfePagamento, ConferidoComoDigitado)
{
    using P = mdfe::Pagamento;
    struct Caso {
        const char* nome;
        std::function<void(P&)> muda;
        const char* recusa;  // "" = accepted
    };
    const std::vector<Caso> casos = {
        {"à vista por PIX", [](P&) {}, ""},
        {"a prazo, parcelas desiguais, banco de 5 e agência de 10", [](P& p) {
             p = MdfeXmlInstall::Pagamento(true);
             p.banco = "00123";
             p.agencia = "1234567890";
         }, ""},
        {"instituição de pagamento com máscara", [](P& p) { p.pix.clear(); p.cnpjIpef = "24.681.357/0001-40"; }, ""},
        {"pagador CPF, sem nome", [](P& p) { p.documento = "529.982.247-25"; p.nome.clear(); }, ""},
        {"outros com descrição, CIOT de 12 dígitos", [](P& p) {
             p.componentes = {{"99", 0.01, "CARGA E DESCARGA"}, {"02", 999999999.99, {}}};
             p.contrato = 1000000000.00;
             p.ciot = "123456789012";
             p.docCiot = "11222333000181";
         }, ""},
        {"pagador inválido", [](P& p) { p.documento = "11.222.333/0001-82"; }, "responsável pelo pagamento"},
        {"sem componentes", [](P& p) { p.componentes.clear(); }, "componentes"},
        {"componente de tipo desconhecido", [](P& p) { p.componentes[0].tipo = "05"; }, "Tipo do componente"},
        {"componente zerado", [](P& p) { p.componentes[1].valor = 0; p.contrato = 1299.99; }, "componente 01"},
        {"outros sem descrição", [](P& p) { p.componentes[0].tipo = "99"; }, "99 - Outros"},
        {"contrato um centavo acima", [](P& p) { p.contrato = 1500.01; }, "Valor do contrato"},
        {"centavos que a vírgula flutuante não guarda", [](P& p) {
             p.componentes = {{"04", 0.29, {}}, {"01", 0.01, {}}};
             p.contrato = 0.30;
         }, ""},
        {"à vista com parcelas", [](P& p) { p.parcelas = {{"001", QDate(2026, 6, 1), 1500}}; }, "vista"},
        {"a prazo sem parcelas", [](P& p) { p.indPag = "1"; }, "parcelas"},
        {"parcelas um centavo abaixo", [](P& p) {
             p = MdfeXmlInstall::Pagamento(true);
             p.parcelas[0].valor = 0;
             p.parcelas[1].valor = 1499.99;
         }, "parcela 001"},
        {"parcelas que não fecham", [](P& p) {
             p = MdfeXmlInstall::Pagamento(true);
             p.parcelas[1].valor = 1499.98;
         }, "Soma das parcelas"},
        {"parcela sem vencimento", [](P& p) { p = MdfeXmlInstall::Pagamento(true); p.parcelas[1].vencimento = {}; }, "Vencimento"},
        {"sem meio de pagamento", [](P& p) { p.pix.clear(); }, "um só meio"},
        {"dois meios", [](P& p) { p.cnpjIpef = "24681357000140"; }, "um só meio"},
        {"banco de 2", [](P& p) { p.pix.clear(); p.banco = "01"; p.agencia = "1"; }, "Banco"},
        {"banco sem agência", [](P& p) { p.pix.clear(); p.banco = "001"; }, "Agência"},
        {"instituição com CPF", [](P& p) { p.pix.clear(); p.cnpjIpef = "529.982.247-25"; }, "Instituição"},
        {"PIX de 61", [](P& p) { p.pix = QString(61, 'a'); }, "PIX"},
        {"CIOT de 11", [](P& p) { p.ciot = "12345678901"; p.docCiot = "11222333000181"; }, "12 dígitos"},
        {"CIOT sem responsável", [](P& p) { p.ciot = "123456789012"; }, "responsável pelo CIOT"},
        {"forma desconhecida", [](P& p) { p.indPag = "2"; }, "forma do pagamento"},
        // 13 whole digits is all the layout holds; beyond, no amount is compared in cents
        {"o maior contrato do leiaute", [](P& p) {
             p.componentes = {{"04", 9999999999999.98, {}}, {"01", 0.01, {}}};
             p.contrato = 9999999999999.99;
         }, ""},
        {"contrato de 16 dígitos", [](P& p) {
             p.componentes = {{"04", 9999999999999999.0, {}}};
             p.contrato = 9999999999999999.0;
         }, "componente 04"},
        {"contrato de 1e300 e componente de 1e19", [](P& p) {
             p.componentes = {{"04", 1e19, {}}};
             p.contrato = 1e300;
         }, "componente 04"},
        {"contrato de 1e300", [](P& p) { p.contrato = 1e300; }, "Valor do contrato"},
        {"contrato sem número", [](P& p) { p.contrato = std::nan(""); }, "Valor do contrato"},
        {"parcela de 1e300", [](P& p) {
             p = MdfeXmlInstall::Pagamento(true);
             p.parcelas[0].valor = 1e300;
         }, "parcela 001"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        P p = MdfeXmlInstall::Pagamento();
        c.muda(p);
        const auto r = mdfe::ConferePagamento(p);
        if (!*c.recusa) {
            EXPECT_FALSE(r.has_value()) << r->mensagem.toStdString();
        } else {
            ASSERT_TRUE(r.has_value());
            EXPECT_TRUE(r->mensagem.contains(QString::fromUtf8(c.recusa))) << r->mensagem.toStdString();
        }
    }
}
