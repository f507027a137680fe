// Shared by the CT-e entry tests and the issue model test: the installation with the parties
// of a CT-e, and the clerk keying a whole CT-e into the entry window.
#pragma once

#include "cte_fixture.h"

#include "platform/clock.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "support/qt_env.h"
#include "transport/frmCTE.h"
#include "transport/frmCTe_EMSS.h"
#include "transport/frmCte_EMSS_Prop.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

struct CteEntradaInstall : CteInstall {
    static constexpr const char* kRemetente = "24681357000140";
    static constexpr const char* kDestinatario = "123.456.789-09";
    static constexpr const char* kTomador = "11.222.333/0001-81";

    CteEntradaInstall()
    {
        banco()->Execute("update empresa set ies = '12345678'");
        parte(7, "24.681.357/0001-40", "  Remetente Ação Ltda ", "Rua São João", "Centro", "São Paulo", "SP", "35",
              "50308");
        parte(8, kDestinatario, "José da Silva", "Av. Brasil", "Batel", "Curitiba", "PR", "41", "06902");
        parte(9, kTomador, "Tomadora Ltda", "Rua Um", "Bairro", "Curitiba", "PR", "41", "06902");
        cte()->Execute("insert into TAbIcm (uf, ufdest, aliqicm) values ('SP', 'PR', 12)");
    }
    void parte(int cdcli, const QString& cpf, const QString& nome, const QString& rua, const QString& bairro,
               const QString& cidade, const QString& uf, const QString& cduf, const QString& cdcid) const
    {
        linha("clientes", {{"cdcli", cdcli}, {"tipo", "C"}, {"cpf", cpf}, {"RG", "ISENTO"}, {"nmcli", nome},
                           {"rua", rua}, {"nr", "100"}, {"bairro", bairro}, {"cep", "01000000"}, {"cidade", cidade},
                           {"uf", uf}, {"cdUF", cduf}, {"CDcid", cdcid}});
    }
};

class CteEntrada : public ::testing::Test {
protected:
    CteEntrada()
    {
        janelas::Reinicia();
        // The register's party picker as a stand-in: it chooses the taker.
        janelas::Registra("frmbuscacli", [] {
            Var.RetornoBusca = "9";
            Var.RetornoBusca2 = CteEntradaInstall::kTomador;
        });
    }
    ~CteEntrada() override { janelas::Reinicia(); }

