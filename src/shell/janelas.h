// Windows opened by name (from the main menu, the function keys and the start-up), so that
// the main window does not need to know every subsystem's classes. A name without an opener
// is a window not built yet: its menu item stays disabled.
#pragma once

#include "platform/dialogs.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace janelas {

using Abridor = std::function<void()>;

void Registra(const QString& nomeJanela, Abridor abrir);
bool Existe(const QString& nomeJanela);
// The names registered (in lower case), sorted.
QStringList Nomes();
// Opens the window (modally, unless its opener says otherwise). False when not registered.
bool Abre(const QString& nomeJanela);
// A picker opened by name: the shared pick value (Var.RetornoBusca) is emptied, the window
// shown, and its choice given back trimmed; nothing when the window is not registered or
// closed without a choice.
std::optional<QString> Escolhe(const QString& nomeJanela);
// Forgets every opener (tests) and registers the system's windows again.
void Reinicia();
// Forgets one opener (tests of a window whose neighbour is missing).
void Retira(const QString& nomeJanela);

// Registers every window of the system; defined in janelas_sistema.cpp.
void RegistraJanelasDoSistema();
// Each subsystem folder registers its own windows.
void RegistraJanelasFiscais();   // registers/janelas_fiscais.cpp
void RegistraJanelasPartes();    // registers/janelas_partes.cpp
void RegistraJanelasProdutos();  // registers/janelas_produtos.cpp
void RegistraJanelasImportacaoPartes();  // registers/janelas_importacao_partes.cpp
void RegistraJanelasEmail();     // output/janelas_email.cpp
void RegistraJanelasNota();      // invoice/janelas_nota.cpp
void RegistraJanelasXml();       // nfe/janelas_xml.cpp
void RegistraJanelasEmissao();   // nfe/janelas_emissao.cpp
void RegistraJanelasEventos();   // nfe/janelas_eventos.cpp
void RegistraJanelasRelatorios();  // reports/janelas_relatorios.cpp
void RegistraJanelasCompras();   // purchases/janelas_compras.cpp
void RegistraJanelasManutencao();  // maintenance/janelas_manutencao.cpp
void RegistraJanelasArquivosFiscais();  // fiscalfiles/janelas_arquivos_fiscais.cpp
void RegistraJanelasTransporte();  // transport/janelas_transporte.cpp
void RegistraJanelasPedidos();    // orders/janelas_pedidos.cpp
void RegistraJanelasImportacoes();  // orders/janelas_importacoes.cpp
void RegistraJanelasReceituario();  // prescriptions/janelas_receituario.cpp
void RegistraJanelasAtualizacao();  // maintenance/janelas_atualizacao.cpp
void RegistraJanelasListagensEstoque();  // stock/janelas_listagens_estoque.cpp
void RegistraJanelasImportacaoProdutos();  // stock/janelas_importacao_produtos.cpp
void RegistraJanelasHistoricoProduto();  // stock/janelas_historico_produto.cpp

// Opener for a Form class shown modally, created fresh and destroyed after closing.
template <class T>
Abridor Modal()
{
    return [] {
        T w;
        dlg::ShowModal(&w);
    };
}

}  // namespace janelas
