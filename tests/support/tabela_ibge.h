// The municipality table of a test's installation as the program fills it (the list it ships,
// through the routine the demo and the clerk's update run), and the clerk's pick in the
// municipality picker by the name the grid shows.
#pragma once

#include "platform/db.h"
#include "registers/frmtabibge.h"
#include "registers/tabibge.h"
#include "support/dialog_script.h"

#include <QTableWidget>
#include <gtest/gtest.h>

inline void CarregaTabelaIbge(const db::DatabasePtr& banco)
{
    QString erro;
    const auto municipios = tabibge::LeMunicipiosTsv(tabibge::MunicipiosEmbutidos(), &erro);
    ASSERT_TRUE(municipios) << erro.toStdString();
    tabibge::SubstituiTabela(*banco, *municipios);
}

// The picker answers with the first row of that municipality (of the state whose name the grid
// shows, when one is given), or closes without a choice for a null name; *titulo takes its
// caption.
inline void EscolheNoSeletorIbge(DialogScript& dialogos, const char* cidade, const QString& estado = {},
                                 QString* titulo = nullptr)
{
    dialogos.onModal<frmtabibge>([cidade, estado, titulo](frmtabibge& w) {
        if (titulo)
            *titulo = w.windowTitle();
        if (!cidade)
            return 0;
        for (int r = 0; r < w.DBGrid1->rowCount(); ++r)
            if (w.DBGrid1->item(r, 0)->text() == QString::fromUtf8(cidade) &&
                (estado.isEmpty() || w.DBGrid1->item(r, 2)->text() == estado)) {
                w.DBGrid1->setCurrentCell(r, 0);
                EXPECT_TRUE(w.DBGrid1_DblClick());
                return 0;
            }
        ADD_FAILURE() << "municipio fora da lista: " << cidade;
        return 0;
    });
}
