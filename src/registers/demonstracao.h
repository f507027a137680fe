// The demo installation (Nordelix --preparar-demo, and so scripts/run.sh): an installation a
// clerk can use at once, NF-e in homologation in series 1.
#pragma once

#include "shell/instalacao.h"

#include <QString>

namespace demonstracao {

// What the demo holds, for its guide and its tests.
inline const QString CnpjEmpresa = QStringLiteral("24681357000140");
inline const QString CnpjCliente = QStringLiteral("13579246000101");
inline const QString ProdutoParafuso = QStringLiteral("1001");
inline const QString ProdutoChave = QStringLiteral("1002");
// The folder of the DANFE PDF copies (pastapdf.txt), under the data folder.
inline const QString PastaPdfNfe = QStringLiteral("pdf-nfe/");

// PreparaInstalacao, and then the municipality table, the company, the usual CFOPs and
// payment terms, one customer, two products with their NCM rates, the DANFE made as PDF by
// the command-file monitor, and the monitors' folders. Each table and settings file is filled
// only while it is empty or missing, so what the user changed stays.
instalacao::Resultado Prepara(const QString& raiz);

}  // namespace demonstracao
