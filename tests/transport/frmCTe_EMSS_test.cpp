// The CT-e entry as the clerk uses it: begun from the list, the parties found by their
// documents, the services, cargo, keys, road data, a third party's vehicle and the instalments
// keyed in, then reopened field for field; and the hand-over for issue.
#include "cte_entrada_apoio.h"

#include "platform/vb.h"

TEST_F(CteEntrada, DigitadoComoOBalconistaERecarregadoCampoACampo)
{
    frmCTE lista;
    ASSERT_TRUE(qtenv::showActive(&lista));
    QString numero;
    dialogs.onModal<frmCTe_EMSS>([&](frmCTe_EMSS& w) {
        numero = w.txtCtenr->text();
        EXPECT_EQ(w.txtSerie->text(), "1");
        // A CT-e just begun: its date, an empty taker, the company's RNTRC.
        EXPECT_EQ(w.txtdte->date(), clk::Date());
        EXPECT_EQ(w.txtCpfToma->text(), "");
        EXPECT_EQ(w.txtrntrc_emit->text(), "12345678");
        EXPECT_EQ(w.txtCobICMS->currentText(), "1 - Não");
        DigitaCte(w);
        return 0;
    });
    dialogs.expectMsg("Confirma novo CTe?", dlg::vbYes);
    lista.Command1->click();
    ASSERT_EQ(numero, "1");
    EXPECT_TRUE(dialogs.messages().size() == 1) << dialogs.messages().back().prompt.toStdString();

    // What is stored.
    auto banco = inst.cte();
    auto r = *cte::LeCte(*banco, "1", "1");
    EXPECT_EQ(r["cpfrem"].toString(), "24681357000140");
    EXPECT_EQ(r["cpfdest"].toString(), "12345678909");
    EXPECT_EQ(r["cpftoma"].toString(), "11222333000181");
    EXPECT_EQ(r["nmrem"].toString(), "Remetente Acao Ltda");
    EXPECT_EQ(r["complrem"].toString(), "");
    EXPECT_EQ(r["cdmunrem"].toString(), "3550308");
    EXPECT_EQ(r["tpreceb"].toString(), "2");
    EXPECT_EQ(r["nmtoma"].toString(), "Tomadora Ltda");
    EXPECT_EQ(r["nmcidini"].toString(), "50308SAO PAULO");
    EXPECT_EQ(r["ufcidfim"].toString(), "PR41");
    EXPECT_EQ(r["chave"].toString().mid(20, 2), "57");
    EXPECT_DOUBLE_EQ(r["vrcte"].toDouble(), 1050);
    EXPECT_DOUBLE_EQ(r["bcicms"].toDouble(), 1050);
    EXPECT_DOUBLE_EQ(r["vricms"].toDouble(), 126);
    EXPECT_DOUBLE_EQ(r["vrav"].toDouble(), 5000);
    EXPECT_EQ(r["nmresp"].toString(), "4 - Emitente CT-e");
    EXPECT_EQ(r["lota"].toString(), "1 - Sim");
    EXPECT_EQ(r["cpfmot"].toString(), "12345678909");
    EXPECT_EQ(r["obscte"].toString(), "");  // stored by the issue only
    EXPECT_EQ(banco->Scalar("select group_concat(dspro, '|') from CteFrete").toString(), "FRETE PESO|PEDAGIO");
    EXPECT_EQ(banco->Scalar("select group_concat(dspro || ':' || dscarga || ':' || un || ':' || dsun, '|') "
                            "from CteCarga")
                  .toString(),
              "FEIJAO E BOM:3 - REPETIR PRO:01 - KG:PESO BRUTO|ARROZ:3 - REPETIR PRO:01 - KG:CALCULADA");
    EXPECT_EQ(banco->Scalar("select count(*) from CteNfs where entredi = 'N' and entregue = 'N'").toInt(), 2);
    auto v = banco->OpenRecordset("select * from CteVeiculos");
    ASSERT_FALSE(v.Eof());
    EXPECT_EQ(v["placa"].toString(), "ABC1D23");
    EXPECT_EQ(v["PROPr"].toString(), "1 - T - Terceiro");
    EXPECT_EQ(v["cpf"].toString(), "12345678909");
    EXPECT_EQ(v["nome"].toString(), "JOSE DONO");
    EXPECT_EQ(v["ufdono"].toString(), "MG");
    EXPECT_EQ(v["tpdono"].toString(), "1 - TAC Indep.");
    EXPECT_EQ(banco->Scalar("select group_concat(nrdoc || '=' || valor || '@' || dtv, '|') from "
                            "(select * from CteVct order by dtv)")
                  .toString(),
              QString("000000001-0103=350.0@%1|000000001-0203=350.0@%2|000000001-0303=350.0@%3")
                  .arg(db::DateIso(clk::Date().addDays(30)), db::DateIso(clk::Date().addDays(60)),
                       db::DateIso(clk::Date().addDays(90))));

    // Reopened with "Editar": every field as it was keyed.
    lista.Atualiza("1", "1");
    dialogs.onModal<frmCTe_EMSS>([&](frmCTe_EMSS& w) {
        EXPECT_EQ(w.txtcpfr->text(), "24681357000140");
        EXPECT_EQ(w.txtnmrem->text(), "Remetente Acao Ltda");
        EXPECT_EQ(w.txtcdmunrem->text(), "3550308");
        EXPECT_EQ(w.txtcfpd->text(), "12345678909");
        EXPECT_EQ(w.txtnmdest->text(), "Jose da Silva");
        EXPECT_EQ(w.cboReceb->currentText(), "2 - Outros");
        EXPECT_TRUE(w.Command20->isEnabled());
        EXPECT_EQ(w.txtCpfReceb->text(), "11222333000181");
        EXPECT_EQ(w.txtNmReceb->text(), "Tomadora Ltda");
        EXPECT_EQ(w.txtCpfToma->text(), "11222333000181");
        EXPECT_EQ(w.txtNmToma->text(), "Tomadora Ltda");
        EXPECT_EQ(w.cboFinEms->currentText(), "0 - CTe Normal");
        EXPECT_FALSE(w.frmCTeCompl->isEnabled());
        EXPECT_EQ(w.txtfpagto->currentText(), "0 - Normal");
        EXPECT_EQ(w.txtcfop->text(), "6353");
        EXPECT_EQ(w.txtNatOp->text(), "PRESTACAO DE SERVICO");
        EXPECT_EQ(w.txtNmCidIni->text(), "50308SAO PAULO");
        EXPECT_EQ(w.txtUFCidINI->text(), "SP35");
        EXPECT_EQ(w.txtNmCidFim->text(), "06902CURITIBA");
        EXPECT_EQ(w.txtUfCidFim->text(), "PR41");
        EXPECT_EQ(w.txtNmCidEms->text(), "50308SAO PAULO");
        EXPECT_EQ(w.txtUFCidEMS->text(), "SP35");
        EXPECT_EQ(w.txtchave->text().size(), 44);
        EXPECT_EQ(w.txtTotal->text(), "R$ 1.050,00");
        EXPECT_EQ(w.txtVrOut->text(), "R$ 0,00");
        EXPECT_EQ(w.txtVRTotal->text(), "R$ 1.050,00");
        EXPECT_EQ(w.txtcst->text(), "00");
        EXPECT_EQ(w.txticms->text(), "12");
        EXPECT_EQ(w.txtvricms->text(), "R$ 126,00");
        EXPECT_EQ(Coluna(w.DBGrid1, "dspro"), (QStringList{"FRETE PESO", "PEDAGIO"}));
        EXPECT_EQ(Coluna(w.DBGrid2, "vrcarga"), (QStringList{"R$ 1.500,00", "R$ 700,00"}));
        EXPECT_EQ(Coluna(w.DBGrid3, "chave"), (QStringList{MdfeInstall::Chave("1", "101"), MdfeInstall::Chave("1", "102")}));
        EXPECT_EQ(Coluna(w.DBGrid3, "dt"), (QStringList{"20/05/2026", "20/05/2026"}));
        EXPECT_EQ(w.txtnmresp->currentText(), "4 - Emitente CT-e");
        EXPECT_EQ(w.txtnmseg->text(), "SEGURADORA X");
        EXPECT_EQ(w.txtnrap->text(), "AP1");
        EXPECT_EQ(w.txtnoav->text(), "AV2");
        EXPECT_EQ(w.txtvrav->text(), "R$ 5.000,00");
        EXPECT_EQ(w.txtdtfrete->text(), "25/05/2026");
        EXPECT_EQ(w.txtlot->currentText(), "1 - Sim");
        EXPECT_EQ(w.txtciot->text(), "123456789012");
        EXPECT_EQ(w.txtcpfMot->text(), "12345678909");
        EXPECT_EQ(w.txtNmMot->text(), "José da Silva");
        EXPECT_EQ(Coluna(w.DBGrid4, "placa"), QStringList{"ABC1D23"});
        EXPECT_EQ(Coluna(w.DBGrid5, "nrdoc"), (QStringList{"000000001-0103", "000000001-0203", "000000001-0303"}));
        EXPECT_EQ(Coluna(w.DBGrid5, "valor"), (QStringList{"R$ 350,00", "R$ 350,00", "R$ 350,00"}));
        return 0;
    });
    lista.Command11->click();
    EXPECT_EQ(dialogs.modals(), (std::vector<QString>{"frmCTe_EMSS", "frmCte_EMSS_Prop", "frmCTe_EMSS"}));
}

