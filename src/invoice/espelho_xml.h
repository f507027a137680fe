// The mirror of an import invoice (its NF-e XML drawn up outside the system) read as text,
// and its import into the open invoice: header, first item and the item's import declaration.
//
// The reader cuts the file into pieces with the shared text scan (shell/xml_texto.h) and keeps
// the pieces that lie between a group's opening and closing tags; a value is looked up by the tag a piece begins with (the
// last match wins). It knows the recipient (dest), the transport (transp), the additional
// information (infAdic) and the first item (det nItem="1"), and inside the item one sub-group
// at a time (ICMS, IPI, PIS, COFINS, DI, II).
#pragma once

#include "platform/db.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace espelho {

class LeitorEspelho {
public:
    // Reads the file (UTF-8 when it is valid UTF-8, else Windows-1252). False, with the reason
    // in erro, when it cannot be read or is not one whole XML document (a file cut short).
    bool Abre(const QString& caminho, QString* erro = nullptr);
    // From text already read (tests, and Abre).
    void DefineTexto(const QString& texto);

    // "DEST", "TRANSP" or "INFADIC".
    void LeGrupo(const QString& grupo);
    void LeItem();
    void CarregaSubGrupo(int indice, const QString& nome);
    // The tag's value in the group ("DEST", "TRANSP", "INFADIC", "PROD3"), "" when absent.
    QString ValorGrupo(const QString& tag, const QString& grupo) const;
    // The tag's value in the sub-group last loaded; nullopt when absent.
    std::optional<QString> ValorSubGrupo(const QString& tag) const;

    // The pieces of the file, as read.
    const QStringList& Pecas() const { return pecas_; }

    // 0 recipient, 1 additional information, 2 transport, 3 item.
    QStringList Lista[4];
    QStringList Lista2;

private:
    QStringList pecas_;
};

// The value of a piece that begins with the tag, or nullopt when it does not.
std::optional<QString> ValorDaPeca(const QString& peca, const QString& tag);

enum class ResultadoImportacao { Importado, SemDestinatario, SemItem, Recusada, Erro };

// Writes header, item (with the next item number of the invoice) and import declaration in
// one transaction; nothing is written when the mirror lacks the recipient or the item, nor into
// an NF-e that can no longer be changed, nor from a file whose protocol is no authorisation
// (a rejected or denied NF-e; Recusada, the refusal in erro).
// The reader must have run its four scans.
ResultadoImportacao Importa(const db::DatabasePtr& banco, const QString& serie,
                            const QString& nfnr, LeitorEspelho& leitor, QString* erro = nullptr);

}  // namespace espelho
