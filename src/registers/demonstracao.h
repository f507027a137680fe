// The demo installation (Nordelix --preparar-demo, and so scripts/run.sh): an installation a
// clerk can use at once, NF-e in homologation in series 1.
#pragma once

#include "shell/instalacao.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace demonstracao {

// What the demo holds, for its guide and its tests.
inline const QString CnpjEmpresa = QStringLiteral("24681357000140");
inline const QString CnpjCliente = QStringLiteral("13579246000101");
inline const QString ProdutoParafuso = QStringLiteral("1001");
inline const QString ProdutoChave = QStringLiteral("1002");
// The sibling sales database beside the data folder (folder "vendas"), and its one order.
inline const QString PapelDemo = QStringLiteral("papel.mdb");
inline const QString PedidoDemo = QStringLiteral("000001");
// The folder of the DANFE PDF copies (pastapdf.txt), under the data folder.
inline const QString PastaPdfNfe = QStringLiteral("pdf-nfe/");
// The GNRE batch folder (GNREpath.txt), under the data folder, and the GNRE portal.
inline const QString PastaLoteGnre = QStringLiteral("gnre/");
inline const QString PortalGnre = QStringLiteral("https://www.gnre.pe.gov.br/gnre/portal/GNRE_Principal.jsp");
// A supplier's authorised NF-e selling the demo company two products (one of them the demo's
// screw), saved in the purchases' XML folder under this name (data/nfe-fornecedor-demo.xml).
inline const QString XmlCompraDemo = QStringLiteral("35260545987321000160550010000012341403020107-procNFe.xml");
inline const QString CnpjFornecedor = QStringLiteral("45987321000160");

// PreparaInstalacao, and then the municipality table, the company, the usual CFOPs and
// payment terms, one customer (and the company itself as a carrier), two products with their NCM rates and units, the DANFE made as
// PDF by the command-file monitor, and the monitors' folders; the CT-e enabled in series 1 with
// its copies through the same monitor and the ICMS rates between the states; the prescriptions
// menu, and the order billing of layout 1 with a sibling sales database beside the data folder
// holding one order (PedidoDemo); the GNRE batch folder and portal, with the GNRE rate of the
// customer's state; a supplier's NF-e to capture (XmlCompraDemo). Each table, settings file and
// file is filled only while it is empty or missing, so what the user changed stays.
instalacao::Resultado Prepara(const QString& raiz);

// One row of the ICMS rate table the demo gives the CT-e: from one state to another (or
// within one), in percent.
struct AliquotaIcms {
    QString uf, ufdest;
    double aliquota = 0;
};
// The shipped table (data/aliquotas-icms.tsv): a header line, then origin, destination and
// rate separated by tabs.
QByteArray AliquotasIcmsEmbutidas();
// Its rows; nullopt with the faulty line in erro.
std::optional<QList<AliquotaIcms>> LeAliquotasIcms(const QByteArray& tsv, QString* erro = nullptr);

}  // namespace demonstracao