class CteEntradaJanela : public CteEntrada {
protected:
    // Each CT-e "F12 Encerrar" hands over (its number) is kept in emissoes, none authorised.
    static void ContaEmissoes(QStringList& emissoes)
    {
        janelas::Registra("frmCTE_GeraXML", [&emissoes] {
            emissoes << Var.NumeroDocumento;
            Var.ProcessoConcluido = "N";
        });
    }

    // The entry window on CT-e 1/1 as "Novo CTe" leaves it.
    void Abre(frmCTe_EMSS& w, const QString& numero = "1")
    {
        inst.conhecimento("1", numero, db::DateIso(clk::Date()), "P");
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = numero;
        ASSERT_TRUE(qtenv::showActive(&w));
        ASSERT_TRUE(w.Carregado());
    }
};

TEST_F(CteEntradaJanela, SemCteCarregadoAsTeclasNadaFazem)
{
    Var.SerieDocumento.clear();
    Var.NumeroDocumento.clear();
    frmCTe_EMSS w;
    ASSERT_TRUE(qtenv::showActive(&w));
    EXPECT_FALSE(w.Carregado());
    for (int tecla : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F4, Qt::Key_F7, Qt::Key_F8, Qt::Key_F9, Qt::Key_F11, Qt::Key_F12})
        qtenv::keyClick(&w, tecla);
    EXPECT_TRUE(dialogs.modals().empty());
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(inst.cte()->Scalar("select count(*) from cte").toInt(), 0);
}

