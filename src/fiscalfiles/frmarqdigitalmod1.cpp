#include "fiscalfiles/frmarqdigitalmod1.h"

#include <QDateEdit>
#include <QListWidget>

frmarqdigitalmod1::frmarqdigitalmod1(QWidget* parent)
    : JanelaCat52("frmarqdigitalmod1", "Gerador do Arquivo TD-REDEF Portaria CAT-52 NFp", parent)
{
}

void frmarqdigitalmod1::Command1_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    if (processando())
        return;
    List1->clear();
    const QString arquivo = caminho();
    if (arquivo.isEmpty())
        return;
    const QDate inicio = txtdti->date(), fim = txtdtf->date();
    executa(arquivo, [&](db::Database& dados, const cat52::Progresso& progresso) {
        return cat52::Gera(dados, cnpj(), inicio, fim, arquivo, progresso);
    });
}
