// The GNRE windows driven as a clerk would: from the menu, the rates and the settings, the
// guides keyed invoice by invoice, the batch file, the waiting batch and its protocol.
#include "fiscalfiles/frmGNRE.h"
#include "fiscalfiles/frmGNRE_Param.h"
#include "fiscalfiles/frmGnre_CadAliq.h"
#include "gnre_fixture.h"
#include "invoice/estoque_item.h"
#include "nfe/cancelamento.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/text.h"
#include "registers/gradeproduto.h"
#include "shell/frmprincipal.h"
#include "shell/janelas.h"
#include "shell/settings.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/xsd_check.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

struct JanelaGnre : ::testing::Test {
    GnreInstall inst;
    DialogScript s;
    clk::TestClock relogio{QDateTime(QDate(2024, 3, 12), QTime(10, 15, 0))};
    proc::Recorder programas;
    const QString lote = "20240312101500-MARIA";

    static void Consulta(frmGNRE& w, const QString& nf, const QString& serie = "1")
    {
        w.txtSerie->setText(serie);
        w.txtNF->setText(nf);
        w.txtNF_LostFocus();
    }
    static void Inclui(frmGNRE& w, const QString& nf, const QDate& vencimento = QDate(2024, 3, 20))
    {
        Consulta(w, nf);
        w.txtDTv->setDate(vencimento);
        w.Command1->click();
    }
    QVariant coluna(const QString& chave, const QString& nome) const
    {
        return inst.banco()->Scalar("select " + nome + " from gnre where chave = ?", {chave});
    }
    int guias(const QString& filtro = "1 = 1") const
    {
        return inst.banco()->Scalar("select count(*) from gnre where " + filtro).toInt();
    }
    QString arquivoLote(const QString& id) const { return inst.pastaLote() + "/Lote_" + id + ".xml"; }
    // The cancellation of the invoice as its window records it once the authority registered it.
    void cancela(const QString& nfnr) const
    {
        nfe::cancelamento::CopiaNota c;
        c.serie = "1";
        c.nfnr = nfnr;
        c.motivo = "Erro de digitacao do cliente";
        c.dte = {2024, 3, 10};
        c.nmcli = "CLIENTE " + nfnr;
        ASSERT_EQ(nfe::cancelamento::Grava(*inst.banco(), saida::CadastroProdutos::Proprio(), c, clk::Date()).registro,
                  nfe::cancelamento::Registro::Gravado);
    }
    static void Seleciona(produtos::GradeLista* g, int linha) { g->setCurrentCell(linha, 0); }

    // Every batch a test leaves in the folder is one the portal's schema takes.
    void TearDown() override
    {
        QStringList lotes;
        for (const QString& nome : QDir(inst.pastaLote()).entryList({"*.xml"}, QDir::Files))
            lotes << inst.pastaLote() + "/" + nome;
        if (!lotes.isEmpty()) {
            EXPECT_TRUE(xsdcheck::Valida(lotes));
        }
    }
};

TEST_F(JanelaGnre, MenuAbreAJanelaEElaAsTabelas)
{
    inst.parametros();
    for (const char* nome : {"frmGNRE", "frmGnre_CadAliq", "frmGNRE_Param"})
        EXPECT_TRUE(janelas::Existe(nome)) << nome;
    frmprincipal p;
    ASSERT_NE(p.item("efdgnre"), nullptr);
    EXPECT_EQ(p.item("efdgnre")->text(), Q("Emitir GNRE (xml integração"));
    EXPECT_TRUE(p.item("efdgnre")->isEnabled());
    s.onModal<frmGnre_CadAliq>([](frmGnre_CadAliq& a) {
        EXPECT_EQ(a.windowTitle(), "GNRE - Aliquotas");
        EXPECT_EQ(a.cboOrig->count(), 27);
        EXPECT_EQ(a.cboOrig->itemText(0), "RO");
        EXPECT_EQ(a.cboOrig->itemText(26), "DF");
        EXPECT_EQ(a.cboOrig->currentIndex(), -1);
        return 0;
    });
    s.onModal<frmGNRE_Param>([](frmGNRE_Param& p) {
        EXPECT_EQ(p.windowTitle(), "GNRE - Parametros");
        return 0;
    });
    s.onModal<frmGNRE>([](frmGNRE& w) {
        EXPECT_EQ(w.windowTitle(), Q("Gerador do XML em Lote para integração"));
        EXPECT_EQ(w.cboRec->currentText(), Q("100102 - ICMS Consumidor Final Não Contribuinte Outra UF por Operação"));
        EXPECT_EQ(w.txtDTv->date(), QDate(2024, 3, 12));
        EXPECT_EQ(w.txtIdLote->text(), "");
        EXPECT_EQ(w.lblLote->text(), "ID LOTE:  QUANTIDADE DE GUIAS: 0 VALOR TOTAL DAS GUIAS: R$ 0,00");
        w.gnrealiq->trigger();
        w.gnreparam->trigger();
        return 0;
    });
    p.clicaItem("efdgnre");
    EXPECT_EQ(s.modals(), (std::vector<QString>{"frmGNRE", "frmGnre_CadAliq", "frmGNRE_Param"}));
}