TEST_F(CteEntradaJanela, NumeroSemLinhaMostraOsPadroes)
{
    // An issue outcome some earlier window left behind marks nothing here.
    janelas::Registra("frmCTE_GeraXML", [] {});
    Var.EmissaoSolicitada = "S";
    Var.ProcessoConcluido = "S";
    frmCTe_EMSS w;
    Var.SerieDocumento = "1";
    Var.NumeroDocumento = "77";
    ASSERT_TRUE(qtenv::showActive(&w));
    EXPECT_EQ(w.txtNatOp->text(), "PRESTACAO DE SERVICO");
    EXPECT_EQ(w.txtdte->date(), clk::Date());
    EXPECT_EQ(w.txtNmCidEms->text(), "50308SAO PAULO");
    EXPECT_EQ(w.txtUFCidEMS->text(), "SP35");
    EXPECT_EQ(w.txtnmresp->currentText(), "4 - Emitente CT-e");
    w.Command17->click();  // a preview closing
    w.ResultadoEmissao();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(CteEntradaJanela, GravacaoDoCabecalhoRecusasEAliquotaAusente)
{
    frmCTe_EMSS w;
    Abre(w);
    w.txtcpfr->setText("24.681.357/0001-40");
    EXPECT_EQ(w.txtnmrem->text(), "Remetente Acao Ltda");
    // The recipient as taker needs the taker's name.
    w.txtcfpd->setText("");
    Escolhe(w.cboReceb, 1);
    EXPECT_FALSE(w.Command20->isEnabled());
    dialogs.expectMsg("Informe o recebedor!");
    w.Command6->click();
    EXPECT_TRUE(inst.cte()->Scalar("select Chave from cte").toString().isEmpty());
    // The sender as taker: copied into the taker group; no rate for SP to MG: saved all the same.
    Escolhe(w.cboReceb, 0);
    EXPECT_EQ(w.txtNmReceb->text(), "Remetente Acao Ltda");
    w.txtUFCidINI->setText("SP35");
    w.txtUfCidFim->setText("MG31");
    dialogs.expectMsg("--- ERRO --- ALIQUOTA DE ICMS DO ESTADO DE SP PARA O ESTADO DE MG NÃO CADASTRADA!");
    w.Command6->click();
    EXPECT_EQ(w.SSTab1->currentIndex(), 0);
    const auto r = *cte::LeCte(*inst.cte(), "1", "1");
    EXPECT_EQ(r["cpfrem"].toString(), "24681357000140");  // masked, stored as its digits
    EXPECT_EQ(r["cpfreceb"].toString(), "24681357000140");
    EXPECT_EQ(r["tpreceb"].toString(), "0");
    EXPECT_EQ(r["chave"].toString().size(), 44);
    EXPECT_EQ(inst.cte()->Scalar("select count(*) from cte").toInt(), 1);
    // Finality: the complement frame follows it.
    Escolhe(w.cboFinEms, 2);
    EXPECT_TRUE(w.frmCTeCompl->isEnabled());
    Escolhe(w.cboFinEms, 0);
    EXPECT_FALSE(w.frmCTeCompl->isEnabled());
    dialogs.verify();
}

TEST_F(CteEntradaJanela, ExclusoesNasGrades)
{
    frmCTe_EMSS w;
    Abre(w);
    w.txtDsFrete->setText("A");
    w.txtVR->setText("100");
    w.Command7->click();
    w.txtDsFrete->setText("B");
    w.txtVR->setText("50");
    w.Command7->click();
    EXPECT_EQ(w.txtTotal->text(), "R$ 150,00");
    w.DBGrid1->setCurrentCell(0, 0);
    dialogs.expectMsg("Confirma o cancelamento do item selecionado?", dlg::vbYes);
    w.DBGrid1_DblClick();
    EXPECT_EQ(w.txtTotal->text(), "R$ 50,00");
    EXPECT_EQ(w.txtVRTotal->text(), "R$ 50,00");
    // Instalments go without a question; a collection order answered No stays.
    w.txtfp->setText("0");
    w.Command15->click();
    ASSERT_EQ(w.DBGrid5->rowCount(), 1);
    EXPECT_EQ(w.DBGrid5->texto(0, "nrdoc"), "000000001-0101");
    w.DBGrid5->setCurrentCell(0, 0);
    w.DBGrid5_DblClick();
    EXPECT_EQ(w.DBGrid5->rowCount(), 0);
    inst.linhaCte("ctecoleta", {{"serie", "1"}, {"ctenr", "1"}, {"nocol", "C1"}});
    w.txtCtenr_LostFocus();
    ASSERT_EQ(w.DBGrid7->rowCount(), 1);
    w.DBGrid7->setCurrentCell(0, 0);
    dialogs.expectMsg("Confirma o estorno o item selecionado?", dlg::vbNo);
    w.DBGrid7_DblClick();
    EXPECT_EQ(w.DBGrid7->rowCount(), 1);
    // Terms that are not days: the instalments stay as they were.
    w.txtfp->setText("30/60");
    w.Command15->click();
    w.txtfp->setText("30//60");
    dialogs.expectMsg("Forma de pagamento inválida!");
    w.Command15->click();
    EXPECT_EQ(w.DBGrid5->rowCount(), 2);
    dialogs.verify();
}

TEST_F(CteEntradaJanela, ChavesCargaEVeiculoRecusados)
{
    frmCTe_EMSS w;
    Abre(w);
    const QString k = MdfeInstall::Chave("1", "101");
    w.txtchavenfe->setText(k);
    dialogs.expectMsg("Erro! Data inválida!");
    w.Command10->click();
    EXPECT_EQ(dialogs.messages().back().title, "Atenção");
    w.txtdtentr->setText("20/05/2026");
    w.txtchavenfe->setText(k.left(43) + QString::number((k[43].digitValue() + 1) % 10));
    dialogs.expectMsg("Chave de acesso informada inválida!");
    w.Command10->click();
    w.txtchavenfe->setText(k);
    w.Command10->click();
    w.txtchavenfe->setText(k);
    w.txtdtentr->setText("20/05/2026");
    dialogs.expectMsg("Atenção!!! Chave já cadastrado no CTe!");
    w.Command10->click();
    EXPECT_EQ(w.DBGrid3->rowCount(), 1);
    // The delivery date typed is kept as a date the writer reads, and shown as typed.
    EXPECT_EQ(inst.cte()->Scalar("select dt from CteNfs").toString(), "2026-05-20");
    EXPECT_EQ(w.DBGrid3->texto(0, "dt"), "20/05/2026");
    dialogs.expectMsg("Erro! Dados incompletos!");
    w.Command9->click();
    dialogs.expectMsg("Dados do veículo incorreto!");
    w.Command14->click();
    // A third party's vehicle whose owner window is closed without an owner is not written.
    w.txtPlaca->setText("ABC1D23");
    w.txtUFPlaca->setText("SP");
    for (QComboBox* c : {w.txtprod, w.txtpcarr, w.txtpveic, w.txtpropr, w.Combo5})
        Escolhe(c, 1);
    dialogs.onModal<frmCte_EMSS_Prop>([](frmCte_EMSS_Prop&) { return 0; });
    w.Command14->click();
    EXPECT_EQ(w.DBGrid4->rowCount(), 0);
    // The issuer's own: written at once.
    Escolhe(w.Combo5, 0);
    w.Command14->click();
    EXPECT_EQ(w.DBGrid4->rowCount(), 1);
    EXPECT_EQ(inst.cte()->Scalar("select coalesce(cpf, '') || nome from CteVeiculos").toString(), "");
    // Road data: an RNTRC with letters refuses; no averbação value asks, Yes stores 0.
    w.txtdtfrete->setText("25/05/2026");
    w.txtrntrc_emit->setText("12A");
    dialogs.expectMsg("RNTRC e/ou Data Frete não informado!");
    w.Command11->click();
    w.txtrntrc_emit->setText("12345678");
    dialogs.expectMsg("Prosseguir Assim Mesmo?", dlg::vbYes);
    w.Command11->click();
    EXPECT_EQ(inst.cte()->Scalar("select vrav from cte").toDouble(), 0.0);
    EXPECT_EQ(inst.cte()->Scalar("select rntrc_emit from cte").toString(), "12345678");
    dialogs.verify();
}

TEST_F(CteEntradaJanela, EncerrarEntregaAEmissaoEMarcaAutorizado)
{
    // Another CT-e carries the same key: the clerk is asked; No stops before anything is set.
    const QString k = MdfeInstall::Chave("1", "101");
    inst.linhaCte("CteNfs", {{"serie", "1"}, {"ctenr", "9"}, {"Chave", k}});
    QStringList emissoes;
    janelas::Registra("frmCTE_GeraXML", [&emissoes, this] {
        emissoes << Var.SerieDocumento + "/" + Var.NumeroDocumento + ":" + Var.ModoGeracaoXml + ":" +
                        cte::DataDeclaracaoAnulacao;
        Var.ProcessoConcluido = emissoes.size() == 1 ? "N" : "S";
        // The second issue is authorised: the monitor files the copy the state's owner reads.
        if (emissoes.size() > 1 && Var.ModoGeracaoXml == "N") {
            auto rs = inst.cte()->OpenRecordset("select Chave, dte from cte where serie = ? and ctenr = ?",
                                                {Var.SerieDocumento, Var.NumeroDocumento});
            // The key the request writer gives it, and the copy the monitor files under it.
            const QDate dte = QDate::fromString(rs["dte"].toString().left(10), Qt::ISODate);
            const QString chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, dte, Var.SerieDocumento,
                                                 Var.NumeroDocumento);
            rs.Close();
            inst.cte()->Execute("update cte set Chave = ? where serie = ? and ctenr = ?",
                                {chave, Var.SerieDocumento, Var.NumeroDocumento});
            inst.autorizado(dte, chave);
        }
    });
    frmCTe_EMSS w;
    Abre(w);
    w.txtchavenfe->setText(k);
    w.txtdtentr->setText("20/05/2026");
    w.Command10->click();
    w.txtObs->setText("OBS");
    dialogs.expectMsg("Serie.:1 CTe No.:9", dlg::vbNo);
    w.Command16->click();
    EXPECT_TRUE(emissoes.isEmpty());
    EXPECT_NE(Var.EmissaoSolicitada.toString(), "S");
    EXPECT_EQ(inst.cte()->Scalar("select coalesce(obscte, '') from cte").toString(), "");

    // An annulment is refused before anything is asked or handed over: layout 4.00 has none.
    Escolhe(w.cboFinEms, 2);
    dialogs.expectMsg(cte::MensagemSemAnulacao());
    w.Command16->click();
    EXPECT_TRUE(emissoes.isEmpty());
    EXPECT_NE(Var.EmissaoSolicitada.toString(), "S");

    // A first issue the monitor leaves unauthorised keeps the window open.
    Escolhe(w.cboFinEms, 0);
    dialogs.expectMsg("PROSSEGUIR?", dlg::vbYes);
    dialogs.expectMsg("Cte não autorizado!");
    w.Command16->click();
    qtenv::processEvents(50);
    EXPECT_EQ(emissoes, QStringList{"1/1:N:"});
    EXPECT_EQ(inst.cte()->Scalar("select obscte from cte").toString(), "OBS");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(inst.cte()->Scalar("select ok from cte").toString(), "P");
    EXPECT_EQ(Var.EmissaoSolicitada.toString(), "N");

    // The preview asks nothing and leaves the issue request alone.
    w.Command17->click();
    EXPECT_EQ(emissoes.last(), "1/1:S:");
    dialogs.expectMsg("PROSSEGUIR?", dlg::vbYes);
    w.Command16->click();
    qtenv::processEvents(50);
    EXPECT_EQ(inst.cte()->Scalar("select ok from cte").toString(), "A");
    EXPECT_FALSE(w.isVisible());
    dialogs.verify();
}

// "F8 Salvar" keeps any code as typed: a numeric one with the base, rate and value shown, any
// other with 0 in the three. A code the request has no group for is refused only when written.
TEST_F(CteEntradaJanela, QualquerCstGravadoSemTributoQuandoNaoNumerico)
{
    frmCTe_EMSS w;
    Abre(w);
    w.txtVrOut->setText("0");
    w.txtDsFrete->setText("FRETE PESO");
    Digita(w.txtVR, "1050");
    w.Command7->click();
    w.txticms->setText("12");
    struct Caso {
        const char* cst;
        double bc, aliq, vicms;
    };
    for (const Caso& c : std::vector<Caso>{{"00", 1050, 12, 126},
                                           {"20", 1050, 12, 126},
                                           {"90", 1050, 12, 126},
                                           {"40", 1050, 12, 126},
                                           {"60", 1050, 12, 126},
                                           {"SN", 0, 0, 0},
                                           {"", 0, 0, 0}}) {
        SCOPED_TRACE(c.cst);
        w.txtcst->setText(c.cst);
        w.SSTab1->setCurrentIndex(1);
        w.Command8->click();
        EXPECT_EQ(w.SSTab1->currentIndex(), 2);
        auto cte = inst.cte();
        EXPECT_EQ(cte->Scalar("select coalesce(Cst, '') from cte").toString(), c.cst);
        EXPECT_DOUBLE_EQ(cte->Scalar("select bcicms from cte").toDouble(), c.bc);
        EXPECT_DOUBLE_EQ(cte->Scalar("select Icms from cte").toDouble(), c.aliq);
        EXPECT_DOUBLE_EQ(cte->Scalar("select vricms from cte").toDouble(), c.vicms);
    }
    EXPECT_TRUE(dialogs.messages().empty());
    dialogs.verify();
}

