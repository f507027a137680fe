// The clerk's road with a monitor that answers late, through the invoice window. It brings the
// item-entry helpers (Digita, Tecla) of the invoice tests into the global namespace: included
// only by the tests that follow the road tests, whose own helpers of those names it would take.
#pragma once

#include "estrada_apoio.h"

#include "invoice/itens_fixture.h"
#include "nfe/frmconsitnfe.h"
#include "orders/gravador_itens.h"
#include "shell/frmprincipal.h"
#include "shell/usuarios.h"
#include "support/inicio_programa.h"
#include "standin_uninfe_eventos.h"

#include <optional>

namespace emissao {

// The clerk's road with a monitor that answers late: the company, a customer and a product
// (7891, 100 in stock), the monitor's folders and its stand-in (the events and queries too), the
// print action counted. Each answer of the stand-in comes `atraso` seconds after the last.
class EstradaJanela {
public:
    explicit EstradaJanela(int atraso = 70)
    {
        relogio.SetFastTimers(true);
        inst.banco()->Execute("update empresa set nmemp = ?, nmfant = ?, cdUF = ?, cpf = ?, CDcid = ?, CDpais = ?, uf = ?, "
                              "cidade = ?, rua = ?, nr = ?, bairro = ?, cep = ?, RG = ?, Crt = ?",
                              {"NORDELIX COMERCIO LTDA", "NORDELIX", "35", "12345678000195", "50308", "1058", "SP",
                               "SAO PAULO", "RUA UM", "10", "CENTRO", "01001000", "111222330446", "3"});
        inst.linha("clientes", {{"cdcli", 7}, {"tipo", "C"}, {"nmcli", "MERCADO BOA VISTA LTDA"},
                                {"cpf", "11.222.333/0001-81"}, {"RG", "110042490114"}, {"rua", "RUA DAS FLORES"},
                                {"nr", "100"}, {"bairro", "CENTRO"}, {"cep", "01001-000"}, {"cidade", "SAO PAULO"},
                                {"uf", "SP"}, {"fone", "1133334444"}, {"email", "compras@boavista.com.br"},
                                {"CDcid", "50308"}, {"cdUF", "35"}, {"CDpais", "1058"}});
        const auto p = standin::PastasUniNfe::DeCaminhoNfe(inst.programa() + "caminhonfe.txt");
        EXPECT_TRUE(p.has_value());
        pastas = *p;
        Var.PastaEnvio = pastas.envio;
        Var.PastaRetorno = pastas.retorno;
        Var.PastaAutorizados = pastas.autorizados;
        Var.PastaValidar = pastas.validar;
        Var.PastaEnviados = pastas.enviados;
        Var.Ambiente = "2";
        Var.UsuarioLogado = "MARIA";
        Var.FormaEmissao = "0";
        Var.ModoIntegracao = "N";
        Var.HorarioVerao = "0";
        monitor = std::make_unique<standin::StandInUniNfe>(pastas);
        respostas = standin::AtendeEventos(*monitor);
        standin::RespostaEmissao r;
        r.atraso = atraso;
        monitor->DefinePadrao(r);
        monitor->Inicia();
        janelas::Existe(QStringLiteral("frmnfe"));
        nfe::Ganchos() = {};
        nfe::Ganchos().imprimir = [this](frmnfe&) {
            ++impressoes;
            Var.EmitirNfe = QStringLiteral("N");
        };
    }
    ~EstradaJanela() { nfe::Ganchos() = {}; }

    // F11, "Iniciar", the customer (7, or the code given), F3, one item of 2 units of 7891 under the CFOP
    // given, the carrier tab, the payment: the invoice as the clerk keys it, not yet sent. Returns its key.
    // The window is opened first unless it is told that it is open already (the clerk's next invoice).
    QString digita(frmsaida& w, const QString& cliente = QStringLiteral("7"), const QString& cfop = QStringLiteral("5102"),
                   bool abre = true)
    {
        cabecalho(w, cliente, abre);
        w.SSTab1->setCurrentIndex(1);
        PreencheItem(w, QStringLiteral("7891"), cfop);
        w.Command1->click();
        w.SSTab1->setCurrentIndex(3);
        w.txtfrete->setCurrentIndex(w.txtfrete->findText("9 - Sem Frete"));
        w.txtpb->setText("3,000");
        w.txtpl->setText("2,500");
        w.Command5->click();
        w.SSTab1->setCurrentIndex(5);
        w.cboMeioPagto->setCurrentIndex(0);
        w.Command7->click();
        return w.txtchave->text();
    }

    // F11, "Iniciar", the customer (7, or the code given), the "Finalidade" (1 - Normal, or the
    // code given) and F3: the invoice's header saved.
    static void cabecalho(frmsaida& w, const QString& cliente = QStringLiteral("7"), bool abre = true,
                          const QString& finalidade = QStringLiteral("1"))
    {
        if (abre)
            w.Load();
        Var.LayoutNota = "00";
        IniciaNotaNova(w);
        w.txtufemite->setText("SP");
        w.txtform->setText("3");
        w.txtCdCli->setText(cliente);
        w.txtNatOp->setText("VENDA");
        w.txtemis->setCurrentIndex(w.txtemis->findText(finalidade, Qt::MatchStartsWith));
        w.Command2->click();
    }

    // "SALVAR NOTA FISCAL" in the mode given; the monitor's answer comes after the wait: the
    // clerk answers No to "Tempo limite esgotado! Deseja Aguardar...." and leaves the monitor.
    void enviaEDesiste(frmsaida& w, DialogScript& d, const QString& modo = QStringLiteral("1"))
    {
        d.queueInput(modo);
        d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
        d.expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbNo);
        d.onModal<frmnfe>([&](frmnfe& m) {
            EXPECT_TRUE(esperaAte([&] { return !m.Acompanhando(); }));
            m.Command4->click();
            return 0;
        });
        const auto antes = d.messages().size();
        w.Command6->click();
        EXPECT_EQ(d.messages().size(), antes + 1);
    }

