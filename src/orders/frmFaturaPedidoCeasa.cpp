#include "orders/frmFaturaPedidoCeasa.h"

#include "invoice/frmsaida.h"
#include "orders/pedido_trabalho.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QListWidget>
#include <QPushButton>

frmFaturaPedidoCeasa::frmFaturaPedidoCeasa(QWidget* parent) : frmfaturapedido3(parent)
{
    setWindowTitle(QStringLiteral("Importação do pedido de venda"));
    setObjectName(QStringLiteral("frmFaturaPedidoCeasa"));
    // The CFOP may be changed in the grid; the tax estimate comes from the IBPT table.
    DefineGrade({QStringLiteral("xNPed"), QStringLiteral("xnitped")},
                {QStringLiteral("cdpro"), QStringLiteral("dspro"), QStringLiteral("un"), QStringLiteral("peribt")});
    List2->hide();
    Command7->hide();  // the BOX shipment control belongs to the other sales system
}

frmFaturaPedidoCeasa::~frmFaturaPedidoCeasa() = default;

db::DatabasePtr frmFaturaPedidoCeasa::baseClientes() const
{
    return db::OpenSource(fs::Join(PastaBaseUnif, QStringLiteral("baseunif.mdb")));
}

bool frmFaturaPedidoCeasa::CreditoSNAceito(frmsaida& nota)
{
    if (!rotinas::SimplesNacional(nota.txtform->text()) || vb::IsNumeroDigitado(txticmsn->text()))
        return true;
    dlg::MsgBox(QStringLiteral("Informe o percentual de credito do icms do simples nsacional!"), dlg::vbInformation,
                pedidos::kAtencao);
    return false;
}

void frmFaturaPedidoCeasa::Form_Load()
{
    if (!AbreTrabalho())
        return;
    const auto linhas = settings::Lines(Var.PastaPrograma, QStringLiteral("caminho.txt"));
    PastaBaseUnif = linhas && linhas->size() > 1 ? fs::FromWindowsPath(vb::Trim(linhas->at(1))) : QString();
    const std::pair<QString, QString> bancos[] = {{PastaVendas, QStringLiteral("papel.mdb")},
                                                  {PastaBaseUnif, QStringLiteral("baseunif.mdb")}};
    for (const auto& [pasta, nome] : bancos) {
        if (pasta.isEmpty() || !fs::FileExists(fs::Join(pasta, nome))) {
            dlg::MsgBox(QStringLiteral("Banco de dados não encontrado: ") + fs::Join(pasta, nome) +
                            QStringLiteral("\rConfira as pastas em caminho.txt (1ª linha: vendas; 2ª linha: "
                                           "base de clientes)."),
                        dlg::vbCritical, pedidos::kAtencao);
            Unload();
            return;
        }
    }
    if (!CriaTabelaNfPedido())
        Unload();
}
