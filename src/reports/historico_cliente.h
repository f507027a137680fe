// The listings of the client history (frmhistcliente): what one customer's authorised invoices
// of a period carried, product by product, in summary or in detail, for all items, sales only
// or bonus shipments. Products are walked in description order, each one's items read by its
// code; progress is reported product by product.
#pragma once

#include "platform/db.h"
#include "reports/historico_nfs.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace histcli {

// The customer condition on nf_dados.cdcli for a typed code: a plain number compares equal;
// any other text (a pattern "1*", nothing) selects no customer.
struct CondicaoCliente {
    QString sql;
    QVariantList valores;
};
CondicaoCliente CondicaoDoCodigo(const QString& codigo, const QString& coluna = QStringLiteral("cdcli"));

// Why a typed customer code is refused: one that is not a plain number (a wildcard would take
// several customers' sales under one name); "" when it is taken.
QString CodigoRecusado(const QString& codigo);

// The name of the customer of that code; "" when none or the code is refused.
QString NomeDoCliente(db::Database& banco, const QString& codigo);

// Listing types by the first character of the type list.
enum class Tipo { ResumidoGeral, ResumidoVenda, DetalhadoGeral, DetalhadoVenda, ResumidoBonificacao,
                  DetalhadoBonificacao };
// "0".."5"; false for anything else.
bool TipoDoCodigo(QChar c, Tipo* tipo);

struct Pedido {
    QString codigo;       // the customer code as typed
    histnfs::Periodo periodo;
    QChar operacao;       // first character of the operation list: '0' outgoing, '1' incoming
    Tipo tipo = Tipo::ResumidoGeral;
};

// Called once per product with the progress text, before its items are read.
using Progresso = std::function<void(const QString&)>;

QStringList Listagem(db::Database& banco, const Pedido& pedido, const Progresso& progresso = {});

// What the report file carries besides the lines.
struct CabecalhoCliente {
    QString titulo;     // the main window's title
    QString codigo, nome;
    histnfs::Periodo periodo;
    QString tipo, operacao;  // texts of the two lists
    QDateTime impresso;
};
// relatorio.txt of the client history: seven heading lines, then the lines as they are.
bool EscreveRelatorio(const QStringList& linhas, const CabecalhoCliente& cab, const QString& caminho,
                      QString* erro = nullptr);

}  // namespace histcli