TEST_F(JanelaGnre, AberturaSemArquivoDeParametrosOuSemAPasta)
{
    {
        s.expectMsg(Q("--- ERRO --- CAMINHO PARA GRAVAÇÃO DO XML DO LOTE NÃO CONFIGURADO!"));
        frmGNRE w;
        w.Load();
        EXPECT_EQ(s.messages().back().title, Q("ATENÇÃO"));
        EXPECT_EQ(s.messages().back().buttons, dlg::vbExclamation);
        // Guides can still be kept, but no batch file lands anywhere.
        w.Command3->click();
        s.expectMsg(Q("--- ERRO --- CAMINHO PARA GRAVAÇÃO DO XML DO LOTE NÃO CONFIGURADO!"));
        w.Command2->click();
    }
    inst.escreveDados("GNREpath.txt", {"/nada/aqui|https://portal"});
    s.expectMsg(Q("--- ERRO --- PASTA NÃO ENCONTRADA: /nada/aqui|https://portal"));
    frmGNRE w;
    w.Load();
    EXPECT_EQ(s.messages().back().title, Q("Atenção"));
    w.Command3->click();
    s.expectMsg(Q("--- ERRO --- PASTA NÃO ENCONTRADA: /nada/aqui"));
    w.Command2->click();
}

// The whole road: three guides keyed, the batch written and checked against the schema, the
// portal opened, the protocol recorded.
TEST_F(JanelaGnre, LoteDeTresGuiasDoTecladoAoProtocolo)
{
    inst.parametros();
    inst.aliquota("RJ", 4.5);
    inst.aliquota("MG", 7);
    inst.aliquota("BA", 3);
    const QString kRj = inst.notaGnre("3", "RJ", 1000.00, {{"RG", "12.345.678"}});
    const QString kMg = inst.notaGnre("1", "MG", 333.33, {}, true, 23.33);
    const QString kBa = inst.notaGnre("2", "BA", 1500.00, {{"cpf", "98.765.432/0001-98"}, {"RG", "ISENTO"}}, true, 45);
    frmGNRE w;
    w.Load();
    w.Command3->click();
    EXPECT_EQ(w.txtIdLote->text(), lote);

    Consulta(w, "3");
    EXPECT_EQ(w.txtNmCli->text(), "CLIENTE 3");
    EXPECT_EQ(w.txtCidade->text(), "CIDADE RJ/RJ");
    EXPECT_EQ(w.txtVrNF->text(), "R$ 1.000,00");
    EXPECT_EQ(w.txtAliq->text(), "4,5");
    EXPECT_EQ(w.txtVrGuia->text(), "45,00");
    EXPECT_EQ(w.txtRef->text(), "032024");
    w.txtDTv->setDate({2024, 3, 20});
    w.Command1->click();
    EXPECT_EQ(w.txtSerie->text(), "");
    EXPECT_EQ(w.txtRef->text(), "");
    EXPECT_EQ(w.txtVrGuia->text(), "");
    EXPECT_EQ(w.txtDTv->date(), QDate(2024, 3, 12));
    EXPECT_EQ(w.txtIdLote->text(), lote);
    Inclui(w, "1");
    EXPECT_EQ(coluna(kMg, "Valor").toDouble(), 23.33);
    Inclui(w, "2");
    EXPECT_EQ(w.lblLote->text(), "ID LOTE: " + lote + " QUANTIDADE DE GUIAS: 3 VALOR TOTAL DAS GUIAS: R$ 113,33");
    EXPECT_EQ(w.DBGrid2->rowCount(), 3);

    const QStringList esperado = {"A", "2024-03-12", lote, "2024-03-20", "4.5", "04557", "45", "RJ", "1", "3", kRj,
                                  "12345678909", "12.345.678", "CLIENTE 3", "03", "2024", "CIDADE RJ", "100102", "",
                                  "MARIA | 12/03/2024 10:15:00", ""};
    auto rs = inst.banco()->OpenRecordset("select * from gnre where chave = ?", {kRj});
    QStringList gravado;
    for (int i = 0; i < rs.FieldCount(); ++i)
        gravado << rs[i].toString();
    EXPECT_EQ(gravado, esperado);
    EXPECT_EQ(coluna(kBa, "Cpf").toString(), "98765432000198");

    s.expectMsg("Deseja abrir a URL para envio do lote?", dlg::vbYes);
    w.Command2->click();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    const QString arquivo = arquivoLote(lote);
    EXPECT_TRUE(xsdcheck::Valida({arquivo}));
    const QStringList linhas = *text::ReadAllLines(arquivo);
    EXPECT_EQ(linhas.size(), 95);
    const QString texto = linhas.join("\n");
    // By access key, and each guide's amount as the guide keeps it.
    EXPECT_LT(texto.indexOf(kMg), texto.indexOf(kBa));
    EXPECT_LT(texto.indexOf(kBa), texto.indexOf(kRj));
    EXPECT_EQ(texto.count("<valorGNRE>45.00</valorGNRE>"), 2);
    EXPECT_EQ(texto.count("<valorGNRE>23.33</valorGNRE>"), 1);
    EXPECT_TRUE(texto.contains("<identificacao><IE>12345678</IE></identificacao>"));
    EXPECT_TRUE(texto.contains("<identificacao><CPF>12345678909</CPF></identificacao>"));
    EXPECT_TRUE(texto.contains("<identificacao><CNPJ>98765432000198</CNPJ></identificacao>"));
    ASSERT_EQ(programas.calls().size(), 1u);
    EXPECT_EQ(programas.calls()[0].program, "https://www.gnre.pe.gov.br/gnre/portal/GNRE_Principal.jsp");
    // The written batch waits for its protocol; no batch is current.
    EXPECT_EQ(guias("sitlote = 'G'"), 3);
    EXPECT_EQ(w.txtIdLote->text(), "");
    EXPECT_EQ(w.DBGrid2->rowCount(), 0);
    EXPECT_EQ(w.DBGrid1->rowCount(), 3);

    Seleciona(w.DBGrid1, 1);
    s.queueInput("").queueInput("2").queueInput("1").queueInput("PROT-2024-77");
    w.DBGrid1_DblClick();
    EXPECT_EQ(s.inputs().size(), 4u);
    EXPECT_EQ(s.inputs()[0].title, "GNRE");
    EXPECT_EQ(s.inputs()[0].prompt, Q("ESCOLHA UMA OPÇÃO ABAIXO:\r\n0 - EDITAR LOTE\r\n1 - CONFIRMAR TRANSMISSÃO"));
    EXPECT_EQ(s.inputs()[3].title, Q("CONFIRMAÇÃO DA GNRE"));
    EXPECT_EQ(guias("sitlote = 'T' and protocolo = 'PROT-2024-77' and opp = 'MARIA | 12/03/2024 10:15:00'"), 3);
    EXPECT_FALSE(fs::FileExists(arquivo));
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
}

