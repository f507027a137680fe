// The net under every request: each kind the NF-e side writes (the NF-e, its cancellation and
// correction letter, the voiding, the situation queries of the three documents, the MDF-e and
// CT-e events), sound as the program builds it, then made invalid in one field a clerk types.
// A sound one is written and passes the outside check; a spoiled one is refused naming the box
// with the value, and the monitor's folder is left empty, no temporary file either.
#include "geraxml_fixture.h"

#include "nfe/cancelamento.h"
#include "nfe/cartacorrecao.h"
#include "nfe/consulta_situacao.h"
#include "nfe/esquema_pedido.h"
#include "nfe/inutilizacao.h"
#include "transport/cte_eventos.h"
#include "support/troca_xml.h"
#include "transport/mdfe_eventos.h"

#include <QDir>

namespace {

using trocaxml::Troca;

using geraxml_teste::NotaXml;

QByteArray Junta(const QStringList& linhas) { return (linhas.join("\r\n") + "\r\n").toUtf8(); }

struct CasoPedido {
    const char* nome;
    QByteArray xml;
    const char* recusa;  // nullptr: written; otherwise what the refusal names
};

// Hands each case to the check as the writers do, into the send folder.
void ConfereCasos(const std::vector<CasoPedido>& casos, const QString& pasta)
{
    QTemporaryDir copias;
    QStringList validos;
    for (const CasoPedido& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString destino = pasta + "pedido.xml";
        QString erro;
        const bool ok = nfe::GravaPedido(destino, c.xml, &erro);
        if (c.recusa) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(erro.contains(QString::fromUtf8(c.recusa))) << erro.toStdString();
            // In the clerk's words first; the library's complaint only as the detail after them.
            EXPECT_TRUE(erro.startsWith("O campo ")) << erro.toStdString();
            EXPECT_TRUE(erro.indexOf("Element") < 0 || erro.indexOf("Element") > erro.indexOf("(Detalhe:")) << erro.toStdString();
            EXPECT_TRUE(QDir(pasta).entryList(QDir::Files | QDir::Hidden).isEmpty());
        } else {
            ASSERT_TRUE(ok) << erro.toStdString();
            const QString copia = copias.filePath(QString::number(validos.size()) + ".xml");
            ASSERT_TRUE(QFile::rename(destino, copia));
            validos << copia;
        }
    }
    EXPECT_TRUE(xsdcheck::Valida(validos));
}

