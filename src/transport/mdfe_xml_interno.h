// The MDF-e writer's working parts, shared by mdfe_xml.cpp (frame, identification, issuer,
// documents, insurance, product, totals) and mdfe_rodo.cpp (the road modal group). Not for use
// outside the writer.
#pragma once

#include "nfe/linhas_xml.h"
#include "platform/db.h"
#include "transport/mdfe_pagamento.h"
#include "transport/mdfe_xml.h"

#include <QHash>
#include <QVariant>
#include <vector>

namespace mdfe::detail {

// Checks a request against the published schemas and writes it into its folder (made when
// missing) under a temporary name, renamed when complete; false with the message in *erro
// when it is refused or cannot be written. A preview for the printer (mode "S"), which the
// authority never sees, is written unchecked.
// Nothing else is removed: the earlier answers of the key are their owner's to read (a request
// handed over has them put aside at its hand-over).
bool GravaPedidoXml(const QString& caminho, const QByteArray& xml, QString* erro, const QString& modo);

// A refusal: the request is not written.
struct Recusa {
    QString mensagem;
};

// A column is blank when it holds no value or only blanks.
bool Vazio(const QVariant& v);
QString Aparado(const QVariant& v);
// Reads as a number: present and accepted by the numeric conversion.
bool Numerico(const QVariant& v);
// Formatted "0" or "00": a number is written as an integer of at least that many digits; any
// other text unchanged.
QString Inteiro(const QVariant& v, int digitos);

// A date column (ISO text); invalid when empty.
QDate Data(const QVariant& v);

// One row by lower-case column name.
using Linha = QHash<QString, QVariant>;
std::vector<Linha> Linhas(db::Database& banco, const QString& sql, const QVariantList& params);

class EscritorMdfe {
public:
    EscritorMdfe(db::Database& banco, const PedidoMdfe& p);
    QByteArray Monta();

private:
    QVariant Cab(const char* coluna) const { return cab_.value(QString::fromLatin1(coluna).toLower()); }
    QString CabTexto(const char* coluna) const { return Aparado(Cab(coluna)); }
    QString Emp(const char* coluna) const { return Aparado(emp_.value(QString::fromLatin1(coluna).toLower())); }
    QString Fuso() const;
    // The trip's start as the schema takes it (hh:mm:ss), from what the window stored.
    QString HoraInicioViagem() const;
    // The owners of the vehicle ("T" tractor, "R" trailer) in the order they were added.
    std::vector<Linha> Proprietarios(const QString& tipo);

    void GeraIde();
    void GeraGrupoEmit();
    void GeraRodo();        // mdfe_rodo.cpp
    void GeraProprietario(const Linha& prop);  // mdfe_rodo.cpp
    void GeraPagamento();   // mdfe_rodo.cpp
    void GeraInfDoc();
    void GeraSeg();
    void GeraProdPred();
    void GeraTot();

    db::Database& banco_;
    PedidoMdfe p_;
    Linha cab_, emp_;
    std::optional<Pagamento> pagamento_;
    QString chave_;
    nfe::LinhasXml x_{nfe::Leiaute::MDFe};
    int nNFe_ = 0, nCTe_ = 0;
    // The totals of the documents written: what the request's tot group carries.
    double vCarga_ = 0, qCarga_ = 0;
};

}  // namespace mdfe::detail