// Every "F7 Salvar" starts the taxes over from the route as it then stands: CST 00 and the rate
// between its start and end states, whatever "F8 Salvar" stored before; the clerk who corrects
// the route gets the new route's rate, which "F8 Salvar" then stores and computes the ICMS at.
TEST_F(CteEntradaJanela, GravarAsPartesRepoeCst00EAAliquotaDaRota)
{
    inst.cte()->Execute("insert into TAbIcm (uf, ufdest, aliqicm) values ('SP', 'SP', 18), ('PR', 'SP', 7), "
                        "('SP', 'RS', 4.5)");
    frmCTe_EMSS w;
    Abre(w);
    w.txtcpfr->setText("24.681.357/0001-40");
    Escolhe(w.cboReceb, 0);
    w.txtUFCidINI->setText("SP35");
    w.txtUfCidFim->setText("PR41");
    w.Command6->click();
    EXPECT_EQ(w.txtcst->text() + "/" + w.txticms->text(), "00/12");
    w.txtDsFrete->setText("FRETE");
    w.txtVR->setText("1000");
    w.Command7->click();
    struct Caso {
        const char* cst;       // stored by "F8 Salvar" before the route is corrected
        const char* aliquota;
        const char* inicio;    // the route as corrected
        const char* fim;
        const char* mostrado;  // CST/rate after "F7 Salvar"
        double vricms;         // stored by the next "F8 Salvar"
    };
    // Untaxed, taxed at a rate typed over the table's, taxed at the table's; the route corrected
    // within one state, turned round, to an uneven rate, and back.
    const Caso casos[] = {{"00", "12", "SP35", "SP35", "00/18", 180},
                          {"41", "", "PR41", "SP35", "00/7", 70},
                          {"00", "7", "SP35", "RS43", "00/4,5", 45},
                          {"60", "12", "SP35", "PR41", "00/12", 120}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mostrado);
        w.txtVrOut->setText("0");
        w.txtcst->setText(c.cst);
        w.txticms->setText(c.aliquota);
        w.Command8->click();
        ASSERT_EQ(inst.cte()->Scalar("select Cst from cte").toString(), c.cst);
        w.SSTab1->setCurrentIndex(0);
        w.txtUFCidINI->setText(c.inicio);
        w.txtUfCidFim->setText(c.fim);
        qtenv::keyClick(w.txtUfCidFim, Qt::Key_F7);
        EXPECT_EQ(w.txtcst->text() + "/" + w.txticms->text(), c.mostrado);
        EXPECT_EQ(w.SSTab1->currentIndex(), 1);
        EXPECT_EQ(inst.cte()->Scalar("select ufcidfim from cte").toString(), c.fim);
        w.Command8->click();
        EXPECT_EQ(inst.cte()->Scalar("select Cst from cte").toString(), "00");
        EXPECT_DOUBLE_EQ(inst.cte()->Scalar("select vricms from cte").toDouble(), c.vricms);
    }
    dialogs.verify();
}

// Every list of the window is headed as a clerk reads it: no heading is the bare name of the
// column it shows.
TEST_F(CteEntradaJanela, GradesComTitulosLegiveis)
{
    frmCTe_EMSS w;
    Abre(w);
    for (produtos::GradeLista* g : w.findChildren<produtos::GradeLista*>()) {
        SCOPED_TRACE(g->objectName().toStdString());
        for (int c = 0; c < g->columnCount(); ++c) {
            const QString titulo = g->horizontalHeaderItem(c) ? g->horizontalHeaderItem(c)->text() : QString();
            if (titulo.isEmpty())
                continue;
            EXPECT_NE(titulo.toLower(), titulo) << titulo.toStdString();
        }
    }
}

// The company's own CNPJ typed, masked, in any party box is looked up in the party register
// only. Registered there (as the fixture's sender is), its register data fill the box, its
// municipality code (state and municipality parts, each with blanks kept around it by the
// register) included, and are saved; the emission place the window offers is the company's
// municipality, without those blanks. Not registered, it finds nothing: the box is emptied,
// as for any document no party carries, however the company register holds it.
TEST_F(CteEntradaJanela, EmpresaDigitadaComoParteSoPeloCadastroDePartes)
{
    inst.banco()->Execute("update empresa set cpf = '24.681.357/0001-40', nmemp = 'NORDELIX DEMONSTRACAO LTDA', "
                          "RG = '246813576000', rua = 'RUA DA DEMONSTRACAO', nr = '100', bairro = 'CENTRO', "
                          "cep = '01001000'");
    const std::pair<const char*, const char*> codigos[] = {
        {" 35", "50308 "}, {"35 ", " 50308"}, {" 35 ", "  50308  "}, {"35", "50308"}};
    int numero = 1;
    for (const auto& [cduf, cdcid] : codigos) {
        SCOPED_TRACE(std::string("[") + cduf + "][" + cdcid + "]");
        inst.banco()->Execute("update empresa set cdUF = ?, CDcid = ?, uf = ' SP', cidade = 'SAO PAULO '",
                              {cduf, cdcid});
        inst.banco()->Execute("update clientes set cdUF = ?, CDcid = ? where cpf = '24.681.357/0001-40'",
                              {cduf, cdcid});
        const QString n = QString::number(numero++);
        {
            // A number without a CT-e yet: the window offers the company's municipality.
            frmCTe_EMSS novo;
            Var.SerieDocumento = "1";
            Var.NumeroDocumento = "7" + n;
            ASSERT_TRUE(qtenv::showActive(&novo));
            EXPECT_EQ(novo.txtNmCidEms->text(), "50308SAO PAULO");
            EXPECT_EQ(novo.txtUFCidEMS->text(), "SP35");
        }
        frmCTe_EMSS w;
        Abre(w, n);
        Escolhe(w.cboReceb, 2);
        const std::pair<QLineEdit*, QLineEdit*> partes[] = {
            {w.txtcpfr, w.txtcdmunrem}, {w.txtcfpd, w.txtcdmundest}, {w.txtCpfReceb, w.txtIbgeReceb}};
        for (const auto& [documento, codigo] : partes) {
            SCOPED_TRACE(documento->objectName().toStdString());
            qtenv::clickOnScreen(documento);
            qtenv::typeOnScreen(documento, "24.681.357/0001-40\t");
            EXPECT_NE(w.focusWidget(), documento);
            EXPECT_EQ(codigo->text(), "3550308");
        }
        EXPECT_EQ(w.txtnmrem->text(), "Remetente Acao Ltda");
        w.txtUFCidINI->setText("SP35");
        w.txtUfCidFim->setText("PR41");
        qtenv::keyClick(w.focusWidget(), Qt::Key_F7);  // F7 Salvar
        const auto r = *cte::LeCte(*inst.cte(), "1", n);
        EXPECT_EQ(r["cdmunrem"].toString() + "|" + r["cdmundest"].toString() + "|" + r["codmunreceb"].toString(),
                  "3550308|3550308|3550308");
    }

    // The company not among the parties: each box typed into is emptied, what was in it lost.
    inst.banco()->Execute("delete from clientes where cpf = '24.681.357/0001-40'");
    frmCTe_EMSS w;
    Abre(w, "9");
    Escolhe(w.cboReceb, 2);
    const std::vector<QLineEdit*> blocos[] = {
        {w.txtcpfr, w.txtnmrem, w.txtruarem, w.txtcidaderem, w.txtufrem, w.txtcdmunrem},
        {w.txtcfpd, w.txtnmdest, w.txtruadest, w.txtcidadedest, w.txtufdest, w.txtcdmundest},
        {w.txtCpfReceb, w.txtNmReceb, w.txtRuaReceb, w.txtCidadeReceb, w.txtUFReceb, w.txtIbgeReceb},
        {w.txtCpfToma, w.txtNmToma, w.txtRuaToma, w.txtCidadeToma, w.txtUfToma, w.txtCdMunToma}};
    for (const auto& bloco : blocos) {
        SCOPED_TRACE(bloco[0]->objectName().toStdString());
        bloco[0]->setText(CteEntradaInstall::kTomador);  // a registered party first
        ASSERT_EQ(bloco[1]->text(), "Tomadora Ltda");
        for (const char* digitado : {"24.681.357/0001-40", "24681357000140"}) {
            SCOPED_TRACE(digitado);
            bloco[0]->clear();
            bloco[0]->setText(CteEntradaInstall::kTomador);
            bloco[0]->setText(digitado);
            for (size_t i = 1; i < bloco.size(); ++i)
                EXPECT_EQ(bloco[i]->text(), "") << bloco[i]->objectName().toStdString();
        }
    }
    // Nor does the driver's CPF/CNPJ find the company.
    w.txtcpfMot->setText(CteEntradaInstall::kDestinatario);
    ASSERT_EQ(w.txtNmMot->text(), "José da Silva");
    w.txtcpfMot->setText("24.681.357/0001-40");
    EXPECT_EQ(w.txtNmMot->text(), "");
}

