// The imports that bring several lines into the invoice through the window's own item save (the
// coupon and the kit): each line goes through every check and question of "SALVAR" as if the
// clerk had keyed it, and the whole import is one transaction. A line the save refuses takes the
// lines saved before it, and their stock, back with it: an import is never left half done.
#include "invoice/frmsaida.h"

#include "invoice/estoque_item.h"
#include "invoice/item_nota.h"
#include "platform/dialogs.h"
#include "platform/vb.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

bool frmsaida::ImportaLinhasInteiras(int linhas, const std::function<void(int)>& poe, const QString& origem,
                                     const std::function<void(db::Database&)>& junto)
{
    const QString atencao = QStringLiteral("ATENÇÃO");
    bool gravado = false;
    QString falha;
    try {
        // The item save's own transactions nest in this one.
        saida::TransacaoItem t(saida::CadastroProdutos::Atual());
        bool todas = true;
        for (int i = 0; i < linhas && todas; ++i) {
            poe(i);
            ItemGravado = QStringLiteral("N");
            Command1_Click();
            todas = ItemGravado == QLatin1String("S");
        }
        if (todas) {
            if (junto)
                junto(t.dados());
            t.Commit();
            gravado = true;
        }
    } catch (const db::DbError& e) {
        falha = e.message();
    } catch (const vb::Error& e) {
        falha = e.description();
    }
    ItemGravado.clear();
    if (!gravado) {
        // What the window showed of the lines taken back goes with them.
        LimpaItemGravado();
        Frame3->setVisible(false);
        dlg::MsgBox(QStringLiteral("IMPORTAÇÃO CANCELADA!\rNenhum item ") + origem + QStringLiteral(" foi importado.") +
                        (falha.isEmpty() ? QString() : QStringLiteral("\r") + falha),
                    falha.isEmpty() ? dlg::vbExclamation : dlg::vbCritical, atencao);
    }
    try {
        Data7.Refresh();
    } catch (const db::DbError& e) {
        dlg::MsgBox(QStringLiteral("Erro ao ler os itens da nota: ") + e.message(), dlg::vbCritical, atencao);
    }
    CalculaTotais();
    return gravado;
}
