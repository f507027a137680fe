// The main window's menu tree: every item by its control name, so that per-user rights can
// disable it, and the window it opens.
#pragma once

#include <QString>
#include <vector>

namespace menuprincipal {

struct Menu {
    QString controle;  // control name of the top-level menu
    QString legenda;
};

struct Item {
    QString menu;      // control name of its top-level menu
    QString controle;  // control name of the item (UsuPermi.Campo)
    QString legenda;
    QString janela;    // window opened; empty when the item runs its own routine
};

const std::vector<Menu>& Menus();
const std::vector<Item>& Itens();
const Item* Procura(const QString& controle);

}  // namespace menuprincipal
