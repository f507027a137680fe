// The request frame: target file by emission mode, head and closing lines, the identification
// group, the questions and the refusals.
#include "geraxml_fixture.h"

#include "invoice/chave_acesso.h"
#include "nfe/monitor_pastas.h"
#include "standin_uninfe.h"
#include "support/resposta_assentada.h"
#include "platform/dialogs.h"
#include "platform/text.h"

#include <QDir>

namespace geraxml_teste {

namespace {

struct Quadro : NotaXml {
    void SetUp() override
    {
        NotaXml::SetUp();
        cabecalho();
        item();
    }
};

TEST_F(Quadro, HeadIdentificationAndClosingLinesOfANormalRequest)
{
    QStringList progresso;
    resultado = nfe::GeraXmlNfe(tela, [&](const QString& l) { progresso << l; });
    ASSERT_TRUE(resultado.ok()) << resultado.erro.toStdString();
    EXPECT_EQ(resultado.caminho, Var.PastaEnvio + kChave + "-NFE.xml");
    EXPECT_EQ(Var.CaminhoArquivo, resultado.caminho);
    EXPECT_EQ(Var.CaminhoArquivoSaida, Var.PastaRetorno + kChave + "-NFE.ERR");
    EXPECT_EQ(progresso, (QStringList{"Ambiente.:2", "XML Gerado"}));
    // Nothing is left under a temporary name.
    EXPECT_EQ(QDir(Var.PastaEnvio).entryList(QDir::Files | QDir::Hidden).size(), 1);
    QFile f(resultado.caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    xml = QString::fromUtf8(f.readAll());
    ASSERT_TRUE(doc.LoadString(xml));
    guarda("normal");

    const QStringList l = linhas();
    EXPECT_EQ(l[0], R"(<?xml version="1.0" encoding="UTF-8"?>)");
    EXPECT_EQ(l[1], R"(<NFe xmlns="http://www.portalfiscal.inf.br/nfe">)");
    EXPECT_EQ(l[2], QString(9, ' ') + R"(<infNFe versao="4.00" Id="NFe)" + kChave + R"(">)");
    EXPECT_EQ(l[3], QString(14, ' ') + "<ide>");
    EXPECT_EQ(l[4], QString(19, ' ') + "<cUF>35</cUF>");
    EXPECT_EQ(l[l.size() - 3], QString(14, ' ') + "</infNFe>");
    EXPECT_EQ(l[l.size() - 2], QString(9, ' ') + "</NFe>");
    EXPECT_EQ(l.last(), "");  // every line, the last included, ends in CR LF

    EXPECT_EQ(filhos("//ide"),
              (QStringList{"cUF", "cNF", "natOp", "mod", "serie", "nNF", "dhEmi", "dhSaiEnt", "tpNF", "idDest",
                           "cMunFG", "tpImp", "tpEmis", "cDV", "tpAmb", "finNFe", "indFinal", "indPres", "procEmi",
                           "verProc"}));
    EXPECT_EQ(v("//ide/cNF"), "12202612");
    EXPECT_EQ(v("//ide/natOp"), "VENDA DE MERCADORIA");
    EXPECT_EQ(v("//ide/serie"), "1");
    EXPECT_EQ(v("//ide/nNF"), "27");
    EXPECT_EQ(v("//ide/dhEmi"), "2026-12-12T10:20:00-03:00");
    EXPECT_EQ(v("//ide/dhSaiEnt"), "2026-12-12T14:30:00-03:00");
    EXPECT_EQ(v("//ide/tpNF"), "1");
    EXPECT_EQ(v("//ide/cMunFG"), "3550308");
    EXPECT_EQ(v("//ide/tpEmis"), "1");
    EXPECT_EQ(v("//ide/cDV"), "4");
    EXPECT_EQ(v("//ide/tpAmb"), "2");
    EXPECT_EQ(v("//ide/verProc"), "TESTE 4.00");
    EXPECT_EQ(v("//dest/xNome"), "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    EXPECT_EQ(Var.CpfCnpjSemMascara, "11222333000181");
    confereGuardados();
}

TEST_F(Quadro, EmissionModesChooseTheFolderAndTheEmissionType)
{
    // An earlier request of the key in the in-processing folder goes first.
    text::WriteAllLines(Var.PastaEnviados + "EmProcessamento/" + kChave + "-nfe.xml", {"velho"});
    Var.ModoEmissao = "3";
    geraOk("modo3");
    EXPECT_EQ(resultado.caminho, Var.PastaEnviados + "EmProcessamento/" + kChave + "-NFE.xml");
    EXPECT_FALSE(QFileInfo::exists(Var.PastaEnviados + "EmProcessamento/" + kChave + "-nfe.xml"));
    EXPECT_EQ(v("//ide/tpEmis"), "1");
    EXPECT_FALSE(tem("//ide/dhCont"));

    Var.ModoEmissao = "V";
    geraOk("espelho");
    EXPECT_TRUE(resultado.espelho);
    EXPECT_EQ(resultado.caminho, inst.programa() + "Espelho/" + kChave + "-nfe.xml");
    EXPECT_EQ(Var.CaminhoArquivo, resultado.caminho);
    EXPECT_EQ(Var.ModoEmissao, "1");
    EXPECT_EQ(v("//ide/tpEmis"), "1");

    // While the retrieval's request is in processing no new request leaves; once the monitor
    // answered it (a refusal), one does.
    Var.ModoEmissao = "1";
    dialogos.expectMsg("Nota Fiscal aguardando o retorno da SEFAZ!");
    EXPECT_FALSE(gera().ok());
    RecusaPedido(Var.PastaEnviados + "EmProcessamento/" + kChave + "-NFE.xml");
    geraOk("modo1");
    EXPECT_FALSE(resultado.espelho);
    EXPECT_EQ(resultado.caminho, Var.PastaEnvio + kChave + "-NFE.xml");
    confereGuardados();
}

// A late refusal (539) arrives after the wait was given up; the clerk corrects the invoice and
// sends the same key again. The follow-up reads the key's batch answer, the receipt of that
// batch and the result of that receipt: what it finds must be the new request's, never the
// refusal the earlier one left in the return folder. Another key's answers are not touched.
TEST_F(Quadro, ARequestSentAgainIsFollowedByItsOwnAnswers)
{
    standin::StandInUniNfe monitor(
        {Var.PastaEnvio, Var.PastaRetorno, Var.PastaAutorizados, Var.PastaValidar, Var.PastaEnviados});
    standin::RespostaEmissao recusa;
    recusa.cStat = "539";
    monitor.DefinePadrao(recusa);
    auto statusLido = [] {
        const QString lote = nfe::CampoLote(nfe::UltimaLinha(nfe::ArquivoLote(kChave)).value_or(""));
        const QString recibo = nfe::CampoRecibo(nfe::UltimaLinha(nfe::ArquivoRecibo(lote)).value_or(""));
        return nfe::CamposResultado(nfe::UltimaLinha(nfe::ArquivoResultado(recibo)).value_or("")).value(2).left(3);
    };
    geraOk("primeiro envio");
    monitor.Processa();
    ASSERT_EQ(statusLido(), "539");
    // The clerk corrects the invoice a while after the refusal landed: every answer of it stands
    // whole by then.
    for (const QString& n : fs::ListFiles(Var.PastaRetorno))
        ASSERT_TRUE(assentada::Assenta(Var.PastaRetorno + n));
    const QString outra = saida::ChaveComTipoEmissao(kChave, "2");
    ASSERT_TRUE(text::WriteFileAtomic(Var.PastaRetorno + outra + "-num-lot.txt", "1;"));
    ASSERT_TRUE(text::WriteFileAtomic(Var.PastaRetorno + "000000000000009-rec.xml", "<nRec>000000000000010</nRec>"));

    geraOk("reenvio");
    EXPECT_EQ(fs::ListFiles(Var.PastaRetorno), QStringList({"000000000000009-rec.xml", outra + "-num-lot.txt"}));
    EXPECT_EQ(statusLido(), "");
    monitor.DefinePadrao({});
    monitor.Processa();
    EXPECT_EQ(statusLido(), "100");
    confereGuardados();
}

TEST_F(Quadro, ContingencyRebuildsTheKeyWithEmissionTypeTwo)
{
    const QString chave2 = saida::ChaveComTipoEmissao(kChave, "2");
    ASSERT_EQ(chave2.mid(34, 1), "2");
    ASSERT_NE(chave2, kChave);
    text::WriteAllLines(Var.PastaValidar + kChave + "-nfe.xml", {"velho"});
    Var.ModoEmissao = "2";
    geraOk("contingencia");
    EXPECT_TRUE(fs::FolderExists(Var.PastaValidar + "Validado"));
    EXPECT_FALSE(QFileInfo::exists(Var.PastaValidar + kChave + "-nfe.xml"));
    EXPECT_EQ(resultado.caminho, Var.PastaValidar + chave2 + "-NFE.xml");
    EXPECT_EQ(resultado.chave, chave2);
    EXPECT_EQ(doc.SelectSingleNode("//infNFe").attribute("Id"), "NFe" + chave2);
    EXPECT_EQ(v("//ide/tpEmis"), "2");
    EXPECT_EQ(v("//ide/cDV"), chave2.right(1));
    EXPECT_EQ(v("//ide/dhCont"), "2026-12-12T10:20:00-03:00");
    EXPECT_EQ(v("//ide/xJust"), "EM DECORRENCIA DE PROBLEMAS TECNICOS");
    EXPECT_EQ(Var.CaminhoArquivoSaida, Var.PastaRetorno + chave2 + "-NFE.ERR");
    // The invoice follows the key of its request.
    EXPECT_EQ(inst.banco()->Scalar("select Chave from nf_dados where nfnr = '27'").toString(), chave2);

    // Writing it again finds the invoice under the new key and keeps it.
    tela.txtchave = chave2;
    geraOk("contingencia2");
    EXPECT_EQ(resultado.chave, chave2);
    confereGuardados();
}

TEST_F(Quadro, RefusalsShowTheirMessageAndWriteNothing)
{
    Var.CaminhoArquivo = "anterior";
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QString mensagem;
    };
    const std::vector<Caso> casos = {
        {"validar ausente",
         [&] {
             Var.ModoEmissao = "2";
             Var.PastaValidar = inst.dados() + "naoexiste/";
         },
         Q("--- ERRO --- PASTA RECIPIENTE VALIDADO NÃO CONFIGURADO!")},
        {"modo sem destino", [&] { Var.ModoEmissao = "E"; }, Q("não gera o XML")},
        {"sem ambiente", [&] { fs::DeleteFile(inst.dados() + "ambiente.ini"); }, Q("ambiente.ini")},
        {"chave inexistente", [&] { tela.txtchave = "1" + kChave.mid(1); }, Q("chave de acesso inexistente")},
        // A key that is not 44 digits never becomes part of a path.
        {"chave malformada", [&] { tela.txtchave = "../../" + kChave.left(38); }, Q("Chave de acesso incorreta")},
        {"cfop inexistente", [&] { sql("update nf_corpo set cfop = '9999'"); }, Q("CFOP inexistente! Operação Cancelada!")},
        {"sem itens", [&] { sql("delete from nf_corpo"); }, Q("Erro ao identificar a natureza da operação!")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Variaveis guardadas = Var;
        const nfe::NotaTela telaGuardada = tela;
        sql("delete from nf_corpo");
        item();
        inst.escreveDados("ambiente.ini", {"2 - Homologacao"});
        c.prepara();
        dialogos.expectMsg(c.mensagem);
        const auto r = gera();
        EXPECT_EQ(r.situacao, nfe::ResultadoXml::Recusado);
        ASSERT_FALSE(dialogos.messages().empty());
        EXPECT_EQ(dialogos.messages().back().title, Q("ATENÇÃO"));
        EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbCritical);
        EXPECT_TRUE(QDir(Var.PastaEnvio).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_EQ(Var.CaminhoArquivo, "anterior");
        Var = guardadas;
        tela = telaGuardada;
    }
}

TEST_F(Quadro, ConversionNumberQuestion)
{
    const QString titulo = Q("LANÇAR O NUMERDO DE CONVERSÃO DO PRODUTO DA NF");
    Var.PedeNrConversao = 1;
    dialogos.queueInput("2").queueInput("").queueInput("x").queueInput("1");
    geraOk();
    EXPECT_EQ(Var.InformaNrConversao, "S");
    ASSERT_EQ(dialogos.inputs().size(), 4u);
    EXPECT_EQ(dialogos.inputs()[0].title, titulo);
    EXPECT_EQ(dialogos.inputs()[0].prompt, Q("ESCOLHA UMA OPÇÃO ABAIXO:\r\n0 - NÃO\r\n1 - SIM"));

    dialogos.queueInput("0");
    geraOk();
    EXPECT_EQ(Var.InformaNrConversao, "N");

    // Cancel: nothing written, the earlier path kept.
    RecusaPedido(Var.CaminhoArquivo);
    Var.CaminhoArquivo = "anterior";
    dialogos.queueInputCancel();
    const auto r = gera();
    EXPECT_EQ(r.situacao, nfe::ResultadoXml::Cancelado);
    EXPECT_EQ(Var.CaminhoArquivo, "anterior");
    EXPECT_TRUE(QDir(Var.PastaEnvio).entryList(QDir::Files).isEmpty());

    // Any other setting asks nothing and keeps the start-up answer.
    Var.PedeNrConversao = 2;
    Var.InformaNrConversao = "S";
    const size_t perguntas = dialogos.inputs().size();
    geraOk();
    EXPECT_EQ(dialogos.inputs().size(), perguntas);
    EXPECT_EQ(Var.InformaNrConversao, "S");
}

TEST_F(Quadro, EmissionAndDepartureDateTimes)
{
    // The clock stands at 12/12/2026 10:20:30. The departure time of a departure that day is the
    // time of issue up to the clock's minute; a later one leaves dhEmi at the clock and stays the
    // departure's.
    struct Caso {
        const char* dte;
        const char* dts;
        const char* hr;
        bool verao;
        QString dhEmi, dhSaiEnt;  // "" = no element
        int bipes;
    };
    const std::vector<Caso> casos = {
        {"2026-12-12", "2026-12-12", "14:30:00", false, "2026-12-12T10:20:00-03:00", "2026-12-12T14:30:00-03:00", 0},
        {"2026-12-12", "2026-12-12", "10:20:00", false, "2026-12-12T10:20:00-03:00", "2026-12-12T10:20:00-03:00", 0},
        {"2026-12-12", "2026-12-12", "10:21:00", false, "2026-12-12T10:20:00-03:00", "2026-12-12T10:21:00-03:00", 0},
        {"2026-12-12", "2026-12-12", "", false, "2026-12-12T10:20:00-03:00", "", 1},
        {"2026-12-12", "2026-12-12", ":00", false, "2026-12-12T10:20:00-03:00", "", 1},
        {"2026-12-12", "2026-12-13", "08:00:00", false, "2026-12-12T10:20:00-03:00", "2026-12-13T08:00:00-03:00", 0},
        {"2026-12-12", "2026-12-12", "08:30:00", true, "2026-12-12T08:30:00-02:00", "2026-12-12T08:30:00-02:00", 0},
        // An issue of the day before keeps the departure typed that day, whatever the hour.
        {"2026-12-11", "2026-12-11", "23:59:59", false, "2026-12-11T23:59:59-03:00", "2026-12-11T23:59:59-03:00", 0},
        // Times older versions stored as the clerk typed them, read as the time box reads them.
        {"2026-12-12", "2026-12-12", "8:30:00", false, "2026-12-12T08:30:00-03:00", "2026-12-12T08:30:00-03:00", 0},
        {"2026-12-12", "2026-12-12", "1430:00", false, "2026-12-12T10:20:00-03:00", "2026-12-12T14:30:00-03:00", 0},
        {"2026-12-12", "2026-12-12", "0:00", false, "2026-12-12T00:00:00-03:00", "2026-12-12T00:00:00-03:00", 0},
        {"2026-12-12", "2026-12-12", "23:59:59", false, "2026-12-12T10:20:00-03:00", "2026-12-12T23:59:59-03:00", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.dte) + " " + c.dts + " " + c.hr);
        sql("update nf_dados set dte = ?, dts = ?, hr = ?", {c.dte, c.dts, c.hr});
        Var.FusoHorario = c.verao ? "-02:00" : "-03:00";
        const int antes = dialogos.beeps();
        geraOk();
        EXPECT_EQ(v("//ide/dhEmi"), c.dhEmi);
        EXPECT_EQ(tem("//ide/dhSaiEnt"), !c.dhSaiEnt.isEmpty());
        EXPECT_EQ(v("//ide/dhSaiEnt"), c.dhSaiEnt);
        EXPECT_EQ(dialogos.beeps() - antes, c.bipes);
    }
    confereGuardados();

    // A stored time that is none stops the request, naming it, before anything is written.
    for (const char* hr : {"25:00:00", "12:60:00", "8h30"}) {
        SCOPED_TRACE(hr);
        sql("update nf_dados set dts = dte, hr = ?", {hr});
        recusado({Q("Erro! Hora de saída da nota fiscal inválida: ") + hr});
    }
    // An issue dated after today is refused, naming the box.
    sql("update nf_dados set dte = '2026-12-13', dts = '2026-12-13', hr = '08:00:00'");
    recusado({Q("Erro! A data de emissão da nota (13/12/2026) é posterior a hoje (12/12/2026)"), Q("Emissão"), Q("Regra 703")});
}

TEST_F(Quadro, NatureOfOperationEnvironmentAndDirection)
{
    // Cut at 60 characters, then trimmed, accents and "&" replaced.
    tela.txtNatOp = Q("REMESSA P/ CONSERTO & DEVOLUÇÃO DE MERCADORIA EM CONSIGNAÇÃO  MAIS TEXTO");
    inst.escreveDados("ambiente.ini", {"1 - Producao"});
    geraOk("producao");
    EXPECT_EQ(v("//ide/natOp"), "REMESSA P/ CONSERTO E DEVOLUCAO DE MERCADORIA EM CONSIGNACAO");
    EXPECT_EQ(v("//ide/tpAmb"), "1");
    EXPECT_EQ(v("//ide/verProc"), "4.00");
    EXPECT_EQ(v("//dest/xNome"), "CLIENTE TESTE LTDA");

    // Two CFOPs: the last one read decides, an incoming CFOP gives tpNF 0. (A fuel CFOP's item
    // carries its product's ANP code, rule 660.)
    insere("produtos", {{"cdbarra", "GAS"}, {"cdanp", "320102001"}, {"descanp", "GASOLINA C COMUM"}});
    item({{"NrItemNF", 2}, {"cfop", "5656"}, {"cdbarra", "GAS"}, {"cdanp", "320102001"}, {"ufanp", "SP"}});
    geraOk("duas cfops");
    EXPECT_EQ(v("//ide/tpNF"), "1");
    EXPECT_EQ(v("//transp/modFrete"), "9");
    sql("update nf_corpo set cfop = '1102'");
    geraOk("entrada");
    EXPECT_EQ(v("//ide/tpNF"), "0");
    confereGuardados();
}

TEST_F(Quadro, MarkupAndAccentsAreWrittenAsUtf8)
{
    inst.escreveDados("ambiente.ini", {"1 - Producao"});
    sql("update empresa set nmemp = 'SILVA & CIA <MATRIZ>'");
    sql(Q("update nf_dados set nmcli = 'JOÃO DA CONCEIÇÃO', rua = 'RUA \"A\" & B'"));
    sql("update nf_corpo set dspro = 'PARAFUSO 1/2\" <INOX>'");
    geraOk("escape");
    QFile f(resultado.caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("<xNome>SILVA &amp; CIA &lt;MATRIZ&gt;</xNome>"));
    EXPECT_TRUE(bytes.contains(Q("JOÃO DA CONCEIÇÃO").toUtf8()));
    EXPECT_EQ(v("//emit/xNome"), "SILVA & CIA <MATRIZ>");
    EXPECT_EQ(v("//dest/enderDest/xLgr"), "RUA \"A\" & B");
    EXPECT_EQ(v("//det/prod/xProd"), "PARAFUSO 1/2\" <INOX>");
    confereGuardados();
}

}  // namespace

}  // namespace geraxml_teste
