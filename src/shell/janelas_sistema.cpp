// Every window the main menu, the function keys or the start-up open by name.
#include "shell/janelas.h"

#include "output/janelas_saida.h"
#include "shell/frmconfig.h"

namespace janelas {

void RegistraJanelasDoSistema()
{
    Registra("frmconfig", Modal<frmconfig>());
    RegistraJanelasFiscais();
    RegistraJanelasPartes();
    RegistraJanelasProdutos();
    RegistraJanelasSaida();
    RegistraJanelasImportacaoPartes();
    RegistraJanelasEmail();
    RegistraJanelasNota();
    RegistraJanelasXml();
    RegistraJanelasEmissao();
    RegistraJanelasEventos();
    RegistraJanelasRelatorios();
    RegistraJanelasCompras();
    RegistraJanelasManutencao();
    RegistraJanelasArquivosFiscais();
    RegistraJanelasTransporte();
    RegistraJanelasPedidos();
    RegistraJanelasImportacoes();
    RegistraJanelasReceituario();
    RegistraJanelasAtualizacao();
    RegistraJanelasListagensEstoque();
    RegistraJanelasImportacaoProdutos();
    RegistraJanelasHistoricoProduto();
}

}  // namespace janelas