    static void Escolhe(QComboBox* c, int i)
    {
        c->setCurrentIndex(i);
    }
    static void Digita(QLineEdit* c, const QString& texto)
    {
        c->setFocus();
        c->setText(texto);
        emit c->editingFinished();
    }
    static QStringList Coluna(produtos::GradeLista* g, const QString& campo)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->texto(r, campo);
        return out;
    }

    // Keys the whole CT-e in, as the clerk does.
    void DigitaCte(frmCTe_EMSS& w)
    {
        ASSERT_TRUE(w.Carregado());
        Escolhe(w.txtfpagto, 0);
        w.txtcfop->setText("6353");  // SP to PR: a service across a state line
        // A CT-e begun in the list opens with empty fields: the clerk fills them.
        EXPECT_EQ(w.txtNatOp->text(), "");
        w.txtNatOp->setText("PRESTACAO DE SERVICO");
        Escolhe(w.cboFinEms, 0);
        w.txtNmCidEms->setText(cte::NomeLocal("50308", "São Paulo"));
        w.txtUFCidEMS->setText(cte::UfLocal("SP", "35"));
        w.txtNmCidIni->setText(cte::NomeLocal("50308", "São Paulo"));
        w.txtUFCidINI->setText(cte::UfLocal("SP", "35"));
        w.txtNmCidFim->setText(cte::NomeLocal("06902", "Curitiba"));
        w.txtUfCidFim->setText(cte::UfLocal("PR", "41"));
        w.txtcpfr->setText(CteEntradaInstall::kRemetente);
        w.txtcfpd->setText(CteEntradaInstall::kDestinatario);
        Escolhe(w.cboReceb, 2);
        ASSERT_TRUE(w.Command20->isEnabled());
        w.Command20->click();
        EXPECT_EQ(w.txtCpfReceb->text(), "11222333000181");
        EXPECT_EQ(w.txtNmReceb->text(), "Tomadora Ltda");
        w.Command6->click();  // F7 Salvar
        EXPECT_EQ(w.SSTab1->currentIndex(), 1);
        EXPECT_EQ(w.txticms->text(), "12");
        EXPECT_EQ(w.txtcst->text(), "00");
        EXPECT_EQ(w.txtCpfToma->text(), CteEntradaInstall::kRemetente);  // the sender's, by service type 0

        for (const auto& [ds, vr] : {std::pair{"FRETE PESO", "1000"}, std::pair{"  PEDÁGIO ", "50"}}) {
            w.txtDsFrete->setText(ds);
            Digita(w.txtVR, vr);
            w.Command7->click();
        }
        Digita(w.txticms, "12");
        EXPECT_EQ(w.txtTotal->text(), "R$ 1.050,00");
        EXPECT_EQ(w.txtVRTotal->text(), "R$ 1.050,00");
        EXPECT_EQ(w.txtvricms->text(), "R$ 126,00");
        for (const auto& [vr, pro, qt] : {std::tuple{"1500", "FEIJÃO É BOM", "10"}, std::tuple{"700", "ARROZ", "5"}}) {
            Digita(w.txtvCARGA, vr);
            w.txtDsPro->setText(pro);
            Escolhe(w.Combo1, 3);
            Escolhe(w.Combo2, 1);
            if (w.txtDSUn->text().isEmpty())
                w.txtDSUn->setText("PESO BRUTO");
            w.txtQtde->setText(qt);
            w.Command9->click();
        }
        w.Command8->click();  // F8 Salvar
        EXPECT_EQ(w.SSTab1->currentIndex(), 2);

        for (const char* nr : {"101", "102"}) {
            w.txtchavenfe->setText(MdfeInstall::Chave("1", nr));
            w.txtdtentr->setText("20/05/2026");
            w.Command10->click();
        }
        Escolhe(w.txtnmresp, 4);
        w.txtnmseg->setText("SEGURADORA X");
        w.txtnrap->setText("AP1");
        w.txtnoav->setText("AV2");
        w.txtvrav->setText("5000");
        w.txtdtfrete->setText("25/05/2026");
        Escolhe(w.txtlot, 1);
        w.txtciot->setText("123456789012");
        w.txtcpfMot->setText(CteEntradaInstall::kDestinatario);
        EXPECT_EQ(w.txtNmMot->text(), "José da Silva");
        w.Command11->click();  // F11 Salvar
        EXPECT_EQ(w.SSTab1->currentIndex(), 3);
        SSTabVeiculo(w);
        w.txtfp->setText("30/60/90");
        w.Command15->click();
        w.txtObs->setText("  AÇÃO RÁPIDA ");
        emit w.txtObs->editingFinished();
        EXPECT_EQ(w.txtObs->text(), "ACAO RAPIDA");
    }

    // A third party's tractor: its owner is entered in the owner window.
    void SSTabVeiculo(frmCTe_EMSS& w)
    {
        w.txtIDVeiculo->setText("V1");
        w.txtPlaca->setText("ABC1D23");
        w.txtUFPlaca->setText("SP");
        w.txtRenavam->setText("12345678901");
        w.txtara->setText("8000");
        w.txtcapkg->setText("20000");
        w.txtcapm->setText("60");
        Escolhe(w.txtprod, 1);
        Escolhe(w.txtpcarr, 2);
        Escolhe(w.txtpveic, 0);
        Escolhe(w.txtpropr, 1);
        Escolhe(w.Combo5, 1);
        dialogs.onModal<frmCte_EMSS_Prop>([](frmCte_EMSS_Prop& p) {
            p.txtcpf->setText("123.456.789-09");
            p.txtrg->setText("MG123");
            p.txtrntrc->setText("87654321");
            p.txtNome->setText("JOSE DONO");
            p.txtUF->setText("MG");
            p.Combo4->setCurrentIndex(1);
            p.Combo1->setCurrentIndex(1);
            p.Command1->click();
            return 0;
        });
        w.Command14->click();
        EXPECT_EQ(w.DBGrid4->rowCount(), 1);
        EXPECT_EQ(w.txtIDVeiculo->text(), "");
        EXPECT_EQ(w.txtPlaca->text(), "ABC1D23");
    }

    CteEntradaInstall inst;
    DialogScript dialogs;
};