TEST_F(NotaXml, EveryRequestOfTheInvoiceSideCheckedBeforeItIsHandedOver)
{
    cabecalho();
    item();
    geraOk();
    const QByteArray nota = xml.toUtf8();
    RecusaPedido(resultado.caminho);
    const QString k = geraxml_teste::kChave;

    nfe::cancelamento::Pedido pc{k, "35", "12345678000195", "2", "0", QDate(2026, 12, 12), "10", "5",
                                 "135260000000001", "CLIENTE DESISTIU DA COMPRA"};
    const QByteArray canc = Junta(nfe::cancelamento::LinhasPedido(pc));
    nfe::cce::Pedido pl{k, 1, "35", "12345678000195", "2", "0", QDate(2026, 12, 12), "10:05:00",
                        "ONDE SE LE RUA A, LEIA-SE RUA B"};
    const QByteArray carta = Junta(nfe::cce::LinhasPedido(pl));
    nfe::inut::Pedido pi{"35", "12345678000195", "2", QDate(2026, 12, 12), "1", "28"};
    const QByteArray inut = Junta(nfe::inut::LinhasPedido(pi));
    using nfe::consulta::Documento;
    const QString km = "35260512345678000195580010000000011000000018";
    const QString kc = "35260512345678000195570010000000011000000014";
    const QByteArray sitNfe = Junta(nfe::consulta::LinhasPedido(k, "2"));
    const QByteArray sitMdfe = Junta(nfe::consulta::LinhasPedido(km, "1", Documento::Mdfe));
    const QByteArray sitCte = Junta(nfe::consulta::LinhasPedido(kc, "2", Documento::Cte));
    const mdfe::CabecalhoEvento em{km, "35", "2", "12345678000195", "2026-05-13T10:00:00-03:00"};
    const QByteArray cancMdfe = mdfe::PedidoCancelamento(em, "935260000000001", "VIAGEM CANCELADA PELO CLIENTE");
    const QByteArray encMdfe = mdfe::PedidoEncerramento(em, "935260000000001", QDate(2026, 5, 13), "41", "06902");
    const mdfe::CabecalhoEvento ec{kc, "35", "2", "12345678000195", "2026-05-13T10:00:00-03:00"};
    const QByteArray cancCte = cte::PedidoCancelamento(ec, "135260000000001", "FRETE CANCELADO PELO TOMADOR");
    const QByteArray cartaCte = cte::PedidoCarta(ec, 1, {{0, 1, "ide", "natOp", "PRESTACAO DE SERVICO DE TRANSPORTE", ""}});

    const QByteArray j15 = "JUSTIFICATIVA15";
    const QByteArray j255 = QByteArray(255, 'J');
    const std::vector<CasoPedido> casos = {
        {"NF-e as written", nota, nullptr},
        {"NF-e, recipient's postal code with its hyphen", Troca(nota, "enderDest", "CEP", "01001-000"),
         "CEP do destinatário (01001-000)"},
        {"NF-e, NCM with its dots", Troca(nota, "prod", "NCM", "8471.30.12"), "NCM do produto (8471.30.12)"},
        {"NF-e, a time typed without its zero", Troca(nota, "ide", "dhEmi", "2026-12-12T8:30:00-03:00"),
         "data e hora de emissão (2026-12-12T8:30:00-03:00)"},
        {"NF-e, a bar code of five digits", Troca(nota, "prod", "cEAN", "78910"), "código de barras do produto (78910)"},
        {"NF-e, the issuer's name left out", Troca(nota, "emit", "xNome", nullptr), "nome do emitente não foi informado"},
        {"NF-e, the issuer's street empty", Troca(nota, "enderEmit", "xLgr", ""), "endereço do emitente não foi informado"},
        {"cancellation as written", canc, nullptr},
        {"cancellation, the shortest reason", Troca(canc, "detEvento", "xJust", j15), nullptr},
        {"cancellation, the longest reason", Troca(canc, "detEvento", "xJust", j255), nullptr},
        {"cancellation, a reason one short", Troca(canc, "detEvento", "xJust", j15.left(14)),
         "justificativa do evento (JUSTIFICATIVA1)"},
        {"cancellation, a reason one too long", Troca(canc, "detEvento", "xJust", j255 + "J"), "justificativa do evento"},
        {"cancellation, a protocol typed short", Troca(canc, "detEvento", "nProt", "13526"), "protocolo do evento (13526)"},
        {"correction letter as written", carta, nullptr},
        {"correction letter, text too short", Troca(carta, "detEvento", "xCorrecao", "RUA B"),
         "texto da correção do evento (RUA B)"},
        {"voiding as written", inut, nullptr},
        {"voiding, series of four digits", Troca(inut, "infInut", "serie", "1000"), "série (1000)"},
        {"voiding, number of ten digits", Troca(inut, "infInut", "nNFIni", "1234567890"), "número inicial (1234567890)"},
        {"NF-e situation query, homologation", sitNfe, nullptr},
        {"MDF-e situation query, production", sitMdfe, nullptr},
        {"CT-e situation query, homologation", sitCte, nullptr},
        {"NF-e situation query, key one digit short", Troca(sitNfe, "", "chNFe", "3526121234567800019555001000000027112202612"),
         "chave de acesso da NF-e (3526121234567800019555001000000027112202612)"},
        {"MDF-e situation query, key with blanks", Troca(sitMdfe, "", "chMDFe", "3526 0512 3456"),
         "chave de acesso do MDF-e (3526 0512 3456)"},
        {"CT-e situation query, key empty", Troca(sitCte, "", "chCTe", ""), "chave de acesso do CT-e não foi informado"},
        {"MDF-e cancellation as written", cancMdfe, nullptr},
        {"MDF-e cancellation, protocol with a letter", Troca(cancMdfe, "evCancMDFe", "nProt", "93526000000000A"),
         "protocolo do cancelamento (93526000000000A)"},
        {"MDF-e closing as written", encMdfe, nullptr},
        {"MDF-e closing, municipality of five digits", Troca(encMdfe, "evEncMDFe", "cMun", "06902"),
         "Cód.IBGE do município do encerramento (06902)"},
        {"MDF-e closing, date as typed", Troca(encMdfe, "evEncMDFe", "dtEnc", "13/05/2026"),
         "O campo Data Encerramento (13/05/2026)"},
        {"CT-e cancellation as written", cancCte, nullptr},
        {"CT-e cancellation, reason too short", Troca(cancCte, "evCancCTe", "xJust", "CANCELADO"),
         "justificativa do cancelamento (CANCELADO)"},
        {"CT-e correction letter as written", cartaCte, nullptr},
        {"CT-e correction letter, corrected value empty", Troca(cartaCte, "infCorrecao", "valorAlterado", ""),
         "valor corrigido da correção não foi informado"},
    };
    fs::CreateFolder(Var.PastaEnvio, true);
    ConfereCasos(casos, Var.PastaEnvio);
}

TEST_F(NotaXml, WriterRefusesWhatTheSchemaRefusesAndLeavesNothing)
{
    // Registers kept by older versions and imports hold what no form rule looks at; the writer
    // wrote them and the authority refused the request. Now nothing reaches the send folder and
    // the message names the box with what it holds.
    struct Caso {
        const char* nome;
        const char* tabela;
        const char* coluna;
        QVariant valor;
        const char* recusa;  // nullptr: written
    };
    const std::vector<Caso> casos = {
        {"street of 60 characters, the longest", "nf_dados", "rua", QString(60, 'R'), nullptr},
        {"number without digits", "nf_dados", "NRCLI", "S/N", nullptr},
        {"no street", "nf_dados", "rua", "", "O campo endereço do destinatário não foi informado"},
        {"no number", "nf_dados", "NRCLI", "", "O campo número do destinatário não foi informado"},
        {"no district", "nf_dados", "bairro", "", "O campo bairro do destinatário não foi informado"},
        {"no city", "nf_dados", "cidade", "", "O campo cidade do destinatário não foi informado"},
        // The issuer's state in small letters: the same state for the destination, a code the
        // schema does not know.
        {"state in small letters", "nf_dados", "uf", "sp",
         "O campo UF do destinatário (sp) não está no formato aceito pela SEFAZ"},
        {"product without code", "nf_corpo", "cdbarra", "", "O campo código do produto não foi informado"},
        {"product without description", "nf_corpo", "dspro", "", "O campo descrição do produto não foi informado"},
        {"product without unit", "nf_corpo", "un", "", "O campo unidade do produto não foi informado"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("delete from nf_dados");
        sql("delete from nf_corpo");
        TomaERecusa(Var.PastaEnvio);
        cabecalho();
        item();
        sql(QString("update %1 set %2 = ?").arg(c.tabela, c.coluna), {c.valor});
        if (c.recusa) {
            recusado({c.recusa});
            EXPECT_TRUE(QDir(Var.PastaEnvio).entryList(QDir::Files | QDir::Hidden).isEmpty());
        } else {
            geraOk(c.nome);
        }
    }
    confereGuardados();
}

}  // namespace
