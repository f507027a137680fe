// A ready-to-run installation: program folder and data folder with the settings that
// point one at the other and the shipped databases. Used by the demo and by tests.
#pragma once

#include "platform/db.h"

#include <QString>

namespace instalacao {

struct Resultado {
    bool ok = false;
    QString pastaPrograma;  // ends in '/'
    QString pastaDados;     // ends in '/'
    QString erro;
};

// Prepares <raiz>/programa and <raiz>/dados. Existing files are kept, so running it again
// over a used installation loses nothing.
Resultado PreparaInstalacao(const QString& raiz);

// What the demo holds, for its guide and its tests.
namespace demo {
inline const QString CnpjEmpresa = QStringLiteral("24681357000140");
inline const QString CnpjCliente = QStringLiteral("13579246000101");
inline const QString ProdutoParafuso = QStringLiteral("1001");
inline const QString ProdutoChave = QStringLiteral("1002");
// The folder of the DANFE PDF copies (pastapdf.txt), under the data folder.
inline const QString PastaPdfNfe = QStringLiteral("pdf-nfe/");
}  // namespace demo

// PreparaInstalacao, and then a demo a clerk can use at once (NF-e in homologation, series 1):
// the municipality table, the company, the usual CFOPs and payment terms, one customer, two
// products with their NCM rates, and the DANFE made as PDF by the command-file monitor. Each
// table and settings file is filled only while it is empty or missing, so what the user
// changed stays.
Resultado PreparaDemo(const QString& raiz);

// The demo's rows in dados.mdb (the part of PreparaDemo that writes the database), in one
// transaction. Throws db::DbError.
void PreencheBancoDemo(const db::DatabasePtr& banco);

}  // namespace instalacao