// The vehicle's plate and the issuer's RNTRC are kept as the CT-e carries them, typed as the
// clerk types them; a value of no such form is refused naming its box, and nothing is saved.
// CT-e 1/16 and manifest 1/16 side by side (the two are numbered apart): the owner of a third
// party's tractor saved on the CT-e stays on the CT-e's vehicle row; the manifest keeps its own.
TEST_F(CteEntradaJanela, DonoDoVeiculoFicaComOConhecimento)
{
    inst.linha("MDFPropV", {{"serie", "1"}, {"mdfnr", "16"}, {"cpf", "24.681.357/0001-40"}, {"rntrc", "12345678"},
                            {"nome", "DONO DO MANIFESTO"}, {"tpdono", "2 - Outros"}, {"tpveic", "Reboque"}});
    frmCTe_EMSS w;
    Abre(w, "16");
    SSTabVeiculo(w);
    EXPECT_EQ(inst.filhos("MDFPropV", "nome", "1", "16"), QStringList{"DONO DO MANIFESTO"});
    EXPECT_EQ(inst.cte()->Scalar("select nome || '|' || rntrc || '|' || tpdono from CteVeiculos "
                                 "where serie = '1' and ctenr = '16'").toString(),
              "JOSE DONO|87654321|1 - TAC Indep.");

    // Opened again from the CT-e, the window lists the CT-e's owner, not the manifest's.
    w.txtIDVeiculo->setText("V2");
    dialogs.onModal<frmCte_EMSS_Prop>([](frmCte_EMSS_Prop& p) {
        EXPECT_EQ(p.DBGrid1->rowCount(), 1);
        EXPECT_EQ(p.DBGrid1->texto(0, "nome"), "JOSE DONO");
        return 0;
    });
    w.Command14->click();
    EXPECT_EQ(w.DBGrid4->rowCount(), 1);
}

TEST_F(CteEntradaJanela, PlacaERntrcDigitadosComoOBalconista)
{
    frmCTe_EMSS w;
    Abre(w);
    struct Caso {
        const char* digitada;
        const char* gravada;  // nullptr: refused
    };
    const Caso placas[] = {{"EJK-2B45", "EJK2B45"}, {"ejk 2b45", "EJK2B45"}, {"abc-1234", "ABC1234"},
                           {"EJK-2B4", nullptr},    {"EJKB2345", nullptr},   {"AB-12345", nullptr}};
    QStringList gravadas;
    for (const Caso& c : placas) {
        SCOPED_TRACE(c.digitada);
        w.txtIDVeiculo->setText("V1");
        w.txtPlaca->clear();
        qtenv::keyClicks(w.txtPlaca, c.digitada);
        w.txtUFPlaca->setText("SP");
        for (QComboBox* l : {w.txtprod, w.txtpcarr, w.txtpveic, w.txtpropr})
            Escolhe(l, 1);
        Escolhe(w.Combo5, 0);  // the issuer's own
        if (!c.gravada)
            dialogs.expectMsg(Q("Erro! Placa inválida em \"Placa\": ") + c.digitada + ".");
        w.Command14->click();
        dialogs.verify();
        if (c.gravada)
            gravadas << c.gravada;
        else
            EXPECT_EQ(w.focusWidget(), w.txtPlaca);
        EXPECT_EQ(Coluna(w.DBGrid4, "placa"), gravadas);
    }

    const Caso rntrcs[] = {{"45.123.456", "45123456"}, {"00000000", "00000000"}, {"99999999", "99999999"},
                           {"4512345", nullptr},       {"451234567", nullptr}};
    w.txtdtfrete->setText("25/05/2026");
    w.txtvrav->setText("100");
    for (const Caso& c : rntrcs) {
        SCOPED_TRACE(c.digitada);
        inst.cte()->Execute("update cte set rntrc_emit = 'anterior'");
        w.txtrntrc_emit->clear();
        qtenv::keyClicks(w.txtrntrc_emit, c.digitada);
        if (!c.gravada)
            dialogs.expectMsg(Q("Erro! RNTRC inválido em \"RNTRC\": ") + c.digitada + Q(". O RNTRC tem 8 dígitos."));
        w.Command11->click();
        dialogs.verify();
        EXPECT_EQ(inst.cte()->Scalar("select rntrc_emit from cte").toString(), c.gravada ? c.gravada : "anterior");
    }
}

// Amounts a clerk types with a point ("7.50" from the numeric keypad) or with the thousands
// point and decimal comma ("1.234,56") are read as typed, as components and as cargo values.
TEST_F(CteEntradaJanela, ValoresDigitadosComPontoOuVirgula)
{
    frmCTe_EMSS w;
    Abre(w);
    struct Caso {
        const char* digitado;
        double valor;
        const char* mostrado;
    };
    const Caso casos[] = {{"7.50", 7.5, "R$ 7,50"},          {"1.234,56", 1234.56, "R$ 1.234,56"},
                          {"0,01", 0.01, "R$ 0,01"},         {"1234.5", 1234.5, "R$ 1.234,50"},
                          {"R$ 1.234.567,89", 1234567.89, "R$ 1.234.567,89"}};
    double componentes = 0, cargas = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        w.txtDsFrete->setText("FRETE");
        Digita(w.txtVR, c.digitado);
        EXPECT_EQ(w.txtVR->text(), c.mostrado);
        w.Command7->click();
        componentes += c.valor;
        EXPECT_NEAR(inst.cte()->Scalar("select valor from CteFrete order by rowid desc limit 1").toDouble(), c.valor,
                    1e-9);
        EXPECT_EQ(w.txtTotal->text(), vb::Format(componentes, "Currency"));

        Digita(w.txtvCARGA, c.digitado);
        EXPECT_EQ(w.txtvCARGA->text(), c.mostrado);
        w.txtDsPro->setText("SOJA");
        Escolhe(w.Combo1, 3);
        Escolhe(w.Combo2, 1);
        if (w.txtDSUn->text().isEmpty())
            w.txtDSUn->setText("PESO BRUTO");
        w.txtQtde->setText("1.5");
        w.Command9->click();
        cargas += c.valor;
        EXPECT_NEAR(inst.cte()->Scalar("select vrcarga from CteCarga order by rowid desc limit 1").toDouble(), c.valor,
                    1e-9);
        EXPECT_NEAR(inst.cte()->Scalar("select qtde from CteCarga order by rowid desc limit 1").toDouble(), 1.5, 1e-9);
    }
    EXPECT_NEAR(inst.cte()->Scalar("select sum(vrcarga) from CteCarga").toDouble(), cargas, 1e-6);
    EXPECT_TRUE(dialogs.messages().empty());
}