TEST_F(JanelaGnre, ConsultaDaNotaERecusasDaInclusao)
{
    inst.parametros();
    inst.aliquota("RJ", 4.5);
    inst.notaGnre("1", "RJ", 1000);
    inst.notaGnre("2", "RJ", 500, {{"ok", "C"}});
    inst.notaGnre("3", "AM", 500);
    inst.notaGnre("4", "RJ", 500, {{"ok", "N"}, {"processada", QVariant()}}, false);
    frmGNRE w;
    w.Load();

    s.expectMsg(Q("--- ERRO --- N.F. NÃO ENCONTRADA!"));
    Consulta(w, "");
    s.expectMsg(Q("--- ERRO --- N.F. NÃO ENCONTRADA!"));
    Consulta(w, "1", "2");
    EXPECT_EQ(s.messages().back().title, Q("Atenção"));
    s.expectMsg(Q("--- ERRO --- NOTA FISCAL CANCELADA!"));
    Consulta(w, "2");
    EXPECT_EQ(s.messages().back().title, Q("ATENÇÃO"));
    EXPECT_EQ(w.txtNmCli->text(), "");
    s.expectMsg(Q("--- ERRO --- UF do destinatário não possui aliquota cadastrada!"));
    Consulta(w, "3");
    EXPECT_EQ(w.txtNmCli->text(), "CLIENTE 3");
    EXPECT_EQ(w.txtAliq->text(), "");
    EXPECT_EQ(w.txtVrGuia->text(), "");
    w.Command3->click();
    s.expectMsg(Q("--- ERRO --- UF do destinatário não possui aliquota cadastrada!"));
    w.Command1->click();

    // Typed but not authorised: found, without a guide value, not included.
    Consulta(w, "4");
    EXPECT_EQ(w.txtNmCli->text(), "CLIENTE 4");
    EXPECT_EQ(w.txtVrGuia->text(), "");
    s.expectMsg(Q("--- ERRO --- NOTA FISCAL NÃO AUTORIZADA E/OU DENEGADA!"));
    w.Command1->click();

    Consulta(w, "1");
    w.txtDTv->setDate({2024, 3, 11});
    s.expectMsg(Q("--- ERRO --- DATA DO VENCIMENTO NÃO PODE SER INFERIOR A DATA CORRENTE!"));
    w.Command1->click();
    w.txtDTv->setDate({2024, 3, 12});
    for (const char* ref : {"132024", "002024", "AB2024", "03202", "03ABCD", ""}) {
        w.txtRef->setText(ref);
        s.expectMsg(Q("--- ERRO --- REFERÊNCIA INVÁLIDA!"));
        w.Command1->click();
    }
    // A failed lookup leaves the invoice found before: its number is not paired with it.
    w.txtRef->setText("122025");
    s.expectMsg(Q("--- ERRO --- N.F. NÃO ENCONTRADA!"));
    Consulta(w, "99");
    s.expectMsg(Q("--- ERRO --- N.F. NÃO ENCONTRADA!"));
    w.Command1->click();
    EXPECT_EQ(guias(), 0);

    Consulta(w, "1");
    w.txtRef->clear();
    qtenv::keyClicks(w.txtRef, "31122026");  // typed: a date is no reference
    s.expectMsg(Q("--- ERRO --- REFERÊNCIA INVÁLIDA!"));
    w.Command1->click();
    w.txtRef->clear();
    qtenv::keyClicks(w.txtRef, "01/2024");
    w.Command1->click();  // due today passes; the reference may name another month
    EXPECT_EQ(guias("mes = '01' and ano = '2024' and dtvct = '2024-03-12'"), 1);
    // Right after an inclusion the reference box is empty.
    s.expectMsg(Q("--- ERRO --- REFERÊNCIA INVÁLIDA!"));
    w.Command1->click();
    EXPECT_EQ(guias(), 1);
}

