// A cooperative's stock-entry requisitions (reqentrproduto of its own database, named by the
// last line of ImpEspecificas.txt) loaded on the open invoice, with the invoice's amount as
// one entry of the cooperative's cash book (LivroCx) and the invoice's instalments from it.
// Free of widgets. Every step that writes both databases writes them in transactions.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace importacoes {

struct NotaRequisicao {
    QString serie, nfnr;
    QDate dte;
    QString cdcli, nmcli;
    QString nrdoc() const { return serie + QStringLiteral("/") + nfnr; }
};

// The cooperative's database path: the last line of ImpEspecificas.txt in the data folder,
// trimmed; none when the file is missing or that line is empty.
std::optional<QString> CaminhoCooperativa();

// The cooperative's database attached to a connection of dados.mdb for one transaction of the
// caller (a file cannot be attached inside one). Without a cooperative (no ImpEspecificas.txt, its
// file missing, or no requisition table in it) it attaches nothing.
class CooperativaAnexa {
public:
    explicit CooperativaAnexa(db::Database& dados);
    ~CooperativaAnexa();
    CooperativaAnexa(const CooperativaAnexa&) = delete;
    CooperativaAnexa& operator=(const CooperativaAnexa&) = delete;
    bool existe() const { return !esquema_.isEmpty(); }
    // The configuration names a cooperative (option 1 with its database's path) whose database
    // could not be attached: its file is missing (another machine's share down), is no
    // database, or has no requisition table. What it holds cannot be released now.
    bool foraDeAlcance() const { return configurada_ && !existe(); }
    // The cooperative's database as the configuration names it, and why it is out of reach.
    const QString& caminho() const { return caminho_; }
    const QString& motivo() const { return motivo_; }
    // A table of the cooperative as this connection names it.
    QString tabela(const QString& nome) const { return esquema_ + u'.' + nome; }
    // The name this connection gives the cooperative's database ("" when it is not attached).
    const QString& esquema() const { return esquema_; }

    // Inside the caller's transaction: every requisition loaded on the invoice available again,
    // its link to the invoice gone, and the invoice's cash-book entries removed. Returns how many
    // requisitions were released.
    int LiberaNota(const QString& serie, const QString& nfnr);

private:
    db::Database& dados_;
    QString esquema_;
    bool configurada_ = false;
    QString caminho_, motivo_;
    std::optional<db::Anexo> anexo_;
};

// Marks the requisition (rowid) as loaded on the invoice at that unit value and links it in
// Nf_Pedido. False when it is no longer available (another workstation took it).
bool MarcaRequisicao(db::Database& coop, db::Database& dados, const NotaRequisicao& nota, qint64 rid,
                     const QString& vrun);
// Makes the requisition available again and removes its Nf_Pedido link.
void LiberaRequisicao(db::Database& coop, db::Database& dados, const NotaRequisicao& nota, qint64 rid);

struct TotaisRequisicao {
    double quantidade = 0;  // of the product
    double total = 0;       // of every requisition loaded on the invoice
};
TotaisRequisicao TotalizaRequisicoes(db::Database& coop, const NotaRequisicao& nota, const QString& cdpro);

// The due date of a due text: a date, or a number of days after the emission date.
std::optional<QDate> Vencimento(const QString& texto, const QDate& emissao);

// A cash-book entry as it was (to put back what a generation replaced).
using LinhaLivro = QVariantMap;

// Replaces the invoice's cash-book entries by one of the total due then; returns the entries
// replaced.
QList<LinhaLivro> GeraLancamento(db::Database& coop, const NotaRequisicao& nota, const QDate& dtv, double total);
// Puts back the entries a generation replaced (and removes the one it wrote).
void RestauraLancamentos(db::Database& coop, const NotaRequisicao& nota, const QList<LinhaLivro>& linhas);

// The invoice's instalments become the cash-book entries of the invoice (replacing those it
// had). Returns the number of instalments.
int GravaParcelasDoLivro(db::Database& coop, db::Database& dados, const NotaRequisicao& nota);

// The value of the first entry (earliest due date); none when there is no entry.
std::optional<double> PrimeiroLancamento(db::Database& coop, const NotaRequisicao& nota);

}  // namespace importacoes
