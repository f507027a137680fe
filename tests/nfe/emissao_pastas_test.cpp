// The monitor's folder names and answer readers, the outcome recording and the answer to the
// calling program, without the window.
#include "emissao_apoio.h"

#include "nfe/monitor_pastas.h"
#include "invoice/chave_acesso.h"
#include "nfe/estado_nfe.h"
#include "nfe/registro_emissao.h"
#include "nfe/retorno_chamador.h"
#include "nfe/cancelamento.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/inutilizacao.h"
#include "invoice/estoque_item.h"
#include "support/planos_consulta.h"

#include <gtest/gtest.h>

namespace emissao {

namespace {

TEST(EmissaoPastas, AnswerNamesOfTheThreeStages)
{
    Var.PastaRetorno = "/r/";
    Var.PastaAutorizados = "/a/";
    Var.PastaEnviados = "/e/";
    Var.PastaValidar = "/v/";
    EXPECT_EQ(nfe::ArquivoLote(kChave), "/r/" + kChave + "-num-lot.txt");
    EXPECT_EQ(nfe::ArquivoErroNfe(kChave), "/r/" + kChave + "-nfe.err");
    EXPECT_EQ(nfe::ArquivoRecibo("123"), "/r/000000000000123-rec.xml");
    EXPECT_EQ(nfe::ArquivoReciboTxt("123"), "/r/000000000000123-rec.txt");
    EXPECT_EQ(nfe::ArquivoResultado("351000000000777"), "/r/351000000000777-pro-rec.xml");
    EXPECT_EQ(nfe::ArquivoResultadoTxt("77"), "/r/77-pro-rec.txt");
    EXPECT_EQ(nfe::ArquivoAutorizado("052024", kChave), "/a/052024/" + kChave + "-procNFe.xml");
    EXPECT_EQ(nfe::ArquivoDenegado("052024", kChave), "/e/Denegados/052024/" + kChave + "-den.xml");
    EXPECT_EQ(nfe::ArquivoValidado(kChave), "/v/validado/" + kChave + "-NFE.xml");
    EXPECT_EQ(nfe::ArquivoEmProcessamento(kChave), "/e/emprocessamento/" + kChave + "-NFE.xml");
    Var = Variaveis{};
}

TEST(EmissaoPastas, ReadersTakeTheFieldsTheMonitorWrites)
{
    EXPECT_EQ(nfe::CampoLote("123;20240506;x"), "123");
    EXPECT_EQ(nfe::CampoLote("123"), "123");
    EXPECT_EQ(nfe::CampoLote(""), "");
    EXPECT_EQ(nfe::CampoRecibo("<x><nRec>351000000000777ABC</nRec>"), "351000000000777");
    EXPECT_EQ(nfe::CampoRecibo("<x><nRec>12</nRec>"), "12</nRec>");
    EXPECT_EQ(nfe::CampoRecibo("sem marcador"), "");
    const QStringList r = nfe::CamposResultado("<a><cStat>104</cStat><b><cStat>100</cStat>");
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r.at(1).left(3), "104");
    EXPECT_EQ(r.at(2).left(3), "100");
    EXPECT_EQ(nfe::CamposResultado("<a><cStat>104</cStat>").size(), 2);
    EXPECT_FALSE(nfe::ChaveValida(""));
    EXPECT_FALSE(nfe::ChaveValida(kChave.left(43)));
    EXPECT_FALSE(nfe::ChaveValida(kChave.left(43) + "*"));
    EXPECT_TRUE(nfe::ChaveValida(kChave));
}

TEST(EmissaoPastas, StaleAnswersOfOnlyThatKeyAreDeleted)
{
    Estrada e;
    const QStringList nomes = {
        kChave + "-num-lot.txt", kChave + "-num-lot.xml", kChave + "-NFE.ERR",   // this key's
        kOutraChave + "-num-lot.txt", kChave + "-num-lot.txt.bak", "-num-lot.txt",  // others
        kChave + "-sit.xml"};
    for (const QString& n : nomes)
        ASSERT_TRUE(text::WriteAllLines(Var.PastaRetorno + n, {"x"}));
    // A key that is not a key deletes nothing (an empty one would match every answer name).
    for (const QString& ruim : {QString(), QString("*"), kChave.left(43), kChave + "0"})
        EXPECT_EQ(nfe::ApagaRespostasEmissao(ruim), 0);
    EXPECT_EQ(fs::ListFiles(Var.PastaRetorno).size(), nomes.size());
    EXPECT_EQ(nfe::ApagaRespostasEmissao(kChave), 3);
    EXPECT_EQ(fs::ListFiles(Var.PastaRetorno),
              QStringList({"-num-lot.txt", kChave + "-num-lot.txt.bak", kChave + "-sit.xml",
                           kOutraChave + "-num-lot.txt"}));
}

// The follow-up read the batch number (or also the receipt number) and the clerk gave up the
// wait; the receipt and the result came after it. Sending the key again deletes the whole chain
// of the earlier request, found from the numbers read, and no other request's answers.
TEST(EmissaoPastas, AnswersThatCameAfterTheWaitAreFollowedFromTheNumbersRead)
{
    const QString recibo = "351000000000777";
    const QString reciboArquivo = "<retEnviNFe><cStat>103</cStat><infRec><nRec>" + recibo + "</nRec></infRec></retEnviNFe>";
    struct Caso {
        const char* nome;
        QStringList lidos;          // the numbers the follow-up read
        QString reciboTexto;        // the batch's receipt answer ("" none)
        QStringList apagados;       // besides the receipt answer
    };
    const QStringList resultado = {recibo + "-pro-rec.xml", recibo + "-pro-rec.txt", recibo + "-pro-rec.err"};
    const Caso casos[] = {
        {"batch read, receipt and result came later", {"123"}, reciboArquivo, resultado},
        {"largest batch number", {"999999999999999"}, reciboArquivo, resultado},
        {"batch and receipt read", {"123", recibo}, reciboArquivo, resultado},
        {"receipt names no number", {"123"}, "<retEnviNFe><cStat>103</cStat></retEnviNFe>", {}},
        {"no receipt came", {"123"}, QString(), {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Estrada e;
        for (const QString& n : c.lidos)
            nfe::GuardaNumeroLido(kChave, n);
        const QString lote = c.lidos.front();
        const QStringList outros = {"351000000000888-pro-rec.xml", "000000000000124-rec.xml"};
        QStringList nomes = resultado + outros;
        if (!c.reciboTexto.isEmpty())
            nomes << nfe::Numero15(lote) + "-rec.xml";
        for (const QString& n : nomes)
            ASSERT_TRUE(text::WriteAllLines(Var.PastaRetorno + n,
                                            {n.endsWith("-rec.xml") && !n.contains("pro") && n.startsWith(nfe::Numero15(lote))
                                                 ? c.reciboTexto
                                                 : QStringLiteral("<cStat>104</cStat><cStat>539</cStat>")}));
        const int esperados = c.apagados.size() + (c.reciboTexto.isEmpty() ? 0 : 1);
        EXPECT_EQ(nfe::ApagaRespostasEmissao(kChave), esperados);
        QStringList ficam = outros;
        for (const QString& n : resultado)
            if (!c.apagados.contains(n))
                ficam << n;
        ficam.sort();
        QStringList presentes = fs::ListFiles(Var.PastaRetorno);
        presentes.sort();
        EXPECT_EQ(presentes, ficam);
    }
}

// The digest the monitor signed a request with is read from the signature of that key's
// element, whatever prefix the signer gives the signature's names; from the request it holds
// in processing, in the sent folder or (older installations) the authorised one.
TEST(EmissaoPastas, TheSignedRequestsDigestIsReadFromItsOwnReference)
{
    Estrada e;
    const QByteArray assinado = standin::AssinaStandIn(pedido(kChave), "infNFe", "NFe");
    const QString digesto = QString::fromLatin1(standin::DigestoStandIn(pedido(kChave), "infNFe"));
    ASSERT_EQ(digesto.size(), 28);  // a SHA-1 in base64
    QByteArray prefixado = assinado;
    prefixado.replace("<Signature xmlns=", "<ds:Signature xmlns:ds=").replace("</Signature>", "</ds:Signature>");
    for (const char* n : {"SignedInfo", "CanonicalizationMethod", "SignatureMethod", "Reference", "Transforms",
                          "Transform", "DigestMethod", "DigestValue", "SignatureValue", "KeyInfo", "X509Data",
                          "X509Certificate"})
        prefixado.replace(QByteArray("<") + n + QByteArray(" "), QByteArray("<ds:") + n + QByteArray(" "))
            .replace(QByteArray("<") + n + QByteArray(">"), QByteArray("<ds:") + n + QByteArray(">"))
            .replace(QByteArray("</") + n + QByteArray(">"), QByteArray("</ds:") + n + QByteArray(">"));
    struct Caso {
        const char* nome;
        QByteArray xml;
        QString chave;
        QString esperado;
    };
    const Caso casos[] = {
        {"signed", assinado, kChave, digesto},
        {"signature names prefixed", prefixado, kChave, digesto},
        {"another key's reference", assinado, kOutraChave, ""},
        {"not signed", pedido(kChave), kChave, ""},
        {"cut short", assinado.left(assinado.size() - 20), kChave, ""},
        {"no key", assinado, "", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(nfe::DigestoAssinatura(c.xml, c.chave), c.esperado);
    }
    EXPECT_EQ(nfe::DigestoPedidoAssinado(kChave), "");
    ASSERT_TRUE(e.monitor->Grava(Var.PastaAutorizados + "EmProcessamento/" + kChave + "-nfe.xml", assinado));
    EXPECT_EQ(nfe::DigestoPedidoAssinado(kChave), digesto);
    const QByteArray outro = standin::AssinaStandIn(QByteArray(pedido(kChave)).replace("VENDA", "VENDA 2"), "infNFe", "NFe");
    ASSERT_TRUE(e.monitor->Grava(Var.PastaEnviados + "EmProcessamento/" + kChave + "-nfe.xml", outro));
    EXPECT_EQ(nfe::DigestoPedidoAssinado(kChave), QString::fromLatin1(standin::DigestoStandIn(outro, "infNFe")));
    EXPECT_NE(nfe::DigestoPedidoAssinado(kChave), digesto);
}

// A result whose protocol echoes another digest than the request handed over is an earlier
// request's answer: the owner records nothing from it. Without a digest on either side (older
// monitors' files) it cannot be told, and the answer is recorded as before.
TEST(EmissaoRegistro, AResultOfAnotherRequestOfTheKeyIsNotRecorded)
{
    const QByteArray nfe = pedido(kChave);
    const QString deste = QString::fromLatin1(standin::DigestoStandIn(nfe, "infNFe"));
    const QString outro = QString::fromLatin1(standin::DigestoStandIn(QByteArray(nfe).replace("VENDA", "VENDA 2"), "infNFe"));
    ASSERT_NE(deste, outro);
    struct Caso {
        const char* nome;
        bool comDigVal;     // the protocol echoes the digest
        QString digesto;    // the signed request's
        bool gravado;
    };
    const Caso casos[] = {
        {"this request's", true, deste, true},
        {"an earlier request's", true, outro, false},
        {"no digest in the protocol", false, outro, true},
        {"no signed request found", true, "", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Estrada e;
        e.gravaNota();
        QByteArray resposta = e.monitor->NfeProcessada(nfe, kChave, "100", QString());
        ASSERT_TRUE(resposta.contains("<digVal>" + deste.toLatin1() + "</digVal>"));
        if (!c.comDigVal)
            resposta.replace("<digVal>" + deste.toLatin1() + "</digVal>", "");
        const auto r = nfe::estado::RegistraProtocoloLido(e.inst.banco(), "1", "123", resposta,
                                                          "000000000000004-pro-rec.xml", std::nullopt, c.digesto);
        EXPECT_EQ(r.gravado, c.gravado);
        EXPECT_TRUE(r.notaEncontrada);
        EXPECT_EQ(e.campo("nf_dados", "ok || processada"), c.gravado ? "SS" : "NN");
        EXPECT_EQ(r.recusa.contains(QString::fromUtf8("envio anterior")), !c.gravado);
    }
}

TEST(EmissaoRegistro, AuthorisedAndDeniedAsTheTablesSay)
{
    struct Caso {
        QString numero;  // as the monitor holds it
        QString status;
        QString ok, nmcli;
    };
    const Caso casos[] = {
        {"000000000000123", "100", "S", kNomeLongo.left(40)},
        {"123", "150", "S", kNomeLongo.left(40)},
        {"000000000000123", "110", "D", "DENEGADA"},
        {"123", "205", "D", "DENEGADA"},
        {"123", "301", "D", "DENEGADA"},
        {"123", "303", "D", "DENEGADA"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE((c.numero + " " + c.status).toStdString());
        Estrada e;
        e.gravaNota();
        const QString arquivo = e.arquivaResposta(kChave, c.status);
        const auto r = nfe::estado::RegistraProtocolo(e.inst.banco(), "1", c.numero, arquivo,
                                                      nfe::estado::Cliente{QStringLiteral("9"), kNomeLongo});
        EXPECT_TRUE(r.gravado);
        EXPECT_TRUE(r.notaEncontrada);
        EXPECT_TRUE(r.controleEncontrado);
        EXPECT_EQ(e.campo("nf_dados", "processada"), "S");
        EXPECT_EQ(e.campo("nf_dados", "ok"), c.ok);
        EXPECT_EQ(e.campo("nf_dados", "st"), c.status);
        EXPECT_EQ(e.campo("nf_dados", "idnf"), c.ok == "S" ? kChave + "-procNFe.xml" : QString());
        EXPECT_EQ(e.campo("nf_controle", "nmcli"), c.nmcli);
        EXPECT_EQ(e.campo("nf_controle", "cdcli"), "9");
        EXPECT_EQ(e.campo("nf_controle", "ok"), "S");
    }
}

TEST(EmissaoRegistro, NumberZeroIsFound)
{
    Estrada e;
    e.gravaNota("0");
    EXPECT_TRUE(nfe::estado::RegistraProtocolo(e.inst.banco(), "1", "000000000000000", e.arquivaResposta()).gravado);
    EXPECT_EQ(e.campo("nf_dados", "ok", "0"), "S");
}

TEST(EmissaoRegistro, WithoutTheInvoiceWindowTheCustomerComesFromTheInvoice)
{
    Estrada e;
    e.gravaNota();
    e.registraResposta();
    EXPECT_EQ(e.campo("nf_controle", "cdcli"), "7");
    EXPECT_EQ(e.campo("nf_controle", "nmcli"), kNomeLongo.left(40));
}

TEST(EmissaoRegistro, InvoiceAndNumberingRowAreWrittenTogether)
{
    Estrada e;
    e.gravaNota();
    // Another series' invoice: neither table changes.
    const QString arquivo = e.arquivaResposta();
    EXPECT_FALSE(nfe::estado::RegistraProtocolo(e.inst.banco(), "2", "123", arquivo).notaEncontrada);
    EXPECT_EQ(e.campo("nf_controle", "ok"), "N");
    // The numbering row cannot be written: the invoice is not marked either.
    auto b = e.inst.banco();
    b->Execute("create table nf_controle_velha as select * from nf_controle");
    b->Execute("drop table nf_controle");
    EXPECT_THROW(nfe::estado::RegistraProtocolo(b, "1", "123", arquivo), db::DbError);
    EXPECT_EQ(e.campo("nf_dados", "ok"), "N");
    EXPECT_EQ(e.campo("nf_dados", "processada"), "N");
}

// The contingency writing gives the number its twin key: an authorisation filed under the twin
// while the invoice still carries the normal key is the invoice's, and it then carries the twin.
TEST(EmissaoRegistro, AnAuthorisationFiledUnderTheContingencyTwinIsRecorded)
{
    Estrada e;
    e.gravaNota();
    const QString gemea = saida::ChaveComTipoEmissao(kChave, "2");
    ASSERT_NE(gemea, kChave);
    e.arquivaResposta(gemea);
    ASSERT_TRUE(nfe::RegistraDesfechoArquivado(e.inst.banco(), "1", "123"));
    EXPECT_EQ(e.campo("nf_dados", "ok || processada || st"), "SS100");
    EXPECT_EQ(e.campo("nf_dados", "Chave"), gemea);
    EXPECT_EQ(e.campo("nf_dados", "idnf"), gemea + "-procNFe.xml");
}

// The invoices still waiting are found by the index on their state, and an answer's invoice by
// the indexes of its keys: what the pending list, the start's recordings and the follow-ups read
// grows with what is open, never with the invoices of every year kept.
TEST(EmissaoRegistro, ThePendingAndTheKeysAreReadByAnIndex)
{
    Estrada e;
    // A data file of an older release lacks these indexes: the owner makes them on first use.
    for (const char* indice : {"nf_dados_aberta", "nf_entregas_desfecho", "nf_chaves_chave"})
        e.inst.banco()->Execute(QStringLiteral("drop index ") + QString::fromLatin1(indice));
    e.gravaNota();
    e.gravaNota("124", kOutraChave);
    ASSERT_TRUE(e.registraResposta(kOutraChave, "100", "124").gravado);
    const auto banco = e.inst.banco();
    planos::ConsultasGravadas consultas({banco});
    nfe::RegistraDesfechosArquivados(banco);
    nfe::cancelamento::RegistraCancelamentosArquivados(*banco, saida::CadastroProdutos::Atual(), QDate(2024, 5, 6));
    nfe::inut::RegistraInutilizacoesArquivadas(*banco, QDate(2024, 5, 6));
    nfe::inut::FechaNumerosInutilizados(*banco);
    QStringList pendentes;
    for (auto rs = banco->OpenRecordset("select *, rowid as rid from nf_dados where " + nfe::CondicaoNotaPendente(*banco) +
                                        " order by serie,nfnr");
         !rs.Eof(); rs.MoveNext())
        pendentes << rs["nfnr"].toString();
    EXPECT_EQ(pendentes, QStringList{"123"});
    const auto n = nfe::estado::NumeroDaChave(banco, kOutraChave);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->numero, "124");
    EXPECT_TRUE(consultas.Rodou("from nf_chaves where Chave = ?"));
    EXPECT_EQ(banco->Scalar("select count(*) from sqlite_master where type = 'index' and name in ('nf_dados_aberta', "
                            "'nf_entregas_desfecho', 'nf_chaves_chave')")
                  .toInt(),
              3);
    const QStringList varreduras = consultas.Varreduras({"nf_dados", "nf_chaves", "nf_controle", "nf_entregas"});
    EXPECT_TRUE(varreduras.isEmpty()) << varreduras.join("\n").toStdString();
}

TEST(EmissaoRetorno, AnswerFileForTheCaller)
{
    TempInstall inst;
    EXPECT_EQ(nfe::PrefixoRetorno("MSC"), "RetCSD_");
    EXPECT_EQ(nfe::PrefixoRetorno("MS"), "Ret_");
    EXPECT_EQ(nfe::PrefixoRetorno(""), "Ret_");
    ASSERT_TRUE(nfe::GravaRetornoChamador("Ret_", "12", "1", "345", "P"));
    ASSERT_TRUE(nfe::GravaRetornoChamador("Ret_", "12", "1", "345", "A"));  // replaced, not added
    QFile f(inst.dados() + "Ret_12.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "12|1|345|A\r\n");
    ASSERT_TRUE(nfe::GravaRetornoChamador(nfe::PrefixoRetorno("MSC"), "12", "1", "345", "A"));
    EXPECT_EQ(text::ReadAllLines(inst.dados() + "RetCSD_12.txt"), QStringList({"12|1|345|A"}));
}

TEST(EmissaoRetorno, AnIdThatIsNoFileNameIsRefused)
{
    TempInstall inst;
    for (const QString id : {"", "../x", "a/b", "a\\b", "c:x", "a\nb", ".."}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(nfe::CaminhoRetornoChamador("Ret_", id), "");
        EXPECT_FALSE(nfe::GravaRetornoChamador("Ret_", id, "1", "2", "A"));
    }
    EXPECT_EQ(fs::ListFiles(inst.dados(), "Ret*"), QStringList());
    EXPECT_EQ(fs::ListFiles(inst.root(), "*.txt"), QStringList());
    // A clerk's name is a file name like any other.
    EXPECT_TRUE(nfe::GravaRetornoChamador("Ret_", "MARIA SILVA", "1", "2", "P"));
}

}  // namespace

}  // namespace emissao