// The RJ consumer sale of R$ 40,00 whose NF-e carries vICMSUFDest 2,00 and vFCPUFDest 0,40: the
// guide of revenue 100102 pays the 2,00 (not the 7,20 of 18 % of the invoice), and the clerk is
// told the FCP has its own revenue and stays out. An NF-e without the sharing has no guide.
TEST_F(JanelaGnre, GuiaPagaOIcmsDaUfDeDestinoQueANotaTraz)
{
    inst.parametros();
    inst.aliquota("RJ", 18);
    const QString chave = inst.notaGnre("1", "RJ", 40.00, {}, true, 2.00, 0.40);
    inst.notaGnre("2", "RJ", 40.00, {}, true, 0.00);
    frmGNRE w;
    w.Load();
    w.Command3->click();
    s.expectMsg(Q("O FCP da UF de destino desta NF-e (R$ 0,40) tem receita própria (100129) e fica fora desta guia"));
    Consulta(w, "1");
    EXPECT_EQ(s.messages().back().buttons, dlg::vbInformation);
    EXPECT_EQ(w.txtAliq->text(), "18");
    EXPECT_EQ(w.txtVrGuia->text(), "2,00");
    w.txtDTv->setDate({2024, 3, 20});
    w.Command1->click();
    EXPECT_DOUBLE_EQ(coluna(chave, "Valor").toDouble(), 2.00);
    EXPECT_EQ(coluna(chave, "CodReceita").toString(), "100102");

    Consulta(w, "2");
    EXPECT_EQ(w.txtVrGuia->text(), "0,00");
    s.expectMsg(Q("--- ERRO --- A NF-e não tem ICMS da UF de destino"));
    w.Command1->click();
    EXPECT_EQ(guias(), 1);
    s.verify();
}

