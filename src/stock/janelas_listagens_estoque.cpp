// The stock, inventory and register listings of the product register window (its F5 key),
// opened by name so that the register window does not depend on this folder.
#include "output/frmgerapdfp.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/vb.h"
#include "registers/relclientes.h"
#include "reports/historico_nfs.h"
#include "shell/janelas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"
#include "stock/listagens_estoque.h"

namespace estoque {

namespace {

const QString kAbortada = QStringLiteral("OPERAÇÃO ABORTADA");

// Writes the report of the program folder and hands it to the wizard; a failure is reported
// and the wizard stays closed.
void EntregaListagem(const QString& nome, int tamanhoPagina,
                     const std::function<QStringList(db::Database&, const QString&)>& monta)
{
    try {
        Var.CaminhoArquivo = Var.PastaPrograma + nome + QStringLiteral(".txt");
        Var.CaminhoArquivoSaida = Var.PastaPrograma + nome + QStringLiteral(".pdf");
        auto dados = db::OpenDatabase(settings::CaminhoDados());
        const QStringList linhas = monta(*dados, relclientes::TituloPrincipal());
        QString erro;
        if (!histnfs::EscreveLinhas(linhas, Var.CaminhoArquivo, &erro)) {
            dlg::MsgBox(erro, dlg::vbCritical, kAbortada);
            return;
        }
    } catch (const vb::Error& e) {
        dlg::MsgBox(QString::number(e.number()) + u' ' + e.description(), dlg::vbCritical, kAbortada);
        return;
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, kAbortada);
        return;
    }
    gerapdf::MostraAssistente(tamanhoPagina);
}

}  // namespace

void ImprimeEstoque()
{
    const QString crlf = QStringLiteral("\r\n");
    const auto filtro = FiltroDaResposta(dlg::InputBoxEx(
        QStringLiteral("ESCOLHA UM DOS FILTROS ABAIXO:") + crlf + u' ' + crlf + QStringLiteral("0 - NENHUM") + crlf +
            QStringLiteral("1 - ESTOQUE POSITIVO") + crlf + QStringLiteral("2 - ESTOQUE NEGATIVO") + crlf +
            QStringLiteral("3 - ESTOQUE ZERADO") + crlf + QStringLiteral("4 - ESTOQUE POSITIVO P/INVENTÁRIO") + crlf +
            QStringLiteral("5 - LISTAGEM PRODUTOS COM DADOS CADASTRAIS"),
        QStringLiteral("IMPRESSÃO DO ESTOQUE"), QStringLiteral("0")));
    if (!filtro) {
        dlg::MsgBox(QStringLiteral("Erro! Filtro inválido!"), dlg::vbCritical, QStringLiteral("Atenção"));
        return;
    }
    if (*filtro == u'4') {
        EntregaListagem(QStringLiteral("Inventario"), 0,
                        [](db::Database& d, const QString& t) { return RelatorioInventario(d, t); });
    } else if (*filtro == u'5') {
        EntregaListagem(QStringLiteral("LstCadProduto"), 2,
                        [](db::Database& d, const QString& t) { return RelatorioCadastro(d, t, clk::Now()); });
    } else {
        const QChar f = *filtro;
        EntregaListagem(QStringLiteral("estoque"), 2,
                        [f](db::Database& d, const QString& t) { return RelatorioEstoque(d, f, t, clk::Now()); });
    }
}

}  // namespace estoque

namespace janelas {

void RegistraJanelasListagensEstoque()
{
    Registra(QStringLiteral("ImprimeEstoque"), [] { estoque::ImprimeEstoque(); });
}

}  // namespace janelas
