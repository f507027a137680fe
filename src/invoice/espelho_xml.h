// The mirror of an import invoice (its NF-e XML drawn up outside the system) and its import
// into the open invoice: header, every item and each item's import declaration.
//
// The mirror is read once into a tree and let in by the same door as a supplier's note
// (purchases/leitura_xml.h): one infNFe only, its digest and protocol when it carries them.
// Every value is read from that infNFe: the recipient (dest), the transport (transp), the
// additional information (infAdic) and each item (det) with its groups (ICMS, IPI, PIS, COFINS,
// DI, II); nothing that lies outside it.
#pragma once

#include "platform/db.h"
#include "purchases/leitura_xml.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace espelho {

class LeitorEspelho {
public:
    // Reads the file (UTF-8 when it is valid UTF-8, else Windows-1252). False, with the reason
    // in erro, when it cannot be read or is not one whole XML document (a file cut short).
    bool Abre(const QString& caminho, QString* erro = nullptr);
    // From text already read (tests).
    bool DefineTexto(const QString& texto, QString* erro = nullptr);

    // The note read; null before Abre.
    compras::NotaXml* Nota() { return nota_ ? &*nota_ : nullptr; }

    // What was read, for the window to show, one element a line: 0 recipient, 1 additional
    // information, 2 transport, 3 the items; Lista2 the items' import declarations. Filled by
    // Importa once the door let the mirror in.
    QStringList Lista[4];
    QStringList Lista2;

private:
    std::optional<compras::NotaXml> nota_;
};

enum class ResultadoImportacao { Importado, SemDestinatario, SemItem, Recusada, Erro };

// Writes header, every item (numbered on from the invoice's last) and each item's import
// declaration in one transaction; nothing is written when the mirror lacks the recipient or an
// item lacks its code, quantity or value (SemItem, the item's number in erro; "1" when it has no
// item at all), nor into an NF-e that can no longer be changed, nor from a file the door refuses
// (another document, a second NFe or infNFe, a protocol that is no authorisation, content
// changed after it was signed), nor when an item carries more than one import declaration
// (Recusada, the refusal in erro).
ResultadoImportacao Importa(const db::DatabasePtr& banco, const QString& serie,
                            const QString& nfnr, LeitorEspelho& leitor, QString* erro = nullptr);

// The clerk's notice before the invoice is saved under the emission day dia: the items copied from
// a mirror (their taxes kept as the mirror declared them) that carry PIS or COFINS, which that
// day no longer allows (an import's judged by its declaration's registration day,
// saida::DiaDasContribuicoes), each by number, product and values, with what to do; "" when no
// item does.
QString AvisoDoDiaDosItens(db::Database& banco, const QString& serie, const QString& nfnr, const QDate& dia);

}  // namespace espelho