TEST_F(JanelaGnre, SemLoteOuComAReceitaFaltandoNadaEGravado)
{
    inst.parametros();
    inst.aliquota("RJ", 4.5);
    inst.notaGnre("1", "RJ", 1000);
    frmGNRE w;
    w.Load();
    Consulta(w, "1");
    s.expectMsg(Q("--- ERRO --- ID DO LOTE INVÁLIDO!"));
    w.Command1->click();
    w.Command3->click();
    w.cboRec->setEditable(true);
    w.cboRec->setEditText("XX");
    s.expectMsg(Q("--- ERRO --- INFORME A RECEITA!"));
    w.Command1->click();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbInformation);
    EXPECT_EQ(guias(), 0);
}

TEST_F(JanelaGnre, UmaNotaSoUmaGuiaEmQualquerLoteOuEstacao)
{
    inst.parametros();
    inst.aliquota("RJ", 4.5);
    const QString k1 = inst.notaGnre("1", "RJ", 1000);
    const QString k2 = inst.notaGnre("2", "RJ", 1000);
    frmGNRE w;
    w.Load();
    w.Command3->click();
    Inclui(w, "1");
    inst.banco()->Execute("update gnre set sitlote = 'T' where chave = ?", {k1});
    relogio.Advance(60);
    w.Command3->click();
    s.expectMsg(Q("--- ERRO --- NOTA FISCAL JÁ LANÇADA NO LOTE: ") + lote);
    Inclui(w, "1");
    // Another workstation includes the invoice between this one's lookup and its inclusion.
    Consulta(w, "2");
    inst.banco()->Execute("insert into gnre (Chave, IDLote, SitLote) values (?, 'OUTRA-ESTACAO', 'A')", {k2});
    s.expectMsg(Q("--- ERRO --- NOTA FISCAL JÁ LANÇADA NO LOTE: OUTRA-ESTACAO"));
    w.Command1->click();
    EXPECT_EQ(guias(), 2);
}

TEST_F(JanelaGnre, GerarLoteSemLoteVazioOuRespondendoNao)
{
    inst.parametros();
    inst.aliquota("RJ", 4.5);
    const QString k1 = inst.notaGnre("1", "RJ", 1234.5 / 0.045);
    const QString k2 = inst.notaGnre("2", "RJ", 100);
    frmGNRE w;
    w.Load();
    s.expectMsg(Q("--- ERRO --- LOTE INVÁLIDO!"));
    w.Command2->click();
    EXPECT_EQ(s.messages().back().title, Q("ATENÇÃO"));
    w.Command3->click();
    s.expectMsg(Q("--- ERRO --- LOTE SEM MOVIMENTO!"));
    w.Command2->click();
    EXPECT_FALSE(fs::FileExists(arquivoLote(lote)));

    Inclui(w, "1");
    s.expectMsg("Deseja abrir a URL para envio do lote?", dlg::vbNo);
    w.Command2->click();
    EXPECT_TRUE(programas.calls().empty());
    EXPECT_EQ(w.txtIdLote->text(), lote);
    EXPECT_TRUE(text::ReadAllLines(arquivoLote(lote))->join("").contains("<valor tipo=\"11\">1234.50</valor>"));
    // The batch stays current: a guide added later goes into the file written again.
    Inclui(w, "2");
    s.expectMsg("Deseja abrir a URL para envio do lote?", dlg::vbNo);
    w.Command2->click();
    const QStringList linhas = *text::ReadAllLines(arquivoLote(lote));
    EXPECT_EQ(linhas.size(), 3 + 2 * 30 + 2);
    EXPECT_TRUE(linhas.join("").contains(k1));
    EXPECT_TRUE(linhas.join("").contains(k2));
    EXPECT_TRUE(xsdcheck::Valida({arquivoLote(lote)}));
    EXPECT_EQ(guias("sitlote = 'G'"), 2);
}