// The header save refuses, naming the box, what the authority would refuse in the parties'
// documents (typed masked or bare) and in the CFOP against the journey; nothing is saved until
// the clerk corrects it.
TEST_F(CteEntradaJanela, DocumentosECfopConferidosAoSalvar)
{
    frmCTe_EMSS w;
    Abre(w);
    Escolhe(w.cboReceb, 2);
    w.txtUFCidINI->setText("SP35");
    w.txtUfCidFim->setText("PR41");
    w.txtcfop->setText("6353");
    struct Caso {
        QLineEdit* caixa;
        const char *errado, *certo;
        QString recusa;
    };
    const Caso casos[] = {
        {w.txtcpfr, "24.681.357/0001-41", "24.681.357/0001-40", "\"CPF/CNPJ\" do Remetente"},
        {w.txtcfpd, "123.456.789-00", "123.456.789-09", QString::fromUtf8("\"CPF/CNPJ\" do Destinatário")},
        {w.txtcfpd, "00000000000", "12345678909", QString::fromUtf8("\"CPF/CNPJ\" do Destinatário")},
        {w.txtCpfReceb, "11222333000180", "11222333000181", "\"CPF/CNPJ\" do Tomador"},
    };
    for (const Caso& c : casos)
        c.caixa->setText(c.certo);
    auto naoGravado = [this] { return cte::LeCte(*inst.cte(), "1", "1")->value("chave").toString().isEmpty(); };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.errado);
        c.caixa->setText(c.errado);
        dialogs.expectMsg(c.recusa);
        w.Command6->click();
        EXPECT_TRUE(naoGravado());
        c.caixa->setText(c.certo);
    }
    // The SP to MG service keyed with CFOP 5353; one starting in PR, outside the issuer's state.
    w.txtUfCidFim->setText("MG31");
    w.txtcfop->setText("5353");
    dialogs.expectMsg("de SP para MG): informe no campo \"CFOP\" um CFOP iniciado por 6");
    w.Command6->click();
    EXPECT_TRUE(naoGravado());
    w.txtUFCidINI->setText("PR41");
    w.txtUfCidFim->setText("PR41");
    dialogs.expectMsg("Informe 5932 no campo \"CFOP\"");
    w.Command6->click();
    EXPECT_TRUE(naoGravado());
    // A sale's CFOP on the SP to PR service: not one a CT-e may carry.
    w.txtUFCidINI->setText("SP35");
    w.txtUfCidFim->setText("PR41");
    w.txtcfop->setText("6102");
    dialogs.expectMsg(QString::fromUtf8("O CFOP 6102 não é de prestação de serviço de transporte"));
    w.Command6->click();
    EXPECT_TRUE(naoGravado());
    EXPECT_EQ(w.focusWidget(), w.txtcfop);
    // Corrected, it is saved.
    w.txtcfop->setText("6353");
    w.Command6->click();
    const auto r = *cte::LeCte(*inst.cte(), "1", "1");
    EXPECT_EQ(r["chave"].toString().size(), 44);
    EXPECT_EQ(r["cpfrem"].toString(), "24681357000140");
    EXPECT_EQ(r["cpfdest"].toString(), "12345678909");
    EXPECT_EQ(r["cfop"].toString(), "6353");
    dialogs.verify();
}

// The CNPJ of letters and digits the Receita issues since July 2026, which the CT-e 4.00 layout
// takes: the company's goes into the key and a party's box is saved as its 14 characters. One
// whose check digits do not match is still refused, and nothing is saved.
TEST_F(CteEntradaJanela, CnpjDeLetrasAceitoPeloLeiaute400)
{
    inst.banco()->Execute("update empresa set cpf = '12.ABC.345/01DE-35'");
    frmCTe_EMSS w;
    Abre(w);
    Escolhe(w.cboReceb, 2);
    w.txtUFCidINI->setText("SP35");
    w.txtUfCidFim->setText("PR41");
    w.txtcfop->setText("6353");
    w.txtcfpd->setText("123.456.789-09");
    w.txtCpfReceb->setText("11222333000181");
    auto naoGravado = [this] { return cte::LeCte(*inst.cte(), "1", "1")->value("chave").toString().isEmpty(); };
    w.txtcpfr->setText("12.ABC.345/01DE-36");
    dialogs.expectMsg(QString::fromUtf8("O CNPJ 12.ABC.345/01DE-36 informado em \"CPF/CNPJ\" do Remetente não é válido"));
    w.Command6->click();
    EXPECT_TRUE(naoGravado());
    w.txtcpfr->setText("12.ABC.345/01DE-35");
    w.Command6->click();
    const auto r = *cte::LeCte(*inst.cte(), "1", "1");
    EXPECT_EQ(r.value("cpfrem").toString(), "12ABC34501DE35");
    EXPECT_EQ(r.value("chave").toString().mid(6, 14), "12ABC34501DE35");
    dialogs.verify();
}

// Amounts saved while the box still holds them as the clerk typed them (not yet shown in the
// currency format the box gives them when it is left) are read as typed: "7.50" is seven and a
// half, "1.500,50" one thousand five hundred and a half. So the freight component, the cargo
// value, the other expenses and the insured value.
TEST_F(CteEntradaJanela, ValoresGravadosComoDigitadosAntesDeSairDaCaixa)
{
    frmCTe_EMSS w;
    Abre(w);
    struct Caso {
        const char* digitado;
        double valor;
    };
    const Caso casos[] = {{"7.50", 7.5},       {"1.500,50", 1500.5}, {"0,01", 0.01},
                          {"1234.5", 1234.5}, {"9.999.999.999.999,99", 9999999999999.99}};
    auto ultimo = [&](const char* sql) { return inst.cte()->Scalar(sql).toDouble(); };
    // The box is given its text with the focus elsewhere, so that nothing reads it before the save.
    auto poe = [&](QLineEdit* caixa, QWidget* foco, const QString& texto) {
        foco->setFocus();
        caixa->setText(texto);
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        w.SSTab1->setCurrentIndex(1);
        poe(w.txtDsFrete, w.txtDsFrete, "FRETE");
        poe(w.txtVR, w.txtDsFrete, c.digitado);
        w.Command7->click();
        EXPECT_DOUBLE_EQ(ultimo("select valor from CteFrete order by rowid desc limit 1"), c.valor);
        EXPECT_DOUBLE_EQ(ultimo("select vrliq from CteFrete order by rowid desc limit 1"), c.valor);

        poe(w.txtDsPro, w.txtDsPro, "SOJA");
        Escolhe(w.Combo1, 3);
        Escolhe(w.Combo2, 1);
        poe(w.txtDSUn, w.txtDsPro, "PESO BRUTO");
        poe(w.txtQtde, w.txtDsPro, "1");
        poe(w.txtvCARGA, w.txtDsPro, c.digitado);
        w.Command9->click();
        EXPECT_DOUBLE_EQ(ultimo("select vrcarga from CteCarga order by rowid desc limit 1"), c.valor);

        poe(w.txtcst, w.txtcst, "00");
        poe(w.txticms, w.txtcst, "12");
        poe(w.txtVrOut, w.txtcst, c.digitado);
        w.Command8->click();
        EXPECT_DOUBLE_EQ(ultimo("select VROUT from cte"), c.valor);

        poe(w.txtdtfrete, w.txtdtfrete, "25/05/2026");
        poe(w.txtrntrc_emit, w.txtdtfrete, "12345678");
        poe(w.txtvrav, w.txtdtfrete, c.digitado);
        w.Command11->click();
        EXPECT_DOUBLE_EQ(ultimo("select vrav from cte"), c.valor);
    }
    EXPECT_TRUE(dialogs.messages().empty()) << dialogs.messages().front().prompt.toStdString();
}

