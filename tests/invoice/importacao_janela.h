// An import invoice keyed through the invoice window: its header with the recipient abroad, and
// an item saved with its declaration typed in the import window as a clerk types it.
#pragma once

#include "importacao_fixture.h"
#include "itens_fixture.h"

#include <QDateEdit>

// Invoice 001/000123 of the day, its recipient abroad, its "Cons. Final" tpcons, the company in the
// state uf; product 7891 at IPI 10 %, PIS 2,1 % and COFINS 9,65 % (CST 01), ICMS 18 %; CFOP 3102
// charges ICMS and IPI.
inline void NotaDeImportacao(const ItensInstall& inst, const QDate& dia, const QString& uf = "SP",
                             const QString& tpcons = "0")
{
    inst.banco()->Execute("update empresa set uf = ?", {uf});
    inst.banco()->Execute("update produtos set pis = 2.1, cofins = 9.65, ipi = 10 where cdbarra = '7891'");
    inst.cfop("3102", "1 - Entrada", "0 - Não", "1 - Sim", "101", "1 - Sim");
    inst.linha("nf_dados", {{"serie", "001"}, {"nfnr", "123"}, {"uf", "EX"}, {"cpf", "EXTERIOR"}, {"RG", ""},
                            {"tpcons", tpcons}, {"dte", dia.toString(Qt::ISODate)},
                            {"dts", dia.toString(Qt::ISODate)}});
}

// What the clerk types in the import window besides PreencheDeclaracao's: the number, the
// registration day, the customs value ("BC Imposto"), the import tax, the customs expenses and the
// AFRMM (maritime way); no IOF.
struct DeclaracaoDigitada {
    QString numero, registro, aduaneiro, ii, despesas = "10", afrmm = "0";
};

// The window on that invoice, quantidade x produto under 3102 keyed at unitario each and saved,
// its declaration typed as given.
inline std::unique_ptr<frmsaida> ItemImportado(const QDate& emissao, const QString& quantidade,
                                               const QString& unitario, const QString& total,
                                               const DeclaracaoDigitada& di, const QString& produto = "7891")
{
    auto w = AbreNota();
    w->txtufcli->setText("EX");
    w->txtdte->setDate(emissao);
    w->txtdts->setDate(emissao);
    Var.TipoOperacaoExterior = "I";  // "Nota Fiscal de IMPORTAÇÃO?" answered Yes at the header's save
    PreencheItem(*w, produto, "3102");
    w->txtQtde->setText(quantidade);
    w->txtvru->setText(unitario);
    w->txtvrt->setText(total);
    DialogScript dialogs;
    dialogs.onModal<frmSaidaImportacao>([&](frmSaidaImportacao& d) {
        PreencheDeclaracao(d);
        d.txtnDI->setText(di.numero);
        d.txtdtDI->setText(di.registro);
        d.txtdtDesemb->setText(di.registro);
        d.txtVrAfrmm->setText(di.afrmm);
        d.txtBCImp->setText(di.aduaneiro);
        d.txtVRAD->setText(di.despesas);
        d.txtVrImp->setText(di.ii);
        d.txtVrIOF->setText("0");
        d.Command1_Click();
        return 0;
    });
    w->Command1_Click();
    dialogs.verify();
    return w;
}

// One unit at valor.
inline std::unique_ptr<frmsaida> ItemImportado(const QDate& emissao, const QString& valor, const QString& numero,
                                               const QString& registro, const QString& aduaneiro, const QString& ii)
{
    return ItemImportado(emissao, "1", valor, valor, {numero, registro, aduaneiro, ii});
}
