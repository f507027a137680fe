// Item entry tests: an installation with a product, its NCM, a sale CFOP and the invoice
// window open on an invoice of series "001" number "000123".
#pragma once

#include "invoice/frmsaida.h"
#include "platform/clock.h"
#include "saida_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVariantMap>
#include <memory>
#include <optional>

// The day the items are keyed on: a day on which every tax of the tables the tests expect is in
// force (PIS and COFINS end with 2026), so that the expected values do not move with the calendar.
// A test that needs another day fixes its own clock, which counts over this one.
inline const QDateTime kDiaDosItens(QDate(2026, 12, 16), QTime(10, 0));

struct ItensInstall : SaidaInstall {
    std::optional<clk::TestClock> relogioDosItens;

    ItensInstall()
    {
        if (!clk::TestClock::active())
            relogioDosItens.emplace(kDiaDosItens);
        produto({{"cdbarra", "7891"}, {"dspro", "PARAFUSO ÇÃO"}, {"un", "UN"}, {"cdgtin", "7891000100103"},
                 {"ncm", "73181500"}, {"st", "00"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0},
                 {"iva", 0}, {"ipi", 0}, {"pfcp", 0}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1},
                 {"cofins", 7.6}, {"peribt", 10}, {"venda", 2.5}, {"qtde", 100}, {"origem", "0"},
                 {"pesob", 1.5}, {"pesol", 1.25}, {"genero", "73"}, {"cest", "0100100"}});
        linha("indibt", {{"ncm", "73181500"}, {"tribnac", 13.45}, {"tribimp", 20}, {"pestado", 5},
                         {"pfederal", 8.45}, {"pimportado", 15}, {"pmun", 0}});
        cfop("5102", "0 - Saída", "0 - Não", "1 - Sim", "100", "1 - Sim");
        cfop("6102", "0 - Saída", "1 - Sim", "1 - Sim", "100", "1 - Sim");
        cfop("1202", "1 - Entrada", "0 - Não", "0 - Não", "100", "1 - Sim");
        cfop("5949", "0 - Saída", "0 - Não", "0 - Não", "000", "0 - Não");
        escreveDados("monitor.ini", {"S - Sim"});
    }

    qint64 produto(QVariantMap colunas) const { return linha("produtos", colunas); }

    // calc: the ICMS, ST and IPI switches as "1"/"0".
    void cfop(const QString& codigo, const QString& tipo, const QString& estado, const QString& venda,
              const QString& calc, const QString& movimenta, const QString& rement = "0 - Não") const
    {
        linha("cfops", {{"cfop", codigo}, {"natop", "  NATUREZA " + codigo + " "}, {"tipo", tipo},
                        {"estado", estado}, {"venda", venda}, {"retrem", "0 - Não"}, {"rement", rement},
                        {"Icms", calc.mid(0, 1) + " - x"}, {"st", calc.mid(1, 1) + " - x"},
                        {"ipi", calc.mid(2, 1) + " - x"}, {"movimenta", movimenta}, {"iss", "1 - Sim"},
                        {"sn", "0"}});
    }

    double estoque(const QString& codigo) const
    {
        return banco()->Scalar("select qtde from produtos where cdbarra = ?", {codigo}).toDouble();
    }
    int itens() const { return banco()->Scalar("select count(*) from nf_corpo").toInt(); }
};

// The window on invoice 001/000123, issuer and recipient in SP, normal regime.
inline std::unique_ptr<frmsaida> AbreNota()
{
    auto w = std::make_unique<frmsaida>();
    w->Load();
    Var.LayoutNota = "00";
    w->txtSerie->setText("001");
    w->txtnfnr->setText("000123");
    w->txtform->setText("3");
    w->txtufemite->setText("SP");
    w->txtufcli->setText("SP");
    w->SSTab1->setTabEnabled(1, true);
    w->SSTab1->setCurrentIndex(1);
    return w;
}

// The header of the invoice AbreNota opens, as the header's save leaves it, and the company's
// state: what an item's taxes read of its invoice. The recipient is a contributor unless its
// registration is empty; tpcons is "Cons. Final".
inline void CabecalhoDaNota(const ItensInstall& inst, const QString& ufEmitente, const QString& ufDestino,
                            const QString& rg = "110042490114", const QString& tpcons = "0")
{
    inst.banco()->Execute("update empresa set uf = ?", {ufEmitente});
    inst.banco()->Execute("delete from nf_dados where serie = '001' and nfnr in ('123', '000123')");
    inst.linha("nf_dados", {{"serie", "001"}, {"nfnr", "123"}, {"uf", ufDestino}, {"RG", rg}, {"tpcons", tpcons},
                            {"cpf", rg.isEmpty() ? "529.982.247-25" : "11.222.333/0001-81"}});
}

// The company as an NF-e's issuer in São Paulo under the regime crt, and the folders its requests
// are handed over in, as the emission tests set them.
inline void EmitenteEmSaoPaulo(const ItensInstall& inst, const QString& crt)
{
    inst.banco()->Execute("update empresa set nmemp = 'EMPRESA EMITENTE LTDA', cpf = '12345678000195', "
                          "RG = '123456785016', rua = 'AV PAULISTA', nr = '1000', bairro = 'BELA VISTA', "
                          "cep = '01310100', cidade = 'SAO PAULO', uf = 'SP', CDcid = '50308', cdUF = '35', "
                          "CDpais = '1058', Crt = ?",
                          {crt});
    const QString m = inst.dados() + "uninfe/";
    Var.PastaEnvio = m + "envio/";
    Var.PastaRetorno = m + "retorno/";
    Var.ModoEmissao = "1";
    Var.FusoHorario = "-03:00";
    Var.UsaPartilhaIcms = "0";
    Var.LayoutNota = "00";
}

// "Iniciar" on the NF-e series of a loaded window: the invoice's number and key are taken.
inline void IniciaNotaNova(frmsaida& w)
{
    w.Combo1->clear();
    w.Combo1->addItem("001 NOTA FISCAL ELETRONICA");
    w.Combo1->setCurrentIndex(0);
    w.Combo1_Click();
    w.Command11->click();
}

// A complete item of the product 7891: 2 units of 2,50 sold with 5102.
inline void PreencheItem(frmsaida& w, const QString& codigo = "7891", const QString& cfop = "5102")
{
    w.txtCdPro->setText(codigo);
    w.txtcfop->setText(cfop);
    w.txtQtde->setText("2");
    w.txtvru->setText("2,50");
    w.txtvrt->setText("5,00");
}

// No freight on the carrier tab ("SALVAR DADOS") and the first means of payment ("SALVAR"): the
// invoice finished as the clerk finishes it.
inline void SemFreteEPagamento(frmsaida& w)
{
    w.SSTab1->setCurrentIndex(3);
    w.txtfrete->setCurrentIndex(w.txtfrete->findText("9 - Sem Frete"));
    w.Command5->click();
    w.SSTab1->setCurrentIndex(5);
    w.cboMeioPagto->setCurrentIndex(0);
    w.Command7->click();
}

// Typed key by key: the field's text changes once per character.
inline void Digita(QLineEdit* campo, const QString& texto)
{
    for (QChar c : texto)
        campo->insert(QString(c));
}

inline void Tecla(QWidget* w, Qt::Key tecla)
{
    QKeyEvent e(QEvent::KeyPress, tecla, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
