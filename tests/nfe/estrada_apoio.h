// What the two road tests share: the final save of the invoice window answered as the clerk
// answers it, with a copy of the request the monitor took kept for the schema check.
#pragma once

#include "emissao_apoio.h"

#include "nfe/frmgeraxml.h"
#include "shell/frmpergunta.h"
#include "support/dialog_script.h"

#include <QPushButton>

namespace emissao {

// "SALVAR NOTA FISCAL" of w: emission mode 1, the request handed to the emission monitor, the
// monitor followed until pronto() holds and the authorisation is listed, the monitor closed
// and the e-mail declined; the writer's own questions (the country of an import) answered in
// turn by respostas. Returns where a copy of the request was kept (in pastaCopia).
inline QString SalvaEEmite(frmsaida& w, DialogScript& dialogs, const QString& chave, const QString& pastaCopia,
                           const std::function<bool(frmnfe&)>& pronto, const QStringList& respostas = {})
{
    QString pedido;
    frmgeraxml::AbreMonitor() = [&](const nfe::EntregaMonitor& e) {
        pedido = pastaCopia + "/" + chave + "-nfe.xml";
        const QString escrito = fs::Resolve(Var.PastaEnvio + chave + "-nfe.xml");
        EXPECT_TRUE(QFile::copy(escrito, pedido)) << escrito.toStdString();
        nfe::AbreMonitorEmissao(e);
    };
    dialogs.queueInput("1");
    for (const QString& r : respostas)
        dialogs.queueInput(r);
    dialogs.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    dialogs.onModal<frmnfe>([&](frmnfe& m) {
        EXPECT_TRUE(esperaAte([&] { return !m.Acompanhando() && pronto(m); }));
        EXPECT_TRUE(temLinha(m.List1, "NF-e AUTORIZADA!"));
        m.Command4->click();
        return 0;
    });
    dialogs.onModal<frmPergunta>([](frmPergunta& p) {
        p.cmdNao->click();
        return 0;
    });
    w.Command6->click();
    frmgeraxml::AbreMonitor() = nullptr;
    return pedido;
}

}  // namespace emissao

