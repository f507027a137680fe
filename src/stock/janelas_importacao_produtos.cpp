// The product imports: the import frame of the product window, its support text import and
// the single-product pick from a sibling system.
#include "shell/janelas.h"

#include "platform/dialogs.h"
#include "shell/chavesuporte.h"
#include "shell/rotinas_sistema.h"
#include "shell/settings.h"
#include "shell/variaveis.h"
#include "stock/frmimportacadastro.h"
#include "stock/frmimportaproduto.h"
#include "stock/importacao_produtos.h"

#include <QApplication>
#include <QProgressDialog>

namespace janelas {

namespace {

// The support text import: behind the support code, typed hidden.
void CapturaArquivoTxt()
{
    const QString senha = dlg::InputBoxSenha(QStringLiteral("Informe a senha de acesso:"),
                                             QStringLiteral("Acesso Restrito"));
    if (!chavesuporte::Confere(Var.PastaPrograma, senha, chavesuporte::ArquivoImportaTexto))
        return;
    QStringList arquivos;
    for (const QString& a : importacao::ArquivosTextoSuporte())
        arquivos << Var.PastaPrograma + a;
    importacao::Resultado r;
    QString erro;
    {
        // The box lives only as long as the work: left alive under a message, its delayed
        // showing would put a box without buttons over the message and take every key.
        QProgressDialog barra(QStringLiteral("Importando produtos..."), QString(), 0, 1,
                              QApplication::activeWindow());
        barra.setWindowModality(Qt::ApplicationModal);
        barra.setMinimumDuration(500);
        const importacao::Progresso progresso = [&barra](int feitos, int total) {
            if (feitos % 50 != 0)
                return;
            barra.setMaximum(std::max(total, 1));
            barra.setValue(feitos);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            r = importacao::ImportaTextoSuporte(db::OpenDatabase(settings::CaminhoDados()), arquivos, progresso);
        } catch (const std::exception& e) {
            erro = QString::fromUtf8(e.what());
        }
        QApplication::restoreOverrideCursor();
    }
    if (!erro.isEmpty()) {
        dlg::MsgBox(erro + QStringLiteral("\r\n\r\nO cadastro não foi alterado."), dlg::vbCritical,
                    QStringLiteral("ATENÇÃO"));
        return;
    }
    rotinas::AtualizaTabelaPrecoTerminal();
    QString fim = importacao::Resumo(r);
    fim.replace(QStringLiteral("Importação concluída!"), QStringLiteral("Concluído!"));
    dlg::MsgBox(fim, importacao::IconeResumo(r), QStringLiteral("ATENÇÃO"));
}

}  // namespace

void RegistraJanelasImportacaoProdutos()
{
    Registra("frmimportacadastro", Modal<frmimportacadastro>());
    Registra("CapturaArquivoTXT", &CapturaArquivoTxt);
    Registra("frmimportaproduto", Modal<frmimportaproduto>());
}

}  // namespace janelas