    // "SALVAR NOTA FISCAL" in contingency (mode 2): the monitor's window left once it stops
    // following, the e-mail question answered No.
    static void enviaEmContingencia(frmsaida& w, DialogScript& d)
    {
        d.queueInput("2");
        d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
        d.onModal<frmnfe>([&](frmnfe& m) {
            EXPECT_TRUE(esperaAte([&] { return !m.Acompanhando(); }));
            m.Command4->click();
            return 0;
        });
        semEmail(d);
        w.Command6->setEnabled(true);
        w.Command6->click();
    }

    // Leaving the monitor with an authorised XML listed: "DESEJA ENVIA NF-e NO E-MAIL DO CLIENTE
    // AGORA?" answered No.
    static void semEmail(DialogScript& d)
    {
        d.onModal<frmPergunta>([](frmPergunta& p) {
            p.cmdNao->click();
            return 0;
        });
    }

    // The monitor, stopped, answers what is due as the clock moves on, until `arquivo` is there.
    bool respondeDepois(const QString& arquivo)
    {
        monitor->Para();
        for (int etapa = 0; etapa < 6 && !fs::FileExists(arquivo); ++etapa) {
            relogio.Advance(70);
            monitor->Processa();
        }
        return fs::FileExists(arquivo);
    }

    // "SALVAR NOTA FISCAL" of w: the invoice authorised and printed; the request the monitor took,
    // copied into pasta. The writer's questions are answered by respostas.
    QString autoriza(frmsaida& w, DialogScript& dialogs, const QString& pasta, const QStringList& respostas = {})
    {
        const QString pedido =
            SalvaEEmite(w, dialogs, w.txtchave->text(), pasta, [&](frmnfe&) { return impressoes > 0; }, respostas);
        impressoes = 0;
        return pedido;
    }

    // The invoice w holds, as the billing writers take it.
    static pedidos::NotaAberta aberta(frmsaida& w)
    {
        pedidos::NotaAberta n;
        n.serie = w.txtSerie->text();
        n.nfnr = w.txtnfnr->text();
        n.dte = w.txtdte->date();
        n.dts = w.txtdts->date();
        n.ufEmitente = n.ufDestino = "SP";
        return n;
    }

    // The billing writer of the order windows (F8) puts qtde units of 7891 at 2,50 into the
    // invoice, linked to the order when one is given.
    static pedidos::ResultadoGravacao fatura(const pedidos::NotaAberta& nota, double qtde,
                                             const std::optional<QString>& pedido = std::nullopt)
    {
        pedidos::Faturamento f;
        f.nota = nota;
        f.pedido = pedido;
        return pedidos::FaturaLinhas({linhaFatura(qtde)}, f);
    }
    // The line of qtde units of 7891 at 2,50 the billing writer takes.
    static pedidos::LinhaFatura linhaFatura(double qtde)
    {
        pedidos::LinhaFatura l;
        l.cdpro = "7891";
        l.dspro = "PARAFUSO";
        l.un = "UN";
        l.ncm = "73181500";
        l.cfop = "5102";
        l.cst = "00";
        l.cstpis = "01";
        l.cstcf = "01";
        l.origem = "0";
        l.cdgtin = "7891000100103";
        l.cest = "0100100";
        l.icms = 18;
        l.pis = 1.65;
        l.cofins = 7.6;
        l.qtde = qtde;
        l.vrun = 2.5;
        l.vrtl = qtde * 2.5;
        return l;
    }

    // The next start of the program, as a clerk logs in.
    void reinicia(DialogScript& d)
    {
        if (!usuarios::ExisteUsuario(*inst.banco())) {
            ASSERT_TRUE(usuarios::CriaUsuario(*inst.banco(), "ana", "segredo1", true));
        }
        inst.escreveDados("UpIBPT.txt", {clk::Date().toString("dd/MM/yyyy")});
        inst.escreveDados("envxmldtb.txt", {"S|" + clk::Date().toString("MMyyyy")});
        d.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
        frmprincipal p;
        IniciaPrincipal(p);
        ASSERT_TRUE(p.inicializado());
    }

    // "CONSULTAR NFe" of chave, the authority answering that it does not hold the key (217): the
    // window says so, and only so (not that the request never reached it).
    void naoConsta(const QString& chave)
    {
        respostas->situacao.cStat = "217";
        frmconsitnfe q;
        q.Load();
        q.txtchave->setText(chave);
        q.Command1_Click();
        EXPECT_TRUE(temLinha(q.List1, QString::fromUtf8("NF-e NÃO CONSTA NA SEFAZ: a SEFAZ não tem esta chave no momento "
                                                         "da consulta; a nota fiscal pode ser corrigida e enviada "
                                                         "novamente.")));
        for (int i = 0; i < q.List1->count(); ++i)
            EXPECT_FALSE(q.List1->item(i)->text().contains(QString::fromUtf8("não chegou")));
    }

    QString nota(const QString& colunas, const QString& numero = QStringLiteral("1"))
    {
        return inst.banco()->Scalar("select " + colunas + " from nf_dados where nfnr = ?", {numero}).toString();
    }

    ItensInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2026, 6, 1), QTime(9, 30, 0))};
    standin::PastasUniNfe pastas;
    std::unique_ptr<standin::StandInUniNfe> monitor;
    std::shared_ptr<standin::RespostasEventos> respostas;
    int impressoes = 0;
};

}  // namespace emissao
