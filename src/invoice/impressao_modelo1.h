// Character printing of paper invoices (model 1/1A) on pre-printed forms in a dot-matrix
// printer: the two layouts "01" and "02", built as lines of text from the values the invoice
// window holds, with no widget involved.
//
// Print model: every line is made of items placed at fixed columns (counted from 1; column 0
// counts as 1). Blanks are written before an item until the line holds n - 1 characters; a
// line that already holds n characters or more is ended and the item starts at column n of a
// new line. Layout 02 opens each printed line with a print-mode character (DC2 normal width,
// SI condensed); the printer does not advance for it, so it does not count toward the columns.
// The page ends with a line holding the form-feed character.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace saida {

inline const QString ModoNormal = QStringLiteral("\x12");     // DC2
inline const QString ModoCondensado = QStringLiteral("\x0F"); // SI
inline const QString SaltoPagina = QStringLiteral("\x0C");    // form feed

// One line under construction.
class LinhaImpressa {
public:
    // modo: the print-mode character that opens the line ("" for none).
    explicit LinhaImpressa(QStringList& saida, const QString& modo = {});
    // The item at column n (see the print model above).
    LinhaImpressa& em(int coluna, const QString& texto);
    // The item right after the previous one.
    LinhaImpressa& segue(const QString& texto);
    // Ends the line (mode character, then the text).
    void fim();

private:
    QStringList& saida_;
    QString modo_;
    QString texto_;
};

// A numeric column written without a mask: a blank (or the minus sign) before and a blank
// after, with the decimal comma. Null gives an empty text.
QString NumeroSemMascara(const QVariant& valor);
// The text at the right of 10 places (blanks on the left); a longer text keeps its first 10.
QString Direita10(const QString& texto);

// An item row of the invoice (nf_corpo, product rows).
struct ItemImpressao {
    QVariant cdbarra, dspro, cfop, origem, st, un, qtde, vru, vrt, icms;
};

// An instalment (faturas): due date and amount.
struct ParcelaImpressao {
    QVariant dtv, valor;
};

// The issuer's address (empresa).
struct EmpresaImpressao {
    QString rua, nr, bairro, cep, cidade, uf, fone;
};

// Everything a layout prints, as the invoice window shows it.
struct NotaImpressao {
    QString nfnr, cdcli, nmcli, cpfcli;
    QDate dte, dts;
    QString hr;
    QString ruacli, nrcli, bairrocli, cepcli, cidadecli, ufcli, fonecli, rgcli;
    // Totals as the total fields show them.
    QString bcicms, vricms, bcicmsst, vricmsst, vrtlprod, vrtlprodf;
    QString vrfrete, vrseg, outrasdesp, vripi, vrnf, vrdesc;
    // Carrier (layout 01): the carrier choice, the freight-mode option and the other fields.
    QString cdtra, frete, placa, ufplaca, cpftra, ruatra, cidadetra, uftra, rgtra;
    QString qtdev, especie, marca, numero, pl, pb;
    QString mensagem;
    // Nature of the operation (at most 60 characters) and operation type ("0" outgoing).
    QString natureza, tipoOperacao;
    // Layout 01: the item lines of the form (nf.ini line 1).
    double linhasItens = 0;
    std::vector<ItemImpressao> itens;
    std::vector<ParcelaImpressao> parcelas;  // layout 02, in due-date order
    EmpresaImpressao empresa;                // layout 02
};

// The lines of one page, the form-feed line last.
QStringList MontaModelo01(const NotaImpressao& nota);
QStringList MontaModelo02(const NotaImpressao& nota);

// Nature of the operation from the invoice's distinct CFOPs and the CFOP register.
struct NaturezaOperacao {
    enum Situacao { Ok, SemItens, CfopInexistente } situacao = Ok;
    QString natureza;  // the natop texts joined by " / ", cut to 60 and trimmed
    QString tipo;      // first character of the tipo of the last CFOP looked up
    QString cfopFaltando;
};
// cfopsNota: one row per distinct cfop of the invoice's items; cadastro: the cfops register.
NaturezaOperacao CalculaNatureza(db::Recordset& cfopsNota, db::Recordset& cadastro);

// The print target named in porta.ini as a path: Windows separators turned, a relative name
// taken inside the program folder.
QString AlvoImpressao(const QString& linhaPorta, const QString& pastaPrograma);

// Writes the lines (each ended by CR LF, Windows-1252) to the target, replacing what a file
// held. A regular file is written under a temporary name and renamed into place, so a spooler
// watching it never takes half a page; a device (a printer port, a raw queue) is written
// directly. False with the reason in *erro when it cannot be written.
bool EnviaImpressao(const QString& alvo, const QStringList& linhas, QString* erro = nullptr);

}  // namespace saida