// A company of Belo Horizonte whose CNPJ has letters, kept with its mask by an older register,
// and recipients whose CNPJ has letters, or was typed bare (14 characters, as many as a masked
// CPF): the batch carries each CNPJ whole, as the portal's schema takes it.
TEST_F(JanelaGnre, CnpjComLetrasOuSemMascaraVaiInteiroAoLote)
{
    inst.banco()->Execute("update empresa set cpf = 'MG.7K2.P9Q/0001-99', uf = 'MG', cdUF = '31', CDcid = '06200', "
                          "RG = '0623079040081'");
    inst.parametros();
    inst.aliquota("RJ", 4.5);
    const struct {
        const char* nfnr;
        const char* cpf;
        const char* guardado;
    } casos[] = {
        {"1", "M4.Q8Z.B7W/0001-66", "M4Q8ZB7W000166"},
        {"2", "m4q8zb7w000166", "M4Q8ZB7W000166"},
        {"3", "98765432000198", "98765432000198"},
        {"4", "ZZ.ZZZ.ZZZ/ZZZZ-62", "ZZZZZZZZZZZZ62"},
    };
    QStringList chaves;
    for (const auto& c : casos)
        chaves << inst.notaGnre(c.nfnr, "RJ", 1000, {{"cpf", c.cpf}, {"RG", "ISENTO"}});
    frmGNRE w;
    w.Load();
    w.Command3->click();
    for (const auto& c : casos)
        Inclui(w, c.nfnr);
    s.expectMsg("Deseja abrir a URL para envio do lote?", dlg::vbNo);
    w.Command2->click();
    s.verify();
    const QString texto = text::ReadAllLines(arquivoLote(lote)).value_or(QStringList()).join("\n");
    EXPECT_EQ(texto.count("<identificacao><CNPJ>MG7K2P9Q000199</CNPJ></identificacao>"), 4) << texto.toStdString();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(casos[i].cpf);
        EXPECT_EQ(coluna(chaves[i], "Cpf").toString(), casos[i].guardado);
        EXPECT_TRUE(texto.contains(QString("<identificacao><CNPJ>%1</CNPJ></identificacao>").arg(casos[i].guardado)));
    }
    EXPECT_TRUE(xsdcheck::Valida({arquivoLote(lote)}));
}

// An invoice cancelled after its guide was kept: the batch file leaves its guide out and says
// which and why, the guide stays open in the batch; one cancelled between the lookup and the
// inclusion is refused.
TEST_F(JanelaGnre, NotaCanceladaDepoisDaGuiaFicaForaDoLote)
{
    inst.parametros();
    inst.aliquota("RJ", 4.5);
    const QString k1 = inst.notaGnre("1", "RJ", 1000);
    const QString k2 = inst.notaGnre("2", "RJ", 100);
    inst.notaGnre("3", "RJ", 200);
    frmGNRE w;
    w.Load();
    w.Command3->click();
    Inclui(w, "1");
    Inclui(w, "2");
    ASSERT_EQ(guias(), 2);

    Consulta(w, "3");
    cancela("3");
    w.txtDTv->setDate({2024, 3, 20});
    s.expectMsg(Q("--- ERRO --- NF-e cancelada: a guia GNRE só é gerada para uma NF-e autorizada!"));
    w.Command1->click();
    s.verify();
    EXPECT_EQ(guias(), 2);

    cancela("1");
    s.expectMsg(Q("--- ATENÇÃO --- GUIAS DEIXADAS FORA DO ARQUIVO DO LOTE (exclua-as do lote):\r\nNOTA FISCAL 1 - NF-e "
                  "cancelada: a guia GNRE só é gerada para uma NF-e autorizada!"));
    s.expectMsg("Deseja abrir a URL para envio do lote?", dlg::vbNo);
    w.Command2->click();
    s.verify();
    const QString texto = text::ReadAllLines(arquivoLote(lote))->join("");
    EXPECT_FALSE(texto.contains(k1));
    EXPECT_TRUE(texto.contains(k2));
    EXPECT_TRUE(texto.contains("<valor tipo=\"11\">4.50</valor>"));
    EXPECT_FALSE(texto.contains("<valor tipo=\"11\">45.00</valor>"));
    EXPECT_EQ(coluna(k1, "SitLote").toString(), "A");
    EXPECT_EQ(coluna(k2, "SitLote").toString(), "G");

    // Written again with every guide refused: the earlier file is gone, nothing waits.
    cancela("2");
    s.expectMsg(Q("--- ATENÇÃO --- GUIAS DEIXADAS FORA DO ARQUIVO DO LOTE"));
    s.expectMsg(Q("--- ERRO --- LOTE SEM MOVIMENTO!"));
    w.Command2->click();
    s.verify();
    EXPECT_FALSE(fs::FileExists(arquivoLote(lote)));
    EXPECT_EQ(guias("sitlote = 'G'"), 0);
}