// The freight's ICMS at the cent the currency format shows (half a cent up: 151,50 at 7 % is
// 10,61), with the ICMS charged on top or not; "Gerar" splits what the CT-e charges, the ICMS
// on top included, the last instalment taking the odd cent.
TEST_F(CteEntradaJanela, IcmsDoFreteEParcelasDoValorAReceber)
{
    frmCTe_EMSS w;
    Abre(w);
    struct Caso {
        const char *componente, *aliquota;
        int cobra;  // "Cobr.ICMS": 0 - Sim, 1 - Não
        const char *outras, *total, *icms;
        QStringList parcelas;  // "Gerar" 30/60/90
    };
    const Caso casos[] = {
        {"151,50", "7", 1, "R$ 0,00", "R$ 151,50", "R$ 10,61", {"R$ 50,50", "R$ 50,50", "R$ 50,50"}},
        {"151,50", "7", 0, "R$ 10,61", "R$ 162,11", "R$ 11,35", {"R$ 54,03", "R$ 54,03", "R$ 54,05"}},
        {"1.000,00", "12", 0, "R$ 120,00", "R$ 1.120,00", "R$ 134,40", {"R$ 373,33", "R$ 373,33", "R$ 373,34"}},
        {"0,50", "1", 1, "R$ 0,00", "R$ 0,50", "R$ 0,01", {"R$ 0,16", "R$ 0,16", "R$ 0,18"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.componente) + " a " + c.aliquota + "%, Cobr.ICMS " + std::to_string(c.cobra));
        inst.cte()->Execute("delete from CteFrete");
        w.txtVrOut->setText("0");
        w.txtDsFrete->setText("FRETE PESO");
        Digita(w.txtVR, c.componente);
        w.Command7->click();
        Escolhe(w.txtCobICMS, c.cobra);
        w.txtcst->setText("00");
        Digita(w.txticms, c.aliquota);
        EXPECT_EQ(w.txtVrOut->text(), c.outras);
        EXPECT_EQ(w.txtVRTotal->text(), c.total);
        EXPECT_EQ(w.txtvricms->text(), c.icms);
        w.Command8->click();
        EXPECT_EQ(vb::Format(inst.cte()->Scalar("select vricms from cte").toDouble(), "Currency"), c.icms);
        w.txtfp->setText("30/60/90");
        w.Command15->click();
        QStringList valores = Coluna(w.DBGrid5, "valor");
        valores.sort();
        EXPECT_EQ(valores, c.parcelas);
        EXPECT_EQ(vb::Format(inst.cte()->Scalar("select sum(valor) from CteVct").toDouble(), "Currency"), c.total);
    }
    dialogs.verify();
}

// "Cobr.ICMS" 0 - Sim adds the tax on top only under a CST that charges it: under 40, 41, 51 or
// 60 the customer is charged no ICMS that is not due.
TEST_F(CteEntradaJanela, IcmsPorForaSoSobCstQueCobra)
{
    frmCTe_EMSS w;
    Abre(w);
    struct Caso {
        const char* cst;
        const char *outras, *total;
    };
    const Caso casos[] = {{"00", "R$ 120,00", "R$ 1.120,00"}, {"20", "R$ 120,00", "R$ 1.120,00"},
                          {"90", "R$ 120,00", "R$ 1.120,00"}, {"40", "R$ 0,00", "R$ 1.000,00"},
                          {"41", "R$ 0,00", "R$ 1.000,00"},   {"51", "R$ 0,00", "R$ 1.000,00"},
                          {"60", "R$ 0,00", "R$ 1.000,00"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cst);
        inst.cte()->Execute("delete from CteFrete");
        w.txtVrOut->setText("0");
        w.txtDsFrete->setText("FRETE PESO");
        Digita(w.txtVR, "1.000,00");
        w.Command7->click();
        Escolhe(w.txtCobICMS, 0);
        w.txtcst->setText(c.cst);
        Digita(w.txticms, "12");
        EXPECT_EQ(w.txtVrOut->text(), c.outras);
        EXPECT_EQ(w.txtVRTotal->text(), c.total);
        w.Command8->click();
        EXPECT_EQ(vb::Format(inst.cte()->Scalar("select VrCte from cte").toDouble(), "Currency"), c.total);
    }
    dialogs.verify();
}

// What is added after "F8 Salvar" (a component, or "Out.Desp." typed over the totals) is in the
// total "F12 Encerrar" hands over: it saves the total the tab shows, with its ICMS, so that the
// request's total is the sum of its components; other expenses that are no amount stop it.
TEST_F(CteEntradaJanela, EncerrarGravaOTotalQueAAbaMostra)
{
    QStringList emissoes;
    ContaEmissoes(emissoes);
    frmCTe_EMSS w;
    Abre(w);
    w.txtcst->setText("00");
    w.txticms->setText("12");
    w.txtVrOut->setText("50");
    w.txtDsFrete->setText("FRETE PESO");
    Digita(w.txtVR, "1000");
    w.Command7->click();
    w.Command8->click();
    auto coluna = [this](const char* c) { return inst.cte()->Scalar(QString("select %1 from cte").arg(c)).toDouble(); };
    ASSERT_DOUBLE_EQ(coluna("VrCte"), 1050);
    struct Caso {
        const char* nome;
        const char* componente;  // added after F8 ("" none)
        const char* outras;      // typed into "Out.Desp." after the totals
        double total, icms;
    };
    const Caso casos[] = {
        {"componente incluído depois do F8", "25", "R$ 50,00", 1075, 129},
        {"outras despesas digitadas depois dos totais", "", "30,01", 1055.01, 126.60},
        {"outras despesas apagadas", "", "", 1025, 123},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (*c.componente) {
            w.txtDsFrete->setText("PEDAGIO");
            Digita(w.txtVR, c.componente);
            w.Command7->click();
        }
        w.txtVrOut->setText(c.outras);
        dialogs.expectMsg("Cte não autorizado!");
        w.Command16->click();
        EXPECT_DOUBLE_EQ(coluna("VrCte"), c.total);
        EXPECT_DOUBLE_EQ(coluna("bcicms"), c.total);
        EXPECT_DOUBLE_EQ(coluna("vricms"), c.icms);
        EXPECT_DOUBLE_EQ(coluna("VROUT") + inst.cte()->Scalar("select sum(valor) from CteFrete").toDouble(), c.total);
        EXPECT_EQ(w.txtVRTotal->text(), vb::Format(c.total, "Currency"));
    }
    EXPECT_EQ(emissoes.size(), 3);
    // Other expenses that are no amount: nothing saved, nothing handed over.
    w.txtVrOut->setText("1,2,3");
    dialogs.expectMsg("--- ERRO --- Outras Despesas inválida!");
    w.Command16->click();
    EXPECT_EQ(emissoes.size(), 3);
    EXPECT_EQ(w.SSTab1->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(coluna("VrCte"), 1025);
    dialogs.verify();
}

// "F8 Salvar" stores the total the tab shows, "Out.Desp." in it, with its ICMS, whichever box
// was typed last: "Out.Desp." typed (and not left) after the component stores 3.008,50, not
// the 1.508,00 of the last recomputation; the same F8 again stores the same; the CT-e written
// from what is stored keeps every rule of its values.
TEST_F(CteEntradaJanela, SalvarServicosGravaOTotalComOutrasDespesas)
{
    frmCTe_EMSS w;
    Abre(w);
    w.txtcst->setText("00");
    Digita(w.txticms, "12");
    w.txtDsFrete->setText("FRETE PESO");
    Digita(w.txtVR, "1508");
    w.Command7->click();
    auto coluna = [this](const char* c) { return inst.cte()->Scalar(QString("select %1 from cte").arg(c)).toDouble(); };
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        w.txtVrOut->setFocus();
        w.txtVrOut->setText("1.500,50");
        w.Command8->click();  // F8, with the focus still in the box
        EXPECT_DOUBLE_EQ(coluna("VROUT"), 1500.5);
        EXPECT_DOUBLE_EQ(coluna("VrCte"), 3008.5);
        EXPECT_DOUBLE_EQ(coluna("bcicms"), 3008.5);
        EXPECT_DOUBLE_EQ(coluna("vricms"), 361.02);
        EXPECT_EQ(w.txtVRTotal->text(), "R$ 3.008,50");
        EXPECT_EQ(w.txtvricms->text(), "R$ 361,02");
        EXPECT_EQ(w.SSTab1->currentIndex(), 2);
    }
    // "Out.Desp." emptied is none; no amount is refused, nothing stored, its tab shown.
    w.txtVrOut->setText("");
    w.Command8->click();
    EXPECT_DOUBLE_EQ(coluna("VrCte"), 1508);
    w.txtVrOut->setText("1,2,3");
    dialogs.expectMsg("--- ERRO --- Outras Despesas inválida!");
    w.Command8->click();
    EXPECT_DOUBLE_EQ(coluna("VrCte"), 1508);
    EXPECT_EQ(w.SSTab1->currentIndex(), 1);
    dialogs.verify();
}

