#include "invoice/declaracao_importacao.h"

#include "platform/db.h"

namespace saida {

void GravaDeclaracaoImportacao(db::Database& banco, const DeclaracaoImportacao& d, const QString& serie,
                               const QString& nfnr, const QString& cdpro, double nrItem)
{
    banco.Execute(QStringLiteral("insert into nf_importacao (Serie, NfNr, CdPro, IdPro, nve, NrDocImp, DtDocImp, "
                                 "LocDesemb, ufDesemb, DtDesemb, TpVia, VrAfrmm, tpimp, cnpjimp, ufimp, cdexp, "
                                 "bcimp, vrad, vrimp, vriof, cdfab) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                 "?, ?, ?, ?, ?, ?, ?)"),
                  {serie, nfnr, cdpro, nrItem, d.nve, d.nDI, db::DateIso(d.dtDI), d.locDesemb, d.ufDesemb,
                   db::DateIso(d.dtDesemb), d.tpVia, d.vrAfrmm, d.tpimp, d.cnpjimp, d.ufimp, d.cdexp, d.bcimp,
                   d.vrad, d.vrimp, d.vriof, d.cdfab});
}

}  // namespace saida