// A guide the batch layout cannot carry stops the batch before its file is written.
TEST_F(JanelaGnre, GuiaAcimaDoLayoutNaoGravaOLote)
{
    inst.parametros();
    inst.aliquota("RJ", 4.5);
    inst.notaGnre("1", "RJ", 10000000000.0 / 0.045);
    frmGNRE w;
    w.Load();
    w.Command3->click();
    Inclui(w, "1");
    ASSERT_EQ(guias(), 1);
    s.expectMsg("--- ERRO --- VALOR DA GUIA DA NOTA FISCAL 1 (");
    w.Command2->click();
    s.verify();
    EXPECT_FALSE(fs::FileExists(arquivoLote(lote)));
    EXPECT_EQ(guias("sitlote = 'A'"), 1);
}

TEST_F(JanelaGnre, GradeDoLoteAbertoExcluiOuEscolheOLote)
{
    inst.parametros();
    inst.aliquota("RJ", 4.5);
    inst.notaGnre("1", "RJ", 1000);
    inst.notaGnre("2", "RJ", 1000);
    frmGNRE w;
    w.Load();
    w.Command3->click();
    Inclui(w, "1");
    Inclui(w, "2");
    Seleciona(w.DBGrid2, 0);
    s.expectMsg("Exclui item selecionado?", dlg::vbNo);
    w.DBGrid2_DblClick();
    EXPECT_EQ(guias(), 2);
    s.expectMsg("Exclui item selecionado?", dlg::vbYes);
    w.DBGrid2_DblClick();
    EXPECT_EQ(guias(), 1);
    EXPECT_EQ(w.DBGrid2->rowCount(), 1);

    frmGNRE outra;  // opened afresh: no batch current, every open guide listed
    outra.Load();
    EXPECT_EQ(outra.DBGrid2->rowCount(), 1);
    Seleciona(outra.DBGrid2, 0);
    s.expectMsg("Deseja editar o lote: " + lote + " ?", dlg::vbYes);
    outra.DBGrid2_DblClick();
    EXPECT_EQ(outra.txtIdLote->text(), lote);
    EXPECT_EQ(outra.lblLote->text(), "ID LOTE: " + lote + " QUANTIDADE DE GUIAS: 1 VALOR TOTAL DAS GUIAS: R$ 45,00");
}

TEST_F(JanelaGnre, LotePendenteReabertoOuProtocoloRecusado)
{
    inst.parametros();
    inst.aliquota("RJ", 4.5);
    inst.notaGnre("1", "RJ", 1000);
    inst.banco()->Execute("insert into gnre (Chave, IDLote, SitLote, ProtoCOlo) values ('K0', 'ANTIGO', 'T', 'P1')");
    frmGNRE w;
    w.Load();
    w.Command3->click();
    Inclui(w, "1");
    s.expectMsg("Deseja abrir a URL para envio do lote?", dlg::vbNo);
    w.Command2->click();
    w.txtIdLote->clear();
    w.MostraResumoLote();
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    Seleciona(w.DBGrid1, 0);

    s.queueInputCancel();  // ends quietly
    w.DBGrid1_DblClick();
    s.queueInput("1").queueInputCancel();
    w.DBGrid1_DblClick();
    s.queueInput("1").queueInput("P1");
    s.expectMsg("--- ERRO --- PROTOCOLO JA INFORMADO NO LOTE: ANTIGO");
    w.DBGrid1_DblClick();
    for (const QString& ruim : {QString(""), QString(51, u'9')}) {
        s.queueInput("1").queueInput(ruim);
        s.expectMsg(Q("--- ERRO --- PROTOCOLO INVÁLIDO!"));
        w.DBGrid1_DblClick();
    }
    EXPECT_EQ(guias("sitlote = 'G'"), 1);
    EXPECT_TRUE(fs::FileExists(arquivoLote(lote)));

    s.queueInput("0").expectMsg(Q("DESEJA EDITAR O LOTE SELECIONADO?"), dlg::vbYes);
    w.DBGrid1_DblClick();
    EXPECT_EQ(w.txtIdLote->text(), lote);
    EXPECT_EQ(guias("sitlote = 'A' and idlote = '" + lote + "'"), 1);
    EXPECT_EQ(w.DBGrid2->rowCount(), 1);
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
    EXPECT_TRUE(fs::FileExists(arquivoLote(lote)));  // left in place until written again
}

TEST_F(JanelaGnre, AcessarUrlAbreSoPaginasWeb)
{
    for (const char* url : {"file:///etc/passwd", "C:\\Windows\\System32\\calc.exe", "", "javascript:alert(1)"}) {
        inst.parametros(url);
        frmGNRE w;
        w.Load();
        s.expectMsg(Q("--- ERRO --- ENDEREÇO DO PORTAL INVÁLIDO: ") + url);
        w.gnreurl->trigger();
    }
    EXPECT_TRUE(programas.calls().empty());
    inst.parametros("http://portal.exemplo/gnre");
    frmGNRE w;
    w.Load();
    w.gnreurl->trigger();
    ASSERT_EQ(programas.calls().size(), 1u);
    EXPECT_EQ(programas.calls()[0].kind, proc::Recorder::Call::OpenDocument);
}