// The instalments and the ICMS charged on top follow what changes after "Gerar": "Out.Desp."
// still holding the ICMS on top (12 % of 1.000,00) follows a component added (12 % of 1.025,00);
// "Gerar" splits the total shown, "Out.Desp." typed and not left included; "F12 Encerrar"
// stores the total the tab shows and, when the instalments no longer add up to it, refuses
// naming "Gerar" and hands nothing over; "Gerar" again, and F12 hands the CT-e over.
TEST_F(CteEntradaJanela, ParcelasEIcmsPorForaSeguemOQueMudaDepoisDoGerar)
{
    QStringList emissoes;
    ContaEmissoes(emissoes);
    frmCTe_EMSS w;
    Abre(w);
    Escolhe(w.cboFinEms, 1);  // a complement: no NF-e keys needed
    auto coluna = [this](const char* c) { return inst.cte()->Scalar(QString("select %1 from cte").arg(c)).toDouble(); };
    auto parcelas = [this] { return inst.cte()->Scalar("select sum(valor) from CteVct").toDouble(); };
    w.txtDsFrete->setText("FRETE PESO");
    Digita(w.txtVR, "1000");
    w.Command7->click();
    Escolhe(w.txtCobICMS, 0);  // 0 - Sim
    w.txtcst->setText("00");
    Digita(w.txticms, "12");
    EXPECT_EQ(w.txtVrOut->text(), "R$ 120,00");
    w.txtfp->setText("30/60");
    w.Command15->click();
    EXPECT_DOUBLE_EQ(parcelas(), 1120);

    // A component of 25,00 after "Gerar": the ICMS on top follows it.
    w.txtDsFrete->setText("PEDAGIO");
    Digita(w.txtVR, "25");
    w.Command7->click();
    EXPECT_EQ(w.txtVrOut->text(), "R$ 123,00");
    EXPECT_EQ(w.txtVRTotal->text(), "R$ 1.148,00");
    dialogs.expectMsg(QString::fromUtf8("As parcelas da cobrança somam R$ 1.120,00, mas o \"Vr.Total\" do CT-e é R$ "
                                        "1.148,00"));
    w.Command16->click();
    EXPECT_TRUE(emissoes.isEmpty());
    EXPECT_EQ(w.SSTab1->currentIndex(), 3);
    EXPECT_DOUBLE_EQ(coluna("VrCte"), 1148);
    EXPECT_DOUBLE_EQ(coluna("VROUT"), 123);
    EXPECT_DOUBLE_EQ(coluna("vricms"), 137.76);
    w.Command15->click();
    EXPECT_DOUBLE_EQ(parcelas(), 1148);
    dialogs.expectMsg(QString::fromUtf8("Cte não autorizado!"));
    w.Command16->click();
    EXPECT_EQ(emissoes.size(), 1);

    // "Out.Desp." typed over the ICMS on top is the clerk's: kept as typed, split by "Gerar"
    // while still in its box, and an F12 after it typed anew is refused until "Gerar" again.
    w.txtVrOut->setFocus();
    w.txtVrOut->setText("120");
    w.Command15->click();
    EXPECT_DOUBLE_EQ(parcelas(), 1145);
    w.txtDsFrete->setText("DESCARGA");
    Digita(w.txtVR, "14");
    w.Command7->click();
    EXPECT_EQ(w.txtVrOut->text(), "120");
    w.txtVrOut->setText("30");
    dialogs.expectMsg(QString::fromUtf8("somam R$ 1.145,00, mas o \"Vr.Total\" do CT-e é R$ 1.069,00"));
    w.Command16->click();
    EXPECT_EQ(emissoes.size(), 1);
    EXPECT_DOUBLE_EQ(coluna("VrCte"), 1069);
    w.Command15->click();
    EXPECT_DOUBLE_EQ(parcelas(), 1069);
    dialogs.expectMsg(QString::fromUtf8("Cte não autorizado!"));
    w.Command16->click();
    EXPECT_EQ(emissoes.size(), 2);
    dialogs.verify();
}

// A normal CT-e of a normal service carries the NF-e it transports: "F12 Encerrar" without any
// refuses, naming the keys' box and showing its tab, and hands nothing over; a complement
// carries none; the key included, the same F12 hands the CT-e over.
TEST_F(CteEntradaJanela, NormalSemNfeRecusadoAoEncerrar)
{
    QStringList emissoes;
    ContaEmissoes(emissoes);
    frmCTe_EMSS w;
    Abre(w);
    Escolhe(w.cboFinEms, 0);
    Escolhe(w.txtfpagto, 0);
    dialogs.expectMsg("\"Notas Fiscais - Chave de aceso\"");
    w.Command16->click();
    EXPECT_TRUE(emissoes.isEmpty());
    EXPECT_EQ(w.SSTab1->currentIndex(), 2);
    EXPECT_NE(Var.EmissaoSolicitada.toString(), "S");
    Escolhe(w.cboFinEms, 1);
    dialogs.expectMsg("Cte não autorizado!");
    w.Command16->click();
    EXPECT_EQ(emissoes.size(), 1);
    Escolhe(w.cboFinEms, 0);
    w.txtchavenfe->setText(MdfeInstall::Chave("1", "101"));
    w.txtdtentr->setText("20/05/2026");
    w.Command10->click();
    dialogs.expectMsg("Cte não autorizado!");
    w.Command16->click();
    EXPECT_EQ(emissoes.size(), 2);
    dialogs.verify();
}

// The CT-e complemented or annulled is the company's own: another carrier's key is refused at
// its "Salvar", naming the box. "1 - SubContratação" needs documents no box keys: refused at
// the header's save, naming "Tipo Serviço".
TEST_F(CteEntradaJanela, ComplementoDeOutroEmitenteESubcontratacaoRecusados)
{
    frmCTe_EMSS w;
    Abre(w);
    Escolhe(w.cboFinEms, 1);
    const QString propria = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "900");
    const QString outra = *cte::ChaveCte("35", "24681357000140", QDate(2026, 5, 12), "1", "900");
    w.txtChaveCteCompl->setText(outra);
    dialogs.expectMsg("CT-e de outro emitente (CNPJ 24681357000140)");
    w.Command18->click();
    w.txtChaveCteCompl->setText(propria);
    w.Command18->click();
    w.txtChaveCteCompl->setText(propria);
    dialogs.expectMsg(QString::fromUtf8("já está em \"Chave de Acesso\" do CTe Complemento"));
    w.Command18->click();
    EXPECT_EQ(Coluna(w.DBGrid6, "Chave"), QStringList{propria});

    w.txtcpfr->setText("24.681.357/0001-40");
    Escolhe(w.cboReceb, 0);
    w.txtUFCidINI->setText("SP35");
    w.txtUfCidFim->setText("PR41");
    w.txtcfop->setText("6353");
    Escolhe(w.txtfpagto, 1);
    dialogs.expectMsg("\"Tipo Serviço\" \"1 - SubContratação\"");
    w.Command6->click();
    EXPECT_TRUE(inst.cte()->Scalar("select coalesce(Chave, '') from cte").toString().isEmpty());
    Escolhe(w.txtfpagto, 0);
    w.Command6->click();
    EXPECT_EQ(inst.cte()->Scalar("select fpagto from cte").toString(), "0 - Normal");
    dialogs.verify();
}
