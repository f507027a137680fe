#include "shell/janelas.h"

#include "registers/frmCADESP.h"
#include "registers/frmCadNCMono.h"
#include "registers/frmcadcfop.h"
#include "registers/frmcadfpagto.h"
#include "registers/frmcadicmsestado.h"
#include "registers/frmcadmensagemnf.h"
#include "registers/frmbuscamsg.h"
#include "registers/frmcadservico.h"
#include "registers/frmcadtabcf.h"
#include "registers/frmcriacstpis.h"
#include "registers/frmimpibt.h"
#include "registers/frmntncm.h"
#include "registers/frmsgpadrao.h"
#include "registers/frmtabelacodigoretorno.h"

namespace janelas {

void RegistraJanelasFiscais()
{
    Registra("frmcadcfop", Modal<frmcadcfop>());
    Registra("frmcadcfop2", Modal<frmcadcfop2>());
    Registra("frmcadtabcf", Modal<frmcadtabcf>());
    Registra("frmcadmensagemnf", Modal<frmcadmensagemnf>());
    Registra("frmsgpadrao", Modal<frmsgpadrao>());
    Registra(QStringLiteral("frmcadserviço"), Modal<frmcadservico>());
    Registra("frmcadfpagto", Modal<frmcadfpagto>());
    Registra("frmcadicmsestado", Modal<frmcadicmsestado>());
    Registra("frmtabelacodigoretorno", Modal<frmtabelacodigoretorno>());
    Registra("frmCADESP", Modal<frmCADESP>());
    Registra("frmbuscamsg", Modal<frmbuscamsg>());
    Registra("frmimpibt", Modal<frmimpibt>());
    Registra("frmCadNCMono", Modal<frmCadNCMono>());
    Registra("frmcriacstpis", Modal<frmcriacstpis>());
    Registra("frmntncmpis", Modal<frmntncmpis>());
    Registra("frmMntNCmIcms", Modal<frmMntNCmIcms>());
    Registra("frmntncmCest", Modal<frmntncmCest>());
    Registra("frmntncm", Modal<frmntncm>());
}

}  // namespace janelas