TEST_F(JanelaGnre, TabelaDeAliquotasUmaLinhaPorEstado)
{
    frmGnre_CadAliq a;
    a.Load();
    const auto salva = [&](const QString& uf, const QString& aliq) {
        a.cboOrig->setCurrentIndex(a.cboOrig->findText(uf));
        a.txtICM->setText(aliq);
        a.Command1->click();
    };
    for (const auto& [uf, aliq] : std::vector<std::pair<QString, QString>>{{"", "4,5"}, {"RJ", ""}, {"RJ", "abc"}}) {
        s.expectMsg("--- ERRO --- Dados incompletos!");
        salva(uf, aliq);
    }
    EXPECT_EQ(s.messages().back().title, Q("Atenção"));
    salva("RJ", "4,5");
    EXPECT_EQ(a.txtICM->text(), "");
    EXPECT_EQ(a.cboOrig->currentText(), "RJ");
    salva("DF", "12");
    salva("RJ", "7");
    auto d = inst.banco();
    EXPECT_EQ(d->Scalar("select count(*) from gnrealiq").toInt(), 2);
    EXPECT_EQ(d->Scalar("select aliq from gnrealiq where uf = 'RJ'").toDouble(), 7.0);
    ASSERT_EQ(a.DBGrid1->rowCount(), 2);
    EXPECT_EQ(a.DBGrid1->texto(0, "uf"), "DF");

    Seleciona(a.DBGrid1, 0);
    s.expectMsg("Excluir item selecionado?", dlg::vbNo);
    a.DBGrid1_DblClick();
    EXPECT_EQ(d->Scalar("select count(*) from gnrealiq").toInt(), 2);
    s.expectMsg("Excluir item selecionado?", dlg::vbYes);
    a.DBGrid1_DblClick();
    EXPECT_EQ(d->Scalar("select count(*) from gnrealiq").toInt(), 1);
    EXPECT_EQ(a.DBGrid1->texto(0, "uf"), "RJ");
}

TEST_F(JanelaGnre, ParametrosLidosDaUltimaLinhaEGravadosNumaSo)
{
    inst.escreveDados("GNREpath.txt", {"/velha|http://velho", inst.root() + "x|https://portal"});
    frmGNRE_Param p;
    p.Load();
    EXPECT_EQ(p.txtpathnfe->text(), inst.root() + "x");
    EXPECT_EQ(p.txtpath->text(), "https://portal");

    s.queueFile(inst.root() + "a/b/arquivo.mdb");
    p.Command1->click();
    EXPECT_EQ(p.txtpathnfe->text(), inst.root() + "a/b");
    EXPECT_EQ(s.paths().back().title, "Caminho da base de dados do sistema de retaguarda");
    s.queueFile("");
    p.Command1->click();
    EXPECT_EQ(p.txtpathnfe->text(), inst.root() + "a/b");

    p.txtpathnfe->setText("  " + inst.root() + "lotes  ");
    p.txtpath->setText(" https://novo ");
    s.expectMsg("Confirma os dados?", dlg::vbNo);
    p.Command3->click();
    EXPECT_FALSE(fs::FolderExists(inst.root() + "lotes"));
    s.expectMsg("Confirma os dados?", dlg::vbYes);
    p.Command3->click();
    EXPECT_TRUE(fs::FolderExists(inst.root() + "lotes"));
    EXPECT_EQ(*text::ReadAllLines(settings::PathIn(inst.dados(), "GNREpath.txt")),
              QStringList{inst.root() + "lotes|https://novo"});
    EXPECT_TRUE(p.isUnloaded());

    frmGNRE_Param q;
    q.Load();
    q.txtpathnfe->setText(inst.root() + "sem/pai");
    s.expectMsg("Confirma os dados?", dlg::vbYes).expectMsg(Q("--- ERRO --- NÃO FOI POSSÍVEL CRIAR A PASTA: "));
    q.Command3->click();
    q.Command2->click();
    EXPECT_EQ(*text::ReadAllLines(settings::PathIn(inst.dados(), "GNREpath.txt")),
              QStringList{inst.root() + "lotes|https://novo"});
}
