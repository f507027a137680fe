// The NF-e events: cancellation, correction letter, voiding, queries and lists.
#include "nfe/consulta_situacao.h"
#include "nfe/frmcartacorr.h"
#include "nfe/frmconsitnfe.h"
#include "nfe/frminutilizanfe.h"
#include "nfe/frmnfcancela.h"
#include "nfe/frmnfedenegada.h"
#include "nfe/frmnfpendente.h"
#include "nfe/frmverificaservico.h"
#include "nfe/frmnfe.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasEventos()
{
    // Main menu "nfcancela", F6 and its toolbar button.
    Registra("frmnfcancela", Modal<frmnfcancela>());
    // Main menu "movcce", "infe", "stsrv", "nfp" (also F5) and "nfdeneg".
    Registra("frmcartacorr", Modal<frmcartacorr>());
    Registra("frminutilizanfe", Modal<frminutilizanfe>());
    Registra("frmverificaservico", Modal<frmverificaservico>());
    Registra("frmnfpendente", Modal<frmnfpendente>());
    Registra("frmnfedenegada", Modal<frmnfedenegada>());
    // The status query by key, shared by the windows that preset a key in it.
    Registra("frmconsitnfe", Modal<frmconsitnfe>());
    nfe::Ganchos().consultarNfe = [](const QString& chave, const QStringList& linhas) {
        nfe::AbreConsultaSituacao(chave, linhas);
    };
}

}  // namespace janelas
